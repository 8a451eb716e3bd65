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

namespace fleet::test {
namespace {

constexpr std::int64_t editorAccount = 1000; // the simulated fleet's account resource

class GeofenceEditorEndToEndTest : public AppEndToEndTest {
protected:
    std::shared_ptr<AddGeofenceViewController> editor() const { return topAs<AddGeofenceViewController>(); }
    bool waitForEditor()
    {
        const bool shown = QTest::qWaitFor(
            [&] {
                auto screen = editor();
                return screen && screen->isViewLoaded() && screen->view()->isVisible() && mapOf(*screen) &&
                       mapOf(*screen)->isLoaded();
            },
            20000);
        EXPECT_TRUE(shown) << "the editor did not open with its map";
        settle();
        return shown;
    }
    static TileMapView* mapOf(const AddGeofenceViewController& screen)
    {
        auto* maps = dynamic_cast<MapsViewController*>(screen.map()->controller().get());
        return maps ? maps->mapView() : nullptr;
    }
    TileMapView* editorMap() const { return editor() ? mapOf(*editor()) : nullptr; }
    QString nameTitle() const { return textOf("GEOFENCE_NAME"); }
    // The name prompt's field once it shows with the keyboard's focus.
    QPointer<QLineEdit> waitForNamePrompt()
    {
        QPointer<QLineEdit> field;
        const bool shown = QTest::qWaitFor(
            [&] {
                field = find<QLineEdit>(nameTitle());
                // Its window's focus: offscreen, a dialog need not become the active window.
                return field && field->window()->focusWidget() == field;
            },
            10000);
        EXPECT_TRUE(shown) << "the name prompt did not open with the keyboard's focus"
                           << (field ? " (it shows, the focus is elsewhere)" : "");
        // The window system gives a new dialog the keyboard, so that its keys (Escape) reach it.
        if (field) {
            field->window()->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(field->window(), longWait));
        }
        return shown ? field : nullptr;
    }
    bool waitForPromptToClose()
    {
        const bool closed = QTest::qWaitFor([&] { return !find<QLineEdit>(nameTitle()); }, longWait);
        EXPECT_TRUE(closed) << "the prompt stays";
        return closed;
    }
    QAbstractButton* promptSave() const
    {
        auto* field = find<QLineEdit>(nameTitle());
        return field ? findButton(textOf("SAVE"), field->parentWidget()) : nullptr;
    }
    std::shared_ptr<GeofenceListViewController> tab() const
    {
        return tabAs<GeofenceListViewController>(TabContentType::geofences);
    }
    void openTab()
    {
        ASSERT_TRUE(AppEndToEndTest::openTab(TabContentType::geofences)) << "no geofences tab";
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
    // The editor's settings row of that kind.
    std::optional<IndexPath> settingsRow(GeofenceRowType type) const
    {
        const auto& rows = editor()->settings()->rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].type == type)
                return IndexPath{0, static_cast<int>(i)};
        return std::nullopt;
    }
    TableViewCell* settingsCell(GeofenceRowType type) const
    {
        const auto row = settingsRow(type);
        return row ? editor()->settings()->table()->cellForRow(*row) : nullptr;
    }
    bool clickSettingsRow(GeofenceRowType type)
    {
        const auto row = settingsRow(type);
        EXPECT_TRUE(row) << "no settings row of kind " << static_cast<int>(type);
        return row && clickRow(*editor()->settings()->table(), *row);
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
    ASSERT_TRUE(AppEndToEndTest::openTab(TabContentType::map));
    TileMapView* tabMap = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto screen = tabAs<MainMapScreenViewController>(TabContentType::map);
            auto* maps = screen ? static_cast<MapsViewController*>(screen->mapsController().get()) : nullptr;
            tabMap = maps ? maps->mapView() : nullptr;
            return tabMap && tabMap->isLoaded() && tabMap->isVisible();
        },
        longWait))
        << "the map tab's map did not draw";
    const auto pressed = tabMap->coordinate(QRectF(tabMap->rect()).center());
    ASSERT_TRUE(pressed);
    ASSERT_TRUE(rightClick(tabMap, tabMap->rect().center()));
    // A menu of the place's actions, or the editor at once where no navigator is offered.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return editor() || qobject_cast<ChoiceMenu*>(QApplication::activePopupWidget()); }, longWait));
    if (qobject_cast<ChoiceMenu*>(QApplication::activePopupWidget())) {
        ASSERT_TRUE(chooseMenuItem(textOf("CREATE_GEOFENCE")));
    }
    ASSERT_TRUE(waitForEditor());
    TileMapView* map = editorMap();
    // The camera starts on the pressed place, the ring over it.
    auto ring = editor()->ringPlace();
    ASSERT_TRUE(ring);
    EXPECT_LT(metresBetween(ring->centre, *pressed), 5 * metresBetween(ring->centre, ring->edge) / 94.5)
        << "the ring stands over the place that was pressed";

    // The name first: typed and confirmed with the prompt's button.
    ASSERT_TRUE(waitForNamePrompt());
    shoot("geofence-editor-name-1280x800.png", {1280, 800});
    type(QStringLiteral("  Mouse gate "));
    ASSERT_TRUE(click(promptSave()));
    ASSERT_TRUE(waitForPromptToClose());
    EXPECT_EQ(std::get<NameValueViewModel>(editor()->settings()->rows()[0].item).value, "Mouse gate");
    EXPECT_TRUE(editor()->map()->isRingVisible());

    // A drag moves the map under the fixed ring.
    const auto before = editor()->ringPlace();
    const QPoint from = map->rect().center() + QPoint(-150, 60);
    ASSERT_TRUE(drag(map, from, from + QPoint(120, 50), 10));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return editor()->ringPlace() && !(editor()->ringPlace()->centre == before->centre); }, longWait));
    const auto dragged = *editor()->ringPlace();
    // The wheel, with the pointer far from the ring, zooms about the ring's centre: the place
    // under it stays, the ring covers less ground.
    const double zoom = map->mapCamera().zoom();
    std::optional<QPoint> far;
    for (const QPoint corner : {QPoint(40, 40), QPoint(40, map->height() - 40), QPoint(map->width() - 40, 40),
                                QPoint(map->width() - 40, map->height() - 40)})
        if (!far && reachable(map, corner))
            far = corner;
    ASSERT_TRUE(far) << "every corner of the map is covered";
    ASSERT_TRUE(wheel(map, 15, {}, *far));
    ASSERT_TRUE(QTest::qWaitFor([&] { return map->mapCamera().zoom() > zoom; }, longWait));
    const auto zoomed = *editor()->ringPlace();
    EXPECT_LT(metresBetween(zoomed.centre, dragged.centre), 0.5) << "the ring's centre stays on its place";
    EXPECT_LT(metresBetween(zoomed.centre, zoomed.edge), metresBetween(dragged.centre, dragged.edge));

    // The third colour, by a click on its circle: the ring takes it at once.
    auto* colors = dynamic_cast<ColorsTableViewCell*>(settingsCell(GeofenceRowType::color));
    ASSERT_TRUE(colors);
    ASSERT_TRUE(click(colors->circles()[2]));
    EXPECT_EQ(colors->selectedIndex(), 2);

    // The range on its own screen: 3 to 17.
    ASSERT_TRUE(clickSettingsRow(GeofenceRowType::visibility));
    const auto range = [&] { return topAs<GeofenceEditVisibleViewController>(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return range() != nullptr; }, 5000));
    settle();
    auto* rangeRow = dynamic_cast<FromToTableViewCell*>(range()->table()->cellForRow({0, 0}));
    ASSERT_TRUE(rangeRow);
    EXPECT_FALSE(range()->header()->saveButton->isVisible()) << "no save before an edit";
    ASSERT_TRUE(click(rangeRow->fromContentView));
    ASSERT_TRUE(typeInto(rangeRow->fromTextField, QStringLiteral("3")));
    ASSERT_TRUE(click(rangeRow->toContentView));
    ASSERT_TRUE(typeInto(rangeRow->toTextField, QStringLiteral("17")));
    ASSERT_TRUE(range()->header()->saveButton->isVisible());
    shoot("geofence-editor-range-1280x800.png", {1280, 800});
    ASSERT_TRUE(click(range()->header()->saveButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor() != nullptr; }, longWait));
    settle();
    EXPECT_EQ(std::get<VisibilityViewModel>(editor()->settings()->rows()[3].item).fromValue, "3");
    EXPECT_EQ(std::get<VisibilityViewModel>(editor()->settings()->rows()[3].item).toValue, "17");

    // The group: the choice in the panel, its count in the header, applied with save.
    ASSERT_TRUE(QTest::qWaitFor([&] { return settingsCell(GeofenceRowType::group) != nullptr; }, longWait))
        << "the account's group gives no group row";
    ASSERT_TRUE(clickSettingsRow(GeofenceRowType::group));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor()->choice() && editor()->choice()->table(); }, longWait));
    EXPECT_EQ(editor()->header()->countLabel->text(), QStringLiteral("0"));
    ASSERT_TRUE(clickRow(*editor()->choice()->table(), {0, 0}));
    EXPECT_EQ(editor()->header()->countLabel->text(), QStringLiteral("1"));
    ASSERT_TRUE(editor()->choice()->output->items()[0].group());
    const GeofenceGroup chosen = *editor()->choice()->output->items()[0].group();
    EXPECT_EQ(chosen.resourceId, editorAccount) << "only the account's own groups are offered";
    shoot("geofence-editor-groups-1280x800.png", {1280, 800});
    ASSERT_TRUE(click(editor()->header()->saveButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor()->choice(); }, longWait));
    const auto& groupRow =
        std::get<ItemsListViewModel>(editor()->settings()->rows()[settingsRow(GeofenceRowType::group)->row].item);
    ASSERT_EQ(groupRow.items.size(), 1u);
    const std::string group = groupRow.items.front();
    shoot("geofence-editor-settings-1280x800.png", {1280, 800});

    // Saved: on the server with its settings, in its group, listed and drawn.
    const auto radius = static_cast<double>(ringRadius(*editor()->ringPlace()));
    const auto centre = editor()->ringPlace()->centre;
    const auto layers = services->renderer()->rendererCount();
    ASSERT_TRUE(click(editor()->header()->saveButton));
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
    ASSERT_TRUE(keyToRow(*rows, {0, 0}));
    press(Qt::Key_Return);
    auto* tabMaps = dynamic_cast<MapsViewController*>(tab()->mapController().get());
    ASSERT_TRUE(tabMaps && tabMaps->mapView());
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabMaps->mapView()->mapCamera().zoom() > 10; }, longWait))
        << "the tab's map did not fit the chosen geofence";
    ASSERT_TRUE(tabTo(tab()->addButton()));
    press(Qt::Key_Space);
    ASSERT_TRUE(waitForEditor());
    ASSERT_TRUE(waitForNamePrompt());
    type(QStringLiteral("Key gate"));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitForPromptToClose());
    activate();

    TileMapView* map = editorMap();
    ASSERT_TRUE(QTest::qWaitFor([&] { return map->hasFocus(); }, longWait)) << "the map takes the keys";
    const auto start = *editor()->ringPlace();
    const double zoom = map->mapCamera().zoom();
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    const auto nudged = *editor()->ringPlace();
    const double metresPerPixel = metresBetween(start.centre, start.edge) / 94.5;
    EXPECT_GT(metresBetween(nudged.centre, start.centre), metresPerPixel * 4) << "the arrows nudge the centre";
    EXPECT_LT(metresBetween(nudged.centre, start.centre), metresPerPixel * 40) << "by a little";
    press(Qt::Key_Plus);
    press(Qt::Key_Plus);
    EXPECT_NEAR(map->mapCamera().zoom(), zoom + 0.5, 1e-9) << "in quarter steps";
    const auto sized = *editor()->ringPlace();
    EXPECT_LT(metresBetween(sized.centre, nudged.centre), 0.5);
    EXPECT_NEAR(metresBetween(sized.centre, sized.edge), metresBetween(nudged.centre, nudged.edge) / std::sqrt(2.0),
                metresPerPixel);
    shoot("geofence-editor-keys-1280x800.png", {1280, 800});
    const auto radius = ringRadius(sized);
    EXPECT_LT(radius, 5000u) << "a circle of the chosen geofence's size, not of a country";
    press(Qt::Key_S, Qt::ControlModifier);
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
    ASSERT_TRUE(keyToRow(*table, {0, static_cast<int>(*row)}));
    press(Qt::Key_Menu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<ChoiceMenu*>(QApplication::activePopupWidget()) != nullptr; },
                                longWait));
    const auto offered = menuItems();
    const QString edit = std::find(offered.begin(), offered.end(), textOf("EDIT_GEOFENCE")) != offered.end()
                             ? textOf("EDIT_GEOFENCE")
                             : textOf("EDIT");
    ASSERT_TRUE(chooseMenuItem(edit, false)) << "no Edit among the geofence's actions";
    ASSERT_TRUE(waitForEditor());
    EXPECT_EQ(editor()->header()->titleLabel->text(), textOf("EDIT_GEOFENCE"));
    EXPECT_FALSE(editor()->settings()->prompt()) << "an edit asks for no name";
    EXPECT_LT(metresBetween(editor()->ringPlace()->centre, {saved->points[0].position.y, saved->points[0].position.x}),
              metresPerPixel * 3)
        << "the camera fits the circle under the ring";
    ASSERT_TRUE(keyToRow(*editor()->settings()->table(), {0, 0}));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitForNamePrompt());
    EXPECT_EQ(waitForNamePrompt()->text(), QStringLiteral("Key gate"));
    ASSERT_TRUE(typeInto(waitForNamePrompt(), QStringLiteral("Key gate, edited")));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitForPromptToClose());
    activate();
    press(Qt::Key_S, Qt::ControlModifier);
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
    ASSERT_TRUE(click(tab()->addButton()));
    ASSERT_TRUE(waitForEditor());
    ASSERT_TRUE(waitForNamePrompt());
    type(QStringLiteral("   "));
    ASSERT_TRUE(promptSave());
    EXPECT_FALSE(promptSave()->isEnabled()) << "blanks are no name";
    press(Qt::Key_Escape);
    waitForEditorToClose();

    ASSERT_TRUE(click(tab()->addButton()));
    ASSERT_TRUE(waitForEditor());
    ASSERT_TRUE(waitForNamePrompt());
    type(QStringLiteral("x"));
    EXPECT_TRUE(promptSave()->isEnabled());
    press(Qt::Key_Return);
    ASSERT_TRUE(waitForPromptToClose());
    activate();
    press(Qt::Key_Escape);
    // A named geofence is not dropped without a question; its discard leaves.
    QPointer<QWidget> discard = waitForText(QString::fromStdString(services->texts().text("DISCARD")));
    ASSERT_TRUE(discard);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reachable(discard); }, longWait)) << "the question did not show";
    ASSERT_TRUE(click(discard));
    waitForEditorToClose();
    EXPECT_FALSE(serverZone("x")) << "nothing was saved";
}

} // namespace
} // namespace fleet::test
