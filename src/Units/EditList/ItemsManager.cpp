/*
 * Gives the editing screen its units or groups from the store, loads them from the server and
 * passes the chosen ids on to be saved. Both managers share one change handler and one way to
 * start an observation; they differ in the stored type, the search and the user properties they
 * read. An observation's token lives in a slot shared weakly with the callbacks, and a generation
 * number there settles which token may stay. Saving groups needs an extra store read, because a
 * group is saved together with its unit ids.
 */
#include "Units/EditList/ItemsManager.hpp"

#include "Monitoring/MonitoredListsProvider.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/RlmGroup.hpp"
#include "Storage/StoredItemQueries.hpp"

#include <set>

namespace fleet {
namespace {

// The change handler both managers share: the whole list in name order first, then the
// modified items of each change (indexes outside the list skipped).
template <class T>
std::function<void(const QueryCollectionChange<T>&)>
editInfoHandler(std::function<void(std::vector<EditInfo>, bool)> completion, void (*sortByName)(std::vector<T>&),
                std::function<void()> onError)
{
    return [completion = std::move(completion), sortByName,
            onError = std::move(onError)](const QueryCollectionChange<T>& change) {
        using Kind = typename QueryCollectionChange<T>::Kind;
        std::vector<EditInfo> items;
        switch (change.kind) {
        case Kind::initial: {
            // The change is const, so the sort works on a copy.
            std::vector<T> values = change.values;
            sortByName(values);
            items.reserve(values.size());
            for (const auto& value : values)
                items.push_back(EditInfo::of(value));
            return completion(std::move(items), false);
        }
        // The indexes point into the full list of values: with 3 values and modifications 1 and 7,
        // only the item at 1 is passed on. The result keeps the order of the indexes and can be
        // empty.
        case Kind::update:
            for (int index : change.modifications)
                if (index >= 0 && static_cast<std::size_t>(index) < change.values.size())
                    items.push_back(EditInfo::of(change.values[static_cast<std::size_t>(index)]));
            return completion(std::move(items), true);
        // The completion is not called for an error; the receiver keeps what it was last given.
        case Kind::error:
            onError();
            return;
        }
    };
}

// Starts an observation in the slot: its token replaces the slot's when it is still the
// newest; an error ends it.
template <class T, class Observe>
void observeInto(const std::shared_ptr<EditObservationSlot>& slot, Observe observe,
                 std::function<void(std::vector<EditInfo>, bool)> completion, void (*sortByName)(std::vector<T>&))
{
    std::uint64_t generation;
    {
        std::lock_guard lock(slot->mutex);
        // Each start takes a new number before it observes. If a second start follows while the
        // first token is still on its way, the slot is at 2 and the token carrying 1 is not
        // stored.
        generation = ++slot->generation;
    }
    // The callbacks hold the slot weakly because the slot owns the token of the very observation
    // they serve; a strong pointer could keep both alive after the manager is gone.
    std::weak_ptr<EditObservationSlot> weak = slot;
    auto swap = [weak, generation](DataStorageUpdateToken token) {
        auto held = weak.lock();
        if (!held)
            return;
        // Declared before the lock, so it is destroyed after it. The mutex is not recursive, and a
        // release that led back to this slot while it was locked would block.
        DataStorageUpdateToken replaced; // released outside the lock
        std::lock_guard lock(held->mutex);
        if (held->generation == generation) {
            replaced = std::move(held->token);
            held->token = std::move(token);
        }
    };
    // The same swap serves both ends: the token handler stores the new token, and an error puts an
    // empty one in its place.
    observe(editInfoHandler<T>(std::move(completion), sortByName, [swap] { swap({}); }), swap);
}

void perform(const ItemsManagerDependencies& dependencies, const SearchItemsSpec& spec, ItemsLoadCompletion completion)
{
    searchItems(*dependencies.actions, dependencies.storage, spec, std::move(completion))->execute();
}

} // namespace

SearchItemsSpec allUnitsSearch()
{
    SearchItemsSpec spec;
    spec.itemsType = ItemTypes::unit;
    spec.propName = "sys_name";
    spec.propValueMask = "*";
    spec.force = true;
    spec.flags = 0x400011;
    return spec;
}

SearchItemsSpec extendedUnitsSearch()
{
    SearchItemsSpec spec;
    spec.itemsType = ItemTypes::unit;
    spec.propName = "whvm";
    spec.propType = "";
    spec.propValueMask = "!null";
    spec.sortType = "";
    spec.force = true;
    spec.orLogic = 1;
    spec.flags = 0x400113;
    return spec;
}

// Starts from the units search, so a change to its property name, mask or force setting reaches
// the groups as well; only the type and the flags are replaced.
SearchItemsSpec allGroupsSearch(std::uint64_t flags)
{
    SearchItemsSpec spec = allUnitsSearch();
    spec.itemsType = ItemTypes::unitGroup;
    spec.flags = flags;
    return spec;
}

UnitsEditManager::UnitsEditManager(ItemsManagerDependencies dependencies) : dependencies_(std::move(dependencies)) {}

// The storage pointer is captured by value, so the observing call does not depend on the manager's
// fields.
void UnitsEditManager::observeStoredItems(std::function<void(std::vector<EditInfo>, bool)> completion)
{
    observeInto<Unit>(
        observation_,
        [storage = dependencies_.storage](auto onChange, TokenHandler tokenHandler) {
            observeUnitsOnStorageQueue(storage, std::nullopt, std::nullopt, std::move(onChange),
                                       std::move(tokenHandler));
        },
        std::move(completion), sortUnitsByName);
}

void UnitsEditManager::loadItems(ItemsLoadCompletion completion)
{
    perform(dependencies_, allUnitsSearch(), std::move(completion));
}

void UnitsEditManager::loadExtendedItems(ItemsLoadCompletion completion)
{
    perform(dependencies_, extendedUnitsSearch(), std::move(completion));
}

void UnitsEditManager::saveMonitoredItems(bool isMobile, std::vector<std::int64_t> ids, ListSaveCompletion completion)
{
    // The session user is asked for at the moment of the save, not kept from when the manager was
    // made.
    dependencies_.saver->saveMonitoredUnits(dependencies_.sessionUser(), ids, isMobile, std::move(completion));
}

// The mode picks the property. No user and no stored property both give an empty list, so a caller
// cannot tell them from an empty selection.
std::vector<std::int64_t> UnitsEditManager::savedItemIds(bool isMobile) const
{
    const auto user = dependencies_.lists->user();
    if (!user)
        return {};
    return user->ids(isMobile ? "m_monu" : "monu").value_or(std::vector<std::int64_t>{});
}

GroupsEditManager::GroupsEditManager(ItemsManagerDependencies dependencies) : dependencies_(std::move(dependencies)) {}

void GroupsEditManager::observeStoredItems(std::function<void(std::vector<EditInfo>, bool)> completion)
{
    observeInto<Group>(
        observation_,
        [storage = dependencies_.storage](auto onChange, TokenHandler tokenHandler) {
            observeGroupsOnStorageQueue(storage, std::nullopt, std::nullopt, std::move(onChange),
                                        std::move(tokenHandler));
        },
        std::move(completion), sortGroupsByName);
}

// Differs from the extended load only in the flags handed to the search.
void GroupsEditManager::loadItems(ItemsLoadCompletion completion)
{
    perform(dependencies_, allGroupsSearch(0x11), std::move(completion));
}

void GroupsEditManager::loadExtendedItems(ItemsLoadCompletion completion)
{
    perform(dependencies_, allGroupsSearch(0x17), std::move(completion));
}

// Reads the stored groups first, then saves a map from group id to unit ids. The completion thus
// comes after two asynchronous steps, or earlier with a store error if there is no storage or the
// read gives nothing.
void GroupsEditManager::saveMonitoredItems(bool isMobile, std::vector<std::int64_t> ids, ListSaveCompletion completion)
{
    auto storage = dependencies_.storage;
    if (!storage)
        return dispatchGroupsListSaveResultOnMain(*dependencies_.saver->mainQueue(),
                                                  EditListError::of(EditListError::Kind::store), std::move(completion));
    std::weak_ptr<EditObservationSlot> weak = observation_;
    auto saver = dependencies_.saver;
    auto sessionUser = dependencies_.sessionUser;
    storage->read<std::optional<std::vector<Group>>>(
        [](const Store& store) -> std::optional<std::vector<Group>> {
            // Copies the objects into plain values inside the read, so the second callback works
            // without the store.
            std::vector<Group> groups;
            for (const auto& object : store.objects(RlmGroup::className))
                groups.push_back(RlmGroup::toGroup(object));
            return groups;
        },
        [weak, saver, sessionUser, isMobile, ids = std::move(ids),
         completion = std::move(completion)](std::optional<std::vector<Group>> groups) {
            if (!weak.lock())
                return; // the manager is gone: nothing is saved
            // Only a missing result is a failure. An empty vector goes on and saves an empty map.
            if (!groups)
                return dispatchGroupsListSaveResultOnMain(*saver->mainQueue(),
                                                          EditListError::of(EditListError::Kind::store), completion);
            // Ids without a stored group are left out: with 3 and 9 wanted and only 3 stored with
            // units 10 and 11, the map holds 3 with 10 and 11.
            const std::set<std::int64_t> wanted(ids.begin(), ids.end());
            std::map<std::int64_t, std::vector<std::int64_t>> unitIdsByGroupId;
            for (const auto& group : *groups)
                if (wanted.count(group.id))
                    unitIdsByGroupId[group.id] = group.unitIds;
            // The user is asked for here, after the read, so it is the one signed in when the save
            // starts.
            saver->saveMonitoredGroups(sessionUser(), unitIdsByGroupId, isMobile, completion);
        });
}

// Only the keys of the parsed property matter here, the group ids; the unit ids under them are
// ignored. The map yields them in ascending order, each once.
std::vector<std::int64_t> GroupsEditManager::savedItemIds(bool isMobile) const
{
    const auto user = dependencies_.lists->user();
    if (!user)
        return {};
    std::vector<std::int64_t> ids;
    for (const auto& [groupId, members] : user->parsedIdsProperty(isMobile ? "m_mongr" : "mongr")
                                              .value_or(std::map<std::int64_t, std::vector<std::int64_t>>{}))
        ids.push_back(groupId);
    return ids;
}

} // namespace fleet
