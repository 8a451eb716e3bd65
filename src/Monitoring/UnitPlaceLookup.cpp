#include "UnitPlaceLookup.hpp"

#include "Network/ActionFactory.hpp"
#include "Platform/DispatchGroup.hpp"
#include "Platform/SerialQueue.hpp"
#include "Storage/DataStorage.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace fleet {

namespace {

using ZoneIds = std::vector<std::pair<std::int64_t, std::vector<std::int64_t>>>;

} // namespace

// One look-up: its geocoder chunks and its geofence queries fan in, what they found is written
// in one transaction, then the completions waiting for it run. One write per look-up, not one
// per answer: each commit is a change of the live fleet, a new snapshot and a repaint of the
// screens that show it.
struct UnitPlaceLookup::Run {
    DispatchGroup group;
    std::vector<std::function<void()>> completions;
    std::mutex mutex;
    UnitAddresses addresses;
    std::vector<std::pair<std::int64_t, std::vector<Geofence>>> geofences;
};

// The units of a look-up in order, and what their geofence queries answered, slot by slot.
struct UnitPlaceLookup::Places {
    std::vector<std::int64_t> ids;
    std::vector<GeocodePoint> points;
    std::mutex mutex;
    // None: the query failed, the unit keeps its geofences. Empty: it is in none.
    std::vector<std::optional<ZoneIds>> zones;
    // The geofences each resource's "get_zone_data" returned; a resource that failed is absent.
    std::map<std::int64_t, std::vector<Geofence>> zoneData;
};

class UnitPlaceLookup::Use {
public:
    explicit Use(UnitPlaceLookup* lookup) : lookup_(lookup) {}
    Use(Use&& other) noexcept : lookup_(std::exchange(other.lookup_, nullptr)) {}
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    Use& operator=(Use&&) = delete;
    ~Use()
    {
        if (!lookup_)
            return;
        std::lock_guard lock(lookup_->mutex_);
        if (--lookup_->uses_ == 0)
            lookup_->idle_.notify_all();
    }
    explicit operator bool() const { return lookup_ != nullptr; }

private:
    UnitPlaceLookup* lookup_;
};

UnitPlaceLookup::Use UnitPlaceLookup::use()
{
    std::lock_guard lock(mutex_);
    if (closed_)
        return Use(nullptr);
    ++uses_;
    return Use(this);
}

void UnitPlaceLookup::close()
{
    std::vector<std::function<void()>> dropped;
    {
        std::unique_lock lock(mutex_);
        closed_ = true;
        waiting_.clear();
        waitingOrder_.clear();
        dropped = std::exchange(waitingCompletions_, {});
        idle_.wait(lock, [this] { return uses_ == 0; });
    }
}

std::shared_ptr<UnitPlaceLookup> UnitPlaceLookup::make(UnitPlaceLookupDependencies dependencies)
{
    return std::shared_ptr<UnitPlaceLookup>(new UnitPlaceLookup(std::move(dependencies)));
}

UnitPlaceLookup::UnitPlaceLookup(UnitPlaceLookupDependencies dependencies)
    : dependencies_(std::move(dependencies)), queue_(SerialQueue::on(dependencies_.background, "UnitPlaceLookup.queue"))
{
}

bool UnitPlaceLookup::isRunning() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

void UnitPlaceLookup::lookUp(std::vector<Unit> units)
{
    lookUp(std::move(units), {});
}

void UnitPlaceLookup::lookUp(std::vector<Unit> units, std::function<void()> completion)
{
    const auto use = this->use();
    if (!use)
        return;
    std::erase_if(units, [](const Unit& unit) { return !unit.position; });
    {
        std::lock_guard lock(mutex_);
        if (running_) {
            for (auto& unit : units) {
                const auto id = unit.id;
                auto [slot, inserted] = waiting_.insert_or_assign(id, std::move(unit));
                if (inserted)
                    waitingOrder_.push_back(id);
            }
            if (completion)
                waitingCompletions_.push_back(std::move(completion));
            return;
        }
        if (!units.empty())
            running_ = true;
    }
    if (units.empty()) {
        if (completion)
            completion();
        return;
    }
    std::vector<std::function<void()>> completions;
    if (completion)
        completions.push_back(std::move(completion));
    start(std::move(units), std::move(completions));
}

void UnitPlaceLookup::start(std::vector<Unit> units, std::vector<std::function<void()>> completions)
{
    auto run = std::make_shared<Run>();
    run->completions = std::move(completions);
    const auto settings = dependencies_.geocoder ? dependencies_.geocoder() : GeocoderSettings{};
    const std::vector<std::int64_t> resourceIds = dependencies_.storage->getResourceIdsSync();

    auto places = std::make_shared<Places>();
    places->ids.reserve(units.size());
    places->points.reserve(units.size());
    for (const auto& unit : units) {
        places->ids.push_back(unit.id);
        places->points.push_back({unit.position->latitude, unit.position->longitude});
    }
    places->zones.resize(places->ids.size());
    const std::size_t chunks = (places->ids.size() + chunkSize - 1) / chunkSize;
    // The run is held once for each chunk's addresses and once for the geofences.
    for (std::size_t i = 0; i < chunks + 1; ++i)
        run->group.enter();
    run->group.notify(queue_, [self = shared_from_this(), run] { self->write(run); });
    for (std::size_t first = 0; first < places->ids.size(); first += chunkSize)
        lookUpAddresses(run, places, first, settings);
    lookUpGeofences(run, places, resourceIds);
}

void UnitPlaceLookup::lookUpAddresses(const std::shared_ptr<Run>& run, const std::shared_ptr<Places>& places,
                                      std::size_t first, const GeocoderSettings& settings)
{
    const std::size_t end = std::min(places->ids.size(), first + chunkSize);
    const std::vector<GeocodePoint> points(places->points.begin() + static_cast<std::ptrdiff_t>(first),
                                           places->points.begin() + static_cast<std::ptrdiff_t>(end));
    // The addresses are kept for the look-up's write.
    makeGisGeocodeRequest(*dependencies_.actions, points, settings,
                          [run, places, first, end](const std::optional<std::vector<std::string>>& texts) {
                              if (texts && !texts->empty()) {
                                  const auto count = std::min(texts->size(), end - first);
                                  std::lock_guard lock(run->mutex);
                                  auto& kept = run->addresses;
                                  const auto ids = places->ids.begin() + static_cast<std::ptrdiff_t>(first);
                                  kept.unitIds.insert(kept.unitIds.end(), ids,
                                                      ids + static_cast<std::ptrdiff_t>(count));
                                  kept.addresses.insert(kept.addresses.end(), texts->begin(),
                                                        texts->begin() + static_cast<std::ptrdiff_t>(count));
                              }
                              run->group.leave();
                          })
        ->execute();
}

void UnitPlaceLookup::lookUpGeofences(const std::shared_ptr<Run>& run, const std::shared_ptr<Places>& places,
                                      const std::vector<std::int64_t>& resourceIds)
{
    const auto& actions = *dependencies_.actions;
    std::weak_ptr<UnitPlaceLookup> weak = weak_from_this();
    std::vector<std::shared_ptr<NetworkRequestAction>> queries;
    queries.reserve(places->ids.size());
    for (std::size_t i = 0; i < places->ids.size(); ++i) {
        queries.push_back(makeZonesByPointAction(actions, places->points[i].latitude, places->points[i].longitude,
                                                 resourceIds, [places, i](const NetworkResult& result) {
                                                     auto zones = zonesOfPoint(result);
                                                     std::lock_guard lock(places->mutex);
                                                     places->zones[i] = std::move(zones);
                                                 }));
    }
    actions
        .makeBatchAction(std::move(queries), BatchRequest::BatchRequestFlag::executeAll,
                         [weak, run, places](const std::optional<NetworkRequestError>& failure) {
                             auto self = weak.lock();
                             const auto use = self ? self->use() : Use(nullptr);
                             if (failure || !use)
                                 return run->group.leave();
                             self->lookUpZoneData(run, places);
                         })
        ->execute();
}

void UnitPlaceLookup::lookUpZoneData(const std::shared_ptr<Run>& run, const std::shared_ptr<Places>& places)
{
    // The look-up's zones by resource, each asked for once.
    std::map<std::int64_t, std::vector<std::int64_t>> wanted;
    std::vector<std::pair<std::int64_t, std::vector<Geofence>>> cleared;
    {
        std::lock_guard lock(places->mutex);
        for (std::size_t i = 0; i < places->zones.size(); ++i) {
            if (!places->zones[i])
                continue;
            if (places->zones[i]->empty())
                cleared.emplace_back(places->ids[i], std::vector<Geofence>{});
            for (const auto& [resource, ids] : *places->zones[i]) {
                auto& all = wanted[resource];
                all.insert(all.end(), ids.begin(), ids.end());
            }
        }
    }
    if (wanted.empty()) {
        addGeofences(*run, std::move(cleared));
        return run->group.leave();
    }
    std::vector<std::shared_ptr<NetworkRequestAction>> requests;
    for (auto& [resource, ids] : wanted) {
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        requests.push_back(makeZoneDataAction(*dependencies_.actions, resource, ids,
                                              [places, resource = resource](const NetworkResult& result) {
                                                  if (auto geofences = zoneData(result, resource)) {
                                                      std::lock_guard lock(places->mutex);
                                                      places->zoneData[resource] = std::move(*geofences);
                                                  }
                                              }));
    }
    dependencies_.actions
        ->makeBatchAction(
            std::move(requests), BatchRequest::BatchRequestFlag::executeAll,
            [run, places, cleared = std::move(cleared)](const std::optional<NetworkRequestError>&) mutable {
                auto byUnit = std::move(cleared);
                {
                    std::lock_guard lock(places->mutex);
                    for (std::size_t i = 0; i < places->zones.size(); ++i) {
                        if (!places->zones[i] || places->zones[i]->empty())
                            continue;
                        std::vector<Geofence> inside;
                        bool complete = true;
                        for (const auto& [resource, ids] : *places->zones[i]) {
                            auto found = places->zoneData.find(resource);
                            if (found == places->zoneData.end()) {
                                complete = false;
                                break;
                            }
                            for (const auto& geofence : found->second)
                                if (std::find(ids.begin(), ids.end(), geofence.id) != ids.end())
                                    inside.push_back(geofence);
                        }
                        // A resource that did not answer leaves the unit's geofences unknown,
                        // not empty: it keeps the ones it had.
                        if (complete)
                            byUnit.emplace_back(places->ids[i], std::move(inside));
                    }
                }
                addGeofences(*run, std::move(byUnit));
                run->group.leave();
            })
        ->execute();
}

void UnitPlaceLookup::addGeofences(Run& run, std::vector<std::pair<std::int64_t, std::vector<Geofence>>> byUnit)
{
    std::lock_guard lock(run.mutex);
    std::move(byUnit.begin(), byUnit.end(), std::back_inserter(run.geofences));
}

void UnitPlaceLookup::write(const std::shared_ptr<Run>& run)
{
    const auto use = this->use();
    if (!use)
        return;
    UnitAddresses addresses;
    std::vector<std::pair<std::int64_t, std::vector<Geofence>>> geofences;
    {
        std::lock_guard lock(run->mutex);
        addresses = std::move(run->addresses);
        geofences = std::move(run->geofences);
    }
    if (addresses.unitIds.empty() && geofences.empty())
        return finish(run);
    // The answers are written whatever became of the service, unless it was closed: they are
    // the server's.
    dependencies_.storage->setLastPlaces(std::move(addresses), std::move(geofences),
                                         [self = shared_from_this(), run](bool) { self->finish(run); });
}

void UnitPlaceLookup::finish(const std::shared_ptr<Run>& run)
{
    const auto use = this->use();
    if (!use)
        return;
    std::vector<Unit> next;
    std::vector<std::function<void()>> nextCompletions;
    {
        std::lock_guard lock(mutex_);
        for (auto id : waitingOrder_)
            next.push_back(std::move(waiting_.at(id)));
        waiting_.clear();
        waitingOrder_.clear();
        nextCompletions = std::exchange(waitingCompletions_, {});
        running_ = !next.empty();
    }
    for (auto& completion : run->completions)
        completion();
    if (!next.empty())
        start(std::move(next), std::move(nextCompletions));
    else
        for (auto& completion : nextCompletions)
            completion();
}

} // namespace fleet
