#pragma once

#include "Models/VideoSettings.hpp"
#include "Video/CameraVisibilityStore.hpp"
#include "Video/PlaybackTimeline.hpp"
#include "Video/VideoArchive.hpp"
#include "Video/VideoRecords.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class Localization;

// One saved file of an event in the side-by-side player: its tile plays it with a player of
// its own. The model sets what the tile does (`isPlaying`, `seekTime`); the tile reports what
// its player does (its duration, its time, its end).
struct SavedVideoFile {
    VideoFile file;
    std::string name; // the camera's
    bool isVisible = true;
    bool isPlaying = false;
    double playedTime = 0;   // seconds, as the tile's player last reported while playing
    double seekTime = 0;     // where the model last asked the tile to seek
    std::uint64_t seeks = 0; // counts the seeks asked: a tile seeks when it differs from the last it made
    double duration = 0;     // the player's own length, seconds; 0 until known
    bool durationKnown = false;
    bool ended = false; // its player reached the end since the last start or seek
};

// The camera's name of a saved file: the unit's settings entry of that channel when it is an
// enabled camera, else "CAMERA n".
std::string savedFileCameraName(const VideoFile& file, const VideoSettings& settings, const Localization* texts);

// The title of the full-screen saved-file player: the camera, ", " and the file's start as
// "MMM d, yyyy" in the user's zone.
std::string savedFilePlayerTitle(const std::string& cameraName, double startTime, const ServerZone& zone,
                                 const Localization* texts);

enum class UnitVideoFilesState {
    loading,         // before `start`
    initial,         // ready (also after a new timeline)
    stop,            // every visible file played to its end
    filesVisibility, // the camera visibility panel is to open over `allFiles()`
};

struct UnitVideoFilesDependencies {
    std::shared_ptr<CameraVisibilityStore> visibility;
    // "watch_video_files", no parameters: each start of playback.
    std::function<void()> reportWatch;
    std::function<ServerZone()> zone;
    const Localization* texts = nullptr;
};

// The model of the screen that plays every camera's file of one saved event side by side under
// one timeline. Playback ends when every visible file's own player has ended (no other player
// counts); the common length is the longest visible player's duration once every visible player
// reported one (the service's duration of the longest file before). Played times come from the
// reference tile (the one as long as the timeline), are dropped while the user drags and at or
// beyond the length. The map moment is always a Unix time.
//
// Main queue only: the tiles report from their players' signals there; listeners are called
// during the call that changed the state.
class UnitVideoFilesModel : public std::enable_shared_from_this<UnitVideoFilesModel> {
public:
    // `files`: the event's files by camera, at least one.
    UnitVideoFilesModel(UnitVideoFilesDependencies dependencies, std::int64_t unitId, const VideoSettings& settings,
                        std::vector<VideoFile> files);

    std::int64_t unitId() const { return unitId_; }
    // The event's time "MMM d, yyyy HH:mm" in the user's zone.
    std::string headerTitle() const;
    UnitVideoFilesState state() const { return state_; }
    std::function<void(UnitVideoFilesState)> stateChanged;

    // The screen is loaded: the visible files (the stored camera choice of this event, else
    // every camera), the first timeline.
    void start();

    const std::vector<std::shared_ptr<SavedVideoFile>>& allFiles() const { return all_; }
    const std::vector<std::shared_ptr<SavedVideoFile>>& visibleFiles() const { return visible_; }
    // The tiles to show changed: the view adds and removes tiles by difference.
    std::function<void()> visibleFilesChanged;
    // A file's `isPlaying` or `seekTime` changed: its tile plays, pauses or seeks.
    std::function<void(const std::shared_ptr<SavedVideoFile>&)> fileChanged;

    // The common timeline: the longest visible file's start for `videoDuration()` seconds.
    const PlaybackPeriod& period() const { return period_; }
    double videoDuration() const { return videoDuration_; }
    std::function<void()> periodChanged;
    double playedTime() const { return playedTime_; }
    std::function<void(double)> playedTimeChanged;
    // The moment played, Unix seconds: where the map is to show the unit.
    double playedMoment() const;

    bool isPlaying() const { return isPlaying_; }
    // The play button.
    void setPlaying(bool playing);
    // The timeline dragged: while it is, played times are dropped; at its end every tile seeks
    // there and a playing screen plays on from there.
    void beginTimeChange();
    void endTimeChange(double value);
    // The full-screen player handed its player back at `position`, playing or not.
    void fullScreenClosed(double position, bool playing);

    // From the tiles' players.
    void durationChanged(const std::shared_ptr<SavedVideoFile>& file, double seconds);
    void playerTimeChanged(const std::shared_ptr<SavedVideoFile>& file, double seconds);
    void playerEnded(const std::shared_ptr<SavedVideoFile>& file);

    // The header's camera button: everything pauses, the panel opens (`filesVisibility`) and
    // its saved choice comes back through the visibility store.
    void cameraVisibilityPressed();
    // The choices the panel saved: the flags it set on `allFiles()`, and the map's.
    void applyVisibility(const std::vector<VideoEntity>& entities);

    // The map strip: the user's choice for this event, else shown once the unit's messages of
    // the period came with at least one (hidden before them and without any).
    bool isMapVisible() const { return mapVisible_; }
    void messagesLoaded(bool hasMessages);
    // The choice or the messages changed whether the map is shown (also to the same value).
    std::function<void(bool)> mapVisibilityChanged;

private:
    std::shared_ptr<SavedVideoFile> longestFile() const;
    std::shared_ptr<SavedVideoFile> referenceFile() const;
    void setVisibleFiles();
    void updateDuration();
    void seekAll(double time);
    void checkPlaybackFinished();
    void publish(UnitVideoFilesState state);
    void setPlayedTime(double time);

    const UnitVideoFilesDependencies dependencies_;
    const std::int64_t unitId_;
    std::vector<std::shared_ptr<SavedVideoFile>> all_;
    std::vector<std::shared_ptr<SavedVideoFile>> visible_;
    UnitVideoFilesState state_ = UnitVideoFilesState::loading;
    PlaybackPeriod period_;
    double videoDuration_ = 0;
    double playedTime_ = 0;
    bool isPlaying_ = false;
    bool isUserChangingTime_ = false;
    bool mapVisible_ = false;
    std::optional<bool> mapChoice_; // the user's, stored for this event
    ObservationToken visibilitySubscription_;
};

} // namespace fleet
