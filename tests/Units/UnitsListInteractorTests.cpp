#include "UnitsTestSupport.hpp"

#include "Units/UnitsList/UnitsListInteractor.hpp"

namespace fleet {
namespace {

using namespace std::chrono_literals;

// What the presenter heard, in order.
struct Heard {
    enum class Kind {
        didNotChange,
        didLoad
    };
    Kind kind;
    std::vector<std::int64_t> ids;
};

class RecordingUnitsOutput final : public UnitsListInteractorOutput {
public:
    void unitsDidNotChange() override { heard.push_back({Heard::Kind::didNotChange, {}}); }
    void didLoad(UnitRows rows) override
    {
        std::vector<std::int64_t> ids;
        for (const auto& unit : *rows)
            ids.push_back(unit->id);
        heard.push_back({Heard::Kind::didLoad, ids});
        last = std::move(rows);
    }
    std::vector<Heard> heard;
    UnitRows last;
};

class UnitsListInteractorTest : public test::UnitsFixture {
protected:
    std::shared_ptr<UnitsListInteractor> make(UnitsListInteractor::Options options = {},
                                              std::shared_ptr<RecordingUnitsOutput> to = nullptr)
    {
        auto interactor = UnitsListInteractor::make(lists, fleet, main, options);
        interactor->output = to ? to : output;
        return interactor;
    }
    // Pumps the main queue until the presenter heard `count` calls.
    const std::vector<Heard>& waitFor(std::size_t count, RecordingUnitsOutput* to = nullptr)
    {
        auto& heard = (to ? to : output.get())->heard;
        main->pumpUntil([&] { return heard.size() >= count; }, 10s);
        return heard;
    }
    // Lets the store's deliveries so far reach the fleet and the main queue.
    void settle()
    {
        settleFleet();
        main->pumpFor(50ms);
    }

    std::shared_ptr<RecordingUnitsOutput> output = std::make_shared<RecordingUnitsOutput>();
};

TEST_F(UnitsListInteractorTest, TheSameTermLoadsNothingAgainAndEveryStoreChangeOfItsUnitsReachesTheList)
{
    storeItems({unit(5, "Truck 10"), unit(9, "truck 2"), unit(4, "Truck 2"), unit(6, "Elsewhere")});
    monitor(test::userWith(7, {{"m_monu", "[9,5,4]"}}), {9, 5, 4});
    auto interactor = make();
    interactor->loadUnits("");
    auto heard = waitFor(1);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, Heard::Kind::didLoad);
    EXPECT_EQ(heard[0].ids, (std::vector<std::int64_t>{4, 9, 5})); // name order, equal names by id
    EXPECT_EQ(lists->type(), MonitoringListType::units);
    EXPECT_EQ(subscribed().size(), 1u) << "the saved list was in force: the switch sent nothing";
    // Without a term the rows are the fleet's own list.
    EXPECT_EQ(output->last.get(), &fleet->snapshot()->units());

    interactor->loadUnits("");
    heard = waitFor(2);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].kind, Heard::Kind::didNotChange);
    // A store change of a listed unit reaches the list; one of another unit does not.
    storeItems({{6, Json{{"nm", "Far"}}}});
    storeItems({{9, Json{{"nm", "A truck"}}}});
    heard = waitFor(3);
    settle();
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[2].ids, (std::vector<std::int64_t>{9, 4, 5}));
}

TEST_F(UnitsListInteractorTest, TheTermNarrowsTheListAndAnEmptyTermFollowsIsEmptyFitsAny)
{
    storeItems({unit(1, "Cab"), unit(2, "ABC"), unit(3, "Ábaco"), unit(4, "a b")});
    monitor(test::userWith(7, {{"m_monu", "[1,2,3,4]"}}), {1, 2, 3, 4});
    auto interactor = make();
    interactor->loadUnits("ab");
    auto heard = waitFor(1);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].ids, (std::vector<std::int64_t>{2, 1, 3})); // "abc", "cab", "ábaco"
    // A found unit that changes stays found; a rename can take one out.
    storeItems({{1, Json{{"pos", {{"t", 5}, {"y", 1}, {"x", 2}, {"z", 0}, {"s", 0}, {"c", 0}, {"sc", 0}}}}}});
    heard = waitFor(2);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].ids, (std::vector<std::int64_t>{2, 1, 3}));
    EXPECT_TRUE(output->last->at(1)->position.has_value());
    storeItems({{1, Json{{"nm", "Car"}}}});
    heard = waitFor(3);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[2].ids, (std::vector<std::int64_t>{2, 3}));

    auto strict = std::make_shared<RecordingUnitsOutput>();
    auto none = make({.isEmptyFitsAny = false, .isUnitsOnly = true}, strict);
    none->loadUnits("");
    const auto& empty = waitFor(1, strict.get());
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].kind, Heard::Kind::didLoad);
    EXPECT_TRUE(empty[0].ids.empty());
}

TEST_F(UnitsListInteractorTest, ANewMonitoredListReplacesTheUnitsAndTheEndOfMonitoringEmptiesTheList)
{
    storeItems({unit(1, "One"), unit(2, "Two"), unit(3, "Three")});
    monitor(test::userWith(7, {{"m_monu", "[1]"}}), {1});
    auto interactor = make();
    interactor->loadUnits("");
    ASSERT_EQ(waitFor(1).size(), 1u);

    monitor(test::userWith(7, {{"m_monu", "[1]"}}), {2, 3});
    auto heard = waitFor(2);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].ids, (std::vector<std::int64_t>{3, 2}));

    // A change of unit 1 alone is no concern of the list now.
    storeItems({{1, Json{{"nm", "One again"}}}});
    settle();
    EXPECT_EQ(output->heard.size(), 2u);

    lists->stopMonitoring();
    heard = waitFor(3);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_TRUE(heard[2].ids.empty());
    storeItems({unit(4, "Four")});
    settle();
    EXPECT_EQ(output->heard.size(), 3u);
}

TEST_F(UnitsListInteractorTest, AHiddenListHearsNothingAndShownAgainHearsTheCurrentUnitsOnce)
{
    storeItems({unit(1, "One"), unit(2, "Two")});
    monitor(test::userWith(7, {{"m_monu", "[1,2]"}}), {1, 2});
    auto interactor = make();
    interactor->loadUnits("");
    ASSERT_EQ(waitFor(1).size(), 1u);
    interactor->setShown(false);
    storeItems({{1, Json{{"nm", "Uno"}}}});
    storeItems({{2, Json{{"nm", "Dos"}}}});
    settle();
    EXPECT_EQ(output->heard.size(), 1u);
    interactor->setShown(true);
    ASSERT_EQ(output->heard.size(), 2u);
    EXPECT_EQ(output->heard[1].ids, (std::vector<std::int64_t>{2, 1}));
    EXPECT_EQ(output->last->front()->name, "Dos");
}

TEST_F(UnitsListInteractorTest, AGroupsListInForceStaysWhenTheListIsNotUnitsOnly)
{
    monitor(test::userWith(7, {}), {});
    lists->setType(MonitoringListType::groups);
    auto interactor = make({.isEmptyFitsAny = true, .isUnitsOnly = false});
    interactor->loadUnits("");
    ASSERT_EQ(waitFor(1).size(), 1u);
    EXPECT_EQ(lists->type(), MonitoringListType::groups);
    EXPECT_TRUE(subscribed().empty());
}

} // namespace
} // namespace fleet
