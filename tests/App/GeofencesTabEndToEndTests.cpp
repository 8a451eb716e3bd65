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
        const int index = tabIndex(TabContentType::geofences);
        return index < 0 ? nullptr
                         : std::dynamic_pointer_cast<GeofenceListViewController>(
                               mainTabs()->tabScreens()[static_cast<std::size_t>(index)].controller);
    }
    void openTab()
    {
        const int index = tabIndex(TabContentType::geofences);
        ASSERT_GE(index, 0) << "no geofences tab";
        QTest::mouseClick(mainTabs()->tabBar()->buttons()[static_cast<std::size_t>(index)], Qt::LeftButton);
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
    // The item action sheet over the tab once its menu shows.
    std::shared_ptr<ItemActionListViewController> risenSheet() const
    {
        std::shared_ptr<ItemActionListViewController> sheet;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                sheet = std::dynamic_pointer_cast<ItemActionListViewController>(top()->presentedViewController());
                return sheet && !sheet->rows().empty() && sheet->menu() && sheet->menu()->isVisible();
            },
            5000))
            << "the action menu did not open";
        return sheet;
    }
    static std::vector<ItemActionListType> rowTypes(const ItemActionListViewController& sheet)
    {
        std::vector<ItemActionListType> types;
        for (const auto& row : sheet.rows())
            types.push_back(row.type);
        return types;
    }
    // Chooses a row of the sheet's menu: a click on it, or the arrows and Return.
    void choose(std::shared_ptr<ItemActionListViewController> sheet, ItemActionListType type, bool byMouse)
    {
        ASSERT_TRUE(sheet);
        const auto types = rowTypes(*sheet);
        const auto at = std::find(types.begin(), types.end(), type);
        ASSERT_NE(at, types.end()) << "no such row";
        const int row = static_cast<int>(at - types.begin());
        QPointer<ChoiceMenu> menu = sheet->menu();
        sheet.reset();
        QAction* action = menu->rowActions()[static_cast<std::size_t>(row)];
        if (byMouse) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        } else {
            // Down from the first row that can be chosen; a copy of a line or a polygon cannot.
            for (std::size_t i = 0; i < menu->rowActions().size() && menu->activeAction() != action; ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            ASSERT_EQ(menu->activeAction(), action);
            QTest::keyClick(menu, Qt::Key_Return);
        }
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
    QWidget* focused() const { return QApplication::focusWidget() ? QApplication::focusWidget() : window.get(); }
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
    const int mapTab = tabIndex(TabContentType::map);
    ASSERT_GE(mapTab, 0);
    QTest::mouseClick(mainTabs()->tabBar()->buttons()[static_cast<std::size_t>(mapTab)], Qt::LeftButton);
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
    QTest::keyClick(tab()->view(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(tab()->searchBar()->textField()->hasFocus());
    QTest::keyClicks(tab()->searchBar()->textField(), "zone 03");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownNames() == std::vector<std::string>{"Zone 03"}; }, 3000));
    EXPECT_EQ(tab()->panel()->state(), FloatingPanelState::full);
    EXPECT_FALSE(geofences()->rows().isVisible(0)) << "the demo user shows none through the list";
    const auto layers = services->renderer()->rendererCount();
    QTest::keyClick(tab()->searchBar()->textField(), Qt::Key_Down);
    QTest::keyClick(focused(), Qt::Key_Return);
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
    table->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(table, Qt::Key_Up, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tab()->panel()->state() == FloatingPanelState::full; }, 3000));
    QTest::keyClick(table, Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(table, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tab()->panel()->state() == FloatingPanelState::tip; }, 3000));
    QTest::keyClick(table, Qt::Key_Up, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tab()->panel()->state() == FloatingPanelState::half; }, 3000));

    // Hidden through the sheet by keys (the menu key), shown again by a right click and the mouse.
    QTest::keyClick(table, Qt::Key_Menu);
    auto sheet = risenSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(rowTypes(*sheet),
              (std::vector<ItemActionListType>{
                  ItemActionListType::description, ItemActionListType::editGeofence, ItemActionListType::copyGeofence,
                  ItemActionListType::makeGeofenceInvisible, ItemActionListType::createGeofenceNotification,
                  ItemActionListType::deleteGeofence}));
    choose(std::move(sheet), ItemActionListType::makeGeofenceInvisible, false);
    EXPECT_FALSE(geofences()->rows().isVisible(0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedFlags("1000_3") == 2; }, 10000));
    QTest::mouseClick(table->viewport(), Qt::RightButton, {}, table->cellForRow({0, 0})->geometry().center());
    sheet = risenSheet();
    choose(std::move(sheet), ItemActionListType::makeGeofenceVisible, true);
    EXPECT_TRUE(geofences()->rows().isVisible(0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedFlags("1000_3") == 3; }, 10000));

    // An empty search lists every geofence again.
    tab()->searchBar()->textField()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(tab()->searchBar()->textField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(tab()->searchBar()->textField(), Qt::Key_Backspace);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownNames().size() == 8; }, 3000));
    EXPECT_FALSE(tab()->infoBar()->isVisible()) << "a search hides the info bar";
}

TEST_F(GeofencesTabEndToEndTest, GroupsExpandAndCopyAndDeleteThroughTheSheetByKeys)
{
    signIn();
    openTab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return geofences() && geofences()->rows().size() == 8; }, 10000));
    QTest::mouseClick(tab()->segments()->buttons()[1], Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return groups() && groups()->groups().size() == 1; }, 10000));
    EXPECT_EQ(tab()->searchBar()->placeholder(), QStringLiteral("Search among 1 groups"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return services->geofenceVisibility()->mode() == 0; }, 5000));
    const auto& group = groups()->groups()[0];
    EXPECT_EQ(group.group.name, "Customer sites");
    ASSERT_EQ(group.geofencesModels.size(), 4u);

    // A click on the header expands the group; Left and Right close and open it.
    auto* table = groups()->tableView();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->cellForRow({0, 0})->geometry().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->numberOfRows(0) == 5; }, 3000));
    EXPECT_EQ(tab()->panel()->state(), FloatingPanelState::half);
    table->setFocus(Qt::OtherFocusReason);
    table->setCurrentRow({0, 0});
    QTest::keyClick(table, Qt::Key_Left);
    EXPECT_EQ(table->numberOfRows(0), 1);
    QTest::keyClick(table, Qt::Key_Right);
    EXPECT_EQ(table->numberOfRows(0), 5);
    EXPECT_EQ(table->rectForRow({0, 0}).height(), 69);
    EXPECT_EQ(table->rectForRow({0, 1}).height(), 53);
    tab()->panel()->moveTo(FloatingPanelState::full, false);
    shoot("geofences-tab-groups.png", {1280, 800});

    // The first geofence of the group copied through its sheet, by keys.
    QTest::keyClick(table, Qt::Key_Down);
    ASSERT_EQ(table->currentRow(), (IndexPath{0, 1}));
    const std::string copied = groups()->groups()[0].geofencesModels[0].geofence.name;
    QTest::keyClick(table, Qt::Key_Menu);
    choose(risenSheet(), ItemActionListType::copyGeofence, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasZone(serverZones(), copied + " copy"); }, 10000));
    // The copy opens in the geofence editor; Escape leaves it as the server made it.
    std::shared_ptr<AddGeofenceViewController> editor;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (editor = std::dynamic_pointer_cast<AddGeofenceViewController>(top())) != nullptr; }, 20000))
        << "the copy's editor did not open";
    settle();
    EXPECT_EQ(editor->header()->titleLabel->text(), QString::fromStdString(services->texts().text("EDIT_GEOFENCE")));
    QTest::keyClick(editor->view(), Qt::Key_Escape);
    editor.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() == mainTabs(); }, 20000)) << "Escape did not leave the editor";
    settle();
    activate();

    // The last geofence of the group deleted through its sheet and the confirmation, by keys.
    table->setFocus(Qt::OtherFocusReason);
    table->setCurrentRow({0, 4});
    const std::string deleted = groups()->groups()[0].geofencesModels[3].geofence.name;
    QTest::keyClick(table, Qt::Key_F10, Qt::ShiftModifier);
    auto sheet = risenSheet();
    QPointer<ChoiceMenu> menu = sheet->menu();
    const auto types = rowTypes(*sheet);
    const int row =
        static_cast<int>(std::find(types.begin(), types.end(), ItemActionListType::deleteGeofence) - types.begin());
    ASSERT_LT(row, static_cast<int>(types.size()));
    sheet.reset();
    QAction* deleteRow = menu->rowActions()[static_cast<std::size_t>(row)];
    for (std::size_t i = 0; i < menu->rowActions().size() && menu->activeAction() != deleteRow; ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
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
    QTest::keyClick(focused(), Qt::Key_Tab);
    QTest::keyClick(focused(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return groups() && !groups()->groups().empty() && groups()->groups()[0].geofencesModels.size() == 3; },
        10000));
    EXPECT_FALSE(hasZone(serverZones(), deleted));
    activate();

    // Back to the geofences: the copy is listed, the deleted one is not.
    QTest::mouseClick(tab()->segments()->buttons()[0], Qt::LeftButton);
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
