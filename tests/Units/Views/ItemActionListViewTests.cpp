#include "Commons/Views/ViewsTestSupport.hpp"

#include "Commons/Views/AlertController.hpp"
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

// The sheet over a real store, shown in a phone-sized window.
struct SheetFixture {
    const Localization texts = test::appTexts();
    test::TestWindow host;
    test::TemporaryFolder folder;
    std::shared_ptr<DataStorage> storage = DataStorage::create(folder.path());
    std::shared_ptr<ConfigManager> config;
    std::optional<User> user;
    std::vector<std::string> routed;
    std::shared_ptr<ItemActionListViewController> sheet;

    SheetFixture()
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
        ItemActionListRoutes routes;
        routes.openEditUnit = [this](const Unit& unit) { routed.push_back("edit " + std::to_string(unit.id)); };
        routes.openCommands = [this](const std::vector<Unit>& units) {
            routed.push_back("commands " + std::to_string(units.size()));
        };
        sheet = assembleItemActionList(std::move(item), dependencies, texts, routes, callers);
        host.present(sheet, false);
        const int expected =
            ItemActionListViewController::sheetHeight(static_cast<int>(sheet->rows().size()), sheet->view()->height());
        EXPECT_TRUE(test::waitFor([&] { return sheet->tableHeight() == expected && sheet->tableView->hasFocus(); }));
    }
    bool closed() const { return !host.root->presentedViewController(); }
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
