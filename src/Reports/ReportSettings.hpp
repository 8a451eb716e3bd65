#pragma once

#include "Network/NetworkRequest.hpp"
#include "Network/NetworkServiceError.hpp"

#include <cstdint>
#include <optional>
#include <variant>

namespace fleet {

// A unit's report settings as the server keeps them: the speed limit, the shortest speeding
// that counts and the way speeding is judged. Units are the server's; nothing is converted.
struct ReportSettings {
    enum class SpeedingMode {
        useSpeedLimit = 0,
        useMapData = 1,
        none = 2
    };

    std::int64_t speedLimit = 0;
    std::int64_t speedingMinDuration = 0;
    SpeedingMode speedingMode = SpeedingMode::useSpeedLimit;

    // All three keys at the top level: whole numbers that fit 64 bits, the mode 0, 1 or 2.
    static std::optional<ReportSettings> decode(const Json& object);
    Json json() const;

    friend bool operator==(const ReportSettings&, const ReportSettings&) = default;
};

std::optional<ReportSettings::SpeedingMode> speedingModeOf(std::int64_t rawValue);

// The reply of "unit/get_report_settings": a transport failure as it came, a server code
// other than 0 as `errorInResponse`, a reply that does not decode as
// `responseConvertingFailed`. Runs on the caller's thread.
using ReportSettingsFailure = std::variant<NetworkRequestError, NetworkServiceError>;
Result<ReportSettings, ReportSettingsFailure> decodeReportSettingsReply(const NetworkResult& result);

} // namespace fleet
