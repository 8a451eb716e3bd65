#pragma once

#include "Geofences/GeofenceRequests.hpp"
#include "Geofences/GeofenceServiceError.hpp"
#include "Models/User.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class DataStorage;

// What the group editor hears of a save, on the main queue, once per save.
class AddGeofencesGroupInteractorOutput {
public:
    virtual ~AddGeofencesGroupInteractorOutput() = default;
    // The group as the server keeps it, already in the local store.
    virtual void groupRequestDidSucceed(const GeofenceGroup& group) = 0;
    virtual void groupRequestDidFail(const GeofenceServiceError& error) = 0;
};

struct AddGeofencesGroupDependencies {
    std::shared_ptr<const GeofenceRequests> requests;
    std::weak_ptr<DataStorage> storage;
    std::function<std::optional<User>()> sessionUser;
};

// Stores a group the server gave back as its poll would bring it ("zgu" of its resource), so
// that a new group is stored as well as a changed one; `done` follows the commit.
void storeGeofenceGroup(DataStorage& storage, const GeofenceGroup& group, std::function<void(bool)> done);

// The save side of the group editor: a new group in the signed-in user's account resource, and
// the reply of a change the editor sent. Either group is written to the local store before the
// editor hears of it, a new one too, so that the next read of the store lists it. Nothing is
// sent without a signed-in user.
//
// Threads: call on the main queue (the requests' queue); the output hears on it. Without an
// output the outcome is dropped.
class AddGeofencesGroupInteractor : public std::enable_shared_from_this<AddGeofencesGroupInteractor> {
public:
    // `requests` and `sessionUser` required (std::invalid_argument).
    static std::shared_ptr<AddGeofencesGroupInteractor> make(AddGeofencesGroupDependencies dependencies);

    void setOutput(std::weak_ptr<AddGeofencesGroupInteractorOutput> output) { output_ = std::move(output); }

    void createGroup(const std::string& name, const std::optional<std::string>& description,
                     const std::optional<std::vector<std::int64_t>>& geofenceIds);
    // The completion the editor gives its group update request.
    void handleGroupReply(const GeofenceGroupResult& reply);

private:
    explicit AddGeofencesGroupInteractor(AddGeofencesGroupDependencies dependencies);
    void fail(const GeofenceServiceError& error);

    AddGeofencesGroupDependencies dependencies_;
    std::weak_ptr<AddGeofencesGroupInteractorOutput> output_;
};

} // namespace fleet
