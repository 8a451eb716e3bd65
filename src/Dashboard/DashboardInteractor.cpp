/*
 * Sorts the units of a fleet snapshot into connection, movement and geofence lists, and keeps that
 * count current without blocking the main queue. A snapshot from the subscription goes through
 * `schedule` to `run`, which calls `countUnits` on the counting queue, hands the result to the
 * output there and returns to the main queue in `didFinish`. The flag `counting_` and the single
 * slot `pending_` link these steps: while a count is under way, a new snapshot waits in the slot,
 * and `didFinish` starts it. Both thresholds come from the user's text properties, with fallbacks
 * for unusable text.
 */
#include "DashboardInteractor.hpp"

#include "Models/User.hpp"
#include "Platform/DispatchQueue.hpp"

#include <algorithm>
#include <charconv>
#include <unordered_map>

namespace fleet {

namespace {

std::optional<std::uint64_t> unsignedDecimal(std::optional<std::string_view> text)
{
    if (!text || text->empty())
        return std::nullopt;
    std::uint64_t value = 0;
    const char* end = text->data() + text->size();
    // `from_chars` skips no spaces and takes no sign for an unsigned type, and a number too large
    // for 64 bits comes back as an error. It stops quietly at the first other character, so "90s"
    // yields 90 with `at` on the "s"; only the comparison with `end` rejects it.
    const auto [at, error] = std::from_chars(text->data(), end, value);
    if (error != std::errc() || at != end)
        return std::nullopt;
    return value;
}

std::optional<std::string_view> customProperty(const User& user, const char* name)
{
    const auto found = user.customProps.find(name);
    if (found == user.customProps.end())
        return std::nullopt;
    // The view points into the user's own map, so it must be used before the user changes or goes
    // away.
    return std::string_view(found->second);
}

} // namespace

double DashboardThresholds::connectionThreshold(std::optional<std::string_view> text)
{
    return static_cast<double>(unsignedDecimal(text).value_or(0));
}

double DashboardThresholds::staleThreshold(std::optional<std::string_view> text)
{
    const auto value = unsignedDecimal(text);
    // The range is tested on the whole number: "60" gives 60, while "59", "59941" and a missing
    // property all give 3600.
    return value && *value >= 60 && *value <= 59940 ? static_cast<double>(*value) : 3600.0;
}

DashboardThresholds DashboardThresholds::of(const std::optional<User>& user)
{
    if (!user)
        return {};
    return {connectionThreshold(customProperty(*user, "mu_gprs_durr")),
            staleThreshold(customProperty(*user, "mu_move_durr"))};
}

DashboardConnectionState connectionState(const Unit& unit, const DashboardThresholds& thresholds, double serverTime)
{
    using S = DashboardConnectionState;
    // The threshold is a whole number when it comes from `connectionThreshold`, so the exact
    // comparison with 0 is reliable.
    if (thresholds.connection == 0)
        return unit.isConnected ? S::online : S::offline;
    // The last update wins over the position's time, even when the position is newer. The
    // position's time may be missing too, so the reference can still be empty after this step.
    std::optional<double> reference = unit.lastUpdateTime;
    if (!reference && unit.position)
        reference = unit.position->time;
    if (!reference)
        return S::offline;
    // The limit itself is already offline: with a reference of 1000 and a threshold of 300, a
    // server time of 1299 gives online and 1300 gives offline.
    return serverTime < *reference + thresholds.connection ? S::online : S::offline;
}

DashboardMovingState movingState(const Unit& unit, const DashboardThresholds& thresholds, double serverTime)
{
    using S = DashboardMovingState;
    if (!unit.lastUpdateTime && !unit.position)
        return S::noMessages;
    // The order of the tests decides the class. An old position is stale whatever its speed, and a
    // moving unit is never reported as lbs. With a threshold of 3600 and a position time of 1000,
    // a server time of 4600 still passes on to the speed test; 4601 is stale.
    if (const auto& position = unit.position) {
        if (position->time && thresholds.stale < serverTime - *position->time)
            return S::stale;
        if (position->speed > 0)
            return S::moving;
        // The position's flags, when present, replace the unit's; the two are not combined.
        const auto flags = position->flags ? position->flags : unit.flags;
        if (flags && (*flags & lbsPositionFlag) != 0)
            return S::lbs;
    }
    // A unit that has a last update but no position also ends here, so only its ignition tells the
    // two cases apart.
    return unit.ignitionState == IgnitionState::on ? S::stationaryWithIgnition : S::stationary;
}

namespace {

// Both numbers make the key, so geofences with the same id in different resources stay separate
// zones.
struct ZoneKey {
    std::int64_t id;
    std::int64_t resourceId;
    friend bool operator==(const ZoneKey&, const ZoneKey&) = default;
};

struct ZoneKeyHash {
    std::size_t operator()(const ZoneKey& key) const
    {
        return std::hash<std::int64_t>()(key.id) * 31 + std::hash<std::int64_t>()(key.resourceId);
    }
};

} // namespace

DashboardCount countUnits(const FleetSnapshot& snapshot, const DashboardThresholds& thresholds, double serverTime)
{
    DashboardCount count;
    // Holds indexes into `count.zones`, not pointers, because `push_back` may move the zones to
    // new storage.
    std::unordered_map<ZoneKey, std::size_t, ZoneKeyHash> zoneIndex;
    for (const FleetUnit& unit : snapshot.unitsById()) {
        const std::int64_t id = unit->id;
        if (unit->lastGeofences)
            for (const Geofence& geofence : *unit->lastGeofences) {
                // The current size is the index the new zone will get, so the `push_back` must
                // follow at once when the key was added. For a known key the map keeps its old
                // index and the size passed in is ignored.
                const auto [at, added] =
                    zoneIndex.try_emplace(ZoneKey{geofence.id, geofence.resourceId}, count.zones.size());
                if (added)
                    count.zones.push_back(
                        {geofence.name, geofence.id, geofence.resourceId, geofence.type, geofence.imagePath, {}});
                auto& ids = count.zones[at->second].unitIds;
                // Units come by id, so a geofence listed twice for one unit meets the same last id.
                if (ids.empty() || ids.back() != id)
                    ids.push_back(id);
            }
        // The enum value is the array index, so the order of the enumerators and the array sizes
        // in `DashboardCount` must change together.
        count.connection[static_cast<std::size_t>(connectionState(*unit, thresholds, serverTime))].push_back(id);
        count.moving[static_cast<std::size_t>(movingState(*unit, thresholds, serverTime))].push_back(id);
    }
    return count;
}

DashboardInteractor::DashboardInteractor(DashboardInteractorDependencies dependencies)
    : dependencies_(std::move(dependencies))
{
}

void DashboardInteractor::startMonitoring()
{
    // A second call while subscribed does nothing, so there is one subscription and one stream of
    // snapshots.
    if (subscription_ || !dependencies_.fleet)
        return;
    active_ = true;
    subscription_ = dependencies_.fleet->subscribe(
        [weak = weak_from_this()](const std::shared_ptr<const FleetSnapshot>& snapshot, const FleetChange&) {
            if (auto self = weak.lock())
                self->schedule(snapshot);
        });
    // Counts the state the fleet has now, without waiting for its next change.
    schedule(subscription_.snapshot());
}

void DashboardInteractor::setActive(bool active)
{
    // Repeated calls with the same value stop here, so the subscription sees `resume` and `pause`
    // only on a real change.
    if (active_ == active)
        return;
    active_ = active;
    if (!subscription_)
        return;
    if (active)
        subscription_.resume();
    else
        subscription_.pause();
}

std::vector<FleetUnit> DashboardInteractor::units(const std::vector<std::int64_t>& ids) const
{
    const auto snapshot = subscription_ ? subscription_.snapshot() : nullptr;
    if (!snapshot)
        return {};
    // Each unit travels with its place in the snapshot's list. The ids may come in another order:
    // ids 3 and 7 at places 5 and 2 come back as 7, 3.
    std::vector<std::pair<std::size_t, FleetUnit>> placed;
    placed.reserve(ids.size());
    for (const std::int64_t id : ids)
        if (const auto place = snapshot->unitPosition(id))
            placed.emplace_back(*place, snapshot->units()[*place]);
    std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<FleetUnit> units;
    units.reserve(placed.size());
    for (auto& [place, unit] : placed)
        units.push_back(std::move(unit));
    return units;
}

void DashboardInteractor::schedule(std::shared_ptr<const FleetSnapshot> snapshot)
{
    // Before the fleet's first reading there is nothing to count yet; after it, an unloaded
    // fleet (monitoring ended) counts as empty.
    if (!snapshot || (!snapshot->isLoaded() && countsRun_ == 0 && !counting_))
        return;
    // Only the newest waiting snapshot is kept: if B and then C arrive during the count of A, C
    // replaces B and B is never counted.
    if (counting_) {
        pending_ = std::move(snapshot);
        return;
    }
    run(std::move(snapshot));
}

void DashboardInteractor::run(std::shared_ptr<const FleetSnapshot> snapshot)
{
    // Set before the task is queued and cleared only in `didFinish`, so a snapshot arriving
    // anywhere in between goes to `pending_`. The task gets copies of what it needs, as the
    // members belong to the main queue.
    counting_ = true;
    const auto& d = dependencies_;
    // The task holds no strong reference to the interactor: the screen's objects are made,
    // used and released on the main queue only.
    d.countingQueue->async([weak = weak_from_this(), output = output_, thresholds = d.thresholds,
                            serverTime = d.serverTime, main = d.mainQueue, snapshot = std::move(snapshot)] {
        // The time and thresholds are read once per count, so all its units are judged by the same
        // values.
        const DashboardCount count =
            countUnits(*snapshot, thresholds ? thresholds() : DashboardThresholds{}, serverTime ? serverTime() : 0);
        auto receiver = output.lock();
        // A receiver that is gone skips only the delivery. The step to the main queue still has to
        // run, because without `didFinish` the flag would stay set and no later snapshot would be
        // counted.
        if (receiver)
            receiver->didUpdate(count);
        // What the count held of the screen is let go on the main queue, with the next count.
        main->async([weak, receiver = std::move(receiver)] {
            if (auto self = weak.lock())
                self->didFinish();
        });
    });
}

void DashboardInteractor::didFinish()
{
    counting_ = false;
    ++countsRun_;
    // The slot is emptied before `run`, so the same snapshot isn't counted again when that count
    // finishes.
    if (auto next = std::move(pending_)) {
        pending_.reset();
        run(std::move(next));
    }
}

} // namespace fleet
