// The notification rules screen against the simulated fleet server: reached from the
// notifications tab's header, it lists the account's rules, switches them by mouse and by keys,
// puts a refused switch back with the server's error, and goes back by Escape.
#include "AppEndToEndFixture.hpp"

#include "Notifications/Views/NotificationRuleCell.hpp"
#include "Notifications/Views/NotificationSettingsViewController.hpp"
#include "Notifications/Views/NotificationsViewController.hpp"
#include "Session/AppInfo.hpp"

namespace fleet::test {
namespace {

class NotificationRulesEndToEndTest : public AppEndToEndTest {
protected:
    // The tab, its first load done, then its header's rules button.
    std::shared_ptr<NotificationSettingsViewController> openRules()
    {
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
                return rules && rules->notifications().size() == 3 && !rules->loadingView->isVisible();
            },
            20000));
        return rules;
    }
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
    // The editor is not built yet: no pencil, and no add button.
    EXPECT_FALSE(rules->cell(0)->editIconImageView->isVisible());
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

} // namespace
} // namespace fleet::test
