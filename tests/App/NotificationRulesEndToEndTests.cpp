// The notification rules screen against the simulated fleet server: reached from the
// notifications tab's header, it lists the account's rules, switches them by mouse and by keys,
// puts a refused switch back with the server's error, and goes back by Escape. A rule opens
// the rule editor, which renames it, registers its events, saves and deletes it.
#include "AppEndToEndFixture.hpp"

#include "Commons/Views/RightDetailTableViewCell.hpp"
#include "Commons/Views/TextInputAlertController.hpp"
#include "Notifications/Views/EditNotificationCells.hpp"
#include "Notifications/Views/EditNotificationViewController.hpp"
#include "Notifications/Views/NotificationRuleCell.hpp"
#include "Notifications/Views/NotificationSettingsViewController.hpp"
#include "Notifications/Views/NotificationsItemsListViewController.hpp"
#include "Notifications/Views/NotificationsViewController.hpp"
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
    // The editor edits these kinds; the steps that create a rule are not built yet.
    EXPECT_TRUE(rules->cell(0)->editIconImageView->isVisible());
    EXPECT_FALSE(rules->headerView->addNotificationButton->isVisible());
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

} // namespace
} // namespace fleet::test
