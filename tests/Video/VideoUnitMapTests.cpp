/*
 * Checks the map that shows a single unit, driven by a real live fleet over a temporary storage. A
 * test writes a change to the storage, pumps the manual queue until the fleet's snapshot has it,
 * and then looks at what the manager told a recording map. The manager shows its unit as soon as
 * it gets the map, but it hears the fleet only between resume() and pause().
 */
#include "Maps/MapStrategy.hpp"

#include "QuietMapsModule.hpp"

#include "Monitoring/FakeMonitoredLists.hpp"
#include "Network/ItemUpdate.hpp"
#include "Platform/ManualQueue.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/StoreTestSupport.hpp"
#include "Video/VideoUnitMap.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace fleet {
namespace {

using namespace std::chrono_literals;

constexpr auto deadline = 30s;

// The map as far as the manager drives it: the markers it was given and the units it showed.
class RecordingMap final : public test::QuietMapsModule {
public:
    // Each call is kept as a whole list, so the size of markers counts the updates.
    void update(std::vector<MarkerViewModel> viewModels) override { markers.push_back(std::move(viewModels)); }
    void show(const Unit& unit, bool animated) override
    {
        // A unit without a position is recorded as 0, a latitude the tests do not use.
        shown.push_back(unit.position ? unit.position->latitude : 0);
        animatedShows += animated;
    }
    UserMonitoringState userMonitoringState() const override { return follow; }
    void setUserMonitoringState(UserMonitoringState state) override { follow = state; }

    std::vector<std::vector<MarkerViewModel>> markers;
    std::vector<double> shown; // the latitude of each unit shown
    int animatedShows = 0;
    UserMonitoringState follow = UserMonitoringState::off;
};

class VideoUnitMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The units below carry class code 1, and this map is what makes the storage take them for
        // units, so it is set before they are applied.
        storage->setClassCodeMap([] { return std::map<std::int64_t, ItemTypes>{{1, ItemTypes::unit}}; });
        apply({unit(1, "Cab", 52.1), unit(2, "Bus", 52.2)});
        lists->units = {1, 2};
        fleet = LiveFleet::make({lists, storage, queue});
        // Nothing on the manual queue runs by itself. The tests rely on both units being in the
        // snapshot from here on.
        ASSERT_TRUE(queue->pumpUntil([&] { return fleet->snapshot()->unitCount() == 2; }, deadline));
    }
    void TearDown() override
    {
        manager.reset();
        fleet.reset();
        // The empty task waits for what the result thread was already given, before the members
        // are destroyed.
        DataStorage::resultThread()->sync([] {});
    }
    void apply(std::vector<ItemUpdate> items)
    {
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(test::committed([&](WriteCompletion done) { storage->applyItemUpdates(std::move(items), done); }));
    }
    // A poll that moves the unit, and the fleet's snapshot of it.
    void move(std::int64_t id, double latitude)
    {
        ASSERT_TRUE(test::committed([&](WriteCompletion done) {
            storage->applyEventUpdates({{id, EventUpdateType::update, Json{{"pos", position(latitude)}}}}, done);
        }));
        // Give a latitude the unit does not have yet: if it is already there, the condition holds
        // at once and nothing is waited for.
        ASSERT_TRUE(queue->pumpUntil(
            [&] {
                const Unit* held = fleet->snapshot()->unit(id);
                return held && held->position && held->position->latitude == latitude;
            },
            deadline));
        // Pumps what the new snapshot may have queued, so that a check for "nothing moved" comes
        // after the listeners had their turn.
        queue->pump();
    }
    static Json position(double latitude)
    {
        // The time follows the latitude: 52.1 gives 1052.1 and 52.3 gives 1052.3. The tests move a
        // unit only to higher latitudes, so its positions also get later.
        return {{"t", 1000 + latitude}, {"y", latitude}, {"x", 13.4}, {"z", 0}, {"s", 0}, {"c", 0}, {"sc", 0}};
    }
    static ItemUpdate unit(std::int64_t id, std::string name, double latitude)
    {
        return {id, Json{{"nm", std::move(name)}, {"cls", 1}, {"pos", position(latitude)}}};
    }
    void makeManager(FleetUnit opened)
    {
        manager = VideoUnitMapManager::make(fleet, std::move(opened), [](const Unit& unit) {
            MarkerViewModel marker;
            marker.id = unit.id;
            if (unit.position)
                marker.latitude = unit.position->latitude;
            return marker;
        });
        // The map comes last, as receiving it makes the manager show the opened unit immediately.
        manager->setMap(map);
    }
    // The latitude of the last marker list's only marker.
    double lastMarker() const
    {
        // No list, or a list of any other length than one, gives 0, which fails the comparison
        // instead of reading a missing marker.
        if (map->markers.empty() || map->markers.back().size() != 1)
            return 0;
        return map->markers.back()[0].latitude.value_or(0);
    }

    // Declared first, so the folder exists before the storage opens in it and is destroyed after
    // it.
    test::TemporaryFolder folder;
    std::shared_ptr<DataStorage> storage = DataStorage::create(folder.path());
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>();
    std::shared_ptr<test::FakeMonitoredLists> lists = std::make_shared<test::FakeMonitoredLists>();
    std::shared_ptr<LiveFleet> fleet;
    std::shared_ptr<RecordingMap> map = std::make_shared<RecordingMap>();
    std::shared_ptr<VideoUnitMapManager> manager;
};

TEST_F(VideoUnitMapTest, ShowsTheUnitAtOnceThenFollowsTheFleetsStateOfItOnly)
{
    // Opened from a state the fleet has since replaced.
    makeManager(fleet->snapshot()->sharedUnit(1));
    // The manager has not been resumed, so this move must not reach the map yet.
    move(1, 52.15);
    EXPECT_EQ(map->shown, (std::vector<double>{52.1})) << "given the map, the unit shows there at once";
    EXPECT_EQ(lastMarker(), 52.1);
    EXPECT_EQ(map->animatedShows, 0);

    manager->resume();
    EXPECT_EQ(lastMarker(), 52.15) << "the first hearing places the fleet's newer state";
    EXPECT_EQ(map->shown.back(), 52.15) << "and the map goes there";
    EXPECT_EQ(manager->currentUnit()->position->latitude, 52.15);

    move(1, 52.3);
    EXPECT_EQ(map->shown.back(), 52.3);
    EXPECT_EQ(lastMarker(), 52.3) << "the module keeps the moved marker, so regrouping draws it there";
    EXPECT_EQ(map->animatedShows, 0);

    const auto shows = map->shown.size();
    const auto updates = map->markers.size();
    move(2, 52.9);
    // A unit joining or leaving the fleet moves nothing either.
    apply({unit(3, "Van", 53.0)});
    // The list is changed as well as announced, so reading it and hearing the signal agree on the
    // three units.
    lists->units = {1, 2, 3};
    lists->unitsList.emit({1, 2, 3});
    ASSERT_TRUE(queue->pumpUntil([&] { return fleet->snapshot()->unitCount() == 3; }, deadline));
    queue->pump();
    EXPECT_EQ(map->shown.size(), shows) << "other units' changes move nothing";
    EXPECT_EQ(map->markers.size(), updates);
}

TEST_F(VideoUnitMapTest, NeitherAPausedManagerNorAMapFollowingTheUserMoves)
{
    makeManager(fleet->snapshot()->sharedUnit(1));
    manager->resume();
    manager->pause();
    const auto shows = map->shown.size();
    move(1, 52.4);
    EXPECT_EQ(map->shown.size(), shows) << "a hidden map hears nothing";
    manager->resume();
    EXPECT_EQ(map->shown.back(), 52.4) << "resumed, it hears what changed meanwhile";

    // In both states the map is following the user, and moving it to the unit would take it away
    // from them.
    for (const auto follow : {UserMonitoringState::centeredOn, UserMonitoringState::decenteredOn}) {
        map->follow = follow;
        const auto before = map->shown.size();
        const auto updates = map->markers.size();
        move(1, manager->currentUnit()->position->latitude + 0.01);
        EXPECT_EQ(map->shown.size(), before) << caseName(follow);
        EXPECT_EQ(map->markers.size(), updates) << caseName(follow);
    }
    // With following off, the next change moves the map again without another resume().
    map->follow = UserMonitoringState::off;
    move(1, 52.5);
    EXPECT_EQ(map->shown.back(), 52.5);
}

TEST_F(VideoUnitMapTest, AUnitOutsideTheFleetStaysWhereItWasOpened)
{
    // The fleet holds units 1 and 2 only, so no snapshot ever has a newer state of unit 7.
    auto outside = std::make_shared<Unit>(7);
    outside->position = Position{1000, 48.1, 11.5, 0, 0, 0, 0, std::nullopt};
    makeManager(outside);
    manager->resume();
    EXPECT_EQ(map->shown, (std::vector<double>{48.1}));
    EXPECT_EQ(lastMarker(), 48.1);
    move(1, 52.6);
    EXPECT_EQ(map->shown.size(), 1u);
    EXPECT_EQ(manager->currentUnit()->id, 7);

    // Dropping the manager ends its hearing; the map lives on without it.
    std::weak_ptr<VideoUnitMapManager> gone = manager;
    manager.reset();
    EXPECT_TRUE(gone.expired());
    // The fleet still announces this change, now with no manager to hear it.
    move(1, 52.7);
}

} // namespace
} // namespace fleet
