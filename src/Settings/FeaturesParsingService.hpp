#pragma once

#include "Base/Json.hpp"
#include "FeaturesService.hpp"

#include <optional>

namespace fleet {

// The account's services from the "features" of a sign-in reply: "unlim" and "svcs" (a
// service name to a whole number). A service is on with 1, report templates with 0 or 1
// too; names the app does not know are skipped, and an "svcs" with any value that is no
// whole number gives no services at all. None when the reply has no "features" object.
class FeaturesParsingServiceImpl {
public:
    static std::optional<Features> parse(const Json& reply);
};

} // namespace fleet
