#pragma once

#include "Models/CommandTemplateModel.hpp"
#include "Models/Unit.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace fleet {

class Localization;

// The rules that decide which units the video tab lists, stage by stage.

// The rights a listed unit needs, all of them: bits 0, 1, 24, 26, 34 and 35 of its "uacl".
inline constexpr std::uint64_t videoViewRights = 0x1 | 0x2 | 0x1000000 | 0x4000000 | 0x400000000 | 0x800000000;
// The right the camera settings need.
inline constexpr std::uint64_t videoSettingsRight = 0x80;
// The data flags of an opened unit that is not monitored, and what it goes back to.
inline constexpr std::uint64_t openedVideoUnitFlags = 0x200633;
inline constexpr std::uint64_t listedUnitFlags = 0x11;

// A stored unit that may have cameras: its first "status_flags" profile value is neither 0
// nor 1, and it grants every right of `videoViewRights`.
bool isVideoCandidate(const Unit& unit);

// Whether the device knows a video command: a template type holding "_video_", letter case
// as it stands.
bool hasVideoCommand(const std::vector<CommandTemplateModel>& templates);

// The settings the unit is given from "unit/get_video_settings": the list as it came, or,
// when the call gave none, one unnamed entry per channel of the unit's mask (channels 1 to
// 16); a list with a channel not known yet is renumbered by place (renumberedSettings).
VideoSettings videoSettingsFor(const Unit& unit, const std::optional<std::vector<VideoSettings::Settings>>& received,
                               const Localization& texts);

// A unit the list shows: one enabled camera at least, and a channel mask that is a non-zero
// decimal integer.
bool isListableVideoUnit(const Unit& unit);
// The same with the settings read for it (the unit's own are then passed over).
bool isListableVideoUnit(const Unit& unit, const VideoSettings& settings);
// The channels offered as cameras: bit 0 of their flags, in the settings' order.
std::vector<std::int64_t> enabledVideoChannels(const VideoSettings& settings);

} // namespace fleet
