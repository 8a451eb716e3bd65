/*
 * Feeds the groups list from the live fleet: it switches monitoring to the groups, subscribes to
 * the fleet, and turns what the fleet reports into pairs of a group and its saved units. One whole
 * list goes out first, and later changes are worked out against the snapshot kept in snapshot_.
 * When the monitored groups change, wholePending_ goes up again and single changes are held back
 * until a snapshot matches the lists. Objects come from make(), and nothing reaches the output
 * before start() has led to follow().
 */
#include "Units/GroupsList/GroupsListInteractor.hpp"

#include "Monitoring/MonitoredListsProvider.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Storage/DataStorage.hpp"

#include <algorithm>
#include <set>

namespace fleet {

std::shared_ptr<GroupsListInteractor> GroupsListInteractor::make(std::shared_ptr<MonitoredListsProvider> lists,
                                                                 std::shared_ptr<LiveFleet> fleet,
                                                                 std::weak_ptr<const DataStorage> storage,
                                                                 std::shared_ptr<DispatchQueue> mainQueue)
{
    std::shared_ptr<GroupsListInteractor> interactor(
        new GroupsListInteractor(std::move(lists), std::move(fleet), std::move(storage), std::move(mainQueue)));
    // connect() uses weak_from_this(), which is empty until a shared_ptr owns the object, so the
    // constructor can't make this call itself.
    interactor->connect();
    return interactor;
}

GroupsListInteractor::GroupsListInteractor(std::shared_ptr<MonitoredListsProvider> lists,
                                           std::shared_ptr<LiveFleet> fleet, std::weak_ptr<const DataStorage> storage,
                                           std::shared_ptr<DispatchQueue> mainQueue)
    : lists_(std::move(lists)), fleet_(std::move(fleet)), storage_(std::move(storage)), mainQueue_(std::move(mainQueue))
{
}

GroupsListInteractor::~GroupsListInteractor() = default;

void GroupsListInteractor::connect()
{
    std::weak_ptr<GroupsListInteractor> weak = weak_from_this();
    // A new list of groups may save other units for the same groups: the list is heard whole.
    groupsListToken_ = lists_->observeGroupsList([weak, mainQueue = mainQueue_](const std::vector<std::int64_t>&) {
        // started_ is read only after the hop, as it belongs to the main queue. News that comes
        // before follow() has run is dropped, since follow() asks for the whole list anyway.
        mainQueue->async([weak] {
            auto self = weak.lock();
            if (!self || !self->started_)
                return;
            self->wholePending_ = true;
            // The current snapshot is tried at once. If the fleet has not caught up with the lists
            // yet, the flag stays up and the next fleetDidChange() tries again.
            self->deliverAllIfRead(self->subscription_.snapshot());
        });
    });
}

void GroupsListInteractor::start()
{
    std::weak_ptr<GroupsListInteractor> weak = weak_from_this();
    // Both ways out of start() lead here, and the hop puts follow() on the main queue whichever
    // thread calls this.
    auto next = [weak, mainQueue = mainQueue_] {
        mainQueue->async([weak] {
            if (auto self = weak.lock())
                self->follow();
        });
    };
    const auto user = lists_->user();
    if (lists_->type() != MonitoringListType::groups && user) {
        lists_->setType(MonitoringListType::groups);
        // Sets merge a unit saved under several groups: {1: [10, 11], 2: [11]} gives groups {1, 2}
        // and units {10, 11}.
        std::set<std::int64_t> groupIds, unitIds;
        for (const auto& [groupId, members] : monitoredGroupIdsFromUser(user)) {
            groupIds.insert(groupId);
            unitIds.insert(members.begin(), members.end());
        }
        lists_->setMonitoredItems(std::move(unitIds), std::move(groupIds), next);
        return;
    }
    next();
}

void GroupsListInteractor::setShown(bool shown)
{
    // Remembered because the list may be shown or hidden before follow() subscribes; the
    // subscription then begins with this value.
    shown_ = shown;
    if (shown)
        subscription_.resume();
    else
        subscription_.pause();
}

void GroupsListInteractor::follow()
{
    // A repeated call keeps the subscription it has and only asks for the whole list again.
    if (!subscription_ && fleet_) {
        std::weak_ptr<GroupsListInteractor> weak = weak_from_this();
        subscription_ = fleet_->subscribe(
            [weak](const std::shared_ptr<const FleetSnapshot>& snapshot, const FleetChange& change) {
                if (auto self = weak.lock())
                    self->fleetDidChange(snapshot, change);
            },
            shown_);
    }
    started_ = true;
    wholePending_ = true;
    deliverAllIfRead(subscription_.snapshot());
}

void GroupsListInteractor::loadUnits(std::vector<std::int64_t> ids, std::function<void(std::vector<Unit>)> completion)
{
    std::weak_ptr<GroupsListInteractor> weak = weak_from_this();
    // Both outcomes below answer through this one hop, so the completion runs on the main queue
    // whichever thread the storage answers on.
    auto deliver = [weak, mainQueue = mainQueue_, completion = std::move(completion)](std::vector<Unit> units) {
        mainQueue->async([weak, completion, units = std::move(units)] {
            if (weak.lock() && completion)
                completion(units);
        });
    };
    // With the storage gone the caller still gets an answer, an empty list, so a loading state it
    // has put up can end.
    auto storage = storage_.lock();
    if (!storage)
        return deliver({});
    storage->getUnits(std::move(ids), std::move(deliver));
}

std::map<std::int64_t, std::vector<std::int64_t>> GroupsListInteractor::savedGroups() const
{
    return monitoredGroupIdsFromUser(lists_->user());
}

GroupPair GroupsListInteractor::pairOf(const FleetSnapshot& snapshot, const FleetGroup& group,
                                       const std::map<std::int64_t, std::vector<std::int64_t>>& saved,
                                       const std::vector<std::int64_t>* onlyUnits) const
{
    // The saved ids drive the loop, which is what keeps their order. onlyUnits must be in
    // ascending order for the binary search; null means no filter. Saved [7, 3, 9] with onlyUnits
    // [3, 9] gives 3, then 9. A group with nothing saved gets a pair without units.
    GroupPair pair{group, {}};
    if (auto found = saved.find(group->id); found != saved.end())
        for (std::int64_t id : found->second)
            if (!onlyUnits || std::binary_search(onlyUnits->begin(), onlyUnits->end(), id))
                if (auto unit = snapshot.sharedUnit(id))
                    pair.units.push_back(std::move(unit));
    return pair;
}

void GroupsListInteractor::deliverAllIfRead(const std::shared_ptr<const FleetSnapshot>& snapshot)
{
    const auto units = lists_->monitoredUnitIds();
    const auto groups = lists_->monitoredGroupIds();
    // With both ends given, std::equal also compares lengths, so a list that merely begins the
    // same does not pass. On a mismatch no state changes, and the next fleet change tries again.
    // Going on too early would pair the newly saved groups with a snapshot read for the old ones.
    if (!std::equal(units.begin(), units.end(), snapshot->monitoredUnitIds().begin(),
                    snapshot->monitoredUnitIds().end()) ||
        !std::equal(groups.begin(), groups.end(), snapshot->monitoredGroupIds().begin(),
                    snapshot->monitoredGroupIds().end()))
        return;
    wholePending_ = false;
    snapshot_ = snapshot;
    const auto saved = savedGroups();
    std::vector<GroupPair> pairs;
    pairs.reserve(snapshot_->groups().size());
    for (const auto& group : snapshot_->groups())
        pairs.push_back(pairOf(*snapshot_, group, saved));
    if (auto out = output.lock())
        out->didLoad(pairs);
}

void GroupsListInteractor::fleetDidChange(const std::shared_ptr<const FleetSnapshot>& snapshot,
                                          const FleetChange& change)
{
    if (!started_)
        return;
    // Single changes are not passed on while the whole list is due, because the snapshot it is
    // built from will already include them.
    if (wholePending_ || !snapshot_)
        return deliverAllIfRead(snapshot);
    // The former snapshot is kept for this call: removed groups and units are looked up there, as
    // the new one no longer holds them.
    const auto previous = std::exchange(snapshot_, snapshot);
    const auto saved = savedGroups();
    auto out = output.lock();

    std::vector<GroupPair> inserted, modified, deleted;
    for (std::int64_t id : change.addedGroups)
        if (auto group = snapshot->sharedGroup(id))
            inserted.push_back(pairOf(*snapshot, group, saved));
    for (const auto& changed : change.changedGroups)
        if (auto group = snapshot->sharedGroup(changed.id))
            modified.push_back(pairOf(*snapshot, group, saved));
    for (std::int64_t id : change.removedGroups)
        if (auto group = previous->sharedGroup(id))
            deleted.push_back(pairOf(*previous, group, saved));
    if (out && !(inserted.empty() && modified.empty() && deleted.empty()))
        out->didChangeGroups(inserted, modified, deleted);

    // The units of a change, under each group that lists them, in the groups' name order.
    std::vector<std::int64_t> changedIds;
    // The ids keep the order of the change, and pairOf() needs that order to be ascending.
    changedIds.reserve(change.changedUnits.size());
    for (const auto& unit : change.changedUnits)
        changedIds.push_back(unit.id);
    // The groups come from the new snapshot even when the units come from the previous one, so a
    // group removed by the same change gets no unit report on top of its own removal. A unit saved
    // under two groups appears in both pairs, and groups without an affected unit are left out.
    auto affected = [&](const FleetSnapshot& in, const std::vector<std::int64_t>& ids) {
        std::vector<GroupPair> pairs;
        if (ids.empty())
            return pairs;
        for (const auto& group : snapshot->groups())
            if (auto pair = pairOf(in, group, saved, &ids); !pair.units.empty())
                pairs.push_back(std::move(pair));
        return pairs;
    };
    const auto unitsInserted = affected(*snapshot, change.addedUnits);
    const auto unitsModified = affected(*snapshot, changedIds);
    const auto unitsDeleted = affected(*previous, change.removedUnits);
    if (out && !(unitsInserted.empty() && unitsModified.empty() && unitsDeleted.empty()))
        out->didChangeUnits(unitsInserted, unitsModified, unitsDeleted);
}

} // namespace fleet
