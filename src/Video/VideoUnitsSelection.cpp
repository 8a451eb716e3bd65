/*
 * Holds the stateless rules that choose the units for the video list and their camera settings. A
 * unit passes first on rights and status, then on its command templates, and last on having an
 * enabled channel and a non-zero channel mask.
 */
#include "Video/VideoUnitsSelection.hpp"

#include "Platform/TextHelpers.hpp"
#include "Video/VideoSettingsReplies.hpp"

#include <algorithm>

namespace fleet {

bool isVideoCandidate(const Unit& unit)
{
    if ((unit.uacl & videoViewRights) != videoViewRights || !unit.vpProps)
        return false;
    const auto status = std::find_if(unit.vpProps->begin(), unit.vpProps->end(),
                                     [](const VPProp& prop) { return prop.name == "status_flags"; });
    // A missing status, 0 and 1 all rule the unit out.
    return status != unit.vpProps->end() && status->value != 0 && status->value != 1;
}

bool hasVideoCommand(const std::vector<CommandTemplateModel>& templates)
{
    return std::any_of(templates.begin(), templates.end(), [](const CommandTemplateModel& commandTemplate) {
        return commandTemplate.typeName.find("_video_") != std::string::npos;
    });
}

VideoSettings videoSettingsFor(const Unit& unit, const std::optional<std::vector<VideoSettings::Settings>>& received,
                               const Localization& texts)
{
    std::vector<VideoSettings::Settings> settings;
    if (received) {
        settings = *received;
    } else {
        const auto mask = static_cast<std::uint64_t>(intValue(unit.videoChannelMask()).value_or(0));
        // Channel n is bit n - 1: mask 5 (binary 101) gives channels 1 and 3. A mask that cannot
        // be read counts as 0 and gives none.
        for (std::int64_t channel = 1; channel <= 16; ++channel)
            if (mask >> (channel - 1) & 1u)
                settings.push_back({-1, 0, defaultCameraName(channel, texts)});
    }
    // One negative channel sends the whole list through renumbering, received lists included.
    if (std::any_of(settings.begin(), settings.end(), [](const auto& entry) { return entry.channel < 0; }))
        settings = renumberedSettings(settings, unit, texts);
    return VideoSettings{std::move(settings)};
}

bool isListableVideoUnit(const Unit& unit)
{
    // A unit without stored settings gets empty ones, has no enabled channel and is refused.
    return isListableVideoUnit(unit, unit.videoSettings.value_or(VideoSettings{}));
}

bool isListableVideoUnit(const Unit& unit, const VideoSettings& settings)
{
    const auto mask = intValue(unit.videoChannelMask());
    return !enabledVideoChannels(settings).empty() && mask && *mask != 0;
}

std::vector<std::int64_t> enabledVideoChannels(const VideoSettings& settings)
{
    std::vector<std::int64_t> channels;
    for (const auto& entry : settings.settings)
        if (entry.flags & 1)
            channels.push_back(entry.channel);
    return channels;
}

} // namespace fleet
