#pragma once

#include "Models/VideoSettings.hpp"
#include "Video/VideoRecords.hpp"
#include "Video/VideoServiceClient.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class DispatchQueue;
class Localization;

// A recorded-video request's result: the asked period and the stretches the device recorded in
// it, Unix seconds.
struct PlaybackPeriod {
    double startTime = 0;
    double endTime = 0;
    std::vector<TimelineInterval> intervals;

    double length() const { return endTime > startTime ? endTime - startTime : 0; }
};

// A recorded stretch on the timeline, seconds from the period's start, 0 ≤ start < end ≤ length.
struct TimelineStretch {
    double start = 0;
    double end = 0;
    friend bool operator==(const TimelineStretch&, const TimelineStretch&) = default;
};

// The stretches cut to the period, in the result's order; those left empty are dropped.
std::vector<TimelineStretch> timelineStretches(const PlaybackPeriod& period);

// Whether a clip of `before` seconds before and `after` after the position `value` holds more than
// a second of recording: judged against the first stretch ending at or after the position (the
// last one after every stretch).
bool isSavingAvailable(const std::vector<TimelineStretch>& stretches, double value, double before, double after);

// The times at the timeline's two ends (Unix seconds): the period's in play, the visible minute's
// (30 s each side of the position, kept inside the period) in trim.
double timelineStartTime(const PlaybackPeriod& period, bool trim, double value);
double timelineEndTime(const PlaybackPeriod& period, bool trim, double value);

// The trim range: two offsets before and after the current position, each at most 30 s and
// never beyond the period. Moving the position toward a bound shrinks them; they widen again only
// when the range is reset (entering trim mode).
class TrimRange {
public:
    static constexpr double maxSeconds = 30;

    TrimRange(double periodStart, double periodEnd, double current);

    // The widest range at the current position.
    void reset();
    void updateCurrentTime(double current);
    // A handle dragged to this offset: refused (false, nothing changes) unless it stays strictly
    // between 0 and its limit.
    bool moveStart(double offset);
    bool moveEnd(double offset);
    // The farthest each handle may go from the position now.
    double startLimit() const;
    double endLimit() const;

    double startOffset() const { return startOffset_; }
    double endOffset() const { return endOffset_; }
    double current() const { return current_; }
    // Whole seconds: the sum of the rounded offsets.
    int duration() const;
    // The clip, Unix seconds: the position less the rounded start offset to it plus the rounded end.
    TimelineInterval clip() const;

private:
    double periodStart_;
    double periodEnd_;
    double current_;
    double startOffset_ = 0;
    double endOffset_ = 0;
};

// Where the player stands on a recorded-video request's timeline, and its streams.
enum class PlaybackState {
    initial,
    loading,
    play,
    stop,
    pause
};

struct PlaybackDependencies {
    std::shared_ptr<VideoServiceClient> client;
    std::shared_ptr<DispatchQueue> mainQueue;
};

// The full-screen playback's model. The position is seconds from the period's start; a position
// in a gap belongs to the next recorded stretch, one equal to a stretch's end to the next one.
// A stream is asked for the camera's channel at the position; only the answer of the latest
// request starts playing, and only while it is still awaited (a pause, a drag or a newer request
// makes it stale).
//
// Main queue only; the client's answers hop there first. Completions hold the model weakly.
class PlaybackModel : public std::enable_shared_from_this<PlaybackModel> {
public:
    static std::shared_ptr<PlaybackModel> make(PlaybackDependencies dependencies, PlaybackPeriod period,
                                               std::int64_t unitId, CameraModel camera);

    using StateHandler = std::function<void(PlaybackState)>;
    void setStateHandler(StateHandler handler) { stateHandler_ = std::move(handler); }

    PlaybackState state() const { return state_; }
    double position() const { return position_; }
    const PlaybackPeriod& period() const { return period_; }
    const CameraModel& camera() const { return camera_; }
    std::int64_t unitId() const { return unitId_; }
    // The played moment, Unix seconds.
    double playedTime() const { return period_.startTime + position_; }
    // The stream of the last answered request; empty before.
    const std::string& streamAddress() const { return streamAddress_; }
    // The last request's answer was no stream (it then paused); false again at the next request.
    bool streamFailed() const { return streamFailed_; }
    // The stretch that holds (or follows) the position; none before the first move.
    const std::optional<TimelineInterval>& currentInterval() const { return currentInterval_; }

    // Moves the position without loading: into the next stretch, or to the end (`stop`) after them.
    void movePosition(double position);
    // `loading`, the position moved, a stream asked there; after the last stretch `stop` and the
    // position back at the first stretch's start, nothing asked.
    void requestStream(double position);
    // The player's own changes: a pause (a pending answer then starts nothing), the end of the
    // stretch (`stop`), or the player's position as it plays.
    void pause();
    void stop();
    void setPlayingPosition(double position);

    PlaybackModel(PlaybackDependencies dependencies, PlaybackPeriod period, std::int64_t unitId, CameraModel camera);

private:
    void publish(PlaybackState state);
    void handleStream(std::uint64_t generation, const Result<PlayableStream, VideoServiceError>& answer);

    const PlaybackDependencies dependencies_;
    const PlaybackPeriod period_;
    const std::int64_t unitId_;
    const CameraModel camera_;
    PlaybackState state_ = PlaybackState::initial;
    double position_ = 0;
    std::optional<TimelineInterval> currentInterval_;
    std::string streamAddress_;
    bool streamFailed_ = false;
    std::uint64_t generation_ = 0;
    StateHandler stateHandler_;
};

// The tags a saved clip may carry, in the list's order: every kind of notification trigger but
// "speeding_gis" and "downtime" (22), "unknown" first.
struct ClipTag {
    std::string rawValue;
    std::string titleKey;
};
const std::vector<ClipTag>& clipTags();

// The save of a clip: the clip's start, its length rounded (halves away from zero) and at most
// 60 s, the tag of the chosen row ("unknown" without one).
videoRoute::SavePlayback clipSave(std::int64_t unitId, std::int64_t cameraNumber, const TimelineInterval& clip,
                                  double eventTime, std::optional<std::size_t> tagIndex);

enum class ClipSaveState {
    initial,
    loading,
    success,
    error,
    cancel
};

// The clip save dialog's model: the chosen tag, the save through the video service, its outcome.
// Main queue only; the answer hops there first.
class ClipSaveModel : public std::enable_shared_from_this<ClipSaveModel> {
public:
    ClipSaveModel(PlaybackDependencies dependencies, std::int64_t unitId, std::int64_t cameraNumber,
                  TimelineInterval clip, double eventTime);

    using StateHandler = std::function<void(ClipSaveState)>;
    void setStateHandler(StateHandler handler) { stateHandler_ = std::move(handler); }

    ClipSaveState state() const { return state_; }
    const std::optional<std::size_t>& selectedIndex() const { return selectedIndex_; }
    void select(std::size_t index);
    // Why the last save failed.
    const std::optional<VideoServiceError>& error() const { return error_; }
    const TimelineInterval& clip() const { return clip_; }

    // Ignored while a save is under way.
    void save();
    void cancel();

    // "video_playback_save_file" with "is_video_playback_file_saved".
    std::function<void(bool saved)> reportSaved;

private:
    void publish(ClipSaveState state);

    const PlaybackDependencies dependencies_;
    const std::int64_t unitId_;
    const std::int64_t cameraNumber_;
    const TimelineInterval clip_;
    const double eventTime_;
    ClipSaveState state_ = ClipSaveState::initial;
    std::optional<std::size_t> selectedIndex_;
    std::optional<VideoServiceError> error_;
    StateHandler stateHandler_;
};

} // namespace fleet
