#pragma once

#include "Base/Result.hpp"
#include "Network/ActionFactory.hpp"
#include "Network/NetworkServiceError.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

class ConfigProvider;

// Sharing units' live location by a link to the server's locator page, valid for a chosen
// time: a "token/update" for the "locator" application, then the link with its token.

// The preset durations, in seconds: 1 hour, 3 hours, 24 hours and a week (the custom time
// stands between the 3-hour and the 24-hour presets).
inline constexpr std::array<double, 4> locatorDurationPresets{3600, 10800, 86400, 604800};
// A time picked on the picker as a duration; 06:00, where the picker opens, is 21600.
double locatorDuration(int hour, int minute);
// A link of no duration would show nothing; the picker's Done waits for at least a minute.
bool isShareableDuration(double seconds);

// The params of the token request, for these units in their order.
Json locatorTokenParams(const std::vector<std::int64_t>& unitIds, double duration);

struct LocatorTokenError {
    NetworkServiceError error;
    // The server's code when it answered with one (also one the error table does not know).
    std::optional<std::int64_t> serverCode;
};
using LocatorTokenResult = Result<std::string, LocatorTokenError>;

// Reads the reply: the token is its "h" text. A transport failure is `networkError`, a reply
// that is no object `unexpectedNetworkResponse`, an "error" other than the integer 0 (a
// number in a text included, a code the table does not know included) `errorInResponse`,
// and a missing or non-text "h" `noDataInResponse`.
LocatorTokenResult readLocatorTokenReply(const NetworkResult& result);

// The token request; `completion` runs on `mainQueue`.
std::shared_ptr<NetworkRequestAction> makeLocatorTokenAction(const ActionFactory& actions,
                                                             std::shared_ptr<DispatchQueue> mainQueue,
                                                             const std::vector<std::int64_t>& unitIds, double duration,
                                                             std::function<void(LocatorTokenResult)> completion);

// The base of the link: on an on-premise build that shows the server field, the base address
// stored at sign-in (the configured server when none is stored); else the sign-in address.
std::string locatorLinkBase(const ConfigProvider& config, const std::optional<std::string>& storedBaseUrl);
// The base, "/locator/index.html?t=" and the token percent-encoded as a query value; none
// when the base is no http or https address.
std::optional<std::string> locatorLink(std::string_view base, std::string_view token);

} // namespace fleet
