#include "Units/GroupsList/GroupsListInteractor.hpp"

#include "Monitoring/MonitoredListsProvider.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/StoredItemQueries.hpp"

#include <spdlog/spdlog.h>

#include <set>
#include <unordered_map>

namespace fleet {
namespace {

template <class T>
std::vector<T> pick(const std::vector<T>& values, const std::vector<int>& indices)
{
    std::vector<T> picked;
    for (int index : indices)
        if (index >= 0 && static_cast<std::size_t>(index) < values.size())
            picked.push_back(values[static_cast<std::size_t>(index)]);
    return picked;
}

} // namespace

std::shared_ptr<GroupsListInteractor> GroupsListInteractor::make(std::shared_ptr<MonitoredListsProvider> lists,
                                                                 std::weak_ptr<const DataStorage> storage)
{
    std::shared_ptr<GroupsListInteractor> interactor(new GroupsListInteractor(std::move(lists), std::move(storage)));
    interactor->connect();
    return interactor;
}

GroupsListInteractor::GroupsListInteractor(std::shared_ptr<MonitoredListsProvider> lists,
                                           std::weak_ptr<const DataStorage> storage)
    : lists_(std::move(lists)), storage_(std::move(storage)),
      workQueue_(std::make_shared<SerialQueue>("GroupsListInteractor.workQueue"))
{
}

GroupsListInteractor::~GroupsListInteractor() = default;

void GroupsListInteractor::connect()
{
    std::weak_ptr<GroupsListInteractor> weak = weak_from_this();
    groupsListToken_ = lists_->observeGroupsList([weak](const std::vector<std::int64_t>&) {
        if (auto self = weak.lock())
            self->workQueue_->async([weak] {
                auto self = weak.lock();
                if (!self)
                    return;
                self->groupsObservation_.state = LoadingState::notLoaded;
                self->unitsObservation_.state = LoadingState::loading;
                self->observeUnits();
                self->groupsObservation_.state = LoadingState::loading;
                self->observeGroups();
            });
    });
    stopToken_ = lists_->observeStopMonitoring([weak] {
        if (auto self = weak.lock())
            self->workQueue_->async([weak] {
                if (auto self = weak.lock()) {
                    self->drop(self->groupsObservation_);
                    self->drop(self->unitsObservation_);
                }
            });
    });
}

void GroupsListInteractor::start()
{
    std::weak_ptr<GroupsListInteractor> weak = weak_from_this();
    auto next = [weak] {
        if (auto self = weak.lock())
            self->workQueue_->async([weak] {
                if (auto self = weak.lock())
                    self->observeIfNeeded();
            });
    };
    const auto user = lists_->user();
    if (lists_->type() != MonitoringListType::groups && user) {
        lists_->setType(MonitoringListType::groups);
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

void GroupsListInteractor::loadUnits(std::vector<std::int64_t> ids, std::function<void(std::vector<Unit>)> completion)
{
    auto storage = storage_.lock();
    std::weak_ptr<GroupsListInteractor> weak = weak_from_this();
    auto deliver = [weak, completion = std::move(completion)](std::vector<Unit> units) {
        if (auto self = weak.lock())
            self->workQueue_->async([weak, completion, units = std::move(units)] {
                if (weak.lock() && completion)
                    completion(units);
            });
    };
    if (!storage)
        return deliver({});
    storage->getUnits(std::move(ids), std::move(deliver));
}

void GroupsListInteractor::observeIfNeeded()
{
    if (unitsObservation_.state == LoadingState::notLoaded) {
        unitsObservation_.state = LoadingState::loading;
        observeUnits();
    }
    if (groupsObservation_.state == LoadingState::notLoaded) {
        groupsObservation_.state = LoadingState::loading;
        observeGroups();
    }
}

TokenHandler GroupsListInteractor::keepToken(Observation GroupsListInteractor::*observation, std::uint64_t generation)
{
    std::weak_ptr<GroupsListInteractor> weak = weak_from_this();
    return [weak, observation, generation](DataStorageUpdateToken token) {
        auto held = std::make_shared<DataStorageUpdateToken>(std::move(token));
        if (auto self = weak.lock())
            self->workQueue_->async([weak, observation, generation, held] {
                auto self = weak.lock();
                if (self && (self.get()->*observation).generation == generation)
                    (self.get()->*observation).token = std::move(*held);
            });
    };
}

void GroupsListInteractor::observeGroups()
{
    const std::uint64_t generation = ++groupsObservation_.generation;
    std::weak_ptr<GroupsListInteractor> weak = weak_from_this();
    observeGroupsOnStorageQueue(
        storage_, arrayFromIdSet(lists_->monitoredGroupIds()), std::nullopt,
        [weak, generation](const QueryCollectionChange<Group>& change) {
            if (auto self = weak.lock())
                self->workQueue_->async([weak, generation, change] {
                    auto self = weak.lock();
                    if (self && self->groupsObservation_.generation == generation)
                        self->groupsDidChange(change);
                });
        },
        keepToken(&GroupsListInteractor::groupsObservation_, generation));
}

void GroupsListInteractor::observeUnits()
{
    const std::uint64_t generation = ++unitsObservation_.generation;
    std::weak_ptr<GroupsListInteractor> weak = weak_from_this();
    observeUnitsOnStorageQueue(
        storage_, arrayFromIdSet(lists_->monitoredUnitIds()), std::nullopt,
        [weak, generation](const QueryCollectionChange<Unit>& change) {
            if (auto self = weak.lock())
                self->workQueue_->async([weak, generation, change] {
                    auto self = weak.lock();
                    if (self && self->unitsObservation_.generation == generation)
                        self->unitsDidChange(change);
                });
        },
        keepToken(&GroupsListInteractor::unitsObservation_, generation));
}

void GroupsListInteractor::drop(Observation& observation)
{
    ++observation.generation;
    observation.token.reset();
    observation.state = LoadingState::notLoaded;
}

std::map<std::int64_t, std::vector<std::int64_t>> GroupsListInteractor::savedGroups() const
{
    return monitoredGroupIdsFromUser(lists_->user());
}

std::vector<GroupPair> GroupsListInteractor::pairs(const std::vector<Group>& groups,
                                                   const std::map<std::int64_t, std::vector<std::int64_t>>& saved) const
{
    std::unordered_map<std::int64_t, const Unit*> unitById;
    unitById.reserve(units_.size());
    for (const auto& unit : units_)
        unitById.emplace(unit.id, &unit);
    std::vector<GroupPair> result;
    result.reserve(groups.size());
    for (const auto& group : groups) {
        GroupPair pair{group, {}};
        if (auto found = saved.find(group.id); found != saved.end())
            for (std::int64_t id : found->second)
                if (auto unit = unitById.find(id); unit != unitById.end())
                    pair.units.push_back(*unit->second);
        result.push_back(std::move(pair));
    }
    return result;
}

void GroupsListInteractor::deliverAllIfLoaded()
{
    if (groupsObservation_.state != LoadingState::loaded || unitsObservation_.state != LoadingState::loaded)
        return;
    if (auto out = output.lock())
        out->didLoad(pairs(groups_, savedGroups()));
}

void GroupsListInteractor::groupsDidChange(const QueryCollectionChange<Group>& change)
{
    using Kind = QueryCollectionChange<Group>::Kind;
    if (change.kind == Kind::error) {
        spdlog::error("The groups list observation failed: {}", change.error);
        drop(groupsObservation_);
        return;
    }
    groupsObservation_.state = LoadingState::loaded;
    if (change.kind == Kind::initial) {
        groups_ = change.values;
        deliverAllIfLoaded();
        return;
    }
    const auto saved = savedGroups();
    const auto deleted = pairs(pick(groups_, change.deletions), saved);
    const auto inserted = pairs(pick(change.values, change.insertions), saved);
    const auto modified = pairs(pick(change.values, change.modifications), saved);
    groups_ = change.values;
    if (unitsObservation_.state != LoadingState::loaded || (deleted.empty() && inserted.empty() && modified.empty()))
        return;
    if (auto out = output.lock())
        out->didChangeGroups(inserted, modified, deleted);
}

void GroupsListInteractor::unitsDidChange(const QueryCollectionChange<Unit>& change)
{
    using Kind = QueryCollectionChange<Unit>::Kind;
    if (change.kind == Kind::error) {
        spdlog::error("The groups list units observation failed: {}", change.error);
        drop(unitsObservation_);
        return;
    }
    unitsObservation_.state = LoadingState::loaded;
    if (change.kind == Kind::initial) {
        units_ = change.values;
        deliverAllIfLoaded();
        return;
    }
    const auto saved = savedGroups();
    // Which groups list a unit, in the order of `groups_`: built once per change rather than
    // scanning every group for every changed unit.
    std::unordered_map<std::int64_t, std::vector<std::size_t>> groupsOfUnit;
    for (std::size_t g = 0; g < groups_.size(); ++g)
        if (auto found = saved.find(groups_[g].id); found != saved.end())
            for (std::int64_t id : std::set<std::int64_t>(found->second.begin(), found->second.end()))
                groupsOfUnit[id].push_back(g);
    auto affected = [&](const std::vector<Unit>& changed) {
        std::vector<std::size_t> order;
        std::set<std::size_t> seen;
        std::unordered_map<std::int64_t, const Unit*> changedById;
        for (const auto& unit : changed) {
            changedById.emplace(unit.id, &unit);
            if (auto found = groupsOfUnit.find(unit.id); found != groupsOfUnit.end())
                for (std::size_t g : found->second)
                    if (seen.insert(g).second)
                        order.push_back(g);
        }
        std::vector<GroupPair> result;
        for (std::size_t g : order) {
            GroupPair pair{groups_[g], {}};
            for (std::int64_t id : saved.at(groups_[g].id))
                if (auto unit = changedById.find(id); unit != changedById.end())
                    pair.units.push_back(*unit->second);
            result.push_back(std::move(pair));
        }
        return result;
    };
    const auto deleted = affected(pick(units_, change.deletions));
    const auto inserted = affected(pick(change.values, change.insertions));
    const auto modified = affected(pick(change.values, change.modifications));
    units_ = change.values;
    if (groupsObservation_.state != LoadingState::loaded || (deleted.empty() && inserted.empty() && modified.empty()))
        return;
    if (auto out = output.lock())
        out->didChangeUnits(inserted, modified, deleted);
}

} // namespace fleet
