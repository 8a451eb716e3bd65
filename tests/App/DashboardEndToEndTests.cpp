// The status tab as a user reaches it, against the simulated fleet (units in geofences, stale
// ones, units that never reported, parked units placed by cell towers): the tiles follow the
// poll, a tile opens its units, the search narrows them, a row opens the card and, by a right
// click, the item actions; the card's header opens the breakdown, whose rows open their units.
#include "AppEndToEndFixture.hpp"

#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/PaddingLabel.hpp"
#include "Commons/Views/SearchBar.hpp"
#include "Commons/Views/TableView.hpp"
#include "Dashboard/Views/DashboardGeosViewController.hpp"
#include "Dashboard/Views/DashboardUnitsListViewController.hpp"
#include "Dashboard/Views/DashboardViewController.hpp"
#include "Monitoring/LiveFleet.hpp"
#include "Session/Session.hpp"
#include "Units/Views/ItemActionListViewController.hpp"

namespace fleet::test {
namespace {

class DashboardEndToEndTest : public AppEndToEndTest {
protected:
    std::shared_ptr<DashboardViewController> tab() const
    {
        return tabAs<DashboardViewController>(TabContentType::dashboard);
    }
    void openTab()
    {
        ASSERT_TRUE(AppEndToEndTest::openTab(TabContentType::dashboard)) << "no status tab";
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return tab() && tab()->isViewLoaded() && tab()->view()->isVisible(); }, longWait));
    }
    // The tiles' counts as shown, and as a fresh count of the app's live fleet gives them now.
    std::vector<std::size_t> shownCounts() const
    {
        std::vector<std::size_t> counts;
        for (auto* tile : tab()->tiles())
            counts.push_back(tile->count().toULongLong());
        return counts;
    }
    std::vector<std::size_t> freshCounts() const
    {
        const auto count =
            countUnits(*services->liveFleet()->snapshot(), DashboardThresholds::of(services->session().user()),
                       services->session().serverTime());
        std::vector<std::size_t> counts;
        for (const auto& ids : count.connection)
            counts.push_back(ids.size());
        for (const auto& ids : count.moving)
            counts.push_back(ids.size());
        return counts;
    }
    // The tiles agree with the fleet, with geofences in the card.
    bool settledWithGeofences() const
    {
        return tab()->tiles().size() == 8 && tab()->rows().size() > 1 && shownCounts() == freshCounts() &&
               shownCounts()[0] + shownCounts()[1] == services->liveFleet()->snapshot()->unitCount() &&
               services->liveFleet()->snapshot()->unitCount() > 0;
    }
    std::shared_ptr<DashboardUnitsListViewController> list() const { return topAs<DashboardUnitsListViewController>(); }
    std::shared_ptr<DashboardGeosViewController> geos() const { return topAs<DashboardGeosViewController>(); }
};

TEST_F(DashboardEndToEndTest, TilesFollowTheFleetAndOpenTheirUnitsTheCardAndTheBreakdown)
{
    signIn();
    openTab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settledWithGeofences(); }, longWait))
        << "tiles " << ::testing::PrintToString(shownCounts()) << ", fleet " << ::testing::PrintToString(freshCounts());
    // The simulated fleet's stale units, units without messages and parked units placed by cell
    // towers each fill their tile.
    const auto counts = shownCounts();
    EXPECT_GT(counts[2 + static_cast<int>(DashboardMovingState::stale)], 0u);
    EXPECT_GT(counts[2 + static_cast<int>(DashboardMovingState::noMessages)], 0u);
    EXPECT_GT(counts[2 + static_cast<int>(DashboardMovingState::lbs)], 0u);
    EXPECT_EQ(tab()->tiles()[0]->accessibleName(), QString(tab()->tiles()[0]->title()).replace('\n', ' ') +
                                                       QStringLiteral(", ") + tab()->tiles()[0]->count());
    EXPECT_EQ(tab()->rows()[0]->category(), QStringLiteral("Geofences"));
    shoot("dashboard-800.png", {800, 700});
    shoot("dashboard-1600.png", {1600, 900});

    // The tiles follow the poll: the server's next positions reach them.
    const auto before = services->liveFleet()->snapshot()->version();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return services->liveFleet()->snapshot()->version() > before + 1 && shownCounts() == freshCounts(); },
        longWait));

    // By keys: the first tile, Right to the second (offline), Enter opens its units.
    ASSERT_TRUE(tabTo(tab()->tiles()[0]));
    press(Qt::Key_Right);
    ASSERT_EQ(QApplication::focusWidget(), tab()->tiles()[1]);
    press(Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), tab()->tiles()[3]);
    press(Qt::Key_Up);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitForTop<DashboardUnitsListViewController>());
    settle();
    EXPECT_EQ(list()->headerView->titleLabel->text(), QStringLiteral("Offline"));
    EXPECT_GT(list()->rowCount(), 0u);
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list(); }, longWait));
    settle();

    // By mouse: the online tile, a search that narrows the rows while the badge keeps the total,
    // one that matches nothing, then the card of a row and its actions by a right click.
    auto* online = tab()->tiles()[0];
    const QString total = online->count();
    ASSERT_TRUE(click(online));
    ASSERT_TRUE(waitForTop<DashboardUnitsListViewController>());
    settle();
    ASSERT_GT(list()->rowCount(), 1u);
    ASSERT_TRUE(pressSequence(QKeySequence(QKeySequence::Find).toString()));
    ASSERT_TRUE(list()->searchBar->textField()->hasFocus());
    type(QStringLiteral("01"));
    const std::size_t narrowed = list()->rowCount();
    EXPECT_GT(narrowed, 0u);
    EXPECT_LT(narrowed, total.toULongLong());
    EXPECT_EQ(list()->headerView->countLabel->text(), total);
    shoot("dashboard-units-search.png", {800, 700});
    type(QStringLiteral("zzz"));
    EXPECT_EQ(list()->rowCount(), 0u);
    EXPECT_TRUE(list()->blankLabel()->isVisible());
    EXPECT_EQ(list()->blankLabel()->text(), QStringLiteral("The list is empty"));
    ASSERT_TRUE(clearField(list()->searchBar->textField()));
    ASSERT_EQ(list()->rowCount(), static_cast<std::size_t>(list()->tableView->numberOfRows(0)));
    ASSERT_GT(list()->rowCount(), 0u);

    ASSERT_TRUE(list()->tableView->cellForRow({0, 0}));
    ASSERT_TRUE(rightClickRow(*list()->tableView, {0, 0}));
    ASSERT_TRUE(waitForActionsMenu()) << "a right click on a row opens its actions";
    shoot("dashboard-units-actions.png", {800, 700});
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return top()->presentedViewController() == nullptr; }, longWait));
    activate();
    ASSERT_TRUE(clickRow(*list()->tableView, {0, 0}));
    ASSERT_TRUE(waitForCard()) << "a click on a row opens the unit's card";
    settle();
    ASSERT_TRUE(click(card()->headerView->backButton));
    settle();
    ASSERT_TRUE(list());
    ASSERT_TRUE(click(list()->headerView->backButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list(); }, longWait));
    settle();

    // The card's header row opens the breakdown: every geofence with its share; a row opens the
    // geofence's units.
    ASSERT_TRUE(click(tab()->rows()[0]));
    ASSERT_TRUE(waitForTop<DashboardGeosViewController>());
    settle();
    // Units drive in and out of geofences: the open breakdown follows them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return geos() && geos()->tableView->numberOfRows(0) > 0; }, longWait));
    shoot("dashboard-geofences.png", {800, 700});
    shoot("dashboard-geofences-1600.png", {1600, 900});
    ASSERT_TRUE(geos()->tableView->cellForRow({0, 0}));
    ASSERT_TRUE(clickRow(*geos()->tableView, {0, 0}));
    ASSERT_TRUE(waitForTop<DashboardUnitsListViewController>());
    settle();
    EXPECT_GT(list()->rowCount(), 0u);
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return geos() != nullptr; }, longWait));
    settle();
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !geos(); }, longWait));
}

} // namespace
} // namespace fleet::test
