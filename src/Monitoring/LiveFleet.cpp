/*
 * Turns the stored units and groups of the monitored lists into immutable snapshots and hands them
 * to subscribers with what changed. An announced list enters through follow(), which opens a store
 * observation; deliveries reach didChange() on the result thread, build() derives the next
 * snapshot from `built_`, and publish() swaps `published_` and calls listeners on the main queue.
 * The mutex guards the followed lists, the counters and `published_`; `built_` and `entries_` each
 * stay on one thread and are not locked. A generation number per kind lets late deliveries for a
 * replaced list be dropped.
 */
#include "Monitoring/LiveFleet.hpp"

#include "Monitoring/MonitoredListsProvider.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/RlmGroup.hpp"
#include "Storage/RlmUnit.hpp"
#include "Storage/StoredItemQueries.hpp"
#include "Storage/StoredNameOrder.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <numeric>

namespace fleet {

namespace {

// Binary search, so `byId` must be ascending by id and hold no null. `at` is written only when the
// id is found; callers use it to index the arrays that run parallel to `byId`. The returned
// pointer does not own the item and lives as long as some snapshot holds it.
template <class T>
const T* findById(const std::vector<std::shared_ptr<const T>>& byId, std::int64_t id, std::size_t* at = nullptr)
{
    auto found =
        std::lower_bound(byId.begin(), byId.end(), id,
                         [](const std::shared_ptr<const T>& item, std::int64_t key) { return item->id < key; });
    if (found == byId.end() || (*found)->id != id)
        return nullptr;
    if (at)
        *at = static_cast<std::size_t>(found - byId.begin());
    return found->get();
}

// The shared-storage test comes first because it settles the usual unchanged case without walking
// the lists. An absent list and a present but empty one count as different. The comparison goes by
// position, so the same parameters in another order differ too.
bool sameParams(const SharedOptional<std::vector<MessageParam>>& a, const SharedOptional<std::vector<MessageParam>>& b)
{
    if (a.sharesWith(b))
        return true;
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    // A parameter's equality is its name's; its value and time count here.
    return std::equal(a->begin(), a->end(), b->begin(), b->end(), [](const MessageParam& x, const MessageParam& y) {
        return x.name == y.name && x.value == y.value && x.time == y.time;
    });
}

// Compares in the same steps as sameParams(): shared storage, presence, then element by element in
// order. [A, B] against [B, A] is therefore a change of the commands key.
bool sameCommands(const SharedOptional<std::vector<Command>>& a, const SharedOptional<std::vector<Command>>& b)
{
    if (a.sharesWith(b))
        return true;
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    return std::equal(a->begin(), a->end(), b->begin(), b->end(), [](const Command& x, const Command& y) {
        return x.name == y.name && x.accessLevel == y.accessLevel && x.linkType == y.linkType &&
               x.commandType == y.commandType && x.params == y.params;
    });
}

bool sameGeofences(const SharedOptional<std::vector<Geofence>>& a, const SharedOptional<std::vector<Geofence>>& b)
{
    if (a.sharesWith(b))
        return true;
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    return std::equal(a->begin(), a->end(), b->begin(), b->end(), [](const Geofence& x, const Geofence& y) {
        return x.uniqueId == y.uniqueId && x.name == y.name && x.color == y.color && x.imagePath == y.imagePath;
    });
}

// After the shared and presence tests the trips are compared field by field, with exact equality
// for the coordinates and distance. A difference in a field that is not listed here does not count
// as a change of the trip.
bool sameTrip(const SharedOptional<Trip>& a, const SharedOptional<Trip>& b)
{
    if (a.sharesWith(b))
        return true;
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    return a->unitId == b->unitId && a->state == b->state && a->timeFrom == b->timeFrom && a->timeTo == b->timeTo &&
           a->fromX == b->fromX && a->fromY == b->fromY && a->toX == b->toX && a->toY == b->toY &&
           a->distance == b->distance && a->formatDistance == b->formatDistance &&
           a->formatAvgSpeed == b->formatAvgSpeed && a->maxSpeed == b->maxSpeed;
}

// Sorts the items of `byId` by name and gives their places; equal names by the smaller id.
template <class T>
void sortByName(const std::vector<std::shared_ptr<const T>>& byId, std::vector<std::shared_ptr<const T>>& byName,
                std::vector<std::uint32_t>& places)
{
    // Names are folded once per item, since the sort looks at each key several times. `keys` is
    // indexed like `byId` and stays put; only the index list `order` is sorted.
    std::vector<FoldedName> keys;
    keys.reserve(byId.size());
    for (const auto& item : byId)
        keys.push_back(foldName(item->name));
    std::vector<std::uint32_t> order(byId.size());
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    // Ids are ascending, so a stable sort keeps equal names by id.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return compareFoldedNames(keys[a], keys[b]) < 0; });
    byName.clear();
    byName.reserve(order.size());
    places.assign(order.size(), 0);
    // Writes the order and its inverse in one pass. With ids 3, 5, 9 named "Truck 10", "Truck 2",
    // "Alpha", `order` is 2, 1, 0, so `byName` holds ids 9, 5, 3 and `places` is 2, 1, 0: unit 3,
    // first by id, stands at place 2 by name.
    for (std::uint32_t index : order) {
        places[index] = static_cast<std::uint32_t>(byName.size());
        byName.push_back(byId[index]);
    }
}

// What merge() found for one kind of item. The id lists come out ascending because the walk goes
// up by id, and FleetChange::touchesUnit() relies on that for its binary searches. `keys` is the
// union over `changed`; `renamed` tells take() that the old name order can no longer be used.
template <class Key>
struct Changes {
    std::vector<std::int64_t> added, removed;
    std::vector<std::pair<std::int64_t, ChangeKeySet<Key>>> changed;
    ChangeKeySet<Key> keys;
    bool renamed = false;
};

// Walks the two id-sorted lists together. With `reuse`, an item of `to` whose value equals the
// one of `from` is replaced by that one, so that identity stays the same as value.
template <class T, class Key, class Compare>
Changes<Key> merge(const std::vector<std::shared_ptr<const T>>& from, std::vector<std::shared_ptr<const T>>& to,
                   Compare compare, bool reuse, Key nameKey)
{
    // Both lists must be ascending by id. From 1, 2, 4 to 2, 3, 4: 1 is below 2 and goes to
    // `removed`, 2 meets 2 and is compared, 3 is below 4 and goes to `added`, 4 meets 4. When one
    // list runs out, the rest of the other is all removed or all added.
    Changes<Key> changes;
    std::size_t i = 0, j = 0;
    while (i < from.size() || j < to.size()) {
        if (j == to.size() || (i < from.size() && from[i]->id < to[j]->id)) {
            changes.removed.push_back(from[i++]->id);
        } else if (i == from.size() || to[j]->id < from[i]->id) {
            changes.added.push_back(to[j++]->id);
        } else {
            // Equal pointers mean an unchanged immutable item, so the costly comparison by value
            // runs only for items that were read or updated anew.
            if (from[i] != to[j]) {
                const auto difference = compare(*from[i], *to[j]);
                // `differs` decides, not the key set: an item may differ only in values that have
                // no key, and it must then still be reported, with empty keys.
                if (!difference.differs) {
                    if (reuse)
                        to[j] = from[i];
                } else {
                    changes.changed.emplace_back(to[j]->id, difference.keys);
                    changes.keys |= difference.keys;
                    changes.renamed = changes.renamed || difference.keys.contains(nameKey);
                }
            }
            ++i;
            ++j;
        }
    }
    return changes;
}

template <class T>
bool sameOrder(const std::vector<std::shared_ptr<const T>>& a, const std::vector<std::shared_ptr<const T>>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x->id == y->id; });
}

// Moves the merge result into the units' half of the change. The reordered, load and list flags
// are not set here; take(), build() or fleetChange() supply them.
void fillUnits(FleetChange& change, Changes<Unit::Observed> units)
{
    change.addedUnits = std::move(units.added);
    change.removedUnits = std::move(units.removed);
    change.changedUnits.reserve(units.changed.size());
    for (const auto& [id, keys] : units.changed)
        change.changedUnits.push_back({id, keys});
    change.unitKeys = units.keys;
}

void fillGroups(FleetChange& change, Changes<Group::Observed> groups)
{
    change.addedGroups = std::move(groups.added);
    change.removedGroups = std::move(groups.removed);
    for (const auto& [id, keys] : groups.changed)
        change.changedGroups.push_back({id, keys});
    change.groupKeys = groups.keys;
}

} // namespace

// Builds a snapshot's lists on the result thread.
struct FleetSnapshotBuilder {
    // The units (groups) of a delivery as those of `next`, the rest as in `previous`.
    static void takeUnits(std::vector<FleetUnit> units, const FleetSnapshot& previous, FleetSnapshot& next,
                          FleetChange& change);
    static void takeGroups(std::vector<FleetGroup> groups, const FleetSnapshot& previous, FleetSnapshot& next,
                           FleetChange& change);
    // The lists the units (groups) of `next` were read for.
    static void setMonitoredUnitIds(FleetSnapshot& next, std::vector<std::int64_t> ids)
    {
        next.monitoredUnitIds_ = std::move(ids);
    }
    static void setMonitoredGroupIds(FleetSnapshot& next, std::vector<std::int64_t> ids)
    {
        next.monitoredGroupIds_ = std::move(ids);
    }

    // Takes the items of a delivery as the new units of `next`, reusing `previous`'s order when
    // no unit joined, left or was renamed. Gives the units' part of the change.
    template <class T, class Key, class Compare>
    static Changes<Key>
    take(std::vector<std::shared_ptr<const T>> items, const std::vector<std::shared_ptr<const T>>& previousById,
         const std::vector<std::shared_ptr<const T>>& previousByName, const std::vector<std::uint32_t>& previousPlaces,
         std::vector<std::shared_ptr<const T>>& byId, std::vector<std::shared_ptr<const T>>& byName,
         std::vector<std::uint32_t>& places, Compare compare, Key nameKey, bool& reordered)
    {
        // Nulls go first, as the sort, the merge and the look-ups all read `id` through the
        // pointer.
        std::erase(items, nullptr);
        // The store query already asks for id order, so the check usually saves the sort;
        // FleetSnapshot::of() accepts items in any order.
        if (!std::is_sorted(items.begin(), items.end(), [](const auto& a, const auto& b) { return a->id < b->id; }))
            std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a->id < b->id; });
        // Must run before `items` is moved into `byId`: with reuse on, it puts the previous
        // pointer back wherever the value is the same, and the new lists then share those items.
        auto changes = merge(previousById, items, compare, true, nameKey);
        byId = std::move(items);
        // The same ids in the same order with the same names give the same name order, so the old
        // places stay valid index for index. `byName` is still refilled, because changed items
        // have new pointers: with places 2, 1, 0 the item at index 0 goes to name place 2.
        if (changes.added.empty() && changes.removed.empty() && !changes.renamed) {
            places = previousPlaces;
            byName.assign(byId.size(), nullptr);
            for (std::size_t k = 0; k < byId.size(); ++k)
                byName[places[k]] = byId[k];
            reordered = false;
        } else {
            sortByName(byId, byName, places);
            // A rename need not move anything, so the flag comes from comparing the ids in both
            // orders. "Truck 2" renamed to "Truck 3" between "Alpha" and "Truck 10" keeps its
            // place and leaves `reordered` false.
            reordered = !sameOrder(previousByName, byName);
        }
        return changes;
    }
};

// Runs the builder twice against an empty fleet: units first, which marks the snapshot loaded,
// then groups, which carry that mark over. The change is thrown away, and the monitored id lists
// stay empty.
std::shared_ptr<const FleetSnapshot> FleetSnapshot::of(std::vector<FleetUnit> units, std::vector<FleetGroup> groups,
                                                       std::uint64_t version)
{
    const FleetSnapshot empty;
    auto snapshot = std::make_shared<FleetSnapshot>();
    FleetChange change;
    FleetSnapshotBuilder::takeUnits(std::move(units), empty, *snapshot, change);
    // takeGroups() reads `previous` while it writes `next`, so the two must be different objects.
    // The copy costs pointers, not units.
    FleetSnapshot withUnits = *snapshot;
    FleetSnapshotBuilder::takeGroups(std::move(groups), withUnits, *snapshot, change);
    snapshot->version_ = version;
    return snapshot;
}

const Unit* FleetSnapshot::unit(std::int64_t id) const
{
    return findById(unitsById_, id);
}

FleetUnit FleetSnapshot::sharedUnit(std::int64_t id) const
{
    std::size_t at = 0;
    // The condition runs first and sets `at`, so the index is read only after a hit.
    return findById(unitsById_, id, &at) ? unitsById_[at] : nullptr;
}

const Group* FleetSnapshot::group(std::int64_t id) const
{
    return findById(groupsById_, id);
}

FleetGroup FleetSnapshot::sharedGroup(std::int64_t id) const
{
    std::size_t at = 0;
    return findById(groupsById_, id, &at) ? groupsById_[at] : nullptr;
}

// Two steps: the search gives the index by id, and the parallel array turns it into the place by
// name. No scan of the name order is needed.
std::optional<std::size_t> FleetSnapshot::unitPosition(std::int64_t id) const
{
    std::size_t at = 0;
    if (!findById(unitsById_, id, &at))
        return std::nullopt;
    return unitNamePlace_[at];
}

std::optional<std::size_t> FleetSnapshot::groupPosition(std::int64_t id) const
{
    std::size_t at = 0;
    if (!findById(groupsById_, id, &at))
        return std::nullopt;
    return groupNamePlace_[at];
}

// One binary search per id. An id given twice yields its unit twice: for 5, 9, 5 with 9 not held,
// the result is unit 5 two times.
std::vector<FleetUnit> FleetSnapshot::unitsWithIds(std::span<const std::int64_t> ids) const
{
    std::vector<FleetUnit> found;
    found.reserve(ids.size());
    for (std::int64_t id : ids)
        if (auto unit = sharedUnit(id))
            found.push_back(std::move(unit));
    return found;
}

// A linear pass over the name order, which is why the result needs no sorting.
std::vector<FleetUnit> FleetSnapshot::unitsMatching(const NameSearchTerm& term) const
{
    std::vector<FleetUnit> found;
    for (const auto& unit : unitsByName_)
        if (term.matches(unit->name))
            found.push_back(unit);
    return found;
}

// The key unions are not looked at, as they can hold something only when the changed lists do.
// build() drops a snapshot whose change is empty, so a new kind of difference must be added here
// or it is never published on its own.
bool FleetChange::empty() const
{
    return addedUnits.empty() && removedUnits.empty() && changedUnits.empty() && addedGroups.empty() &&
           removedGroups.empty() && changedGroups.empty() && !unitsReordered && !groupsReordered && !loadChanged &&
           !monitoredListsChanged;
}

// Searches the sorted id lists, added units first; an added unit counts whatever keys are asked
// for, and a removed one does not count. If unit 7 changed only in its last update time, its keys
// are empty: without keys the answer is true, with the position key it is false.
bool FleetChange::touchesUnit(std::int64_t id, std::optional<UnitKeys> keys) const
{
    if (std::binary_search(addedUnits.begin(), addedUnits.end(), id))
        return true;
    auto found = std::lower_bound(changedUnits.begin(), changedUnits.end(), id,
                                  [](const ChangedUnit& unit, std::int64_t key) { return unit.id < key; });
    if (found == changedUnits.end() || found->id != id)
        return false;
    return !keys || found->keys.intersects(*keys);
}

// Decides both what listeners are told and whether the old object is kept. A value compared
// neither by a key nor in `differs` is invisible: when nothing else changed, merge() puts the old
// unit back and the new value never reaches a snapshot. New fields of a unit that screens depend
// on belong in one of the two.
UnitDifference compareUnits(const Unit& a, const Unit& b)
{
    using K = Unit::Observed;
    UnitDifference difference;
    auto mark = [&](bool same, K key) {
        if (!same)
            difference.keys.insert(key);
    };
    mark(a.name == b.name, K::name);
    mark(a.imageInfo == b.imageInfo, K::imageInfo);
    mark(a.position == b.position, K::position);
    mark(a.sensors == b.sensors, K::sensors);
    mark(a.counter == b.counter, K::counter);
    mark(sameParams(a.messageParams, b.messageParams), K::messageParams);
    mark(a.customProps == b.customProps, K::customProps);
    mark(sameCommands(a.commands, b.commands), K::commands);
    mark(a.lastAddress == b.lastAddress, K::lastAddress);
    mark(sameGeofences(a.lastGeofences, b.lastGeofences), K::lastGeofences);
    mark(a.ignitionState == b.ignitionState, K::ignitionState);
    mark(sameTrip(a.trip, b.trip), K::trip);
    // These values have no key of their own. They still make the unit count as changed, so a new
    // snapshot carries them.
    difference.differs = !difference.keys.empty() || a.vpProps != b.vpProps || a.measureUnits != b.measureUnits ||
                         a.isConnected != b.isConnected || a.lastUpdateTime != b.lastUpdateTime || a.flags != b.flags ||
                         a.drivers != b.drivers || a.trailers != b.trailers || a.videoSettings != b.videoSettings ||
                         a.uacl != b.uacl || a.hw != b.hw || a.phone != b.phone || a.phone2 != b.phone2 ||
                         a.uid != b.uid || a.fields != b.fields || a.adminFields != b.adminFields ||
                         a.profileFields != b.profileFields;
    return difference;
}

// Works like compareUnits(). The custom properties and access rights have no key here, so a
// difference in them alone gives `differs` with empty keys.
GroupDifference compareGroups(const Group& a, const Group& b)
{
    using K = Group::Observed;
    GroupDifference difference;
    if (a.name != b.name)
        difference.keys.insert(K::name);
    if (a.unitIds != b.unitIds)
        difference.keys.insert(K::unitIds);
    if (a.imageInfo != b.imageInfo)
        difference.keys.insert(K::imageInfo);
    difference.differs = !difference.keys.empty() || a.customProps != b.customProps || a.uacl != b.uacl;
    return difference;
}

FleetChange fleetChange(const FleetSnapshot& from, const FleetSnapshot& to)
{
    FleetChange change;
    // Copies of the pointer lists, because merge() takes its second list as writable; with reuse
    // off it leaves them as they are.
    auto units = to.unitsById();
    auto groups = to.groupsById();
    fillUnits(change, merge(from.unitsById(), units, compareUnits, false, Unit::Observed::name));
    fillGroups(change, merge(from.groupsById(), groups, compareGroups, false, Group::Observed::name));
    change.unitsReordered = !sameOrder(from.units(), to.units());
    change.groupsReordered = !sameOrder(from.groups(), to.groups());
    change.loadChanged = from.isLoaded() != to.isLoaded();
    change.monitoredListsChanged =
        from.monitoredUnitIds() != to.monitoredUnitIds() || from.monitoredGroupIds() != to.monitoredGroupIds();
    return change;
}

// A subscription as the fleet holds it; main queue only.
struct FleetSubscription::Entry {
    Listener listener;
    // Cleared by pause() and reset(). publish() tests it right before each call, so a listener can
    // silence another one that was still to come in the same round.
    bool active = true;
    // The base of the next change this listener hears. subscribe() sets it, so it is not null for
    // an entry the fleet holds; a paused entry keeps its old snapshot alive through it.
    std::shared_ptr<const FleetSnapshot> delivered;
};

FleetSubscription::FleetSubscription(std::weak_ptr<LiveFleet> fleet, std::shared_ptr<Entry> entry)
    : fleet_(std::move(fleet)), entry_(std::move(entry))
{
}

FleetSubscription::~FleetSubscription()
{
    reset();
}

FleetSubscription::FleetSubscription(FleetSubscription&& other) noexcept
    : fleet_(std::move(other.fleet_)), entry_(std::move(other.entry_))
{
}

FleetSubscription& FleetSubscription::operator=(FleetSubscription&& other) noexcept
{
    if (this != &other) {
        // The subscription held so far must end before its entry is overwritten, or it would stay
        // in the fleet's list and go on being called. The self test above keeps a self-assignment
        // from ending it.
        reset();
        fleet_ = std::move(other.fleet_);
        entry_ = std::move(other.entry_);
    }
    return *this;
}

void FleetSubscription::pause()
{
    if (entry_)
        entry_->active = false;
}

// Because `delivered` stayed where the pause left it, the missed changes arrive as one. Paused at
// version 3 and resumed at version 5, the listener gets a single change from 3 to 5, or no call if
// nothing was published meanwhile.
void FleetSubscription::resume()
{
    if (!entry_ || entry_->active)
        return;
    entry_->active = true;
    if (auto fleet = fleet_.lock())
        fleet->deliver(*entry_, fleet->snapshot(), nullptr);
}

bool FleetSubscription::isActive() const
{
    return entry_ && entry_->active;
}

std::shared_ptr<const FleetSnapshot> FleetSubscription::snapshot() const
{
    // An empty or ended subscription answers with a fresh, not loaded fleet, so callers need no
    // null check.
    return entry_ ? entry_->delivered : std::make_shared<const FleetSnapshot>();
}

void FleetSubscription::reset()
{
    // Emptying `entry_` first makes a second reset, such as the destructor's, do nothing.
    auto entry = std::exchange(entry_, nullptr);
    if (!entry)
        return;
    // publish() may be walking its own copy of the list, from which remove() cannot take this
    // entry; the cleared flag is what makes it skip the entry there.
    entry->active = false;
    if (auto fleet = fleet_.lock())
        fleet->remove(entry.get());
}

// Observing needs weak_from_this(), which works only once a shared_ptr owns the object. That is
// why start() is called here and not from the constructor.
std::shared_ptr<LiveFleet> LiveFleet::make(LiveFleetDependencies dependencies)
{
    std::shared_ptr<LiveFleet> fleet(new LiveFleet(std::move(dependencies)));
    fleet->start();
    return fleet;
}

LiveFleet::LiveFleet(LiveFleetDependencies dependencies) : dependencies_(std::move(dependencies)) {}

LiveFleet::~LiveFleet() = default;

void LiveFleet::start()
{
    // Without a lists provider nothing is followed, and the fleet stays empty and not loaded.
    if (!dependencies_.lists)
        return;
    // The callbacks hold the fleet weakly, so an observation whose token the fleet owns does not
    // keep the fleet itself alive.
    std::weak_ptr<LiveFleet> weak = weak_from_this();
    unitsListToken_ = dependencies_.lists->observeUnitsList([weak](const std::vector<std::int64_t>& ids) {
        if (auto self = weak.lock())
            self->follow<Unit>(&LiveFleet::units_, ids, std::nullopt);
    });
    groupsListToken_ = dependencies_.lists->observeGroupsList([weak](const std::vector<std::int64_t>& ids) {
        if (auto self = weak.lock())
            self->follow<Group>(&LiveFleet::groups_, ids, std::nullopt);
    });
    stopToken_ = dependencies_.lists->observeStopMonitoring([weak] {
        if (auto self = weak.lock())
            self->stop();
    });
    // An announcement may land between reading the current list and observing it; the list
    // it brings is the newer one, so the read one is then dropped.
    std::uint64_t readAt = 0;
    {
        std::lock_guard lock(mutex_);
        readAt = announcements_;
    }
    const auto units = dependencies_.lists->monitoredUnitIds();
    const auto groups = dependencies_.lists->monitoredGroupIds();
    // An empty list is followed too: the fleet of no units is read at once.
    follow<Unit>(&LiveFleet::units_, {units.begin(), units.end()}, readAt);
    follow<Group>(&LiveFleet::groups_, {groups.begin(), groups.end()}, std::nullopt);
}

// The lock covers the copy of the pointer, which publish() may be replacing at that moment. The
// snapshot behind it is immutable and is read without a lock.
std::shared_ptr<const FleetSnapshot> LiveFleet::snapshot() const
{
    std::lock_guard lock(mutex_);
    return published_;
}

std::uint64_t LiveFleet::observationCount() const
{
    std::lock_guard lock(mutex_);
    return observations_;
}

// How the fleet reads each kind of item it follows.
template <class T>
struct FleetKind;

template <>
struct FleetKind<Unit> {
    static constexpr const char* className = RlmUnit::className;
    static constexpr const char* name = "units";
    static FleetUnit convert(const ObjectRead& read, const Store& store)
    {
        return std::make_shared<const Unit>(RlmUnit::readUnit(read, store));
    }
    // A unit of which only the moving state was written is copied with the new state; the
    // snapshots that hold the old one keep it as it was.
    static void update(FleetUnit& unit, const ObjectRead& read)
    {
        auto moved = std::make_shared<Unit>(*unit);
        RlmUnit::readMovingState(*moved, read);
        unit = std::move(moved);
    }
    // Tells follow() whether to give the store an updater. Groups pass none.
    static constexpr bool updates = true;
};

template <>
struct FleetKind<Group> {
    static constexpr const char* className = RlmGroup::className;
    static constexpr const char* name = "groups";
    static FleetGroup convert(const ObjectRead& read, const Store&)
    {
        return std::make_shared<const Group>(RlmGroup::toGroup(read.object()));
    }
    // Has no effect, yet must exist: follow() names `update` in an ordinary conditional
    // expression, which is compiled for both kinds.
    static void update(FleetGroup&, const ObjectRead&) {}
    static constexpr bool updates = false;
};

// Carries the groups' half over unchanged and rebuilds the units' half from the delivery. The
// monitored unit ids are not set, so didChange() has to call setMonitoredUnitIds() afterwards.
// Reading units is what makes the fleet loaded, even when there are none.
void FleetSnapshotBuilder::takeUnits(std::vector<FleetUnit> units, const FleetSnapshot& previous, FleetSnapshot& next,
                                     FleetChange& change)
{
    next.groupsById_ = previous.groupsById_;
    next.groupsByName_ = previous.groupsByName_;
    next.groupNamePlace_ = previous.groupNamePlace_;
    next.monitoredGroupIds_ = previous.monitoredGroupIds_;
    next.loaded_ = true;
    fillUnits(change, take(std::move(units), previous.unitsById_, previous.unitsByName_, previous.unitNamePlace_,
                           next.unitsById_, next.unitsByName_, next.unitNamePlace_, compareUnits, Unit::Observed::name,
                           change.unitsReordered));
}

void FleetSnapshotBuilder::takeGroups(std::vector<FleetGroup> groups, const FleetSnapshot& previous,
                                      FleetSnapshot& next, FleetChange& change)
{
    next.unitsById_ = previous.unitsById_;
    next.unitsByName_ = previous.unitsByName_;
    next.unitNamePlace_ = previous.unitNamePlace_;
    next.monitoredUnitIds_ = previous.monitoredUnitIds_;
    // Groups alone do not load the fleet: if they arrive before the first units, the snapshot
    // holds them and still says not loaded.
    next.loaded_ = previous.loaded_;
    fillGroups(change, take(std::move(groups), previous.groupsById_, previous.groupsByName_, previous.groupNamePlace_,
                            next.groupsById_, next.groupsByName_, next.groupNamePlace_, compareGroups,
                            Group::Observed::name, change.groupsReordered));
}

template <class T>
void LiveFleet::follow(Followed LiveFleet::*part, std::vector<std::int64_t> ids, std::optional<std::uint64_t> readAt)
{
    // Sorted and without duplicates, the list can be compared with the one already followed: 7, 3,
    // 7 and 3, 7 both become 3, 7.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    const bool isUnits = part == &LiveFleet::units_;
    std::uint64_t generation = 0;
    DataStorageUpdateToken old;
    {
        std::lock_guard lock(mutex_);
        if (isUnits) {
            // A call with `readAt` comes from start(). If the count has moved since, a newer list
            // or a stop was heard, and the list read earlier must not replace it.
            if (readAt && *readAt != announcements_)
                return;
            if (!readAt)
                ++announcements_;
        }
        Followed& followed = this->*part;
        // The same list again keeps the running observation. `ids` without a value equals no list,
        // not even an empty one, so the first empty list passes and so does any list after stop()
        // or an error.
        if (followed.ids == ids)
            return;
        followed.ids = ids;
        // From here on, deliveries and tokens of the earlier observation carry an outdated number
        // and are discarded.
        generation = ++followed.generation;
        old = std::exchange(followed.token, {});
        if (isUnits && !ids.empty())
            ++observations_;
    }
    // Ended after the lock is released, for the reason given in stop(): the wait must not happen
    // while holding a mutex that the store's callbacks also take.
    old.reset();
    std::weak_ptr<LiveFleet> weak = weak_from_this();
    auto storage = dependencies_.storage.lock();
    // Shared by the callbacks, so a delivery does not copy the list; the ids travel with the
    // observation they belong to and end up in its snapshot.
    auto followed = std::make_shared<const std::vector<std::int64_t>>(ids);
    if (ids.empty() || !storage) {
        // Nothing to read: the fleet of an empty list is loaded at once, in the order of the
        // store's deliveries.
        DataStorage::resultThread()->async([weak, part, generation, followed] {
            if (auto self = weak.lock())
                self->didChange<T>(part, generation, followed, {});
        });
        return;
    }
    Query query;
    // Asks for the order that take() expects, which then has only to check it.
    query.whereIn("id", ids);
    query.sortedBy("id");
    using Value = std::shared_ptr<const T>;
    storage->observeCollection<Value>(
        FleetKind<T>::className, std::move(query), FleetKind<T>::convert,
        FleetKind<T>::updates ? std::function<void(Value&, const ObjectRead&)>(FleetKind<T>::update) : nullptr,
        [weak, part, generation, followed](const QueryCollectionChange<Value>& change) {
            if (auto self = weak.lock())
                self->didChange<T>(part, generation, followed, change);
        },
        [weak, part, generation](DataStorageUpdateToken token) {
            auto self = weak.lock();
            if (!self)
                return;
            // Declared before the lock, so it is destroyed after the lock is released. Whichever
            // token ends up here is thus ended without holding the mutex.
            DataStorageUpdateToken replaced;
            std::lock_guard lock(self->mutex_);
            Followed& followed = self.get()->*part;
            if (generation == followed.generation)
                replaced = std::exchange(followed.token, std::move(token));
            else
                replaced = std::move(token); // a newer observation took its place
        });
}

template <class T>
void LiveFleet::didChange(Followed LiveFleet::*part, std::uint64_t generation,
                          const std::shared_ptr<const std::vector<std::int64_t>>& ids,
                          const QueryCollectionChange<std::shared_ptr<const T>>& change)
{
    {
        // The lock covers only the comparison. build() runs without it and needs none, as it
        // touches `built_` on the result thread.
        std::lock_guard lock(mutex_);
        if (generation != (this->*part).generation)
            return;
    }
    if (change.kind == QueryCollectionChange<std::shared_ptr<const T>>::Kind::error) {
        spdlog::error("The live fleet's observation of {} failed: {}", FleetKind<T>::name, change.error);
        // Also declared before the lock, so the failed observation's token goes after the unlock.
        // The last snapshot stays published; with `ids` cleared, the next announcement of even the
        // same list opens a new observation.
        DataStorageUpdateToken old;
        std::lock_guard lock(mutex_);
        Followed& followed = this->*part;
        ++followed.generation;
        followed.ids.reset();
        old = std::exchange(followed.token, {});
        return;
    }
    build([&](FleetSnapshot& next, FleetChange& fleetChange) {
        if constexpr (std::is_same_v<T, Unit>) {
            // `change.values` is copied as a list of pointers, since taking it sorts it and swaps
            // in reused items. `*built_` is the base rather than the published snapshot, which may
            // lag behind on the main queue.
            FleetSnapshotBuilder::takeUnits(change.values, *built_, next, fleetChange);
            FleetSnapshotBuilder::setMonitoredUnitIds(next, *ids);
        } else {
            FleetSnapshotBuilder::takeGroups(change.values, *built_, next, fleetChange);
            FleetSnapshotBuilder::setMonitoredGroupIds(next, *ids);
        }
    });
}

void LiveFleet::stop()
{
    DataStorageUpdateToken units, groups;
    std::uint64_t unitsGeneration = 0, groupsGeneration = 0;
    {
        std::lock_guard lock(mutex_);
        // Counts as an announcement, so that a list start() read before the stop is not followed
        // after it.
        ++announcements_;
        unitsGeneration = ++units_.generation;
        groupsGeneration = ++groups_.generation;
        units_.ids.reset();
        groups_.ids.reset();
        units = std::exchange(units_.token, {});
        groups = std::exchange(groups_.token, {});
    }
    // Released outside the lock: ending an observation waits for the store's thread.
    units.reset();
    groups.reset();
    std::weak_ptr<LiveFleet> weak = weak_from_this();
    // Clearing goes through the result thread because `built_` may be touched only there, and so
    // lines up with the deliveries.
    DataStorage::resultThread()->async([weak, unitsGeneration, groupsGeneration] {
        auto self = weak.lock();
        if (!self)
            return;
        {
            std::lock_guard lock(self->mutex_);
            // If either kind was followed again before this ran, the fleet is not cleared.
            if (unitsGeneration != self->units_.generation || groupsGeneration != self->groups_.generation)
                return;
        }
        self->build([&](FleetSnapshot& next, FleetChange& change) {
            next = FleetSnapshot();
            // Compares with the empty fleet, so each unit and group held until now is reported as
            // removed. build() then fills in the load and list flags itself.
            change = fleetChange(*self->built_, next);
        });
    });
}

// `edit` fills a blank snapshot and its change, reading `built_` as the base. The load and list
// flags are worked out afterwards, before the test for emptiness: a new list whose stored units
// are the same is still published, as its ids differ.
void LiveFleet::build(const std::function<void(FleetSnapshot& next, FleetChange& change)>& edit)
{
    auto next = std::make_shared<FleetSnapshot>();
    auto change = std::make_shared<FleetChange>();
    edit(*next, *change);
    change->loadChanged = built_->loaded_ != next->loaded_;
    change->monitoredListsChanged =
        built_->monitoredUnitIds_ != next->monitoredUnitIds_ || built_->monitoredGroupIds_ != next->monitoredGroupIds_;
    if (change->empty())
        return;
    // The version grows only for snapshots that are published; a delivery that changes nothing
    // leaves both it and `built_` alone.
    next->version_ = built_->version_ + 1;
    built_ = next;
    std::weak_ptr<LiveFleet> weak = weak_from_this();
    dependencies_.mainQueue->async([weak, next = std::shared_ptr<const FleetSnapshot>(next), change] {
        if (auto self = weak.lock())
            self->publish(next, change);
    });
}

void LiveFleet::publish(std::shared_ptr<const FleetSnapshot> snapshot, std::shared_ptr<const FleetChange> change)
{
    std::shared_ptr<const FleetSnapshot> previous;
    {
        std::lock_guard lock(mutex_);
        // The swap comes before any listener runs and the lock ends with it, so a listener may
        // call snapshot() or subscribe() and gets the new state. A subscription made during the
        // round starts from it and misses nothing.
        previous = std::exchange(published_, snapshot);
    }
    // A listener may subscribe or end subscriptions while it runs.
    const auto entries = entries_;
    // The prepared change leads from `previous` to `snapshot`, so it fits only an entry that was
    // last given `previous`. For another one, null makes deliver() compute the change. The copied
    // list also keeps an entry alive while its listener ends it.
    for (const auto& entry : entries)
        if (entry->active)
            deliver(*entry, snapshot, entry->delivered == previous ? change.get() : nullptr);
    // Freeing a fleet of 10,000 units takes tens of milliseconds: the snapshot no listener
    // holds any more is let go off the main queue.
    if (dependencies_.releaseQueue)
        dependencies_.releaseQueue->async([previous = std::move(previous)] {});
}

void LiveFleet::deliver(FleetSubscription::Entry& entry, const std::shared_ptr<const FleetSnapshot>& snapshot,
                        const FleetChange* change)
{
    // Guards against a double delivery. If a listener resumes another subscription during
    // publish(), resume() hands over the new snapshot at once, and the loop then finds it already
    // delivered.
    if (entry.delivered == snapshot)
        return;
    // Lives until the listener returns, as `change` may point into it.
    std::optional<FleetChange> computed;
    if (!change) {
        computed = fleetChange(*entry.delivered, *snapshot);
        change = &*computed;
    }
    // Set before the call, so that the listener, if it asks its subscription for the snapshot,
    // sees the one it is being given.
    entry.delivered = snapshot;
    if (entry.listener)
        entry.listener(snapshot, *change);
}

FleetSubscription LiveFleet::subscribe(FleetSubscription::Listener listener, bool active)
{
    auto entry = std::make_shared<FleetSubscription::Entry>();
    entry->listener = std::move(listener);
    entry->active = active;
    // The starting snapshot is recorded but not delivered: the listener is not called for it, so
    // the caller reads it from the subscription.
    entry->delivered = snapshot();
    entries_.push_back(entry);
    return FleetSubscription(weak_from_this(), std::move(entry));
}

void LiveFleet::remove(const FleetSubscription::Entry* entry)
{
    std::erase_if(entries_, [entry](const auto& held) { return held.get() == entry; });
}

} // namespace fleet
