#pragma once

#include "Models/VideoSettings.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fleet {

class ActionFactory;
class DataStorage;
class Localization;

// The channels a unit may have, 1 to 16; the channel mask gives bit k-1 to channel k.
constexpr std::int64_t videoChannelCount = 16;

// The cameras of a unit's settings (the enabled entries), as the settings screen edits them.
std::vector<CameraModel> camerasOf(const VideoSettings& settings);

// The settings list after the settings screen's edits: each enabled entry of channel 1 to 16
// with an edited camera takes flags 1 or 3 (automatic saving) and the typed name (the
// confirmed one when the typed one is empty); every other entry (disabled ones, channels
// outside 1 to 16, cameras edited nowhere) is kept as stored.
std::vector<VideoSettings::Settings> editedCameraSettings(const VideoSettings& stored,
                                                          const std::vector<CameraModel>& cameras);

// The mask of the channels switched on (element k-1 is channel k), as decimal text: channels 1
// and 3 give "5", all sixteen "65535", none "0".
std::string videoChannelMask(const std::vector<bool>& switchedOn);

// The settings list after the camera selection: a channel switched on is a camera (flags 1,
// with its automatic saving kept; its stored name, else "CAMERA n"); a channel switched off
// keeps its stored entry, disabled; entries outside 1 to 16 are kept.
std::vector<VideoSettings::Settings>
selectedCameraSettings(const VideoSettings& stored, const std::vector<bool>& switchedOn, const Localization& texts);

// Whether the channels switched on are other than the settings' enabled channels (in any order).
bool selectionChanged(const VideoSettings& stored, const std::vector<bool>& switchedOn);

// "unit/update_video_settings" {"itemId", "settings": [{"channel", "name", "flags"}]}, time-out
// 60 s. `done` gets whether the server took it (a reply without "error"), on the performer's
// queue.
void writeVideoSettings(const ActionFactory& factory, std::int64_t unitId,
                        const std::vector<VideoSettings::Settings>& settings, std::function<void(bool accepted)> done);

// One "core/batch": the unit's "video_channel_mask_user_override" property, then its settings.
// Once the server took the property, the stored unit gets it too (added or replaced). `done`
// gets whether both were taken, on the performer's queue.
void writeCameraSelection(const ActionFactory& factory, std::shared_ptr<DataStorage> storage, std::int64_t unitId,
                          const std::string& mask, const std::vector<VideoSettings::Settings>& settings,
                          std::function<void(bool accepted)> done);

} // namespace fleet
