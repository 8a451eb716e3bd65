#pragma once

#include "Geofences/GeofenceListActions.hpp"
#include "Geofences/GeofencesInteractor.hpp"
#include "Geofences/GeofencesModule.hpp"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fleet {

// What the groups list's presenter hears, on the main queue.
class GeofencesGroupsInteractorOutput {
public:
    virtual ~GeofencesGroupsInteractorOutput() = default;
    virtual void groupsDidLoad(const std::vector<GeofenceGroupEntry>& groups) = 0;
    virtual void geofenceCopyDidCreate(const Geofence& copy) = 0;
    virtual void requestDidFinish() = 0;
    virtual void requestDidFail(const std::string& message) = 0;
};

// The data of the geofence groups list: the stored groups whose names hold the search text, each
// with its stored geofences. The store is read on its input/output queue, every group at once;
// geofences without measurements or box are completed from the server in one batch for all the
// groups shown (one call per resource) and stored, and one whose data does not come stays in its
// group as it is. A geofence whose data is asked for already is not asked for again: the groups
// are delivered when that reply came. The groups stand in the name order of the lists but are delivered sorted by
// name letter case first (canonically composed, "C" before "b", "Group 10" before "Group 9"), as
// the server's lists are.
//
// It does not observe the store: each operation below ends in a reload.
//
// Threads: the main queue only; its output hears there.
class GeofencesGroupsInteractor : public std::enable_shared_from_this<GeofencesGroupsInteractor> {
public:
    // Every dependency required (std::invalid_argument).
    static std::shared_ptr<GeofencesGroupsInteractor> make(GeofencesListDependencies dependencies);

    void setOutput(std::weak_ptr<GeofencesGroupsInteractorOutput> output) { output_ = std::move(output); }

    void setFilter(const std::string& text) { filter_ = text; }
    const std::string& filter() const { return filter_; }
    // Reads the groups from the store, then filters and delivers them.
    void loadGroups();
    void applyFilter();
    const std::vector<GeofenceGroup>& groups() const { return groups_; }

    // Visibility for the user through the groups, bit 1 of the geofence's flags, as the rows
    // were last delivered with.
    bool isGroupVisible(const Geofence& geofence) const;
    void setGroupVisible(const std::vector<Geofence>& geofences, bool visible);

    // A geofence an editor saved: stored, then the groups reloaded.
    void saveEditedGeofence(const Geofence& geofence);
    // `finished`, when given, hears how a description's save went (none: saved, else why not)
    // in place of the list's output.
    using Finished = std::function<void(const std::optional<std::string>& failure)>;
    void updateGeofenceDescription(const Geofence& geofence, const std::string& description, Finished finished = {});
    // The group's description on the server; the group the server answers with is stored and
    // listed.
    void updateGroupDescription(const GeofenceGroup& group, const std::string& description, Finished finished = {});
    // A group the group editor saved: the group itself is stored (a new one too), then listed.
    void storeSavedGroup(const GeofenceGroup& group);
    void copyGroupedGeofence(const Geofence& geofence);
    void deleteGeofence(const Geofence& geofence);
    void deleteGroup(const GeofenceGroup& group);

    // The account resource grants editing geofences; creating notifications. Unknown rights
    // grant nothing.
    bool canEditGeofences() const;
    bool canCreateGroupNotification() const;

private:
    explicit GeofencesGroupsInteractor(GeofencesListDependencies dependencies);
    // The stored groups whose names hold the search text.
    std::vector<GeofenceGroupEntry> filtered() const;
    // Completed geofences into the stored groups.
    void takeLoaded(const std::vector<Geofence>& loaded);
    // Delivers them unless one of their geofences is asked for: its reply delivers then.
    void deliverUnlessAsked(std::vector<GeofenceGroupEntry> shown);
    void deliver(std::vector<GeofenceGroupEntry> entries);
    void fail(const GeofenceServiceError& error);
    // Runs `then` on the main queue once the write committed.
    std::function<void(bool)> onMainThen(std::function<void(GeofencesGroupsInteractor&)> then);
    template <class F>
    void tell(F&& call);

    GeofencesListDependencies dependencies_;
    std::weak_ptr<GeofencesGroupsInteractorOutput> output_;
    // Every stored group with its geofences, in the lists' name order.
    std::vector<GeofenceGroupEntry> stored_;
    std::vector<GeofenceGroup> groups_;
    std::string filter_;
    // A newer load or filter supersedes the deliveries of an older one.
    int generation_ = 0;
    // The generation of the filter that waits for a reply to be delivered; 0 when none waits.
    int waiting_ = 0;
    // The unique ids of the geofences whose data is asked for and has not answered yet: a filter
    // meanwhile waits for that reply rather than asking again.
    std::set<std::int64_t> asked_;
    std::shared_ptr<const VisibilityFlags> flags_ = std::make_shared<const VisibilityFlags>();
};

// The groups in the order they are delivered: by canonically composed name, code point by code
// point (letter case counts), equal names keeping their order.
void sortGroupsForDelivery(std::vector<GeofenceGroupEntry>& groups);

} // namespace fleet
