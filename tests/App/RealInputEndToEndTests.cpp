// The app driven only as the window system drives it: clicks, holds and keys delivered to the
// window at a point, widgets found by what a user reads (their names, their texts), and nothing
// of the app's held by the test but weakly. What the server received is read from its request
// log.
#include "AppEndToEndFixture.hpp"

#include "WindowInput.hpp"

#include "Commons/Views/TableViewCell.hpp"

#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>

#include <algorithm>

namespace fleet::test {
namespace {

class RealInputEndToEndTest : public AppEndToEndTest {
protected:
    QString tr(const char* key) const { return QString::fromStdString(services->texts().text(key)); }

    // The tab's button, clicked.
    void clickTab(TabContentType kind)
    {
        const int index = tabIndex(kind);
        ASSERT_GE(index, 0) << "no such tab";
        ASSERT_TRUE(click(mainTabs()->tabBar()->buttons()[static_cast<std::size_t>(index)]));
    }
    // The showing widget so named, once a user can point at it (a screen that slides in, a
    // tab that is being laid out, is not there yet).
    QPointer<QWidget> waitForReachable(const QString& name, const QWidget* within = nullptr)
    {
        QPointer<QWidget> found;
        const bool shown = QTest::qWaitFor(
            [&] {
                found = findByName(name, within);
                return found && reachable(found);
            },
            longWait);
        EXPECT_TRUE(shown) << "nothing a user can point at is named \"" << name.toStdString() << "\":\n"
                           << describeShowing();
        return shown ? found : nullptr;
    }
    // The message box that opens, answered by its button.
    void answerMessageBox()
    {
        QPointer<QAbstractButton> button;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                auto* box = find<QMessageBox>();
                button = box && !box->buttons().isEmpty() ? box->buttons().front() : nullptr;
                return button && reachable(button);
            },
            longWait))
            << "no message box opened";
        QPointer<QWidget> box = button->window();
        // A moment for it to settle, as a user's reading takes.
        QTest::qWait(300);
        click(button);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !box || !box->isVisible(); }, 5000)) << "the box stays";
        activate();
    }
    // The text field so named, once it has the keyboard.
    QPointer<QLineEdit> waitForTypingInto(const QString& name)
    {
        QPointer<QLineEdit> field;
        const bool typing = QTest::qWaitFor(
            [&] {
                field = find<QLineEdit>(name);
                return field && focused() == field;
            },
            longWait);
        EXPECT_TRUE(typing) << "no field named \"" << name.toStdString() << "\" has the keyboard ("
                            << (focused() ? describeShowing(focused()) : std::string("nothing has it")) << ")";
        return typing ? field : nullptr;
    }
    // The rules list, from the notifications tab's header.
    void openRules()
    {
        clickTab(TabContentType::notifications);
        click(waitForReachable(tr("A11Y_NOTIFICATION_SETTINGS")));
        ASSERT_TRUE(waitForText(QStringLiteral("Geofence exit"), longWait)) << "the rules list";
        settle();
    }
    // The params of every call of the operation the app sent, alone or in a batch.
    std::vector<Json> calls(const std::string& op)
    {
        std::vector<Json> found;
        if (const auto logged = simControl("GET", "/sim/requests?op=" + op); logged && logged->contains("requests"))
            for (const auto& call : (*logged)["requests"])
                found.push_back(call.contains("params") ? call["params"] : call);
        return found;
    }
    // Waits for a call of the operation whose params hold `key` as `value`.
    bool waitForCall(const std::string& op, const std::string& key, const std::string& value)
    {
        return QTest::qWaitFor(
            [&] {
                const auto sent = calls(op);
                return std::any_of(sent.begin(), sent.end(), [&](const Json& params) {
                    return params.is_object() && params.contains(key) && params[key].is_string() &&
                           params[key].get<std::string>() == value;
                });
            },
            longWait);
    }
    // The focusable showing widgets of the app's windows that a screen reader could not name.
    static std::vector<std::string> unnamedFocusable()
    {
        std::vector<std::string> found;
        for (QWidget* widget : findAll([](QWidget& each) {
                 return (each.focusPolicy() & Qt::TabFocus) && each.isEnabled() &&
                        accessibleName(each).trimmed().isEmpty();
             }))
            found.push_back(describeShowing(widget).substr(0, describeShowing(widget).find('\n')));
        return found;
    }
};

// A new geofence named by mouse and a new group named by keys: the prompts, held by nothing but
// the app, open with the keyboard in their field and hand what was typed to the save.
TEST_F(RealInputEndToEndTest, ANewGeofenceAndANewGroupAreSavedWithTheNamesTypedIntoTheirPrompts)
{
    signIn();
    clickTab(TabContentType::geofences);
    QPointer<QWidget> add = waitForReachable(tr("A11Y_ADD"));
    ASSERT_TRUE(add);
    click(add);
    QPointer<QLineEdit> field = waitForTypingInto(tr("GEOFENCE_NAME"));
    ASSERT_TRUE(field) << "the new geofence's name prompt has the keyboard";
    EXPECT_EQ(unnamedFocusable(), std::vector<std::string>{}) << "every control of the editor is named";
    type(QStringLiteral("Gate by mouse"));
    click(findByText(tr("SAVE"), field->window()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !field || !field->isVisible(); }, longWait)) << "the prompt closed";
    click(waitForReachable(tr("A11Y_SAVE")));
    EXPECT_TRUE(waitForCall("resource/update_zone", "n", "Gate by mouse")) << "the zone goes with its typed name";

    settle();
    click(waitForReachable(tr("GROUPS"), waitForReachable(tr("A11Y_GEOFENCES_AND_GROUPS"))));
    add = waitForReachable(tr("A11Y_ADD"));
    ASSERT_TRUE(add);
    click(add);
    field = waitForTypingInto(tr("GEOFENCE_NAME"));
    ASSERT_TRUE(field) << "the new group's name prompt has the keyboard";
    type(QStringLiteral("Depots by keys"));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !field || !field->isVisible(); }, longWait)) << "the prompt closed";
    click(waitForReachable(tr("A11Y_SAVE")));
    EXPECT_TRUE(waitForCall("resource/update_zones_group", "n", "Depots by keys"))
        << "the group goes with its typed name";
}

// A rule renamed from its editor: a click on its name, the new one typed, Return, Save.
TEST_F(RealInputEndToEndTest, ARuleRenamedInItsEditorIsSavedWithTheTypedName)
{
    signIn();
    if (tabIndex(TabContentType::notifications) < 0)
        GTEST_SKIP() << "this configuration has no notifications tab";
    ASSERT_NO_FATAL_FAILURE(openRules());
    click(findByText(QStringLiteral("Geofence exit")));
    ASSERT_TRUE(waitForText(QStringLiteral("Edit notification"), longWait)) << "the editor";
    settle();
    ASSERT_TRUE(waitForText(QStringLiteral("Geofence exit"), longWait));
    click(findByText(QStringLiteral("Geofence exit")));
    QPointer<QLineEdit> field = waitForTypingInto(tr("NOTIFICATION_INPUT_NAME"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("Geofence exit"));
    pressSequence(QStringLiteral("Ctrl+A"));
    type(QStringLiteral("Depot exit"));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitForText(QStringLiteral("Depot exit"), longWait)) << "the editor shows the typed name";
    click(waitForReachable(tr("A11Y_SAVE")));
    EXPECT_TRUE(waitForCall("resource/update_notification", "n", "Depot exit"));
}

// A new speed rule through the wizard: a unit clicked and Next, the kind clicked and Next, the
// limits typed after Tab, Finish; the name typed into the prompt, Save, and Yes for the events. The server gets the
// typed name.
TEST_F(RealInputEndToEndTest, ANewRuleFromTheWizardIsCreatedWithTheTypedName)
{
    signIn();
    if (tabIndex(TabContentType::notifications) < 0)
        GTEST_SKIP() << "this configuration has no notifications tab";
    ASSERT_NO_FATAL_FAILURE(openRules());
    click(waitForReachable(tr("A11Y_ADD")));
    settle();
    QPointer<QWidget> unit;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto rows = findAll([](QWidget& widget) {
                return widget.inherits("fleet::TableViewCell") && accessibleName(widget).startsWith("Bus ") &&
                       reachable(&widget);
            });
            unit = rows.empty() ? nullptr : rows.front();
            return !unit.isNull();
        },
        longWait))
        << describeShowing();
    click(unit);
    click(waitForReachable(tr("NEXT")));
    settle();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return findByText(QStringLiteral("Speed")) && reachable(findByText(QStringLiteral("Speed"))); },
        longWait));
    click(findByText(QStringLiteral("Speed")));
    click(waitForReachable(tr("NEXT")));
    settle();
    const auto tabToField = [] {
        for (int step = 0; step < 20 && !qobject_cast<QLineEdit*>(focused()); ++step)
            press(Qt::Key_Tab);
        return qobject_cast<QLineEdit*>(focused()) != nullptr;
    };
    ASSERT_TRUE(tabToField()) << "Tab reaches the first limit";
    type(QStringLiteral("90"));
    // Return ends the typing; a click on the other limit's row opens its field at once.
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([] { return !qobject_cast<QLineEdit*>(focused()); }, longWait));
    const QString to = tr("TO").left(1) + tr("TO").mid(1).toLower() + QStringLiteral(" (") + tr("KMH") + ')';
    click(waitForReachable(to));
    QPointer<QLineEdit> limit = waitForTypingInto(to);
    ASSERT_TRUE(limit) << "a click on the To row opens its field";
    type(QStringLiteral("120"));
    click(waitForReachable(tr("WIZARD_FINISH")));
    QPointer<QLineEdit> field = waitForTypingInto(tr("NOTIFICATION_INPUT_NAME"));
    ASSERT_TRUE(field) << "the rule's name prompt has the keyboard";
    type(QStringLiteral("Over 90 by mouse"));
    click(findByText(tr("NOTIFICATION_CREATE"), field->window()));
    QPointer<QWidget> yes;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            yes = findByText(tr("YES"));
            return yes && reachable(yes);
        },
        longWait))
        << "the question of the events";
    click(yes);
    ASSERT_TRUE(waitForCall("resource/update_notification", "n", "Over 90 by mouse"));
    // The limits go as the texts of their numbers, and the list reads them as they went.
    for (const auto& sent : calls("resource/update_notification"))
        if (sent.value("n", "") == "Over 90 by mouse")
            EXPECT_EQ(sent["trg"]["p"], (Json{{"min_speed", "90.0"},
                                              {"max_speed", "120.0"},
                                              {"lower_bound", 0},
                                              {"upper_bound", 0},
                                              {"merge", 0},
                                              {"sensor_type", ""},
                                              {"sensor_name_mask", ""}}));
    const QString limits = QStringLiteral("90.0 %1 - 120.0 %1").arg(tr("KMH"));
    EXPECT_TRUE(waitForText(limits, longWait)) << "the rules list reads the limits as sent:\n" << describeShowing();
}

// A unit's and a geofence's row: a right click and a held press open the row's menu, which
// Escape closes with the keyboard back in the list; a click opens the row.
TEST_F(RealInputEndToEndTest, ARightClickOrAHoldOpensARowsMenuAndAClickOpensTheRow)
{
    signIn();
    const auto rowNamed = [](const QString& start) {
        const auto found = findAll([&](QWidget& widget) {
            return qobject_cast<TableViewCell*>(&widget) && accessibleName(widget).startsWith(start) &&
                   reachable(&widget);
        });
        return found.empty() ? nullptr : found.front();
    };
    const struct {
        const char* name;
        TabContentType tab;
        QString row;
    } lists[] = {
        {"a unit", TabContentType::monitoring, QStringLiteral("Bus ")},
        {"a geofence", TabContentType::geofences, QStringLiteral("Zone ")},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.name);
        clickTab(list.tab);
        QPointer<QWidget> row;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (row = rowNamed(list.row)) != nullptr; }, longWait))
            << describeShowing();
        QPointer<QWidget> table = row->parentWidget()->parentWidget();
        for (const bool hold : {false, true}) {
            SCOPED_TRACE(hold ? "held" : "right click");
            row = rowNamed(list.row);
            ASSERT_TRUE(row);
            if (hold)
                pressAndHold(row, 900);
            else
                rightClick(row);
            QPointer<QWidget> menu;
            ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(activePopupOrModal())); }, 5000))
                << "no menu opened";
            press(Qt::Key_Escape);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !menu || !menu->isVisible(); }, 5000));
            EXPECT_TRUE(QTest::qWaitFor([&] { return focused() == table; }, 5000))
                << "the keyboard is back in the list, not on "
                << (focused() ? accessibleName(*focused()).toStdString() : "nothing");
        }
    }
    // A plain click still opens a unit's card.
    clickTab(TabContentType::monitoring);
    QPointer<QWidget> row;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (row = rowNamed(QStringLiteral("Bus "))) != nullptr; }, longWait));
    click(row);
    EXPECT_TRUE(waitForCard()) << "the card opened";
    EXPECT_FALSE(activePopupOrModal()) << "and no menu";
}

// The report's period by keys: Tab reaches its end and its presets; Return opens the end's
// panel, Escape closes it with the keyboard back on the end; Space opens the presets, whose
// choice sets the period. The closed panel is never reached by Tab.
TEST_F(RealInputEndToEndTest, TheReportsPeriodEndAndPresetsOpenByKeys)
{
    signIn();
    if (tabIndex(TabContentType::reports) < 0)
        GTEST_SKIP() << "this configuration has no reports tab";
    clickTab(TabContentType::reports);
    QPointer<QWidget> end = waitForName(tr("END_PERIOD"), longWait, nullptr, true);
    ASSERT_TRUE(end) << describeShowing();
    const QString endBefore = accessibleName(*end);
    EXPECT_EQ(unnamedFocusable(), std::vector<std::string>{}) << "every control of the reports is named";
    const auto tabTo = [&](const std::function<bool(QWidget*)>& reached) {
        for (int step = 0; step < 40 && !reached(focused()); ++step)
            press(Qt::Key_Tab);
        return reached(focused());
    };
    const auto inClosedPanel = [&] {
        for (QWidget* at = focused(); at; at = at->parentWidget())
            if (at->inherits("fleet::StartEndDatePicker"))
                return true;
        return false;
    };
    ASSERT_TRUE(tabTo([&](QWidget* at) { return at && at == end; })) << "Tab reaches the end of the period";
    press(Qt::Key_Return);
    ASSERT_TRUE(waitForText(tr("END_PERIOD"), 5000)) << "the end's panel opened";
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() && focused() != end; }, 5000)) << "the panel has the keyboard";
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == end; }, 5000))
        << "the keyboard is back on the end, not on " << (focused() ? describeShowing(focused()) : "nothing");
    for (int step = 0; step < 40; ++step) {
        press(Qt::Key_Tab, step % 2 ? Qt::ShiftModifier : Qt::NoModifier);
        press(Qt::Key_Tab);
        ASSERT_FALSE(inClosedPanel()) << "Tab reached the closed panel";
    }

    ASSERT_TRUE(tabTo([&](QWidget* at) { return at && accessibleName(*at) == tr("A11Y_PERIOD_PRESETS"); }));
    press(Qt::Key_Space);
    QPointer<QMenu> menu;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(activePopupOrModal())); }, 5000))
        << "the presets opened";
    const auto actions = menu->actions();
    for (int step = 0;
         step < actions.size() && (!menu->activeAction() || menu->activeAction()->text() != tr("YESTERDAY")); ++step)
        press(Qt::Key_Down);
    ASSERT_TRUE(menu->activeAction() && menu->activeAction()->text() == tr("YESTERDAY"));
    press(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QWidget* now = findByName(tr("END_PERIOD"), nullptr, true);
            return now && accessibleName(*now) != endBefore;
        },
        longWait))
        << "yesterday ends the period";
}

// The tab order changed by mouse alone: a click selects a tab, Move down and Hide move it, Show
// brings it back. The reloads of the tabs keep the settings' badge, the unread dot of the
// notifications tab and the Sound row's value.
TEST_F(RealInputEndToEndTest, TheTabOrderChangesByMouseAndTheReloadKeepsBadgesAndValues)
{
    ASSERT_TRUE(control("/sim/account", R"({"daysCounter": 10, "minDaysCounter": 5, "flags": 32})"));
    signIn();
    answerMessageBox(); // the notice's alert
    clickTab(TabContentType::settings);
    const auto settingsButton = [&] {
        return mainTabs()->tabBar()->buttons()[static_cast<std::size_t>(tabIndex(TabContentType::settings))];
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return settingsButton()->isBadgeVisible(); }, longWait));
    ASSERT_TRUE(waitForReachable(tr("A11Y_CLOSE"))) << "the settings show their notice";
    QPointer<QWidget> sound = waitForName(tr("NOTIFICATION_SOUND") + QStringLiteral(", "), longWait, nullptr, true);
    ASSERT_TRUE(sound);
    const QString soundBefore = accessibleName(*sound);
    // An unread message: the notifications tab's dot.
    const auto notificationsButton = [&] {
        const int index = tabIndex(TabContentType::notifications);
        return index < 0 ? nullptr : mainTabs()->tabBar()->buttons()[static_cast<std::size_t>(index)];
    };
    pushes.inject({{"aps", {{"alert", {{"body", "Speed 93 km/h"}}}}},
                   {"p", {{"uid", 1}, {"tm", 1700000000}, {"nf", "Speeding"}}},
                   {"cp", {{"ui", services->session().user()->id}}}});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return notificationsButton() && notificationsButton()->isBadgeVisible(); }, longWait))
        << "no unread dot";

    // The tab order's row, scrolled to by the wheel and clicked.
    QPointer<QWidget> settingsList = waitForReachable(tr("SETTINGS"));
    const auto openTabOrder = [&] {
        QPointer<QWidget> tabOrder;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                tabOrder = findByText(tr("NAVIGATION_MENU_SETTINGS_TITLE"));
                if (tabOrder && reachable(tabOrder))
                    return true;
                wheel(settingsList, -120);
                return false;
            },
            longWait));
        click(tabOrder);
        settle();
    };
    openTabOrder();
    auto* tabBar = find<QListWidget>(tr("NAVIGATION_MENU_TABBAR_SECTION_TITLE").toUpper());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (tabBar = find<QListWidget>(tr("NAVIGATION_MENU_TABBAR_SECTION_TITLE").toUpper())); }, longWait))
        << describeShowing();
    EXPECT_EQ(unnamedFocusable(), std::vector<std::string>{}) << "every control of the editor is named";
    const auto before = buttonNames();
    ASSERT_GE(before.size(), 3u);
    const auto clickItem = [](QListWidget* list, int row) {
        click(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    };
    QPointer<QWidget> down = findByName(tr("NAVIGATION_MENU_MOVE_DOWN"));
    QPointer<QWidget> hide = findByName(tr("NAVIGATION_MENU_HIDE"));
    ASSERT_TRUE(down && hide) << "the buttons have the language file's names:\n" << describeShowing();
    EXPECT_FALSE(down->isEnabled()) << "nothing selected yet";
    clickItem(tabBar, 0);
    ASSERT_TRUE(down->isEnabled()) << "a click selects";
    EXPECT_EQ(down->toolTip(), tr("NAVIGATION_MENU_MOVE_DOWN_TOOLTIP"));
    click(down);
    // The notifications tab hidden: the settings' notifications section is built again.
    const auto notifications = tabBar->findItems(tr("NOTIFICATIONS"), Qt::MatchExactly);
    ASSERT_EQ(notifications.size(), 1);
    clickItem(tabBar, tabBar->row(notifications.front()));
    click(hide);
    click(waitForReachable(tr("A11Y_BACK")));

    std::vector<QString> expected = before;
    std::swap(expected[0], expected[1]);
    std::erase(expected, tr("NOTIFICATIONS"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return buttonNames() == expected; }, longWait)) << "the tabs follow the order";
    EXPECT_TRUE(settingsButton()->isBadgeVisible()) << "the settings keep their badge";
    // What the settings show once every change of the reload has reached them.
    QTest::qWait(2000);
    sound = waitForName(tr("NOTIFICATION_SOUND") + QStringLiteral(", "), longWait, nullptr, true);
    ASSERT_TRUE(sound);
    EXPECT_EQ(accessibleName(*sound), soundBefore);

    // And back: the notifications tab shown again.
    openTabOrder();
    QListWidget* hidden = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (hidden = find<QListWidget>(tr("NAVIGATION_MENU_HIDDEN_SECTION_TITLE").toUpper())); }, longWait));
    clickItem(hidden, 0);
    click(findByName(tr("NAVIGATION_MENU_SHOW")));
    click(waitForReachable(tr("A11Y_BACK")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return buttonNames().size() == before.size(); }, longWait));
    EXPECT_TRUE(notificationsButton() && notificationsButton()->isBadgeVisible())
        << "the notifications tab comes back with its dot";
    EXPECT_TRUE(settingsButton()->isBadgeVisible());
    QTest::qWait(2000);
    sound = waitForName(tr("NOTIFICATION_SOUND") + QStringLiteral(", "), longWait, nullptr, true);
    ASSERT_TRUE(sound);
    EXPECT_EQ(accessibleName(*sound), soundBefore);
}

// The settings' notice closed by its button: the keyboard stays in the settings, on the row
// nearest to where the notice was.
TEST_F(RealInputEndToEndTest, TheClosedNoticeLeavesTheKeyboardInTheSettings)
{
    ASSERT_TRUE(control("/sim/account", R"({"daysCounter": 10, "minDaysCounter": 5, "flags": 32})"));
    signIn();
    answerMessageBox(); // the notice's alert
    clickTab(TabContentType::settings);
    QPointer<QWidget> close = waitForReachable(tr("A11Y_CLOSE"));
    ASSERT_TRUE(close);
    click(close);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !findByName(tr("A11Y_CLOSE")); }, longWait)) << "the notice went";
    QWidget* now = focused();
    ASSERT_TRUE(now);
    EXPECT_TRUE(now->inherits("fleet::TableView") && accessibleName(*now) == tr("SETTINGS"))
        << "the keyboard is on " << describeShowing(now);
}

} // namespace
} // namespace fleet::test
