#include "AppEndToEndFixture.hpp"

#include "App/Views/UnitCardScreens.hpp"
#include "Commons/Views/SidePanelSplitter.hpp"
#include "Maps/Views/MapsViewController.hpp"
#include "Storage/DataStorage.hpp"
#include "Units/Views/CompactUnitsListViews.hpp"
#include "Units/Views/EditUnitViewController.hpp"
#include "Units/Views/ItemActionListViewController.hpp"
#include "Units/Views/UnitInfoContainerViewController.hpp"
#include "Units/Views/UnitInfoDetailsViewController.hpp"

namespace fleet::test {
namespace {

class UnitCardEndToEndTest : public AppEndToEndTest {
protected:
    // A monitored unit of the simulated fleet that is on a trip, so every poll moves it.
    std::optional<Unit> storedUnitWithPosition()
    {
        std::optional<Unit> found;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (std::int64_t id = 3001; id < 3051 && !found; ++id)
                    if (auto unit = services->dataStorage()->getUnitSync(id); unit && unit->position &&
                                                                              unit->position->time && unit->trip &&
                                                                              unit->trip->state == TripState::trip)
                        found = unit;
                return found.has_value();
            },
            20000));
        return found;
    }
    std::shared_ptr<UnitInfoDetailsViewController> infoTab() const
    {
        auto screen = card();
        if (!screen)
            return nullptr;
        for (const auto& child : screen->children())
            if (auto info = std::dynamic_pointer_cast<UnitInfoDetailsViewController>(child))
                return info;
        return nullptr;
    }
};

TEST_F(UnitCardEndToEndTest, OpenAUnitWatchItFollowThePollAndRenameIt)
{
    services->userDefaults().remove("lastInfoTabIndex");
    services->userDefaults().remove("lastInfoTabState");
    signIn();
    const auto unit = storedUnitWithPosition();
    ASSERT_TRUE(unit);

    // Opened from the units list.
    ASSERT_TRUE(openUnitCard(unit->name));
    settle();
    const auto screen = [&] { return card(); };
    EXPECT_EQ(screen()->headerView->titleLabel->text().toStdString(), unit->name);
    ASSERT_TRUE(screen()->unitDetailsView);
    EXPECT_EQ(screen()->unitDetailsView->nameLabel->text().toStdString(), unit->name);
    EXPECT_EQ(screen()->currentUnitDetailsViewState(), DraggableViewState::midl) << "a first card opens at the middle";
    // At a desktop's width the card is a side panel at the right edge, the map beside it in
    // use: a point left of the panel is the map's.
    ASSERT_TRUE(screen()->isSidePanel());
    const QRect panel = screen()->sidePanelGeometry();
    EXPECT_EQ(panel.right() + 1, screen()->view()->width());
    EXPECT_EQ(panel.top(), 0) << "no strip of map above the header";
    EXPECT_EQ(panel.width(), UnitInfoContainerViewController::sidePanelDefaultWidth);
    EXPECT_EQ(panel.height(), qRound(screen()->view()->height() * UnitInfoContainerViewController::sidePanelShare));
    EXPECT_EQ(screen()->headerView->geometry().left(), panel.left());
    QWidget* onTheMap = screen()->view()->childAt(QPoint(panel.left() / 2, screen()->view()->height() / 2));
    ASSERT_TRUE(onTheMap);
    EXPECT_TRUE(screen()->mapContentView->isAncestorOf(onTheMap));

    // The information tab subscribes the unit and shows its sections.
    ASSERT_TRUE(QTest::qWaitFor([&] { return infoTab() && !infoTab()->sections().empty(); }, 20000));
    EXPECT_TRUE(infoTab()->sections().back()->titleKey.empty()) << "the general section comes last";
    shoot("unit-card-info.png", {1280, 800});

    // The next polls move the unit on: the small card follows.
    const QString before = screen()->unitDetailsView->accessibleDescription();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->unitDetailsView->accessibleDescription() != before; }, 30000))
        << before.toStdString();
    shoot("unit-card-after-poll.png", {1280, 800});

    // The keyboard moves the panel: up to the whole height, then down to the small card; the
    // place is kept.
    auto panelHeight = [&] { return screen()->sidePanelGeometry().height(); };
    press(Qt::Key_Up, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panelHeight() == screen()->view()->height(); }, 3000));
    EXPECT_FALSE(screen()->unitDetailsView->expendedUpButton->isEnabled());
    shoot("unit-card-top.png", {1280, 800});
    press(Qt::Key_Down, Qt::AltModifier);
    press(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return panelHeight() == screen()->sidePanelHeight(DraggableViewState::min); }, 3000));
    EXPECT_EQ(panelHeight(), HeaderView::headerHeight + UnitInfoContainerViewController::tabBarHeight +
                                 screen()->unitDetailsView->height())
        << "the small card alone";
    EXPECT_EQ(services->userDefaults().integer("lastInfoTabState"), 0);
    shoot("unit-card-bottom.png", {1280, 800});
    press(Qt::Key_Up, Qt::AltModifier);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return panelHeight() == screen()->sidePanelHeight(DraggableViewState::midl); }, 3000));

    // The splitter widens the panel by a drag and narrows it by keys; the width is kept.
    QWidget* splitter = screen()->splitter;
    ASSERT_TRUE(splitter && splitter->isVisible());
    EXPECT_FALSE(splitter->accessibleName().isEmpty());
    // A drag as the pointer makes it: the splitter moves along under it.
    auto dragBy = [&](int by) {
        const QPoint from = splitter->rect().center();
        ASSERT_TRUE(drag(splitter, from, from + QPoint(by, 0), 1));
    };
    dragBy(-120);
    EXPECT_EQ(screen()->sidePanelWidth(), UnitInfoContainerViewController::sidePanelDefaultWidth + 120);
    ASSERT_TRUE(tabTo(splitter));
    press(Qt::Key_Right);
    const int kept = UnitInfoContainerViewController::sidePanelDefaultWidth + 120 - SidePanelSplitter::keyStep;
    EXPECT_EQ(screen()->sidePanelWidth(), kept);
    EXPECT_EQ(services->userDefaults().integer(UnitInfoContainerViewController::sidePanelWidthKey), kept);
    // Never so wide that the map goes.
    dragBy(-5000);
    EXPECT_EQ(screen()->sidePanelWidth(), screen()->view()->width() - UnitInfoContainerViewController::mapMinimumWidth);
    press(Qt::Key_Home); // nothing
    dragBy(screen()->sidePanelWidth() - kept);
    ASSERT_EQ(screen()->sidePanelWidth(), kept);
    shoot("unit-card-side-panel-1600x1000.png", {1600, 1000});
    shoot("unit-card-side-panel-800x600.png", {800, 600});
    EXPECT_TRUE(screen()->isSidePanel());
    EXPECT_EQ(screen()->sidePanelWidth(), 800 - UnitInfoContainerViewController::mapMinimumWidth)
        << "as wide as 800 allows";
    window->resize(1280, 800);
    QTest::qWait(50);
    EXPECT_EQ(screen()->sidePanelWidth(), kept) << "the kept width comes back with the room";

    // The events tab (an empty page for now) is remembered, then the information tab again.
    ASSERT_TRUE(click(screen()->segmentedControl->buttons()[1]));
    EXPECT_EQ(services->userDefaults().integer("lastInfoTabIndex"), 1);
    ASSERT_TRUE(click(screen()->segmentedControl->buttons()[0]));
    EXPECT_EQ(services->userDefaults().integer("lastInfoTabIndex"), 0);

    // Rename from the more button's menu, which hangs under the button.
    ASSERT_TRUE(click(screen()->headerView->moreButton));
    const QPointer<QMenu> menu = waitForActionsMenu();
    ASSERT_TRUE(menu);
    QWidget* more = screen()->headerView->moreButton;
    EXPECT_EQ(menu->geometry().top(), more->mapToGlobal(QPoint(0, more->height())).y());
    shoot("unit-card-more-menu.png", {1280, 800});
    ASSERT_TRUE(chooseMenuItem(actionTitle(ItemActionListType::edit)));
    const auto rename = [&] {
        auto shown = top();
        return shown ? std::dynamic_pointer_cast<EditUnitViewController>(shown->presentedViewController()) : nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return rename() != nullptr; }, 5000)) << "the rename dialog did not open";
    settle();
    EXPECT_FALSE(rename()->isSaveEnabled());
    ASSERT_TRUE(rename()->nameTextField->isEnabled());

    // The simulated server refuses a name that starts with a blank: the screen stays.
    ASSERT_TRUE(typeInto(rename()->nameTextField, QStringLiteral(" Renamed by card")));
    EXPECT_TRUE(rename()->isSaveEnabled());
    EXPECT_EQ(rename()->countLabel->text(), "16/50");
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rename() && rename()->isSaveEnabled(); }, 10000))
        << "the failed rename leaves save on";
    EXPECT_TRUE(rename()) << "a failed rename keeps the dialog open";
    shoot("unit-rename-failed.png", {1280, 800});

    ASSERT_TRUE(typeInto(rename()->nameTextField, QStringLiteral("Renamed by card")));
    shoot("unit-rename.png", {1280, 800});
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen() != nullptr && !rename(); }, 10000));
    settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->headerView->titleLabel->text() == "Renamed by card"; }, 15000));
    EXPECT_EQ(services->dataStorage()->getUnitSync(unit->id)->name, "Renamed by card");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return screen()->unitDetailsView->nameLabel->text() == "Renamed by card"; }, 15000));
    shoot("unit-card-renamed.png", {1280, 800});

    // Escape goes back to the tabs.
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() == mainTabs(); }, 5000));
}

TEST_F(UnitCardEndToEndTest, AClusterOnTheCardsMapListsItsUnitsAndAChosenOneBecomesTheCards)
{
    signIn();
    const auto unit = storedUnitWithPosition();
    ASSERT_TRUE(unit);
    ASSERT_TRUE(openUnitCard(unit->name));
    settle();
    const auto screen = [&] { return card(); };
    auto* map = dynamic_cast<MapsViewController*>(screen()->mapViewController().get());
    ASSERT_TRUE(map);
    // The map is made once the user's settings are stored, which a first start does late.
    ASSERT_TRUE(QTest::qWaitFor([&] { return map->strategy() != nullptr; }, longWait)) << "no map was made";

    // The whole fleet in view with grouping on: a cluster, tapped.
    map->strategy()->markers().setGroupingEnabled(true);
    map->strategy()->zoomToMinimum();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            map->strategy()->markers().regroup();
            return !map->strategy()->markers().clusterMarkers().empty();
        },
        longWait));
    // A click on a cluster the map draws.
    const auto list = [&] {
        return screen()->overlays().empty()
                   ? nullptr
                   : std::dynamic_pointer_cast<SimpleUnitsListViewController>(screen()->overlays().back());
    };
    // The cluster's units when it was clicked: a poll may move one in or out meanwhile.
    std::size_t clustered = 0;
    const auto openList = [&] {
        std::optional<QPoint> at;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (const auto& shown : map->mapView()->shownUnits())
                    for (const auto& cluster : map->strategy()->markers().clusterMarkers())
                        if (shown.clusterId != 0 && shown.clusterId == cluster.id) {
                            at = shown.rect.center().toPoint();
                            clustered = cluster.unitIds.size();
                        }
                return at.has_value();
            },
            longWait))
            << "the card's map draws no cluster";
        if (!at || !click(map->mapView(), Qt::LeftButton, {}, *at))
            return false;
        const bool risen = QTest::qWaitFor(
            [&] { return list() && list()->tableView()->height() == static_cast<int>(list()->targetHeight()); },
            longWait);
        EXPECT_TRUE(risen) << "the cluster's list did not rise over the card";
        return risen;
    };
    ASSERT_TRUE(openList());
    EXPECT_EQ(list()->countLabel()->text().toStdString(),
              compactUnitsList::countText(services->texts().text("UNITS_SIDE_MENU"), clustered));
    EXPECT_TRUE(map->compassButton()->isHidden()) << "the map's controls hide under the list";
    shoot("unit-card-cluster-list-1280x800.png", {1280, 800});

    // Escape lowers it and the card is as it was.
    activate();
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->overlays().empty(); }, longWait));
    EXPECT_FALSE(map->compassButton()->isHidden());
    EXPECT_EQ(screen()->headerView->titleLabel->text().toStdString(), unit->name);

    // A click on a unit of the cluster makes it the card's unit.
    ASSERT_TRUE(openList());
    int row = 0;
    std::string chosen;
    for (; row < list()->tableView()->numberOfRows(0); ++row)
        if (auto* cell = list()->tableView()->cellForRow({0, row});
            cell && cell->accessibleName().toStdString() != unit->name) {
            chosen = cell->accessibleName().toStdString();
            break;
        }
    ASSERT_FALSE(chosen.empty()) << "the cluster holds no other unit";
    ASSERT_TRUE(clickRow(*list()->tableView(), {0, row}));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return screen()->headerView->titleLabel->text().toStdString() == chosen && screen()->overlays().empty();
        },
        longWait))
        << "the card shows " << screen()->headerView->titleLabel->text().toStdString();
}

} // namespace
} // namespace fleet::test
