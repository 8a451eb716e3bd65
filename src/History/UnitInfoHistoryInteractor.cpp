/*
 * Loads the history one day at a time and keeps the days sorted in `transferModels_`, where the
 * event behind a row is later looked up. A request goes through `load` and `start` to the loader,
 * and a day that still counts goes through `append` to the output. Each load remembers the
 * `generation_` it started with, so a reset or unit change in between makes its answer stale.
 * `pending_` holds at most one picked date, which `runPending` starts once the loader is idle.
 * Callbacks hold the interactor weakly, so a running request does not keep it alive.
 */
#include "UnitInfoHistoryInteractor.hpp"

#include "Monitoring/MonitoringRequests.hpp"
#include "Platform/DateFormatting.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/TextHelpers.hpp"
#include "Platform/UserDefaults.hpp"
#include "Storage/DataStorage.hpp"

#include <algorithm>

namespace fleet {

namespace {
constexpr std::uint64_t sensorsFlag = 0x1000;
using HistoryTrip = HistoryModel::Trip;
} // namespace

// The callbacks rely on `weak_from_this`, which gives an empty pointer unless a `shared_ptr` owns
// the object; each answer would then be ignored. The constructor is private for that reason, which
// also rules out `make_shared` here.
std::shared_ptr<UnitInfoHistoryInteractor>
UnitInfoHistoryInteractor::make(Unit unit, UnitInfoHistoryInteractorDependencies dependencies)
{
    return std::shared_ptr<UnitInfoHistoryInteractor>(
        new UnitInfoHistoryInteractor(std::move(unit), std::move(dependencies)));
}

UnitInfoHistoryInteractor::UnitInfoHistoryInteractor(Unit unit, UnitInfoHistoryInteractorDependencies dependencies)
    : unit_(std::move(unit)), dependencies_(std::move(dependencies))
{
    // Saves the clock style as it is at creation, so the first `checkHourFormat` compares with the
    // style these rows are built under and not with one saved in an earlier run.
    if (dependencies_.defaults)
        dependencies_.defaults->set(hourFormatKey, currentHourFormat());
}

std::string UnitInfoHistoryInteractor::currentHourFormat() const
{
    if (dependencies_.currentHourFormat)
        return dependencies_.currentHourFormat();
    return uses12HourClock() ? "h:mm a" : "HH:mm";
}

// The running load is not cancelled. The raised generation makes its day stale on arrival, so a
// day of the former unit cannot enter the new unit's list.
void UnitInfoHistoryInteractor::setUnit(Unit unit)
{
    unit_ = std::move(unit);
    transferModels_.clear();
    ++generation_;
}

bool UnitInfoHistoryInteractor::isLoading() const
{
    return dependencies_.loader->loadingState() == EventLoadingFacade::LoadingState::loading;
}

std::optional<User> UnitInfoHistoryInteractor::user() const
{
    return dependencies_.user ? dependencies_.user() : std::nullopt;
}

bool UnitInfoHistoryInteractor::geofencesAsAddresses(const std::optional<User>& user)
{
    if (!user)
        return false;
    const auto found = user->customProps.find("m_gia");
    return found != user->customProps.end() && boolValue(found->second);
}

// Every path that still has an interactor and an output ends in `loadInitialDay`, whether the
// sensors were there, arrived or failed. The screen waits for that call to ask for its first day.
void UnitInfoHistoryInteractor::loadSensorsIfNeeded()
{
    if (unit_.sensors) {
        if (auto o = out())
            o->loadInitialDay();
        return;
    }
    std::weak_ptr<UnitInfoHistoryInteractor> weak = weak_from_this();
    // Copied for the callback, which reads the storage and hops queues before it knows whether the
    // interactor still exists.
    auto storage = dependencies_.storage;
    auto mainQueue = dependencies_.mainQueue;
    const auto id = unit_.id;
    updateDataFlags(
        *dependencies_.actions, storage,
        {UpdateDataFlagsRequestInfo::id(id), UpdateDataFlagsRequestMode::add, sensorsFlag, std::nullopt},
        [weak, storage, mainQueue, id](const std::optional<std::vector<std::int64_t>>& ids) {
            // A failure is not shown: the day loads without the sensors.
            std::optional<Unit> stored;
            if (ids)
                stored = storage->getUnitSync(id);
            // `unit_` and the output belong to the main queue, so the stored unit is carried there
            // before either is touched.
            mainQueue->async([weak, stored = std::move(stored)] {
                auto self = weak.lock();
                if (!self)
                    return;
                // `setUnit` may have run while the request was under way; the id check keeps one
                // unit's sensors from being put on another.
                if (stored && stored->id == self->unit_.id)
                    self->unit_.sensors = stored->sensors;
                if (auto o = self->out())
                    o->loadInitialDay();
            });
        },
        "loadSensors(for:completion:)")
        ->execute();
}

// Compares patterns as text. With "HH:mm" saved and "h:mm a" now current, the new pattern is saved
// and the kept days are shown again without a load. A missing or empty saved value counts as
// `hourFormatDefault`.
void UnitInfoHistoryInteractor::checkHourFormat()
{
    std::string stored = dependencies_.hourFormatDefault;
    if (dependencies_.defaults)
        if (auto text = dependencies_.defaults->string(hourFormatKey); text && !text->empty())
            stored = *text;
    const auto current = currentHourFormat();
    if (stored == current)
        return;
    if (dependencies_.defaults)
        dependencies_.defaults->set(hourFormatKey, current);
    if (auto o = out())
        o->show(transferModels_);
}

void UnitInfoHistoryInteractor::load(bool reset, double from, double to, HistoryLoadIndicator indicator)
{
    // Done before the loading check, so that a load already running turns stale even when the new
    // request has to wait for it.
    if (reset) {
        transferModels_.clear();
        ++generation_;
    }
    const Request request{from, to, indicator};
    // A later pick overwrites an earlier one: if two dates are picked during one load, only the
    // second runs. A load without reset is never kept here; it goes to the loader, which may
    // answer busy.
    if (reset && isLoading()) {
        // The picked date waits for the running load, whose days no longer count.
        pending_ = request;
        return;
    }
    start(request);
}

void UnitInfoHistoryInteractor::start(const Request& request)
{
    std::weak_ptr<UnitInfoHistoryInteractor> weak = weak_from_this();
    const auto generation = generation_;
    const auto indicator = request.indicator;
    auto stale = [weak, generation] {
        auto self = weak.lock();
        return !self || self->generation_ != generation;
    };
    // The end of a load whose days no longer count: the waiting date runs, or the screen
    // stops waiting.
    auto endStale = [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        if (self->pending_)
            return self->runPending();
        if (auto o = self->out())
            o->loadDidEnd();
    };
    dependencies_.loader->loadHistory(
        unit_, geofencesAsAddresses(user()), request.from, request.to,
        [weak, indicator, stale, endStale](std::optional<HistoryTransferModel> day,
                                           std::optional<HistoryLoadError> error) {
            auto self = weak.lock();
            if (!self)
                return;
            // Checked before staleness, because a busy answer belongs to a request that never ran.
            // Ending the load or starting the waiting date here would act on the other load, which
            // is still running.
            if (error && error->kind == HistoryLoadError::Kind::busy) {
                if (auto o = self->out())
                    o->loadWasDropped(indicator);
                return;
            }
            // The day itself comes once more, with its addresses, and ends the load.
            if (day && !error)
                return;
            // A stale load reports neither its failure nor an empty result, since the user has
            // moved on to another date or unit.
            if (stale())
                return endStale();
            if (auto o = self->out()) {
                if (error)
                    o->loadDidFail(indicator, error->error);
                else
                    o->loadDidEnd();
            }
            self->runPending();
        },
        [weak, stale, endStale](HistoryTransferModel day) {
            auto self = weak.lock();
            if (!self)
                return;
            if (stale())
                return endStale();
            // Kept before it is shown, so that a row selected from the new day can already be
            // found by `event`.
            self->append(day);
            if (auto o = self->out())
                o->show(day);
            self->runPending();
        });
}

void UnitInfoHistoryInteractor::runPending()
{
    // When the loader is still at work the date stays in `pending_`, and the end of a later load
    // tries again.
    if (!pending_ || isLoading())
        return;
    const auto request = *pending_;
    // Emptied before the start, so that an answer arriving during `start` cannot launch the same
    // date twice.
    pending_.reset();
    start(request);
}

void UnitInfoHistoryInteractor::append(HistoryTransferModel day)
{
    // A day loaded again takes the place of its equal, so the list does not get two sections for
    // it. Sorting after each insert lets older and newer days arrive in any order.
    if (auto same = std::find(transferModels_.begin(), transferModels_.end(), day); same != transferModels_.end())
        transferModels_.erase(same);
    transferModels_.push_back(std::move(day));
    std::stable_sort(transferModels_.begin(), transferModels_.end());
}

// Gives the parent first and the event second; both are none when the day or event is not kept.
// The total is chosen by type before ids are compared, so the id passed with it does not matter.
std::pair<std::optional<EventProtocol>, std::optional<EventProtocol>>
UnitInfoHistoryInteractor::event(std::uint64_t dayId, std::uint64_t eventId, EventType type) const
{
    const auto day = std::find_if(transferModels_.begin(), transferModels_.end(), [dayId](const auto& candidate) {
        return eventIdOfTime(candidate.fromTime) == dayId;
    });
    if (day == transferModels_.end())
        return {std::nullopt, std::nullopt};
    if (type == EventType::total) {
        if (day->events && day->totalEvent.state == TotalEvent::State::track) {
            // Works on copies, leaving the kept day as it is. Tracks follow the start times: trips
            // starting at 9:00 and 7:00 give the 7:00 track first. Trips without a track are left
            // out, so the list can be empty.
            auto events = *day->events;
            std::stable_sort(events.begin(), events.end(), [](const EventProtocol& a, const EventProtocol& b) {
                return a.fromTime() < b.fromTime();
            });
            std::vector<std::string> tracks;
            for (const auto& event : events)
                if (const auto* trip = event.as<HistoryTrip>(); trip && trip->track)
                    tracks.push_back(*trip->track);
            auto total = day->totalEvent;
            total.trackMessages = std::move(tracks);
            return {std::nullopt, EventProtocol(std::move(total))};
        }
        return {std::nullopt, EventProtocol(day->totalEvent)};
    }
    for (const auto& event : day->allEvents())
        if (event.eventId() == eventId && rowType(event) == type)
            return {std::nullopt, event};
    if (!day->events || type != EventType::speeding)
        return {std::nullopt, std::nullopt};
    // The speeding children: searched in every trip the rows give children to (a trip or a
    // stop, not a parking), so that each child shown can be found.
    for (const auto& event : *day->events) {
        const auto* trip = event.as<HistoryTrip>();
        if (!trip || trip->state == TripState::parking || !trip->speedings)
            continue;
        // A child's id is derived from its start time. Its trip is returned as parent so that the
        // presenter can highlight the stretch on the whole trip's track.
        for (const auto& speeding : *trip->speedings)
            if (eventIdOfTime(speeding.from.t) == eventId)
                return {event, EventProtocol(speeding)};
    }
    return {std::nullopt, std::nullopt};
}

void UnitInfoHistoryInteractor::loadTrack(std::int64_t itemId, double from, double to)
{
    std::weak_ptr<UnitInfoHistoryInteractor> weak = weak_from_this();
    dependencies_.loader->loadTrack(itemId, from, to,
                                    [weak](std::optional<std::string> track, std::optional<HistoryLoadError> error) {
                                        auto self = weak.lock();
                                        if (!self)
                                            return;
                                        auto o = self->out();
                                        // Either call lets the presenter end its loading view, so
                                        // an answer without a track counts as a failure even when
                                        // no error came.
                                        if (o && track && !error)
                                            o->didLoadTrack(*track);
                                        else if (o)
                                            o->trackLoadDidFail();
                                        // A date picked while the track was loading may be waiting
                                        // in `pending_`.
                                        self->runPending();
                                    });
}

void UnitInfoHistoryInteractor::loadTracks(
    std::vector<HistoryTrackRequest> requests,
    std::function<void(std::vector<std::optional<std::string>>, bool failed)> completion)
{
    std::weak_ptr<UnitInfoHistoryInteractor> weak = weak_from_this();
    dependencies_.loader->loadTracks(
        std::move(requests), [weak, completion = std::move(completion)](std::vector<std::optional<std::string>> tracks,
                                                                        std::optional<HistoryLoadError> error) {
            auto self = weak.lock();
            if (!self)
                return;
            // Runs on failure too, with `failed` set, so the caller can end its loading view.
            // Single tracks may be none even without a failure.
            if (completion)
                completion(std::move(tracks), error.has_value());
            self->runPending();
        });
}

} // namespace fleet
