#pragma once

#include "Base/Json.hpp"
#include "FeaturesService.hpp"

#include <optional>

namespace fleet {

// The account's services from the "features" of a sign-in reply: "unlim" and
// "svcs" (a service name to a number, 0 for off). Names the app does not know
// are skipped; none when the reply has no "features" object.
class FeaturesParsingServiceImpl {
public:
    static std::optional<Features> parse(const Json& reply);
};

} // namespace fleet
