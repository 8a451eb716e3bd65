#include "Video/CameraSettingsEdits.hpp"

#include "Network/ActionFactory.hpp"
#include "Network/CustomPropertyRequest.hpp"
#include "Platform/Localization.hpp"
#include "Storage/DataStorage.hpp"
#include "Video/VideoSettingsReplies.hpp"

#include <algorithm>
#include <atomic>

namespace fleet {
namespace {

constexpr std::uint64_t cameraFlag = 1;
constexpr std::uint64_t autoSaveFlag = 2;
constexpr const char* maskProperty = "video_channel_mask_user_override";

bool inRange(std::int64_t channel)
{
    return channel >= 1 && channel <= videoChannelCount;
}

const VideoSettings::Settings* entryOf(const VideoSettings& settings, std::int64_t channel)
{
    const auto found = std::find_if(settings.settings.begin(), settings.settings.end(),
                                    [channel](const auto& entry) { return entry.channel == channel; });
    return found != settings.settings.end() ? &*found : nullptr;
}

Json settingsJson(const std::vector<VideoSettings::Settings>& settings)
{
    Json list = Json::array();
    for (const auto& entry : settings)
        list.push_back({{"channel", entry.channel}, {"name", entry.name}, {"flags", entry.flags}});
    return list;
}

bool accepted(const NetworkResult& result)
{
    return !readVideoSettingsUpdateReply(result).has_value();
}

} // namespace

std::vector<CameraModel> camerasOf(const VideoSettings& settings)
{
    std::vector<CameraModel> cameras;
    for (const auto& entry : settings.settings)
        if ((entry.flags & cameraFlag) != 0)
            cameras.push_back({entry.channel, entry.name, (entry.flags & autoSaveFlag) != 0, entry.name});
    return cameras;
}

std::vector<VideoSettings::Settings> editedCameraSettings(const VideoSettings& stored,
                                                          const std::vector<CameraModel>& cameras)
{
    std::vector<VideoSettings::Settings> written = stored.settings;
    for (auto& entry : written) {
        if ((entry.flags & cameraFlag) == 0 || !inRange(entry.channel))
            continue;
        const auto camera = std::find_if(cameras.begin(), cameras.end(),
                                         [&](const CameraModel& model) { return model.id == entry.channel; });
        if (camera == cameras.end())
            continue;
        entry.flags = camera->isAutoSave ? cameraFlag | autoSaveFlag : cameraFlag;
        entry.name = !camera->editingName.empty() ? camera->editingName : camera->name;
    }
    return written;
}

std::string videoChannelMask(const std::vector<bool>& switchedOn)
{
    std::uint64_t mask = 0;
    for (std::size_t k = 0; k < switchedOn.size() && k < static_cast<std::size_t>(videoChannelCount); ++k)
        if (switchedOn[k])
            mask |= std::uint64_t{1} << k;
    return std::to_string(mask);
}

std::vector<VideoSettings::Settings>
selectedCameraSettings(const VideoSettings& stored, const std::vector<bool>& switchedOn, const Localization& texts)
{
    std::vector<VideoSettings::Settings> written;
    for (std::int64_t channel = 1; channel <= videoChannelCount; ++channel) {
        const bool on = static_cast<std::size_t>(channel - 1) < switchedOn.size() &&
                        switchedOn[static_cast<std::size_t>(channel - 1)];
        const auto* entry = entryOf(stored, channel);
        if (on) {
            const std::uint64_t autoSave = entry ? entry->flags & autoSaveFlag : 0;
            const std::string name = entry && !entry->name.empty() ? entry->name : defaultCameraName(channel, texts);
            written.push_back({channel, cameraFlag | autoSave, name});
        } else if (entry) {
            // Its name and automatic saving wait for the channel to be a camera again.
            written.push_back({channel, entry->flags & ~cameraFlag, entry->name});
        }
    }
    for (const auto& entry : stored.settings)
        if (!inRange(entry.channel))
            written.push_back(entry);
    return written;
}

bool selectionChanged(const VideoSettings& stored, const std::vector<bool>& switchedOn)
{
    std::vector<std::int64_t> before;
    for (const auto& entry : stored.settings)
        if ((entry.flags & cameraFlag) != 0 && inRange(entry.channel))
            before.push_back(entry.channel);
    std::sort(before.begin(), before.end());
    before.erase(std::unique(before.begin(), before.end()), before.end());
    std::vector<std::int64_t> after;
    for (std::size_t k = 0; k < switchedOn.size() && k < static_cast<std::size_t>(videoChannelCount); ++k)
        if (switchedOn[k])
            after.push_back(static_cast<std::int64_t>(k) + 1);
    return before != after;
}

void writeVideoSettings(const ActionFactory& factory, std::int64_t unitId,
                        const std::vector<VideoSettings::Settings>& settings, std::function<void(bool accepted)> done)
{
    factory
        .makeAction("unit/update_video_settings", Json{{"itemId", unitId}, {"settings", settingsJson(settings)}},
                    [done = std::move(done)](const NetworkResult& result) {
                        if (done)
                            done(accepted(result));
                    })
        ->execute();
}

void writeCameraSelection(const ActionFactory& factory, std::shared_ptr<DataStorage> storage, std::int64_t unitId,
                          const std::string& mask, const std::vector<VideoSettings::Settings>& settings,
                          std::function<void(bool accepted)> done)
{
    // Written by the calls' completions one after the other on the performer's queue, read by
    // the batch's completion after them.
    auto tookProperty = std::make_shared<bool>(false);
    auto tookSettings = std::make_shared<bool>(false);
    std::vector<std::shared_ptr<NetworkRequestAction>> calls{
        updateCustomProperty(
            factory, unitId, maskProperty, mask,
            [tookProperty](const CustomPropertyResult& result) { *tookProperty = result.isSuccess(); }),
        factory.makeAction("unit/update_video_settings", Json{{"itemId", unitId}, {"settings", settingsJson(settings)}},
                           [tookSettings](const NetworkResult& result) { *tookSettings = accepted(result); })};
    factory
        .makeBatchAction(std::move(calls), BatchRequest::BatchRequestFlag::executeAll,
                         [storage = std::move(storage), unitId, mask, tookProperty, tookSettings,
                          done = std::move(done)](const auto&) {
                             if (*tookProperty && storage)
                                 storage->updateItem(unitId, {{maskProperty, mask}}, {});
                             if (done)
                                 done(*tookProperty && *tookSettings);
                         })
        ->execute();
}

} // namespace fleet
