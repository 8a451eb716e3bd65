#pragma once

#include "Models/Group.hpp"
#include "Models/Unit.hpp"
#include "Platform/SerialQueue.hpp"
#include "Storage/StoreChanges.hpp"
#include "Units/GroupsList/GroupsListModule.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace fleet {

class DataStorage;
class MonitoredListsProvider;

enum class LoadingState {
    notLoaded,
    loading,
    loaded
};

// A monitored group with the units the user saved for it (not the group's own members), in
// the saved order; saved ids whose units are not stored are left out.
struct GroupPair {
    Group group;
    std::vector<Unit> units;
};

// What the groups list presenter hears; every call is made on the interactor's work queue.
class GroupsListInteractorOutput {
public:
    virtual ~GroupsListInteractorOutput() = default;
    // One pair per observed group, in id order; once both observations have delivered.
    virtual void didLoad(const std::vector<GroupPair>& groups) = 0;
    virtual void didChangeGroups(const std::vector<GroupPair>& inserted, const std::vector<GroupPair>& modified,
                                 const std::vector<GroupPair>& deleted) = 0;
    // Each pair holds only the changed units that its group lists.
    virtual void didChangeUnits(const std::vector<GroupPair>& inserted, const std::vector<GroupPair>& modified,
                                const std::vector<GroupPair>& deleted) = 0;
};

// The data side of the groups list: makes the groups list the active monitoring list,
// observes the monitored groups and units in the store, and pairs each group with the units
// saved for it, first as a whole and then as changes.
//
// Threads: every field lives on the interactor's serial work queue; store deliveries and
// announcements hop there, and deliveries of a replaced observation are dropped.
class GroupsListInteractor : public GroupsListInteractorInput,
                             public std::enable_shared_from_this<GroupsListInteractor> {
public:
    static std::shared_ptr<GroupsListInteractor> make(std::shared_ptr<MonitoredListsProvider> lists,
                                                      std::weak_ptr<const DataStorage> storage);
    ~GroupsListInteractor() override;

    std::weak_ptr<GroupsListInteractorOutput> output;

    // Once, when the screen has loaded.
    void start() override;
    // The stored units of the ids (store order), on the work queue; not called when the
    // interactor is gone.
    void loadUnits(std::vector<std::int64_t> ids, std::function<void(std::vector<Unit>)> completion) override;

    const std::shared_ptr<SerialQueue>& workQueue() const { return workQueue_; }

private:
    struct Observation {
        DataStorageUpdateToken token;
        LoadingState state = LoadingState::notLoaded;
        std::uint64_t generation = 0;
    };

    GroupsListInteractor(std::shared_ptr<MonitoredListsProvider> lists, std::weak_ptr<const DataStorage> storage);
    void connect();
    void observeIfNeeded();
    void observeGroups();
    void observeUnits();
    TokenHandler keepToken(Observation GroupsListInteractor::*observation, std::uint64_t generation);
    void groupsDidChange(const QueryCollectionChange<Group>& change);
    void unitsDidChange(const QueryCollectionChange<Unit>& change);
    void deliverAllIfLoaded();
    void drop(Observation& observation);
    std::vector<GroupPair> pairs(const std::vector<Group>& groups,
                                 const std::map<std::int64_t, std::vector<std::int64_t>>& saved) const;
    std::map<std::int64_t, std::vector<std::int64_t>> savedGroups() const;

    const std::shared_ptr<MonitoredListsProvider> lists_;
    const std::weak_ptr<const DataStorage> storage_;
    const std::shared_ptr<SerialQueue> workQueue_;
    ObservationToken groupsListToken_;
    ObservationToken stopToken_;

    // On the work queue only.
    Observation groupsObservation_;
    Observation unitsObservation_;
    std::vector<Group> groups_;
    std::vector<Unit> units_;
};

} // namespace fleet
