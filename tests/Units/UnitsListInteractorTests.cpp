#include "UnitsTestSupport.hpp"

#include "Units/UnitsList/UnitsListInteractor.hpp"

namespace fleet {
namespace {

using test::idsOf;
using test::Received;

// What the presenter heard, in order.
struct Heard {
    enum class Kind {
        didNotChange,
        didLoad,
        count
    };
    Kind kind;
    std::vector<std::int64_t> ids;
    std::size_t count = 0;
};

class RecordingUnitsOutput final : public UnitsListInteractorOutput {
public:
    void unitsDidNotChange() override { heard.add({Heard::Kind::didNotChange, {}, 0}); }
    void didLoad(const std::vector<Unit>& units) override { heard.add({Heard::Kind::didLoad, idsOf(units), 0}); }
    void didUpdateUnitsCount(std::size_t count) override { heard.add({Heard::Kind::count, {}, count}); }
    Received<Heard> heard;
};

class UnitsListInteractorTest : public test::UnitsFixture {
protected:
    std::shared_ptr<UnitsListInteractor> make(UnitsListInteractor::Options options = {})
    {
        auto interactor = UnitsListInteractor::make(lists, storage, options);
        interactor->output = output;
        return interactor;
    }
    std::vector<Heard> waitFor(std::size_t count) { return output->heard.waitFor(count); }
    // Lets the store's deliveries so far reach the interactor and its work run.
    static void settle(UnitsListInteractor& interactor)
    {
        test::drain(*DataStorage::resultThread());
        test::drain(*interactor.workQueue());
    }

    std::shared_ptr<RecordingUnitsOutput> output = std::make_shared<RecordingUnitsOutput>();
};

TEST_F(UnitsListInteractorTest, TheSameIdsInAnotherOrderAndTheSameTermStartNoObservation)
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

    interactor->loadUnits("");
    heard = waitFor(2);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].kind, Heard::Kind::didNotChange);
    // A store change still reaches the list: the observation was kept.
    storeItems({{6, Json{{"nm", "Far"}}}, {9, Json{{"nm", "A truck"}}}});
    heard = waitFor(4);
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[2].ids, (std::vector<std::int64_t>{9, 4, 5}));
    EXPECT_EQ(heard[3].kind, Heard::Kind::count);
    EXPECT_EQ(heard[3].count, 3u);
}

TEST_F(UnitsListInteractorTest, TheTermNarrowsTheListAndAnEmptyTermFollowsIsEmptyFitsAny)
{
    storeItems({unit(1, "Cab"), unit(2, "ABC"), unit(3, "Ábaco"), unit(4, "a b")});
    monitor(test::userWith(7, {{"m_monu", "[1,2,3,4]"}}), {1, 2, 3, 4});
    {
        auto interactor = make();
        interactor->loadUnits("ab");
        auto heard = waitFor(1);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].ids, (std::vector<std::int64_t>{2, 1, 3})); // "abc", "cab", "ábaco"
    }
    auto strict = std::make_shared<RecordingUnitsOutput>();
    auto interactor = UnitsListInteractor::make(lists, storage, {.isEmptyFitsAny = false, .isUnitsOnly = true});
    interactor->output = strict;
    interactor->loadUnits("");
    auto heard = strict->heard.waitFor(1);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, Heard::Kind::didLoad);
    EXPECT_TRUE(heard[0].ids.empty());
}

TEST_F(UnitsListInteractorTest, ANewMonitoredListReplacesTheObservationAndTheOldOneNoLongerDelivers)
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

    // A change of unit 1 alone is no concern of the new observation.
    storeItems({{1, Json{{"nm", "One again"}}}});
    settle(*interactor);
    EXPECT_EQ(output->heard.values().size(), 2u);

    // An emptied list, then the end of monitoring.
    monitor(test::userWith(7, {{"m_monu", "[1]"}}), {});
    heard = waitFor(3);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_TRUE(heard[2].ids.empty());
    // The stop announces the empty list once more (nothing changed), then ends the observation.
    lists->stopMonitoring();
    settle(*interactor);
    const auto afterStop = output->heard.values();
    ASSERT_LE(afterStop.size(), 4u);
    if (afterStop.size() == 4u) {
        EXPECT_EQ(afterStop[3].kind, Heard::Kind::didNotChange);
    }
    storeItems({unit(4, "Four")});
    settle(*interactor);
    EXPECT_EQ(output->heard.values().size(), afterStop.size());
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
