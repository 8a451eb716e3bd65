#pragma once

#include "Base/Json.hpp"
#include "Models/MobileAppEntity.hpp"

namespace fleet {

// A stored push registration, kept inside its user's document; its `cp` and `as` maps are
// kept as key values.
struct RlmMobileAppEntity {
    static constexpr const char* className = "RlmMobileAppEntity";

    static Json init(const MobileAppEntity& entity);
    // A map entry stored without a text (its value could not be written as JSON) is missing.
    static MobileAppEntity toEntity(const Json& stored);
};

} // namespace fleet
