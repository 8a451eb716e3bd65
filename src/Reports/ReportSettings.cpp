/*
 * Reads a unit's speeding settings from a server reply and writes them as JSON under the same
 * three keys. A reply is judged by transport failure first, then by server code, then by whether
 * it decodes, and settings come out whole or not at all.
 */
#include "ReportSettings.hpp"

#include "Network/ErrorParser.hpp"

namespace fleet {

std::optional<ReportSettings::SpeedingMode> speedingModeOf(std::int64_t rawValue)
{
    // The range is checked before the cast, which would otherwise turn 3 into a value that names
    // no case. The bounds must follow the enum.
    if (rawValue < 0 || rawValue > 2)
        return std::nullopt;
    return static_cast<ReportSettings::SpeedingMode>(rawValue);
}

std::optional<ReportSettings> ReportSettings::decode(const Json& object)
{
    if (!object.is_object())
        return std::nullopt;
    const Json* limit = json::member(object, "speedLimit");
    const Json* duration = json::member(object, "speedingMinDuration");
    const Json* mode = json::member(object, "speedingMode");
    // No key has a default: a missing limit must not pass for a limit of 0.
    if (!limit || !duration || !mode)
        return std::nullopt;
    const auto limitValue = json::int64(*limit);
    const auto durationValue = json::int64(*duration);
    const auto modeValue = json::int64(*mode);
    if (!limitValue || !durationValue || !modeValue)
        return std::nullopt;
    const auto modeCase = speedingModeOf(*modeValue);
    if (!modeCase)
        return std::nullopt;
    return ReportSettings{*limitValue, *durationValue, *modeCase};
}

Json ReportSettings::json() const
{
    return {{"speedLimit", speedLimit},
            {"speedingMinDuration", speedingMinDuration},
            {"speedingMode", static_cast<int>(speedingMode)}};
}

Result<ReportSettings, ReportSettingsFailure> decodeReportSettingsReply(const NetworkResult& result)
{
    using Outcome = Result<ReportSettings, ReportSettingsFailure>;
    if (const auto* failure = result.errorIf())
        return Outcome::failure(*failure);
    const Json& reply = result.value();
    const Json* code = reply.is_object() ? json::member(reply, "error") : nullptr;
    // A code that is missing, 0 or not an integer goes straight to decoding.
    if (code && json::int64(*code).value_or(0) != 0) {
        ErrorParser parser;
        parser.parse(reply);
        // When the parser finds no error despite the code, the reply is still decoded and fails
        // below unless it holds all three settings.
        if (parser.error)
            return Outcome::failure(NetworkServiceError::errorInResponse(*parser.error));
    }
    if (auto settings = ReportSettings::decode(reply))
        return Outcome::success(*settings);
    return Outcome::failure(NetworkServiceError::of(NetworkServiceError::Kind::responseConvertingFailed));
}

} // namespace fleet
