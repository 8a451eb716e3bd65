// The map tab against the simulated fleet server: signed in, the tab shows the monitored
// units and the poll moves them; the user's icon setting reaches the map.
#include "AppEndToEndFixture.hpp"

#include "App/Views/MapsEnvironment.hpp"
#include "Commons/Views/ActionSheetViewController.hpp"
#include "Commons/Views/TableView.hpp"
#include "Maps/Views/MainMapScreenViewController.hpp"
#include "Storage/DataStorage.hpp"
#include "Units/Views/UnitInfoContainerViewController.hpp"

#include <map>

namespace fleet {
namespace {

using namespace fleet::test;

// Signs in to the simulated server, opens the map tab and drives it by real clicks and keys, then
// reads the outcome from the map's markers, its view and the stored settings. openMapTab comes
// first in every test, because the later helpers go through the map and its strategy without
// checking for null. The helpers look the screen and the map up again on each call, so a wait that
// polls them sees the present state. Changes arrive from the server and the event loop, hence the
// timed waits before most checks.
class MapTabEndToEndTest : public AppEndToEndTest {
protected:
    // Signs in and opens the map tab.
    void openMapTab()
    {
        signIn();
        ASSERT_TRUE(openTab(TabContentType::map));
        ASSERT_TRUE(screen()) << "the map tab shows its screen";
        ASSERT_TRUE(QTest::qWaitFor([this] { return map() && map()->strategy(); }, longWait)) << "no map was made";
    }
    std::shared_ptr<MainMapScreenViewController> screen() const
    {
        return tabAs<MainMapScreenViewController>(TabContentType::map);
    }
    MapsViewController* map() const
    {
        auto screen = this->screen();
        // The cast is unchecked and the pointer is not owned: the screen keeps the controller.
        // Null means that the tab has no screen or the screen has no map yet.
        return screen ? static_cast<MapsViewController*>(screen->mapsController().get()) : nullptr;
    }
    const std::vector<MarkerViewModel>& markers() const { return map()->strategy()->markers().viewModels(); }
    std::map<std::int64_t, std::pair<double, double>> positions() const
    {
        // A copy keyed by unit id, so it stays as it was while the markers move on, and their
        // order does not matter. Units without a coordinate are left out.
        std::map<std::int64_t, std::pair<double, double>> result;
        for (const auto& model : markers())
            if (model.hasCoordinate())
                result[model.id] = {*model.latitude, *model.longitude};
        return result;
    }
    static std::size_t moved(const std::map<std::int64_t, std::pair<double, double>>& before,
                             const std::map<std::int64_t, std::pair<double, double>>& after)
    {
        // Counts the units present in both snapshots whose place differs at all. With 1 at (50,
        // 30) and 2 at (51, 31) before, and 1 unchanged, 2 at (51, 32) and a new 3 after, the
        // result is 1: a unit that has just appeared has not moved.
        std::size_t count = 0;
        for (const auto& [id, place] : after)
            if (auto was = before.find(id); was != before.end() && was->second != place)
                ++count;
        return count;
    }
    // The list of a cluster's units over the map, once one shows.
    std::shared_ptr<UnitsShortListViewController> clusterList() const
    {
        // The list is looked for as the screen's last child. With no children, or a last child of
        // another type, the result is null, which the tests poll for.
        auto shown = screen();
        return shown && !shown->children().empty()
                   ? std::dynamic_pointer_cast<UnitsShortListViewController>(shown->children().back())
                   : nullptr;
    }
    // A click on a cluster that shows whole in the map; its units, none when no cluster shows.
    std::vector<std::int64_t> clickCluster()
    {
        // An item with cluster id 0 is passed over, and so is one cut by the map's edge, so the
        // click at the centre lands inside the view. The id then links the drawn item to the
        // strategy's cluster, whose unit ids are returned once the click succeeds. The failure
        // recorded at the end does not stop the test, so callers also assert that the result is
        // not empty.
        TileMapView* view = map()->mapView();
        for (const auto& item : view->shownUnits()) {
            if (item.clusterId == 0 || !QRectF(view->rect()).contains(item.rect))
                continue;
            for (const auto& cluster : map()->strategy()->markers().clusterMarkers())
                if (cluster.id == item.clusterId && click(view, Qt::LeftButton, {}, item.rect.center().toPoint()))
                    return cluster.unitIds;
        }
        ADD_FAILURE() << "no cluster shows whole on the map";
        return {};
    }
};

TEST_F(MapTabEndToEndTest, TheMapTabShowsTheMonitoredUnitsAndThePollMovesThem)
{
    // A fatal assertion inside the helper returns from the helper alone; this wrapper ends the
    // test too, before a null map is used.
    ASSERT_NO_FATAL_FAILURE(openMapTab());
    const auto monitored = services->monitoring().monitoredUnitIds();
    ASSERT_FALSE(monitored.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return markers().size() == monitored.size(); }, 20000))
        << markers().size() << " markers for " << monitored.size() << " monitored units";
    for (const auto& model : markers())
        EXPECT_TRUE(monitored.count(model.id)) << model.id;
    // The camera fitted the units: most of them are on screen.
    QTest::qWait(800);
    shoot("map-tab-units-1280x800.png", {1280, 800});
    EXPECT_GT(map()->mapView()->drawnMarkerCount(), 0u);

    // Two polls move units, and their markers follow.
    auto first = positions();
    ASSERT_TRUE(QTest::qWaitFor([&] { return moved(first, positions()) > 0; }, 20000)) << "no unit moved";
    shoot("map-tab-first-poll-1280x800.png", {1280, 800});
    // Taken anew after the first move: compared with the first snapshot, the next wait would pass
    // at once without another poll.
    auto second = positions();
    ASSERT_TRUE(QTest::qWaitFor([&] { return moved(second, positions()) > 0; }, 20000)) << "no unit moved again";
    shoot("map-tab-second-poll-1280x800.png", {1280, 800});
}

TEST_F(MapTabEndToEndTest, SearchFindsAUnitAndTheClusterListOpensAClustersUnits)
{
    ASSERT_NO_FATAL_FAILURE(openMapTab());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !markers().empty(); }, 20000));
    QPointer<MapSearchView> search = static_cast<MapSearchView*>(screen()->searchView());
    ASSERT_TRUE(search);
    const std::string name = markers().front().title.value_or("");
    ASSERT_FALSE(name.empty());
    // Ctrl+F from the map reaches the search, as in the lists.
    activate();
    ASSERT_TRUE(tabTo(map()->mapView()));
    ASSERT_TRUE(press(Qt::Key_F, Qt::ControlModifier));
    ASSERT_TRUE(search->searchBar()->textField()->hasFocus());
    ASSERT_TRUE(type(QString::fromStdString(name)));
    // Inner widgets may report the same owner, so the match is on the controller's root view. The
    // search runs before a cluster is opened, as that list has the same type.
    UnitsShortListViewController* results = nullptr;
    for (auto* widget : screen()->view()->findChildren<QWidget*>())
        if (auto* owner = dynamic_cast<UnitsShortListViewController*>(ViewController::owning(widget));
            owner && widget == owner->view())
            results = owner;
    ASSERT_TRUE(results);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return results->view()->isVisible() && !results->displayManager()->viewModels.empty(); }, 5000));
    EXPECT_EQ(results->displayManager()->viewModels.front().title, name);
    // Down reaches the results.
    ASSERT_TRUE(press(Qt::Key_Down));
    auto* resultsTable = results->view()->findChild<TableView*>();
    ASSERT_TRUE(resultsTable);
    EXPECT_TRUE(resultsTable->hasFocus());
    EXPECT_FALSE(resultsTable->accessibleName().isEmpty());
    shoot("map-tab-search-1280x800.png", {1280, 800});
    // Escape in the field clears it, then ends the search.
    ASSERT_TRUE(click(search->searchBar()->textField()));
    ASSERT_TRUE(press(Qt::Key_Escape));
    ASSERT_TRUE(press(Qt::Key_Escape));
    EXPECT_TRUE(search->searchBar()->text().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !results->view()->isVisible(); }, 3000));

    // A cluster: grouping on and the whole fleet in view.
    map()->strategy()->markers().setGroupingEnabled(true);
    // The smallest zoom draws the units close together. Regrouping follows the pause, so the
    // clusters are formed for that zoom and not for one on the way to it.
    map()->strategy()->zoomToMinimum();
    QTest::qWait(600);
    map()->strategy()->markers().regroup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !map()->strategy()->markers().clusterMarkers().empty(); }, 5000));
    QTest::qWait(300);
    const auto clustered = clickCluster();
    ASSERT_FALSE(clustered.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return clusterList() != nullptr; }, 3000));
    EXPECT_EQ(clusterList()->displayManager()->viewModels.size(), clustered.size());
    EXPECT_TRUE(map()->compassButton()->isHidden()) << "the map's controls hide under the list";
    shoot("map-tab-cluster-list-1280x800.png", {1280, 800});
    // The list must hold the focus for Escape to reach it and not the map.
    ASSERT_TRUE(tabTo(clusterList()->tableView()));
    ASSERT_TRUE(press(Qt::Key_Escape));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->children().empty(); }, 3000));
    EXPECT_FALSE(map()->compassButton()->isHidden());

    // Open again, a click on its first unit opens that unit's card.
    ASSERT_FALSE(clickCluster().empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return clusterList() != nullptr; }, 3000));
    QTest::qWait(400);
    // The name is copied before the click, so the check on the card does not depend on the list
    // staying open.
    const std::string first = clusterList()->displayManager()->viewModels.front().title.value_or("");
    ASSERT_TRUE(clickRow(*clusterList()->tableView(), {0, 0}));
    ASSERT_TRUE(waitForCard()) << "no card opened";
    EXPECT_EQ(card()->headerView->titleLabel->text().toStdString(), first);
}

TEST_F(MapTabEndToEndTest, TheUsersIconSettingReachesTheMap)
{
    ASSERT_NO_FATAL_FAILURE(openMapTab());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !markers().empty(); }, 20000));
    // The demo user keeps no "m_ui": icons are shown, as for any user without it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return map()->strategy()->markers().isIconsVisible(); }, 5000));
    shoot("map-tab-icons-on-1280x800.png", {1280, 800});
    // Written to the server, the setting comes back through the stored user to the map.
    controller->maps().factory().services.settingsService->updateSettings({{"m_ui", "0"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !map()->strategy()->markers().isIconsVisible(); }, 10000));
    const auto settings = services->dataStorage()->getSettingsSync(services->session().user()->id);
    ASSERT_TRUE(settings);
    EXPECT_FALSE(settings->isUnitIcons);
    shoot("map-tab-icons-off-1280x800.png", {1280, 800});
    // Switching back proves that the setting works in both directions, not just that icons can be
    // hidden.
    controller->maps().factory().services.settingsService->updateSettings({{"m_ui", "1"}});
    EXPECT_TRUE(QTest::qWaitFor([&] { return map()->strategy()->markers().isIconsVisible(); }, 10000));
}

TEST_F(MapTabEndToEndTest, TheLayerButtonSwitchesTheTileLayer)
{
    ASSERT_NO_FATAL_FAILURE(openMapTab());
    const MapLayerType before = map()->strategy()->appliedLayer();
    // The guarded pointer turns null if the view is destroyed, so the later comparison also
    // catches a view that was rebuilt.
    QPointer<TileMapView> view = map()->mapView();
    ASSERT_TRUE(click(map()->layerSelectionButton()));
    const auto sheet = [&] {
        return std::dynamic_pointer_cast<ActionSheetViewController>(top()->presentedViewController());
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet() != nullptr; }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet() && sheet()->menu() && sheet()->menu()->isVisible(); }, 3000));
    QWidget* button = map()->layerSelectionButton();
    // Both sides are in screen coordinates. For a button 40 high with its top at 100, the menu
    // starts at 140, level with the button's left edge.
    EXPECT_EQ(sheet()->menu()->geometry().topLeft(), button->mapToGlobal(QPoint(0, button->height())))
        << "the menu hangs under the button";
    const auto rows = sheet()->menu()->rowActions();
    ASSERT_GE(rows.size(), 2u) << "the two layers (and no cancel row)";
    for (QAction* row : rows)
        EXPECT_NE(row->text(), menuText(QString::fromStdString(services->texts().text("CANCEL"))));
    EXPECT_TRUE(rows[before == MapLayerType::osm ? 1 : 0]->isChecked()) << "the layer shown is ticked";
    shoot("map-tab-layer-menu-1280x800.png", {1280, 800});
    // The second row is OpenStreetMap, the first the platform's own tiles.
    const MapLayerType chosen = before == MapLayerType::osm ? MapLayerType::nexolt : MapLayerType::osm;
    // The menu starts on its first row, so Return alone picks the platform's tiles and one Down
    // first picks the second row. Choosing the layer not shown at the start makes the switch a
    // real change from either one.
    if (chosen == MapLayerType::osm) {
        ASSERT_TRUE(press(Qt::Key_Down));
    }
    ASSERT_TRUE(press(Qt::Key_Return));
    ASSERT_TRUE(QTest::qWaitFor([&] { return map()->strategy()->appliedLayer() == chosen; }, 10000));
    // The same kind of map: its view stays.
    EXPECT_EQ(map()->mapView(), view.data());
    QTest::qWait(800);
    shoot("map-tab-other-layer-1280x800.png", {1280, 800});
}

} // namespace
} // namespace fleet
