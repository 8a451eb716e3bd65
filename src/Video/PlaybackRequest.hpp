#pragma once

#include "Base/ObservationToken.hpp"
#include "Models/VideoSettings.hpp"
#include "Network/NetworkRequest.hpp"
#include "Network/NetworkServiceError.hpp"
#include "Video/VideoRecords.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

class ActionFactory;
class DataStorage;
class DispatchQueue;
class DispatchTimer;
class DstOffsetSource;
class Localization;
class NetworkRequestAction;
class Unit;

// The user's time zone as the server keeps it: the offset from GMT and its daylight-saving
// shifts. A "local" time is the wall clock written as if it were UTC.
struct ServerZone {
    double gmtOffset = 0;
    std::shared_ptr<const DstOffsetSource> dst; // none: no daylight saving

    double local(double unixTime) const;
    // The Unix time of a local wall time (the earlier instant of a repeated one).
    double unixTime(double localTime) const;
    // The local midnight that starts the day holding a Unix time, as a Unix time.
    double dayStart(double unixTime) const;
};

// The "param" text of the recorded-video request: {"start_time","end_time","cha_ns"}, all strings,
// the times whole seconds cut toward zero, the channels joined by "," in their order.
std::string videoTimelineParam(double startTime, double endTime, const std::vector<std::int64_t>& channels);

// "unit/send_cmd" asking the device for its recordings ("_vt", "_video_timeline", timeout 60).
// `completion` gets none when the server took the command, on the performer's queue.
std::shared_ptr<NetworkRequestAction>
videoTimelineRequest(const ActionFactory& factory, std::int64_t unitId, double startTime, double endTime,
                     const std::vector<std::int64_t>& channels,
                     std::function<void(const std::optional<NetworkServiceError>&)> completion);

// A command's reply: none when the server took it; its error code, a transport failure, or a
// reply that is not an object (`unexpectedNetworkResponse`) otherwise.
std::optional<NetworkServiceError> readCommandReply(const NetworkResult& result);

// What the device's report ("video_timeline") says about a request of [start, end] for one channel.
struct VideoTimelineReport {
    enum class Kind {
        notJson,     // the text is not JSON: the request failed
        notCovering, // no report of this request yet (another period, or no period): wait on
        noData,      // the report covers the request and holds nothing of the channel in it
        intervals,   // the channel's stretches in the period, clipped, longer than 1 s, in order
    };
    Kind kind = Kind::notCovering;
    std::vector<TimelineInterval> intervals;
};
VideoTimelineReport readVideoTimeline(std::string_view text, double startTime, double endTime, std::int64_t channel);
// Whether a report's period is the one a request of [start, end] asks for (whole seconds).
bool reportsPeriod(std::string_view text, double startTime, double endTime);

// What the recorded-video request screen shows.
enum class PlaybackRequestState {
    initial,
    loading,
    stopLoading, // the screen went away while a request was pending
    success,     // `intervals()` hold the recordings
    error,       // `errorText()` says why
    emptyList,   // no recordings (none reported, or none within a minute)
};

struct PlaybackRequestDependencies {
    std::shared_ptr<const ActionFactory> actions;
    // The report comes as the unit's custom property, which the poll writes to the store.
    std::shared_ptr<DataStorage> storage;
    // Where the model lives and every completion lands.
    std::shared_ptr<DispatchQueue> mainQueue;
    std::function<double()> now; // Unix seconds
    std::function<ServerZone()> zone;
    // "video_playback" with "is_video_playback_resolved".
    std::function<void(bool resolved)> reportResolved;
    const Localization* texts = nullptr;
    // How long the device's report is waited for once the command was taken.
    std::chrono::milliseconds answerWait{60'000};
};

// The model of a unit's recorded-video request: one camera, one day, a start and an end time on
// it. A request sends "unit/send_cmd" "_vt" for every enabled channel and waits (once, at most
// `answerWait` after the command was taken) for the device's report in the unit's custom
// property "video_timeline"; the chosen camera's stretches then are the `success`. A period
// asked again, whose report the property holds already, is asked from a second earlier, so that
// the device's new report is a change; when none comes, the report held answers at the wait's
// end.
//
// Main queue only: the state, the observation and the timer live there; store changes and
// replies hop there first, and those of an outdated request (left, or overtaken) change nothing.
// Completions hold the model weakly.
class PlaybackRequestModel : public std::enable_shared_from_this<PlaybackRequestModel> {
public:
    static std::shared_ptr<PlaybackRequestModel> make(PlaybackRequestDependencies dependencies, std::int64_t unitId,
                                                      std::vector<CameraModel> cameras);
    ~PlaybackRequestModel();

    using StateHandler = std::function<void(PlaybackRequestState)>;
    // Called on the main queue with every state published.
    void setStateHandler(StateHandler handler) { stateHandler_ = std::move(handler); }

    PlaybackRequestState state() const { return state_; }
    const std::vector<TimelineInterval>& intervals() const { return intervals_; }
    const std::string& errorText() const { return errorText_; }

    const std::vector<CameraModel>& cameras() const { return cameras_; }
    const std::optional<CameraModel>& selectedCamera() const { return selectedCamera_; }
    void selectCamera(const CameraModel& camera);
    // New camera settings: the chosen camera stays when it is still offered, else the first.
    void updateCameras(std::vector<CameraModel> cameras);

    // The period, Unix seconds. The start's day is at most today; the start at least a minute
    // before the end; the end at least a minute after the start and at most today's last second.
    double startDate() const { return startDate_; }
    double endDate() const { return endDate_; }
    double todayEndTime() const { return todayEndTime_; }
    // The end actually asked: the earlier of the end and the time of the request.
    double requestedEndDate() const { return requestedEndDate_; }
    // A new day keeps the times of day; a new start time moves the end onto the start's day.
    void setStartDate(double startDate);
    void setEndDate(double endDate);
    // The end at its time of day on the start's day.
    double endDateOnStartDay() const;

    // The button: a request, or after `emptyList` a return to `initial`. Ignored while loading.
    void didRequest();
    // The screen goes away: `stopLoading`, and a pending request is dropped.
    void viewWillDisappear();

    explicit PlaybackRequestModel(PlaybackRequestDependencies dependencies, std::int64_t unitId,
                                  std::vector<CameraModel> cameras);

private:
    void publish(PlaybackRequestState state);
    void stopWaiting();
    // Sends the pending request's command once, after its observation has read the property.
    void sendCommand(std::uint64_t generation);
    void handleCommand(std::uint64_t generation, const std::optional<NetworkServiceError>& error);
    // `initial`: what the observation read first; `gone`: the unit was deleted or its reading failed.
    void handleUnit(std::uint64_t generation, const std::optional<Unit>& unit, bool initial, bool gone);
    // Settles the pending request from a report; false when it does not cover the request.
    bool answer(const std::string& text);
    void showNoData();

    const PlaybackRequestDependencies dependencies_;
    const std::int64_t unitId_;
    std::vector<CameraModel> cameras_;
    std::optional<CameraModel> selectedCamera_;
    PlaybackRequestState state_ = PlaybackRequestState::initial;
    std::vector<TimelineInterval> intervals_;
    std::string errorText_;
    double todayEndTime_ = 0;
    double startDate_ = 0;
    double endDate_ = 0;
    double requestedEndDate_ = 0;
    // The pending request's: a newer request or a leave makes earlier answers stale.
    std::uint64_t generation_ = 0;
    std::uint64_t sentGeneration_ = 0; // the last request whose command went
    double requestStart_ = 0;
    double requestEnd_ = 0;
    std::int64_t requestChannel_ = 0;
    // The report property's text as the pending request's observation began.
    std::optional<std::string> earlierReport_;
    std::unique_ptr<DispatchTimer> timer_;
    std::shared_ptr<ObservationToken> observation_;
    StateHandler stateHandler_;
};

} // namespace fleet
