// The monitored list of `MonitoringManager`: reading the saved lists, applying them at sign-in,
// switching between the units and the groups list, and following the user's changes.

#include "MonitoringManager.hpp"

#include "MonitoringRequests.hpp"

#include "Platform/DispatchGroup.hpp"
#include "Storage/DataStorage.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <limits>

namespace fleet {

namespace {

constexpr std::uint64_t monitoredFlags = 0x200633;
constexpr std::uint64_t releasedFlags = 0x11;
constexpr std::uint64_t allUnitsLimit = 100;
constexpr const char* listOperation = "setMonitoredItems";

std::vector<std::int64_t> arrayOf(const std::set<std::int64_t>& ids)
{
    return {ids.begin(), ids.end()};
}

std::vector<std::int64_t> difference(const std::set<std::int64_t>& a, const std::set<std::int64_t>& b)
{
    std::vector<std::int64_t> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

std::set<std::int64_t> keysOf(const MonitoringManager::GroupMap& map)
{
    std::set<std::int64_t> keys;
    for (const auto& [id, members] : map)
        keys.insert(id);
    return keys;
}

std::set<std::int64_t> membersOf(const MonitoringManager::GroupMap& map)
{
    std::set<std::int64_t> ids;
    for (const auto& [id, members] : map)
        ids.insert(members.begin(), members.end());
    return ids;
}

bool membersDiffer(const MonitoringManager::GroupMap& current, const MonitoringManager::GroupMap& next)
{
    if (current.size() != next.size())
        return false;
    for (const auto& [id, members] : current) {
        auto found = next.find(id);
        if (found == next.end())
            return true;
        auto a = members, b = found->second;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        if (a != b)
            return true;
    }
    return false;
}

bool isOne(const User& user, std::string_view name)
{
    auto found = user.customProps.find(std::string(name));
    return found != user.customProps.end() && found->second == "1";
}

} // namespace

std::pair<std::optional<std::vector<std::int64_t>>, bool> MonitoringManager::signInUnitList() const
{
    auto current = user();
    if (!current)
        return {std::nullopt, true};
    if (isOne(*current, "m_mm"))
        return {current->ids("monu"), false};
    if (auto own = current->ids("m_monu"))
        return {own, true};
    return {current->ids("monu"), true};
}

std::pair<std::set<std::int64_t>, std::set<std::int64_t>> MonitoringManager::savedLists(const User& user) const
{
    if (type() == MonitoringListType::groups) {
        const auto map = user.monitoredGroupIds();
        return {keysOf(map), membersOf(map)};
    }
    const auto ids = user.monitoredUnitIds();
    return {{}, {ids.begin(), ids.end()}};
}

std::vector<std::shared_ptr<NetworkRequestAction>>
MonitoringManager::signInListActions(MonitoringListType type, std::function<void()> completion)
{
    if (type == MonitoringListType::groups)
        return subscribeSavedGroups(std::move(completion));
    return {subscribeSavedUnits(std::move(completion))};
}

void MonitoringManager::announceUnits(std::set<std::int64_t> ids)
{
    announce(&MonitoringManager::monitoredUnitIds_, std::move(ids), unitsListChanged_);
}

void MonitoringManager::announceGroups(std::set<std::int64_t> ids)
{
    announce(&MonitoringManager::monitoredGroupIds_, std::move(ids), groupsListChanged_);
}

void MonitoringManager::announce(std::set<std::int64_t> MonitoringManager::*slot, std::set<std::int64_t> ids,
                                 const Signal<std::vector<std::int64_t>>& lists)
{
    const auto list = arrayOf(ids);
    {
        std::lock_guard lock(mutex_);
        this->*slot = std::move(ids);
    }
    lists.emit(list);
}

void MonitoringManager::adoptUnits(const std::vector<std::int64_t>& ids)
{
    announceUnits({ids.begin(), ids.end()});
    announceGroups({});
}

void MonitoringManager::keepAdoptedList(const std::string& name, const std::string& value, std::uint64_t generation)
{
    std::lock_guard lock(mutex_);
    // The lists are read from this user until the poll brings the stored one up to date: a
    // switch of the list kind, or that echo of this very write, then finds the adopted list,
    // not the absent one that would release every unit.
    if (generation == generation_ && user_)
        user_->customProps[name] = value;
}

void MonitoringManager::lookUpStoredUnits(std::vector<std::int64_t> ids)
{
    if (ids.empty() || !dependencies_.movedUnitsLookup)
        return;
    // Positions alone, as a poll hands them on: a whole fleet's records, converted, would make
    // the largest transient of a sign-in just as its screens read the units too.
    dependencies_.storage->getUnitPositions(
        std::move(ids),
        [lookup = dependencies_.movedUnitsLookup](std::vector<Unit> units) { lookup->lookUp(std::move(units)); });
}

std::shared_ptr<NetworkRequestAction> MonitoringManager::subscribeSavedUnits(std::function<void()> completion)
{
    auto [list, adopt] = signInUnitList();
    const bool hasList = list.has_value();
    auto info =
        hasList ? UpdateDataFlagsRequestInfo::col(std::move(*list)) : UpdateDataFlagsRequestInfo::type(ItemTypes::unit);
    const std::uint64_t maxItems = hasList ? std::numeric_limits<std::uint64_t>::max() : allUnitsLimit;
    std::weak_ptr<MonitoringManager> weak = weak_from_this();
    const auto generation = [this] {
        std::lock_guard lock(mutex_);
        return generation_;
    }();
    return fleet::updateDataFlags(
        *dependencies_.actions, dependencies_.storage,
        ItemEventsManagementSpec{std::move(info), UpdateDataFlagsRequestMode::redefine, monitoredFlags, maxItems},
        [weak, adopt = adopt, generation,
         completion = std::move(completion)](const std::optional<std::vector<std::int64_t>>& ids) {
            auto self = weak.lock();
            // A refused or failed subscription changes nothing: the sets keep what the server has.
            if (!self || !ids || !self->isCurrent(generation)) {
                if (completion)
                    completion();
                return;
            }
            auto group = std::make_shared<DispatchGroup>();
            group->enter();
            group->enter();
            self->unsubscribeUnits(*ids, [group] { group->leave(); });
            const auto user = self->user();
            if (adopt && user) {
                updateCustomProperty(*self->dependencies_.actions, user->id, "m_monu", Json(*ids).dump(),
                                     [weak, ids = *ids, group, generation](const CustomPropertyResult& result) {
                                         std::optional<UpdatedProperty> saved;
                                         if (result.isSuccess())
                                             saved = result.value();
                                         if (auto self = weak.lock())
                                             self->workQueue_->async([weak, ids, group, generation, saved] {
                                                 if (auto self = weak.lock()) {
                                                     if (saved)
                                                         self->keepAdoptedList(saved->name, saved->value, generation);
                                                     self->adoptUnits(ids);
                                                 }
                                                 group->leave();
                                             });
                                         else
                                             group->leave();
                                     })
                    ->execute();
            } else {
                self->workQueue_->async([weak, ids = *ids, group] {
                    if (auto self = weak.lock())
                        self->adoptUnits(ids);
                    group->leave();
                });
            }
            group->notify(self->workQueue_, [weak, ids = *ids, completion] {
                auto self = weak.lock();
                if (!self) {
                    if (completion)
                        completion();
                    return;
                }
                self->lookUpStoredUnits(ids);
                updateUnits(*self->dependencies_.actions, ids, completion)->execute();
            });
        },
        "subscribeSavedUnits(completion:)");
}

std::vector<std::shared_ptr<NetworkRequestAction>>
MonitoringManager::subscribeSavedGroups(std::function<void()> completion)
{
    const auto map = monitoredGroupIdsFromUser(user());
    const auto groupIds = keysOf(map);
    const auto unitIds = membersOf(map);
    if (unitIds.empty()) {
        if (completion)
            completion();
        return {};
    }
    struct Accepted {
        std::mutex mutex;
        std::vector<std::int64_t> ids;
    };
    auto accepted = std::make_shared<Accepted>();
    auto group = std::make_shared<DispatchGroup>();
    group->enter();
    group->enter();
    std::weak_ptr<MonitoringManager> weak = weak_from_this();
    auto subscribe = fleet::updateDataFlags(
        *dependencies_.actions, dependencies_.storage,
        ItemEventsManagementSpec{UpdateDataFlagsRequestInfo::col(arrayOf(unitIds)),
                                 UpdateDataFlagsRequestMode::redefine, monitoredFlags, std::nullopt},
        [weak, accepted, group](const std::optional<std::vector<std::int64_t>>& ids) {
            if (ids) {
                {
                    std::lock_guard lock(accepted->mutex);
                    accepted->ids = *ids;
                }
                if (auto self = weak.lock())
                    self->lookUpStoredUnits(*ids);
            }
            group->leave();
        },
        "subscribeSavedGroups(completion:)");
    auto events = updateUnits(*dependencies_.actions, arrayOf(unitIds), [group] { group->leave(); });
    const auto generation = [this] {
        std::lock_guard lock(mutex_);
        return generation_;
    }();
    group->notify(workQueue_, [weak, accepted, groupIds, unitIds, generation, completion = std::move(completion)] {
        auto self = weak.lock();
        if (self && self->isCurrent(generation)) {
            std::vector<std::int64_t> ids;
            {
                std::lock_guard lock(accepted->mutex);
                ids = accepted->ids;
            }
            // Only what the server subscribed is monitored; the groups are the saved ones.
            std::set<std::int64_t> monitored(ids.begin(), ids.end());
            if (auto refused = difference(unitIds, monitored); !refused.empty())
                updateUnitsRemoving(*self->dependencies_.actions, refused)->execute();
            self->announceUnits(std::move(monitored));
            self->announceGroups(groupIds);
        }
        if (completion)
            completion();
    });
    return {std::move(subscribe), std::move(events)};
}

void MonitoringManager::unsubscribeUnits(const std::vector<std::int64_t>& keeping, std::function<void()> completion)
{
    const auto dropped = difference(monitoredUnitIds(), {keeping.begin(), keeping.end()});
    if (dropped.empty()) {
        if (completion)
            completion();
        return;
    }
    auto group = std::make_shared<DispatchGroup>();
    group->enter();
    group->enter();
    std::vector<std::shared_ptr<NetworkRequestAction>> calls{
        fleet::updateDataFlags(
            *dependencies_.actions, dependencies_.storage,
            ItemEventsManagementSpec{UpdateDataFlagsRequestInfo::col(dropped), UpdateDataFlagsRequestMode::redefine,
                                     releasedFlags, std::nullopt},
            [group](const auto&) { group->leave(); }, "unsubscribeUnits(keeping:completion:)"),
        updateUnitsRemoving(*dependencies_.actions, dropped, [group] { group->leave(); }),
    };
    group->notify(workQueue_, [completion = std::move(completion)] {
        if (completion)
            completion();
    });
    dependencies_.actions->makeBatchAction(std::move(calls), BatchRequest::BatchRequestFlag::executeAll, {})->execute();
}

void MonitoringManager::switchListType(MonitoringListType type, std::function<void()> completion)
{
    std::optional<User> current;
    {
        std::lock_guard lock(mutex_);
        if (type_ != type && user_) {
            type_ = type;
            current = user_;
        }
    }
    if (!current) {
        if (completion)
            completion();
        return;
    }
    auto [groupIds, unitIds] = savedLists(*current);
    setMonitoredItems(std::nullopt, std::move(groupIds), std::nullopt, std::move(unitIds),
                      [completion = std::move(completion)](const auto&) {
                          if (completion)
                              completion();
                      });
}

void MonitoringManager::setMonitoredItems(std::set<std::int64_t> unitIds, std::set<std::int64_t> groupIds,
                                          std::function<void()> completion)
{
    setMonitoredItems(std::nullopt, std::move(groupIds), std::nullopt, std::move(unitIds),
                      [completion = std::move(completion)](const auto&) {
                          if (completion)
                              completion();
                      });
}

void MonitoringManager::setMonitoredItems(std::optional<GroupMap> currentMap, std::set<std::int64_t> newGroupIds,
                                          std::optional<GroupMap> newMap, std::set<std::int64_t> newUnitIds,
                                          ItemsCompletion completion)
{
    std::set<std::int64_t> currentUnits, currentGroups;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        currentUnits = monitoredUnitIds_;
        currentGroups = monitoredGroupIds_;
        generation = generation_;
    }
    const auto added = difference(newUnitIds, currentUnits);
    const auto removed = difference(currentUnits, newUnitIds);
    const bool groupsChanged = newGroupIds != currentGroups;
    const bool membersChanged = !groupsChanged && currentMap && newMap && membersDiffer(*currentMap, *newMap);
    const bool announceGroupsToo = groupsChanged || membersChanged;

    if (added.empty() && removed.empty()) {
        if (announceGroupsToo)
            announceGroups(std::move(newGroupIds));
        auto waiting = endItemsChange(LoadingState::notLoaded);
        if (completion)
            completion(std::nullopt);
        if (waiting)
            userDidChange(waiting->first, waiting->second);
        return;
    }

    // What the server answered to each call.
    struct Outcome {
        std::mutex mutex;
        std::optional<std::vector<std::int64_t>> subscribed;
        bool released = false;
        std::optional<NetworkRequestError> failure;
    };
    auto outcome = std::make_shared<Outcome>();
    auto group = std::make_shared<DispatchGroup>();
    std::weak_ptr<MonitoringManager> weak = weak_from_this();
    const auto& actions = *dependencies_.actions;
    std::vector<std::shared_ptr<NetworkRequestAction>> calls;
    if (!added.empty()) {
        group->enter();
        calls.push_back(fleet::updateDataFlags(
            actions, dependencies_.storage,
            ItemEventsManagementSpec{UpdateDataFlagsRequestInfo::col(added), UpdateDataFlagsRequestMode::add,
                                     monitoredFlags, std::nullopt},
            [weak, outcome, group](const std::optional<std::vector<std::int64_t>>& ids) {
                {
                    std::lock_guard lock(outcome->mutex);
                    outcome->subscribed = ids;
                }
                if (auto self = weak.lock(); self && ids)
                    self->lookUpStoredUnits(*ids);
                group->leave();
            },
            listOperation));
        group->enter();
        calls.push_back(updateUnits(actions, added, [group] { group->leave(); }));
    }
    if (!removed.empty()) {
        group->enter();
        calls.push_back(fleet::updateDataFlags(
            actions, dependencies_.storage,
            ItemEventsManagementSpec{UpdateDataFlagsRequestInfo::col(removed), UpdateDataFlagsRequestMode::redefine,
                                     releasedFlags, std::nullopt},
            [outcome, group](const std::optional<std::vector<std::int64_t>>& ids) {
                {
                    std::lock_guard lock(outcome->mutex);
                    outcome->released = ids.has_value();
                }
                group->leave();
            },
            listOperation));
        group->enter();
        calls.push_back(updateUnitsRemoving(actions, removed, [group] { group->leave(); }));
    }
    group->enter();
    group->notify(workQueue_, [weak, outcome, generation, currentUnits, added, removed, announceGroupsToo,
                               newGroupIds = std::move(newGroupIds), completion = std::move(completion)]() mutable {
        auto self = weak.lock();
        if (!self)
            return;
        std::optional<NetworkRequestError> failure;
        std::set<std::int64_t> units = currentUnits;
        bool released = false;
        std::vector<std::int64_t> refused = added;
        {
            std::lock_guard lock(outcome->mutex);
            failure = outcome->failure;
            released = outcome->released;
            if (released)
                for (auto id : removed)
                    units.erase(id);
            if (outcome->subscribed)
                for (auto id : *outcome->subscribed)
                    if (std::binary_search(added.begin(), added.end(), id)) {
                        units.insert(id);
                        std::erase(refused, id);
                    }
        }
        // The detection registrations went through on their own: undo those of units whose
        // subscription did not change, so the server watches exactly the monitored units.
        if (!failure) {
            if (!refused.empty())
                updateUnitsRemoving(*self->dependencies_.actions, refused)->execute();
            if (!removed.empty() && !released)
                updateUnits(*self->dependencies_.actions, removed)->execute();
        }
        std::optional<std::pair<User, User>> waiting;
        if (!self->isCurrent(generation)) {
            if (completion)
                completion(failure);
            return;
        }
        if (!failure) {
            if (units != currentUnits)
                self->announceUnits(std::move(units));
            if (announceGroupsToo)
                self->announceGroups(std::move(newGroupIds));
        }
        waiting = self->endItemsChange(LoadingState::loaded);
        if (completion)
            completion(failure);
        if (waiting)
            self->userDidChange(waiting->first, waiting->second);
    });
    actions
        .makeBatchAction(std::move(calls), BatchRequest::BatchRequestFlag::executeAll,
                         [outcome, group](const std::optional<NetworkRequestError>& failure) {
                             {
                                 std::lock_guard lock(outcome->mutex);
                                 outcome->failure = failure;
                             }
                             group->leave();
                         })
        ->execute();
}

std::optional<std::pair<User, User>> MonitoringManager::endItemsChange(LoadingState state)
{
    std::lock_guard lock(mutex_);
    if (pendingUser_ && applyingUser_) {
        // The waiting change runs next, against the lists just applied.
        auto next = std::pair<User, User>{*applyingUser_, *pendingUser_};
        pendingUser_.reset();
        applyingUser_.reset();
        loadingState_ = LoadingState::notLoaded;
        return next;
    }
    applyingUser_.reset();
    loadingState_ = state;
    return std::nullopt;
}

void MonitoringManager::userDidChange(const std::optional<User>& from, const User& to)
{
    {
        std::lock_guard lock(mutex_);
        if (loadingState_ == LoadingState::loading) {
            spdlog::debug("monitored list change kept until the running one ends");
            pendingUser_ = to;
            return;
        }
        loadingState_ = LoadingState::loading;
        applyingUser_ = to;
    }
    auto [groupIds, unitIds] = savedLists(to);
    std::optional<GroupMap> oldMap;
    if (from)
        oldMap = from->monitoredGroupIds();
    setMonitoredItems(std::move(oldMap), std::move(groupIds), to.monitoredGroupIds(), std::move(unitIds), {});
    if (dependencies_.renderZonesLayer && zonesLayerSettingsChanged(from, to))
        dependencies_.renderZonesLayer(to);
}

bool MonitoringManager::zonesLayerSettingsChanged(const std::optional<User>& from, const User& to)
{
    const auto zones = [](const User& user) {
        return std::pair{user.zoneVisibilityEntries(), user.zonesVisibilityMode()};
    };
    if (!from)
        return isOne(to, "znsn") || isOne(to, "zlg") || zones(to).first || zones(to).second;
    return isOne(*from, "znsn") != isOne(to, "znsn") || isOne(*from, "zlg") != isOne(to, "zlg") ||
           zones(*from) != zones(to);
}

MonitoringManager::LoadingState MonitoringManager::loadingState() const
{
    std::lock_guard lock(mutex_);
    return loadingState_;
}

ObservationToken MonitoringManager::observeUnitsList(std::function<void(const std::vector<std::int64_t>&)> slot)
{
    return unitsListChanged_.connect(std::move(slot));
}

ObservationToken MonitoringManager::observeGroupsList(std::function<void(const std::vector<std::int64_t>&)> slot)
{
    return groupsListChanged_.connect(std::move(slot));
}

ObservationToken MonitoringManager::observeStopMonitoring(std::function<void()> slot)
{
    return monitoringStopped_.connect(std::move(slot));
}

} // namespace fleet
