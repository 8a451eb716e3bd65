#pragma once

#include "Base/Json.hpp"
#include "Models/UnitNotification.hpp"

namespace fleet {

// A stored notification rule, kept inside its resource's document. The actions and the
// control type are kept by their raw names, the trigger's parameters as key values.
struct RlmUnitNotification {
    static constexpr const char* className = "RlmUnitNotification";

    static Json init(const UnitNotification& notification);
    // An action name that is no action is left out; an unknown control type reads as
    // `unknown`; a parameter stored without a text is missing.
    static UnitNotification toNotification(const Json& stored);
};

} // namespace fleet
