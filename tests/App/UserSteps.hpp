// The steps a user takes to reach a screen, by the pointer and the keys at the window, for the
// end-to-end cases that check what the user meets there. The screens stay the app's: a step
// looks them up each time and hands back widgets held weakly.
#pragma once

#include "AppEndToEndFixture.hpp"
#include "WindowInput.hpp"

#include "Commons/Views/ChoiceMenu.hpp"
#include "Commons/Views/CustomSegmentedControl.hpp"
#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/TableView.hpp"
#include "Units/Views/ItemActionListViewController.hpp"
#include "Units/Views/ObjectsListViewController.hpp"
#include "Units/Views/UnitInfoContainerViewController.hpp"
#include "Units/Views/UnitsListViewController.hpp"

#include <QPointer>

namespace fleet::test {

class UserStepsTest : public AppEndToEndTest {
protected:
    using AppEndToEndTest::AppEndToEndTest;

    // The tab bar's button of a kind of tab, none when the bar has none.
    QPointer<QWidget> tabButton(TabContentType kind) const
    {
        const int index = tabIndex(kind);
        if (index < 0)
            return nullptr;
        return mainTabs()->tabBar()->buttons()[static_cast<std::size_t>(index)];
    }

    // The units list of the monitoring tab, once it shows all its rows.
    QPointer<TableView> openUnitsList(std::size_t rows = 50)
    {
        if (!click(tabButton(TabContentType::monitoring)))
            return nullptr;
        QPointer<TableView> table;
        const bool shown = QTest::qWaitFor(
            [&] {
                const auto list = unitsList();
                table = list ? list->tableView() : nullptr;
                return list && list->rows()->size() == rows && table && table->cellForRow({0, 0});
            },
            longWait);
        EXPECT_TRUE(shown) << "the units list did not show its " << rows << " rows";
        return shown ? table : nullptr;
    }

    // The card of a unit of the units list (the first one without `unitId`), opened by a click
    // on its row; its id, none when it did not open.
    std::optional<std::int64_t> openUnitsCard(std::optional<std::int64_t> unitId = std::nullopt)
    {
        const auto table = openUnitsList();
        if (!table)
            return std::nullopt;
        const auto& rows = *unitsList()->rows();
        int row = 0;
        while (unitId && row < static_cast<int>(rows.size()) && rows[static_cast<std::size_t>(row)]->id != *unitId)
            ++row;
        if (row == static_cast<int>(rows.size())) {
            ADD_FAILURE() << "the units list has no unit " << *unitId;
            return std::nullopt;
        }
        const auto id = rows[static_cast<std::size_t>(row)]->id;
        table->scrollToRow({0, row});
        QApplication::processEvents();
        if (!click(table->cellForRow({0, row})))
            return std::nullopt;
        if (!waitForCard()) {
            ADD_FAILURE() << "the card did not open";
            return std::nullopt;
        }
        settle();
        return id;
    }

    // The choice menu that shows (a short choice, a row's actions), once one does; none after
    // `timeoutMs`.
    static QPointer<ChoiceMenu> shownChoiceMenu(int timeoutMs = 5000)
    {
        QPointer<ChoiceMenu> menu;
        const bool shown = QTest::qWaitFor(
            [&] {
                for (auto* widget : QApplication::topLevelWidgets())
                    if (auto* found = qobject_cast<ChoiceMenu*>(widget); found && found->isVisible())
                        menu = found;
                return menu != nullptr;
            },
            timeoutMs);
        return shown ? menu : nullptr;
    }
    // The menu's row of that title, chosen by a click on it or by the arrows and Return;
    // whether it was.
    static bool chooseInMenu(const QPointer<ChoiceMenu>& menu, const QString& title, bool byMouse)
    {
        if (!menu) {
            ADD_FAILURE() << "no menu shows";
            return false;
        }
        // The menu's rows may be made anew while it is open: the row is looked up each time.
        const auto rowNamed = [&]() -> QAction* {
            for (QAction* action : menu->rowActions())
                if (action->text() == menuText(title))
                    return action;
            return nullptr;
        };
        if (!rowNamed()) {
            ADD_FAILURE() << "the menu offers no " << title.toStdString();
            return false;
        }
        if (byMouse)
            return click(menu, Qt::LeftButton, {}, menu->actionGeometry(rowNamed()).center());
        const int rows = static_cast<int>(menu->rowActions().size());
        for (int step = 0; step < 2 * rows && menu && menu->activeAction() != rowNamed(); ++step)
            if (!press(Qt::Key_Down))
                return false;
        if (!menu || menu->activeAction() != rowNamed()) {
            ADD_FAILURE() << "the arrows do not reach " << title.toStdString();
            return false;
        }
        return press(Qt::Key_Return);
    }
    // A screen shown over the top one (a dialog) or as the top one (a page), once it shows.
    template <class Screen>
    std::weak_ptr<Screen> waitForShown(const char* what, int timeoutMs = 10000)
    {
        std::weak_ptr<Screen> shown;
        const bool found = QTest::qWaitFor(
            [&] {
                auto screen = top();
                for (; screen; screen = screen->presentedViewController())
                    if (auto match = std::dynamic_pointer_cast<Screen>(screen)) {
                        shown = match;
                        return match->view()->isVisible();
                    }
                return false;
            },
            timeoutMs);
        EXPECT_TRUE(found) << what << " did not open";
        settle();
        return shown;
    }

    // A row of the card's more menu, chosen by a click.
    bool chooseFromCardsMenu(ItemActionListType type)
    {
        if (!card() || !click(card()->headerView->moreButton))
            return false;
        if (!waitForActionsMenu()) {
            ADD_FAILURE() << "the card's menu did not open";
            return false;
        }
        return chooseMenuItem(actionTitle(type));
    }

    // Waits for the top screen to be one of this kind, weakly held.
    template <class Screen>
    std::weak_ptr<Screen> waitForTop(const char* what)
    {
        std::weak_ptr<Screen> found;
        const bool shown = QTest::qWaitFor(
            [&] {
                found = std::dynamic_pointer_cast<Screen>(top());
                return !found.expired();
            },
            10000);
        EXPECT_TRUE(shown) << what << " did not open";
        settle();
        return found;
    }

    // The card's segment with this title ("INFO", "EVENTS"), clicked.
    bool chooseCardSegment(const char* titleKey)
    {
        auto card = std::dynamic_pointer_cast<UnitInfoContainerViewController>(top());
        if (!card || !card->segmentedControl)
            return false;
        const QString title = QString::fromStdString(services->texts().text(titleKey));
        QPointer<QWidget> segment = findByText(title, card->segmentedControl);
        card.reset();
        return click(segment);
    }

    // How many calls of the operation reached the server, alone or in a batch.
    std::size_t requestsOf(const std::string& op)
    {
        const auto logged = simControl("GET", "/sim/requests?op=" + op);
        return logged && logged->contains("requests") ? (*logged)["requests"].size() : 0;
    }
    // The next `count` calls of the operation (-1: all until cleared) meet the fault.
    void fault(const std::string& op, const std::string& kind, int count = 1, Json more = Json::object())
    {
        more["op"] = op;
        more["kind"] = kind;
        more["count"] = count;
        ASSERT_TRUE(simControl("POST", "/sim/fault", more)) << "the fault was not set";
    }
    void clearFaults() { ASSERT_TRUE(simControl("DELETE", "/sim/fault")) << "the faults were not cleared"; }

private:
    std::shared_ptr<UnitsListViewController> unitsList() const
    {
        const int index = tabIndex(TabContentType::monitoring);
        if (index < 0)
            return nullptr;
        auto tab = std::dynamic_pointer_cast<ObjectsListViewController>(
            mainTabs()->tabScreens()[static_cast<std::size_t>(index)].controller);
        return tab ? std::dynamic_pointer_cast<UnitsListViewController>(tab->embedded()) : nullptr;
    }
};

} // namespace fleet::test
