// A unit's action sheet as a user reaches it, from its card and from the units list, with the
// real router: each row chosen by a mouse click as well as by the keyboard. A row whose action
// closes the sheet takes the sheet (and the menu it shows at this width) with it, so nothing of
// either may run after it.
#include "AppEndToEndFixture.hpp"

#include "App/Views/MapsEnvironment.hpp"
#include "App/Views/UnitCardScreens.hpp"
#include "Commons/Views/ActionSheetViewController.hpp"
#include "Commons/Views/ChoiceMenu.hpp"
#include "Commons/Views/TableView.hpp"
#include "Maps/Views/MainMapScreenViewController.hpp"
#include "Units/Views/EditUnitViewController.hpp"
#include "Units/Views/ItemActionListViewController.hpp"
#include "Units/Views/ObjectsListViewController.hpp"
#include "Units/Views/UnitInfoContainerViewController.hpp"
#include "Units/Views/UnitsListViewController.hpp"

namespace fleet::test {
namespace {

class RowActionsEndToEndTest : public AppEndToEndTest {
protected:
    std::shared_ptr<UnitInfoContainerViewController> card() const
    {
        return std::dynamic_pointer_cast<UnitInfoContainerViewController>(top());
    }
    std::shared_ptr<UnitsListViewController> unitsList() const
    {
        const int index = tabIndex(TabContentType::monitoring);
        if (index < 0)
            return nullptr;
        auto tab = std::dynamic_pointer_cast<ObjectsListViewController>(
            mainTabs()->tabScreens()[static_cast<std::size_t>(index)].controller);
        return tab ? std::dynamic_pointer_cast<UnitsListViewController>(tab->embedded()) : nullptr;
    }
    // The sheet over the top screen once its rows are shown: at this window's width, as a
    // menu.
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
    static int rowOf(const ItemActionListViewController& sheet, ItemActionListType type)
    {
        const auto& rows = sheet.rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].type == type)
                return static_cast<int>(i);
        return -1;
    }
    // Chooses the row as a user does: a left click on it, or the arrows and Return. The test
    // lets go of the sheet first, so that the window holds it as it holds a user's.
    static void choose(QPointer<ChoiceMenu> menu, int row, bool byMouse)
    {
        ASSERT_TRUE(menu);
        QAction* action = menu->rowActions()[static_cast<std::size_t>(row)];
        if (byMouse) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return;
        }
        for (int i = 0; i < row; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        ASSERT_EQ(menu->activeAction(), action);
        QTest::keyClick(menu, Qt::Key_Return);
    }
    static void choose(std::shared_ptr<ItemActionListViewController> sheet, int row, bool byMouse)
    {
        QPointer<ChoiceMenu> menu = sheet->menu();
        sheet.reset();
        choose(menu, row, byMouse);
    }
    // The rename dialog over the top screen, once it shows.
    std::shared_ptr<EditUnitViewController> renameScreen() const
    {
        std::shared_ptr<EditUnitViewController> rename;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return (rename = std::dynamic_pointer_cast<EditUnitViewController>(top()->presentedViewController())) !=
                       nullptr;
            },
            5000))
            << "the rename dialog did not open";
        return rename;
    }
};

TEST_F(RowActionsEndToEndTest, RenameFromTheCardsSheetByMouseAndByKeys)
{
    signIn();
    std::optional<Unit> unit;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (unit = services->dataStorage()->getUnitSync(3001)).has_value(); }, 20000));
    for (const bool byMouse : {true, false}) {
        SCOPED_TRACE(byMouse ? "by mouse" : "by keys");
        controller->unitCards().openUnitCard(*unit);
        settle();
        auto screen = card();
        ASSERT_TRUE(screen);
        QTest::mouseClick(screen->headerView->moreButton, Qt::LeftButton);
        auto sheet = risenSheet();
        ASSERT_TRUE(sheet);
        const int rename = rowOf(*sheet, ItemActionListType::edit);
        ASSERT_GE(rename, 0);
        choose(std::move(sheet), rename, byMouse);
        auto edit = renameScreen();
        ASSERT_TRUE(edit);
        settle();
        EXPECT_EQ(edit->nameTextField->text().toStdString(), unit->name);
        edit->dismiss(false);
        edit.reset();
        controller->navigation()->setViewControllers({mainTabs()}, false);
        settle();
    }
}

TEST_F(RowActionsEndToEndTest, RenameFromTheUnitsListsSheetByMouseAndByKeys)
{
    signIn();
    const int index = tabIndex(TabContentType::monitoring);
    ASSERT_GE(index, 0);
    QTest::mouseClick(mainTabs()->tabBar()->buttons()[index], Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return unitsList() && unitsList()->rows()->size() == 50; }, 30000));
    for (const bool byMouse : {true, false}) {
        SCOPED_TRACE(byMouse ? "by mouse" : "by keys");
        auto* table = unitsList()->tableView();
        QTest::mouseClick(table->viewport(), Qt::RightButton, {}, table->cellForRow({0, 0})->geometry().center());
        auto sheet = risenSheet();
        ASSERT_TRUE(sheet);
        // The list's sheet is the card's: every row it offers leads somewhere.
        const int rename = rowOf(*sheet, ItemActionListType::edit);
        ASSERT_GE(rename, 0);
        choose(std::move(sheet), rename, byMouse);
        auto edit = renameScreen();
        ASSERT_TRUE(edit);
        settle();
        EXPECT_EQ(edit->nameTextField->text().toStdString(), (*unitsList()->rows())[0]->name);
        edit->dismiss(false);
        edit.reset();
        settle();
        settle();
    }
}

TEST_F(RowActionsEndToEndTest, TheSheetOfAUnitIsBuiltWithAllItNeedsWhereverItOpens)
{
    start();
    EXPECT_EQ(controller->unitCards().actionListDependencies().missing(), std::vector<std::string>{});
}

TEST_F(RowActionsEndToEndTest, TheMapsLayerSheetTakesAClickAndKeys)
{
    signIn();
    const int index = tabIndex(TabContentType::map);
    ASSERT_GE(index, 0);
    QTest::mouseClick(mainTabs()->tabBar()->buttons()[index], Qt::LeftButton);
    QApplication::processEvents();
    auto screen = std::dynamic_pointer_cast<MainMapScreenViewController>(mainTabs()->selectedViewController());
    ASSERT_TRUE(screen);
    auto map = [&] { return static_cast<MapsViewController*>(screen->mapsController().get()); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return map() && map()->strategy(); }, longWait));

    // The layer sheet: the second row by a click, then the first by keys.
    for (const bool byMouse : {true, false}) {
        SCOPED_TRACE(byMouse ? "by mouse" : "by keys");
        const MapLayerType before = map()->strategy()->appliedLayer();
        QTest::mouseClick(map()->layerSelectionButton(), Qt::LeftButton);
        QPointer<ChoiceMenu> menu;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                auto sheet = std::dynamic_pointer_cast<ActionSheetViewController>(top()->presentedViewController());
                if (sheet && sheet->menu() && sheet->menu()->isVisible())
                    menu = sheet->menu();
                return !menu.isNull();
            },
            3000));
        choose(menu, before == MapLayerType::osm ? 0 : 1, byMouse);
        ASSERT_TRUE(QTest::qWaitFor([&] { return map()->strategy()->appliedLayer() != before; }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return top()->presentedViewController() == nullptr; }, 3000));
    }
}

} // namespace
} // namespace fleet::test
