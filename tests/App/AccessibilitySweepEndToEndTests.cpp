// Every screen a user reaches, as a screen reader meets it: each showing object the keyboard can
// reach has a name, and the rows of each table and list read in the order they show from top
// to bottom. The screens are opened as a user opens them (tabs by their names, rows by clicks,
// the keys), and read through Qt's accessibility interfaces, which the bus hands on unchanged.
#include "UserSteps.hpp"
#include "VideoUserSteps.hpp"

#include "Commands/Views/CommandsListViewController.hpp"
#include "Commons/Views/TableViewCell.hpp"
#include "History/Views/UnitInfoHistoryViewController.hpp"
#include "Video/Views/FullScreenPlaybackViewController.hpp"

#include <QAbstractItemView>
#include <QAccessible>
#include <QLineEdit>
#include <QMenu>

#include <algorithm>

namespace fleet::test {
namespace {

// What a screen reader says for the widget.
QString spokenName(QWidget& widget)
{
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(&widget);
    return interface ? interface->text(QAccessible::Name) : QString();
}

// The widget's class and object name, and the nearest named object around it, to find it by.
std::string describe(QWidget& widget)
{
    std::string found = widget.metaObject()->className();
    if (!widget.objectName().isEmpty())
        found += " '" + widget.objectName().toStdString() + "'";
    for (QWidget* around = widget.parentWidget(); around; around = around->parentWidget())
        if (const QString name = spokenName(*around); !name.trimmed().isEmpty()) {
            found += std::string(" in ") + around->metaObject()->className() + " \"" + name.toStdString() + "\"";
            break;
        }
    const QPoint at = widget.mapTo(widget.window(), QPoint(0, 0));
    found += " at " + std::to_string(at.x()) + "," + std::to_string(at.y());
    return found;
}

bool isListWidget(QWidget& widget)
{
    // The map is read as a list of its markers too, but it lays them out by place, not in rows.
    return qobject_cast<QAbstractItemView*>(&widget) || widget.inherits("fleet::TableView") ||
           widget.inherits("fleet::CollectionView");
}

bool isRow(QAccessible::Role role)
{
    return role == QAccessible::ListItem || role == QAccessible::Row || role == QAccessible::Cell ||
           role == QAccessible::TreeItem;
}

// The rows of a list as the accessibility tree gives them, in its order: its own items, and
// those of the panels between it and them (a viewport), not those of a list inside it.
void collectRows(QAccessibleInterface& node, const QRect& shown, std::vector<QRect>& rows, int depth = 0)
{
    for (int i = 0; i < node.childCount(); ++i) {
        QAccessibleInterface* child = node.child(i);
        if (!child || child->state().invisible)
            continue;
        const QRect place = child->rect();
        if (isRow(child->role())) {
            if (place.intersects(shown))
                rows.push_back(place);
        } else if (depth < 3 && child->role() != QAccessible::List && child->role() != QAccessible::Table &&
                   child->role() != QAccessible::Tree) {
            collectRows(*child, shown, rows, depth + 1);
        }
    }
}

// What the screen reader could not name, and the lists whose rows it would read out of their
// order on screen, among the showing widgets of the app's windows.
struct Reading {
    std::vector<std::string> unnamed;
    std::vector<std::string> outOfOrder;
    std::size_t focusable = 0;
    std::size_t rows = 0;
};

Reading readScreen()
{
    Reading reading;
    // A widget that hands its focus on (a spin box's field) is never where the focus lands.
    for (QWidget* widget : findAll([](QWidget& each) {
             return each.focusPolicy() != Qt::NoFocus && each.isEnabled() && !each.focusProxy();
         })) {
        ++reading.focusable;
        if (spokenName(*widget).trimmed().isEmpty())
            reading.unnamed.push_back(describe(*widget));
    }
    for (QWidget* list : findAll(isListWidget)) {
        QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(list);
        if (!interface)
            continue;
        std::vector<QRect> rows;
        const QRect shown(list->mapToGlobal(QPoint(0, 0)), list->size());
        collectRows(*interface, shown, rows);
        reading.rows += rows.size();
        for (std::size_t i = 1; i < rows.size(); ++i) {
            const QRect& before = rows[i - 1];
            const QRect& row = rows[i];
            const bool sameLine = std::abs(row.top() - before.top()) <= 1;
            if ((!sameLine && row.top() < before.top()) || (sameLine && row.left() < before.left())) {
                reading.outOfOrder.push_back(describe(*list) + ": row " + std::to_string(i) + " at y " +
                                             std::to_string(row.top()) + " is read after one at y " +
                                             std::to_string(before.top()));
                break;
            }
        }
    }
    return reading;
}

std::string lines(const std::vector<std::string>& all)
{
    std::string joined;
    for (const auto& line : all)
        joined += "\n  " + line;
    return joined;
}

// Reads the screen that shows now and fails the test for what a screen reader would miss.
void sweep(const std::string& screen)
{
    QApplication::processEvents();
    const Reading reading = readScreen();
    EXPECT_GT(reading.focusable, 0u) << screen << ": nothing the keyboard reaches";
    EXPECT_TRUE(reading.unnamed.empty()) << screen << ": unnamed focusable objects:" << lines(reading.unnamed);
    EXPECT_TRUE(reading.outOfOrder.empty()) << screen << ": rows out of screen order:" << lines(reading.outOfOrder);
    std::cout << "[ swept    ] " << screen << ": " << reading.focusable << " focusable, " << reading.unnamed.size()
              << " unnamed, " << reading.rows << " rows\n";
}

// The steps of the sweep that the fixtures of the fleet and of the video share.
template <class Fixture>
class Sweeping : public Fixture {
protected:
    QString tr(const char* key) const { return QString::fromStdString(this->services->texts().text(key)); }
    void clickTab(TabContentType kind)
    {
        const int index = this->tabIndex(kind);
        ASSERT_GE(index, 0) << "no such tab";
        ASSERT_TRUE(click(this->mainTabs()->tabBar()->buttons()[static_cast<std::size_t>(index)]));
        this->settle();
    }
    // The first showing widget a user can point at for which `matches` holds, once there is one.
    QPointer<QWidget> waitForReachable(const std::function<bool(QWidget&)>& matches, const std::string& what,
                                       int timeoutMs = AppEndToEndTest::longWait)
    {
        QPointer<QWidget> found;
        const bool shown = QTest::qWaitFor(
            [&] {
                const auto all = findAll([&](QWidget& widget) { return matches(widget) && reachable(&widget); });
                found = all.empty() ? nullptr : all.front();
                return !found.isNull();
            },
            timeoutMs);
        EXPECT_TRUE(shown) << "nothing a user can point at is " << what << ":\n" << describeShowing();
        return shown ? found : nullptr;
    }
    QPointer<QWidget> waitForNamed(const QString& name)
    {
        return waitForReachable([&](QWidget& widget) { return accessibleName(widget) == name; },
                                "named \"" + name.toStdString() + "\"");
    }
    QPointer<QWidget> waitForShowing(const QString& text)
    {
        return waitForReachable([&](QWidget& widget) { return findByText(text, &widget) == &widget; },
                                "showing \"" + text.toStdString() + "\"");
    }
    // A row of a kit table whose name starts with `start`.
    QPointer<QWidget> waitForRow(const QString& start, Qt::CaseSensitivity cs = Qt::CaseSensitive)
    {
        return waitForReachable(
            [&](QWidget& widget) {
                return qobject_cast<TableViewCell*>(&widget) && accessibleName(widget).startsWith(start, cs);
            },
            "a row \"" + start.toStdString() + "…\"");
    }
    // The row of the list so named whose name starts with `start` (in any case), turned into
    // view by the wheel over the list.
    QPointer<QWidget> scrollToRow(const QString& list, const QString& start)
    {
        for (int turn = 0; turn < 30; ++turn) {
            const auto rows = findAll([&](QWidget& widget) {
                return qobject_cast<TableViewCell*>(&widget) &&
                       accessibleName(widget).startsWith(start, Qt::CaseInsensitive) && reachable(&widget);
            });
            if (!rows.empty())
                return rows.front();
            if (!wheel(find<TableView>(list), -120))
                break;
            QTest::qWait(50);
        }
        ADD_FAILURE() << "the row \"" << start.toStdString() << "…\" did not come into view";
        return nullptr;
    }
    // The text field so named, once it has the keyboard.
    QPointer<QLineEdit> waitForTypingInto(const QString& name)
    {
        QPointer<QLineEdit> field;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                field = find<QLineEdit>(name);
                return field && focused() == field;
            },
            AppEndToEndTest::longWait))
            << "no field named \"" << name.toStdString() << "\" has the keyboard";
        return field;
    }
    // Escape on the open popup menu, once it shows, read first.
    void sweepMenu(const std::string& screen)
    {
        QPointer<QWidget> menu;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(activePopupOrModal())); }, 5000))
            << screen << ": no menu opened";
        sweep(screen);
        press(Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu || !menu->isVisible(); }, 5000));
        this->activate();
    }
};

class AccessibilitySweepEndToEndTest : public Sweeping<UserStepsTest> {};

// The units list (and scrolled, whose cells the table reuses), its groups, the map, a unit's
// card, its history and the commands it takes.
TEST_F(AccessibilitySweepEndToEndTest, TheListsTheMapTheCardItsHistoryAndItsCommands)
{
    signIn();
    QPointer<TableView> table = openUnitsList();
    ASSERT_TRUE(table);
    sweep("units list");
    for (int turn = 0; turn < 6; ++turn)
        wheel(table, -360);
    QTest::qWait(300);
    sweep("units list, scrolled down");
    rightClick(waitForRow(QString()));
    sweepMenu("a unit's row menu");
    click(waitForShowing(tr("GROUPS")));
    QTest::qWait(300);
    sweep("groups list");
    click(waitForShowing(tr("UNITS_SIDE_MENU")));

    clickTab(TabContentType::map);
    ASSERT_TRUE(
        waitForReachable([](QWidget& widget) { return qobject_cast<TileMapView*>(&widget) != nullptr; }, "the map"));
    sweep("map");

    ASSERT_TRUE(openUnitsCard());
    sweep("unit card, info");
    click(waitForNamed(tr("A11Y_MORE")));
    sweepMenu("unit card's menu");
    ASSERT_TRUE(chooseCardSegment("EVENTS"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto card = std::dynamic_pointer_cast<UnitInfoContainerViewController>(top());
            if (!card)
                return false;
            for (const auto& child : card->children())
                if (auto history = std::dynamic_pointer_cast<UnitInfoHistoryViewController>(child))
                    return history->view()->isVisible() && !history->isLoadingShown();
            return false;
        },
        longWait))
        << "the card's history did not load";
    sweep("unit card, history");
    ASSERT_TRUE(chooseCardSegment("INFO"));

    ASSERT_TRUE(chooseFromCardsMenu(ItemActionListType::sendCommand));
    const auto commands = waitForTop<CommandsListViewController>("the commands list");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !commands.expired() && !commands.lock()->viewModels().empty(); }, longWait));
    sweep("commands list");
    // A command with parameters opens their form.
    QPointer<QWidget> withParameters = waitForRow(QStringLiteral("Report interval"));
    ASSERT_TRUE(withParameters);
    click(withParameters);
    ASSERT_TRUE(waitForNamed(tr("A11Y_BACK")));
    settle();
    QTest::qWait(300);
    sweep("command's parameter form");
}

// The notifications, the rules, each step of the rule wizard, its name prompt and a rule's
// editor.
TEST_F(AccessibilitySweepEndToEndTest, TheRulesTheWizardAndTheRuleEditor)
{
    signIn();
    if (tabIndex(TabContentType::notifications) < 0)
        GTEST_SKIP() << "this configuration has no notifications tab";
    clickTab(TabContentType::notifications);
    QPointer<QAbstractItemView> messages;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            messages = find<QAbstractItemView>(tr("NOTIFICATIONS"));
            return messages && messages->model() && messages->model()->rowCount() > 0;
        },
        longWait))
        << "the messages did not load";
    QTest::qWait(300);
    sweep("notifications");
    click(messages->viewport(), Qt::LeftButton, {}, messages->visualRect(messages->model()->index(0, 0)).center());
    ASSERT_TRUE(waitForNamed(tr("A11Y_BACK")));
    settle();
    sweep("a notification's details");
    press(Qt::Key_Escape);
    settle();
    click(waitForNamed(tr("A11Y_NOTIFICATION_SETTINGS")));
    ASSERT_TRUE(waitForShowing(QStringLiteral("Geofence exit")));
    settle();
    sweep("rules list");

    click(waitForNamed(tr("A11Y_ADD")));
    settle();
    click(waitForRow(QStringLiteral("Bus ")));
    sweep("rule wizard, units");
    click(waitForNamed(tr("NEXT")));
    settle();
    ASSERT_TRUE(waitForShowing(QStringLiteral("Speed")));
    sweep("rule wizard, types");
    click(waitForShowing(QStringLiteral("Speed")));
    click(waitForNamed(tr("NEXT")));
    settle();
    ASSERT_TRUE(waitForNamed(tr("WIZARD_FINISH")));
    sweep("rule wizard, speed limits");
    for (int step = 0; step < 20 && !qobject_cast<QLineEdit*>(focused()); ++step)
        press(Qt::Key_Tab);
    ASSERT_TRUE(qobject_cast<QLineEdit*>(focused())) << "Tab reaches the first limit";
    type(QStringLiteral("90"));
    sweep("rule wizard, a limit being typed");
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([] { return !qobject_cast<QLineEdit*>(focused()); }, longWait));
    const QString to = tr("TO").left(1) + tr("TO").mid(1).toLower() + QStringLiteral(" (") + tr("KMH") + ')';
    click(waitForNamed(to));
    ASSERT_TRUE(waitForTypingInto(to));
    type(QStringLiteral("120"));
    click(waitForNamed(tr("WIZARD_FINISH")));
    QPointer<QLineEdit> field = waitForTypingInto(tr("NOTIFICATION_INPUT_NAME"));
    ASSERT_TRUE(field);
    sweep("rule's name prompt");
    type(QStringLiteral("Swept"));
    click(findByText(tr("NOTIFICATION_CREATE"), field->window()));
    QPointer<QWidget> yes = waitForShowing(tr("YES"));
    ASSERT_TRUE(yes);
    sweep("rule's events question");
    click(yes);
    ASSERT_TRUE(waitForShowing(QStringLiteral("Swept")));
    settle();

    click(waitForShowing(QStringLiteral("Geofence exit")));
    ASSERT_TRUE(waitForShowing(QStringLiteral("Edit notification")));
    settle();
    sweep("rule editor");
}

// The geofences and their groups, a geofence's menu, the new geofence's prompt and editor, the
// new group's prompt and editor.
TEST_F(AccessibilitySweepEndToEndTest, TheGeofencesTheirGroupsAndTheirEditors)
{
    signIn();
    clickTab(TabContentType::geofences);
    QPointer<QWidget> zone = waitForRow(QStringLiteral("Zone "));
    ASSERT_TRUE(zone);
    sweep("geofences");
    rightClick(zone);
    sweepMenu("a geofence's row menu");

    click(waitForNamed(tr("A11Y_ADD")));
    QPointer<QLineEdit> field = waitForTypingInto(tr("GEOFENCE_NAME"));
    ASSERT_TRUE(field);
    sweep("new geofence's name prompt");
    type(QStringLiteral("Swept gate"));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !field || !field->isVisible(); }, longWait));
    ASSERT_TRUE(waitForNamed(tr("A11Y_SAVE")));
    settle();
    sweep("geofence editor");
    click(waitForNamed(tr("A11Y_SAVE")));
    settle();

    click(waitForShowing(tr("GROUPS")));
    settle();
    sweep("geofence groups");
    click(waitForNamed(tr("A11Y_ADD")));
    field = waitForTypingInto(tr("GEOFENCE_NAME"));
    ASSERT_TRUE(field);
    sweep("new group's name prompt");
    type(QStringLiteral("Swept depots"));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !field || !field->isVisible(); }, longWait));
    ASSERT_TRUE(waitForNamed(tr("A11Y_SAVE")));
    settle();
    sweep("group editor");
}

// The reports, the choices of template and unit, and a report's display after a run.
TEST_F(AccessibilitySweepEndToEndTest, TheReportsTheirChoicesAndARunReport)
{
    signIn();
    if (tabIndex(TabContentType::reports) < 0)
        GTEST_SKIP() << "this configuration has no reports tab";
    clickTab(TabContentType::reports);
    QPointer<QWidget> templateRow = waitForRow(tr("TEMPLATE"));
    ASSERT_TRUE(templateRow);
    sweep("reports");
    // A short list of templates is a menu at the row.
    click(templateRow);
    QPointer<ChoiceMenu> templates;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (templates = qobject_cast<ChoiceMenu*>(activePopupOrModal())); }, 5000))
        << "the template choice did not open";
    sweep("report template choice");
    const auto actions = templates->rowActions();
    const auto trips = std::find_if(actions.begin(), actions.end(),
                                    [](QAction* action) { return action->text() == QStringLiteral("Trips"); });
    ASSERT_NE(trips, actions.end());
    click(templates, Qt::LeftButton, {}, templates->actionGeometry(*trips).center());
    activate();
    settle();
    click(waitForRow(tr("OBJECT")));
    ASSERT_TRUE(waitForRow(QStringLiteral("Bus ")));
    settle();
    sweep("report unit choice");
    click(waitForRow(QStringLiteral("Bus ")));
    settle();
    click(waitForShowing(tr("REPORT_FROM_MENU")));
    ASSERT_TRUE(waitForShowing(tr("SAVE_A_COPY")));
    settle();
    sweep("report display");
}

// The dashboard, the settings, the account screen, the questions and an answer.
TEST_F(AccessibilitySweepEndToEndTest, TheDashboardTheSettingsAndTheQuestions)
{
    signIn();
    if (tabIndex(TabContentType::dashboard) >= 0) {
        clickTab(TabContentType::dashboard);
        QTest::qWait(500);
        sweep("dashboard");
    }
    // A message of the service's arrives: its alert leads to it.
    ASSERT_TRUE(control("/sim/user-message", R"({"header": "Maintenance", "body": "Sunday night"})"));
    QPointer<QWidget> read = waitForShowing(tr("READ"));
    ASSERT_TRUE(read);
    QTest::qWait(300);
    sweep("a message's alert");
    click(read);
    ASSERT_TRUE(waitForShowing(QStringLiteral("Maintenance")));
    settle();
    sweep("a message");
    press(Qt::Key_Escape);
    settle();
    clickTab(TabContentType::settings);
    QPointer<QWidget> profile = waitForRow(QString::fromStdString(DemoServer::demoUser));
    ASSERT_TRUE(profile);
    sweep("settings");
    click(profile);
    ASSERT_TRUE(waitForNamed(tr("A11Y_BACK")));
    settle();
    sweep("accounts");
    press(Qt::Key_Escape);
    settle();

    click(scrollToRow(tr("SETTINGS"), tr("NAVIGATION_MENU_SETTINGS_TITLE")));
    ASSERT_TRUE(waitForShowing(tr("NAVIGATION_MENU_MOVE_DOWN")));
    settle();
    sweep("tab order editor");
    press(Qt::Key_Escape);
    settle();

    QPointer<QWidget> questions = scrollToRow(tr("SETTINGS"), tr("QUESTIONS_ANSWERS"));
    ASSERT_TRUE(questions);
    sweep("settings, scrolled down");
    click(questions);
    settle();
    QPointer<QWidget> question = waitForRow(QString());
    ASSERT_TRUE(question);
    sweep("questions and answers");
    click(question);
    settle();
    QTest::qWait(300);
    sweep("an answer");
}

// What is new in this version, over the tabs of its first sign-in.
TEST_F(AccessibilitySweepEndToEndTest, WhatIsNew)
{
    services->userDefaults().remove(services->options().appVersion);
    signIn();
    ASSERT_TRUE(waitForNamed(tr("WHAT_IS_NEW_TITLE")));
    QTest::qWait(500);
    sweep("what is new");
}

// Without a saved account: the sign-in screen and its help.
TEST_F(AccessibilitySweepEndToEndTest, TheSignInAndItsHelp)
{
    start();
    QPointer<QWidget> help = waitForNamed(tr("NO_ACCOUNT"));
    ASSERT_TRUE(help);
    settle();
    sweep("sign-in");
    click(help);
    settle();
    QTest::qWait(500);
    sweep("help");
}

class AccessibilitySweepVideoEndToEndTest : public Sweeping<VideoUserTest> {};

// The video units, a unit's live cameras, its saved files, the request of recorded video and
// its playback.
TEST_F(AccessibilitySweepVideoEndToEndTest, TheVideoScreensAndThePlayback)
{
    signIn();
    auto unit = openUnitByClicks("Truck 001");
    ASSERT_FALSE(unit.expired());
    sweep("unit's live video");
    click(waitForNamed(tr("A11Y_CAMERA_SETTINGS")));
    ASSERT_TRUE(waitForShowing(tr("CAMERAS_SETTINGS")));
    settle();
    sweep("camera settings");
    press(Qt::Key_Escape);
    settle();
    ASSERT_FALSE(openFiles(*unit.lock()).expired());
    sweep("unit's saved files");
    auto request = openRequest(*unit.lock());
    ASSERT_FALSE(request.expired());
    sweep("recorded video request");
    click(waitForNamed(tr("PLAYBACK_REQUEST_BUTTON_TITLE")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto screen = request.lock();
            auto player = screen ? screen->playbackScreen() : nullptr;
            return player && player->view()->isVisible();
        },
        longWait))
        << "the playback did not open";
    settle();
    sweep("playback");
}

} // namespace
} // namespace fleet::test
