#pragma once

#include "Geofences/GeofenceRequests.hpp"
#include "Geofences/GeofenceServiceError.hpp"
#include "Models/User.hpp"
#include "Monitoring/GeocodeRequest.hpp"
#include "Platform/DispatchQueue.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fleet {

class DataStorage;

// What the geofence editor hears of a save, on the main queue, exactly once per save.
class AddGeofenceInteractorOutput {
public:
    virtual ~AddGeofenceInteractorOutput() = default;
    // The zone as the server keeps it after the save, already in the local store. With
    // `groupsError`, some of its group changes were not saved (the zone itself was).
    virtual void didSave(const Geofence& geofence, const std::optional<GeofenceServiceError>& groupsError) = 0;
    // Nothing was saved, or the zone's change was refused.
    virtual void didFail(const GeofenceServiceError& error) = 0;
};

struct AddGeofenceDependencies {
    std::shared_ptr<const GeofenceRequests> requests;
    std::weak_ptr<DataStorage> storage;
    std::function<std::optional<User>()> sessionUser;
    // The geocoder that names the centre of a new zone without a description.
    std::function<GeocoderSettings()> geocoder;
    // How long each step of a save waits for its answer.
    Clock::duration stepDeadline = std::chrono::seconds(3);
};

// The save side of the geofence editor. A new zone is a circle in the signed-in user's account
// (`bact`), named after the address of its centre when it has no description; it then joins its
// groups, is read back and stored (the layer follows the store). A change starts from the zone's current server data,
// so nothing the editor does not touch is lost (a line or polygon keeps its points), and goes with the group changes
// and the read-back in one batch.
//
// Each step waits at most `stepDeadline` for its answer; a step past it ends the save with a
// time-out (a new zone's name look-up and group changes only lose their part), and answers that
// come later are dropped. A change the server refused is a failure only; groups are stored only
// when their own update succeeded. Nothing is sent without a signed-in user.
//
// Threads: call on the main queue (the requests' queue); the output hears on it. Saves run
// independently of one another and of the interactor's life; without an output their outcome
// is dropped.
class AddGeofenceInteractor : public std::enable_shared_from_this<AddGeofenceInteractor> {
public:
    // `requests`, `sessionUser` and `geocoder` required (std::invalid_argument).
    static std::shared_ptr<AddGeofenceInteractor> make(AddGeofenceDependencies dependencies);

    void setOutput(std::weak_ptr<AddGeofenceInteractorOutput> output) { output_ = std::move(output); }

    // `zone.resourceId` and `zone.type` are the save's own: the user's account and a circle.
    void createGeofence(NewZone zone, std::vector<GeofenceGroup> groups);
    // `addToGroups` must hold the zone, `removeFromGroups` must not; a group already so is not
    // sent, and one listing the zone twice loses one of them.
    void updateGeofence(ZoneChange change, std::vector<GeofenceGroup> addToGroups,
                        std::vector<GeofenceGroup> removeFromGroups);

    // The groups of `groups` whose members change, with their new members.
    static std::vector<GeofenceGroup> joining(const std::vector<GeofenceGroup>& groups, std::int64_t zoneId);
    static std::vector<GeofenceGroup> leaving(const std::vector<GeofenceGroup>& groups, std::int64_t zoneId);

    struct Save;

private:
    explicit AddGeofenceInteractor(AddGeofenceDependencies dependencies);

    const std::shared_ptr<const AddGeofenceDependencies> dependencies_;
    std::weak_ptr<AddGeofenceInteractorOutput> output_;
};

} // namespace fleet
