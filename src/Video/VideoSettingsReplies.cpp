#include "Video/VideoSettingsReplies.hpp"

#include "Models/Unit.hpp"
#include "Network/ErrorParser.hpp"
#include "Platform/Localization.hpp"
#include "Platform/TextHelpers.hpp"

#include <algorithm>

namespace fleet {
namespace {

using SettingsEntries = std::vector<VideoSettings::Settings>;
using SettingsRead = Result<SettingsEntries, NetworkServiceError>;

std::optional<VideoSettings::Settings> strictEntry(const Json& object)
{
    const Json* channel = json::member(object, "channel");
    const Json* flags = json::member(object, "flags");
    const Json* name = json::member(object, "name");
    if (!channel || !flags || !name || !name->is_string())
        return std::nullopt;
    const auto channelValue = json::int64(*channel);
    const auto flagsValue = json::uint64(*flags);
    if (!channelValue || !flagsValue)
        return std::nullopt;
    return VideoSettings::Settings{*channelValue, *flagsValue, name->get<std::string>()};
}

} // namespace

Result<std::vector<VideoSettings::Settings>, NetworkServiceError> readVideoSettingsReply(const NetworkResult& result)
{
    if (const auto* failure = result.errorIf())
        return SettingsRead::failure(NetworkServiceError::transportFailure(*failure));
    const Json& reply = result.value();
    if (!reply.is_object())
        return SettingsRead::failure(NetworkServiceError::of(NetworkServiceError::Kind::unexpectedNetworkResponse));
    if (reply.empty())
        return SettingsRead::failure(NetworkServiceError::of(NetworkServiceError::Kind::noDataInResponse));
    const Json& list = reply.begin().value();
    if (!list.is_array() || !std::all_of(list.begin(), list.end(), [](const Json& e) { return e.is_object(); }))
        return SettingsRead::failure(NetworkServiceError::of(NetworkServiceError::Kind::noDataInResponse));
    if (auto strict = json::list(list, strictEntry))
        return SettingsRead::success(std::move(*strict));
    SettingsEntries lenient;
    for (const Json& object : list)
        lenient.push_back(settingsEntry(object));
    if (lenient.empty())
        return SettingsRead::failure(NetworkServiceError::of(NetworkServiceError::Kind::responseConvertingFailed));
    return SettingsRead::success(std::move(lenient));
}

std::optional<NetworkServiceError> readVideoSettingsUpdateReply(const NetworkResult& result)
{
    if (const auto* failure = result.errorIf())
        return NetworkServiceError::transportFailure(*failure);
    ErrorParser parser;
    parser.parse(result.value());
    if (parser.error)
        return NetworkServiceError::errorInResponse(*parser.error);
    return std::nullopt;
}

VideoSettings::Settings settingsEntry(const Json& object)
{
    VideoSettings::Settings entry;
    const Json* channel = json::member(object, "channel");
    entry.channel = channel ? json::int64(*channel).value_or(-1) : -1;
    const Json* flags = json::member(object, "flags");
    entry.flags = flags ? json::uint64(*flags).value_or(0) : 0;
    const Json* name = json::member(object, "name");
    entry.name = name && name->is_string() ? name->get<std::string>() : std::string();
    return entry;
}

std::string defaultCameraName(std::int64_t channel, const Localization& texts)
{
    return texts.text("CAMERA") + " " + std::to_string(channel);
}

std::vector<VideoSettings::Settings> renumberedSettings(const std::vector<VideoSettings::Settings>& settings,
                                                        const Unit& unit, const Localization& texts)
{
    const auto mask = static_cast<std::uint64_t>(intValue(unit.videoChannelMask()).value_or(0));
    SettingsEntries renumbered;
    for (std::size_t place = 0; place < settings.size() && place < 16; ++place) {
        const auto& entry = settings[place];
        const std::int64_t channel = static_cast<std::int64_t>(place) + 1;
        const std::uint64_t flags = (entry.flags != 0 ? 2u : 0u) | ((mask >> place) & 1u);
        if (flags == 0 && entry.name.empty())
            continue;
        renumbered.push_back({channel, flags, entry.name.empty() ? defaultCameraName(channel, texts) : entry.name});
    }
    return renumbered;
}

} // namespace fleet
