// The work-list tab against the simulated fleet server: a thousand monitored units, their
// search, the monitored groups edited and saved, and a group opened.
#include "AppEndToEndFixture.hpp"

#include "Commons/Views/CompactItemCell.hpp"
#include "Commons/Views/ImageView.hpp"
#include "Commons/Views/TableView.hpp"
#include "Units/Views/EditListViewController.hpp"
#include "Units/Views/GroupsListViewController.hpp"
#include "Units/Views/ItemActionListViewController.hpp"
#include "Units/Views/ObjectsListViewController.hpp"
#include "Units/Views/UnitsListViewController.hpp"

#include <QScrollBar>

namespace fleet::test {
namespace {

class UnitListsEndToEndTest : public AppEndToEndTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fleetServer.isRunning()) << fleetServer.error();
        queue = std::make_shared<QtMainQueue>();
        AppServicesOptions options;
        options.paths = AppPaths::fromEnvironment("nexolt-fleet-e2e",
                                                  [this](const std::string& name) -> std::optional<std::string> {
                                                      if (name == "HOME")
                                                          return folder.path.string();
                                                      return std::nullopt;
                                                  });
        options.paths.create();
        options.configFile = ConfigManager::resourceFolder() / "Config" / "config.json";
        options.caFile = fleetServer.certificateFile();
        options.serverUrl = fleetServer.baseUrl();
        options.secretSchema = test::uniqueSchemaName();
        options.mainQueue = queue;
        options.pollInterval = 1;
        services = std::make_unique<AppServices>(options);
        // As the shared fixture: this version's what's new was seen.
        services->userDefaults().set(services->options().appVersion, true);
    }

    void signInToFleet()
    {
        const KeychainUser account{DemoServer::demoUser, fleetServer.baseUrl(), DemoServer::demoToken};
        services->keychain().save(account);
        services->keychain().setCurrentUser(account);
        start();
        waitForTabs();
    }

    std::shared_ptr<ObjectsListViewController> workList() const
    {
        const int index = tabIndex(TabContentType::monitoring);
        if (index < 0)
            return nullptr;
        return std::dynamic_pointer_cast<ObjectsListViewController>(
            mainTabs()->tabScreens()[static_cast<std::size_t>(index)].controller);
    }
    std::shared_ptr<UnitsListViewController> unitsList() const
    {
        auto tab = workList();
        return tab ? std::dynamic_pointer_cast<UnitsListViewController>(tab->embedded()) : nullptr;
    }
    std::shared_ptr<GroupsListViewController> groupsList() const
    {
        auto tab = workList();
        return tab ? std::dynamic_pointer_cast<GroupsListViewController>(tab->embedded()) : nullptr;
    }
    std::size_t shownUnits() const
    {
        auto list = unitsList();
        return list ? list->rows()->size() : 0;
    }

    // Whether the view shows the simulated server's icon of that item: a disc in one of five
    // colours, which no placeholder has.
    static bool shows(const ImageView& view, std::int64_t item)
    {
        static const QRgb colours[] = {0x1E88E5, 0x43A047, 0xFB8C00, 0x8E24AA, 0xE53935};
        const QImage& image = view.image();
        if (image.isNull())
            return false;
        return (image.pixel(image.width() / 2, image.height() / 2) & 0xFFFFFF) == colours[item % 5];
    }

    // A thousand units, all of them on the user's own monitored list.
    DemoServer fleetServer{
        FLEET_SIM_SERVER_PATH, std::chrono::seconds(20), {"--control", "--units", "1000", "--monitored", "1000"}};
};

TEST_F(UnitListsEndToEndTest, BrowsesAThousandUnitsSearchesThemAndEditsTheMonitoredGroups)
{
    signInToFleet();
    ASSERT_TRUE(openTab(TabContentType::monitoring));
    ASSERT_TRUE(QTest::qWaitFor([this] { return shownUnits() == 1000; }, 30000)) << "units shown: " << shownUnits();
    const auto tab = [&] { return workList(); };
    ASSERT_TRUE(tab());
    EXPECT_EQ(tab()->segmentedControl()->selectedIndex(), 0);
    EXPECT_FALSE(tab()->blankView()->isVisible());
    EXPECT_EQ(tab()->searchBar()->placeholder().toStdString(), "Search through 1000 units");
    // Only the rows on screen have cells.
    auto* table = unitsList()->tableView();
    EXPECT_LT(table->indexPathsForVisibleRows().size(), 20u);
    // A row reads as its card: the name first, then what the card shows of the unit.
    EXPECT_TRUE(table->cellForRow({0, 0})->accessibleName().startsWith(
        QString::fromStdString((*unitsList()->rows())[0]->name + ", ")))
        << table->cellForRow({0, 0})->accessibleName().toStdString();
    shoot("unit-lists-units.png", {1280, 800});

    // Scrolling from the keyboard: the list keeps its rows in name order far down too.
    ASSERT_TRUE(tabTo(table));
    for (int i = 0; i < 20; ++i)
        press(Qt::Key_PageDown);
    QApplication::processEvents();
    ASSERT_TRUE(table->currentRow());
    EXPECT_GT(table->currentRow()->row, 100);
    EXPECT_GT(table->contentOffset(), 5000);
    shoot("unit-lists-scrolled.png", {1280, 800});

    // Ctrl+F goes to the search; typing narrows the list as one types.
    press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(tab()->searchBar()->textField()->hasFocus());
    type(QStringLiteral("bus 1"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return shownUnits() == 20; }, 10000)) << shownUnits();
    for (const auto& unit : *unitsList()->rows())
        EXPECT_EQ(unit->name.rfind("Bus 1", 0), 0u) << unit->name;
    EXPECT_EQ(tab()->searchBar()->placeholder().toStdString(), "Search through 20 units");
    EXPECT_EQ(table->contentOffset(), 0);
    shoot("unit-lists-search.png", {1280, 800});

    // A right click on a row opens that unit's action sheet, once.
    const QRect firstRow = table->cellForRow({0, 0})->geometry();
    ASSERT_TRUE(rightClickRow(*table, {0, 0}));
    ASSERT_TRUE(QTest::qWaitFor([this] { return top()->presentedViewController() != nullptr; }, 5000));
    ASSERT_TRUE(std::dynamic_pointer_cast<ItemActionListViewController>(top()->presentedViewController()));
    // At a desktop's width, a menu at the pointer.
    const QPointer<QMenu> menu = waitForActionsMenu();
    ASSERT_TRUE(menu);
    const QPoint pressed = table->viewport()->mapToGlobal(firstRow.center());
    const QRect screenArea = window->screen()->geometry();
    EXPECT_EQ(menu->geometry().top(), pressed.y());
    EXPECT_EQ(menu->geometry().left(), std::min(pressed.x(), screenArea.right() + 1 - menu->width()))
        << "at the pointer, as far as the screen allows";
    shoot("unit-lists-unit-menu.png", {1280, 800});
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([this] { return top()->presentedViewController() == nullptr; }, 5000));
    activate();

    // The groups segment: no group is monitored yet.
    ASSERT_TRUE(click(tab()->segmentedControl()->buttons()[1]));
    ASSERT_TRUE(QTest::qWaitFor([this] { return groupsList() != nullptr; }, 5000));
    EXPECT_TRUE(tab()->searchBar()->text().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab()->blankView()->isVisible(); }, 10000));
    EXPECT_EQ(tab()->blankTitleLabel()->text().toStdString(), "The list is empty");
    EXPECT_EQ(services->userDefaults().integer("workingListTabIndex"), 1);
    shoot("unit-lists-groups-empty.png", {1280, 800});

    // Edit the monitored groups: choose two depots and save.
    ASSERT_TRUE(click(tab()->editButton()));
    const auto edit = [&] { return topAs<EditListViewController>(); };
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return edit() && edit()->rows()->size() == 40 && edit()->allowsEditing(); }, 30000))
        << "top is the editing screen: " << (edit() != nullptr) << ", rows: " << (edit() ? edit()->rows()->size() : 0)
        << ", editable: " << (edit() && edit()->allowsEditing());
    EXPECT_EQ(edit()->titleLabel()->text().toStdString(), "Groups");
    EXPECT_EQ(edit()->countLabel()->text().toStdString(), "40");
    // Each row loads its group's icon from the server, as the unit rows do.
    const auto firstGroup = (*edit()->rows())[0].item.id;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            auto* cell = dynamic_cast<CompactItemCell*>(edit()->tableView()->cellForRow({0, 0}));
            return cell && cell->iconImageContentView->isVisible() && shows(*cell->iconImageView, firstGroup);
        },
        longWait))
        << "the editing screen's row shows no icon of its group";
    ASSERT_TRUE(keyToRow(*edit()->tableView(), {0, 0}));
    press(Qt::Key_Return);
    ASSERT_TRUE(clickRow(*edit()->tableView(), {0, 2}));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (*edit()->rows())[0].isSelected && (*edit()->rows())[2].isSelected; }, 5000));
    shoot("unit-lists-edit-groups.png", {1280, 800});
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !edit() && !controller->navigation()->isTransitioning(); }, 20000))
        << "the editing screen stayed open";
    const auto saved = services->session().user();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->customProps.at("m_mongr").find("2001") != std::string::npos, true)
        << saved->customProps.at("m_mongr");

    // The groups list shows the two depots; opening the first lists its 25 units.
    ASSERT_TRUE(QTest::qWaitFor([this] { return groupsList() && groupsList()->groups().size() == 2; }, 20000));
    EXPECT_FALSE(tab()->blankView()->isVisible());
    auto* groups = groupsList()->tableView();
    EXPECT_EQ(groups->cellForRow({0, 0})->accessibleName().toStdString(), "Depot 01, Units: 25");
    const auto depot = groupsList()->groups()[0]->group->id;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            auto* cell = dynamic_cast<GroupTableViewCell*>(groups->cellForRow({0, 0}));
            return cell && shows(*cell->iconView(), depot);
        },
        longWait))
        << "the group row shows no icon of its group";
    ASSERT_TRUE(keyToRow(*groups, {0, 0}));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return groups->numberOfRows(0) == 26; }, 5000));
    EXPECT_EQ(groupsList()->lastReloadedSections(), std::vector<int>{0});
    QApplication::processEvents();
    shoot("unit-lists-group-open.png", {1280, 800});
}

} // namespace
} // namespace fleet::test
