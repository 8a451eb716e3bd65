#pragma once

#include "Geofences/GeofenceRequests.hpp"
#include "Geofences/GeofenceRows.hpp"
#include "Geofences/GeofenceVisibility.hpp"
#include "Models/User.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Storage/StoreChanges.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace fleet {

class DataStorage;
class Localization;

// What the geofence lists read of the app, given by the composition root.
struct GeofencesListDependencies {
    std::shared_ptr<DataStorage> storage;
    // Its main queue is the lists' queue.
    std::shared_ptr<const GeofenceRequests> requests;
    std::shared_ptr<GeofenceVisibility> visibility;
    std::function<std::optional<User>()> sessionUser;
    const Localization* texts = nullptr; // outlives the lists
    // How long a copy waits for the zone's data before it gives up.
    Clock::duration copyDeadline = std::chrono::seconds(3);

    std::vector<std::string> missing() const;
    // Throws std::invalid_argument naming the first missing one.
    void check() const;
    // The resource grants the right (unknown rights grant nothing).
    bool grants(std::int64_t resourceId, std::uint64_t right) const;
    // The signed-in user's account resource (its "bact") grants it.
    bool accountGrants(std::uint64_t right) const;
};

// What the geofences list's presenter hears, on the main queue.
class GeofencesInteractorOutput {
public:
    virtual ~GeofencesInteractorOutput() = default;
    virtual void didUpdateGeofences(const ShownGeofences& shown) = 0;
    // After a saved geofence was listed: its position among those shown.
    virtual void selectGeofence(std::size_t index) = 0;
    virtual void didCopyGeofence(const Geofence& copy) = 0;
    virtual void didDeleteGeofence(const Geofence& geofence) = 0;
    // A request the list showed its loading view for has ended.
    virtual void didFinishRequest() = 0;
    virtual void didFailRequest(const std::string& message) = 0;
    // The user's visibility flags changed (elsewhere, or a change of ours was refused): the
    // rows are drawn again with visibilityFlags().
    virtual void visibilityDidChange() = 0;
};

// The data of the geofences list: every stored geofence of a resource, sorted by name, and those
// of them whose names hold the search text. Geofences without their measurements or box are
// completed from the server (one "resource/get_zone_data" per resource, all in one batch) and
// stored; one whose data does not come stays listed as it is and is asked for again at the next
// change of the store after its answer (never while it is asked for already). A change of the
// store that only brings back what the list holds (the completed geofences it stored itself, a
// zone an editor saved or a description sent) is not shown again and asks for nothing, nor a
// change of the user that leaves its visibility flags as the rows were drawn with: the list
// holds every zone a reply gave it as the store gives it back (`RlmGeofence::asStored`).
//
// While inactive (the tab hidden) it observes nothing; activating it reads the store afresh.
//
// Threads: the main queue only; its output hears there.
class GeofencesInteractor : public std::enable_shared_from_this<GeofencesInteractor> {
public:
    // Every dependency required (std::invalid_argument).
    static std::shared_ptr<GeofencesInteractor> make(GeofencesListDependencies dependencies);

    void setOutput(std::weak_ptr<GeofencesInteractorOutput> output) { output_ = std::move(output); }
    const GeofencesListDependencies& dependencies() const { return dependencies_; }

    void setActive(bool active);
    bool isActive() const { return active_; }

    void filterGeofences(const std::string& text);
    const ShownGeofences& filteredGeofences() const { return shown_; }
    // Lists a geofence an editor saved, in its place, and selects it when shown.
    void updateGeofence(const Geofence& geofence);
    // Copies the zone on the server as "<name> <COPY>"; the copy is listed and reported.
    void copyGeofence(const Geofence& geofence);
    // Sends the zone back with the new description; the lists take the server's answer.
    // `finished`, when given, hears how it went (none: saved, else why not) in place of the
    // list's output.
    using Finished = std::function<void(const std::optional<std::string>& failure)>;
    void updateDescription(const Geofence& geofence, const std::string& description, Finished finished = {});
    // Deletes the zone on the server, then from the list and the store (the layer follows the store).
    void deleteGeofence(const Geofence& geofence);

    // Visibility for the user, bit 0 of the geofence's flags.
    bool isGeofenceVisible(const Geofence& geofence) const;
    void setGeofenceVisible(const Geofence& geofence, bool visible);
    // The flags the rows are drawn with.
    const std::shared_ptr<const VisibilityFlags>& visibilityFlags() const { return flags_; }

    // The account resource (the user's "bact") grants creating notifications; unknown rights
    // grant nothing.
    bool canCreateNotification() const;
    // Both the account resource and the geofence's own grant editing geofences.
    bool canEditGeofence(const Geofence& geofence) const;

private:
    explicit GeofencesInteractor(GeofencesListDependencies dependencies);
    void observe();
    void storeDidChange(QueryCollectionChange<Geofence> change);
    void userDidChange(const User& user);
    void complete(std::vector<Geofence> geofences);
    void setList(SortedGeofences list);
    bool holdsAsListed(const QueryCollectionChange<Geofence>& change) const;
    void refreshFlags(const Json& zonesList);
    void fail(const NetworkServiceError& error);
    void fail(const GeofenceServiceError& error);
    template <class F>
    void tell(F&& call);

    GeofencesListDependencies dependencies_;
    std::weak_ptr<GeofencesInteractorOutput> output_;
    bool active_ = false;
    DataStorageUpdateToken geofencesToken_;
    DataStorageUpdateToken userToken_;
    std::optional<std::int64_t> observedUser_;
    // Each observation's deliveries carry its number; those of an ended one are dropped.
    int observation_ = 0;
    std::shared_ptr<const SortedGeofences> list_ = std::make_shared<const SortedGeofences>();
    // The unique ids of the zones whose data is asked for and has not answered yet: a change of
    // the store meanwhile does not ask for them again.
    std::set<std::int64_t> asked_;
    ShownGeofences shown_;
    std::string filter_;
    std::shared_ptr<const VisibilityFlags> flags_ = std::make_shared<const VisibilityFlags>();
};

} // namespace fleet
