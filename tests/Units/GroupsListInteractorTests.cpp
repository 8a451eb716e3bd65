#include "UnitsTestSupport.hpp"

#include "Units/GroupsList/GroupsListInteractor.hpp"

#include <chrono>

using namespace std::chrono_literals;

namespace fleet {
namespace {

// A group pair as ids: the group first, then its units.
std::vector<std::int64_t> flat(const GroupPair& pair)
{
    std::vector<std::int64_t> ids{pair.group->id};
    for (const auto& unit : pair.units)
        ids.push_back(unit->id);
    return ids;
}
std::vector<std::vector<std::int64_t>> flat(const std::vector<GroupPair>& pairs)
{
    std::vector<std::vector<std::int64_t>> result;
    for (const auto& pair : pairs)
        result.push_back(flat(pair));
    return result;
}

struct GroupsHeard {
    std::string what; // "load", "groups", "units"
    std::vector<std::vector<std::int64_t>> inserted, modified, deleted;
};

// Hears the interactor on the main queue, which the test pumps.
class RecordingGroupsOutput final : public GroupsListInteractorOutput {
public:
    void didLoad(const std::vector<GroupPair>& groups) override { heard.push_back({"load", flat(groups), {}, {}}); }
    void didChangeGroups(const std::vector<GroupPair>& inserted, const std::vector<GroupPair>& modified,
                         const std::vector<GroupPair>& deleted) override
    {
        heard.push_back({"groups", flat(inserted), flat(modified), flat(deleted)});
    }
    void didChangeUnits(const std::vector<GroupPair>& inserted, const std::vector<GroupPair>& modified,
                        const std::vector<GroupPair>& deleted) override
    {
        heard.push_back({"units", flat(inserted), flat(modified), flat(deleted)});
    }
    std::vector<GroupsHeard> heard;
};

class GroupsListInteractorTest : public test::UnitsFixture {
protected:
    // Groups 10 and 20 saved with units that overlap: unit 2 is under both.
    GroupsListInteractorTest()
    {
        storeItems({unit(1, "One"), unit(2, "Two"), unit(3, "Three"), group(10, "North", {1, 2, 3}),
                    group(20, "South", {3}), group(30, "Unsaved")});
        monitor(test::userWith(7, {{"m_mongr", R"({"20":[2],"10":[3,2,99],"40":[1]})"}}), {});
    }
    std::shared_ptr<GroupsListInteractor> start()
    {
        auto interactor = GroupsListInteractor::make(lists, fleet, storage, main);
        interactor->output = output;
        interactor->start();
        return interactor;
    }
    const std::vector<GroupsHeard>& waitFor(std::size_t count)
    {
        main->pumpUntil([&] { return output->heard.size() >= count; }, 10s);
        return output->heard;
    }
    void settle()
    {
        settleFleet();
        main->pumpFor(50ms);
    }

    std::shared_ptr<RecordingGroupsOutput> output = std::make_shared<RecordingGroupsOutput>();
};

TEST_F(GroupsListInteractorTest, StartSubscribesTheSavedGroupsAndDeliversThePairsOnceTheFleetHoldsThem)
{
    auto interactor = start();
    auto heard = waitFor(1);
    EXPECT_EQ(subscribed(), (std::vector<std::set<std::int64_t>>{{1, 2, 3, 99}}));
    EXPECT_EQ(lists->monitoredUnitIds(), (std::set<std::int64_t>{1, 2, 3, 99}));
    EXPECT_EQ(lists->monitoredGroupIds(), (std::set<std::int64_t>{10, 20, 40}));
    EXPECT_EQ(lists->type(), MonitoringListType::groups);
    settle();
    heard = output->heard;
    ASSERT_EQ(heard.size(), 1u) << "exactly one whole list";
    EXPECT_EQ(heard[0].what, "load");
    // Saved order, units not stored (99) left out, group 40 not stored, unit 2 under both.
    EXPECT_EQ(heard[0].inserted, (std::vector<std::vector<std::int64_t>>{{10, 3, 2}, {20, 2}}));
}

TEST_F(GroupsListInteractorTest, TheHostingListIsReadWhenTheSwitchPropertyIsOne)
{
    monitor(test::userWith(7, {{"m_mm", "1"}, {"m_mongr", R"({"10":[1]})"}, {"mongr", R"({"30":[3]})"}}), {});
    auto interactor = start();
    auto heard = waitFor(1);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].inserted, (std::vector<std::vector<std::int64_t>>{{30, 3}}));
}

TEST_F(GroupsListInteractorTest, UnitChangesReachEachGroupThatListsTheUnit)
{
    auto interactor = start();
    ASSERT_EQ(waitFor(1).size(), 1u);

    storeItems({removed(2)});
    auto heard = waitFor(2);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].what, "units");
    EXPECT_EQ(heard[1].deleted, (std::vector<std::vector<std::int64_t>>{{10, 2}, {20, 2}}));
    EXPECT_TRUE(heard[1].inserted.empty());

    storeItems({{3, Json{{"nm", "Three again"}}}});
    heard = waitFor(3);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[2].modified, (std::vector<std::vector<std::int64_t>>{{10, 3}}));

    // Unit 1 is monitored but saved under no stored group: nothing to tell.
    storeItems({{1, Json{{"nm", "One again"}}}});
    settle();
    EXPECT_EQ(output->heard.size(), 3u);
}

TEST_F(GroupsListInteractorTest, GroupChangesArePairedWithTheCurrentUnitsAndANewListIsHeardWhole)
{
    auto interactor = start();
    ASSERT_EQ(waitFor(1).size(), 1u);
    storeItems({{20, Json{{"nm", "South 2"}}}});
    auto heard = waitFor(2);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].what, "groups");
    EXPECT_EQ(heard[1].modified, (std::vector<std::vector<std::int64_t>>{{20, 2}}));

    monitor(test::userWith(7, {{"m_mongr", R"({"30":[1]})"}}), {1}, {30});
    settle();
    heard = output->heard;
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard.back().what, "load");
    EXPECT_EQ(heard.back().inserted, (std::vector<std::vector<std::int64_t>>{{30, 1}}));
    // Group 20 is no longer followed.
    const auto count = heard.size();
    storeItems({{20, Json{{"nm", "South 3"}}}});
    settle();
    EXPECT_EQ(output->heard.size(), count);
}

TEST_F(GroupsListInteractorTest, AHiddenListHearsNothingAndShownAgainHearsWhatChanged)
{
    auto interactor = start();
    ASSERT_EQ(waitFor(1).size(), 1u);
    interactor->setShown(false);
    storeItems({{3, Json{{"nm", "Three again"}}}});
    storeItems({{20, Json{{"nm", "South 2"}}}});
    settle();
    EXPECT_EQ(output->heard.size(), 1u);
    interactor->setShown(true);
    ASSERT_EQ(output->heard.size(), 3u);
    EXPECT_EQ(output->heard[1].what, "groups");
    EXPECT_EQ(output->heard[1].modified, (std::vector<std::vector<std::int64_t>>{{20, 2}}));
    EXPECT_EQ(output->heard[2].modified, (std::vector<std::vector<std::int64_t>>{{10, 3}}));
}

TEST_F(GroupsListInteractorTest, TheUnitsOfAGroupAreReadFromTheStoreAndHandedOverOnTheMainQueue)
{
    auto interactor = start();
    std::vector<std::vector<std::int64_t>> read;
    interactor->loadUnits({3, 1, 77}, [&](std::vector<Unit> units) {
        EXPECT_TRUE(main->isCurrent());
        read.push_back(test::idsOf(units));
    });
    main->pumpUntil([&] { return !read.empty(); }, 10s);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(std::set<std::int64_t>(read[0].begin(), read[0].end()), (std::set<std::int64_t>{1, 3}));
}

} // namespace
} // namespace fleet
