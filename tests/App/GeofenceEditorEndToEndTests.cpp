// The geofence editor as a user reaches it, against the simulated fleet: opened by the map tab's
// right click and by the geofences tab's add button, the ring sized by dragging and zooming the
// map under it by mouse and by keys, the name, colour, range and group set, saved, shown in the
// list and edited again.
#include "AppEndToEndFixture.hpp"
#include "WindowInput.hpp"

#include "Commons/Views/ChoiceMenu.hpp"
#include "Commons/Views/PaddingLabel.hpp"
#include "Commons/Views/TableView.hpp"
#include "Commons/Views/TextInputAlertController.hpp"
#include "Geofences/GeofenceRequests.hpp"
#include "Geofences/Views/AddGeofenceViewController.hpp"
#include "Geofences/Views/ColorsTableViewCell.hpp"
#include "Geofences/Views/GeofenceListViewController.hpp"
#include "Geofences/Views/GeofencesViewController.hpp"
#include "Maps/MapRenderer.hpp"
#include "Maps/Views/MapsViewController.hpp"
#include "Maps/Views/TileMapView.hpp"
#include "Maps/WebMercator.hpp"
#include "Storage/DataStorage.hpp"

#include <QAbstractButton>
#include <QWheelEvent>

namespace fleet::test {
namespace {

constexpr std::int64_t editorAccount = 1000; // the simulated fleet's account resource

class GeofenceEditorEndToEndTest : public AppEndToEndTest {
protected:
    std::shared_ptr<AddGeofenceViewController> editor() const
    {
        return std::dynamic_pointer_cast<AddGeofenceViewController>(top());
    }
    std::shared_ptr<AddGeofenceViewController> waitForEditor()
    {
        std::shared_ptr<AddGeofenceViewController> shown;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                shown = editor();
                return shown && shown->isViewLoaded() && shown->view()->isVisible() && mapOf(*shown) &&
                       mapOf(*shown)->isLoaded();
            },
            20000))
            << "the editor did not open with its map";
        settle();
        return shown;
    }
    static TileMapView* mapOf(const AddGeofenceViewController& screen)
    {
        auto* maps = dynamic_cast<MapsViewController*>(screen.map()->controller().get());
        return maps ? maps->mapView() : nullptr;
    }
    // The name prompt once it shows.
    std::shared_ptr<TextInputAlertController> waitForPrompt(AddGeofenceViewController& screen)
    {
        std::shared_ptr<TextInputAlertController> prompt;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                prompt = std::dynamic_pointer_cast<TextInputAlertController>(screen.settings()->prompt());
                // Its window's focus: offscreen, a dialog need not become the active window.
                return prompt && prompt->isViewLoaded() && prompt->textField()->isVisible() &&
                       prompt->textField()->window()->focusWidget() == prompt->textField();
            },
            10000))
            << "the name prompt did not open" << (prompt ? " made" : " none")
            << (prompt && prompt->isViewLoaded() ? " loaded" : "")
            << (prompt && prompt->isViewLoaded() && prompt->textField()->isVisible() ? " visible" : "")
            << (prompt && prompt->isPresentedAsDialog() ? " dialog" : "") << " focus: "
            << (prompt && prompt->isViewLoaded() && prompt->textField()->window()->focusWidget()
                    ? prompt->textField()->window()->focusWidget()->metaObject()->className()
                    : "none");
        // Its keys (Escape) go to an active window, as a user's do.
        if (prompt) {
            prompt->view()->window()->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(prompt->view()->window(), longWait));
        }
        return prompt;
    }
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
            QTest::qWaitFor([&] { return tab() && tab()->isViewLoaded() && tab()->view()->isVisible(); }, longWait));
    }
    std::shared_ptr<GeofencesViewController> list() const
    {
        return tab() ? std::dynamic_pointer_cast<GeofencesViewController>(tab()->listController()) : nullptr;
    }
    std::optional<std::size_t> listed(const std::string& name) const
    {
        if (auto shown = list())
            for (std::size_t i = 0; i < shown->rows().size(); ++i)
                if (shown->rows().geofence(i).name == name)
                    return i;
        return std::nullopt;
    }
    // The account's zones as the server now has them.
    std::optional<Geofence> serverZone(const std::string& name)
    {
        std::optional<GeofenceSearchResult> found;
        services->geofenceRequests()
            ->searchResourceGeofences([&](const GeofenceSearchResult& result) { found = result; })
            ->execute();
        EXPECT_TRUE(QTest::qWaitFor([&] { return found.has_value(); }, longWait));
        if (found && found->geofences)
            for (const auto& zone : *found->geofences)
                if (zone.name == name)
                    return zone;
        return std::nullopt;
    }
    TableViewCell* settingsRow(AddGeofenceViewController& screen, GeofenceRowType type)
    {
        const auto& rows = screen.settings()->rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].type == type)
                return screen.settings()->table()->cellForRow({0, static_cast<int>(i)});
        return nullptr;
    }
    void waitForEditorToClose()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !editor(); }, longWait))
            << "the editor did not close after its save";
        settle();
        activate();
    }
    static double metresBetween(const Coordinate& a, const Coordinate& b) { return mercator::distance(a, b); }
};

// By mouse, from the map tab: right click, create, drag and zoom the map under the ring, a
// colour, a range and a group, save; the new zone is on the server, in its group, in the list.
TEST_F(GeofenceEditorEndToEndTest, ACircleDrawnByMouseFromTheMapsRightClickIsSavedWithItsSettings)
{
    signIn();
    // The map tab's map once it has drawn; its units may come later on a loaded machine.
    const int index = tabIndex(TabContentType::map);
    ASSERT_GE(index, 0);
    QTest::mouseClick(mainTabs()->tabBar()->buttons()[static_cast<std::size_t>(index)], Qt::LeftButton);
    TileMapView* tabMap = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto screen = std::dynamic_pointer_cast<MainMapScreenViewController>(mainTabs()->selectedViewController());
            auto* maps = screen ? static_cast<MapsViewController*>(screen->mapsController().get()) : nullptr;
            tabMap = maps ? maps->mapView() : nullptr;
            return tabMap && tabMap->isLoaded() && tabMap->isVisible();
        },
        longWait))
        << "the map tab's map did not draw";
    const auto pressed = tabMap->coordinate(QRectF(tabMap->rect()).center());
    ASSERT_TRUE(pressed);
    QTest::mouseClick(tabMap, Qt::RightButton, {}, tabMap->rect().center());
    // A menu of the place's actions, or the editor at once where no navigator is offered.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return editor() || qobject_cast<ChoiceMenu*>(QApplication::activePopupWidget()); }, longWait));
    if (auto* menu = qobject_cast<ChoiceMenu*>(QApplication::activePopupWidget())) {
        QAction* create = nullptr;
        for (QAction* action : menu->rowActions())
            if (action->text() == QString::fromStdString(services->texts().text("CREATE_GEOFENCE")))
                create = action;
        ASSERT_TRUE(create) << "no CREATE_GEOFENCE in the map's menu";
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(create).center());
    }
    auto screen = waitForEditor();
    ASSERT_TRUE(screen);
    TileMapView* map = mapOf(*screen);
    // The camera starts on the pressed place, the ring over it.
    auto ring = screen->ringPlace();
    ASSERT_TRUE(ring);
    EXPECT_LT(metresBetween(ring->centre, *pressed), 5 * metresBetween(ring->centre, ring->edge) / 94.5)
        << "the ring stands over the place that was pressed";

    // The name first: typed and confirmed with the prompt's button.
    auto prompt = waitForPrompt(*screen);
    ASSERT_TRUE(prompt);
    shoot("geofence-editor-name-1280x800.png", {1280, 800});
    QTest::keyClicks(prompt->textField(), QStringLiteral("  Mouse gate "));
    QTest::mouseClick(prompt->alertController->button(*prompt->confirmAction()), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompt->presentingViewController(); }, longWait)) << "the prompt stays";
    EXPECT_EQ(std::get<NameValueViewModel>(screen->settings()->rows()[0].item).value, "Mouse gate");
    EXPECT_TRUE(screen->map()->isRingVisible());

    // A drag moves the map under the fixed ring.
    const auto before = screen->ringPlace();
    const QPoint from = map->rect().center() + QPoint(-150, 60);
    QTest::mousePress(map, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(map, from + QPoint(step * 12, step * 5));
    QTest::mouseRelease(map, Qt::LeftButton, {}, from + QPoint(120, 50));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->ringPlace() && !(screen->ringPlace()->centre == before->centre); },
                                longWait));
    const auto dragged = *screen->ringPlace();
    // The wheel, with the pointer far from the ring, zooms about the ring's centre: the place
    // under it stays, the ring covers less ground.
    const double zoom = map->mapCamera().zoom();
    const QPointF off = QPointF(map->rect().topLeft()) + QPointF(40, 40);
    QWheelEvent wheel(off, map->mapToGlobal(off), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(map, &wheel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return map->mapCamera().zoom() > zoom; }, longWait));
    const auto zoomed = *screen->ringPlace();
    EXPECT_LT(metresBetween(zoomed.centre, dragged.centre), 0.5) << "the ring's centre stays on its place";
    EXPECT_LT(metresBetween(zoomed.centre, zoomed.edge), metresBetween(dragged.centre, dragged.edge));

    // The third colour, by a click on its circle: the ring takes it at once.
    auto* colors = dynamic_cast<ColorsTableViewCell*>(settingsRow(*screen, GeofenceRowType::color));
    ASSERT_TRUE(colors);
    QTest::mouseClick(colors->circles()[2], Qt::LeftButton);
    EXPECT_EQ(colors->selectedIndex(), 2);

    // The range on its own screen: 3 to 17.
    QTest::mouseClick(screen->settings()->table()->viewport(), Qt::LeftButton, {},
                      settingsRow(*screen, GeofenceRowType::visibility)->geometry().center());
    std::shared_ptr<GeofenceEditVisibleViewController> range;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (range = std::dynamic_pointer_cast<GeofenceEditVisibleViewController>(top())) != nullptr; },
        5000));
    settle();
    auto* rangeRow = dynamic_cast<FromToTableViewCell*>(range->table()->cellForRow({0, 0}));
    ASSERT_TRUE(rangeRow);
    EXPECT_FALSE(range->header()->saveButton->isVisible()) << "no save before an edit";
    QTest::mouseClick(rangeRow->fromContentView, Qt::LeftButton);
    rangeRow->fromTextField->selectAll();
    QTest::keyClicks(rangeRow->fromTextField, QStringLiteral("3"));
    QTest::mouseClick(rangeRow->toContentView, Qt::LeftButton);
    rangeRow->toTextField->selectAll();
    QTest::keyClicks(rangeRow->toTextField, QStringLiteral("17"));
    ASSERT_TRUE(range->header()->saveButton->isVisible());
    shoot("geofence-editor-range-1280x800.png", {1280, 800});
    QTest::mouseClick(range->header()->saveButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() == screen; }, longWait));
    settle();
    EXPECT_EQ(std::get<VisibilityViewModel>(screen->settings()->rows()[3].item).fromValue, "3");
    EXPECT_EQ(std::get<VisibilityViewModel>(screen->settings()->rows()[3].item).toValue, "17");

    // The group: the choice in the panel, its count in the header, applied with save.
    ASSERT_TRUE(QTest::qWaitFor([&] { return settingsRow(*screen, GeofenceRowType::group) != nullptr; }, longWait))
        << "the account's group gives no group row";
    QTest::mouseClick(screen->settings()->table()->viewport(), Qt::LeftButton, {},
                      settingsRow(*screen, GeofenceRowType::group)->geometry().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->choice() && screen->choice()->table(); }, longWait));
    EXPECT_EQ(screen->header()->countLabel->text(), QStringLiteral("0"));
    auto* choiceTable = screen->choice()->table();
    QTest::mouseClick(choiceTable->viewport(), Qt::LeftButton, {},
                      choiceTable->cellForRow({0, 0})->geometry().center());
    EXPECT_EQ(screen->header()->countLabel->text(), QStringLiteral("1"));
    ASSERT_TRUE(screen->choice()->output->items()[0].group());
    const GeofenceGroup chosen = *screen->choice()->output->items()[0].group();
    EXPECT_EQ(chosen.resourceId, editorAccount) << "only the account's own groups are offered";
    shoot("geofence-editor-groups-1280x800.png", {1280, 800});
    QTest::mouseClick(screen->header()->saveButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->choice(); }, longWait));
    const auto& groupRow = std::get<ItemsListViewModel>(
        screen->settings()
            ->rows()[static_cast<std::size_t>(
                std::find_if(screen->settings()->rows().begin(), screen->settings()->rows().end(),
                             [](const auto& row) { return row.type == GeofenceRowType::group; }) -
                screen->settings()->rows().begin())]
            .item);
    ASSERT_EQ(groupRow.items.size(), 1u);
    const std::string group = groupRow.items.front();
    shoot("geofence-editor-settings-1280x800.png", {1280, 800});

    // Saved: on the server with its settings, in its group, listed and drawn.
    const auto radius = static_cast<double>(ringRadius(*screen->ringPlace()));
    const auto centre = screen->ringPlace()->centre;
    const auto layers = services->renderer()->rendererCount();
    screen.reset();
    QTest::mouseClick(editor()->header()->saveButton, Qt::LeftButton);
    waitForEditorToClose();
    const auto saved = serverZone("Mouse gate");
    ASSERT_TRUE(saved) << "the zone is not on the server";
    EXPECT_EQ(saved->type, GeofenceType::circle);
    EXPECT_EQ(saved->color, 0x8083C886u);
    EXPECT_EQ(saved->minZoom, 2);
    EXPECT_EQ(saved->maxZoom, 16);
    ASSERT_EQ(saved->points.size(), 1u);
    EXPECT_EQ(static_cast<double>(saved->points[0].radius), radius);
    EXPECT_LT(metresBetween({saved->points[0].position.y, saved->points[0].position.x}, centre), 0.01);
    EXPECT_TRUE(QTest::qWaitFor([&] { return services->renderer()->rendererCount() > layers; }, longWait))
        << "the geofence layer is not drawn again";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto stored = services->dataStorage()->getGeofenceGroupSync(editorAccount, chosen.id);
            return stored && std::count(stored->geofenceIDs.begin(), stored->geofenceIDs.end(), saved->id) == 1;
        },
        20000))
        << "the zone did not join " << group;
    openTab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed("Mouse gate").has_value(); }, longWait)) << "not in the list";
    shoot("geofence-editor-saved-in-list-1280x800.png", {1280, 800});
}

// By keys, from the geofences tab: the add button, the name typed, the ring nudged and sized by
// the arrows and +, Ctrl+S; then the list's actions edit it: a new name, Ctrl+S again.
TEST_F(GeofenceEditorEndToEndTest, ACircleDrawnByKeysFromTheTabIsSavedAndEditedAgain)
{
    signIn();
    openTab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list() && list()->rows().size() > 0; }, longWait));
    ASSERT_TRUE(tab()->addButton()->isVisible()) << "the editor is offered";
    // A geofence chosen by keys brings the tab's camera near it; the new one starts there.
    auto* rows = list()->view()->findChild<TableView*>();
    ASSERT_TRUE(rows);
    rows->setFocus(Qt::TabFocusReason);
    rows->setCurrentRow({0, 0});
    QTest::keyClick(rows, Qt::Key_Return);
    auto* tabMaps = dynamic_cast<MapsViewController*>(tab()->mapController().get());
    ASSERT_TRUE(tabMaps && tabMaps->mapView());
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabMaps->mapView()->mapCamera().zoom() > 10; }, longWait))
        << "the tab's map did not fit the chosen geofence";
    tab()->addButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tab()->addButton(), Qt::Key_Space);
    auto screen = waitForEditor();
    ASSERT_TRUE(screen);
    auto prompt = waitForPrompt(*screen);
    ASSERT_TRUE(prompt);
    QTest::keyClicks(prompt->textField(), QStringLiteral("Key gate"));
    QTest::keyClick(prompt->textField(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompt->presentingViewController(); }, longWait)) << "the prompt stays";
    activate();

    TileMapView* map = mapOf(*screen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return map->hasFocus(); }, longWait)) << "the map takes the keys";
    const auto start = *screen->ringPlace();
    const double zoom = map->mapCamera().zoom();
    QTest::keyClick(map, Qt::Key_Left);
    QTest::keyClick(map, Qt::Key_Left);
    const auto nudged = *screen->ringPlace();
    const double metresPerPixel = metresBetween(start.centre, start.edge) / 94.5;
    EXPECT_GT(metresBetween(nudged.centre, start.centre), metresPerPixel * 4) << "the arrows nudge the centre";
    EXPECT_LT(metresBetween(nudged.centre, start.centre), metresPerPixel * 40) << "by a little";
    QTest::keyClick(map, Qt::Key_Plus);
    QTest::keyClick(map, Qt::Key_Plus);
    EXPECT_NEAR(map->mapCamera().zoom(), zoom + 0.5, 1e-9) << "in quarter steps";
    const auto sized = *screen->ringPlace();
    EXPECT_LT(metresBetween(sized.centre, nudged.centre), 0.5);
    EXPECT_NEAR(metresBetween(sized.centre, sized.edge), metresBetween(nudged.centre, nudged.edge) / std::sqrt(2.0),
                metresPerPixel);
    shoot("geofence-editor-keys-1280x800.png", {1280, 800});
    const auto radius = ringRadius(sized);
    EXPECT_LT(radius, 5000u) << "a circle of the chosen geofence's size, not of a country";
    QTest::keyClick(map, Qt::Key_S, Qt::ControlModifier);
    waitForEditorToClose();
    auto saved = serverZone("Key gate");
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->points.size(), 1u);
    EXPECT_EQ(saved->points[0].radius, radius);
    EXPECT_EQ(saved->color, 0x806AB8F6u) << "the first palette colour, alpha 0x80";
    EXPECT_EQ(saved->minZoom, 0);
    EXPECT_EQ(saved->maxZoom, 18);

    // Edit it from the list: its actions by the menu key, Edit, a new name, Ctrl+S.
    std::optional<std::size_t> row;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (row = listed("Key gate")).has_value(); }, longWait));
    auto* table = list()->view()->findChild<TableView*>();
    ASSERT_TRUE(table);
    table->setFocus(Qt::TabFocusReason);
    table->setCurrentRow({0, static_cast<int>(*row)});
    QTest::keyClick(table, Qt::Key_Menu);
    ChoiceMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = qobject_cast<ChoiceMenu*>(QApplication::activePopupWidget())); },
                                longWait));
    QAction* edit = nullptr;
    for (QAction* action : menu->rowActions())
        if (action->text() == QString::fromStdString(services->texts().text("EDIT_GEOFENCE")) ||
            action->text() == QString::fromStdString(services->texts().text("EDIT")))
            edit = action;
    ASSERT_TRUE(edit) << "no Edit among the geofence's actions";
    for (std::size_t i = 0; i < menu->rowActions().size() && menu->activeAction() != edit; ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    ASSERT_EQ(menu->activeAction(), edit);
    QTest::keyClick(menu, Qt::Key_Return);
    screen = waitForEditor();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->header()->titleLabel->text(), QString::fromStdString(services->texts().text("EDIT_GEOFENCE")));
    EXPECT_FALSE(screen->settings()->prompt()) << "an edit asks for no name";
    EXPECT_LT(metresBetween(screen->ringPlace()->centre, {saved->points[0].position.y, saved->points[0].position.x}),
              metresPerPixel * 3)
        << "the camera fits the circle under the ring";
    auto* settings = screen->settings()->table();
    settings->setFocus(Qt::TabFocusReason);
    settings->setCurrentRow({0, 0});
    QTest::keyClick(settings, Qt::Key_Return);
    prompt = waitForPrompt(*screen);
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->textField()->text(), QStringLiteral("Key gate"));
    prompt->textField()->selectAll();
    QTest::keyClicks(prompt->textField(), QStringLiteral("Key gate, edited"));
    QTest::keyClick(prompt->textField(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompt->presentingViewController(); }, longWait)) << "the prompt stays";
    activate();
    QTest::keyClick(settings, Qt::Key_S, Qt::ControlModifier);
    screen.reset();
    waitForEditorToClose();
    const auto edited = serverZone("Key gate, edited");
    ASSERT_TRUE(edited) << "the change is not on the server";
    EXPECT_EQ(edited->id, saved->id);
    EXPECT_NEAR(static_cast<double>(edited->points.at(0).radius), static_cast<double>(radius),
                0.03 * static_cast<double>(radius))
        << "the circle fitted under the ring keeps its size";
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed("Key gate, edited").has_value(); }, longWait));
    shoot("geofence-editor-edited-in-list-1280x800.png", {1280, 800});
}

// Escape leaves the editor without saving; the name prompt's cancel with no name closes it.
TEST_F(GeofenceEditorEndToEndTest, CancellingTheFirstNameOrEscapeLeavesWithoutSaving)
{
    signIn();
    openTab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab()->addButton()->isVisible(); }, longWait));
    QTest::mouseClick(tab()->addButton(), Qt::LeftButton);
    auto screen = waitForEditor();
    ASSERT_TRUE(screen);
    auto prompt = waitForPrompt(*screen);
    ASSERT_TRUE(prompt);
    QTest::keyClicks(prompt->textField(), QStringLiteral("   "));
    EXPECT_FALSE(prompt->confirmAction()->isEnabled()) << "blanks are no name";
    QTest::keyClick(prompt->textField(), Qt::Key_Escape);
    screen.reset();
    prompt.reset();
    waitForEditorToClose();

    QTest::mouseClick(tab()->addButton(), Qt::LeftButton);
    screen = waitForEditor();
    prompt = waitForPrompt(*screen);
    QTest::keyClicks(prompt->textField(), QStringLiteral("x"));
    EXPECT_TRUE(prompt->confirmAction()->isEnabled());
    QTest::keyClick(prompt->textField(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompt->presentingViewController(); }, longWait)) << "the prompt stays";
    activate();
    QTest::keyClick(mapOf(*screen), Qt::Key_Escape);
    // A named geofence is not dropped without a question; its discard leaves.
    QPointer<QWidget> discard = waitForText(QString::fromStdString(services->texts().text("DISCARD")));
    ASSERT_TRUE(discard);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reachable(discard); }, longWait)) << "the question did not show";
    ASSERT_TRUE(click(discard));
    screen.reset();
    prompt.reset();
    waitForEditorToClose();
    EXPECT_FALSE(serverZone("x")) << "nothing was saved";
}

} // namespace
} // namespace fleet::test
