/*
 * Loads one day of a unit's history in stages and answers on the main queue: the completion gets
 * the formatted day first, then onModel gets the same day with geofences or addresses at its
 * events' starts. A shared Load carries the state from loadHistory through the first batch,
 * ignition naming, the running trip, the follow-up batch and buildDay to finish. Between stages a
 * dispatch group counts the open requests, and its notify continues on the work queue. A failed
 * record or notifications request ends the load; later stages go on with what they have.
 * loadingState_, guarded by mutex_, admits one day or track load at a time.
 */
#include "EventLoadingFacade.hpp"

#include "DayTotals.hpp"
#include "EventFormatter.hpp"
#include "FollowUpHandlers.hpp"
#include "HistoryRequests.hpp"
#include "Models/Unit.hpp"
#include "Monitoring/MonitoringRequests.hpp"
#include "Network/ActionFactory.hpp"
#include "Platform/DispatchGroup.hpp"
#include "Platform/SerialQueue.hpp"
#include "Storage/DataStorage.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <numeric>
#include <tuple>
#include <utility>

#include <spdlog/spdlog.h>

namespace fleet {

namespace {

using HistoryIgnition = HistoryModel::Ignition;
using HistoryTrip = HistoryModel::Trip;
using Interval = HistoryRequests::Interval;
using HistoryRequests::wholeSeconds;

// Upper bound on the places in one look-up request or batch. lookUpGeofences, geocodeChunks and
// the merge in buildDay derive chunk and position from it, so they must share the same value.
constexpr std::size_t chunkSize = 100;
constexpr std::uint64_t unitDetailFlags = 0xF0339B;
constexpr std::uint64_t monitoringFlags = 0x200633;

// The default 0, 0 has a meaning further on: EventFormatter treats a first event at 0, 0 as one
// without a position and gives it the previous day's last stop.
HistoryModel::TimeAndCoordinate timePoint(double t, double x = 0, double y = 0)
{
    HistoryModel::TimeAndCoordinate result;
    result.t = t;
    result.x = x;
    result.y = y;
    return result;
}

// The live trip of the unit, completed with the track as the day's trip in progress.
HistoryTrip tripInProgress(const fleet::Trip& live, std::optional<std::string> track, double serverTime)
{
    HistoryTrip trip;
    trip.state = TripState::trip;
    // A live trip without a start time starts at Unix time 0, and one without coordinates at 0, 0.
    trip.from = timePoint(live.timeFrom ? static_cast<double>(*live.timeFrom) : 0, live.fromX.value_or(0),
                          live.fromY.value_or(0));
    // The trip is still running, so it ends at the server time handed in and not at the live
    // trip's own timeTo; the place is the live trip's last one.
    trip.to = timePoint(serverTime, live.toX.value_or(0), live.toY.value_or(0));
    const auto distance = live.distance.value_or(0);
    // The distance is compared as an unsigned 64-bit number and capped at the largest signed one
    // before the cast: 2^63 becomes 2^63 − 1 and not a negative distance.
    trip.distance = static_cast<std::int64_t>(
        std::min<std::uint64_t>(distance, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
    trip.format.avg_speed = live.formatAvgSpeed.value_or("");
    trip.format.distance = live.formatDistance.value_or("");
    trip.max_speed = live.maxSpeed;
    trip.track = std::move(track);
    trip.isShowDuration = true;
    return trip;
}

// Filters the list and keeps its order. An absent list stays absent, while a list that loses all
// its elements becomes an empty one, so the two cases remain distinct for later stages. `keep` is
// asked before the element is moved.
template <class T, class Keep>
void keepIf(std::optional<std::vector<T>>& list, Keep keep)
{
    if (!list)
        return;
    std::vector<T> kept;
    kept.reserve(list->size());
    for (auto& element : *list)
        if (keep(element))
            kept.push_back(std::move(element));
    *list = std::move(kept);
}

// The distinct places among `points` in the order they first appear, and for each point the
// index of its place. Places compare by their bits, a negative zero as zero, so that any
// input orders the same way.
std::pair<std::vector<GeocodePoint>, std::vector<std::size_t>> distinctPlaces(const std::vector<GeocodePoint>& points)
{
    // By its bits a NaN equals itself, which it does not as a double. That keeps the order strict,
    // as stable_sort requires, and lets events with the same NaN coordinates share one place.
    auto keyOf = [&points](std::size_t i) {
        auto bits = [](double value) { return std::bit_cast<std::uint64_t>(value == 0 ? 0.0 : value); };
        return std::pair{bits(points[i].latitude), bits(points[i].longitude)};
    };
    std::vector<std::size_t> order(points.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Stable, so that a run of equal places starts with the place's first occurrence.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keyOf(a) < keyOf(b); });
    // For each point, the index of the first point at the same place. With points A, B, A and A
    // sorting first, the order is 0, 2, 1 and firstOf becomes 0, 1, 0: the head of a run names
    // itself and a follower copies the entry before it in the run.
    std::vector<std::size_t> firstOf(points.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        firstOf[order[k]] = k > 0 && keyOf(order[k]) == keyOf(order[k - 1]) ? firstOf[order[k - 1]] : order[k];
    std::vector<GeocodePoint> places;
    std::vector<std::size_t> placeOf(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        // A point that is its own first occurrence opens a new place. For another point the first
        // occurrence has a smaller index, so its placeOf entry is already set. A, B, A gives the
        // places A, B and placeOf 0, 1, 0.
        if (firstOf[i] == i) {
            placeOf[i] = places.size();
            places.push_back(points[i]);
        } else {
            placeOf[i] = placeOf[firstOf[i]];
        }
    }
    return {std::move(places), std::move(placeOf)};
}

} // namespace

// The look-up results of one chunk of points, indexed by the point's place in the chunk.
struct EventLoadingFacade::ChunkZones {
    // Per point, the resources with the ids of the zones found there. Filled by the chunk's first
    // batch and read when that batch is complete; an absent entry leads to no zone data request.
    std::vector<std::optional<std::vector<std::pair<std::int64_t, std::vector<std::int64_t>>>>> zones;
    // Per point, the geofences of all its resources in one list. An empty list lets the merge in
    // buildDay fall back to the address.
    std::vector<std::vector<Geofence>> geofences;
};

// The state of one loadHistory call, kept alive by the callbacks that hold it. `mutex` guards what
// the replies of the two main batches write, and the naming result. The look-up answers go without
// it into slots of their own and are read after `lookups` has run out; the day itself belongs to
// the work queue.
struct EventLoadingFacade::Load {
    Unit unit{0};
    bool geofencesAsAddresses = false;
    double from = 0;
    double to = 0;
    int measure = 0;
    HistorySessionValues session;
    // Gets the load's first answer: the day before its look-ups, or no day and the error. onModel
    // follows only after a day was handed over here.
    Completion completion;
    OnModel onModel;

    std::mutex mutex;
    std::optional<NetworkServiceError> firstError;
    std::optional<HistoryModel> record;
    std::optional<std::vector<HistoryIgnition>> namedIgnitions;
    std::optional<std::vector<HistoryModel::NotificationEvent>> notifications;
    std::shared_ptr<DispatchGroup> group = std::make_shared<DispatchGroup>();
    // Read from the store on the work queue while the first batch is out.
    std::optional<Unit> stored;
    // Stays empty unless geofences serve as addresses; lookUpGeofences searches these resources.
    std::vector<std::int64_t> resourceIds;

    // The follow-up stage's working copy; its handlers run one after another.
    HistoryModel details;

    // The day under construction; its events change only on the work queue.
    HistoryTransferModel day;
    // The distinct places of the events' starts, each looked up once, and each event's place.
    std::vector<GeocodePoint> points;
    // Entry e belongs to day.events[e] and is an index into `points`. The events must therefore
    // not be inserted, removed or reordered between buildDay and the merge of the look-ups.
    std::vector<std::size_t> placeOfEvent;
    // Geofence and geocoder requests count in the same group, so the day is completed once, after
    // both kinds have answered.
    std::shared_ptr<DispatchGroup> lookups;
    // Filled before the look-ups are sent; read on the work queue once they are all answered.
    std::vector<std::shared_ptr<ChunkZones>> zoneChunks;
    std::vector<std::optional<std::vector<std::string>>> addressChunks;

    // Keeps the first error and ignores later ones, so two failed requests of the first batch
    // still give the caller one error. An absent error changes nothing.
    void failWith(const std::optional<NetworkServiceError>& error)
    {
        std::lock_guard lock(mutex);
        if (error && !firstError)
            firstError = error;
    }
};

// Puts the facade into a shared_ptr from the start. The stages call shared_from_this to stay alive
// across replies, and that throws for an object without such an owner.
std::shared_ptr<EventLoadingFacade> EventLoadingFacade::make(Dependencies dependencies)
{
    return std::shared_ptr<EventLoadingFacade>(new EventLoadingFacade(std::move(dependencies)));
}

// The label is built from the member dependencies_, since the parameter has been moved from by
// then. Members are initialised in the order of their declaration, so dependencies_ has to be
// declared before workQueueLabel_.
EventLoadingFacade::EventLoadingFacade(Dependencies dependencies)
    : dependencies_(std::move(dependencies)),
      workQueueLabel_(dependencies_.bundleIdentifier + ".EventLoadingFacade.workQueue")
{
    // One thread for every load of the app: a thread started per facade costs a load of a
    // busy day a good part of its time, and loads of the app's screens run one after another.
    workQueue_ = dependencies_.workQueue ? dependencies_.workQueue : SerialQueue::dedicated(workQueueLabel_);
}

EventLoadingFacade::~EventLoadingFacade() = default;

EventLoadingFacade::LoadingState EventLoadingFacade::loadingState() const
{
    std::lock_guard lock(mutex_);
    return loadingState_;
}

// Returns a copy made under the lock, because a settings reply may store new values at the same
// moment. Absent until one settings request has succeeded.
std::optional<ReportSettings> EventLoadingFacade::reportSettings() const
{
    std::lock_guard lock(mutex_);
    return reportSettings_;
}

const std::string& EventLoadingFacade::workQueueLabel() const
{
    return workQueueLabel_;
}

// Tests and sets the state under one lock, so of two simultaneous callers one gets true. Whoever
// gets true must see the state brought back to loaded, as finish and the answers of loadTracks and
// loadTrack do; otherwise all later requests would be answered as busy.
bool EventLoadingFacade::begin()
{
    std::lock_guard lock(mutex_);
    if (loadingState_ == LoadingState::loading)
        return false;
    loadingState_ = LoadingState::loading;
    return true;
}

// ---- The first batch ----

void EventLoadingFacade::loadHistory(const Unit& unit, bool isGeofencesAsAddresses, double from, double to,
                                     Completion completion, OnModel onModel)
{
    if (!begin()) {
        // The running load goes on; this request still gets its answer.
        dependencies_.mainQueue->async([completion = std::move(completion)] {
            if (completion)
                completion(std::nullopt, HistoryLoadError::busy());
        });
        return;
    }
    auto load = std::make_shared<Load>();
    load->unit = unit;
    load->geofencesAsAddresses = isGeofencesAsAddresses;
    load->from = from;
    load->to = to;
    // One snapshot of the session serves the whole load, so days, units and geocoder settings
    // agree between the stages. attachCurrentTrip alone asks again, for the end of the running
    // trip.
    load->session = dependencies_.session->current();
    load->measure = load->session.context.measureUnits ? static_cast<int>(*load->session.context.measureUnits) : 0;
    load->completion = std::move(completion);
    load->onModel = std::move(onModel);
    sendFirstBatch(load);
}

// Sends up to three requests as one batch: the report settings while none are known, the day's
// record, and the notifications if the session shows them in history. Each request enters the
// group before it goes out and leaves it in its callback on success and failure alike; a path
// without leave would keep the load waiting for good.
void EventLoadingFacade::sendFirstBatch(const std::shared_ptr<Load>& load)
{
    auto self = shared_from_this();
    const auto& factory = *dependencies_.actionFactory;
    std::vector<std::shared_ptr<NetworkRequestAction>> actions;
    if (!reportSettings()) {
        load->group->enter();
        actions.push_back(HistoryRequests::makeReportSettingsAction(
            factory, load->unit.id, [self, load](const std::optional<ReportSettings>& settings) {
                // A failure is silent: the next load asks again.
                if (settings) {
                    std::lock_guard lock(self->mutex_);
                    self->reportSettings_ = settings;
                }
                load->group->leave();
            }));
    }
    load->group->enter();
    // The record is asked from the start of the day before: dayOf(from − 1) is the local day that
    // holds the second before the period. separatePreviousDay needs this lead-in to find the last
    // trip and ignition before the day, and cuts most of the rest away again.
    actions.push_back(HistoryRequests::makeEventsLoadAction(
        factory, load->unit.id, wholeSeconds(load->session.context.dayOf(load->from - 1).start), wholeSeconds(load->to),
        1, {"trips", "lls", "ignition"}, 239, load->measure,
        [self, load](Result<HistoryModel, NetworkServiceError> result) {
            if (const auto* error = result.errorIf()) {
                load->failWith(*error);
                load->group->leave();
                return;
            }
            {
                std::lock_guard lock(load->mutex);
                load->record = std::move(result.value());
            }
            load->group->leave();
        }));
    if (load->session.notificationsInHistory) {
        load->group->enter();
        // Notifications are asked for the period itself, without the day before, so they need no
        // trimming later.
        actions.push_back(HistoryRequests::makeLoadIntervalAction(
            factory, load->unit.id, 0x600, 0xFF00, 4294967295u, load->from, load->to,
            [load](Result<std::vector<HistoryModel::NotificationEvent>, NetworkServiceError> result) {
                if (const auto* error = result.errorIf()) {
                    load->failWith(*error);
                } else {
                    std::lock_guard lock(load->mutex);
                    load->notifications = std::move(result.value());
                }
                load->group->leave();
            }));
    }
    // The store is read on the work queue while the batch is out; the replies are merged
    // there after it.
    workQueue_->async([self, load] {
        // Queued ahead of the group's notify task on the same serial queue, so `stored` and
        // `resourceIds` are filled before resolveIgnitionNames and the later stages read them
        // without a lock.
        load->stored = self->dependencies_.storage->getUnitSync(load->unit.id);
        if (load->geofencesAsAddresses)
            load->resourceIds = self->dependencies_.storage->getResourceIdsSync();
    });
    factory.makeBatchAction(std::move(actions), BatchRequest::BatchRequestFlag::executeAll, {})->execute();
    // All enters of this batch come before this call, so the task waits for the last answer even
    // if some have already arrived.
    load->group->notify(workQueue_, [self, load] {
        std::vector<HistoryIgnition> ignitions;
        bool named = false;
        {
            std::lock_guard lock(load->mutex);
            if (load->record && !load->firstError) {
                // A copy, because the record keeps its own list until processFirstBatch replaces
                // it. An absent list is passed on as an empty one.
                ignitions = load->record->ignition.value_or(std::vector<HistoryIgnition>{});
                named = true;
            }
        }
        // After an error there is nothing to name; processFirstBatch turns that state into the
        // final answer.
        if (!named)
            return self->processFirstBatch(load);
        self->resolveIgnitionNames(load, std::move(ignitions));
    });
}

// Puts sensor names on the ignition intervals and goes on to processFirstBatch. The list passes
// unchanged when it is empty or the unit is not stored, is named at once when the stored unit has
// sensors, and otherwise waits for a refresh of the unit. Each path calls `store` exactly once,
// and that call is what continues the load.
void EventLoadingFacade::resolveIgnitionNames(const std::shared_ptr<Load>& load, std::vector<HistoryIgnition> ignitions)
{
    auto self = shared_from_this();
    auto store = [self, load](std::vector<HistoryIgnition> named) {
        {
            std::lock_guard lock(load->mutex);
            load->namedIgnitions = std::move(named);
        }
        self->processFirstBatch(load);
    };
    if (ignitions.empty() || !load->stored)
        return store(std::move(ignitions));
    if (load->stored->sensors && !load->stored->sensors->empty())
        return store(named(*load->stored, std::move(ignitions)));

    // The unit's sensors are not known yet: subscribe it with its details, load its info,
    // and return it to the monitoring set, then name the intervals from what was stored.
    auto refresh = std::make_shared<DispatchGroup>();
    const auto& factory = *dependencies_.actionFactory;
    refresh->enter();
    // The reply's content is not looked at. Whether the refresh worked shows when the unit is read
    // from the store again, so a failure costs the names but not the load.
    updateDataFlags(
        factory, dependencies_.storage,
        {UpdateDataFlagsRequestInfo::id(load->unit.id), UpdateDataFlagsRequestMode::add, unitDetailFlags, std::nullopt},
        [refresh](const std::optional<std::vector<std::int64_t>>&) { refresh->leave(); }, "EventLoadingFacade")
        ->execute();
    refresh->enter();
    // Without a loader for unit info the group is left at once, to balance the enter above.
    if (dependencies_.unitInfo)
        dependencies_.unitInfo->loadUnitInfo(*load->stored, load->measure, [refresh] { refresh->leave(); });
    else
        refresh->leave();
    // Not counted in the group: naming does not wait for this answer.
    updateDataFlags(factory, dependencies_.storage,
                    {UpdateDataFlagsRequestInfo::id(load->unit.id), UpdateDataFlagsRequestMode::redefine,
                     monitoringFlags, std::nullopt},
                    {}, "EventLoadingFacade")
        ->execute();
    // The unit is read again because the copy in `stored` was made before the refresh. If it is no
    // longer in the store, the intervals go on as they came.
    refresh->notify(workQueue_, [self, load, store, ignitions = std::move(ignitions)]() mutable {
        load->stored = self->dependencies_.storage->getUnitSync(load->unit.id);
        store(load->stored ? named(*load->stored, std::move(ignitions)) : std::move(ignitions));
    });
}

// Gives each interval the name of the first sensor with its sensor id and clears the name when no
// sensor matches. With no sensors known at all the list comes back untouched, names included, as
// nothing can be concluded about them.
std::vector<HistoryIgnition> EventLoadingFacade::named(const Unit& unit, std::vector<HistoryIgnition> ignitions)
{
    if (!unit.sensors || unit.sensors->empty())
        return ignitions;
    const auto& sensors = *unit.sensors;
    for (auto& ignition : ignitions) {
        auto sensor = std::find_if(sensors.begin(), sensors.end(),
                                   [&](const Sensor& candidate) { return candidate.id == ignition.sensorId; });
        ignition.name = sensor == sensors.end() ? std::nullopt : std::optional<std::string>(sensor->name);
    }
    return ignitions;
}

// Reads the store synchronously on the caller's thread and takes no part in the loading state. A
// unit that is not stored leaves the list unchanged.
std::vector<HistoryIgnition> EventLoadingFacade::nameIgnitions(std::int64_t itemId,
                                                               std::vector<HistoryIgnition> ignitions) const
{
    const auto unit = dependencies_.storage->getUnitSync(itemId);
    return unit ? named(*unit, std::move(ignitions)) : ignitions;
}

// The ids of the fuel level sensors that are not switched off. A sensor is off only when its
// configuration is a JSON object whose calc_fuel reads as 0; an unreadable configuration or a
// missing member leaves it in use.
std::vector<std::int64_t> EventLoadingFacade::fuelSensorsInUse(const Unit& unit)
{
    std::vector<std::int64_t> ids;
    if (!unit.sensors)
        return ids;
    for (const auto& sensor : *unit.sensors) {
        if (sensor.type != "fuel level")
            continue;
        const auto configuration = json::parse(sensor.configuration);
        if (!configuration)
            spdlog::debug("Fuel sensor {} has a configuration that is not JSON", sensor.id);
        const Json* calc =
            configuration && configuration->is_object() ? json::member(*configuration, "calc_fuel") : nullptr;
        // An absent number compares unequal to 0, so a calc_fuel that cannot be read as an integer
        // does not switch the sensor off.
        const bool off = calc && json::int64(*calc) == 0;
        if (!off)
            ids.push_back(sensor.id);
    }
    return ids;
}

// Joins the replies of the first batch into one record, on the work queue. An error of the record
// or the notifications ends the load even if the other request succeeded; a settings failure is
// not recorded and does not reach this point.
void EventLoadingFacade::processFirstBatch(const std::shared_ptr<Load>& load)
{
    std::optional<HistoryModel> record;
    std::optional<NetworkServiceError> error;
    {
        std::lock_guard lock(load->mutex);
        error = load->firstError;
        record = std::move(load->record);
    }
    // No day has been handed over yet, so deliverModel is false and the answer goes to the
    // completion instead of onModel.
    if (error)
        return finish(load, std::nullopt, HistoryLoadError::failed(error), false);
    if (!record)
        return finish(load, std::nullopt, std::nullopt, false);

    // Filters by the unit the caller passed, not by the stored one. If its sensors are unknown,
    // all fuel events stay; if they are known and none is in use, the list becomes empty.
    if (load->unit.sensors && record->lls) {
        const auto inUse = fuelSensorsInUse(load->unit);
        keepIf(record->lls, [&](const HistoryModel::Lls& lls) {
            return std::find(inUse.begin(), inUse.end(), lls.id) != inUse.end();
        });
    }
    {
        // The named list replaces the record's own. If the reply had no ignition list, the record
        // has an empty one from here on.
        std::lock_guard lock(load->mutex);
        record->ignition = std::move(load->namedIgnitions);
        record->notificationEvents = std::move(load->notifications);
    }
    // The reply's record starts a day before the period; the day is the period's.
    record->id = wholeSeconds(load->from);
    attachCurrentTrip(load, separatePreviousDay(std::move(*record), load->from));
}

// Splits the lead-in day off the record. The last trip and the last ignition that start before
// dayStart are found from the back, which relies on lists in time order, and the search must come
// before the filters, which remove those trips. A trip from 23:50 to 00:10 is both the previous
// day's last trip and a trip of this day, because it ends after dayStart. Ignition intervals are
// not filtered here.
HistoryModel EventLoadingFacade::separatePreviousDay(HistoryModel model, double dayStart)
{
    if (model.trips)
        for (auto trip = model.trips->rbegin(); trip != model.trips->rend(); ++trip)
            if (trip->from.t < dayStart) {
                model.lastTripOfPreviousDay = *trip;
                break;
            }
    if (model.ignition)
        for (auto ignition = model.ignition->rbegin(); ignition != model.ignition->rend(); ++ignition)
            if (ignition->from.t < dayStart) {
                model.lastIgnitionOfPreviousDay = *ignition;
                break;
            }
    // The comparisons are strict: what ends exactly at dayStart belongs to the day before and
    // goes.
    keepIf(model.trips, [&](const HistoryTrip& trip) { return trip.to.t > dayStart; });
    keepIf(model.lls, [&](const HistoryModel::Lls& lls) { return lls.timeDiff > dayStart; });
    keepIf(model.counters, [&](const HistoryModel::Counter& counter) { return counter.to.t > dayStart; });
    return model;
}

// Adds the running trip as lastTrip when the period starts on the server's current local day and
// the stored unit is not parked. Its packed track is fetched first; in all other cases the record
// goes straight to loadDayDetails.
void EventLoadingFacade::attachCurrentTrip(const std::shared_ptr<Load>& load, HistoryModel record)
{
    auto self = shared_from_this();
    const auto& context = load->session.context;
    std::optional<fleet::Trip> live;
    if (context.isSameLocalDay(load->from, context.serverTime) && load->stored)
        live = load->stored->trip.toOptional();
    if (!live || live->state == TripState::parking)
        return loadDayDetails(load, std::move(record));

    // Missing live bounds are sent as 0.
    HistoryTrackRequest track{load->unit.id, live->timeFrom ? static_cast<double>(*live->timeFrom) : 0,
                              live->timeTo ? static_cast<double>(*live->timeTo) : 0};
    // Held by pointer so that the callback can add the trip and pass the same record on to the
    // work queue without copying it.
    auto pending = std::make_shared<HistoryModel>(std::move(record));
    makePackedMessagesAction(
        *dependencies_.actionFactory, track,
        [self, load, pending, live = *live](const NetworkResult& result) {
            auto text = HistoryReplies::parsePackedTrack(result);
            // The track's own failure still gives the trip, without track.
            std::optional<std::string> packed;
            if (!text.errorIf())
                packed = text.value();
            // The server time is read when the track arrives, not taken from the load's snapshot,
            // so the trip's end is not older than the wait for its track.
            pending->lastTrip =
                tripInProgress(live, std::move(packed), self->dependencies_.session->current().context.serverTime);
            // The reply does not arrive on the work queue, or need not; the next stages expect to
            // run there.
            self->workQueue_->async([self, load, pending] { self->loadDayDetails(load, std::move(*pending)); });
        })
        ->execute();
}

bool EventLoadingFacade::tripIntersects(const HistoryTrip& trip, double from, double to, const HistoryContext& context)
{
    // Compares in the context's local time with both bounds included. For a period of 100 to 200,
    // a trip from 200 to 250 counts. One that runs from 150 to 120 after conversion counts as
    // well, since its end is taken as 150.
    const double start = context.localTime(trip.from.t), end = context.localTime(trip.to.t);
    const double periodStart = context.localTime(from), periodEnd = context.localTime(to);
    // An interval whose end lies before its start (an autumn change of a short trip) counts
    // as the instant of its start.
    return start <= periodEnd && std::max(start, end) >= periodStart;
}

// ---- The follow-up batch ----

void EventLoadingFacade::loadDayDetails(const std::shared_ptr<Load>& load, HistoryModel record)
{
    // Without a trips list there are no intervals to ask details for, so the day is built from the
    // record as it is.
    if (!record.trips)
        return buildDay(load, record);

    auto self = shared_from_this();
    const auto& factory = *dependencies_.actionFactory;
    const auto& context = load->session.context;
    // The day before, the day itself [d, b], and the day after: each as long as its own clock says.
    const double a = context.dayOf(load->from - 1).start, b = load->to, d = load->from;
    // The settings may come from this load's first batch or an earlier load. If none have arrived,
    // limit and duration are 0 and the speed-limit mode is off.
    const auto settings = reportSettings();
    const std::int64_t speedLimit = settings ? settings->speedLimit : 0;
    const std::int64_t minDuration = settings ? settings->speedingMinDuration : 0;
    // This flag and the limit choose the source of speedings. Without the mode, the "speedings"
    // detector of the first request supplies them. With the mode and a limit of 1 or more, the
    // detector stays and a speed-filtered request is added. With the mode and limit 0, neither is
    // asked for.
    const bool useSpeedLimit = settings && settings->speedingMode == ReportSettings::SpeedingMode::useSpeedLimit;

    // allTrips keeps the trips' full bounds; dayTrips holds the trips that touch the day, cut to
    // it. With d = 1000 and b = 2000, a trip from 900 to 1100 appears as 900–1100 in the first and
    // as 1000–1100 in the second.
    std::vector<Interval> allTrips, dayTrips;
    for (const auto& trip : *record.trips) {
        allTrips.emplace_back(trip.from.t, trip.to.t);
        if (tripIntersects(trip, d, b, context))
            dayTrips.emplace_back(std::max(trip.from.t, d), std::min(trip.to.t, b));
    }
    std::vector<std::string> detectorsA{"trips", "lls"};
    if (!(useSpeedLimit && speedLimit == 0))
        detectorsA.push_back("speedings");
    // Reaches from 21600 seconds before the first trip's start to the last trip's end, so the
    // trips must be in time order: a first start at 100000 gives 78400. With an empty list the
    // window is the day before and the day together.
    const Interval windowA =
        allTrips.empty() ? Interval{a, b} : Interval{allTrips.front().first - 21600, allTrips.back().second};

    // The intervals above had to be copied out first: `record` is moved from here on, and the
    // handlers work on load->details.
    load->details = std::move(record);
    auto group = std::make_shared<DispatchGroup>();
    // Wraps a handler so that it changes load->details under the lock and then leaves the group.
    // The inner block releases the lock before leave, so the task waiting on the group can take
    // it. Being generic, the wrapper fits both reply types used below.
    auto apply = [load, group](auto change) {
        return [load, group, change = std::move(change)](auto reply) {
            {
                std::lock_guard lock(load->mutex);
                change(std::move(reply), load->details);
            }
            group->leave();
        };
    };
    std::vector<std::shared_ptr<NetworkRequestAction>> actions;
    group->enter();
    actions.push_back(HistoryRequests::makeSelectorEventsAction(
        factory, load->unit, wholeSeconds(windowA.first), wholeSeconds(windowA.second), 1, detectorsA, allTrips, 0,
        false, 239, load->measure, apply([](HistoryReplies::IntervalModels reply, HistoryModel& model) {
            FollowUpHandlers::applyTripDetails(std::move(reply.models), reply.error, model);
        })));
    group->enter();
    // The day after the period: from b + 1 to the last second of the local day holding it. The
    // result is split into a model or an error because the handler takes the two separately.
    actions.push_back(HistoryRequests::makeEventsLoadAction(
        factory, load->unit.id, wholeSeconds(b + 1), wholeSeconds(context.dayOf(b + 1).last()), 1,
        {"trips", "ignition"}, 51, load->measure,
        apply([](const Result<HistoryModel, NetworkServiceError>& reply, HistoryModel& model) {
            if (const auto* error = reply.errorIf())
                FollowUpHandlers::applyNextDayDetails(std::nullopt, *error, model);
            else
                FollowUpHandlers::applyNextDayDetails(reply.value(), std::nullopt, model);
        })));
    // The server gets a limit converted for the session's version and units, while the handler
    // gets the plain one from the settings.
    if (useSpeedLimit && speedLimit >= 1) {
        const auto limit = HistoryRequests::speedFilterLimit(speedLimit, load->session.wsdkVersion, load->measure);
        group->enter();
        actions.push_back(HistoryRequests::makeSelectorEventsAction(
            factory, load->unit, wholeSeconds(a), wholeSeconds(b), 1, {"trips"}, {}, limit, true, 239, load->measure,
            apply([speedLimit, minDuration, context](HistoryReplies::IntervalModels reply, HistoryModel& model) {
                FollowUpHandlers::applySpeedings(std::move(reply.models), reply.error, speedLimit, model, minDuration,
                                                 context);
            })));
    }
    // Passes the intervals cut to the day, whereas the first request passes the trips whole.
    group->enter();
    actions.push_back(HistoryRequests::makeSelectorEventsAction(
        factory, load->unit, wholeSeconds(a), wholeSeconds(b), 1, {"trips"}, dayTrips, 0, false, 239, load->measure,
        apply([](HistoryReplies::IntervalModels reply, HistoryModel& model) {
            FollowUpHandlers::applyDayTrips(std::move(reply.models), reply.error, model);
        })));
    factory.makeBatchAction(std::move(actions), BatchRequest::BatchRequestFlag::executeAll, {})->execute();
    group->notify(workQueue_, [self, load] {
        HistoryModel model;
        {
            std::lock_guard lock(load->mutex);
            model = std::move(load->details);
        }
        self->buildDay(load, model);
    });
}

// ---- The day hand-over ----

HistoryTransferModel EventLoadingFacade::dayModel(const HistoryModel& model, double dayStart, double dayEnd,
                                                  const HistoryContext& context)
{
    HistoryTransferModel day;
    day.fromTime = dayStart;
    TotalEvent& summary = day.totalEvent;
    summary.from = timePoint(dayStart);
    summary.to = timePoint(dayEnd);
    auto events = EventFormatter::formatEvents(model, dayStart, dayEnd, context);
    // A record without any event: the id is taken from the day's end instead of its start, the
    // state is track, and the totals and the event list keep their defaults.
    if (!events) {
        summary.id = wholeSeconds(dayEnd);
        summary.state = TotalEvent::State::track;
        return day;
    }
    // One trip in the state `trip` is enough to make it a track day; parkings and ignition
    // intervals alone give the ignition state.
    const bool moving = std::any_of(events->begin(), events->end(), [](const EventProtocol& event) {
        const auto* trip = event.as<HistoryTrip>();
        return trip && trip->state == TripState::trip;
    });
    summary.id = wholeSeconds(dayStart);
    // The totals are computed from the record, not summed over the formatted events, so `model`
    // has to be complete by now.
    summary.totalTripDistance = DayTotals::totalTripDistance(model, context);
    summary.totalParkingDuration = DayTotals::totalParkingDuration(model, context);
    summary.totalTripDuration = DayTotals::totalTripDuration(model, context);
    summary.state = moving ? TotalEvent::State::track : TotalEvent::State::ignition;
    summary.totalIgnitionsDurations = DayTotals::totalIgnitionsDurations(model, context);
    day.events = std::move(events);
    return day;
}

// Formats the day, sends the look-ups, hands the day to the completion and, when the look-ups are
// in, the completed day to onModel through finish. Runs on the work queue.
void EventLoadingFacade::buildDay(const std::shared_ptr<Load>& load, const HistoryModel& model)
{
    // The record's id is the requested day start.
    load->day = dayModel(model, static_cast<double>(model.id), load->to, load->session.context);
    const bool empty = !load->day.events || load->day.events->empty();
    if (!empty) {
        // A parking starts where the trip before it ended, and fuel is filled at parkings: a
        // busy day has far fewer places than events.
        std::vector<GeocodePoint> starts;
        starts.reserve(load->day.events->size());
        for (const auto& event : *load->day.events) {
            const auto from = event.from();
            // y goes first: the point is filled with latitude, then longitude.
            starts.push_back({from.y, from.x});
        }
        std::tie(load->points, load->placeOfEvent) = distinctPlaces(starts);
        // Both look-ups go out side by side, before the day is copied for its first hand-over:
        // the geocoder is asked for every place, whatever its geofences. Their answers change
        // the day in a later task of this queue, so the copy is the day without them.
        load->lookups = std::make_shared<DispatchGroup>();
        if (load->geofencesAsAddresses)
            lookUpGeofences(load);
        geocodeChunks(load);
    }
    {
        auto first = load->day;
        // Queued before finish can queue its own task, so the completion comes ahead of onModel.
        // The state is still loading while it runs: a load started from inside this completion is
        // answered as busy.
        dependencies_.mainQueue->async([completion = load->completion, first = std::move(first)]() mutable {
            if (completion)
                completion(std::move(first), std::nullopt);
        });
    }
    // A day without events needs no look-ups, and `lookups` is not even created; onModel still
    // gets its model and the state returns to loaded.
    if (empty)
        return finish(load, load->day, std::nullopt, true);

    auto self = shared_from_this();
    load->lookups->notify(workQueue_, [self, load] {
        // Writes to the day's events happen on the work queue alone. Geofence names win over
        // an address; a failed geocoder chunk leaves its events as they were.
        auto& events = *load->day.events;
        for (std::size_t e = 0; e < events.size(); ++e) {
            const auto place = load->placeOfEvent[e];
            // Place 205 is chunk 2, position 5. Both look-ups cut the places at the same multiples
            // of chunkSize, so one pair of indices fits zoneChunks and addressChunks.
            const std::size_t chunk = place / chunkSize, i = place % chunkSize;
            auto from = events[e].from();
            // zoneChunks is empty when geofences do not serve as addresses, hence the test before
            // indexing it.
            if (!load->zoneChunks.empty() && !load->zoneChunks[chunk]->geofences[i].empty()) {
                from.address = HistoryModel::Address{load->zoneChunks[chunk]->geofences[i], std::nullopt};
            } else if (from.address && from.address->geofences && !from.address->geofences->empty()) {
                // Geofences that the event already carries are kept, even if the geocoder found a
                // text.
                continue;
            } else if (const auto& texts = load->addressChunks[chunk]; texts && !texts->empty()) {
                // A reply shorter than its chunk gives the places past its end an address without
                // text, while an empty reply changes nothing.
                from.address = HistoryModel::Address{
                    std::nullopt, i < texts->size() ? std::optional<std::string>((*texts)[i]) : std::nullopt};
            } else {
                continue;
            }
            // `from` is a local copy; the new address reaches the event through setFrom.
            events[e].setFrom(from);
        }
        load->zoneChunks.clear();
        load->addressChunks.clear();
        self->finish(load, std::move(load->day), std::nullopt, true);
    });
}

// Finds each place's geofences in two dependent batches per chunk: first the zones that hold the
// point, then the data of those zones by resource. The group is entered once per chunk and left
// once, either after a failure of the first batch or after the second.
void EventLoadingFacade::lookUpGeofences(const std::shared_ptr<Load>& load)
{
    auto self = shared_from_this();
    const auto& resourceIds = load->resourceIds;
    const auto& factory = *dependencies_.actionFactory;
    for (std::size_t start = 0; start < load->points.size(); start += chunkSize) {
        const std::size_t count = std::min(chunkSize, load->points.size() - start);
        auto chunk = std::make_shared<ChunkZones>();
        // Sized before any request is made: the callbacks write by index, so the outer lists must
        // not grow afterwards.
        chunk->zones.resize(count);
        chunk->geofences.resize(count);
        std::vector<std::shared_ptr<NetworkRequestAction>> actions;
        for (std::size_t i = 0; i < count; ++i) {
            const auto& p = load->points[start + i];
            actions.push_back(HistoryRequests::makeZonesByPointAction(
                factory, p.latitude, p.longitude, resourceIds,
                [chunk, i](const NetworkResult& result) { chunk->zones[i] = HistoryRequests::zonesOfPoint(result); }));
        }
        // The chunk's answers reach the day's events on the work queue, once every chunk is in.
        load->zoneChunks.push_back(chunk);
        auto apply = [load] { load->lookups->leave(); };
        load->lookups->enter();
        factory
            .makeBatchAction(std::move(actions), BatchRequest::BatchRequestFlag::executeAll,
                             [self, load, chunk, apply](const std::optional<NetworkRequestError>& error) {
                                 // A failed first batch leaves the chunk without geofences, and
                                 // its events fall back to the geocoder's texts.
                                 if (error)
                                     return apply();
                                 // Every resource a point lies in, each answer kept with its own point.
                                 std::vector<std::shared_ptr<NetworkRequestAction>> zoneActions;
                                 for (std::size_t i = 0; i < chunk->zones.size(); ++i) {
                                     if (!chunk->zones[i])
                                         continue;
                                     for (const auto& [resource, ids] : *chunk->zones[i])
                                         zoneActions.push_back(HistoryRequests::makeZoneDataAction(
                                             *self->dependencies_.actionFactory, resource, ids,
                                             [chunk, i, resource = resource](const NetworkResult& result) {
                                                 // Appended, not assigned: a point inside zones of
                                                 // two resources gets the geofences of both, in the
                                                 // order the answers arrive.
                                                 if (auto found = HistoryRequests::zoneData(result, resource))
                                                     chunk->geofences[i].insert(chunk->geofences[i].end(),
                                                                                found->begin(), found->end());
                                             }));
                                 }
                                 // The chunk leaves the group in this batch's completion, with or
                                 // without an error, and what was found is still used. If no zone
                                 // was found the batch is empty, and the load depends on its
                                 // completion being called all the same.
                                 self->dependencies_.actionFactory
                                     ->makeBatchAction(std::move(zoneActions),
                                                       BatchRequest::BatchRequestFlag::executeAll,
                                                       [apply](const std::optional<NetworkRequestError>&) { apply(); })
                                     ->execute();
                             })
            ->execute();
    }
}

void EventLoadingFacade::geocodeChunks(const std::shared_ptr<Load>& load)
{
    auto group = load->lookups;
    // Rounded up so that a partial chunk has a slot: 250 places give (250 + 99) / 100 = 3. The
    // list must have its final size before the first request, as the callbacks write into it by
    // index.
    load->addressChunks.resize((load->points.size() + chunkSize - 1) / chunkSize);
    for (std::size_t start = 0; start < load->points.size(); start += chunkSize) {
        const std::size_t count = std::min(chunkSize, load->points.size() - start);
        std::vector<GeocodePoint> chunk(load->points.begin() + static_cast<std::ptrdiff_t>(start),
                                        load->points.begin() + static_cast<std::ptrdiff_t>(start + count));
        // Entered before the request is made, so a quick answer cannot empty the group between two
        // chunks' enters and leaves without having been counted.
        group->enter();
        makeGisGeocodeRequest(*dependencies_.actionFactory, chunk, load->session.geocoder,
                              [load, group, start](const std::optional<std::vector<std::string>>& texts) {
                                  // Each chunk has its own slot; the events change once all are in.
                                  load->addressChunks[start / chunkSize] = texts;
                                  group->leave();
                              })
            ->execute();
    }
}

// Ends the load in a main-queue task. deliverModel names the receiver: true sends the day to
// onModel, because buildDay has already called the completion; false sends the day or error to the
// completion.
void EventLoadingFacade::finish(const std::shared_ptr<Load>& load, std::optional<HistoryTransferModel> model,
                                std::optional<HistoryLoadError> error, bool deliverModel)
{
    auto self = shared_from_this();
    dependencies_.mainQueue->async([self, load, model = std::move(model), error, deliverModel]() mutable {
        {
            // The state changes before the callback runs and the lock is released in between, so
            // the callback may start the next load at once.
            std::lock_guard lock(self->mutex_);
            self->loadingState_ = LoadingState::loaded;
        }
        if (deliverModel) {
            if (load->onModel && model)
                load->onModel(std::move(*model));
        } else if (load->completion) {
            load->completion(std::move(model), error);
        }
    });
}

// ---- Tracks ----

void EventLoadingFacade::loadTracks(std::vector<HistoryTrackRequest> requests, TracksCompletion completion)
{
    // The busy answer has one absent text per request, so a caller can match texts to requests by
    // index in this case too.
    if (!begin()) {
        const auto count = requests.size();
        dependencies_.mainQueue->async([completion = std::move(completion), count] {
            if (completion)
                completion(std::vector<std::optional<std::string>>(count), HistoryLoadError::busy());
        });
        return;
    }
    // Shared by the track answers: texts[i] belongs to requests[i], in whatever order the replies
    // come.
    struct Tracks {
        std::mutex mutex;
        std::vector<std::optional<std::string>> texts;
        std::optional<NetworkServiceError> error;
    };
    auto self = shared_from_this();
    auto tracks = std::make_shared<Tracks>();
    tracks->texts.resize(requests.size());
    auto group = std::make_shared<DispatchGroup>();
    std::vector<std::shared_ptr<NetworkRequestAction>> actions;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        group->enter();
        actions.push_back(makePackedMessagesAction(*dependencies_.actionFactory, requests[i],
                                                   [tracks, group, i](const NetworkResult& result) {
                                                       auto text = HistoryReplies::parsePackedTrack(result);
                                                       {
                                                           std::lock_guard lock(tracks->mutex);
                                                           // A failed track leaves its own text absent and the
                                                           // others are still delivered. Unlike in a day's
                                                           // load, a later error replaces an earlier one.
                                                           if (const auto* error = text.errorIf())
                                                               tracks->error = *error;
                                                           else
                                                               tracks->texts[i] = text.value();
                                                       }
                                                       group->leave();
                                                   }));
    }
    // Answers on the main queue after the last track. With no requests nothing was entered and no
    // batch goes out, so this task alone gives the empty result and returns the state to loaded.
    group->notify(dependencies_.mainQueue, [self, tracks, completion = std::move(completion)] {
        {
            std::lock_guard lock(self->mutex_);
            self->loadingState_ = LoadingState::loaded;
        }
        std::optional<HistoryLoadError> error;
        if (tracks->error)
            error = HistoryLoadError::failed(tracks->error);
        if (completion)
            completion(std::move(tracks->texts), error);
    });
    if (!actions.empty())
        dependencies_.actionFactory->makeBatchAction(std::move(actions), BatchRequest::BatchRequestFlag::executeAll, {})
            ->execute();
}

// Loads one packed track. The callback holds the facade weakly: if the facade is gone by then, the
// completion is still called and just the state change is skipped. loadHistory and loadTracks keep
// the facade alive instead.
void EventLoadingFacade::loadTrack(std::int64_t itemId, double from, double to, TrackCompletion completion)
{
    if (!begin()) {
        dependencies_.mainQueue->async([completion = std::move(completion)] {
            if (completion)
                completion(std::nullopt, HistoryLoadError::busy());
        });
        return;
    }
    std::weak_ptr<EventLoadingFacade> weak = shared_from_this();
    auto mainQueue = dependencies_.mainQueue;
    makePackedMessagesAction(*dependencies_.actionFactory, {itemId, from, to},
                             [weak, mainQueue, completion = std::move(completion)](const NetworkResult& result) {
                                 auto text = HistoryReplies::parsePackedTrack(result);
                                 std::optional<std::string> track;
                                 std::optional<HistoryLoadError> error;
                                 if (const auto* failure = text.errorIf())
                                     error = HistoryLoadError::failed(*failure);
                                 else
                                     track = text.value();
                                 mainQueue->async([weak, completion, track, error] {
                                     if (auto self = weak.lock()) {
                                         // The lock ends with this block, before the completion,
                                         // which may therefore call back into the facade; the
                                         // mutex is not recursive.
                                         std::lock_guard lock(self->mutex_);
                                         self->loadingState_ = LoadingState::loaded;
                                     }
                                     if (completion)
                                         completion(track, error);
                                 });
                             })
        ->execute();
}

} // namespace fleet
