#include "Video/LiveCameras.hpp"

#include "Platform/Localization.hpp"
#include "Video/VideoSettingsReplies.hpp"

#include <algorithm>

namespace fleet {

std::vector<LiveCamera> liveCamerasOf(std::int64_t unitId, const VideoSettings& settings, const Localization& texts)
{
    std::vector<LiveCamera> cameras;
    for (const auto& entry : settings.settings) {
        if ((entry.flags & 1U) == 0)
            continue;
        LiveCamera camera;
        camera.unitId = unitId;
        camera.number = entry.channel;
        camera.name = !entry.name.empty() ? entry.name : defaultCameraName(entry.channel, texts);
        cameras.push_back(std::move(camera));
    }
    return cameras;
}

LiveCamerasModel::LiveCamerasModel(std::int64_t unitId, LiveCamerasDependencies dependencies)
    : unitId_(unitId), dependencies_(std::move(dependencies))
{
    if (dependencies_.visibility)
        mapVisible_ = dependencies_.visibility->isMapVisible(unitId_, std::nullopt, true).value_or(true);
}

void LiveCamerasModel::reload(const VideoSettings& settings)
{
    const auto chosen = dependencies_.visibility ? dependencies_.visibility->visibleStreams(unitId_)
                                                 : std::optional<std::vector<std::int64_t>>();
    std::vector<std::shared_ptr<LiveCamera>> rebuilt;
    for (auto& camera : liveCamerasOf(unitId_, settings, *dependencies_.texts)) {
        camera.isVisible = !chosen || std::find(chosen->begin(), chosen->end(), camera.number) != chosen->end();
        const auto kept =
            std::find_if(all_.begin(), all_.end(), [&](const auto& old) { return old->sameCamera(camera); });
        if (kept != all_.end()) {
            // The same camera: its tile keeps its player.
            (*kept)->isVisible = camera.isVisible;
            rebuilt.push_back(*kept);
        } else {
            rebuilt.push_back(std::make_shared<LiveCamera>(std::move(camera)));
        }
    }
    for (const auto& old : all_)
        if (std::find(rebuilt.begin(), rebuilt.end(), old) == rebuilt.end())
            old->request = 0;
    all_ = std::move(rebuilt);
    if (camerasChanged)
        camerasChanged();
}

std::vector<std::shared_ptr<LiveCamera>> LiveCamerasModel::shownCameras() const
{
    std::vector<std::shared_ptr<LiveCamera>> shown;
    for (const auto& camera : all_)
        if (camera->isVisible)
            shown.push_back(camera);
    return shown;
}

void LiveCamerasModel::applyVisibility(const std::vector<VideoEntity>& entities)
{
    bool changed = false;
    for (const auto& entity : entities) {
        if (const auto* map = std::get_if<videoEntity::Map>(&entity)) {
            mapVisible_ = map->visible;
            changed = true;
        } else if (std::holds_alternative<videoEntity::Streams>(entity)) {
            // The panel set the flags on the cameras themselves; a camera hidden now stops.
            for (const auto& camera : all_)
                if (!camera->isVisible && camera->isPlaying)
                    setPlaying(camera, false);
            changed = true;
        }
    }
    if (changed && camerasChanged)
        camerasChanged();
}

void LiveCamerasModel::setPlaying(const std::shared_ptr<LiveCamera>& camera, bool playing)
{
    if (!camera || camera->isPlaying == playing)
        return;
    camera->isPlaying = playing;
    camera->request = 0;
    if (playingChanged)
        playingChanged(camera);
    if (!playing || fullScreenShown_)
        return;
    requestStream(camera, [weak = weak_from_this(), camera](bool ready) {
        auto self = weak.lock();
        if (self && self->streamReady)
            self->streamReady(camera, ready);
    });
}

void LiveCamerasModel::requestStream(const std::shared_ptr<LiveCamera>& camera, std::function<void(bool)> done)
{
    if (!dependencies_.requestStream) {
        done(false);
        return;
    }
    const std::uint64_t request = ++requests_;
    camera->request = request;
    dependencies_.requestStream(
        camera->unitId, static_cast<int>(camera->number),
        [weak = weak_from_this(), camera, request, done = std::move(done)](std::optional<PlayableStream> stream) {
            auto self = weak.lock();
            if (!self || camera->request != request)
                return;
            camera->request = 0;
            if (self->dependencies_.streamAnswered)
                self->dependencies_.streamAnswered(stream.has_value());
            if (stream)
                camera->stream = std::move(*stream);
            done(stream.has_value());
        });
}

void LiveCamerasModel::didOpenFullScreen(const std::shared_ptr<LiveCamera>& camera)
{
    fullScreenShown_ = true;
    for (const auto& other : all_)
        if (other != camera && other->isVisible)
            setPlaying(other, false);
}

void LiveCamerasModel::stopAll()
{
    for (const auto& camera : all_)
        setPlaying(camera, false);
}

} // namespace fleet
