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
    // The sheet over the top screen once its rows are shown: at this window's width, as a
    // menu.
    bool waitForSheet() const
    {
        const bool shown = QTest::qWaitFor(
            [&] {
                auto sheet = std::dynamic_pointer_cast<ItemActionListViewController>(top()->presentedViewController());
                return sheet && !sheet->rows().empty() && sheet->menu() && sheet->menu()->isVisible();
            },
            5000);
        EXPECT_TRUE(shown) << "the action menu did not open";
        return shown;
    }
    // The rename dialog over the top screen, while it shows.
    std::shared_ptr<EditUnitViewController> renameDialog() const
    {
        auto shown = top();
        return shown ? std::dynamic_pointer_cast<EditUnitViewController>(shown->presentedViewController()) : nullptr;
    }
    bool waitForRenameScreen()
    {
        const bool shown = QTest::qWaitFor([&] { return renameDialog() != nullptr; }, 5000);
        EXPECT_TRUE(shown) << "the rename dialog did not open";
        return shown;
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
        ASSERT_TRUE(openUnitCard(unit->name));
        settle();
        ASSERT_TRUE(click(card()->headerView->moreButton));
        ASSERT_TRUE(waitForSheet());
        ASSERT_TRUE(chooseMenuItem(actionTitle(ItemActionListType::edit), byMouse));
        ASSERT_TRUE(waitForRenameScreen());
        settle();
        EXPECT_EQ(renameDialog()->nameTextField->text().toStdString(), unit->name);
        // Back to the tabs: the rename dialog, then the card.
        press(Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !renameDialog() && card() != nullptr; }, 5000));
        settle();
        press(Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return top() == mainTabs(); }, 5000));
        settle();
    }
}

TEST_F(RowActionsEndToEndTest, RenameFromTheUnitsListsSheetByMouseAndByKeys)
{
    signIn();
    ASSERT_TRUE(openTab(TabContentType::monitoring));
    ASSERT_TRUE(QTest::qWaitFor([this] { return unitsList() && unitsList()->rows()->size() == 50; }, 30000));
    for (const bool byMouse : {true, false}) {
        SCOPED_TRACE(byMouse ? "by mouse" : "by keys");
        ASSERT_TRUE(rightClickRow(*unitsList()->tableView(), {0, 0}));
        ASSERT_TRUE(waitForSheet());
        // The list's sheet is the card's: every row it offers leads somewhere.
        ASSERT_TRUE(chooseMenuItem(actionTitle(ItemActionListType::edit), byMouse));
        ASSERT_TRUE(waitForRenameScreen());
        settle();
        EXPECT_EQ(renameDialog()->nameTextField->text().toStdString(), (*unitsList()->rows())[0]->name);
        press(Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !renameDialog() && top() == mainTabs(); }, 5000));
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
    ASSERT_TRUE(openTab(TabContentType::map));
    auto map = [&] {
        auto screen = tabAs<MainMapScreenViewController>(TabContentType::map);
        return screen ? static_cast<MapsViewController*>(screen->mapsController().get()) : nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return map() && map()->strategy(); }, longWait));

    // The layer sheet: the second row by a click, then the first by keys.
    for (const bool byMouse : {true, false}) {
        SCOPED_TRACE(byMouse ? "by mouse" : "by keys");
        const MapLayerType before = map()->strategy()->appliedLayer();
        ASSERT_TRUE(click(map()->layerSelectionButton()));
        QPointer<ChoiceMenu> menu;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                auto sheet = std::dynamic_pointer_cast<ActionSheetViewController>(top()->presentedViewController());
                if (sheet && sheet->menu() && sheet->menu()->isVisible())
                    menu = sheet->menu();
                return !menu.isNull();
            },
            3000));
        const std::size_t row = before == MapLayerType::osm ? 0 : 1;
        ASSERT_GT(menu->rowActions().size(), row);
        ASSERT_TRUE(chooseMenuItem(menu->rowActions()[row]->text().remove(QLatin1Char('&')), byMouse));
        ASSERT_TRUE(QTest::qWaitFor([&] { return map()->strategy()->appliedLayer() != before; }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return top()->presentedViewController() == nullptr; }, 3000));
    }
}

} // namespace
} // namespace fleet::test
