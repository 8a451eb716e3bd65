// The dashboard's counting over the real store, the live fleet and a counting queue.
#include "Dashboard/DashboardInteractor.hpp"
#include "Monitoring/FakeMonitoredLists.hpp"
#include "Network/ItemUpdate.hpp"
#include "Platform/ManualQueue.hpp"
#include "Platform/SerialQueue.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/StoreTestSupport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace fleet {
namespace {

using namespace std::chrono_literals;

// Upper bound for the pumpUntil waits, which finish as soon as their condition holds. Checks that
// nothing arrives use short fixed pumpFor times instead.
constexpr auto deadline = 30s;

// Keeps every count, and notices two that overlap.
struct RecordingOutput final : DashboardInteractorOutput {
    // The exchange comes before the mutex is taken, so a second caller is noticed even while it
    // still waits for the lock. Once set, overlapped stays true, so a single overlap anywhere in a
    // test is enough to fail its final check.
    void didUpdate(const DashboardCount& count) override
    {
        if (inside.exchange(true))
            overlapped = true;
        {
            std::lock_guard lock(mutex);
            counts.push_back(count);
        }
        inside = false;
    }
    std::size_t size()
    {
        std::lock_guard lock(mutex);
        return counts.size();
    }
    // Needs at least one recorded count, because back() on an empty vector is undefined; tests
    // wait for a count before calling it. The result is a copy and stays valid after the lock is
    // released.
    DashboardCount last()
    {
        std::lock_guard lock(mutex);
        return counts.back();
    }
    // One number per count, in order of arrival: connection {1} and {2, 3} gives 3.
    std::vector<std::size_t> totals()
    {
        std::lock_guard lock(mutex);
        std::vector<std::size_t> result;
        for (const auto& count : counts)
            result.push_back(count.connection[0].size() + count.connection[1].size());
        return result;
    }
    std::mutex mutex;
    std::vector<DashboardCount> counts;
    std::atomic<bool> inside = false;
    std::atomic<bool> overlapped = false;
};

class DashboardInteractorTest : public ::testing::Test {
protected:
    // The items in these tests carry "cls" 1, and this map is what ties that code to
    // ItemTypes::unit, so it must be set before updates are applied.
    void SetUp() override
    {
        storage->setClassCodeMap([] { return std::map<std::int64_t, ItemTypes>{{1, ItemTypes::unit}}; });
    }
    // The fixture lets go of the interactor and then the fleet, and only then sends an empty task
    // through both queues. Each sync returns after the work queued before it, so no earlier task
    // is still running there when the remaining members are destroyed.
    void TearDown() override
    {
        interactor.reset();
        fleet.reset();
        counting->sync([] {});
        DataStorage::resultThread()->sync([] {});
    }
    // Not part of SetUp, so that a test can fill the work list or the store first. The output is
    // set before monitoring starts, otherwise the first count could find no receiver.
    void start()
    {
        fleet = LiveFleet::make({lists, storage, main});
        DashboardInteractorDependencies d;
        d.fleet = fleet;
        d.mainQueue = main;
        d.countingQueue = counting;
        d.thresholds = [] { return DashboardThresholds{0, 3600}; };
        d.serverTime = [] { return 1000.0; };
        interactor = std::make_shared<DashboardInteractor>(d);
        interactor->setOutput(output);
        interactor->startMonitoring();
    }
    // ASSERT_TRUE leaves just this helper when it fails, not the calling test, and it compiles
    // here because the function returns void.
    void apply(std::vector<ItemUpdate> items)
    {
        ASSERT_TRUE(test::committed([&](WriteCompletion done) { storage->applyItemUpdates(std::move(items), done); }));
    }
    // The "netconn" value decides the group: 1 puts the unit in connection[0], 0 in connection[1].
    // The position's time equals the server time that start() supplies.
    static ItemUpdate unit(std::int64_t id, bool connected)
    {
        return {id, Json{{"nm", "Unit " + std::to_string(id)},
                         {"cls", 1},
                         {"netconn", connected ? 1 : 0},
                         {"pos", {{"t", 1000}, {"y", 52}, {"x", 13}, {"z", 0}, {"s", 0}, {"c", 0}, {"sc", 0}}}}};
    }
    bool waitForCounts(std::size_t count)
    {
        return main->pumpUntil([&] { return output->size() >= count; }, deadline);
    }
    // The fleet's current state counted once more, the way the interactor counts it.
    bool lastCountIsTheFleets()
    {
        // The thresholds and the time must stay equal to those in start(), or the two counts would
        // differ for the same snapshot. The comparison covers connection and moving.
        const auto expected = countUnits(*fleet->snapshot(), {0, 3600}, 1000);
        const auto got = output->last();
        return got.connection == expected.connection && got.moving == expected.moving;
    }

    // Members are destroyed in reverse order, so the folder is declared first to outlive the
    // storage that keeps its files there.
    test::TemporaryFolder folder;
    std::shared_ptr<DataStorage> storage = DataStorage::create(folder.path());
    std::shared_ptr<ManualQueue> main = std::make_shared<ManualQueue>();
    std::shared_ptr<SerialQueue> counting = std::make_shared<SerialQueue>("dashboard.test");
    std::shared_ptr<test::FakeMonitoredLists> lists = std::make_shared<test::FakeMonitoredLists>();
    std::shared_ptr<RecordingOutput> output = std::make_shared<RecordingOutput>();
    std::shared_ptr<LiveFleet> fleet;
    std::shared_ptr<DashboardInteractor> interactor;
};

TEST_F(DashboardInteractorTest, CountsAFleetWhoseUnitsAreNotStoredAndForgetsUnitsDroppedFromTheList)
{
    // The work list names units the store does not hold: the first reading is still counted.
    lists->units = {1, 2};
    start();
    // Both conditions matter: a loaded snapshot may precede its count, and last() must not run on
    // an empty list.
    ASSERT_TRUE(main->pumpUntil([&] { return fleet->snapshot()->isLoaded() && output->size() >= 1; }, deadline));
    EXPECT_TRUE(output->last().connection[0].empty());
    EXPECT_TRUE(output->last().connection[1].empty());

    apply({unit(1, true), unit(2, false)});
    ASSERT_TRUE(main->pumpUntil(
        [&] { return output->size() > 0 && output->last().connection[0] == std::vector<std::int64_t>{1}; }, deadline));
    EXPECT_EQ(output->last().connection[1], std::vector<std::int64_t>{2});

    // An empty work list counts zero; a later change of a unit it dropped changes nothing.
    lists->units.clear();
    lists->unitsList.emit({});
    ASSERT_TRUE(main->pumpUntil(
        [&] { return output->last().connection[0].empty() && output->last().connection[1].empty(); }, deadline));
    // Counts before this index may rightly contain units; the loop below checks the later ones.
    const auto before = output->size();
    apply({unit(1, false), unit(2, true)});
    // That nothing happens cannot be awaited by a condition, so time is given for a stray count to
    // start. The sync then lets a running one finish, and the last pump delivers what it left on
    // the main queue.
    main->pumpFor(200ms);
    counting->sync([] {});
    main->pump();
    for (std::size_t i = before; i < output->size(); ++i) {
        // Locked inside the body because size() in the loop condition takes the same mutex, which
        // is not recursive; a lock held around the loop would deadlock.
        std::lock_guard lock(output->mutex);
        EXPECT_TRUE(output->counts[i].connection[0].empty() && output->counts[i].connection[1].empty());
    }
    EXPECT_FALSE(output->overlapped);
}

TEST_F(DashboardInteractorTest, HiddenItCountsNothingAndShownAgainItCountsWhatChanged)
{
    lists->units = {1};
    apply({unit(1, true)});
    start();
    ASSERT_TRUE(main->pumpUntil([&] { return output->size() > 0 && !output->last().connection[0].empty(); }, deadline));
    interactor->setActive(false);
    // Lets a count already under way arrive before the baseline is taken, so it is not mistaken
    // for one made while hidden.
    main->pumpFor(50ms);
    const auto hidden = output->size();
    apply({unit(1, false)});
    main->pumpFor(300ms);
    EXPECT_EQ(output->size(), hidden);
    interactor->setActive(true);
    // No change follows setActive(true), so unit 1 can move to connection[1] only through a count
    // that picks up the update made while hidden.
    ASSERT_TRUE(main->pumpUntil([&] { return !output->last().connection[1].empty(); }, deadline));
    EXPECT_TRUE(lastCountIsTheFleets());
}

TEST_F(DashboardInteractorTest, CountsArriveOneAtATimeInOrderWhileTheListAndTheStoreChangeTogether)
{
    lists->units = {};
    start();
    // Another thread grows the store and the work list together; every unit stays, so the
    // number counted never goes down when counts come in order.
    constexpr int units = 60;
    std::thread writer([&] {
        std::vector<std::int64_t> ids;
        for (int id = 1; id <= units; ++id) {
            storage->applyItemUpdates({unit(id, id % 2 == 0)}, {});
            ids.push_back(id);
            lists->unitsList.emit(ids);
        }
    });
    // Joined before any assertion can return: the thread uses locals by reference, and destroying
    // a joinable std::thread ends the program.
    writer.join();
    ASSERT_TRUE(main->pumpUntil(
        [&] {
            return output->size() > 0 && fleet->snapshot()->unitCount() == units &&
                   output->totals().back() == static_cast<std::size_t>(units);
        },
        deadline));
    const auto totals = output->totals();
    // Equal neighbours are allowed: totals 0, 12, 60 pass, while 12, 0, 60 would reveal a late
    // older count.
    EXPECT_TRUE(std::is_sorted(totals.begin(), totals.end()));
    EXPECT_FALSE(output->overlapped);
    EXPECT_TRUE(lastCountIsTheFleets());
    // Snapshots that came while a count ran were merged, never queued up one per change.
    EXPECT_LE(interactor->countsRun(), output->size());
}

TEST_F(DashboardInteractorTest, GivesTheUnitsOfIdsInTheListsNameOrder)
{
    lists->units = {1, 2, 3, 10};
    apply({{1, Json{{"nm", "Truck 10"}, {"cls", 1}}},
           {2, Json{{"nm", "truck 2"}, {"cls", 1}}},
           {3, Json{{"nm", "Bus"}, {"cls", 1}}},
           {10, Json{{"nm", "Van"}, {"cls", 1}}}});
    start();
    ASSERT_TRUE(main->pumpUntil([&] { return fleet->snapshot()->unitCount() == 4 && output->size() > 0; }, deadline));
    std::vector<std::string> names;
    // Id 99 is unknown and drops out, and 3 was not asked for. The order ignores both the request
    // and letter case and compares digits as numbers, so "truck 2" comes before "Truck 10".
    for (const auto& unit : interactor->units({10, 1, 2, 99}))
        names.push_back(unit->name);
    EXPECT_EQ(names, (std::vector<std::string>{"truck 2", "Truck 10", "Van"}));
}

} // namespace
} // namespace fleet
