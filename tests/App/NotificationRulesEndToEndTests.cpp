// The notification rules screen against the simulated fleet server: reached from the
// notifications tab's header, it lists the account's rules, switches them by mouse and by keys,
// puts a refused switch back with the server's error, and goes back by Escape. A rule opens
// the rule editor, which renames it, registers its events, saves and deletes it, and changes its
// units and its trigger's settings. The add button leads through the steps of a new rule: its
// units, its trigger kind, the kind's settings or message parameter, its name.
#include "AppEndToEndFixture.hpp"

#include "Commons/Views/ActionSheetViewController.hpp"
#include "Commons/Views/AlertController.hpp"
#include "Commons/Views/CheckboxTableViewCell.hpp"
#include "Commons/Views/FromToTableViewCell.hpp"
#include "Commons/Views/RightDetailTableViewCell.hpp"
#include "Commons/Views/TextInputAlertController.hpp"
#include "Commons/Views/WizardViewController.hpp"
#include "Notifications/Views/EditNotificationCells.hpp"
#include "Notifications/Views/EditNotificationViewController.hpp"
#include "Notifications/Views/NotificationGeofencesViewController.hpp"
#include "Notifications/Views/NotificationRuleCell.hpp"
#include "Notifications/Views/NotificationSettingsViewController.hpp"
#include "Notifications/Views/NotificationsItemsListViewController.hpp"
#include "Notifications/Views/NotificationsViewController.hpp"
#include "Notifications/Views/ParameterMessageListViewController.hpp"
#include "Notifications/Views/ParameterMessageSettingsViewController.hpp"
#include "Notifications/Views/SingleSelectionListViewController.hpp"
#include "Session/AppInfo.hpp"

namespace fleet::test {
namespace {

class NotificationRulesEndToEndTest : public AppEndToEndTest {
protected:
    std::shared_ptr<NotificationSettingsViewController> rules() const
    {
        return topAs<NotificationSettingsViewController>();
    }
    std::shared_ptr<EditNotificationViewController> editor() const { return topAs<EditNotificationViewController>(); }
    // The rules list on top once it shows the rules it should.
    bool waitForRules()
    {
        const bool shown = QTest::qWaitFor(
            [&] { return rules() && rules()->notifications().size() == count && !rules()->loadingView->isVisible(); },
            20000);
        EXPECT_TRUE(shown) << "the rules list did not show " << count << " rules";
        return shown;
    }
    // The tab, its first load done, then its header's rules button.
    bool openRules(std::size_t expected = 3)
    {
        count = expected;
        if (!openTab(TabContentType::notifications))
            return false;
        const auto tab = [&] { return tabAs<NotificationsViewController>(TabContentType::notifications); };
        EXPECT_TRUE(tab());
        if (!tab())
            return false;
        EXPECT_TRUE(tab()->headerView->notificationSettingsButton->isVisible());
        return click(tab()->headerView->notificationSettingsButton) && waitForRules();
    }
    // The editor on top once its units were looked up (the hidden unit is the last found).
    bool waitForEditor(const std::string& unitsEnd)
    {
        const auto units = [&]() -> PushNotificationTableViewCell* {
            auto shown = editor();
            return shown ? pushCell(*shown, {1, 0}) : nullptr;
        };
        const bool shown = QTest::qWaitFor(
            [&] { return units() && units()->subtitleLabel->text().endsWith(QString::fromStdString(unitsEnd)); },
            30000);
        EXPECT_TRUE(shown) << "units: " << (units() ? units()->subtitleLabel->text().toStdString() : "");
        return shown;
    }
    static PushNotificationTableViewCell* pushCell(const EditNotificationViewController& editor, IndexPath path)
    {
        return dynamic_cast<PushNotificationTableViewCell*>(editor.cell(path));
    }
    static std::string nameShown(const EditNotificationViewController& editor)
    {
        auto* cell = dynamic_cast<RightDetailTableViewCell*>(editor.cell({0, 0}));
        return cell ? cell->detailLabel->text().toStdString() : "";
    }
    static NotificationSwitchTableViewCell* registration(const EditNotificationViewController& editor)
    {
        return dynamic_cast<NotificationSwitchTableViewCell*>(editor.cell({3, 0}));
    }
    // The rule's name prompt, answered: the name typed, then its button or Return.
    bool answerNamePrompt(const QString& name, bool byReturn = false)
    {
        return answerPrompt(textOf("NOTIFICATION_INPUT_NAME"), name,
                            byReturn ? QString() : textOf("NOTIFICATION_CREATE"));
    }
    // The new rule's wizard over the rules screen, while it is open.
    std::shared_ptr<WizardViewController> wizard() const
    {
        auto shown = top();
        return shown ? std::dynamic_pointer_cast<WizardViewController>(shown->presentedViewController()) : nullptr;
    }
    // Whether the wizard's Next (or Finish) would go on now.
    bool canGoOn() const
    {
        auto open = wizard();
        return open && open->nextButton->isEnabled();
    }
    std::string wizardHeading() const
    {
        auto open = wizard();
        return open ? open->titleLabel->text().toStdString() : std::string();
    }
    // The window that has the keyboard: the topmost dialog (a prompt, the wizard) while one is
    // open, else the app's.
    void activateShown()
    {
        std::shared_ptr<ViewController> over = top();
        while (over) {
            auto next = over->presentedViewController();
            if (auto open = std::dynamic_pointer_cast<WizardViewController>(over); open && !next && open->currentStep())
                next = open->currentStep()->presentedViewController();
            if (!next)
                break;
            over = next;
        }
        QWidget* shown = over ? over->view()->window() : window.get();
        over.reset();
        shown->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown, longWait));
    }
    // The wizard's current step as a `Screen` while the wizard is open, else the screen on top.
    template <class Screen>
    std::shared_ptr<Screen> shownAs() const
    {
        auto open = wizard();
        return std::dynamic_pointer_cast<Screen>(open ? open->currentStep() : top());
    }
    // Waits for a `Screen` shown (as the wizard's step or on top) for which `ready` holds.
    template <class Screen>
    bool waitForShown(const std::function<bool(Screen&)>& ready = {}, int ms = longWait)
    {
        const bool shown = QTest::qWaitFor(
            [&] {
                auto screen = shownAs<Screen>();
                return screen && (!ready || ready(*screen));
            },
            ms);
        EXPECT_TRUE(shown) << typeid(Screen).name() << " is not shown";
        return shown;
    }
    // The question whether the rule also registers events, answered by a click.
    bool answerRegistration(bool yes)
    {
        return answerAlert(textOf("ENABLE_REGISTRATION_OF_EVENTS"), textOf(yes ? "YES" : "NO"));
    }
    // The params of every call of the operation the app sent, alone or in a batch, in order.
    std::vector<Json> calls(const std::string& op)
    {
        const auto logged = simControl("GET", "/sim/requests?op=" + op);
        std::vector<Json> found;
        if (logged && logged->contains("requests"))
            for (const auto& params : (*logged)["requests"])
                found.push_back(params);
        return found;
    }
    std::vector<Json> createCalls()
    {
        std::vector<Json> found;
        for (auto& params : calls("resource/update_notification"))
            if (params.value("callMode", "") == "create")
                found.push_back(std::move(params));
        return found;
    }
    // The kinds of a created rule's actions, in order.
    static std::vector<std::string> actionKinds(const Json& params)
    {
        std::vector<std::string> kinds;
        if (params.contains("act") && params["act"].is_array())
            for (const auto& action : params["act"])
                kinds.push_back(action.value("t", ""));
        return kinds;
    }
    static FromToTableViewCell* fields(const ParameterMessageSettingsViewController& step, int row)
    {
        return dynamic_cast<FromToTableViewCell*>(step.cell(row));
    }
    std::size_t count = 3;
    static std::vector<std::string> names(const NotificationSettingsViewController& screen)
    {
        std::vector<std::string> found;
        for (const auto& rule : screen.notifications())
            found.push_back(rule.name);
        return found;
    }
    static std::vector<bool> switches(const NotificationSettingsViewController& screen)
    {
        std::vector<bool> found;
        for (std::size_t row = 0; row < screen.notifications().size(); ++row) {
            auto* cell = screen.cell(row);
            found.push_back(cell && cell->enableSwitch->isOn());
        }
        return found;
    }
};

TEST_F(NotificationRulesEndToEndTest, RulesSwitchByMouseAndKeysARefusalGoesBackAndEscapeLeaves)
{
    signIn();
    if (tabIndex(TabContentType::notifications) < 0)
        GTEST_SKIP() << "this configuration has no notifications tab";
    ASSERT_TRUE(openRules());
    EXPECT_EQ(names(*rules()), (std::vector<std::string>{"Alarm 10", "Geofence exit", "Speeding"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rules()->cell(2) && rules()->cell(2)->enableSwitch->isVisible(); }, 5000))
        << "the account's rights allow switching";
    EXPECT_EQ(switches(*rules()), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(rules()->cell(2)->detailLabel->text().toStdString(), "0 km/h - 90 km/h");
    // The editor edits these kinds; the account's rights let the user add rules.
    EXPECT_TRUE(rules()->cell(0)->editIconImageView->isVisible());
    EXPECT_TRUE(rules()->headerView->addNotificationButton->isVisible());
    activate();
    shoot("notification-rules-1280x800.png", {1280, 800});

    // Refused once: the switch goes back and the server's error shows under the header.
    ASSERT_TRUE(control("/sim/fault", R"({"op": "resource/update_notification", "kind": "error", "code": 7,
                                          "count": 1})"));
    ASSERT_TRUE(click(rules()->cell(1)->enableSwitch));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !rules()->errorView.isNull() && rules()->errorView->isVisible(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return switches(*rules()) == std::vector<bool>{true, true, true}; }, 5000));
    activate();
    shoot("notification-rules-refused-1280x800.png", {1280, 800});

    // "Speeding" off by its switch, "Alarm 10" from the keyboard: Home makes it the current
    // row, Space flips it.
    ASSERT_TRUE(click(rules()->cell(2)->enableSwitch));
    ASSERT_TRUE(tabTo(rules()->tableView));
    press(Qt::Key_Home);
    press(Qt::Key_Space);
    EXPECT_EQ(switches(*rules()), (std::vector<bool>{false, true, false}));

    // Escape goes back to the tab; shown again, the screen reads the states the server kept
    // (once both switches have reached it).
    const std::vector<bool> kept{false, true, false};
    std::vector<bool> shown;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            press(Qt::Key_Escape);
            if (!QTest::qWaitFor([&] { return !rules(); }, 5000))
                return false;
            shown = openRules() ? switches(*rules()) : std::vector<bool>{};
            return shown == kept;
        },
        20000));
    EXPECT_EQ(names(*rules()), (std::vector<std::string>{"Alarm 10", "Geofence exit", "Speeding"}));
}

// The geofence rule watches a unit this user cannot see: a rename keeps it on the server, where
// the next opening finds it again.
TEST_F(NotificationRulesEndToEndTest, TheEditorRenamesRegistersEventsSavesAndDeletes)
{
    signIn();
    if (tabIndex(TabContentType::notifications) < 0)
        GTEST_SKIP() << "this configuration has no notifications tab";
    ASSERT_TRUE(openRules());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return rules()->cell(1) && rules()->cell(1)->enableSwitch->isVisible(); }, 10000));

    // "Geofence exit" by the keyboard: the second row, Enter.
    ASSERT_TRUE(keyToRow(*rules()->tableView, {0, 1}));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitForEditor("#4999"));
    EXPECT_EQ(editor()->headerView->titleLabel->text().toStdString(), "Edit notification");
    EXPECT_EQ(nameShown(*editor()), "Geofence exit");
    ASSERT_EQ(editor()->viewModels().size(), 5u) << "name, units, trigger, registration, delete";
    EXPECT_TRUE(editor()->headerView->saveButton->isVisible());
    ASSERT_TRUE(registration(*editor()));
    EXPECT_FALSE(registration(*editor())->switch_->isOn());
    activate();
    shoot("notification-editor-1280x800.png", {1280, 800});

    // A click on the name asks for it; Return takes the new one.
    ASSERT_TRUE(clickRow(*editor()->tableView, {0, 0}));
    const QString title = textOf("NOTIFICATION_INPUT_NAME");
    ASSERT_TRUE(waitForPrompt(title));
    EXPECT_EQ(waitForPrompt(title)->text().toStdString(), "Geofence exit");
    ASSERT_TRUE(clearField(waitForPrompt(title)));
    ASSERT_TRUE(findButton(textOf("SAVE"), waitForPrompt(title)->parentWidget()));
    EXPECT_FALSE(findButton(textOf("SAVE"), waitForPrompt(title)->parentWidget())->isEnabled());
    type(QStringLiteral("Depot exit"));
    EXPECT_TRUE(findButton(textOf("SAVE"), waitForPrompt(title)->parentWidget())->isEnabled());
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor() && nameShown(*editor()) == "Depot exit"; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !editor()->presentedViewController(); }, 10000));
    activate();
    ASSERT_TRUE(click(registration(*editor())->switch_));
    EXPECT_TRUE(registration(*editor())->switch_->isOn());

    // Refused once: the editor stays with the server's error; the second save, by Ctrl+S,
    // goes through and the list shows the new name.
    ASSERT_TRUE(control("/sim/fault", R"({"op": "resource/update_notification", "kind": "error", "code": 7,
                                          "count": 1})"));
    ASSERT_TRUE(click(editor()->headerView->saveButton));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return editor() && !editor()->errorView.isNull() && editor()->errorView->isVisible(); }, 110000));
    EXPECT_TRUE(editor());
    EXPECT_FALSE(editor()->loadingView->isVisible());
    activate();
    shoot("notification-editor-refused-1280x800.png", {1280, 800});
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor(); }, 110000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return rules() && names(*rules()) == std::vector<std::string>{"Alarm 10", "Depot exit", "Speeding"};
        },
        20000));

    // Opened again by a click: the server kept the hidden unit and the event registration.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rules()->cell(1) != nullptr; }, 10000));
    ASSERT_TRUE(click(rules()->cell(1)->titleLabel));
    ASSERT_TRUE(waitForEditor("#4999"));
    EXPECT_EQ(nameShown(*editor()), "Depot exit");
    ASSERT_TRUE(registration(*editor()));
    EXPECT_TRUE(registration(*editor())->switch_->isOn());
    activate();
    shoot("notification-editor-saved-1280x800.png", {1280, 800});

    // Space on the registration row turns it off; Escape leaves without saving.
    ASSERT_TRUE(keyToRow(*editor()->tableView, {3, 0}));
    press(Qt::Key_Space);
    EXPECT_FALSE(registration(*editor())->switch_->isOn());
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor(); }, 10000));

    // Delete at once from the last row: the list comes back without the rule.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return rules() && rules()->notifications().size() == 3 && !rules()->loadingView->isVisible() &&
                   rules()->cell(1);
        },
        20000));
    ASSERT_TRUE(click(rules()->cell(1)->titleLabel));
    ASSERT_TRUE(waitForEditor("#4999"));
    EXPECT_TRUE(registration(*editor())->switch_->isOn()) << "Escape sent nothing";
    ASSERT_TRUE(clickRow(*editor()->tableView, {4, 0}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor(); }, 110000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return rules() && names(*rules()) == std::vector<std::string>{"Alarm 10", "Speeding"};
        },
        20000));
}

// The units row opens the units step with the rule's units chosen on top; one taken away and
// one added by mouse and keys, Escape hands the choice to the editor, which saves it.
TEST_F(NotificationRulesEndToEndTest, TheUnitsStepChangesTheRulesUnits)
{
    signIn();
    if (tabIndex(TabContentType::notifications) < 0)
        GTEST_SKIP() << "this configuration has no notifications tab";
    ASSERT_TRUE(openRules());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rules()->cell(2) != nullptr; }, 10000));
    ASSERT_TRUE(click(rules()->cell(2)->titleLabel));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto* units = editor() ? pushCell(*editor(), {1, 0}) : nullptr;
            return units && units->subtitleLabel->text().count(QStringLiteral(", ")) == 2;
        },
        30000));
    const auto before = pushCell(*editor(), {1, 0})->subtitleLabel->text().toStdString();

    ASSERT_TRUE(clickRow(*editor()->tableView, {1, 0}));
    const auto step = [&] { return topAs<NotificationsItemsListViewController>(); };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return step() && step()->rows()->size() > 4 && !step()->loadingView->isVisible(); }, 30000));
    const auto& shown = *step()->rows();
    QStringList selected;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(shown[i].isSelected) << i;
        selected << QString::fromStdString(shown[i].item.name);
    }
    EXPECT_FALSE(shown[3].isSelected);
    auto ruleUnits = QString::fromStdString(before).split(QStringLiteral(", "));
    ruleUnits.sort();
    selected.sort();
    EXPECT_EQ(selected, ruleUnits) << "the rule's units, on top";
    activate();
    shoot("notification-units-step-1280x800.png", {1280, 800});

    // The first one off by a click, the fourth on by the keyboard.
    const auto second = shown[1].item.name;
    const auto third = shown[2].item.name;
    const auto fourth = shown[3].item.name;
    ASSERT_TRUE(clickRow(*step()->tableView, {0, 0}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(*step()->rows())[0].isSelected; }, 10000));
    ASSERT_TRUE(keyToRow(*step()->tableView, {0, 3}));
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (*step()->rows())[3].isSelected; }, 10000));
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor() != nullptr; }, 10000));
    const auto chosen = second + ", " + third + ", " + fourth;
    EXPECT_EQ(pushCell(*editor(), {1, 0})->subtitleLabel->text().toStdString(), chosen);

    activate();
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor(); }, 15000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return rules() && rules()->notifications().size() == 3 && !rules()->loadingView->isVisible() &&
                   rules()->cell(2);
        },
        20000));
    ASSERT_TRUE(click(rules()->cell(2)->titleLabel));
    ASSERT_TRUE(waitForEditor(fourth));
    EXPECT_EQ(pushCell(*editor(), {1, 0})->subtitleLabel->text().toStdString(), chosen) << "the server kept them";
}

// A new speed rule by the keyboard alone: Ctrl+N, Space on a unit, Enter (Next), Enter on the speed
// kind, the limits typed after Tab, Ctrl+S, the name and Return, Return for "Yes". The rules
// list shows it; the server got the limits and one event action after the app's own.
TEST_F(NotificationRulesEndToEndTest, ANewSpeedRuleByKeys)
{
    signIn();
    if (tabIndex(TabContentType::notifications) < 0)
        GTEST_SKIP() << "this configuration has no notifications tab";
    ASSERT_TRUE(openRules());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rules()->headerView->addNotificationButton->isVisible(); }, 10000))
        << "the account's rights allow adding";
    ASSERT_TRUE(tabTo(rules()->tableView));
    press(Qt::Key_N, Qt::ControlModifier);

    const auto units = [&] { return shownAs<NotificationsItemsListViewController>(); };
    ASSERT_TRUE(waitForShown<NotificationsItemsListViewController>(
        [](auto& step) { return step.rows()->size() > 3 && !step.loadingView->isVisible(); }, 30000));
    ASSERT_TRUE(wizard());
    EXPECT_FALSE(canGoOn()) << "no unit chosen yet";
    activateShown();
    ASSERT_TRUE(keyToRow(*units()->tableView, {0, 0}));
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return canGoOn(); }, 10000));
    const auto chosenUnit = (*units()->rows())[0].item.id;
    activateShown();
    shoot("notification-new-units-1280x800.png", {1280, 800});
    // Enter is the wizard's Next.
    press(Qt::Key_Return);

    const auto kinds = [&] { return shownAs<SingleSelectionListViewController>(); };
    ASSERT_TRUE(
        waitForShown<SingleSelectionListViewController>([](auto& step) { return !step.values().empty(); }, 30000));
    EXPECT_EQ(wizardHeading(), "Trigger type");
    EXPECT_EQ(kinds()->values(),
              (std::vector<std::string>{"Speed", "Parameter in a message", "Geofences", "Alarm (SOS)"}));
    activateShown();
    shoot("notification-new-kind-1280x800.png", {1280, 800});
    ASSERT_TRUE(keyToRow(*kinds()->tableView, {0, 0}));
    // Enter marks the kind, Enter again goes on with it.
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return canGoOn(); }, 5000));
    press(Qt::Key_Return);

    const auto limits = [&] { return shownAs<ParameterMessageSettingsViewController>(); };
    ASSERT_TRUE(waitForShown<ParameterMessageSettingsViewController>(
        [](auto& step) { return step.rows() && step.rows()->cellControllers().size() == 2; }, 30000));
    EXPECT_EQ(wizardHeading(), "Speed");
    EXPECT_FALSE(canGoOn());
    ASSERT_TRUE(fields(*limits(), 1));
    // Tab from the kind's row reaches the from field, Tab again the to field.
    ASSERT_TRUE(keyToRow(*limits()->tableView, {0, 0}));
    press(Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fields(*limits(), 1)->fromTextField->hasFocus(); }, 5000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    type(QStringLiteral("90"));
    press(Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fields(*limits(), 1)->toTextField->hasFocus(); }, 5000));
    type(QStringLiteral("40"));
    EXPECT_FALSE(canGoOn()) << "90 above 40";
    ASSERT_TRUE(typeInto(fields(*limits(), 1)->toTextField, QStringLiteral("120,5")));
    ASSERT_TRUE(canGoOn());
    activateShown();
    shoot("notification-new-speed-limits-1280x800.png", {1280, 800});
    press(Qt::Key_S, Qt::ControlModifier);

    ASSERT_TRUE(typeInto(waitForPrompt(textOf("NOTIFICATION_INPUT_NAME")), QStringLiteral("Over 90")));
    activateShown();
    shoot("notification-new-name-1280x800.png", {1280, 800});
    press(Qt::Key_Return);
    ASSERT_TRUE(waitForText(textOf("ENABLE_REGISTRATION_OF_EVENTS")));
    activateShown();
    shoot("notification-new-question-1280x800.png", {1280, 800});
    press(Qt::Key_Return);

    ASSERT_TRUE(waitForTop<NotificationSettingsViewController>(
        [](auto& screen) {
            return names(screen) == std::vector<std::string>{"Alarm 10", "Geofence exit", "Over 90", "Speeding"};
        },
        60000));
    const auto created = createCalls();
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0]["n"], "Over 90");
    EXPECT_EQ(created[0]["un"], Json::array({chosenUnit}));
    EXPECT_EQ(created[0]["trg"]["t"], "speed");
    EXPECT_EQ(created[0]["trg"]["p"]["min_speed"], "90.0");
    EXPECT_EQ(created[0]["trg"]["p"]["max_speed"], "120.5");
    EXPECT_EQ(actionKinds(created[0]), (std::vector<std::string>{"mobile_apps", "event"}));
    activateShown();
    shoot("notification-new-listed-1280x800.png", {1280, 800});
}

// An alarm rule and a message-parameter rule by the mouse. A refused creation shows the
// server's reason and stays; the parameters' step takes its flag away again when it goes.
TEST_F(NotificationRulesEndToEndTest, NewAlarmAndParameterRulesByMouse)
{
    signIn();
    if (tabIndex(TabContentType::notifications) < 0)
        GTEST_SKIP() << "this configuration has no notifications tab";
    ASSERT_TRUE(openRules());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rules()->headerView->addNotificationButton->isVisible(); }, 10000));

    // Units by a click, save by its button, the alarm kind by a click.
    const auto units = [&] { return shownAs<NotificationsItemsListViewController>(); };
    const auto chooseUnits = [&](int count) -> std::vector<std::int64_t> {
        if (!click(rules()->headerView->addNotificationButton) ||
            !waitForShown<NotificationsItemsListViewController>(
                [](auto& step) { return step.rows()->size() > 3 && !step.loadingView->isVisible(); }, 30000))
            return {};
        std::vector<std::int64_t> ids;
        for (int row = 0; row < count; ++row) {
            ids.push_back((*units()->rows())[static_cast<std::size_t>(row)].item.id);
            EXPECT_TRUE(clickRow(*units()->tableView, {0, row}));
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return (*units()->rows())[static_cast<std::size_t>(row)].isSelected; }, 5000));
        }
        EXPECT_TRUE(click(wizard()->nextButton));
        return ids;
    };
    const auto alarmUnits = chooseUnits(1);
    ASSERT_EQ(alarmUnits.size(), 1u);
    const auto kinds = [&] { return shownAs<SingleSelectionListViewController>(); };
    ASSERT_TRUE(
        waitForShown<SingleSelectionListViewController>([](auto& step) { return !step.values().empty(); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return kinds()->tableView->cellForRow({0, 3}) != nullptr; }, 5000));

    ASSERT_TRUE(control("/sim/fault", R"({"op": "resource/update_notification", "kind": "error", "code": 4,
                                          "count": 1})"));
    const auto nameAndAnswer = [&](const QString& name, bool yes) {
        // The alarm kind marked, and the wizard's Finish.
        ASSERT_TRUE(clickRow(*kinds()->tableView, {0, 3}));
        ASSERT_TRUE(click(wizard()->nextButton));
        ASSERT_TRUE(answerNamePrompt(name));
        ASSERT_TRUE(answerRegistration(yes));
    };
    nameAndAnswer(QStringLiteral("SOS"), true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return kinds() && !kinds()->errorView.isNull() && kinds()->errorView->isVisible(); }, 60000));
    EXPECT_TRUE(kinds()) << "the wizard stays on the kind";
    EXPECT_FALSE(kinds()->loadingView->isVisible());
    activateShown();
    shoot("notification-new-refused-1280x800.png", {1280, 800});
    nameAndAnswer(QStringLiteral("SOS"), true);
    ASSERT_TRUE(waitForTop<NotificationSettingsViewController>(
        [](auto& screen) {
            return names(screen) == std::vector<std::string>{"Alarm 10", "Geofence exit", "SOS", "Speeding"};
        },
        60000));
    auto created = createCalls();
    ASSERT_EQ(created.size(), 2u) << "the refused one and the second";
    EXPECT_EQ(created[1]["trg"], (Json{{"p", Json::object()}, {"t", "alarm"}}));
    EXPECT_EQ(created[1]["un"], Json::array({alarmUnits[0]}));
    EXPECT_EQ(actionKinds(created[1]), (std::vector<std::string>{"mobile_apps", "event"}));

    // A message parameter: the units' reported parameters, one chosen by a click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rules()->headerView->addNotificationButton->isVisible(); }, 10000));
    const auto parameterUnits = chooseUnits(2);
    ASSERT_EQ(parameterUnits.size(), 2u);
    ASSERT_TRUE(
        waitForShown<SingleSelectionListViewController>([](auto& step) { return !step.values().empty(); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return kinds()->tableView->cellForRow({0, 1}) != nullptr; }, 5000));
    ASSERT_TRUE(clickRow(*kinds()->tableView, {0, 1}));
    ASSERT_TRUE(click(wizard()->nextButton));
    const auto parameters = [&] { return shownAs<ParameterMessageListViewController>(); };
    ASSERT_TRUE(waitForShown<ParameterMessageListViewController>(
        [](auto& step) { return !step.loadingView->isVisible() && !step.rows().empty(); }, 60000));
    std::vector<std::string> listed;
    for (const auto& row : parameters()->rows())
        listed.push_back(row.name);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "fuel_lvl"), listed.end()) << listed.size();
    activateShown();
    shoot("notification-new-parameters-1280x800.png", {1280, 800});
    const auto fuel = static_cast<int>(std::find(listed.begin(), listed.end(), "fuel_lvl") - listed.begin());
    ASSERT_TRUE(clickRow(*parameters()->tableView, {0, fuel}));
    ASSERT_TRUE(click(wizard()->nextButton));

    const auto range = [&] { return shownAs<ParameterMessageSettingsViewController>(); };
    ASSERT_TRUE(waitForShown<ParameterMessageSettingsViewController>(
        [](auto& step) { return step.rows() && step.rows()->cellControllers().size() == 2; }, 30000));
    EXPECT_EQ(wizardHeading(), "fuel_lvl");
    ASSERT_TRUE(fields(*range(), 0));
    ASSERT_TRUE(click(fields(*range(), 0)->fromContentView));
    type(QStringLiteral("-10"));
    ASSERT_TRUE(click(fields(*range(), 0)->toContentView));
    type(QStringLiteral("-5"));
    EXPECT_FALSE(canGoOn()) << "no trigger chosen";
    auto* trigger = dynamic_cast<CheckboxTableViewCell*>(range()->cell(1));
    ASSERT_TRUE(trigger && trigger->checkboxViews && trigger->checkboxViews->size() == 2);
    ASSERT_TRUE(click((*trigger->checkboxViews)[1]));
    ASSERT_TRUE(QTest::qWaitFor([&] { return canGoOn(); }, 5000));
    activateShown();
    shoot("notification-new-parameter-range-1280x800.png", {1280, 800});
    ASSERT_TRUE(click(wizard()->nextButton));
    ASSERT_TRUE(answerNamePrompt(QStringLiteral("Fuel low")));
    ASSERT_TRUE(answerRegistration(false));
    ASSERT_TRUE(waitForTop<NotificationSettingsViewController>(
        [](auto& screen) {
            return names(screen) ==
                   std::vector<std::string>{"Alarm 10", "Fuel low", "Geofence exit", "SOS", "Speeding"};
        },
        60000));
    created = createCalls();
    ASSERT_EQ(created.size(), 3u);
    EXPECT_EQ(created[2]["trg"]["t"], "msg_param");
    EXPECT_EQ(created[2]["trg"]["p"]["param"], "fuel_lvl");
    EXPECT_EQ(created[2]["trg"]["p"]["lower_bound"], "-10.0");
    EXPECT_EQ(created[2]["trg"]["p"]["upper_bound"], "-5.0");
    EXPECT_EQ(created[2]["trg"]["p"]["type"], "1");
    EXPECT_EQ(actionKinds(created[2]), (std::vector<std::string>{"mobile_apps"})) << "No";

    // The step added its flag for the two units, and took only that flag away when it went.
    const auto flagCalls = [&](int mode) {
        std::vector<Json> found;
        for (const auto& params : calls("core/update_data_flags"))
            for (const auto& spec : params.value("spec", Json::array()))
                if (spec.value("mode", -1) == mode && spec.value("flags", 0) == 0x100000)
                    found.push_back(spec);
        return found;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return flagCalls(2).size() == 1; }, 20000));
    ASSERT_EQ(flagCalls(1).size(), 1u);
    EXPECT_EQ(flagCalls(1)[0]["data"], Json(parameterUnits));
    EXPECT_EQ(flagCalls(2)[0]["data"], Json(parameterUnits));
    EXPECT_EQ(flagCalls(2)[0]["type"], "col");
}

// The editor's settings row: a speed rule's limits typed by keys and handed back by Escape,
// the kind's menu opened under its row, then saved; the list shows the new limits.
TEST_F(NotificationRulesEndToEndTest, TheEditorChangesASpeedRulesLimits)
{
    signIn();
    if (tabIndex(TabContentType::notifications) < 0)
        GTEST_SKIP() << "this configuration has no notifications tab";
    ASSERT_TRUE(openRules());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rules()->cell(2) != nullptr; }, 10000));
    ASSERT_TRUE(click(rules()->cell(2)->titleLabel));
    ASSERT_TRUE(waitForTop<EditNotificationViewController>(
        [](auto& screen) {
            return screen.viewModels().size() > 2 && screen.cell({2, 1});
        },
        30000));
    ASSERT_TRUE(clickRow(*editor()->tableView, {2, 1}));

    const auto limits = [&] { return topAs<ParameterMessageSettingsViewController>(); };
    ASSERT_TRUE(waitForTop<ParameterMessageSettingsViewController>(
        [](auto& step) { return step.rows() && step.rows()->cellControllers().size() == 2; }, 30000));
    EXPECT_FALSE(limits()->headerView->saveButton->isVisible()) << "an existing rule is saved by its editor";
    // The kind's menu opens under its row and closes by Escape without a choice.
    ASSERT_TRUE(clickRow(*limits()->tableView, {0, 0}));
    const QPointer<QMenu> menu = waitForMenu();
    ASSERT_TRUE(menu);
    EXPECT_GE(menu->geometry().top(), limits()->cell(0)->mapToGlobal(QPoint(0, 0)).y());
    shoot("notification-edit-speed-kind-1280x800.png", {1280, 800});
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !limits()->presentedViewController(); }, 10000));

    ASSERT_TRUE(fields(*limits(), 1));
    ASSERT_TRUE(click(fields(*limits(), 1)->fromContentView));
    ASSERT_TRUE(typeInto(fields(*limits(), 1)->fromTextField, QStringLiteral("20")));
    press(Qt::Key_Tab);
    ASSERT_TRUE(typeInto(fields(*limits(), 1)->toTextField, QStringLiteral("80")));
    activate();
    shoot("notification-edit-speed-limits-1280x800.png", {1280, 800});
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor() != nullptr; }, 10000));
    auto* line = pushCell(*editor(), {2, 1});
    ASSERT_TRUE(line);
    const auto shownLine = line->subtitleLabel->text().toStdString();
    EXPECT_NE(shownLine.find("20"), std::string::npos) << shownLine;
    EXPECT_NE(shownLine.find("80"), std::string::npos) << shownLine;

    activate();
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor(); }, 60000));
    const bool listed = waitForTop<NotificationSettingsViewController>(
        [](auto& screen) {
            return screen.notifications().size() == 3 && !screen.loadingView->isVisible() && screen.cell(2) &&
                   screen.cell(2)->detailLabel->text().contains(QStringLiteral("80"));
        },
        60000);
    ASSERT_TRUE(listed) << (rules() && rules()->cell(2) ? rules()->cell(2)->detailLabel->text().toStdString() : "");
    // The step writes its numbers shortest with a point, as the server keeps them.
    EXPECT_EQ(rules()->cell(2)->detailLabel->text().toStdString(), "20.0 km/h - 80.0 km/h");
}

// A geofence rule: a unit, the geofences kind, two geofences checked (by a click and by Space;
// save shows with the first), the outside, Ctrl+S, the name and YES. The rule names both
// geofences and watches the outside of them.
TEST_F(NotificationRulesEndToEndTest, ANewGeofenceRuleTakesTheGeofencesCheckedInItsStep)
{
    signIn();
    if (tabIndex(TabContentType::notifications) < 0)
        GTEST_SKIP() << "this configuration has no notifications tab";
    ASSERT_TRUE(openRules());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rules()->headerView->addNotificationButton->isVisible(); }, 10000));
    ASSERT_TRUE(click(rules()->headerView->addNotificationButton));
    const auto units = [&] { return shownAs<NotificationsItemsListViewController>(); };
    ASSERT_TRUE(waitForShown<NotificationsItemsListViewController>(
        [](auto& step) { return step.rows()->size() > 3 && !step.loadingView->isVisible(); }, 30000));
    const auto unit = (*units()->rows())[0].item.id;
    ASSERT_TRUE(clickRow(*units()->tableView, {0, 0}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return (*units()->rows())[0].isSelected; }, 5000));
    ASSERT_TRUE(click(wizard()->nextButton));
    const auto kinds = [&] { return shownAs<SingleSelectionListViewController>(); };
    ASSERT_TRUE(
        waitForShown<SingleSelectionListViewController>([](auto& step) { return !step.values().empty(); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return kinds()->tableView->cellForRow({0, 2}) != nullptr; }, 5000));
    ASSERT_TRUE(clickRow(*kinds()->tableView, {0, 2}));
    ASSERT_TRUE(click(wizard()->nextButton));

    const auto step = [&] { return shownAs<NotificationGeofencesViewController>(); };
    ASSERT_TRUE(waitForShown<NotificationGeofencesViewController>(
        [](auto& shown) {
            return shown.tableView && shown.tableView->numberOfRows(0) == 8 && !shown.loadingView->isVisible();
        },
        60000));
    EXPECT_FALSE(canGoOn()) << "nothing checked yet";
    ASSERT_TRUE(clickRow(*step()->tableView, {0, 1}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return canGoOn(); }, 5000));
    activateShown();
    ASSERT_TRUE(keyToRow(*step()->tableView, {0, 4}));
    press(Qt::Key_Space);
    ASSERT_TRUE(click(step()->segmentedControl->buttons()[1]));
    const std::string keys = step()->output->chosenKeys();
    EXPECT_EQ(std::count(keys.begin(), keys.end(), ','), 1) << keys;
    activateShown();
    shoot("notification-new-geofence-rule-1280x800.png", {1280, 800});

    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(answerNamePrompt(QStringLiteral("Both gates")));
    ASSERT_TRUE(answerRegistration(true));
    ASSERT_TRUE(waitForTop<NotificationSettingsViewController>(
        [](auto& screen) {
            return names(screen) == std::vector<std::string>{"Alarm 10", "Both gates", "Geofence exit", "Speeding"};
        },
        60000))
        << "the rules list, with the new rule";
    const auto created = createCalls();
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0]["trg"]["t"], "geozone");
    EXPECT_EQ(created[0]["trg"]["p"]["geozone_ids"], keys);
    EXPECT_EQ(created[0]["trg"]["p"]["type"], 1) << "a new rule writes the type as a number";
    EXPECT_EQ(created[0]["trg"]["p"]["lo"], "AND");
    EXPECT_EQ(created[0]["un"], Json::array({unit}));
    EXPECT_EQ(actionKinds(created[0]), (std::vector<std::string>{"mobile_apps", "event"}));
}

} // namespace
} // namespace fleet::test
