/*
 * Saves a new or changed geofence by a chain of server requests and tells the output one outcome.
 * Creating runs from an address lookup (when no description is given) to the create call, the
 * group updates and a read-back. Changing first reads the zone, then sends the group updates, the
 * zone update and the read-back in one batch. The callbacks of the running requests keep a save
 * alive, so it does not depend on the interactor. What the server accepted is written to the local
 * store before success is reported.
 */
#include "AddGeofenceInteractor.hpp"

#include "Network/ActionFactory.hpp"
#include "Network/ItemUpdate.hpp"
#include "Storage/DataStorage.hpp"

#include <algorithm>
#include <stdexcept>

namespace fleet {

// One save, from the first request to its one outcome. Its steps run on the main queue; each
// step has a number, and an answer or a deadline counts only while its step is the current one.
struct AddGeofenceInteractor::Save : std::enable_shared_from_this<Save> {
    Save(std::shared_ptr<const AddGeofenceDependencies> dependencies, std::weak_ptr<AddGeofenceInteractorOutput> output)
        : dependencies(std::move(dependencies)), output(std::move(output))
    {
    }

    const std::shared_ptr<const AddGeofenceDependencies> dependencies;
    // Weak, so a running save does not keep its listener alive; if the listener has gone, the
    // outcome is dropped silently.
    const std::weak_ptr<AddGeofenceInteractorOutput> output;
    // Starts at 0 and only grows, so the number of a past step never becomes current again.
    int step = 0;
    bool isFinished = false;

    // What the steps found.
    std::int64_t resourceId = 0;
    NewZone zone;
    std::vector<GeofenceGroup> groups;
    // Set by the create reply; joinGroups and the steps after it dereference it without a check.
    std::optional<Geofence> created;
    // Does not stop the save: it is handed to didSave beside the geofence. With several failed
    // groups the last error stays.
    std::optional<GeofenceServiceError> groupsError;
    // The groups as the server returned them, not as they were sent.
    std::vector<GeofenceGroup> savedGroups;
    ZoneChange change;
    std::vector<GeofenceGroup> removeFromGroups;
    // Still empty after the batch when the update call gave no answer, which finishUpdate treats
    // as a network error.
    std::optional<GeofenceResult> updated;
    std::optional<ZoneDataResult> readBack;

    const GeofenceRequests& requests() const { return *dependencies->requests; }
    DispatchQueue& main() const { return *dependencies->requests->mainQueue(); }

    // Starts the next step; `onDeadline` runs when it has no answer in time.
    int begin(std::function<void(Save&)> onDeadline)
    {
        // The new number shuts out the step before it. If the address lookup is step 1 and its
        // deadline starts the create as step 2, an address arriving later still carries 1 and is
        // ignored.
        const int current = ++step;
        // The timer is never cancelled; it fires and finds its step over. The time counts per
        // step, not per save: with a deadline of 10 s, a create that goes through lookup, create,
        // groups and read-back may wait close to 40 s. The weak pointer lets a finished save go
        // before its timers fire.
        main().asyncAfter(dependencies->stepDeadline,
                          [weak = weak_from_this(), current, onDeadline = std::move(onDeadline)] {
                              auto self = weak.lock();
                              if (self && self->isCurrent(current))
                                  onDeadline(*self);
                          });
        return current;
    }
    bool isCurrent(int answered) const { return !isFinished && step == answered; }

    void fail(const GeofenceServiceError& error)
    {
        // Set before the listener is called, so nothing that arrives during or after the call can
        // report a second outcome.
        isFinished = true;
        if (auto listener = output.lock())
            listener->didFail(error);
    }
    void succeed(const Geofence& geofence)
    {
        // A zone that was saved while some of its groups failed still counts as a success;
        // groupsError carries the difference.
        isFinished = true;
        if (auto listener = output.lock())
            listener->didSave(geofence, groupsError);
    }
    // Runs `then` on the main queue once the store has taken what came before it.
    void afterStoreWrites(std::function<void(Save&)> then)
    {
        auto storage = dependencies->storage.lock();
        if (!storage)
            return then(*this);
        // Takes the current number without starting a step, so no deadline guards this wait.
        // Callers raise the step themselves beforehand.
        const int current = step;
        storage->performOnIOQueue([self = shared_from_this(), current, then = std::move(then)](const auto&) {
            self->main().async([self, current, then] {
                if (self->isCurrent(current))
                    then(*self);
            });
        });
    }
    void storeGroups()
    {
        // Nothing is written when no group update succeeded.
        if (savedGroups.empty())
            return;
        // Marked as not belonging to a resource, unlike the groups lists' own saves; kept as it is.
        if (auto storage = dependencies->storage.lock())
            storage->saveGeofenceGroups(savedGroups, false);
    }

    // Creating.
    void startCreate()
    {
        // The failure is posted instead of called directly, so the listener is not called back
        // from inside createGeofence.
        const auto user = dependencies->sessionUser();
        if (!user)
            return main().async([self = shared_from_this()] { self->fail(GeofenceServiceError::notSignedIn()); });
        // The new zone goes into the signed-in user's resource and is made a circle, whatever the
        // caller put in these fields.
        resourceId = user->bact;
        zone.resourceId = resourceId;
        zone.type = GeofenceType::circle;
        // An empty description counts as none and leads to the address lookup.
        if (zone.description && !zone.description->empty())
            return sendCreate();
        nameAfterAddress();
    }
    void nameAfterAddress()
    {
        // Without an address in time the zone is made with the description it was given.
        const int current = begin([](Save& self) { self.sendCreate(); });
        makeGisGeocodeRequest(
            *requests().actions(), {{zone.circle.latitude, zone.circle.longitude}}, dependencies->geocoder(),
            [self = shared_from_this(), current](const std::optional<std::vector<std::string>>& found) {
                // The answer moves to the main queue before the step is looked at, because step
                // and isFinished have no lock.
                self->main().async([self, current, found] {
                    if (!self->isCurrent(current))
                        return;
                    // The first address found becomes the description; a failed or empty lookup
                    // leaves it as given.
                    if (found && !found->empty())
                        self->zone.description = found->front();
                    self->sendCreate();
                });
            })
            ->execute();
    }
    void sendCreate()
    {
        // Until the server confirms the zone, a timeout or an error ends the whole save as a
        // failure.
        const int current = begin([](Save& self) { self.fail(GeofenceServiceError::timedOut()); });
        requests()
            .createZone(zone,
                        [self = shared_from_this(), current](const GeofenceResult& result) {
                            if (!self->isCurrent(current))
                                return;
                            if (const auto* error = result.errorIf())
                                return self->fail(GeofenceServiceError::of(*error));
                            self->created = result.value();
                            self->joinGroups();
                        })
            ->execute();
    }
    void joinGroups()
    {
        // No group needs a change when the list is empty or each group already holds the zone; the
        // batch is then skipped.
        auto changed = joining(groups, created->id);
        if (changed.empty())
            return readBackCreated();
        // The zone already exists, so late groups are noted as an error and the save goes on.
        const int current = begin([](Save& self) {
            self.groupsError = GeofenceServiceError::timedOut();
            self.readBackCreated();
        });
        sendGroupBatch(std::move(changed), {}, current, [](Save& self) {
            self.storeGroups();
            self.readBackCreated();
        });
    }
    void readBackCreated()
    {
        // The zone exists on the server from here on: without a read-back it is reported as the
        // create reply gave it, never as a failure that would invite a second one.
        const int current = begin([](Save& self) { self.finishCreate(std::nullopt); });
        requests()
            .zoneData(created->id, resourceId,
                      [self = shared_from_this(), current](const ZoneDataResult& result) {
                          if (!self->isCurrent(current))
                              return;
                          self->finishCreate(result.isSuccess() ? std::optional(result.value()) : std::nullopt);
                      })
            ->execute();
    }
    void finishCreate(std::optional<Json> zoneData)
    {
        std::optional<Geofence> readZone;
        if (zoneData) {
            Json zone = *zoneData;
            // The resource id is added to a copy for parsing; the store update below gets the
            // reply as it came.
            zone["rid"] = resourceId;
            readZone = Geofence::fromJson(zone);
            // An answer about another zone is treated like no answer.
            if (readZone && readZone->id != created->id)
                readZone.reset();
        }
        // Without a readable zone nothing is written to the store, and the create reply's geofence
        // is reported.
        if (!readZone)
            return succeed(*created);
        // The stored resource takes the new zone as the poll would bring it.
        if (auto storage = dependencies->storage.lock())
            storage->applyItemUpdates({ItemUpdate{resourceId, Json{{"zlu", Json::array({readZone->id, *zoneData})}}}});
        // Ends the read-back step. Otherwise its deadline could fire during the store write and
        // call finishCreate again, reporting the save before the store has taken the zone.
        ++step;
        afterStoreWrites([geofence = *readZone](Save& self) { self.succeed(geofence); });
    }

    // Changing.
    void startUpdate()
    {
        if (!dependencies->sessionUser())
            return main().async([self = shared_from_this()] { self->fail(GeofenceServiceError::notSignedIn()); });
        const int current = begin([](Save& self) { self.fail(GeofenceServiceError::timedOut()); });
        // The zone's present data is read first because the update's parameters are built from it
        // together with the change.
        requests()
            .zoneData(change.id, change.resourceId,
                      [self = shared_from_this(), current](const ZoneDataResult& result) {
                          if (!self->isCurrent(current))
                              return;
                          if (const auto* error = result.errorIf())
                              return self->fail(GeofenceServiceError::of(*error));
                          self->sendUpdate(result.value());
                      })
            ->execute();
    }
    void sendUpdate(const Json& zoneData)
    {
        const int current = begin([](Save& self) { self.fail(GeofenceServiceError::timedOut()); });
        std::vector<std::shared_ptr<NetworkRequestAction>> calls;
        // This reply and the next are only kept; finishUpdate judges them together once the batch
        // is over.
        calls.push_back(requests().updateZone(zoneParams::update(zoneData, change), change.resourceId,
                                              [self = shared_from_this(), current](const GeofenceResult& result) {
                                                  if (self->isCurrent(current))
                                                      self->updated = result;
                                              }));
        // Stands after the update in the batch, since its answer is taken as the changed zone.
        calls.push_back(requests().zoneData(change.id, change.resourceId,
                                            [self = shared_from_this(), current](const ZoneDataResult& result) {
                                                if (self->isCurrent(current))
                                                    self->readBack = result;
                                            }));
        auto changed = joining(groups, change.id);
        auto left = leaving(removeFromGroups, change.id);
        changed.insert(changed.end(), left.begin(), left.end());
        sendGroupBatch(std::move(changed), std::move(calls), current, [](Save& self) { self.finishUpdate(); });
    }
    void finishUpdate()
    {
        // Comes before the checks on the zone, so group changes the server accepted are stored
        // even when the zone update failed.
        storeGroups();
        if (!updated)
            return fail(GeofenceServiceError::of(NetworkServiceError::of(NetworkServiceError::Kind::networkError)));
        if (const auto* error = updated->errorIf())
            return fail(GeofenceServiceError::of(*error));
        std::optional<Geofence> readZone;
        if (readBack && readBack->isSuccess()) {
            Json zone = readBack->value();
            zone["rid"] = change.resourceId;
            readZone = Geofence::fromJson(zone);
        }
        // Unlike a create, a change fails without a readable read-back, even if the update itself
        // succeeded. The error is the read-back's own, or an unexpected response when it gave no
        // answer or could not be parsed.
        if (!readZone) {
            const auto error = readBack && !readBack->isSuccess()
                                   ? readBack->error()
                                   : NetworkServiceError::of(NetworkServiceError::Kind::unexpectedNetworkResponse);
            return fail(GeofenceServiceError::of(error));
        }
        if (auto storage = dependencies->storage.lock())
            storage->saveGeofences({*readZone});
        // Retires the batch's deadline, which would otherwise report a timeout while the store is
        // still writing.
        ++step;
        afterStoreWrites([geofence = *readZone](Save& self) { self.succeed(geofence); });
    }

    // One batch of the group updates, followed by `calls`; `then` runs once every call of it has
    // answered, unless the step is over by then.
    void sendGroupBatch(std::vector<GeofenceGroup> changed, std::vector<std::shared_ptr<NetworkRequestAction>> calls,
                        int current, std::function<void(Save&)> then)
    {
        std::vector<std::shared_ptr<NetworkRequestAction>> batch;
        for (const auto& group : changed)
            batch.push_back(
                requests().updateZonesGroup(group, std::nullopt, std::nullopt, group.geofenceIDs,
                                            [self = shared_from_this(), current](const GeofenceGroupResult& result) {
                                                if (!self->isCurrent(current))
                                                    return;
                                                // One group's failure does not discard the others:
                                                // each success is collected for storeGroups.
                                                if (const auto* error = result.errorIf())
                                                    self->groupsError = GeofenceServiceError::of(*error);
                                                else
                                                    self->savedGroups.push_back(result.value());
                                            }));
        // The group updates go first, then the zone calls in the order given.
        batch.insert(batch.end(), calls.begin(), calls.end());
        requests()
            .actions()
            ->makeBatchAction(std::move(batch), BatchRequest::BatchRequestFlag::executeAll,
                              [self = shared_from_this(), current,
                               then = std::move(then)](const std::optional<NetworkRequestError>&) {
                                  // After the calls' own completions, which went to the main queue first.
                                  // A failed batch has failed each call too.
                                  self->main().async([self, current, then] {
                                      if (self->isCurrent(current))
                                          then(*self);
                                  });
                              })
            ->execute();
    }
};

std::shared_ptr<AddGeofenceInteractor> AddGeofenceInteractor::make(AddGeofenceDependencies dependencies)
{
    // Checked once here, because the steps use all three without a test. The storage may be
    // missing; the writes are then skipped.
    if (!dependencies.requests || !dependencies.sessionUser || !dependencies.geocoder)
        throw std::invalid_argument("the geofence save needs its requests, the session user and the geocoder");
    return std::shared_ptr<AddGeofenceInteractor>(new AddGeofenceInteractor(std::move(dependencies)));
}

AddGeofenceInteractor::AddGeofenceInteractor(AddGeofenceDependencies dependencies)
    : dependencies_(std::make_shared<const AddGeofenceDependencies>(std::move(dependencies)))
{
}

// Call on the main queue: the first step starts right here and touches the save's state. Each call
// makes its own Save, so two saves can run side by side without sharing steps or results.
void AddGeofenceInteractor::createGeofence(NewZone zone, std::vector<GeofenceGroup> groups)
{
    auto save = std::make_shared<Save>(dependencies_, output_);
    save->zone = std::move(zone);
    save->groups = std::move(groups);
    save->startCreate();
}

void AddGeofenceInteractor::updateGeofence(ZoneChange change, std::vector<GeofenceGroup> addToGroups,
                                           std::vector<GeofenceGroup> removeFromGroups)
{
    auto save = std::make_shared<Save>(dependencies_, output_);
    save->change = std::move(change);
    save->groups = std::move(addToGroups);
    save->removeFromGroups = std::move(removeFromGroups);
    save->startUpdate();
}

// Returns changed copies and leaves the input alone. For zone 7, a group with {3, 5} comes back as
// {3, 5, 7}, while one with {5, 7} is left out, as it needs no request.
std::vector<GeofenceGroup> AddGeofenceInteractor::joining(const std::vector<GeofenceGroup>& groups, std::int64_t zoneId)
{
    std::vector<GeofenceGroup> changed;
    for (auto group : groups) {
        auto& members = group.geofenceIDs;
        if (std::find(members.begin(), members.end(), zoneId) != members.end())
            continue;
        members.push_back(zoneId);
        changed.push_back(std::move(group));
    }
    return changed;
}

// The counterpart of joining: for zone 7, {7, 9} comes back as {9} and {3, 5} is left out. A group
// whose only member was the zone comes back with an empty list and is still sent.
std::vector<GeofenceGroup> AddGeofenceInteractor::leaving(const std::vector<GeofenceGroup>& groups, std::int64_t zoneId)
{
    std::vector<GeofenceGroup> changed;
    for (auto group : groups) {
        auto& members = group.geofenceIDs;
        auto found = std::find(members.begin(), members.end(), zoneId);
        if (found == members.end())
            continue;
        members.erase(found);
        changed.push_back(std::move(group));
    }
    return changed;
}

} // namespace fleet
