#pragma once

#include "Base/ObservationToken.hpp"
#include "Models/Group.hpp"
#include "Models/Unit.hpp"
#include "Storage/StoreChanges.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace fleet {

class DataStorage;
class DispatchQueue;
class MonitoredListsProvider;
class NameSearchTerm;

// A unit or group of the live fleet: immutable, and shared by every snapshot that holds it
// unchanged, so that a snapshot costs a pointer per unit and no screen copies a unit.
using FleetUnit = std::shared_ptr<const Unit>;
using FleetGroup = std::shared_ptr<const Group>;
using UnitKeys = ChangeKeySet<Unit::Observed>;
using GroupKeys = ChangeKeySet<Group::Observed>;

// One state of the live fleet: the monitored units and groups as the store held them after
// one transaction, sorted once and indexed by id. Immutable; may be read on any thread.
class FleetSnapshot {
public:
    // The empty fleet, not loaded.
    FleetSnapshot() = default;
    // A loaded snapshot of these units and groups, in any order (presenters' tests, benchmarks).
    static std::shared_ptr<const FleetSnapshot> of(std::vector<FleetUnit> units, std::vector<FleetGroup> groups = {},
                                                   std::uint64_t version = 1);

    // Counts up with every snapshot the fleet publishes.
    std::uint64_t version() const { return version_; }
    // Whether the stored units of the monitored list were read: false before the first reading
    // of a session and after monitoring stopped.
    bool isLoaded() const { return loaded_; }

    // By name (case folded, digit runs by value: "Truck 2" before "Truck 10"), equal names
    // by the smaller id first.
    const std::vector<FleetUnit>& units() const { return unitsByName_; }
    const std::vector<FleetGroup>& groups() const { return groupsByName_; }
    std::size_t unitCount() const { return unitsByName_.size(); }

    // Look-ups by id; null or none when the fleet does not hold it.
    const Unit* unit(std::int64_t id) const;
    FleetUnit sharedUnit(std::int64_t id) const;
    const Group* group(std::int64_t id) const;
    FleetGroup sharedGroup(std::int64_t id) const;
    // The place in `units()` (`groups()`).
    std::optional<std::size_t> unitPosition(std::int64_t id) const;
    std::optional<std::size_t> groupPosition(std::int64_t id) const;
    // The held units of the ids, in the order of the ids; ids the fleet does not hold are left out.
    std::vector<FleetUnit> unitsWithIds(std::span<const std::int64_t> ids) const;
    // The units whose names hold the term (case and accents folded), by name.
    std::vector<FleetUnit> unitsMatching(const NameSearchTerm& term) const;

    // The monitored lists whose stored units and groups the snapshot holds (sorted): a screen
    // that waits for a new list knows from them that the fleet has read it.
    const std::vector<std::int64_t>& monitoredUnitIds() const { return monitoredUnitIds_; }
    const std::vector<std::int64_t>& monitoredGroupIds() const { return monitoredGroupIds_; }

    // The units sorted by id, for walks that merge two snapshots.
    const std::vector<FleetUnit>& unitsById() const { return unitsById_; }
    const std::vector<FleetGroup>& groupsById() const { return groupsById_; }

private:
    friend class LiveFleet;
    friend struct FleetSnapshotBuilder;

    std::uint64_t version_ = 0;
    bool loaded_ = false;
    std::vector<FleetUnit> unitsById_;
    std::vector<FleetUnit> unitsByName_;
    // For each unit of `unitsById_`, its place in `unitsByName_`.
    std::vector<std::uint32_t> unitNamePlace_;
    std::vector<FleetGroup> groupsById_;
    std::vector<FleetGroup> groupsByName_;
    std::vector<std::uint32_t> groupNamePlace_;
    std::vector<std::int64_t> monitoredUnitIds_, monitoredGroupIds_;
};

// What differs between two snapshots. Ids are sorted.
struct FleetChange {
    struct ChangedUnit {
        std::int64_t id = 0;
        // The change keys whose values differ; empty when only values outside them differ (the
        // connection state, the last update time, the flags…).
        UnitKeys keys;
        friend bool operator==(const ChangedUnit&, const ChangedUnit&) = default;
    };
    struct ChangedGroup {
        std::int64_t id = 0;
        GroupKeys keys;
        friend bool operator==(const ChangedGroup&, const ChangedGroup&) = default;
    };

    // Units that joined or left the fleet.
    std::vector<std::int64_t> addedUnits, removedUnits;
    // Units held before and after whose values differ.
    std::vector<ChangedUnit> changedUnits;
    // Every key of `changedUnits`.
    UnitKeys unitKeys;
    std::vector<std::int64_t> addedGroups, removedGroups;
    std::vector<ChangedGroup> changedGroups;
    GroupKeys groupKeys;
    // The name order differs: units (groups) joined, left or were renamed.
    bool unitsReordered = false;
    bool groupsReordered = false;
    // The fleet's load state differs (a session's first reading, the end of monitoring).
    bool loadChanged = false;
    // The monitored lists the fleet holds differ, whatever of them is stored.
    bool monitoredListsChanged = false;

    bool empty() const;
    // Whether the unit was added, or changed in one of the keys (in any value without keys).
    bool touchesUnit(std::int64_t id, std::optional<UnitKeys> keys = std::nullopt) const;
};

// The change that leads from one snapshot to the other. Units held in both are compared by
// identity first and by value only when the two differ.
FleetChange fleetChange(const FleetSnapshot& from, const FleetSnapshot& to);

// The keys whose values differ between two states of one unit (group), and whether any value
// differs at all.
struct UnitDifference {
    UnitKeys keys;
    bool differs = false;
};
UnitDifference compareUnits(const Unit& before, const Unit& after);
struct GroupDifference {
    GroupKeys keys;
    bool differs = false;
};
GroupDifference compareGroups(const Group& before, const Group& after);

class LiveFleet;

// A screen's subscription to the live fleet, made, paused, resumed and ended on the main queue.
// A paused subscription costs nothing: a hidden screen leaves it paused and does no work. Ends
// when released.
class FleetSubscription {
public:
    using Listener =
        std::function<void(const std::shared_ptr<const FleetSnapshot>& snapshot, const FleetChange& change)>;

    FleetSubscription() = default;
    ~FleetSubscription();
    FleetSubscription(FleetSubscription&& other) noexcept;
    FleetSubscription& operator=(FleetSubscription&& other) noexcept;
    FleetSubscription(const FleetSubscription&) = delete;
    FleetSubscription& operator=(const FleetSubscription&) = delete;

    // Stops the deliveries until `resume`.
    void pause();
    // Delivers at once, when the fleet changed since the snapshot last delivered, the change
    // from that snapshot to the current one; then every later one as it is published.
    void resume();
    bool isActive() const;
    // The snapshot last delivered (or current when the subscription was made).
    std::shared_ptr<const FleetSnapshot> snapshot() const;
    void reset();
    explicit operator bool() const { return static_cast<bool>(entry_); }

    struct Entry;

private:
    friend class LiveFleet;
    FleetSubscription(std::weak_ptr<LiveFleet> fleet, std::shared_ptr<Entry> entry);
    std::weak_ptr<LiveFleet> fleet_;
    std::shared_ptr<Entry> entry_;
};

// What the live fleet is built from, given by the composition root.
struct LiveFleetDependencies {
    // The monitored lists and their announcements (the monitoring service).
    std::shared_ptr<MonitoredListsProvider> lists;
    std::weak_ptr<const DataStorage> storage;
    // Where snapshots are published and subscribers called.
    std::shared_ptr<DispatchQueue> mainQueue;
    // Where a snapshot replaced is freed, when the last holder is the fleet; none: on main.
    std::shared_ptr<DispatchQueue> releaseQueue = {};
};

// The one live fleet of the app: it follows the monitored lists, observes their units and
// groups in the store (one observation each, whatever the number of screens) and turns each
// store transaction's change set into a new snapshot, which it publishes with the change from
// the one before, once per transaction, on the main queue. Every screen that shows units reads
// that snapshot and keeps no copy.
//
// Threads: the store delivers on its result thread, where snapshots are built; announcements
// of the lists arrive on monitoring's threads. `snapshot()` may be read on any thread;
// `subscribe` and the subscriptions are used on the main queue, where listeners are called.
// A delivery of an observation that a newer monitored list replaced is dropped.
class LiveFleet : public std::enable_shared_from_this<LiveFleet> {
public:
    static std::shared_ptr<LiveFleet> make(LiveFleetDependencies dependencies);
    ~LiveFleet();

    // The snapshot last published.
    std::shared_ptr<const FleetSnapshot> snapshot() const;
    // A new subscription; it starts from the current snapshot and hears the changes published
    // after it. A paused one (`active` false) hears nothing until resumed.
    [[nodiscard]] FleetSubscription subscribe(FleetSubscription::Listener listener, bool active = true);

    // How many store observations of units were started (tests).
    std::uint64_t observationCount() const;

private:
    friend class FleetSubscription;
    // A kind of item the fleet follows: its monitored ids and their store observation.
    struct Followed {
        std::uint64_t generation = 0;                 // of the observation whose deliveries count
        std::optional<std::vector<std::int64_t>> ids; // sorted; none when not followed
        DataStorageUpdateToken token;
    };

    explicit LiveFleet(LiveFleetDependencies dependencies);
    void start();
    // Observes the items of the ids; with `readAt` (units), only when no announcement came
    // since that count was taken.
    template <class T>
    void follow(Followed LiveFleet::*part, std::vector<std::int64_t> ids, std::optional<std::uint64_t> readAt);
    template <class T>
    void didChange(Followed LiveFleet::*part, std::uint64_t generation,
                   const std::shared_ptr<const std::vector<std::int64_t>>& ids,
                   const QueryCollectionChange<std::shared_ptr<const T>>& change);
    void stop();
    // On the result thread: makes the next snapshot from the last one built and publishes it.
    void build(const std::function<void(FleetSnapshot& next, FleetChange& change)>& edit);
    void publish(std::shared_ptr<const FleetSnapshot> snapshot, std::shared_ptr<const FleetChange> change);
    void deliver(FleetSubscription::Entry& entry, const std::shared_ptr<const FleetSnapshot>& snapshot,
                 const FleetChange* change);
    void remove(const FleetSubscription::Entry* entry);

    const LiveFleetDependencies dependencies_;
    ObservationToken unitsListToken_, groupsListToken_, stopToken_;

    mutable std::mutex mutex_;
    Followed units_, groups_;
    std::uint64_t observations_ = 0;
    std::uint64_t announcements_ = 0; // new unit lists and ends of monitoring heard
    std::shared_ptr<const FleetSnapshot> published_ = std::make_shared<FleetSnapshot>();

    // On the result thread only.
    std::shared_ptr<const FleetSnapshot> built_ = std::make_shared<FleetSnapshot>();

    // On the main queue only.
    std::vector<std::shared_ptr<FleetSubscription::Entry>> entries_;
};

} // namespace fleet
