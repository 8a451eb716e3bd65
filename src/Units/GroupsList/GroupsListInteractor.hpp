#pragma once

#include "Monitoring/LiveFleet.hpp"
#include "Units/GroupsList/GroupsListModule.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace fleet {

class DataStorage;
class DispatchQueue;
class MonitoredListsProvider;

// A monitored group with the units the user saved for it (not the group's own members), in
// the saved order; saved ids whose units the live fleet does not hold are left out.
struct GroupPair {
    FleetGroup group;
    std::vector<FleetUnit> units;
};

// What the groups list presenter hears; every call is made on the main queue.
class GroupsListInteractorOutput {
public:
    virtual ~GroupsListInteractorOutput() = default;
    // One pair per monitored group, in the fleet's name order.
    virtual void didLoad(const std::vector<GroupPair>& groups) = 0;
    virtual void didChangeGroups(const std::vector<GroupPair>& inserted, const std::vector<GroupPair>& modified,
                                 const std::vector<GroupPair>& deleted) = 0;
    // Each pair holds only the changed units that its group lists.
    virtual void didChangeUnits(const std::vector<GroupPair>& inserted, const std::vector<GroupPair>& modified,
                                const std::vector<GroupPair>& deleted) = 0;
};

// The data side of the groups list: makes the groups list the active monitoring list, then
// pairs each of the live fleet's groups with the units saved for it: as a whole once the fleet
// has read the monitored lists, then as the fleet's changes. A new monitored list of groups is
// heard whole again once read. A hidden list does no work; shown again, it hears at once what
// changed meanwhile.
//
// Threads: all state lives on the main queue, where the fleet calls back and the output is
// called; the announcements of the lists hop there.
class GroupsListInteractor : public GroupsListInteractorInput,
                             public std::enable_shared_from_this<GroupsListInteractor> {
public:
    static std::shared_ptr<GroupsListInteractor> make(std::shared_ptr<MonitoredListsProvider> lists,
                                                      std::shared_ptr<LiveFleet> fleet,
                                                      std::weak_ptr<const DataStorage> storage,
                                                      std::shared_ptr<DispatchQueue> mainQueue);
    ~GroupsListInteractor() override;

    std::weak_ptr<GroupsListInteractorOutput> output;

    // Once, when the screen has loaded.
    void start() override;
    void setShown(bool shown) override;
    // The stored units of the ids (store order), on the main queue; not called when the
    // interactor is gone.
    void loadUnits(std::vector<std::int64_t> ids, std::function<void(std::vector<Unit>)> completion) override;

private:
    GroupsListInteractor(std::shared_ptr<MonitoredListsProvider> lists, std::shared_ptr<LiveFleet> fleet,
                         std::weak_ptr<const DataStorage> storage, std::shared_ptr<DispatchQueue> mainQueue);
    void connect();
    void follow();
    void fleetDidChange(const std::shared_ptr<const FleetSnapshot>& snapshot, const FleetChange& change);
    // The whole list, once the snapshot holds the monitored lists as they are now.
    void deliverAllIfRead(const std::shared_ptr<const FleetSnapshot>& snapshot);
    GroupPair pairOf(const FleetSnapshot& snapshot, const FleetGroup& group,
                     const std::map<std::int64_t, std::vector<std::int64_t>>& saved,
                     const std::vector<std::int64_t>* onlyUnits = nullptr) const;
    std::map<std::int64_t, std::vector<std::int64_t>> savedGroups() const;

    const std::shared_ptr<MonitoredListsProvider> lists_;
    const std::shared_ptr<LiveFleet> fleet_;
    const std::weak_ptr<const DataStorage> storage_;
    const std::shared_ptr<DispatchQueue> mainQueue_;
    ObservationToken groupsListToken_;

    // On the main queue only.
    FleetSubscription subscription_;
    bool shown_ = true;
    bool started_ = false;
    bool wholePending_ = false; // a new list is to be heard whole
    // The snapshot whose groups the presenter holds.
    std::shared_ptr<const FleetSnapshot> snapshot_;
};

} // namespace fleet
