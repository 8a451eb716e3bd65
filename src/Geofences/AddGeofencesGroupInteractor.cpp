/*
 * Sends the request for a new geofence group and writes the group the server returns to the local
 * store before the output hears of it. Creation and the editor's own update request both end in
 * handleGroupReply, which sends errors to fail() and groups through storeGeofenceGroup. Callbacks
 * hold the interactor weakly, so an outcome that arrives after its release is dropped.
 */
#include "Geofences/AddGeofencesGroupInteractor.hpp"

#include "Network/ItemUpdate.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Storage/DataStorage.hpp"

#include <stdexcept>

namespace fleet {

void storeGeofenceGroup(DataStorage& storage, const GeofenceGroup& group, std::function<void(bool)> done)
{
    // For group 7 the update is "zgu": [7, {"id": 7, ...}], filed under the group's own resource.
    // A missing description is stored as an empty text.
    Json entry{{"id", group.id}, {"n", group.name}, {"d", group.description.value_or("")}, {"zns", group.geofenceIDs}};
    storage.applyItemUpdates({ItemUpdate{group.resourceId, Json{{"zgu", Json::array({group.id, std::move(entry)})}}}},
                             std::move(done));
}

std::shared_ptr<AddGeofencesGroupInteractor>
AddGeofencesGroupInteractor::make(AddGeofencesGroupDependencies dependencies)
{
    if (!dependencies.requests)
        throw std::invalid_argument("AddGeofencesGroupInteractor: no requests");
    // Checked here because createGroup calls it without a test, and an empty std::function throws
    // when called.
    if (!dependencies.sessionUser)
        throw std::invalid_argument("AddGeofencesGroupInteractor: no sessionUser");
    // The constructor is private, so make_shared cannot reach it; shared ownership is required
    // because weak_from_this() yields an empty pointer otherwise.
    return std::shared_ptr<AddGeofencesGroupInteractor>(new AddGeofencesGroupInteractor(std::move(dependencies)));
}

AddGeofencesGroupInteractor::AddGeofencesGroupInteractor(AddGeofencesGroupDependencies dependencies)
    : dependencies_(std::move(dependencies))
{
}

void AddGeofencesGroupInteractor::fail(const GeofenceServiceError& error)
{
    if (auto output = output_.lock())
        output->groupRequestDidFail(error);
}

void AddGeofencesGroupInteractor::createGroup(const std::string& name, const std::optional<std::string>& description,
                                              const std::optional<std::vector<std::int64_t>>& geofenceIds)
{
    const auto user = dependencies_.sessionUser();
    if (!user) {
        // Told on the main queue like every other outcome, never inside the caller's call.
        dependencies_.requests->mainQueue()->async([weak = weak_from_this()] {
            if (auto self = weak.lock())
                self->fail(GeofenceServiceError::notSignedIn());
        });
        return;
    }
    dependencies_.requests
        ->createZonesGroup(user->bact, name, description, geofenceIds,
                           [weak = weak_from_this()](const GeofenceGroupResult& reply) {
                               if (auto self = weak.lock())
                                   self->handleGroupReply(reply);
                           })
        ->execute();
}

void AddGeofencesGroupInteractor::handleGroupReply(const GeofenceGroupResult& reply)
{
    if (const auto* error = reply.errorIf())
        return fail(GeofenceServiceError::of(*error));
    // A copy, because the lambdas below outlive the reply, which is passed by reference.
    const GeofenceGroup group = reply.value();
    auto storage = dependencies_.storage.lock();
    // Without a store there is no commit to wait for, so success is reported at once.
    if (!storage) {
        if (auto output = output_.lock())
            output->groupRequestDidSucceed(group);
        return;
    }
    // The queue is captured by itself so that `done` need not touch the interactor on whatever
    // thread it runs; self and the output are locked after the hop to the main queue.
    storeGeofenceGroup(*storage, group,
                       [weak = weak_from_this(), main = dependencies_.requests->mainQueue(), group](bool) {
                           main->async([weak, group] {
                               auto self = weak.lock();
                               if (!self)
                                   return;
                               if (auto output = self->output_.lock())
                                   output->groupRequestDidSucceed(group);
                           });
                       });
}

} // namespace fleet
