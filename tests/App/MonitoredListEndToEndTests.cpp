// The monitored list as each kind of user meets it at sign-in: one with a saved list, one who
// never saved one (the app adopts up to 100 units and writes them back as the user's own list),
// and one whose saved list is empty. The write comes back in a later poll as a change of the
// user; that echo must leave the adopted list as it is.
#include "AppEndToEndFixture.hpp"

#include "Units/Views/ObjectsListViewController.hpp"
#include "Units/Views/UnitsListViewController.hpp"

namespace fleet::test {
namespace {

struct SignInCase {
    const char* user;
    const char* token;
    std::size_t monitored;
    bool writesItsOwnList; // the user had no "m_monu" at all
};

class MonitoredListEndToEndTest : public AppEndToEndTest, public ::testing::WithParamInterface<SignInCase> {
protected:
    std::shared_ptr<ObjectsListViewController> workList() const
    {
        const int index = tabIndex(TabContentType::monitoring);
        return index < 0 ? nullptr
                         : std::dynamic_pointer_cast<ObjectsListViewController>(
                               mainTabs()->tabScreens()[static_cast<std::size_t>(index)].controller);
    }
    std::size_t shownUnits() const
    {
        auto tab = workList();
        auto list = tab ? std::dynamic_pointer_cast<UnitsListViewController>(tab->embedded()) : nullptr;
        return list ? list->rows()->size() : 0;
    }
    // The newest message time of each monitored unit as the store has it.
    std::map<std::int64_t, double> messageTimes() const
    {
        std::map<std::int64_t, double> times;
        for (const auto id : services->monitoring().monitoredUnitIds())
            if (auto unit = services->dataStorage()->getUnitSync(id); unit && unit->position && unit->position->time)
                times[id] = *unit->position->time;
        return times;
    }
};

TEST_P(MonitoredListEndToEndTest, TheListFillsAndStaysThroughTheEchoOfItsOwnWrite)
{
    const SignInCase& c = GetParam();
    // The first poll after the sign-in, which brings the write of the adopted list back,
    // takes its time, as a real server's ten seconds do.
    ASSERT_TRUE(control("/sim/fault", R"({"op": "avl_evts", "kind": "slow", "delayMs": 3000, "count": 1})"));
    std::mutex mutex;
    std::vector<std::size_t> announced; // the size of each monitored list the manager announced
    auto watching = services->monitoring().observeUnitsList([&](const std::vector<std::int64_t>& ids) {
        std::lock_guard lock(mutex);
        announced.push_back(ids.size());
    });
    signInAs(c.user, c.token);
    // The user opens the units tab once the sign-in has applied the list, as one does a few
    // seconds in: before the next poll has brought the write back.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return services->monitoring().monitoredUnitIds().size() == c.monitored; }, 20000));
    ASSERT_TRUE(openTab(TabContentType::monitoring));
    const std::string placeholder = "Search through " + std::to_string(c.monitored) + " units";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return shownUnits() == c.monitored && workList()->searchBar()->placeholder().toStdString() == placeholder;
        },
        30000))
        << "units shown: " << shownUnits() << ", " << workList()->searchBar()->placeholder().toStdString();

    if (c.writesItsOwnList) {
        // The adopted list reaches the server, and the poll brings the write back as a change of
        // the user.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                auto user = services->session().user();
                return user && user->ids("m_monu") && user->ids("m_monu")->size() == c.monitored;
            },
            20000))
            << "the session's user never got the adopted list";
    }
    // A few more polls.
    const double serverTime = services->session().serverTime();
    ASSERT_TRUE(QTest::qWaitFor([&] { return services->session().serverTime() >= serverTime + 3; }, 20000));
    QTest::qWait(300);
    {
        // Once whole, the list never shrank, not even for a moment.
        std::lock_guard lock(mutex);
        const auto whole = std::find(announced.begin(), announced.end(), c.monitored);
        ASSERT_NE(whole, announced.end());
        EXPECT_EQ(std::count(whole, announced.end(), c.monitored), announced.end() - whole)
            << "announced sizes: " << ::testing::PrintToString(announced);
    }
    EXPECT_EQ(services->monitoring().monitoredUnitIds().size(), c.monitored);
    EXPECT_EQ(shownUnits(), c.monitored);
    EXPECT_EQ(workList()->searchBar()->placeholder().toStdString(), placeholder);
    EXPECT_EQ(workList()->blankView()->isVisible(), c.monitored == 0);
    shoot(std::string("monitored-list-") + c.user + ".png", {1280, 800});

    if (c.monitored > 0) {
        // And the units move on with the polls.
        const auto before = messageTimes();
        ASSERT_FALSE(before.empty());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto after = messageTimes();
                for (const auto& [id, time] : after)
                    if (auto was = before.find(id); was != before.end() && time > was->second)
                        return true;
                return false;
            },
            20000))
            << "no monitored unit moved";
    }
}

INSTANTIATE_TEST_SUITE_P(Users, MonitoredListEndToEndTest,
                         ::testing::Values(SignInCase{"demo", "fleet-sim-demo-token", 50, false},
                                           SignInCase{"nolist", "fleet-sim-nolist-token", 50, true},
                                           SignInCase{"emptylist", "fleet-sim-emptylist-token", 0, false}),
                         [](const auto& info) { return std::string(info.param.user); });

} // namespace
} // namespace fleet::test
