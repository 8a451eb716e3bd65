/*
 * Rebuilds the geofence layer one request at a time. A call to render either claims the running
 * flag or parks its user, start executes the action, and the completion leads to
 * finishRenderUpdate, which counts, signals, and then starts the parked request or clears the
 * flag. Deliveries from the store come in through storedGeofencesDidChange, which ends in the same
 * render call. One non-recursive mutex guards the flags, the count and the store snapshot, so it
 * is released before the signal, the action or another locking method runs.
 */
#include "MapRenderer.hpp"

#include "Monitoring/MonitoringRequests.hpp"
#include "Storage/DataStorage.hpp"

#include <algorithm>

namespace fleet {

std::shared_ptr<MapRenderer> MapRenderer::make(std::shared_ptr<const ActionFactory> actions,
                                               std::function<std::optional<User>()> sessionUser)
{
    // The constructor is private, so std::make_shared could not reach it. The object must be owned
    // by a shared_ptr because start and followStoredGeofences use weak_from_this.
    return std::shared_ptr<MapRenderer>(new MapRenderer(std::move(actions), std::move(sessionUser)));
}

MapRenderer::MapRenderer(std::shared_ptr<const ActionFactory> actions, std::function<std::optional<User>()> sessionUser)
    : actions_(std::move(actions)), sessionUser_(std::move(sessionUser))
{
}

void MapRenderer::render(std::optional<User> user)
{
    {
        std::lock_guard lock(mutex_);
        // Testing and setting the flag under one lock keeps two threads from both starting a
        // rebuild.
        if (isRenderInUpdate_) {
            isPending_ = true;
            // There is one slot, and the last request wins: if B and then C arrive while A runs,
            // only C follows A.
            pendingUser_ = std::move(user);
            return;
        }
        isRenderInUpdate_ = true;
    }
    start(std::move(user));
}

void MapRenderer::start(std::optional<User> user)
{
    // The session is asked here and not in render, so a parked request without a user takes
    // whoever is signed in when it starts.
    if (!user && sessionUser_)
        user = sessionUser_();
    // The weak capture lets the renderer be destroyed during a request; the completion then does
    // nothing.
    makeGeofencesLayerAction(user, [weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->finishRenderUpdate();
    })->execute();
}

void MapRenderer::followStoredGeofences(const std::shared_ptr<DataStorage>& storage)
{
    {
        std::lock_guard lock(mutex_);
        storage_ = storage;
    }
    if (!storage)
        return;
    std::weak_ptr<MapRenderer> weak = weak_from_this();
    storage->observeGeofences(
        [weak](const QueryCollectionChange<Geofence>& change) {
            // An error delivery is skipped, so the last good snapshot stays the one to compare
            // with.
            if (auto self = weak.lock(); self && change.kind != QueryCollectionChange<Geofence>::Kind::error)
                self->storedGeofencesDidChange(change.values);
        },
        [weak](DataStorageUpdateToken token) {
            if (auto self = weak.lock()) {
                // Declared before the lock so that it is destroyed after it: the replaced token's
                // destructor then runs with the mutex free.
                DataStorageUpdateToken old;
                std::lock_guard lock(self->mutex_);
                old = std::exchange(self->geofencesToken_, std::move(token));
            }
        });
}

namespace {

// What of a geofence the server's layer draws: its shape, colour, name and zoom range.
std::string drawnForm(const std::vector<Geofence>& geofences)
{
    // The text serves only for comparing two deliveries, so a change in a field left out here
    // starts no rebuild. A missing colour counts the same as colour 0.
    Json drawn = Json::array();
    for (const auto& geofence : geofences) {
        Json points = Json::array();
        for (const auto& point : geofence.points)
            points.push_back({point.position.x, point.position.y, point.radius});
        drawn.push_back({geofence.resourceId, geofence.id, geofence.name, geofence.color.value_or(0),
                         static_cast<int>(geofence.type), geofence.minZoom, geofence.maxZoom, std::move(points)});
    }
    return drawn.dump();
}

std::string zoneKey(std::int64_t resourceId, std::int64_t zoneId)
{
    // Gives "12_7" for zone 7 of resource 12; namesStoredZone relies on the underscore to cut the
    // resource back out.
    return std::to_string(resourceId) + "_" + std::to_string(zoneId);
}

} // namespace

void MapRenderer::storedGeofencesDidChange(const std::vector<Geofence>& geofences)
{
    auto drawn = drawnForm(geofences);
    std::set<std::string> zones;
    for (const auto& geofence : geofences)
        zones.insert(zoneKey(geofence.resourceId, geofence.id));
    // Carried out of the locked block because render takes the same mutex.
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        // The first delivery is what the sign-in drew.
        changed = drawnGeofences_ && *drawnGeofences_ != drawn;
        // The snapshot is replaced before render is called, so the new layer's keys are checked
        // against the zones of this delivery.
        drawnGeofences_ = std::move(drawn);
        storedZones_ = std::move(zones);
    }
    // The store emptied at a sign-out draws nothing for nobody.
    if (changed && sessionUser_ && sessionUser_())
        render();
}

bool MapRenderer::namesStoredZone(std::string_view key) const
{
    // Answers false only when the zone is surely gone. With 12_7 stored, 12_9 gives false if
    // resource 12 is stored, while 40_1 gives true if resource 40 is not. Before the first
    // delivery, without a store, or for a key with no underscore, the answer is true.
    std::shared_ptr<DataStorage> storage;
    {
        std::lock_guard lock(mutex_);
        if (!drawnGeofences_ || storedZones_.count(std::string(key)))
            return true;
        // The shared_ptr keeps the store alive for the query below, which runs after the mutex is
        // released.
        storage = storage_.lock();
    }
    // A zone of a resource the store does not hold may well exist.
    const auto separator = key.find('_');
    if (!storage || separator == std::string_view::npos)
        return true;
    const auto resources = storage->getResourceIdsSync();
    const std::string resource(key.substr(0, separator));
    return std::none_of(resources.begin(), resources.end(),
                        [&](std::int64_t id) { return std::to_string(id) == resource; });
}

std::shared_ptr<NetworkRequestAction> MapRenderer::makeGeofencesLayerAction(const std::optional<User>& user,
                                                                            std::function<void()> completion) const
{
    auto create =
        makeZonesLayerAction(*actions_, user, {}, [this](std::string_view key) { return namesStoredZone(key); });
    // With nothing to create, the removal alone carries the completion, so the rebuild still
    // reaches its end.
    if (!create)
        return removeLayer(*actions_, geofenceLayerName, std::move(completion));
    return actions_->makeBatchAction({removeLayer(*actions_, geofenceLayerName), create},
                                     BatchRequest::BatchRequestFlag::executeAll,
                                     [completion = std::move(completion)](const auto&) {
                                         if (completion)
                                             completion();
                                     });
}

void MapRenderer::finishRenderUpdate()
{
    {
        // This lock ends before the signal, since a listener may call rendererCount, which locks
        // again.
        std::lock_guard lock(mutex_);
        ++rendererCount_;
    }
    // The count is raised first, so tile addresses made on hearing the signal carry it.
    didUpdateRenderer.emit();
    std::optional<User> next;
    {
        // A render made by a listener during the signal still found the flag set and was parked,
        // so it is picked up here. Checking for it and clearing the flag under one lock leaves no
        // gap in which a request could be parked and forgotten.
        std::lock_guard lock(mutex_);
        if (!isPending_) {
            isRenderInUpdate_ = false;
            return;
        }
        isPending_ = false;
        // The exchange empties the slot; a plain move would leave the optional engaged. The
        // running flag stays set, because the next rebuild starts at once.
        next = std::exchange(pendingUser_, std::nullopt);
    }
    start(std::move(next));
}

std::int64_t MapRenderer::rendererCount() const
{
    std::lock_guard lock(mutex_);
    return rendererCount_;
}

bool MapRenderer::isRenderInUpdate() const
{
    std::lock_guard lock(mutex_);
    return isRenderInUpdate_;
}

} // namespace fleet
