// One-field edits and short choices at a desktop's width, against the simulated fleet server:
// the rename is a dialog and the row's actions, the report template and the orientation are
// menus, each where it was asked for, opened by the pointer and by the keys, cancelled by
// Escape and a click outside, the focus back where it was.
#include "UserSteps.hpp"

#include "Commons/Views/DatePickerView.hpp"
#include "Commons/Views/DateTableViewCell.hpp"
#include "Commons/Views/StartEndDatePicker.hpp"
#include "Maps/Views/UnitsShortListViewController.hpp"
#include "Reports/Views/ReportsViewController.hpp"
#include "Units/Views/EditUnitViewController.hpp"

#include <QLineEdit>

namespace fleet::test {
namespace {

class DialogsEndToEndTest : public UserStepsTest {
protected:
    QString text(const char* key) const { return QString::fromStdString(services->texts().text(key)); }

    // The first row of the units list, and its actions' menu opened on it by a right click or
    // by the Menu key with the list focused.
    QPointer<ChoiceMenu> openRowMenu(const QPointer<TableView>& table, bool byMouse)
    {
        if (!table)
            return nullptr;
        QWidget* row = table->cellForRow({0, 0});
        if (byMouse) {
            if (!rightClick(row))
                return nullptr;
        } else {
            if (!keyToRow(*table, {0, 0}) || !press(Qt::Key_Menu))
                return nullptr;
        }
        return qobject_cast<ChoiceMenu*>(waitForActionsMenu().data());
    }
    // The reports tab at 1280×800 after the sign-in, opened by its button.
    std::weak_ptr<ReportsViewController> signInToReports()
    {
        signIn();
        window->resize(1280, 800);
        if (!click(tabButton(TabContentType::reports)))
            return {};
        settle();
        return std::dynamic_pointer_cast<ReportsViewController>(mainTabs()->selectedViewController());
    }
    // A click on the window where the menu is not, on whatever shows there.
    bool clickBeside(const QWidget& menu)
    {
        const QRect covered(window->mapFromGlobal(menu.mapToGlobal(QPoint(0, 0))), menu.size());
        for (const QPoint at : {QPoint(30, window->height() - 40), QPoint(window->width() - 30, window->height() - 40),
                                QPoint(window->width() / 2, window->height() - 40)}) {
            QWidget* under = window->childAt(at);
            if (!covered.contains(at) && under)
                return click(under, Qt::LeftButton, {}, under->mapFrom(window.get(), at));
        }
        ADD_FAILURE() << "the menu covers the window";
        return false;
    }
    static void expectNoCancelRow(const QPointer<ChoiceMenu>& menu, const QString& cancel)
    {
        ASSERT_TRUE(menu);
        for (QAction* action : menu->rowActions())
            EXPECT_NE(action->text(), menuText(cancel)) << "the menu ends in a cancel row";
    }
    // Whether the window `shown` (its frame) opened at the widget: inside its window, its top
    // edge along the widget (under a point of it or under it), or its bottom edge on the
    // widget's top.
    static bool openedAt(const QWidget& shown, const QWidget& asked)
    {
        const QRect target(asked.mapToGlobal(QPoint(0, 0)), asked.size());
        const QWidget* window = asked.window();
        const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
        const QRect placed =
            shown.isWindow() ? shown.frameGeometry() : QRect(shown.mapToGlobal(QPoint(0, 0)), shown.size());
        const bool along = (placed.top() >= target.top() && placed.top() <= target.bottom() + 1) ||
                           placed.bottom() + 1 == target.top();
        return area.contains(placed) && along;
    }
    // The names the server was asked to give, in order.
    std::vector<std::string> namesSent()
    {
        std::vector<std::string> names;
        if (const auto logged = simControl("GET", "/sim/requests?op=item/update_name");
            logged && logged->contains("requests"))
            for (const auto& params : (*logged)["requests"])
                names.push_back(params.value("name", ""));
        return names;
    }
};

// The rename from a row's menu, by the pointer and by the keys: a dialog at the row, the field
// focused, Cancel and Save of their natural size; Escape and Cancel leave the name and give the
// focus back to the list; Return (Save is the default button) and a click on Save send it.
TEST_F(DialogsEndToEndTest, TheRenameIsADialogAtTheRowThatSendsTheNameOrCancels)
{
    signIn();
    window->resize(1280, 800);
    const QPointer<TableView> table = openUnitsList();
    ASSERT_TRUE(table);
    struct Case {
        bool byMouse;
        const char* ending; // "escape", "cancel", "return", "save"
        QString name;
    };
    const std::vector<Case> cases = {
        {true, "escape", "Never sent"},
        {false, "cancel", "Never sent"},
        {false, "return", "Renamed by keys"},
        {true, "save", "Renamed by mouse"},
    };
    std::vector<std::string> sent;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.byMouse ? "by mouse, " : "by keys, ") + c.ending);
        const QPointer<ChoiceMenu> menu = openRowMenu(table, c.byMouse);
        ASSERT_TRUE(menu) << "the row's menu did not open";
        expectNoCancelRow(menu, text("CANCEL"));
        ASSERT_TRUE(chooseInMenu(menu, actionTitle(ItemActionListType::edit), c.byMouse));
        const auto rename = waitForShown<EditUnitViewController>("the rename dialog");
        ASSERT_FALSE(rename.expired());
        ASSERT_TRUE(rename.lock()->isPresentedAsDialog());
        QPointer<QWidget> dialog = rename.lock()->view()->window();
        EXPECT_TRUE(openedAt(*dialog, *table->cellForRow({0, 0})))
            << "the dialog at " << dialog->frameGeometry().top() << " is not at the row";
        const QPointer<QWidget> field = findByName(text("A11Y_UNIT_NAME"), dialog);
        ASSERT_TRUE(field);
        EXPECT_EQ(focused(), field.data());
        const QPointer<QWidget> cancel = findByName(text("CANCEL"), dialog);
        const QPointer<QWidget> save = findByName(text("A11Y_SAVE"), dialog);
        ASSERT_TRUE(cancel && save);
        EXPECT_LT(save->width(), dialog->width() / 2) << "Save is a bar across the dialog";
        EXPECT_LT(cancel->geometry().right(), save->geometry().left()) << "Cancel stands before Save";
        if (c.name == "Renamed by keys")
            shoot("dialog-rename.png", {1280, 800});
        ASSERT_TRUE(pressSequence("Ctrl+A"));
        ASSERT_TRUE(type(c.name));

        const std::string ending = c.ending;
        if (ending == "escape")
            ASSERT_TRUE(press(Qt::Key_Escape));
        else if (ending == "cancel")
            ASSERT_TRUE(click(cancel));
        else if (ending == "return")
            ASSERT_TRUE(press(Qt::Key_Return));
        else
            ASSERT_TRUE(click(save));
        const bool sends = ending == "return" || ending == "save";
        if (sends)
            sent.push_back(c.name.toStdString());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); }, longWait)) << "the dialog stays";
        settle();
        EXPECT_EQ(namesSent(), sent);
        if (!sends) {
            EXPECT_EQ(focused(), table.data()) << "the focus is not back on the list";
        }
        EXPECT_TRUE(rename.expired() || !rename.lock()->presentingViewController());
    }
}

// The card's more button opens its menu under the button, without a cancel row: Escape closes
// it and leaves the focus on the button, a click outside closes it and reaches nothing under it.
TEST_F(DialogsEndToEndTest, TheCardsMenuHasNoCancelRowAndClosesByEscapeAndAClickOutside)
{
    signIn();
    window->resize(1280, 800);
    ASSERT_TRUE(openUnitsCard());
    for (const bool byEscape : {true, false}) {
        SCOPED_TRACE(byEscape ? "Escape" : "a click outside");
        const QPointer<QWidget> more = findByName(text("A11Y_MORE"), window.get());
        ASSERT_TRUE(more);
        if (byEscape) {
            ASSERT_TRUE(tabTo(more));
            ASSERT_TRUE(press(Qt::Key_Space));
        } else {
            ASSERT_TRUE(click(more));
        }
        const QPointer<ChoiceMenu> menu = qobject_cast<ChoiceMenu*>(waitForActionsMenu().data());
        ASSERT_TRUE(menu);
        expectNoCancelRow(menu, text("CANCEL"));
        EXPECT_EQ(menu->geometry().top(), more->mapToGlobal(QPoint(0, more->height())).y());
        if (!byEscape)
            shoot("dialog-row-menu.png", {1280, 800});
        const std::weak_ptr<ViewController> card = top();
        if (byEscape) {
            ASSERT_TRUE(press(Qt::Key_Escape));
        } else {
            // Far from the menu, on the card's own screen.
            ASSERT_TRUE(clickBeside(*menu));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu || !menu->isVisible(); }, 5000));
        settle();
        EXPECT_FALSE(top()->presentedViewController()) << "the sheet stays over the card";
        EXPECT_EQ(top(), card.lock()) << "the closing click reached the card";
        if (byEscape) {
            EXPECT_EQ(focused(), more.data()) << "the focus is not back on the more button";
        }
    }
}

// The template is a menu at its row, the chosen one checked: by the pointer and by the keys,
// Escape and a click outside keep the template, a chosen row becomes it; the orientation's
// menu has no cancel row either.
TEST_F(DialogsEndToEndTest, TheReportTemplateIsAMenuAtItsRow)
{
    const std::weak_ptr<ReportsViewController> reports = signInToReports();
    ASSERT_TRUE(reports.lock());
    const QPointer<TableView> table = reports.lock()->tableView.data();
    const auto templateShown = [&] { return reports.lock()->rows().templateRow.subtitle; };
    const std::string none = templateShown();
    struct Case {
        bool byMouse;
        const char* ending; // "escape", "outside" or the template chosen
    };
    for (const auto& c : std::vector<Case>{{true, "escape"}, {false, "outside"}, {false, "Fuel"}, {true, "Trips"}}) {
        const std::string ending = c.ending;
        SCOPED_TRACE(std::string(c.byMouse ? "by mouse, " : "by keys, ") + ending);
        const std::string before = templateShown();
        QWidget* row = table->cellForRow({0, 0});
        if (c.byMouse) {
            ASSERT_TRUE(click(row));
        } else {
            ASSERT_TRUE(keyToRow(*table, {0, 0}));
            ASSERT_TRUE(press(Qt::Key_Return));
        }
        const QPointer<ChoiceMenu> menu = shownChoiceMenu();
        ASSERT_TRUE(menu) << "the template menu did not open";
        EXPECT_EQ(top(), mainTabs()) << "the template choice is a page";
        EXPECT_TRUE(openedAt(*menu, *row)) << "the menu is not at the template row";
        expectNoCancelRow(menu, text("CANCEL"));
        const auto rows = menu->rowActions();
        ASSERT_EQ(rows.size(), 3u);
        for (QAction* action : rows)
            EXPECT_EQ(action->isChecked(), action->text() == menuText(QString::fromStdString(before)));
        if (ending == "Fuel")
            shoot("dialog-report-templates.png", {1280, 800});
        if (ending == "escape") {
            ASSERT_TRUE(press(Qt::Key_Escape));
        } else if (ending == "outside") {
            ASSERT_TRUE(clickBeside(*menu));
        } else {
            ASSERT_TRUE(chooseInMenu(menu, QString::fromStdString(ending), c.byMouse));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu || !menu->isVisible(); }, 5000));
        settle();
        EXPECT_EQ(templateShown(), ending == "escape" || ending == "outside" ? before : ending);
        EXPECT_EQ(top(), mainTabs());
        if (!c.byMouse) {
            EXPECT_EQ(focused(), table.data()) << "the focus is not back on the parameters";
        }
    }
    EXPECT_NE(none, "Trips");

    // The orientation, a menu of two.
    QWidget* orientation = table->cellForRow({2, 0});
    ASSERT_TRUE(click(orientation));
    const QPointer<ChoiceMenu> menu = shownChoiceMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->rowActions().size(), 2u);
    expectNoCancelRow(menu, text("CANCEL"));
    ASSERT_TRUE(press(Qt::Key_Escape));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu || !menu->isVisible(); }, 5000));
}

// The report's dates are a calendar pop-up at the field that asked, over a screen left as it
// is: the end by a click on it, the start by Return on the period's row; Escape and a click
// beside it close it with the period as it was and the focus back where it was.
TEST_F(DialogsEndToEndTest, TheReportsDatesAreACalendarPopUpAtTheirField)
{
    const std::weak_ptr<ReportsViewController> reports = signInToReports();
    ASSERT_TRUE(reports.lock());
    const QPointer<TableView> table = reports.lock()->tableView.data();
    const QPointer<StartEndDatePicker> overlay = reports.lock()->datePicker();
    const QPointer<DateTableViewCell> period = dynamic_cast<DateTableViewCell*>(table->cellForRow({1, 0}));
    ASSERT_TRUE(overlay && period);
    const auto before = reports.lock()->rows().period;
    for (const bool byMouse : {true, false}) {
        SCOPED_TRACE(byMouse ? "the end by mouse, closed by Escape" : "the start by keys, closed by a click beside");
        QWidget* field = byMouse ? static_cast<QWidget*>(period->endDateContentView) : period.data();
        if (byMouse) {
            ASSERT_TRUE(click(field));
        } else {
            ASSERT_TRUE(keyToRow(*table, {1, 0}));
            ASSERT_TRUE(press(Qt::Key_Return));
        }
        DatePickerView* panel = overlay->datePicker();
        ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->isVisible() && overlay->panelOffset() < 0; }, 5000));
        EXPECT_TRUE(overlay->isPopover());
        EXPECT_EQ(panel->width(), StartEndDatePicker::popoverWidth);
        EXPECT_TRUE(openedAt(*panel, *field)) << "the calendar is not at its field";
        EXPECT_TRUE(panel->isAncestorOf(focused())) << "the keyboard is not in the calendar";
        EXPECT_EQ(panel->titleLabel->text(), text(byMouse ? "END_PERIOD" : "BEGIN_PERIOD"));
        if (byMouse) {
            shoot("dialog-calendar.png", {1280, 800});
            ASSERT_TRUE(press(Qt::Key_Escape));
        } else {
            ASSERT_TRUE(click(overlay, Qt::LeftButton, {}, QPoint(overlay->width() - 40, overlay->height() - 120)));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !overlay->isVisible(); }, 5000)) << "the calendar stays";
        settle();
        EXPECT_EQ(reports.lock()->rows().period.startTime, before.startTime);
        EXPECT_EQ(reports.lock()->rows().period.endTime, before.endTime);
        EXPECT_FALSE(panel->isAncestorOf(focused())) << "the closed calendar keeps the keyboard";
        if (!byMouse) {
            EXPECT_EQ(focused(), table.data()) << "the focus is not back on the parameters";
        }
    }
}

// A click on a cluster of the map tab opens its units as a popover at the cluster, the map
// beside it as it was: Escape and a click beside it close it, a unit clicked in it opens its card.
TEST_F(DialogsEndToEndTest, AClustersUnitsArePopoverAtTheCluster)
{
    signIn();
    window->resize(1280, 800);
    TileMapView* map = showMapTab();
    ASSERT_TRUE(map);
    const std::weak_ptr<MainMapScreenViewController> screen =
        std::dynamic_pointer_cast<MainMapScreenViewController>(mainTabs()->selectedViewController());
    ASSERT_TRUE(screen.lock());
    auto* maps = static_cast<MapsViewController*>(screen.lock()->mapsController().get());
    ASSERT_TRUE(groupTheFleet(*maps->strategy()));
    QTest::qWait(400);
    const auto cluster = maps->strategy()->markers().clusterMarkers().front();
    const Point at = map->pointOf(cluster.position);
    const QPoint local(qRound(at.x), qRound(at.y));
    const auto openList = [&]() -> QPointer<QWidget> {
        if (!click(map, Qt::LeftButton, {}, local))
            return nullptr;
        QPointer<QWidget> list;
        const bool opened = QTest::qWaitFor(
            [&] {
                auto shown = screen.lock();
                list = shown && !shown->children().empty() ? shown->children().back()->view() : nullptr;
                return list && list->isVisible();
            },
            5000);
        return opened ? list : nullptr;
    };
    for (const char* ending : {"escape", "outside", "unit"}) {
        SCOPED_TRACE(ending);
        const QPointer<QWidget> list = openList();
        ASSERT_TRUE(list) << "the cluster's list did not open";
        const QRect placed(list->mapToGlobal(QPoint(0, 0)), list->size());
        const QPoint pressed = map->mapToGlobal(local);
        EXPECT_LT(placed.width(), window->width() / 2) << "the list covers the map";
        EXPECT_TRUE(placed.top() == pressed.y() || placed.bottom() + 1 == pressed.y() || placed.contains(pressed))
            << "the list is not at the cluster";
        const std::string ends = ending;
        if (ends == "escape") {
            shoot("dialog-cluster-popover.png", {1280, 800});
            ASSERT_TRUE(press(Qt::Key_Escape));
        } else if (ends == "outside") {
            // On the map, on the side of it the list leaves free.
            const QRect onMap(map->mapToGlobal(QPoint(0, 0)), map->size());
            const QPoint beside(placed.left() > onMap.center().x() ? onMap.left() + 40 : onMap.right() - 40,
                                onMap.center().y());
            ASSERT_FALSE(placed.contains(beside));
            ASSERT_TRUE(click(window.get(), Qt::LeftButton, {}, window->mapFromGlobal(beside)));
        } else {
            auto* table = qobject_cast<TableView*>(findByName(QStringLiteral("Units list"), list));
            ASSERT_TRUE(table && table->cellForRow({0, 0}));
            ASSERT_TRUE(click(table->cellForRow({0, 0})));
            ASSERT_TRUE(waitForCard()) << "no card opened";
            return;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list || !list->isVisible(); }, 5000)) << "the list stays";
        settle();
        EXPECT_EQ(top(), mainTabs()) << "the closing click reached the map";
    }
}

} // namespace
} // namespace fleet::test
