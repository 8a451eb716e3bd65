#include "Video/PlaybackRequest.hpp"

#include "Base/Json.hpp"
#include "History/DstTimeFacade.hpp"
#include "History/LocalDay.hpp"
#include "Models/Unit.hpp"
#include "Network/ActionFactory.hpp"
#include "Network/ErrorParser.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/DispatchTimer.hpp"
#include "Platform/Localization.hpp"
#include "Storage/DataStorage.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

namespace fleet {

namespace {

constexpr double daySeconds = 86400;
// The shortest period the pickers allow.
constexpr double minimumPeriod = 60;
constexpr const char* timelineProperty = "video_timeline";

std::string wholeSeconds(double time)
{
    return std::to_string(static_cast<std::int64_t>(std::trunc(time)));
}

} // namespace

double ServerZone::local(double unixTime) const
{
    return unixTime + gmtOffset + (dst ? dst->dstOffset(unixTime) : 0);
}

double ServerZone::unixTime(double localTime) const
{
    return unixTimeOfLocalTime(localTime, gmtOffset, dst.get());
}

double ServerZone::dayStart(double unixTime) const
{
    return LocalDay::containing(unixTime, gmtOffset, dst.get()).start;
}

std::string videoTimelineParam(double startTime, double endTime, const std::vector<std::int64_t>& channels)
{
    std::string joined;
    for (auto channel : channels) {
        if (!joined.empty())
            joined += ',';
        joined += std::to_string(channel);
    }
    return Json{{"start_time", wholeSeconds(startTime)}, {"end_time", wholeSeconds(endTime)}, {"cha_ns", joined}}
        .dump();
}

std::optional<NetworkServiceError> readCommandReply(const NetworkResult& result)
{
    if (const auto* failure = result.errorIf())
        return NetworkServiceError::transportFailure(*failure);
    const Json& reply = result.value();
    // A reply the server did not mean (a proxy's page, a list) is no sign that the command was taken.
    if (!reply.is_object())
        return NetworkServiceError::of(NetworkServiceError::Kind::unexpectedNetworkResponse);
    ErrorParser parser;
    parser.parse(reply);
    if (parser.error)
        return NetworkServiceError::errorInResponse(*parser.error);
    return std::nullopt;
}

std::shared_ptr<NetworkRequestAction>
videoTimelineRequest(const ActionFactory& factory, std::int64_t unitId, double startTime, double endTime,
                     const std::vector<std::int64_t>& channels,
                     std::function<void(const std::optional<NetworkServiceError>&)> completion)
{
    Json params = {{"itemId", unitId},
                   {"commandName", "_vt"},
                   {"commandType", "_video_timeline"},
                   {"linkType", ""},
                   {"param", videoTimelineParam(startTime, endTime, channels)},
                   {"timeout", 60},
                   {"flags", 0}};
    return factory.makeAction("unit/send_cmd", std::move(params),
                              [completion = std::move(completion)](const NetworkResult& result) {
                                  if (completion)
                                      completion(readCommandReply(result));
                              });
}

bool reportsPeriod(std::string_view text, double startTime, double endTime)
{
    const auto report = json::parse(text);
    if (!report || !report->is_object())
        return false;
    const auto from = json::read(*report, "start_time", json::number);
    const auto to = json::read(*report, "end_time", json::number);
    return from && to && *from == std::trunc(startTime) && *to == std::trunc(endTime);
}

VideoTimelineReport readVideoTimeline(std::string_view text, double startTime, double endTime, std::int64_t channel)
{
    using Kind = VideoTimelineReport::Kind;
    const auto report = json::parse(text);
    if (!report)
        return {Kind::notJson, {}};
    if (!report->is_object() || report->empty())
        return {Kind::notCovering, {}};
    const auto from = json::read(*report, "start_time", json::number);
    const auto to = json::read(*report, "end_time", json::number);
    // A report of an earlier request stays in the property until the device writes the next.
    if (!from || !to || *from > startTime || *to < endTime)
        return {Kind::notCovering, {}};
    const Json* timelines = json::member(*report, "timelines");
    const Json* segments =
        timelines && timelines->is_object() ? json::member(*timelines, std::to_string(channel)) : nullptr;
    if (!segments || !segments->is_array() || segments->empty() || startTime >= endTime)
        return {Kind::noData, {}};
    std::vector<TimelineInterval> intervals;
    for (const Json& segment : *segments) {
        if (!segment.is_object())
            continue;
        const auto m = json::read(segment, "start_time", json::number);
        const auto r = json::read(segment, "end_time", json::number);
        if (!m || !r || *m >= *r)
            continue;
        const double start = std::max(startTime, *m);
        const double end = std::min(endTime, *r);
        if (end - start > 1)
            intervals.push_back({start, end});
    }
    std::stable_sort(intervals.begin(), intervals.end(),
                     [](const TimelineInterval& a, const TimelineInterval& b) { return a.startTime < b.startTime; });
    if (intervals.empty())
        return {Kind::noData, {}};
    return {Kind::intervals, std::move(intervals)};
}

std::shared_ptr<PlaybackRequestModel> PlaybackRequestModel::make(PlaybackRequestDependencies dependencies,
                                                                 std::int64_t unitId, std::vector<CameraModel> cameras)
{
    return std::make_shared<PlaybackRequestModel>(std::move(dependencies), unitId, std::move(cameras));
}

PlaybackRequestModel::PlaybackRequestModel(PlaybackRequestDependencies dependencies, std::int64_t unitId,
                                           std::vector<CameraModel> cameras)
    : dependencies_(std::move(dependencies)), unitId_(unitId), cameras_(std::move(cameras))
{
    if (!cameras_.empty())
        selectedCamera_ = cameras_.front();
    const auto zone = dependencies_.zone ? dependencies_.zone() : ServerZone{};
    const double now = dependencies_.now ? dependencies_.now() : 0;
    const auto today = LocalDay::containing(now, zone.gmtOffset, zone.dst.get());
    startDate_ = today.start;
    todayEndTime_ = today.last();
    endDate_ = todayEndTime_;
    requestedEndDate_ = todayEndTime_;
}

PlaybackRequestModel::~PlaybackRequestModel() = default;

void PlaybackRequestModel::selectCamera(const CameraModel& camera)
{
    selectedCamera_ = camera;
}

void PlaybackRequestModel::updateCameras(std::vector<CameraModel> cameras)
{
    cameras_ = std::move(cameras);
    const auto kept = selectedCamera_ ? std::find_if(cameras_.begin(), cameras_.end(),
                                                     [&](const CameraModel& c) { return c.id == selectedCamera_->id; })
                                      : cameras_.end();
    if (kept != cameras_.end())
        selectedCamera_ = *kept;
    else if (!cameras_.empty())
        selectedCamera_ = cameras_.front();
    else
        selectedCamera_.reset();
}

void PlaybackRequestModel::setStartDate(double startDate)
{
    startDate_ = std::min(startDate, todayEndTime_ - minimumPeriod);
    endDate_ = endDateOnStartDay();
    if (endDate_ < startDate_ + minimumPeriod)
        endDate_ = std::min(startDate_ + minimumPeriod, todayEndTime_);
}

void PlaybackRequestModel::setEndDate(double endDate)
{
    endDate_ = std::clamp(endDate, startDate_ + minimumPeriod, std::max(startDate_ + minimumPeriod, todayEndTime_));
}

double PlaybackRequestModel::endDateOnStartDay() const
{
    const auto zone = dependencies_.zone ? dependencies_.zone() : ServerZone{};
    const double startLocal = zone.local(startDate_);
    const double endLocal = zone.local(endDate_);
    const double timeOfDay = endLocal - std::floor(endLocal / daySeconds) * daySeconds;
    return zone.unixTime(std::floor(startLocal / daySeconds) * daySeconds + timeOfDay);
}

void PlaybackRequestModel::publish(PlaybackRequestState state)
{
    state_ = state;
    if (stateHandler_)
        stateHandler_(state);
}

void PlaybackRequestModel::stopWaiting()
{
    ++generation_;
    timer_.reset();
    observation_.reset();
}

void PlaybackRequestModel::didRequest()
{
    if (state_ == PlaybackRequestState::emptyList) {
        publish(PlaybackRequestState::initial);
        return;
    }
    if (state_ == PlaybackRequestState::loading || !selectedCamera_)
        return;
    const double end = endDateOnStartDay();
    const double now = std::round(dependencies_.now ? dependencies_.now() : 0);
    requestedEndDate_ = std::min(now, end);
    // A start later than now would ask the device for a period that ends before it starts.
    if (startDate_ >= requestedEndDate_) {
        errorText_ =
            dependencies_.texts ? dependencies_.texts->text("PLAYBACK_PERIOD_IN_FUTURE") : "PLAYBACK_PERIOD_IN_FUTURE";
        publish(PlaybackRequestState::error);
        return;
    }
    stopWaiting();
    const auto generation = generation_;
    earlierReport_.reset();
    requestStart_ = startDate_;
    requestEnd_ = requestedEndDate_;
    requestChannel_ = selectedCamera_->id;
    intervals_.clear();
    publish(PlaybackRequestState::loading);

    std::weak_ptr<PlaybackRequestModel> weak = weak_from_this();
    auto main = dependencies_.mainQueue;
    if (dependencies_.storage) {
        auto observation = std::make_shared<ObservationToken>();
        observation_ = observation;
        dependencies_.storage->observeUnitObject(
            unitId_, {Unit::Observed::customProps},
            [weak, main, generation](const ItemChange<Unit>& change) {
                using Kind = ItemChange<Unit>::Kind;
                // Every change of the unit comes (a move, a new address); only the custom
                // properties can hold the report.
                if (change.kind == Kind::change &&
                    std::find(change.keys.begin(), change.keys.end(), Unit::Observed::customProps) == change.keys.end())
                    return;
                const bool initial = change.kind == Kind::initial;
                const bool gone = !initial && change.kind != Kind::change;
                main->async([weak, generation, unit = change.value, initial, gone] {
                    if (auto self = weak.lock())
                        self->handleUnit(generation, unit, initial, gone);
                });
            },
            [weak, main, generation](DataStorageUpdateToken token) {
                auto held = std::make_shared<DataStorageUpdateToken>(std::move(token));
                main->async([weak, generation, held] {
                    auto self = weak.lock();
                    if (!self || self->generation_ != generation || !self->observation_)
                        return;
                    // A request left meanwhile drops its token here, which ends the observation.
                    const bool observing = static_cast<bool>(*held);
                    *self->observation_ = std::move(*held);
                    // A unit the store does not hold has no report to wait for; the command
                    // still goes, and the wait for an answer ends it.
                    if (!observing)
                        self->sendCommand(generation);
                });
            });
    } else {
        sendCommand(generation);
    }
}

void PlaybackRequestModel::sendCommand(std::uint64_t generation)
{
    if (generation != generation_ || sentGeneration_ == generation || state_ != PlaybackRequestState::loading)
        return;
    sentGeneration_ = generation;
    std::weak_ptr<PlaybackRequestModel> weak = weak_from_this();
    auto main = dependencies_.mainQueue;
    std::vector<std::int64_t> channels;
    for (const auto& camera : cameras_)
        channels.push_back(camera.id);
    // The device writes its report into the property, and the store tells only of a property
    // that changed: a report of the same period again would pass unseen. Asked a second
    // earlier, the report differs, and still covers the period.
    double askedStart = requestStart_;
    if (earlierReport_ && reportsPeriod(*earlierReport_, requestStart_, requestEnd_))
        askedStart -= 1;
    spdlog::debug("recorded video asked from {} to {}", askedStart, requestEnd_);
    videoTimelineRequest(*dependencies_.actions, unitId_, askedStart, requestEnd_, channels,
                         [weak, main, generation](const std::optional<NetworkServiceError>& error) {
                             main->async([weak, generation, error] {
                                 if (auto self = weak.lock())
                                     self->handleCommand(generation, error);
                             });
                         })
        ->execute();
}

void PlaybackRequestModel::handleCommand(std::uint64_t generation, const std::optional<NetworkServiceError>& error)
{
    if (generation != generation_ || state_ != PlaybackRequestState::loading)
        return;
    if (error) {
        stopWaiting();
        errorText_ = dependencies_.texts ? error->localizedDescription(*dependencies_.texts) : error->logDescription();
        if (errorText_.empty())
            errorText_ = dependencies_.texts ? dependencies_.texts->text("ERROR") : "ERROR";
        publish(PlaybackRequestState::error);
        return;
    }
    std::weak_ptr<PlaybackRequestModel> weak = weak_from_this();
    timer_ = std::make_unique<DispatchTimer>(
        dependencies_.mainQueue, dependencies_.answerWait, std::nullopt, [weak, generation] {
            auto self = weak.lock();
            if (!self || self->generation_ != generation || self->state_ != PlaybackRequestState::loading)
                return;
            // No other report came: a device that reports the period it holds rather than the
            // one asked wrote the report already there again, which covers this request.
            if (self->earlierReport_ && self->answer(*self->earlierReport_))
                return;
            self->stopWaiting();
            self->publish(PlaybackRequestState::emptyList);
        });
    timer_->resume();
}

void PlaybackRequestModel::handleUnit(std::uint64_t generation, const std::optional<Unit>& unit, bool initial,
                                      bool gone)
{
    if (generation != generation_ || state_ != PlaybackRequestState::loading)
        return;
    if (gone || (!initial && !unit)) {
        stopWaiting();
        publish(PlaybackRequestState::emptyList);
        return;
    }
    const CustomProp* prop = nullptr;
    if (unit && unit->customProps)
        for (const auto& p : *unit->customProps)
            if (p.name == timelineProperty)
                prop = &p;
    // What the property held as the observation began is an earlier request's report. A text
    // that does not read has no period to tell it apart: read again on a change of another
    // custom property, it would fail this request too.
    if (initial) {
        earlierReport_ = prop ? std::optional(prop->value) : std::nullopt;
        // The command goes only now: sent before the observation had read the property, its
        // report could reach the store first and be taken for an earlier request's, and the
        // request would wait out its minute for a report that had come.
        sendCommand(generation);
        return;
    }
    if (!prop || prop->value == earlierReport_)
        return;
    answer(prop->value);
}

bool PlaybackRequestModel::answer(const std::string& text)
{
    auto report = readVideoTimeline(text, requestStart_, requestEnd_, requestChannel_);
    switch (report.kind) {
    case VideoTimelineReport::Kind::notCovering:
        return false;
    case VideoTimelineReport::Kind::notJson:
        stopWaiting();
        if (dependencies_.reportResolved)
            dependencies_.reportResolved(false);
        errorText_ = dependencies_.texts ? dependencies_.texts->text("PLAYBACK_REPORT_UNREADABLE")
                                         : "PLAYBACK_REPORT_UNREADABLE";
        publish(PlaybackRequestState::error);
        return true;
    case VideoTimelineReport::Kind::noData:
        showNoData();
        return true;
    case VideoTimelineReport::Kind::intervals:
        stopWaiting();
        intervals_ = std::move(report.intervals);
        if (dependencies_.reportResolved)
            dependencies_.reportResolved(true);
        publish(PlaybackRequestState::success);
        return true;
    }
    return false;
}

void PlaybackRequestModel::showNoData()
{
    stopWaiting();
    if (dependencies_.reportResolved)
        dependencies_.reportResolved(false);
    publish(PlaybackRequestState::emptyList);
}

void PlaybackRequestModel::viewWillDisappear()
{
    stopWaiting();
    publish(PlaybackRequestState::stopLoading);
}

} // namespace fleet
