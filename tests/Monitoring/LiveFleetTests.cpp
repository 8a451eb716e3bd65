/*
 * Runs LiveFleet against a real DataStorage in a temporary folder and a fake provider of monitored
 * lists. A test writes through apply() or poll(), which check that the commit succeeded, or
 * announces ids through the fake's signals. The fleet then publishes a snapshot and a change on a
 * ManualQueue, and nothing arrives until the test pumps that queue. The fixture's subscription
 * appends what arrives to one vector, which the tests index by delivery number, so the stored
 * items and lists must be in place before start(). The first test stands apart and checks
 * compareUnits, which the later ones use to hold snapshots against fresh reads of the store.
 */
#include "Monitoring/FakeMonitoredLists.hpp"
#include "Monitoring/LiveFleet.hpp"
#include "Network/ItemUpdate.hpp"
#include "Platform/ManualQueue.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/StoreTestSupport.hpp"
#include "Storage/StoredItemQueries.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <random>

namespace fleet {
namespace {

using namespace std::chrono_literals;
using K = Unit::Observed;

// How long a test waits for a delivery it expects: generous, so that a loaded machine only
// makes a passing test slower.
constexpr auto deadline = 30s;

// compareUnits answers two questions: which observed keys changed, and whether anything changed at
// all. The last three rows alter fields that have no key, so they expect an empty key set together
// with differs being true. Code that looked at the keys alone would miss such a change.
TEST(CompareUnits, NamesTheKeysThatDifferAndSeesValuesOutsideThem)
{
    struct Case {
        const char* what;
        std::function<void(Unit&)> edit;
        UnitKeys keys;
        bool differs;
    };
    const std::vector<Case> cases = {
        {"nothing", [](Unit&) {}, {}, false},
        {"name", [](Unit& u) { u.name = "Other"; }, {K::name}, true},
        {"position", [](Unit& u) { u.position->latitude += 0.001; }, {K::position}, true},
        {"position time", [](Unit& u) { u.position->time = 2000; }, {K::position}, true},
        {"a sensor's value", [](Unit& u) { u.sensors.edit()[0].value = "9"; }, {K::sensors}, true},
        // A parameter is equal to another of its name; its value still counts as a change.
        {"a parameter's value", [](Unit& u) { u.messageParams.edit()[0].value = "2"; }, {K::messageParams}, true},
        {"a command's parameters", [](Unit& u) { u.commands.edit()[0].params = "x"; }, {K::commands}, true},
        {"the trip's end", [](Unit& u) { u.trip.edit().timeTo = 99; }, {K::trip}, true},
        {"ignition", [](Unit& u) { u.ignitionState = IgnitionState::on; }, {K::ignitionState}, true},
        {"address", [](Unit& u) { u.lastAddress = "Street 2"; }, {K::lastAddress}, true},
        {"icon",
         [](Unit& u) {
             u.imageInfo = ItemImage{"/other.png", std::nullopt};
         },
         {K::imageInfo},
         true},
        {"moved and renamed",
         [](Unit& u) {
             u.name = "Moved";
             u.position->longitude = 1;
         },
         {K::name, K::position},
         true},
        {"connection only", [](Unit& u) { u.isConnected = !u.isConnected; }, {}, true},
        {"update time only", [](Unit& u) { u.lastUpdateTime = 5; }, {}, true},
        {"drivers only",
         [](Unit& u) {
             u.drivers = std::vector<Driver>{{"1", "", "Ann"}};
         },
         {},
         true},
    };
    // The edits dereference the position and index the first sensor, parameter and command, so the
    // base must hold one of each. Its values must also differ from those the rows write: the
    // position's time is 1000 here and becomes 2000, the parameter's value is "1" and becomes "2".
    Unit base(1);
    base.name = "Cab";
    base.position = Position{1000, 52.5, 13.4, 0, 10, 90, 7, std::nullopt};
    base.sensors = std::vector<Sensor>{{"1", 1, "Fuel", "fuel", "", "5"}};
    base.messageParams = std::vector<MessageParam>{{"pwr", "1", 1000}};
    base.commands = std::vector<Command>{{"stop", 1, "", "", ""}};
    base.trip = Trip{};
    base.trip.edit().unitId = 1;
    base.trip.edit().state = TripState::trip;
    base.trip.edit().timeFrom = 10;
    base.lastAddress = "Street 1";
    for (const auto& c : cases) {
        // Each row edits its own copy, so one row's edit doesn't show up in the keys of the next.
        Unit edited = base;
        c.edit(edited);
        const auto difference = compareUnits(base, edited);
        EXPECT_EQ(difference.keys, c.keys) << c.what;
        EXPECT_EQ(difference.differs, c.differs) << c.what;
    }
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the
// membership.
std::vector<std::int64_t> idsOf(const std::vector<FleetUnit>& units)
{
    std::vector<std::int64_t> ids;
    for (const auto& unit : units)
        ids.push_back(unit->id);
    return ids;
}

// Holds a strong reference, so the snapshots of earlier deliveries stay alive and can be compared
// with later ones for as long as the fixture's vector keeps them.
struct Delivery {
    std::shared_ptr<const FleetSnapshot> snapshot;
    FleetChange change;
};

class LiveFleetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The "cls" number in an item's data is looked up in this map: 1 makes a unit and 2 a
        // group. It is set before the first items are written.
        storage->setClassCodeMap([] {
            return std::map<std::int64_t, ItemTypes>{{1, ItemTypes::unit}, {2, ItemTypes::unitGroup}};
        });
        // The names run against the ids: Abacus is 3, Bus is 2 and Cab is 1. A list sorted by id
        // therefore can't pass for one sorted by name.
        apply({unit(1, "Cab", 52.1), unit(2, "Bus", 52.2), unit(3, "Abacus", 52.3)});
        lists->units = {1, 2, 3};
    }
    void TearDown() override
    {
        // The subscription goes first, since its callback writes into this fixture, and then the
        // fleet. The empty sync then waits for its turn on the store's result thread, so work
        // queued there earlier has run before the members are destroyed.
        subscription.reset();
        fleet.reset();
        DataStorage::resultThread()->sync([] {});
    }
    void start()
    {
        fleet = LiveFleet::make({lists, storage, queue});
        subscription = fleet->subscribe([this](const auto& snapshot, const FleetChange& change) {
            deliveries.push_back({snapshot, change});
        });
    }
    // Writes items as full item data. The assertion inside leaves only this helper when it fails;
    // the calling test goes on with its next line.
    void apply(std::vector<ItemUpdate> items)
    {
        ASSERT_TRUE(test::committed([&](WriteCompletion done) { storage->applyItemUpdates(std::move(items), done); }));
    }
    // Writes through the event path, the one a poll's updates take, rather than as item data.
    // Tests use both because the fleet has to follow either kind of commit.
    void poll(std::vector<EventUpdate> events)
    {
        ASSERT_TRUE(
            test::committed([&](WriteCompletion done) { storage->applyEventUpdates(std::move(events), done); }));
    }
    // Only the latitude, under "y", and the time vary; the other members are fixed. Two positions
    // made here with the same arguments are equal, which lets a rename leave the position key
    // unset.
    static Json position(double latitude, double time = 1000)
    {
        return {{"t", time}, {"y", latitude}, {"x", 13.4}, {"z", 0}, {"s", 0}, {"c", 0}, {"sc", 0}};
    }
    static ItemUpdate unit(std::int64_t id, std::string name, double latitude)
    {
        return {id, Json{{"nm", std::move(name)}, {"cls", 1}, {"pos", position(latitude)}}};
    }
    // Gives the position and the last message the same time: moved(2, 52.25, 1010) writes 1010
    // into both and 52.25 as the latitude.
    static EventUpdate moved(std::int64_t id, double latitude, double time)
    {
        return {id, EventUpdateType::update, Json{{"pos", position(latitude, time)}, {"lmsg", {{"t", time}}}}};
    }
    // The count is the total since start(), not the number of new deliveries, so a test waits for
    // 1, then 2, then 3. Returns false when the deadline passes first, which is why callers assert
    // on it before indexing the vector.
    bool waitFor(std::size_t count)
    {
        return queue->pumpUntil([&] { return deliveries.size() >= count; }, deadline);
    }

    // Declared before the store and so destroyed after it: the folder outlives the fixture's
    // reference to the store that writes into it.
    test::TemporaryFolder folder;
    std::shared_ptr<DataStorage> storage = DataStorage::create(folder.path());
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>();
    std::shared_ptr<test::FakeMonitoredLists> lists = std::make_shared<test::FakeMonitoredLists>();
    std::shared_ptr<LiveFleet> fleet;
    FleetSubscription subscription;
    std::vector<Delivery> deliveries;
};

TEST_F(LiveFleetTest, PublishesTheMonitoredUnitsByNameThenEachTransactionsChangeWithItsKeys)
{
    start();
    ASSERT_TRUE(waitFor(1));
    const auto first = deliveries[0].snapshot;
    EXPECT_TRUE(first->isLoaded());
    // The units come in name order, while the change below lists the added ids in ascending order.
    // Unit 1, Cab, is last of three, so its zero-based position is 2.
    EXPECT_EQ(idsOf(first->units()), (std::vector<std::int64_t>{3, 2, 1}));
    EXPECT_EQ(deliveries[0].change.addedUnits, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(first->unitPosition(1), 2u);
    EXPECT_EQ(first->unit(2)->name, "Bus");
    EXPECT_EQ(first->unit(9), nullptr);
    EXPECT_EQ(fleet->snapshot(), first);

    poll({moved(2, 52.25, 1010)});
    ASSERT_TRUE(waitFor(2));
    const auto& change = deliveries[1].change;
    ASSERT_EQ(change.changedUnits.size(), 1u);
    EXPECT_EQ(change.changedUnits[0].id, 2);
    EXPECT_TRUE(change.changedUnits[0].keys.contains(K::position));
    EXPECT_FALSE(change.changedUnits[0].keys.contains(K::name));
    EXPECT_FALSE(change.unitsReordered);
    const auto second = deliveries[1].snapshot;
    EXPECT_DOUBLE_EQ(second->unit(2)->position->latitude, 52.25);
    // The snapshot before keeps its values, and the units that did not change are shared.
    EXPECT_DOUBLE_EQ(first->unit(2)->position->latitude, 52.2);
    // Compares pointers, not values: a new snapshot reuses the unit objects that the commit left
    // alone, and only unit 2 gets a new one.
    EXPECT_EQ(second->sharedUnit(1), first->sharedUnit(1));
    EXPECT_EQ(second->sharedUnit(3), first->sharedUnit(3));

    // A rename reorders the list.
    apply({unit(3, "Zebra", 52.3)});
    ASSERT_TRUE(waitFor(3));
    EXPECT_TRUE(deliveries[2].change.unitsReordered);
    EXPECT_TRUE(deliveries[2].change.unitKeys.contains(K::name));
    // Unit 3 goes from first as Abacus to last as Zebra, which turns 3, 2, 1 into 2, 1, 3.
    EXPECT_EQ(idsOf(deliveries[2].snapshot->units()), (std::vector<std::int64_t>{2, 1, 3}));
    queue->pumpFor(100ms);
    EXPECT_EQ(deliveries.size(), 3u);
    // Neither the poll nor the rename started another observation; the one begun at the start
    // carried all three deliveries.
    EXPECT_EQ(fleet->observationCount(), 1u);
}

TEST_F(LiveFleetTest, TheSnapshotAPollReplacedIsFreedOnTheReleaseQueueNotOnMain)
{
    auto release = std::make_shared<ManualQueue>("release");
    fleet = LiveFleet::make({lists, storage, queue, release});
    std::weak_ptr<const FleetSnapshot> first;
    std::size_t heard = 0;
    // Subscribes on its own instead of through start(), because the fixture's vector would keep
    // the first snapshot alive. The weak pointer lets the test see when the last strong reference
    // goes.
    subscription = fleet->subscribe([&](const std::shared_ptr<const FleetSnapshot>& snapshot, const FleetChange&) {
        if (++heard == 1)
            first = snapshot;
    });
    ASSERT_TRUE(queue->pumpUntil([&] { return heard == 1; }, deadline));
    poll({moved(2, 52.25, 1010)});
    ASSERT_TRUE(queue->pumpUntil([&] { return heard == 2; }, deadline));
    // Main held the last reference: the release queue holds it now.
    EXPECT_FALSE(first.expired());
    // Pumping runs the queued release here, and only then does the snapshot expire.
    release->pump();
    EXPECT_TRUE(first.expired());
}

TEST_F(LiveFleetTest, UnitsJoiningLeavingTheStoreOrTheListReachTheFleetAndTheEndOfMonitoringEmptiesIt)
{
    start();
    ASSERT_TRUE(waitFor(1));
    // A monitored unit that is not stored yet joins once it is; the new list is published at once.
    lists->unitsList.emit({1, 2, 3, 4});
    ASSERT_TRUE(waitFor(2));
    // The ids in the snapshot and its units are separate things: 4 is monitored from now on, but
    // no unit is added until the store has one.
    EXPECT_TRUE(deliveries[1].change.monitoredListsChanged);
    EXPECT_TRUE(deliveries[1].change.addedUnits.empty());
    EXPECT_EQ(deliveries[1].snapshot->monitoredUnitIds(), (std::vector<std::int64_t>{1, 2, 3, 4}));
    apply({unit(4, "Dumper", 52.4)});
    ASSERT_TRUE(waitFor(3));
    EXPECT_EQ(deliveries[2].change.addedUnits, std::vector<std::int64_t>{4});
    EXPECT_EQ(idsOf(deliveries[2].snapshot->units()), (std::vector<std::int64_t>{3, 2, 1, 4}));
    // A stored unit goes away.
    apply({ItemUpdate{2, std::nullopt}});
    ASSERT_TRUE(waitFor(4));
    // An item update without data deletes the item. Unit 2 leaves the fleet although its id is
    // still in the monitored list.
    EXPECT_EQ(deliveries[3].change.removedUnits, std::vector<std::int64_t>{2});
    // The same ids in another order change nothing; a shorter list drops a unit.
    lists->unitsList.emit({4, 3, 2, 1});
    lists->unitsList.emit({1, 3});
    ASSERT_TRUE(waitFor(5));
    // The shorter list drops both 2 and 4, but 2 had already gone with its stored item, so only 4
    // is reported as removed.
    EXPECT_EQ(deliveries[4].change.removedUnits, std::vector<std::int64_t>{4});
    // One observation from the start, one for the list of four ids and one for the list of two.
    // The reordered list began none.
    EXPECT_EQ(fleet->observationCount(), 3u);

    lists->stop.emit();
    ASSERT_TRUE(waitFor(6));
    EXPECT_FALSE(deliveries[5].snapshot->isLoaded());
    EXPECT_TRUE(deliveries[5].snapshot->units().empty());
    EXPECT_EQ(deliveries[5].change.removedUnits, (std::vector<std::int64_t>{1, 3}));
    // After the end of monitoring the store still changes, but the fleet no longer follows it. The
    // pump that follows gives a stray delivery time to show up before the count is checked.
    apply({unit(1, "Cab", 52.9)});
    queue->pumpFor(200ms);
    EXPECT_EQ(deliveries.size(), 6u);
}

TEST_F(LiveFleetTest, AListAnnouncedWhileTheCurrentOneIsReadIsTheOneObserved)
{
    // Built while sign-in is still subscribing: the list read is the empty one, and the
    // subscribed one is announced before the read one would be observed.
    lists->units.clear();
    lists->afterRead = [&] {
        lists->afterRead = nullptr;
        // The fake copied its ids before running this hook, so the caller still receives the empty
        // set even though the provider now holds 1 and 2.
        lists->units = {1, 2};
        lists->unitsList.emit({1, 2});
    };
    start();
    ASSERT_TRUE(waitFor(1));
    queue->pumpFor(200ms);
    // A single delivery means that the empty list was not published first. The units are Bus and
    // Cab, so the name order is 2, 1.
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(idsOf(deliveries[0].snapshot->units()), (std::vector<std::int64_t>{2, 1}));
}

TEST_F(LiveFleetTest, ADeliveryOfAReplacedObservationIsDropped)
{
    start();
    ASSERT_TRUE(waitFor(1));
    // Two lists in a row while the store's thread is busy: the first one's observation
    // delivers after the second began, and its delivery is dropped.
    std::promise<void> busy;
    // Occupies the store's result thread until the promise is set, so neither observation can
    // deliver before both lists have been announced. Sharing the future makes the closure
    // copyable.
    DataStorage::resultThread()->async([done = busy.get_future().share()] { done.wait(); });
    lists->unitsList.emit({1});
    lists->unitsList.emit({2, 3});
    busy.set_value();
    ASSERT_TRUE(waitFor(2));
    queue->pumpFor(200ms);
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(idsOf(deliveries[1].snapshot->units()), (std::vector<std::int64_t>{3, 2}));
    // The change is counted from the last published snapshot, which had 1, 2 and 3. Had the
    // delivery for the list of unit 1 got through, there would be three deliveries, and the last
    // would add 2 and 3 as well.
    EXPECT_EQ(deliveries[1].change.removedUnits, std::vector<std::int64_t>{1});
}

TEST_F(LiveFleetTest, APausedSubscriptionHearsNothingAndCatchesUpOnceWhenResumed)
{
    start();
    ASSERT_TRUE(waitFor(1));
    std::vector<Delivery> hidden;
    // The last argument, false, makes the subscription start paused. It can still be asked for the
    // current snapshot, as the next check does.
    auto screen = fleet->subscribe(
        [&](const auto& snapshot, const FleetChange& change) {
            hidden.push_back({snapshot, change});
        },
        false);
    EXPECT_EQ(screen.snapshot(), deliveries[0].snapshot);
    poll({moved(1, 52.15, 1010)});
    poll({moved(2, 52.25, 1010)});
    apply({unit(3, "Zebra", 52.3)});
    // The store may hand two quick commits to one delivery.
    ASSERT_TRUE(queue->pumpUntil([&] { return fleet->snapshot()->unit(3)->name == "Zebra"; }, deadline));
    EXPECT_GE(deliveries.size(), 2u);
    EXPECT_TRUE(hidden.empty());

    screen.resume();
    // No pump comes between resuming and this check: resume() itself makes the catch-up delivery
    // before it returns.
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(hidden[0].snapshot, fleet->snapshot());
    std::vector<std::int64_t> changed;
    for (const auto& unit : hidden[0].change.changedUnits)
        changed.push_back(unit.id);
    EXPECT_EQ(changed, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_TRUE(hidden[0].change.unitsReordered);
    // The keys are the union over the missed commits. Units 1 and 2 changed position, and unit 3
    // only its name, since it was written again with its old latitude and time.
    EXPECT_EQ(hidden[0].change.unitKeys, (UnitKeys{K::name, K::position}));
    // Resumed again with nothing new: no delivery.
    screen.pause();
    screen.resume();
    EXPECT_EQ(hidden.size(), 1u);
    poll({moved(1, 52.16, 1020)});
    ASSERT_TRUE(queue->pumpUntil([&] { return hidden.size() == 2; }, deadline));
    EXPECT_EQ(hidden[1].change.changedUnits.size(), 1u);
}

TEST_F(LiveFleetTest, MonitoredGroupsArePublishedByNameWithTheirKeys)
{
    apply({{10, Json{{"nm", "Zulu"}, {"cls", 2}, {"u", {1, 2}}}}, {11, Json{{"nm", "Alpha"}, {"cls", 2}, {"u", {3}}}}});
    lists->groups = {10, 11};
    start();
    // Waits for the content rather than for a delivery number, because units and groups need not
    // arrive in the same delivery. The later wait counts on from however many there were.
    ASSERT_TRUE(queue->pumpUntil(
        [&] { return !deliveries.empty() && deliveries.back().snapshot->groups().size() == 2; }, deadline));
    const auto snapshot = deliveries.back().snapshot;
    EXPECT_EQ(snapshot->groups()[0]->id, 11);
    EXPECT_EQ(snapshot->group(10)->unitIds, (std::vector<std::int64_t>{1, 2}));
    const auto count = deliveries.size();
    apply({{10, Json{{"nm", "Zulu"}, {"cls", 2}, {"u", {1, 2, 3}}}}});
    ASSERT_TRUE(waitFor(count + 1));
    const auto& change = deliveries.back().change;
    ASSERT_EQ(change.changedGroups.size(), 1u);
    // The name is written again unchanged, so the list of units is the only key. Unit 3 joins the
    // group without counting as changed itself.
    EXPECT_EQ(change.changedGroups[0].keys, GroupKeys{Group::Observed::unitIds});
    EXPECT_TRUE(change.changedUnits.empty());
}

// Commits large and small, by item data and by the poll's moving state: after each one the
// published snapshot holds what a fresh read of the store gives, in the one name order, and
// its change is the one between the two snapshots.
TEST_F(LiveFleetTest, TheSnapshotKeepsTheValuesOfAFreshReadAcrossLargeAndSmallCommits)
{
    const std::int64_t count = 1500;
    std::vector<ItemUpdate> all;
    for (std::int64_t id = 1; id <= count; ++id)
        all.push_back(unit(id, "Unit " + std::to_string(id), 50 + double(id) * 0.001));
    apply(all);
    for (std::int64_t id = 1; id <= count; ++id)
        lists->units.insert(id);
    start();
    ASSERT_TRUE(waitFor(1));

    // Pumps first so that late deliveries are in, then reads the same ids from the store and sorts
    // them with the fleet's own ordering. Positions, ids and values must then match one by one. An
    // assertion that fails in here ends only this lambda, not the test.
    auto expectFresh = [&](const char* after) {
        queue->pumpFor(50ms);
        const auto snapshot = fleet->snapshot();
        std::vector<std::int64_t> ids(lists->units.begin(), lists->units.end());
        test::Received<std::vector<Unit>> read;
        storage->getUnits(ids, [&](std::vector<Unit> units) { read.add(std::move(units)); });
        auto fresh = read.waitFor(1).at(0);
        sortUnitsByName(fresh);
        ASSERT_EQ(snapshot->unitCount(), fresh.size()) << after;
        for (std::size_t k = 0; k < fresh.size(); ++k) {
            const Unit& held = *snapshot->units()[k];
            ASSERT_EQ(held.id, fresh[k].id) << after << ", at " << k;
            ASSERT_FALSE(compareUnits(fresh[k], held).differs) << after << ", unit " << held.id;
        }
        // Each delivery's change is the one between its snapshot and the one before.
        for (std::size_t k = 1; k < deliveries.size(); ++k) {
            // Works out the change again from the two neighbouring snapshots and compares it with
            // the delivered one. It starts from the first pair on each call, so earlier deliveries
            // are checked again after later commits.
            const auto expected = fleetChange(*deliveries[k - 1].snapshot, *deliveries[k].snapshot);
            ASSERT_EQ(deliveries[k].change.changedUnits, expected.changedUnits) << after << ", delivery " << k;
            ASSERT_EQ(deliveries[k].change.addedUnits, expected.addedUnits) << after;
            ASSERT_EQ(deliveries[k].change.removedUnits, expected.removedUnits) << after;
            ASSERT_EQ(deliveries[k].change.unitsReordered, expected.unitsReordered) << after;
        }
    };
    expectFresh("the start");

    // The fixed seed gives the same latitudes on every run. They lie between 40 and 49.99, below
    // the lowest starting latitude of 50.001, so each unit really moves.
    std::mt19937 random(7);
    std::vector<EventUpdate> everyone;
    for (std::int64_t id = 1; id <= count; ++id)
        everyone.push_back(moved(id, 40 + double(random() % 1000) * 0.01, 1010));
    poll(everyone);
    ASSERT_TRUE(waitFor(2));
    expectFresh("moving every unit");

    // Takes ids 1, 4, 7 and so on up to 1498, which makes 500 units. The number in the new name
    // falls as the id rises, from "Renamed 1499" for unit 1 to "Renamed 2" for unit 1498, so the
    // renamed units also change places among themselves.
    std::vector<ItemUpdate> renamed;
    for (std::int64_t id = 1; id <= count; id += 3)
        renamed.push_back(unit(id, "Renamed " + std::to_string(count - id), 51));
    apply(renamed);
    ASSERT_TRUE(waitFor(3));
    expectFresh("renaming a third");

    poll({moved(5, 1, 1020), moved(count, 2, 1020), {7, EventUpdateType::delete_, std::nullopt}});
    ASSERT_TRUE(waitFor(4));
    expectFresh("moving two and deleting one");
    // The deleted unit counts as removed and not as changed. Its id stays in the monitored set, so
    // the fresh read asks for 1500 ids and gets 1499 units.
    EXPECT_EQ(deliveries[3].change.changedUnits.size(), 2u);
    EXPECT_EQ(deliveries[3].change.removedUnits, std::vector<std::int64_t>{7});
}

// Each part of the moving state reaches the fleet as the poll wrote it, without the rows being
// read again: every step's snapshot holds what a fresh read of the store gives.
TEST_F(LiveFleetTest, EachPartOfTheMovingStateAndTheAddressReachTheFleetAsAFreshReadHasThem)
{
    start();
    ASSERT_TRUE(waitFor(1));
    auto sensors = [](std::string value) {
        return Json{{"1", {{"id", 1}, {"n", "Fuel"}, {"t", "fuel"}, {"c", "{}"}, {"v", value}}},
                    {"2", {{"id", 2}, {"n", "Door"}, {"t", "custom"}, {"c", ""}, {"v", "open"}}}};
    };
    auto event = [](std::int64_t id, Json data) { return EventUpdate{id, EventUpdateType::update, std::move(data)}; };
    // The keys are compared for equality, so a key too many fails a step just as a missing one
    // does.
    struct Step {
        const char* what;
        std::function<void()> write;
        UnitKeys keys; // of unit 2
    };
    // The steps build on one another and must keep this order: emptying the lists changes
    // something only because the first step filled them, and the checks at the end read what all
    // of them left behind.
    const std::vector<Step> steps = {
        {"the whole moving state",
         [&] {
             // "f" and "netconn" change here too, but no key is expected for them. Unit 3 moves in
             // the same poll, which is why the check looks unit 2 up in the change by its id.
             poll({event(2, {{"pos", position(52.21, 1010)},
                             {"lmsg", {{"t", 1011}}},
                             {"sens", sensors("5")},
                             {"prms", {{"pwr", {{"v", 12}, {"at", 1010}}}, {"gsm", {{"v", "4"}, {"at", 1009}}}}},
                             {"cnm", 1200.5},
                             {"cneh", 30},
                             {"f", 4},
                             {"netconn", 1}}),
                   event(3, {{"pos", position(52.31, 1010)}})});
         },
         {K::position, K::sensors, K::messageParams, K::counter}},
        {"one counter, the others kept",
         [&] {
             // Members absent from an event keep their stored values: sending "cnkb" alone leaves
             // 1200.5 and 30 in the counter. An empty object, as in the next step, does clear its
             // list.
             poll({event(2, {{"cnkb", 77}})});
         },
         {K::counter}},
        {"emptied lists",
         [&] {
             poll({event(2, {{"sens", Json::object()}, {"prms", Json::object()}})});
         },
         {K::sensors, K::messageParams}},
        {"the last message's position and a large flags value",
         [&] {
             // The event has no "pos" of its own, so the new latitude of 52.22 comes from the
             // position inside the last message. The flags value needs more than 32 bits and must
             // come through whole.
             poll({event(2, {{"lmsg", {{"t", 1020}, {"pos", position(52.22, 1020)}}},
                             {"f", std::uint64_t{1} << 40},
                             {"netconn", 0}})});
         },
         {K::position}},
        {"addresses, one of a unit not stored",
         [&] {
             ASSERT_TRUE(test::committed([&](WriteCompletion done) {
                 // Ids and addresses are paired by index. Unit 99 is not stored, yet the commit
                 // succeeds and the addresses on either side of it still reach units 2 and 3.
                 storage->setLastAddresses({2, 99, 3}, {"Street 2", "Nowhere", "Street \"3\""}, done);
             }));
         },
         {K::lastAddress}},
    };
    for (const auto& step : steps) {
        const std::size_t before = deliveries.size();
        step.write();
        ASSERT_TRUE(waitFor(before + 1)) << step.what;
        const auto& change = deliveries.back().change;
        // Guards the lookup below, which dereferences what find_if returns and needs unit 2 to be
        // among the changed units.
        ASSERT_TRUE(change.touchesUnit(2)) << step.what;
        EXPECT_EQ(std::find_if(change.changedUnits.begin(), change.changedUnits.end(),
                               [](const auto& unit) { return unit.id == 2; })
                      ->keys,
                  step.keys)
            << step.what;
        queue->pumpFor(50ms);
        test::Received<std::vector<Unit>> read;
        storage->getUnits({1, 2, 3}, [&](std::vector<Unit> units) { read.add(std::move(units)); });
        const auto fresh = read.waitFor(1).at(0);
        ASSERT_EQ(fresh.size(), 3u);
        const auto snapshot = fleet->snapshot();
        for (const auto& unit : fresh) {
            ASSERT_NE(snapshot->unit(unit.id), nullptr);
            EXPECT_FALSE(compareUnits(unit, *snapshot->unit(unit.id)).differs) << step.what << ", unit " << unit.id;
        }
    }
    const Unit& last = *fleet->snapshot()->unit(2);
    EXPECT_EQ(last.counter, (Counter{1200.5, 30, 77}));
    // A list emptied by the poll reads as no list at all, not as one with zero sensors.
    EXPECT_FALSE(last.sensors);
    EXPECT_EQ(last.flags, std::uint64_t{1} << 40);
    EXPECT_DOUBLE_EQ(last.position->latitude, 52.22);
    EXPECT_EQ(last.lastAddress, "Street 2");
    EXPECT_EQ(fleet->snapshot()->unit(3)->lastAddress, "Street \"3\"");
}

} // namespace
} // namespace fleet
