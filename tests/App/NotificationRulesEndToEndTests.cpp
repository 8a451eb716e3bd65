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
    // The tab, its first load done, then its header's rules button.
    std::shared_ptr<NotificationSettingsViewController> openRules(std::size_t expected = 3)
    {
        count = expected;
        const int index = tabIndex(TabContentType::notifications);
        if (index < 0)
            return nullptr;
        QTest::mouseClick(mainTabs()->tabBar()->buttons()[index], Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return mainTabs()->selectedIndex() == index; }, 5000));
        auto tab = std::dynamic_pointer_cast<NotificationsViewController>(mainTabs()->selectedViewController());
        EXPECT_TRUE(tab);
        if (!tab)
            return nullptr;
        EXPECT_TRUE(tab->headerView->notificationSettingsButton->isVisible());
        QTest::mouseClick(tab->headerView->notificationSettingsButton, Qt::LeftButton);
        std::shared_ptr<NotificationSettingsViewController> rules;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                rules = std::dynamic_pointer_cast<NotificationSettingsViewController>(top());
                return rules && rules->notifications().size() == count && !rules->loadingView->isVisible();
            },
            20000));
        return rules;
    }
    // The editor on top once its units were looked up (the hidden unit is the last found).
    std::shared_ptr<EditNotificationViewController> waitForEditor(const std::string& unitsEnd)
    {
        std::shared_ptr<EditNotificationViewController> editor;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                editor = std::dynamic_pointer_cast<EditNotificationViewController>(top());
                const auto* units = editor ? pushCell(*editor, {1, 0}) : nullptr;
                return units && units->subtitleLabel->text().endsWith(QString::fromStdString(unitsEnd));
            },
            30000))
            << "units: "
            << (editor && pushCell(*editor, {1, 0}) ? pushCell(*editor, {1, 0})->subtitleLabel->text().toStdString()
                                                    : "");
        return editor;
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
    // The new rule's wizard over the rules screen, while it is open.
    std::shared_ptr<WizardViewController> wizard() const
    {
        auto shown = top();
        return shown ? std::dynamic_pointer_cast<WizardViewController>(shown->presentedViewController()) : nullptr;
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
    // The wizard's current step while it is open, else the screen on top.
    std::shared_ptr<ViewController> shownStep() const
    {
        auto open = wizard();
        return open ? open->currentStep() : top();
    }
    // The screen of that type on top (or as the wizard's step), once `ready` holds.
    template <class Screen>
    std::shared_ptr<Screen> waitForTop(const std::function<bool(Screen&)>& ready = {}, int ms = 30000)
    {
        std::shared_ptr<Screen> screen;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                screen = std::dynamic_pointer_cast<Screen>(shownStep());
                return screen && (!ready || ready(*screen));
            },
            ms))
            << typeid(Screen).name();
        return screen;
    }
    template <class Presented>
    static std::shared_ptr<Presented> waitForPresented(ViewController& over)
    {
        std::shared_ptr<Presented> shown;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return (shown = std::dynamic_pointer_cast<Presented>(over.presentedViewController())) != nullptr; },
            10000))
            << typeid(Presented).name();
        return shown;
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
    auto rules = openRules();
    ASSERT_TRUE(rules);
    EXPECT_EQ(names(*rules), (std::vector<std::string>{"Alarm 10", "Geofence exit", "Speeding"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rules->cell(2) && rules->cell(2)->enableSwitch->isVisible(); }, 5000))
        << "the account's rights allow switching";
    EXPECT_EQ(switches(*rules), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(rules->cell(2)->detailLabel->text().toStdString(), "0 km/h - 90 km/h");
    // The editor edits these kinds; the account's rights let the user add rules.
    EXPECT_TRUE(rules->cell(0)->editIconImageView->isVisible());
    EXPECT_TRUE(rules->headerView->addNotificationButton->isVisible());
    activate();
    shoot("notification-rules-1280x800.png", {1280, 800});

    // Refused once: the switch goes back and the server's error shows under the header.
    ASSERT_TRUE(control("/sim/fault", R"({"op": "resource/update_notification", "kind": "error", "code": 7,
                                          "count": 1})"));
    QTest::mouseClick(rules->cell(1)->enableSwitch, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rules->errorView.isNull() && rules->errorView->isVisible(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return switches(*rules) == std::vector<bool>{true, true, true}; }, 5000));
    activate();
    shoot("notification-rules-refused-1280x800.png", {1280, 800});

    // "Speeding" off by its switch, "Alarm 10" from the keyboard: Home makes it the current
    // row, Space flips it.
    QTest::mouseClick(rules->cell(2)->enableSwitch, Qt::LeftButton);
    rules->tableView->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(rules->tableView, Qt::Key_Home);
    QTest::keyClick(rules->tableView, Qt::Key_Space);
    EXPECT_EQ(switches(*rules), (std::vector<bool>{false, true, false}));

    // Escape goes back to the tab; shown again, the screen reads the states the server kept
    // (once both switches have reached it).
    const std::vector<bool> kept{false, true, false};
    std::vector<bool> shown;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QTest::keyClick(top()->view(), Qt::Key_Escape);
            if (!QTest::qWaitFor([&] { return !std::dynamic_pointer_cast<NotificationSettingsViewController>(top()); },
                                 5000))
                return false;
            rules = openRules();
            shown = rules ? switches(*rules) : std::vector<bool>{};
            return shown == kept;
        },
        20000));
    EXPECT_EQ(names(*rules), (std::vector<std::string>{"Alarm 10", "Geofence exit", "Speeding"}));
}

// The geofence rule watches a unit this user cannot see: a rename keeps it on the server, where
// the next opening finds it again.
TEST_F(NotificationRulesEndToEndTest, TheEditorRenamesRegistersEventsSavesAndDeletes)
{
    signIn();
    if (tabIndex(TabContentType::notifications) < 0)
        GTEST_SKIP() << "this configuration has no notifications tab";
    auto rules = openRules();
    ASSERT_TRUE(rules);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rules->cell(1) && rules->cell(1)->enableSwitch->isVisible(); }, 10000));

    // "Geofence exit" by the keyboard: the second row, Enter.
    rules->tableView->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(rules->tableView, Qt::Key_Home);
    QTest::keyClick(rules->tableView, Qt::Key_Down);
    QTest::keyClick(rules->tableView, Qt::Key_Return);
    auto editor = waitForEditor("#4999");
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->headerView->titleLabel->text().toStdString(), "Edit notification");
    EXPECT_EQ(nameShown(*editor), "Geofence exit");
    ASSERT_EQ(editor->viewModels().size(), 5u) << "name, units, trigger, registration, delete";
    EXPECT_TRUE(editor->headerView->saveButton->isVisible());
    ASSERT_TRUE(registration(*editor));
    EXPECT_FALSE(registration(*editor)->switch_->isOn());
    activate();
    shoot("notification-editor-1280x800.png", {1280, 800});

    // A click on the name asks for it; Return takes the new one.
    QTest::mouseClick(editor->cell({0, 0}), Qt::LeftButton);
    std::shared_ptr<TextInputAlertController> prompt;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            prompt = std::dynamic_pointer_cast<TextInputAlertController>(editor->presentedViewController());
            return prompt != nullptr;
        },
        10000));
    EXPECT_EQ(prompt->textField()->text().toStdString(), "Geofence exit");
    prompt->textField()->selectAll();
    QTest::keyClick(prompt->textField(), Qt::Key_Delete);
    EXPECT_FALSE(prompt->confirmAction()->isEnabled());
    QTest::keyClicks(prompt->textField(), QStringLiteral("Depot exit"));
    EXPECT_TRUE(prompt->confirmAction()->isEnabled());
    QTest::keyClick(prompt->textField(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return nameShown(*editor) == "Depot exit"; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !editor->presentedViewController(); }, 10000));
    QTest::mouseClick(registration(*editor)->switch_, Qt::LeftButton);
    EXPECT_TRUE(registration(*editor)->switch_->isOn());

    // Refused once: the editor stays with the server's error; the second save, by Ctrl+S,
    // goes through and the list shows the new name.
    ASSERT_TRUE(control("/sim/fault", R"({"op": "resource/update_notification", "kind": "error", "code": 7,
                                          "count": 1})"));
    QTest::mouseClick(editor->headerView->saveButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->errorView.isNull() && editor->errorView->isVisible(); }, 110000));
    EXPECT_EQ(top(), editor);
    EXPECT_FALSE(editor->loadingView->isVisible());
    activate();
    shoot("notification-editor-refused-1280x800.png", {1280, 800});
    editor->tableView->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(editor->tableView, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() != editor; }, 110000));
    editor.reset();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            rules = std::dynamic_pointer_cast<NotificationSettingsViewController>(top());
            return rules && names(*rules) == std::vector<std::string>{"Alarm 10", "Depot exit", "Speeding"};
        },
        20000));

    // Opened again by a click: the server kept the hidden unit and the event registration.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rules->cell(1) != nullptr; }, 10000));
    QTest::mouseClick(rules->cell(1)->titleLabel, Qt::LeftButton);
    editor = waitForEditor("#4999");
    ASSERT_TRUE(editor);
    EXPECT_EQ(nameShown(*editor), "Depot exit");
    ASSERT_TRUE(registration(*editor));
    EXPECT_TRUE(registration(*editor)->switch_->isOn());
    activate();
    shoot("notification-editor-saved-1280x800.png", {1280, 800});

    // Space on the registration row turns it off; Escape leaves without saving.
    editor->tableView->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(editor->tableView, Qt::Key_Home);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(editor->tableView, Qt::Key_Down);
    QTest::keyClick(editor->tableView, Qt::Key_Space);
    EXPECT_FALSE(registration(*editor)->switch_->isOn());
    QTest::keyClick(editor->tableView, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() != editor; }, 10000));
    editor.reset();

    // Delete at once from the last row: the list comes back without the rule.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            rules = std::dynamic_pointer_cast<NotificationSettingsViewController>(top());
            return rules && rules->notifications().size() == 3 && !rules->loadingView->isVisible() && rules->cell(1);
        },
        20000));
    QTest::mouseClick(rules->cell(1)->titleLabel, Qt::LeftButton);
    editor = waitForEditor("#4999");
    ASSERT_TRUE(editor);
    EXPECT_TRUE(registration(*editor)->switch_->isOn()) << "Escape sent nothing";
    QTest::mouseClick(editor->cell({4, 0}), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() != editor; }, 110000));
    editor.reset();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            rules = std::dynamic_pointer_cast<NotificationSettingsViewController>(top());
            return rules && names(*rules) == std::vector<std::string>{"Alarm 10", "Speeding"};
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
    auto rules = openRules();
    ASSERT_TRUE(rules);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rules->cell(2) != nullptr; }, 10000));
    QTest::mouseClick(rules->cell(2)->titleLabel, Qt::LeftButton);
    std::shared_ptr<EditNotificationViewController> editor;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            editor = std::dynamic_pointer_cast<EditNotificationViewController>(top());
            const auto* units = editor ? pushCell(*editor, {1, 0}) : nullptr;
            return units && units->subtitleLabel->text().count(QStringLiteral(", ")) == 2;
        },
        30000));
    const auto before = pushCell(*editor, {1, 0})->subtitleLabel->text().toStdString();

    QTest::mouseClick(editor->cell({1, 0}), Qt::LeftButton);
    std::shared_ptr<NotificationsItemsListViewController> step;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            step = std::dynamic_pointer_cast<NotificationsItemsListViewController>(top());
            return step && step->rows()->size() > 4 && !step->loadingView->isVisible();
        },
        30000));
    const auto& shown = *step->rows();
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
    QTest::mouseClick(step->tableView->cellForRow({0, 0}), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(*step->rows())[0].isSelected; }, 10000));
    step->tableView->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(step->tableView, Qt::Key_Home);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(step->tableView, Qt::Key_Down);
    QTest::keyClick(step->tableView, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (*step->rows())[3].isSelected; }, 10000));
    QTest::keyClick(step->tableView, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() == editor; }, 10000));
    const auto chosen = second + ", " + third + ", " + fourth;
    EXPECT_EQ(pushCell(*editor, {1, 0})->subtitleLabel->text().toStdString(), chosen);

    editor->tableView->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(editor->tableView, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() != editor; }, 15000));
    editor.reset();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            rules = std::dynamic_pointer_cast<NotificationSettingsViewController>(top());
            return rules && rules->notifications().size() == 3 && !rules->loadingView->isVisible() && rules->cell(2);
        },
        20000));
    QTest::mouseClick(rules->cell(2)->titleLabel, Qt::LeftButton);
    editor = waitForEditor(fourth);
    ASSERT_TRUE(editor);
    EXPECT_EQ(pushCell(*editor, {1, 0})->subtitleLabel->text().toStdString(), chosen) << "the server kept them";
}

// A new speed rule by the keyboard alone: Ctrl+N, Space on a unit, Enter (Next), Enter on the speed
// kind, the limits typed after Tab, Ctrl+S, the name and Return, Return for "Yes". The rules
// list shows it; the server got the limits and one event action after the app's own.
TEST_F(NotificationRulesEndToEndTest, ANewSpeedRuleByKeys)
{
    signIn();
    if (tabIndex(TabContentType::notifications) < 0)
        GTEST_SKIP() << "this configuration has no notifications tab";
    auto rules = openRules();
    ASSERT_TRUE(rules);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rules->headerView->addNotificationButton->isVisible(); }, 10000))
        << "the account's rights allow adding";
    rules->tableView->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(rules->tableView, Qt::Key_N, Qt::ControlModifier);

    auto units = waitForTop<NotificationsItemsListViewController>(
        [](auto& step) { return step.rows()->size() > 3 && !step.loadingView->isVisible(); });
    ASSERT_TRUE(units);
    ASSERT_TRUE(wizard());
    EXPECT_FALSE(wizard()->nextButton->isEnabled()) << "no unit chosen yet";
    units->tableView->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(units->tableView, Qt::Key_Home);
    QTest::keyClick(units->tableView, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wizard()->nextButton->isEnabled(); }, 10000));
    const auto chosenUnit = (*units->rows())[0].item.id;
    activateShown();
    shoot("notification-new-units-1280x800.png", {1280, 800});
    // Enter is the wizard's Next.
    QTest::keyClick(units->tableView, Qt::Key_Return);

    auto kinds = waitForTop<SingleSelectionListViewController>([](auto& step) { return !step.values().empty(); });
    ASSERT_TRUE(kinds);
    EXPECT_EQ(wizard()->titleLabel->text().toStdString(), "Trigger type");
    EXPECT_EQ(kinds->values(),
              (std::vector<std::string>{"Speed", "Parameter in a message", "Geofences", "Alarm (SOS)"}));
    activateShown();
    shoot("notification-new-kind-1280x800.png", {1280, 800});
    kinds->tableView->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(kinds->tableView, Qt::Key_Home);
    // Enter marks the kind, Enter again goes on with it.
    QTest::keyClick(kinds->tableView, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wizard()->nextButton->isEnabled(); }, 5000));
    QTest::keyClick(kinds->tableView, Qt::Key_Return);

    auto limits = waitForTop<ParameterMessageSettingsViewController>(
        [](auto& step) { return step.rows() && step.rows()->cellControllers().size() == 2; });
    ASSERT_TRUE(limits);
    EXPECT_EQ(wizard()->titleLabel->text().toStdString(), "Speed");
    EXPECT_FALSE(wizard()->nextButton->isEnabled());
    ASSERT_TRUE(fields(*limits, 1));
    // Tab from the kind's row reaches the from field, Tab again the to field.
    limits->tableView->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(limits->tableView, Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fields(*limits, 1)->fromTextField->hasFocus(); }, 5000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    QTest::keyClicks(fields(*limits, 1)->fromTextField, QStringLiteral("90"));
    QTest::keyClick(fields(*limits, 1)->fromTextField, Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fields(*limits, 1)->toTextField->hasFocus(); }, 5000));
    QTest::keyClicks(fields(*limits, 1)->toTextField, QStringLiteral("40"));
    EXPECT_FALSE(wizard()->nextButton->isEnabled()) << "90 above 40";
    fields(*limits, 1)->toTextField->selectAll();
    QTest::keyClicks(fields(*limits, 1)->toTextField, QStringLiteral("120,5"));
    ASSERT_TRUE(wizard()->nextButton->isEnabled());
    activateShown();
    shoot("notification-new-speed-limits-1280x800.png", {1280, 800});
    QTest::keyClick(fields(*limits, 1)->toTextField, Qt::Key_S, Qt::ControlModifier);

    auto prompt = waitForPresented<TextInputAlertController>(*limits);
    ASSERT_TRUE(prompt);
    QTest::keyClicks(prompt->textField(), QStringLiteral("Over 90"));
    activateShown();
    shoot("notification-new-name-1280x800.png", {1280, 800});
    QTest::keyClick(prompt->textField(), Qt::Key_Return);
    std::shared_ptr<AlertController> question;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            question = std::dynamic_pointer_cast<AlertController>(limits->presentedViewController());
            return question && question->title() == QStringLiteral("Register events?");
        },
        10000));
    activateShown();
    shoot("notification-new-question-1280x800.png", {1280, 800});
    QTest::keyClick(question->view(), Qt::Key_Return);

    rules = waitForTop<NotificationSettingsViewController>(
        [](auto& screen) {
            return names(screen) == std::vector<std::string>{"Alarm 10", "Geofence exit", "Over 90", "Speeding"};
        },
        60000);
    ASSERT_TRUE(rules);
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
    auto rules = openRules();
    ASSERT_TRUE(rules);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rules->headerView->addNotificationButton->isVisible(); }, 10000));

    // Units by a click, save by its button, the alarm kind by a click.
    const auto chooseUnits = [&](int count) -> std::vector<std::int64_t> {
        QTest::mouseClick(rules->headerView->addNotificationButton, Qt::LeftButton);
        auto units = waitForTop<NotificationsItemsListViewController>(
            [](auto& step) { return step.rows()->size() > 3 && !step.loadingView->isVisible(); });
        if (!units)
            return {};
        std::vector<std::int64_t> ids;
        for (int row = 0; row < count; ++row) {
            ids.push_back((*units->rows())[static_cast<std::size_t>(row)].item.id);
            QTest::mouseClick(units->tableView->cellForRow({0, row}), Qt::LeftButton);
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return (*units->rows())[static_cast<std::size_t>(row)].isSelected; }, 5000));
        }
        QTest::mouseClick(wizard()->nextButton, Qt::LeftButton);
        return ids;
    };
    const auto alarmUnits = chooseUnits(1);
    ASSERT_EQ(alarmUnits.size(), 1u);
    auto kinds = waitForTop<SingleSelectionListViewController>([](auto& step) { return !step.values().empty(); });
    ASSERT_TRUE(kinds);
    ASSERT_TRUE(QTest::qWaitFor([&] { return kinds->tableView->cellForRow({0, 3}) != nullptr; }, 5000));

    ASSERT_TRUE(control("/sim/fault", R"({"op": "resource/update_notification", "kind": "error", "code": 4,
                                          "count": 1})"));
    const auto nameAndAnswer = [&](ViewController& step, const QString& name, bool yes) {
        // The alarm kind marked, and the wizard's Finish.
        QTest::mouseClick(kinds->tableView->cellForRow({0, 3}), Qt::LeftButton);
        QTest::mouseClick(wizard()->nextButton, Qt::LeftButton);
        auto prompt = waitForPresented<TextInputAlertController>(step);
        if (!prompt)
            return;
        QTest::keyClicks(prompt->textField(), name);
        QTest::mouseClick(prompt->alertController->button(*prompt->confirmAction()), Qt::LeftButton);
        std::shared_ptr<AlertController> question;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                question = std::dynamic_pointer_cast<AlertController>(step.presentedViewController());
                return question && question->title() == QStringLiteral("Register events?");
            },
            10000));
        if (question)
            QTest::mouseClick(question->button(*question->actions()[yes ? 1 : 0]), Qt::LeftButton);
    };
    nameAndAnswer(*kinds, QStringLiteral("SOS"), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !kinds->errorView.isNull() && kinds->errorView->isVisible(); }, 60000));
    EXPECT_EQ(shownStep(), kinds);
    EXPECT_FALSE(kinds->loadingView->isVisible());
    activateShown();
    shoot("notification-new-refused-1280x800.png", {1280, 800});
    nameAndAnswer(*kinds, QStringLiteral("SOS"), true);
    rules = waitForTop<NotificationSettingsViewController>(
        [](auto& screen) {
            return names(screen) == std::vector<std::string>{"Alarm 10", "Geofence exit", "SOS", "Speeding"};
        },
        60000);
    ASSERT_TRUE(rules);
    auto created = createCalls();
    ASSERT_EQ(created.size(), 2u) << "the refused one and the second";
    EXPECT_EQ(created[1]["trg"], (Json{{"p", Json::object()}, {"t", "alarm"}}));
    EXPECT_EQ(created[1]["un"], Json::array({alarmUnits[0]}));
    EXPECT_EQ(actionKinds(created[1]), (std::vector<std::string>{"mobile_apps", "event"}));

    // A message parameter: the units' reported parameters, one chosen by a click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rules->headerView->addNotificationButton->isVisible(); }, 10000));
    const auto parameterUnits = chooseUnits(2);
    ASSERT_EQ(parameterUnits.size(), 2u);
    kinds = waitForTop<SingleSelectionListViewController>([](auto& step) { return !step.values().empty(); });
    ASSERT_TRUE(kinds);
    ASSERT_TRUE(QTest::qWaitFor([&] { return kinds->tableView->cellForRow({0, 1}) != nullptr; }, 5000));
    QTest::mouseClick(kinds->tableView->cellForRow({0, 1}), Qt::LeftButton);
    QTest::mouseClick(wizard()->nextButton, Qt::LeftButton);
    auto parameters = waitForTop<ParameterMessageListViewController>(
        [](auto& step) { return !step.loadingView->isVisible() && !step.rows().empty(); }, 60000);
    ASSERT_TRUE(parameters);
    std::vector<std::string> listed;
    for (const auto& row : parameters->rows())
        listed.push_back(row.name);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "fuel_lvl"), listed.end()) << listed.size();
    activateShown();
    shoot("notification-new-parameters-1280x800.png", {1280, 800});
    const auto fuel = static_cast<int>(std::find(listed.begin(), listed.end(), "fuel_lvl") - listed.begin());
    QTest::mouseClick(parameters->tableView->cellForRow({0, fuel}), Qt::LeftButton);
    QTest::mouseClick(wizard()->nextButton, Qt::LeftButton);
    parameters.reset();

    auto range = waitForTop<ParameterMessageSettingsViewController>(
        [](auto& step) { return step.rows() && step.rows()->cellControllers().size() == 2; });
    ASSERT_TRUE(range);
    EXPECT_EQ(wizard()->titleLabel->text().toStdString(), "fuel_lvl");
    ASSERT_TRUE(fields(*range, 0));
    QTest::mouseClick(fields(*range, 0)->fromContentView, Qt::LeftButton);
    QTest::keyClicks(fields(*range, 0)->fromTextField, QStringLiteral("-10"));
    QTest::mouseClick(fields(*range, 0)->toContentView, Qt::LeftButton);
    QTest::keyClicks(fields(*range, 0)->toTextField, QStringLiteral("-5"));
    EXPECT_FALSE(wizard()->nextButton->isEnabled()) << "no trigger chosen";
    auto* trigger = dynamic_cast<CheckboxTableViewCell*>(range->cell(1));
    ASSERT_TRUE(trigger && trigger->checkboxViews && trigger->checkboxViews->size() == 2);
    QTest::mouseClick((*trigger->checkboxViews)[1], Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wizard()->nextButton->isEnabled(); }, 5000));
    activateShown();
    shoot("notification-new-parameter-range-1280x800.png", {1280, 800});
    QTest::mouseClick(wizard()->nextButton, Qt::LeftButton);
    auto prompt = waitForPresented<TextInputAlertController>(*range);
    ASSERT_TRUE(prompt);
    QTest::keyClicks(prompt->textField(), QStringLiteral("Fuel low"));
    QTest::mouseClick(prompt->alertController->button(*prompt->confirmAction()), Qt::LeftButton);
    std::shared_ptr<AlertController> question;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            question = std::dynamic_pointer_cast<AlertController>(range->presentedViewController());
            return question && question->title() == QStringLiteral("Register events?");
        },
        10000));
    QTest::mouseClick(question->button(*question->actions()[0]), Qt::LeftButton);
    range.reset();
    rules = waitForTop<NotificationSettingsViewController>(
        [](auto& screen) {
            return names(screen) ==
                   std::vector<std::string>{"Alarm 10", "Fuel low", "Geofence exit", "SOS", "Speeding"};
        },
        60000);
    ASSERT_TRUE(rules);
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
    auto rules = openRules();
    ASSERT_TRUE(rules);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rules->cell(2) != nullptr; }, 10000));
    QTest::mouseClick(rules->cell(2)->titleLabel, Qt::LeftButton);
    auto editor = waitForTop<EditNotificationViewController>([](auto& screen) {
        return screen.viewModels().size() > 2 && screen.cell({2, 1});
    });
    ASSERT_TRUE(editor);
    QTest::mouseClick(editor->cell({2, 1}), Qt::LeftButton);

    auto limits = waitForTop<ParameterMessageSettingsViewController>(
        [](auto& step) { return step.rows() && step.rows()->cellControllers().size() == 2; });
    ASSERT_TRUE(limits);
    EXPECT_FALSE(limits->headerView->saveButton->isVisible()) << "an existing rule is saved by its editor";
    // The kind's menu opens under its row and closes by Escape without a choice.
    QTest::mouseClick(limits->cell(0), Qt::LeftButton);
    std::shared_ptr<ActionSheetViewController> menu;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = limits->choice()) && menu->menu(); }, 10000));
    EXPECT_GE(menu->menu()->geometry().top(), limits->cell(0)->mapToGlobal(QPoint(0, 0)).y());
    activate();
    shoot("notification-edit-speed-kind-1280x800.png", {1280, 800});
    QTest::keyClick(menu->menu(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !limits->presentedViewController(); }, 10000));
    menu.reset();

    ASSERT_TRUE(fields(*limits, 1));
    QTest::mouseClick(fields(*limits, 1)->fromContentView, Qt::LeftButton);
    fields(*limits, 1)->fromTextField->selectAll();
    QTest::keyClicks(fields(*limits, 1)->fromTextField, QStringLiteral("20"));
    QTest::keyClick(fields(*limits, 1)->fromTextField, Qt::Key_Tab);
    fields(*limits, 1)->toTextField->selectAll();
    QTest::keyClicks(fields(*limits, 1)->toTextField, QStringLiteral("80"));
    activate();
    shoot("notification-edit-speed-limits-1280x800.png", {1280, 800});
    QTest::keyClick(fields(*limits, 1)->toTextField, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() == editor; }, 10000));
    limits.reset();
    auto* line = pushCell(*editor, {2, 1});
    ASSERT_TRUE(line);
    const auto shownLine = line->subtitleLabel->text().toStdString();
    EXPECT_NE(shownLine.find("20"), std::string::npos) << shownLine;
    EXPECT_NE(shownLine.find("80"), std::string::npos) << shownLine;

    editor->tableView->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(editor->tableView, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() != editor; }, 60000));
    editor.reset();
    rules = waitForTop<NotificationSettingsViewController>(
        [](auto& screen) {
            return screen.notifications().size() == 3 && !screen.loadingView->isVisible() && screen.cell(2) &&
                   screen.cell(2)->detailLabel->text().contains(QStringLiteral("80"));
        },
        60000);
    ASSERT_TRUE(rules) << (top() && std::dynamic_pointer_cast<NotificationSettingsViewController>(top()) &&
                                   rules->cell(2)
                               ? rules->cell(2)->detailLabel->text().toStdString()
                               : "");
    // The step writes its numbers shortest with a point, as the server keeps them.
    EXPECT_EQ(rules->cell(2)->detailLabel->text().toStdString(), "20.0 km/h - 80.0 km/h");
}

// A geofence rule: a unit, the geofences kind, two geofences checked (by a click and by Space;
// save shows with the first), the outside, Ctrl+S, the name and YES. The rule names both
// geofences and watches the outside of them.
TEST_F(NotificationRulesEndToEndTest, ANewGeofenceRuleTakesTheGeofencesCheckedInItsStep)
{
    signIn();
    if (tabIndex(TabContentType::notifications) < 0)
        GTEST_SKIP() << "this configuration has no notifications tab";
    auto rules = openRules();
    ASSERT_TRUE(rules);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rules->headerView->addNotificationButton->isVisible(); }, 10000));
    QTest::mouseClick(rules->headerView->addNotificationButton, Qt::LeftButton);
    auto units = waitForTop<NotificationsItemsListViewController>(
        [](auto& step) { return step.rows()->size() > 3 && !step.loadingView->isVisible(); });
    ASSERT_TRUE(units);
    const auto unit = (*units->rows())[0].item.id;
    QTest::mouseClick(units->tableView->cellForRow({0, 0}), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (*units->rows())[0].isSelected; }, 5000));
    QTest::mouseClick(wizard()->nextButton, Qt::LeftButton);
    auto kinds = waitForTop<SingleSelectionListViewController>([](auto& step) { return !step.values().empty(); });
    ASSERT_TRUE(kinds);
    ASSERT_TRUE(QTest::qWaitFor([&] { return kinds->tableView->cellForRow({0, 2}) != nullptr; }, 5000));
    QTest::mouseClick(kinds->tableView->cellForRow({0, 2}), Qt::LeftButton);
    QTest::mouseClick(wizard()->nextButton, Qt::LeftButton);

    auto step = waitForTop<NotificationGeofencesViewController>(
        [](auto& shown) {
            return shown.tableView && shown.tableView->numberOfRows(0) == 8 && !shown.loadingView->isVisible();
        },
        60000);
    ASSERT_TRUE(step);
    EXPECT_FALSE(wizard()->nextButton->isEnabled()) << "nothing checked yet";
    QTest::mouseClick(step->tableView->viewport(), Qt::LeftButton, {},
                      step->tableView->cellForRow({0, 1})->geometry().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return wizard()->nextButton->isEnabled(); }, 5000));
    step->tableView->setFocus(Qt::OtherFocusReason);
    step->tableView->setCurrentRow({0, 4});
    QTest::keyClick(step->tableView, Qt::Key_Space);
    QTest::mouseClick(step->segmentedControl->buttons()[1], Qt::LeftButton);
    const std::string keys = step->output->chosenKeys();
    EXPECT_EQ(std::count(keys.begin(), keys.end(), ','), 1) << keys;
    activateShown();
    shoot("notification-new-geofence-rule-1280x800.png", {1280, 800});

    QTest::keyClick(step->tableView, Qt::Key_S, Qt::ControlModifier);
    auto prompt = waitForPresented<TextInputAlertController>(*step);
    ASSERT_TRUE(prompt);
    QTest::keyClicks(prompt->textField(), QStringLiteral("Both gates"));
    QTest::mouseClick(prompt->alertController->button(*prompt->confirmAction()), Qt::LeftButton);
    std::shared_ptr<AlertController> question;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            question = std::dynamic_pointer_cast<AlertController>(step->presentedViewController());
            return question && question->title() == QStringLiteral("Register events?");
        },
        10000));
    QTest::mouseClick(question->button(*question->actions()[1]), Qt::LeftButton);
    question.reset();
    step.reset();
    rules = waitForTop<NotificationSettingsViewController>(
        [](auto& screen) {
            return names(screen) == std::vector<std::string>{"Alarm 10", "Both gates", "Geofence exit", "Speeding"};
        },
        60000);
    ASSERT_TRUE(rules) << "the rules list, with the new rule";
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
