#pragma once

#include "Models/VideoSettings.hpp"
#include "Video/CameraVisibilityStore.hpp"
#include "Video/VideoServiceClient.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class Localization;

// One camera of a unit's live grid. Two cameras are the same camera when unit, channel
// number and name agree; the stream, visibility and playing state are its state.
struct LiveCamera {
    std::int64_t unitId = 0;
    // The channel of its settings entry: what its stream start names ("cha_n"), as the
    // recordings and the saved files do.
    std::int64_t number = 0;
    std::string name;
    bool isVisible = true;
    bool isPlaying = false;
    PlayableStream stream;     // the last stream had for it; empty until then
    std::uint64_t request = 0; // the stream request whose answer it waits for; 0: none

    bool sameCamera(const LiveCamera& other) const
    {
        return unitId == other.unitId && number == other.number && name == other.name;
    }
};

// The cameras a unit's settings offer (bit 0 of the flags), in their order; a camera without a
// name is called "CAMERA n".
std::vector<LiveCamera> liveCamerasOf(std::int64_t unitId, const VideoSettings& settings, const Localization& texts);

// Asks the video service for a camera's live stream; `done` runs once on the main queue with
// the stream, or none when there is none to be had.
using LiveStreamRequest =
    std::function<void(std::int64_t unitId, int channel, std::function<void(std::optional<PlayableStream>)> done)>;

struct LiveCamerasDependencies {
    LiveStreamRequest requestStream;
    // Every answered stream request: whether a stream started ("video_stream").
    std::function<void(bool started)> streamAnswered;
    std::shared_ptr<CameraVisibilityStore> visibility;
    const Localization* texts = nullptr;
};

// The data side of a unit's live grid: every enabled camera (shown or hidden by the user's
// choice in the visibility store), the cameras shown, whether the map is shown, and the
// stream requests of the tiles. Rebuilt settings keep the objects of the cameras that stayed,
// so their tiles keep their players; while a full-screen player opened from the grid is up,
// tiles ask nothing.
//
// Main queue only; the listeners are called there, during the call that changed the state.
class LiveCamerasModel : public std::enable_shared_from_this<LiveCamerasModel> {
public:
    LiveCamerasModel(std::int64_t unitId, LiveCamerasDependencies dependencies);

    std::int64_t unitId() const { return unitId_; }
    // Builds the cameras from the unit's settings, keeping the objects of those that stayed.
    void reload(const VideoSettings& settings);
    const std::vector<std::shared_ptr<LiveCamera>>& allCameras() const { return all_; }
    std::vector<std::shared_ptr<LiveCamera>> shownCameras() const;
    bool isMapVisible() const { return mapVisible_; }

    // The visibility choices saved by the panel: the map's flag and the cameras' flags as the
    // panel set them on `allCameras()`; files choices are not this grid's.
    void applyVisibility(const std::vector<VideoEntity>& entities);

    // A tile's play switch. Starting asks for a stream (unless a full-screen player is up);
    // `playingChanged` tells the camera's tile.
    void setPlaying(const std::shared_ptr<LiveCamera>& camera, bool playing);
    // The answer of the stream a tile asked for: true when `camera->stream` is fresh. A camera
    // stopped or dropped before the answer hears nothing.
    std::function<void(const std::shared_ptr<LiveCamera>&, bool ready)> streamReady;
    std::function<void(const std::shared_ptr<LiveCamera>&)> playingChanged;
    // The shown cameras or the map changed.
    std::function<void()> camerasChanged;

    // A camera opened full screen: every other one stops and tiles ask nothing until closed.
    void didOpenFullScreen(const std::shared_ptr<LiveCamera>& camera);
    void didCloseFullScreen() { fullScreenShown_ = false; }
    bool isFullScreenShown() const { return fullScreenShown_; }
    // The screen left: every camera stops.
    void stopAll();

    // A stream request for one camera, outside the grid's rules (the full-screen player's);
    // `done` gets whether the camera's stream is fresh.
    void requestStream(const std::shared_ptr<LiveCamera>& camera, std::function<void(bool)> done);

private:
    const std::int64_t unitId_;
    const LiveCamerasDependencies dependencies_;
    std::vector<std::shared_ptr<LiveCamera>> all_;
    bool mapVisible_ = true;
    bool fullScreenShown_ = false;
    // Numbers the stream requests, so that the answer of one a stop or a newer start overtook is dropped.
    std::uint64_t requests_ = 0;
};

} // namespace fleet
