// The geofences tab as a user reaches it, against the simulated fleet: the tab bar's button,
// the search field, the lists in the panel by mouse and keys, and the item action sheet with the
// real router.
#include "AppEndToEndFixture.hpp"

#include "Commons/Views/ChoiceMenu.hpp"
#include "Commons/Views/TableView.hpp"
#include "Geofences/GeofenceRequests.hpp"
#include "Geofences/GeofenceVisibility.hpp"
#include "Geofences/Views/AddGeofenceViewController.hpp"
#include "Geofences/Views/GeofenceListViewController.hpp"
#include "Geofences/Views/GeofencesGroupsViewController.hpp"
#include "Geofences/Views/GeofencesViewController.hpp"
#include "Maps/MapRenderer.hpp"
#include "Maps/Views/MapsViewController.hpp"
#include "Maps/Views/TileMapView.hpp"
#include "Units/Views/ItemActionListViewController.hpp"

#include <QAbstractButton>

namespace fleet::test {
namespace {

constexpr std::int64_t tabAccount = 1000; // the simulated fleet's account resource

class GeofencesTabEndToEndTest : public AppEndToEndTest {
protected:
    std::shared_ptr<GeofenceListViewController> tab() const
    {
        return tabAs<GeofenceListViewController>(TabContentType::geofences);
    }
    void openTab()
    {
        ASSERT_TRUE(AppEndToEndTest::openTab(TabContentType::geofences)) << "no geofences tab";
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return tab() && tab()->isViewLoaded() && tab()->view()->isVisible(); }, 5000));
    }
    std::shared_ptr<GeofencesViewController> geofences() const
    {
        return tab() ? std::dynamic_pointer_cast<GeofencesViewController>(tab()->listController()) : nullptr;
    }
    std::shared_ptr<GeofencesGroupsViewController> groups() const
    {
        return tab() ? std::dynamic_pointer_cast<GeofencesGroupsViewController>(tab()->listController()) : nullptr;
    }
    std::vector<std::string> shownNames() const
    {
        std::vector<std::string> names;
        if (auto list = geofences())
            for (std::size_t i = 0; i < list->rows().size(); ++i)
                names.push_back(list->rows().geofence(i).name);
        return names;
    }
    std::shared_ptr<ItemActionListViewController> sheet() const
    {
        return std::dynamic_pointer_cast<ItemActionListViewController>(top()->presentedViewController());
    }
    // The item action sheet over the tab once its menu shows.
    bool waitForSheet() const
    {
        const bool shown = QTest::qWaitFor(
            [&] { return sheet() && !sheet()->rows().empty() && sheet()->menu() && sheet()->menu()->isVisible(); },
            5000);
        EXPECT_TRUE(shown) << "the action menu did not open";
        return shown;
    }
    std::vector<ItemActionListType> sheetTypes() const
    {
        std::vector<ItemActionListType> types;
        if (auto shown = sheet())
            for (const auto& row : shown->rows())
                types.push_back(row.type);
        return types;
    }
    // Chooses a row of the sheet's menu: a click on it, or the arrows (from the first row that
    // can be chosen: a copy of a line or a polygon cannot) and Return.
    void choose(ItemActionListType type, bool byMouse)
    {
        ASSERT_TRUE(waitForSheet());
        ASSERT_TRUE(chooseMenuItem(actionTitle(type), byMouse));
        ASSERT_TRUE(QTest::qWaitFor([this] { return top()->presentedViewController() == nullptr; }, 5000));
        activate();
    }
    std::optional<std::int64_t> storedFlags(const std::string& key) const
    {
        const auto user = services->session().user();
        const auto entries = user ? user->zoneVisibilityEntries() : std::nullopt;
        if (!entries || !entries->count(key))
            return std::nullopt;
        return entries->at(key);
    }
    // The account's zones as the server now has them.
    std::vector<Geofence> serverZones()
    {
        std::optional<GeofenceSearchResult> found;
        services->geofenceRequests()
            ->searchResourceGeofences([&](const GeofenceSearchResult& result) { found = result; })
            ->execute();
        EXPECT_TRUE(QTest::qWaitFor([&] { return found.has_value(); }, 10000));
        return found && found->geofences ? *found->geofences : std::vector<Geofence>{};
    }
    static bool hasZone(const std::vector<Geofence>& zones, const std::string& name)
    {
        return std::any_of(zones.begin(), zones.end(), [&](const Geofence& zone) { return zone.name == name; });
    }
    MapStrategy* map() const
    {
        auto view = tab() ? std::dynamic_pointer_cast<MapsViewController>(tab()->mapController()) : nullptr;
        return view ? view->strategy() : nullptr;
    }
    TileMapView* mapView() const
    {
        auto controller = tab() ? tab()->mapController() : nullptr;
        return controller && controller->isViewLoaded() ? controller->view()->findChild<TileMapView*>() : nullptr;
    }
};

// Left for the map tab, the tab's map gives back the decoded tiles that the disk cache holds,
// and has them again once it is shown.
TEST_F(GeofencesTabEndToEndTest, TheHiddenTabsMapKeepsNoTileTheDiskHolds)
{
    signIn();
    openTab();
    auto tilesIn = [&] {
        return QTest::qWaitFor(
            [&] {
                auto* view = mapView();
                return view && view->isVisible() && view->pendingTileCount() == 0 && view->decodedTilesOnDisk() > 0;
            },
            10000);
    };
    ASSERT_TRUE(tilesIn()) << "the tab's map showed no tiles";
    ASSERT_TRUE(AppEndToEndTest::openTab(TabContentType::map));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !mapView()->isVisible(); }, 5000));
    EXPECT_EQ(mapView()->decodedTilesOnDisk(), 0u);
    openTab();
    EXPECT_TRUE(tilesIn()) << "the tiles did not come back";
}

TEST_F(GeofencesTabEndToEndTest, SearchSelectHideAndShowAGeofence)
{
    signIn();
    openTab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return geofences() && geofences()->rows().size() == 8; }, 10000));
    EXPECT_EQ(tab()->searchBar()->placeholder(), QStringLiteral("Search through 8 geofences"));
    EXPECT_TRUE(tab()->addButton()->isVisible()) << "the geofence editor is offered";
    shoot("geofences-tab-list.png", {1280, 800});

    // Ctrl+F, a search, Down to the list and Return: the geofence is selected and shown.
    press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(tab()->searchBar()->textField()->hasFocus());
    type(QStringLiteral("zone 03"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownNames() == std::vector<std::string>{"Zone 03"}; }, 3000));
    EXPECT_EQ(tab()->panel()->state(), FloatingPanelState::full);
    EXPECT_FALSE(geofences()->rows().isVisible(0)) << "the demo user shows none through the list";
    const auto layers = services->renderer()->rendererCount();
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab()->infoBar()->isVisible(); }, 3000));
    EXPECT_EQ(tab()->panel()->state(), FloatingPanelState::half);
    EXPECT_TRUE(tab()->areaLabel()->text().contains(QStringLiteral("ha")));
    EXPECT_TRUE(tab()->perimeterLabel()->text().contains(QStringLiteral("km")));
    EXPECT_TRUE(geofences()->rows().isVisible(0)) << "a selected geofence is shown";
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedFlags("1000_3") == 3; }, 10000)) << "the server stored it";
    const auto zone = services->dataStorage()->getGeofenceSync(tabAccount, 3);
    ASSERT_TRUE(zone && zone->boundary);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto* strategy = map();
            if (!strategy)
                return false;
            const auto target = strategy->cameraTarget();
            return target.longitude > zone->boundary->minX && target.longitude < zone->boundary->maxX &&
                   target.latitude > zone->boundary->minY && target.latitude < zone->boundary->maxY;
        },
        5000))
        << "the camera frames the geofence";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto* tiles = tab()->view()->findChild<TileMapView*>();
            return services->renderer()->rendererCount() > layers && tiles && tiles->isLoaded() &&
                   tiles->pendingTileCount() == 0;
        },
        10000))
        << "the geofence layer is drawn again with the shown geofence";
    shoot("geofences-tab-info-bar.png", {1280, 800});

    // Alt+Up and Alt+Down move the panel through its three stops.
    auto* table = geofences()->tableView();
    ASSERT_TRUE(tabTo(table));
    press(Qt::Key_Up, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tab()->panel()->state() == FloatingPanelState::full; }, 3000));
    press(Qt::Key_Down, Qt::AltModifier);
    press(Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tab()->panel()->state() == FloatingPanelState::tip; }, 3000));
    press(Qt::Key_Up, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tab()->panel()->state() == FloatingPanelState::half; }, 3000));

    // Hidden through the sheet by keys (the menu key), shown again by a right click and the mouse.
    press(Qt::Key_Menu);
    ASSERT_TRUE(waitForSheet());
    EXPECT_EQ(sheetTypes(), (std::vector<ItemActionListType>{
                                ItemActionListType::description, ItemActionListType::editGeofence,
                                ItemActionListType::copyGeofence, ItemActionListType::makeGeofenceInvisible,
                                ItemActionListType::createGeofenceNotification, ItemActionListType::deleteGeofence}));
    choose(ItemActionListType::makeGeofenceInvisible, false);
    EXPECT_FALSE(geofences()->rows().isVisible(0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedFlags("1000_3") == 2; }, 10000));
    ASSERT_TRUE(rightClickRow(*table, {0, 0}));
    choose(ItemActionListType::makeGeofenceVisible, true);
    EXPECT_TRUE(geofences()->rows().isVisible(0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedFlags("1000_3") == 3; }, 10000));

    // An empty search lists every geofence again.
    ASSERT_TRUE(clearField(tab()->searchBar()->textField()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownNames().size() == 8; }, 3000));
    EXPECT_FALSE(tab()->infoBar()->isVisible()) << "a search hides the info bar";
}

TEST_F(GeofencesTabEndToEndTest, GroupsExpandAndCopyAndDeleteThroughTheSheetByKeys)
{
    signIn();
    openTab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return geofences() && geofences()->rows().size() == 8; }, 10000));
    ASSERT_TRUE(click(tab()->segments()->buttons()[1]));
    ASSERT_TRUE(QTest::qWaitFor([&] { return groups() && groups()->groups().size() == 1; }, 10000));
    EXPECT_EQ(tab()->searchBar()->placeholder(), QStringLiteral("Search among 1 groups"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return services->geofenceVisibility()->mode() == 0; }, 5000));
    const auto& group = groups()->groups()[0];
    EXPECT_EQ(group.group.name, "Customer sites");
    ASSERT_EQ(group.geofencesModels.size(), 4u);

    // A click on the header expands the group; Left and Right close and open it.
    auto* table = groups()->tableView();
    ASSERT_TRUE(clickRow(*table, {0, 0}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->numberOfRows(0) == 5; }, 3000));
    EXPECT_EQ(tab()->panel()->state(), FloatingPanelState::half);
    ASSERT_TRUE(keyToRow(*table, {0, 0}));
    press(Qt::Key_Left);
    EXPECT_EQ(table->numberOfRows(0), 1);
    press(Qt::Key_Right);
    EXPECT_EQ(table->numberOfRows(0), 5);
    EXPECT_EQ(table->rectForRow({0, 0}).height(), 69);
    EXPECT_EQ(table->rectForRow({0, 1}).height(), 53);
    press(Qt::Key_Up, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab()->panel()->state() == FloatingPanelState::full; }, 3000));
    shoot("geofences-tab-groups.png", {1280, 800});

    // The first geofence of the group copied through its sheet, by keys.
    press(Qt::Key_Down);
    ASSERT_EQ(table->currentRow(), (IndexPath{0, 1}));
    const std::string copied = groups()->groups()[0].geofencesModels[0].geofence.name;
    press(Qt::Key_Menu);
    choose(ItemActionListType::copyGeofence, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasZone(serverZones(), copied + " copy"); }, 10000));
    // The copy opens in the geofence editor; Escape leaves it as the server made it.
    const auto editor = [&] { return topAs<AddGeofenceViewController>(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor() != nullptr; }, 20000)) << "the copy's editor did not open";
    settle();
    EXPECT_EQ(editor()->header()->titleLabel->text(), textOf("EDIT_GEOFENCE"));
    activate();
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() == mainTabs(); }, 20000)) << "Escape did not leave the editor";
    settle();
    activate();

    // The last geofence of the group deleted through its sheet and the confirmation, by keys.
    ASSERT_TRUE(keyToRow(*table, {0, 4}));
    const std::string deleted = groups()->groups()[0].geofencesModels[3].geofence.name;
    press(Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(waitForSheet());
    ASSERT_TRUE(chooseMenuItem(actionTitle(ItemActionListType::deleteGeofence), false));
    QPointer<QWidget> dialog;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto* active = QApplication::activeModalWidget();
            if (active && active != window.get())
                dialog = active;
            return !dialog.isNull();
        },
        5000))
        << "the delete is confirmed first";
    // The keyboard starts on the confirmation's default, OK.
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return groups() && !groups()->groups().empty() && groups()->groups()[0].geofencesModels.size() == 3; },
        10000));
    EXPECT_FALSE(hasZone(serverZones(), deleted));
    activate();

    // Back to the geofences: the copy is listed, the deleted one is not.
    ASSERT_TRUE(click(tab()->segments()->buttons()[0]));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto names = shownNames();
            return std::find(names.begin(), names.end(), copied + " copy") != names.end() &&
                   std::find(names.begin(), names.end(), deleted) == names.end();
        },
        15000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return services->geofenceVisibility()->mode() == 1; }, 5000));
}

} // namespace
} // namespace fleet::test
