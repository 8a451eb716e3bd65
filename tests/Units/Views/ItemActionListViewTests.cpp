#include "Commons/Views/ViewsTestSupport.hpp"

#include "Commons/Views/AlertController.hpp"
#include "Commons/Views/ChoiceMenu.hpp"
#include "Commons/Views/CustomDatePicker.hpp"
#include "Network/ItemUpdate.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Platform/Qt/QtMainQueue.hpp"
#include "Platform/Qt/Screenshot.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/StoreTestSupport.hpp"
#include "Units/Views/ItemActionListModuleConfigurator.hpp"

#include <QApplication>
#include <QClipboard>

#include <gtest/gtest.h>

#include <fstream>

namespace fleet {
namespace {

using T = ItemActionListType;

class LayerChoice final : public ItemActionsListModuleOutput {
public:
    void didSelectMapLayer(MapLayerType layer) override { layers.push_back(layer); }
    std::vector<MapLayerType> layers;
};

class AnyGeofencesList final : public GeofencesListModuleInput {
public:
    void editGeofence(const Geofence& geofence) override { edited.push_back(geofence.id); }
    std::vector<std::int64_t> edited;
};

// The sheet over a real store, shown in a phone-sized window or one of a desktop's width.
struct SheetFixture {
    explicit SheetFixture(QSize size = {MainWindow::defaultWidth, MainWindow::defaultHeight}) : host(size)
    {
        host.window.move(0, 0);
        init();
    }

    const Localization texts = test::appTexts();
    test::TestWindow host;
    test::TemporaryFolder folder;
    std::shared_ptr<DataStorage> storage = DataStorage::create(folder.path());
    std::shared_ptr<ConfigManager> config;
    std::optional<User> user;
    std::vector<std::string> routed;
    std::shared_ptr<ItemActionListViewController> sheet;

    void init()
    {
        const auto file = folder.path() / "config.json";
        std::ofstream(file) << R"({"login_url":"https://hosting.example"})";
        config = std::make_shared<ConfigManager>(file);
        storage->setClassCodeMap([] { return std::map<std::int64_t, ItemTypes>{{3, ItemTypes::resource}}; });
        User signedIn(7);
        signedIn.bact = 100;
        user = signedIn;
        EXPECT_TRUE(test::committed([&](WriteCompletion done) {
            storage->applyItemUpdates({{100, Json{{"nm", "Account"}, {"cls", 3}, {"uacl", 0x2200000}}}}, done);
        }));
    }

    void show(ItemActionListEntity item, ItemActionListCallers callers = {})
    {
        ItemActionListDependencies dependencies;
        dependencies.mainQueue = std::make_shared<QtMainQueue>();
        dependencies.storage = storage;
        dependencies.config = config.get();
        dependencies.features = [] {
            return Features{
                false,
                {{FeatureServiceRepresentation::locator, true}, {FeatureServiceRepresentation::reporttemplates, true}}};
        };
        dependencies.tabBarItems = [] { return std::vector<TabContentType>{TabContentType::reports}; };
        dependencies.sessionUser = [this] { return user; };
        dependencies.isOpenStreetMapAvailable = [] { return true; };
        dependencies.isYandexAvailable = [] { return true; };
        // The desktop's web links, as on a machine without navigation apps.
        dependencies.navigationApps = [](double latitude, double longitude) {
            return NavigationApps({"maps.apple.com", "www.google.com"}, {}).navigationURLs(latitude, longitude);
        };
        ItemActionListRoutes routes;
        routes.openEditUnit = [this](const Unit& unit) { routed.push_back("edit " + std::to_string(unit.id)); };
        routes.openCommands = [this](const std::vector<Unit>& units) {
            routed.push_back("commands " + std::to_string(units.size()));
        };
        routes.openReport = [this](const ReportObject&) { routed.push_back("report"); };
        sheet = assembleItemActionList(std::move(item), dependencies, texts, routes, callers);
        host.present(sheet, false);
        if (isDesktopWidth(host.window)) {
            EXPECT_TRUE(test::waitFor([&] { return menu() && menu()->isVisible(); }));
            return;
        }
        const int expected =
            ItemActionListViewController::sheetHeight(static_cast<int>(sheet->rows().size()), sheet->view()->height());
        EXPECT_TRUE(test::waitFor([&] { return sheet->tableHeight() == expected && sheet->tableView->hasFocus(); }));
    }
    bool closed() const { return !host.root->presentedViewController(); }
    ChoiceMenu* menu() const { return sheet ? sheet->menu().data() : nullptr; }
    std::vector<std::string> menuTitles() const
    {
        std::vector<std::string> titles;
        for (QAction* action : menu()->rowActions())
            titles.push_back(action->text().toStdString());
        return titles;
    }
    ItemActionsListTableViewCell* cell(int row) const
    {
        return static_cast<ItemActionsListTableViewCell*>(sheet->tableView->cellForRow({0, row}));
    }
    // A key as the user presses it: to the widget that has the focus, the table once shown.
    void key(Qt::Key key)
    {
        EXPECT_TRUE(sheet->tableView->hasFocus());
        QTest::keyClick(sheet->tableView, key);
    }
};

Unit locatedUnit()
{
    Unit unit(1);
    unit.name = "Truck 2";
    Position at;
    at.latitude = 53.9;
    at.longitude = 27;
    at.time = 100;
    unit.position = at;
    Command block;
    block.name = "Block engine";
    block.commandType = "block_engine";
    unit.commands = std::vector<Command>{block};
    return unit;
}

const QSize desktop{760, 560};

TEST(ItemActionMenu, AtDesktopWidthTheUnitsRowsOpenAsAMenuThatTheKeysDrive)
{
    SheetFixture f(desktop);
    QTest::mouseClick(f.host.root->view(), Qt::RightButton, {}, QPoint(200, 150));
    f.show(locatedUnit());
    ASSERT_TRUE(f.sheet->isMenuForm());
    EXPECT_EQ(f.menu()->geometry().topLeft(), f.host.root->view()->mapToGlobal(QPoint(200, 150)))
        << "at the right click";
    std::vector<std::string> titles;
    for (const auto& row : f.sheet->rows())
        titles.push_back(row.title);
    EXPECT_EQ(f.menuTitles(), titles) << "the sheet's rows in its order";
    const auto actions = f.menu()->rowActions();
    EXPECT_FALSE(actions[5]->isEnabled()) << "no binding covers the unit";
    EXPECT_FALSE(actions[0]->icon().isNull());
    EXPECT_EQ(f.menu()->activeAction(), actions[0]);
    EXPECT_FALSE(f.sheet->tableView->isVisible());
    EXPECT_TRUE(saveScreenshot(f.host.window, test::screenshotPath(QStringLiteral("item-action-menu-unit"))));

    // Down to "Copy coordinates", Return: the text is copied, the banner shows over the window,
    // then the sheet closes.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(f.menu(), Qt::Key_Down);
    QTest::keyClick(f.menu(), Qt::Key_Return);
    ASSERT_TRUE(test::waitFor([&] { return QApplication::clipboard()->text() == QStringLiteral("53.9,27.0"); }));
    EXPECT_FALSE(f.closed()) << "the banner first";
    EXPECT_TRUE(test::waitFor([&] { return f.closed(); }, 4000));

    // Escape closes it without a choice.
    f.show(locatedUnit());
    QTest::keyClick(f.menu(), Qt::Key_Escape);
    EXPECT_TRUE(test::waitFor([&] { return f.closed(); }));
    EXPECT_TRUE(f.routed.empty());
}

TEST(ItemActionMenu, AClickOnAGeofencesRowActsAndItsDeleteRowIsRed)
{
    SheetFixture f(desktop);
    auto list = std::make_shared<AnyGeofencesList>();
    Geofence depot("Depot", 5, 100);
    depot.type = GeofenceType::polygon;
    f.show(depot, {list, {}, {}});
    const auto actions = f.menu()->rowActions();
    ASSERT_EQ(actions.size(), 6u);
    EXPECT_FALSE(actions[2]->isEnabled()) << "a polygon cannot be copied";
    const QImage image = f.menu()->grab().toImage();
    const QRect remove = f.menu()->actionGeometry(actions[5]);
    int red = 0;
    for (int y = remove.top(); y <= remove.bottom(); ++y)
        for (int x = remove.left(); x <= remove.right(); ++x)
            red += image.pixelColor(x * image.devicePixelRatio(), y * image.devicePixelRatio()) == namedQColor("red_1");
    EXPECT_GT(red, 10);
    EXPECT_TRUE(saveScreenshot(f.host.window, test::screenshotPath(QStringLiteral("item-action-menu-geofence"))));
    QTest::mouseClick(f.menu(), Qt::LeftButton, {}, f.menu()->actionGeometry(actions[1]).center());
    EXPECT_TRUE(test::waitFor([&] { return f.closed(); }));
    EXPECT_EQ(list->edited, (std::vector<std::int64_t>{5}));
}

TEST(ItemActionMenu, SharingOpensTheDurationsAsAMenuAtTheSamePlaceAndThePickerEndsTheSheet)
{
    SheetFixture f(desktop);
    f.show(locatedUnit());
    const QPoint at = f.menu()->geometry().topLeft();
    QTest::keyClick(f.menu(), Qt::Key_Down);
    QTest::keyClick(f.menu(), Qt::Key_Down);
    ASSERT_EQ(f.menu()->activeAction()->text().toStdString(), f.texts.text("SHARE_LOCATION"));
    QPointer<ChoiceMenu> rows = f.menu();
    QTest::keyClick(f.menu(), Qt::Key_Return);
    ASSERT_TRUE(test::waitFor([&] { return f.menu() && f.menu() != rows && f.menu()->isVisible(); }));
    // No cancel row: Escape and a click beside the menu cancel.
    EXPECT_EQ(f.menuTitles(), (std::vector<std::string>{f.texts.text("LOCATOR_1H"), f.texts.text("LOCATOR_3H"),
                                                        f.texts.text("LOCATOR_CUSTOM"), f.texts.text("LOCATOR_24H"),
                                                        f.texts.text("LOCATOR_1WEEK")}));
    EXPECT_EQ(f.menu()->geometry().topLeft(), at);
    EXPECT_FALSE(f.sheet->presentedViewController()) << "no alert over the window";
    EXPECT_TRUE(saveScreenshot(f.host.window, test::screenshotPath(QStringLiteral("item-action-menu-share"))));
    QTest::mouseClick(f.menu(), Qt::LeftButton, {}, f.menu()->actionGeometry(f.menu()->rowActions()[2]).center());
    ASSERT_TRUE(test::waitFor([&] { return f.sheet->timePicker->isVisible(); }));
    EXPECT_FALSE(f.closed());
    // The offscreen platform leaves no window active once a popup has gone; a desktop's
    // window manager gives the window back its activation.
    f.host.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.host.window));
    ASSERT_TRUE(test::waitFor([&] { return f.sheet->timePicker->isAncestorOf(QApplication::focusWidget()); }))
        << "the picker has the focus";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(test::waitFor([&] { return f.closed(); }));
}

TEST(ItemActionSheet, TheSheetIsAsHighAsItsRowsUpToTwentyPointsBelowTheTop)
{
    EXPECT_EQ(ItemActionListViewController::sheetHeight(3, 800, 34), 226);
    EXPECT_EQ(ItemActionListViewController::sheetHeight(20, 667, 0), 647);
    EXPECT_EQ(ItemActionListViewController::sheetHeight(0, 667, 0), 0);
}

TEST(ItemActionSheet, AUnitSheetShowsItsRowsAndIsUsedWithTheKeyboard)
{
    SheetFixture f;
    f.show(locatedUnit());
    const auto& rows = f.sheet->rows();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(f.sheet->tableHeight(), 6 * 64);
    EXPECT_EQ(f.sheet->tableView->geometry().bottom() + 1, f.sheet->view()->height());
    auto* copy = f.cell(4);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->titleLabel->text().toStdString(), f.texts.text("COPY_COORDINATES"));
    EXPECT_EQ(copy->titleLabel->palette().color(QPalette::WindowText), namedQColor("dark_gray_5"));
    auto* report = f.cell(5);
    EXPECT_FALSE(report->isRowEnabled()) << "no binding covers the unit";
    EXPECT_EQ(report->titleLabel->palette().color(QPalette::WindowText), namedQColor("light_gray_4"));
    EXPECT_TRUE(saveScreenshot(f.host.window, test::screenshotPath(QStringLiteral("item-action-sheet-unit"))));

    // Down to "Copy coordinates", Return: the text is copied and the banner shown.
    for (int i = 0; i < 4; ++i)
        f.key(Qt::Key_Down);
    ASSERT_EQ(f.sheet->tableView->currentRow()->row, 4);
    f.key(Qt::Key_Return);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("53.9,27"
                                                                ".0"));
    // The banner ends after two seconds and closes the sheet.
    EXPECT_TRUE(test::waitFor([&] { return f.closed(); }, 4000));
}

TEST(ItemActionSheet, ADisabledRowIsNotChosenAndEscapeClosesTheSheet)
{
    SheetFixture f;
    f.show(locatedUnit());
    for (int i = 0; i < 5; ++i)
        f.key(Qt::Key_Down);
    ASSERT_EQ(f.sheet->tableView->currentRow()->row, 5);
    f.key(Qt::Key_Return); // the report row, disabled
    test::spin(100);
    EXPECT_FALSE(f.closed());
    EXPECT_TRUE(f.routed.empty());
    f.key(Qt::Key_Home);
    f.key(Qt::Key_Down);
    ASSERT_EQ(f.sheet->tableView->currentRow()->row, 1);
    f.key(Qt::Key_Return); // send command
    EXPECT_TRUE(test::waitFor([&] { return f.closed(); }));
    EXPECT_EQ(f.routed, (std::vector<std::string>{"commands 1"}));

    SheetFixture again;
    again.show(locatedUnit());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(test::waitFor([&] { return again.closed(); }));
}

TEST(ItemActionSheet, AGroupSheetAndAClickBesideTheRowsClosesIt)
{
    SheetFixture f;
    Group group(10);
    group.name = "North";
    f.show(GroupActionItem{group, {locatedUnit()}});
    ASSERT_EQ(f.sheet->rows().size(), 3u);
    EXPECT_TRUE(saveScreenshot(f.host.window, test::screenshotPath(QStringLiteral("item-action-sheet-group"))));
    QTest::mouseClick(f.sheet->view(), Qt::LeftButton, {}, QPoint(100, 40));
    EXPECT_TRUE(test::waitFor([&] { return f.closed(); }));
}

TEST(ItemActionSheet, AGeofenceSheetOffersWhatTheRightsAllowAndAClickOnARowActs)
{
    SheetFixture f;
    auto list = std::make_shared<AnyGeofencesList>();
    Geofence depot("Depot", 5, 100);
    depot.type = GeofenceType::polygon;
    f.show(depot, {list, {}, {}});
    std::vector<T> types;
    for (const auto& row : f.sheet->rows())
        types.push_back(row.type);
    // The geofence's own resource is the account: both grant editing.
    EXPECT_EQ(types, (std::vector<T>{T::description, T::editGeofence, T::copyGeofence, T::makeGeofenceVisible,
                                     T::createGeofenceNotification, T::deleteGeofence}));
    auto* remove = f.cell(5);
    EXPECT_EQ(remove->titleLabel->palette().color(QPalette::WindowText), namedQColor("red_1"));
    EXPECT_FALSE(f.cell(2)->isRowEnabled()) << "a polygon cannot be copied";
    EXPECT_TRUE(saveScreenshot(f.host.window, test::screenshotPath(QStringLiteral("item-action-sheet-geofence"))));
    const QRect row = f.sheet->tableView->geometry();
    QTest::mouseClick(f.sheet->tableView->viewport(), Qt::LeftButton, {}, QPoint(row.width() / 2, 64 + 32));
    EXPECT_TRUE(test::waitFor([&] { return f.closed(); }));
    EXPECT_EQ(list->edited, (std::vector<std::int64_t>{5}));
}

TEST(ItemActionSheet, ALayerIsChosenWithTheKeyboardAndReachesTheMap)
{
    SheetFixture f;
    auto map = std::make_shared<LayerChoice>();
    f.show(MapLayerType::osm, {{}, {}, map});
    ASSERT_EQ(f.sheet->rows().size(), 7u);
    EXPECT_FALSE(f.cell(0)->selectionImageView->isVisible());
    EXPECT_TRUE(f.cell(1)->selectionImageView->isVisible());
    f.key(Qt::Key_End);
    f.key(Qt::Key_Return);
    EXPECT_TRUE(test::waitFor([&] { return f.closed(); }));
    EXPECT_EQ(map->layers, (std::vector<MapLayerType>{MapLayerType::yandex}));
}

TEST(ItemActionSheet, TheShareChoiceOffersThePresetsAndTheCustomPickerWaitsForAMinute)
{
    SheetFixture f;
    f.show(locatedUnit());
    f.sheet->showLocationShareDurations();
    auto alert = std::dynamic_pointer_cast<AlertController>(f.sheet->presentedViewController());
    ASSERT_TRUE(alert);
    std::vector<std::string> titles;
    for (const auto& action : alert->actions())
        titles.push_back(action->title().toStdString());
    EXPECT_EQ(titles, (std::vector<std::string>{f.texts.text("LOCATOR_1H"), f.texts.text("LOCATOR_3H"),
                                                f.texts.text("LOCATOR_CUSTOM"), f.texts.text("LOCATOR_24H"),
                                                f.texts.text("LOCATOR_1WEEK"), f.texts.text("CANCEL")}));
    alert->tap(alert->actions()[2]);
    ASSERT_TRUE(test::waitFor([&] { return f.sheet->timePicker->isVisible(); }));
    EXPECT_TRUE(saveScreenshot(f.host.window, test::screenshotPath(QStringLiteral("item-action-sheet-time-picker"))));
    f.sheet->timePickerDidSelect(0, 0);
    EXPECT_FALSE(f.closed()) << "no link for no time";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(test::waitFor([&] { return f.closed(); }));
}

} // namespace
} // namespace fleet
