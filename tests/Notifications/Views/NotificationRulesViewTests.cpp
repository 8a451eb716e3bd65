// The rules screen's row offscreen: what configure() sets never reaches the list, a click does,
// once, and a reused row keeps nothing of the rule before.
#include "Commons/Views/ViewsTestSupport.hpp"

#include "Notifications/Views/NotificationRuleCell.hpp"
#include "Notifications/Views/NotificationSettingsViewController.hpp"
#include "Platform/Localization.hpp"
#include "WindowInput.hpp"

#include <QTest>

#include <gtest/gtest.h>

namespace fleet {
namespace {

TEST(NotificationRuleRow, ShowsWhatItIsGivenAndTellsOnlyTheUsersFlips)
{
    test::setUpViews();
    const Localization texts(Localization::defaultStringsFolder(), "en");
    NotificationRuleCell cell(texts);
    cell.resize(390, NotificationRuleCell::rowHeight);
    cell.show();
    std::vector<bool> told;
    // Keeps the told states in order, so a later comparison shows both the value and that it was
    // told once.
    cell.enableDidChange = [&](NotificationRuleCell&, bool on) { told.push_back(on); };

    cell.configure("Speeding", std::string("0 km/h - 90 km/h"), true, true, true);
    // The call before fills the detail and turns everything on, so that this one has something to
    // clear. A row that skipped its nullopt or false arguments would keep the speed range or the
    // switch of the first rule.
    cell.configure("Alarm", std::nullopt, false, false, false);
    EXPECT_TRUE(told.empty()) << "a state from the list is not a change";
    EXPECT_EQ(cell.titleLabel->text(), "Alarm");
    EXPECT_EQ(cell.detailLabel->text(), "") << "nothing of the rule before stays";
    EXPECT_FALSE(cell.enableSwitch->isOn()) << "a hidden switch still holds its state";
    EXPECT_FALSE(cell.enableSwitch->isVisibleTo(&cell));
    EXPECT_FALSE(cell.editIconImageView->isVisibleTo(&cell));

    cell.configure("Alarm", std::nullopt, false, true, true);
    ASSERT_TRUE(test::click(cell.enableSwitch));
    EXPECT_EQ(told, (std::vector<bool>{true}));
    EXPECT_TRUE(cell.enableSwitch->isOn());

    // Without a listener a flip changes the switch alone.
    cell.enableDidChange = nullptr;
    // The switch was on after the click before, so this flip turns it off. With the callback
    // empty, the row has to check it before calling.
    ASSERT_TRUE(test::click(cell.enableSwitch));
    EXPECT_FALSE(cell.enableSwitch->isOn());
}

// With the default flags of 0 the rule counts as switched on; passing notificationDisabledFlag
// gives one that is off.
UnitNotification ruleNamed(const char* name, UnitNotification::ControlType type, std::int64_t flags = 0)
{
    UnitNotification rule(1000, type);
    rule.name = name;
    rule.flags = flags;
    return rule;
}

// The screen without a presenter: what its rows show follows the rights it was told of.
TEST(NotificationRulesScreen, RowsShowTheirSwitchesOnlyOnceTheRightsAllowAndARefusalPutsOneBack)
{
    test::setUpViews();
    const Localization texts(Localization::defaultStringsFolder(), "en");
    NotificationSettingsViewDependencies dependencies;
    // The features alone do not bring the switches out: notifications are on here, yet the rows
    // stay without switches until setAccessible(true).
    dependencies.features = [] {
        return std::optional<Features>(Features{false, {{FeatureServiceRepresentation::notifications, true}}});
    };
    auto screen = std::make_shared<NotificationSettingsViewController>(texts, std::move(dependencies));
    screen->setupInitialState();
    screen->view()->resize(600, 400);
    screen->view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen->view()));

    // Gives one entry for each rule. A row that has no cell yet counts as false, because the &&
    // stops before the null cell is used.
    const auto switchesShown = [&] {
        std::vector<bool> shown;
        for (std::size_t row = 0; row < screen->notifications().size(); ++row)
            shown.push_back(screen->cell(row) && screen->cell(row)->enableSwitch->isVisibleTo(screen->cell(row)));
        return shown;
    };
    screen->showNotifications({ruleNamed("Alarm", UnitNotification::ControlType::alarm, notificationDisabledFlag),
                               ruleNamed("Speeding", UnitNotification::ControlType::speed)});
    // Runs the event loop for a moment so that the rows get their cells; the checks below
    // dereference cell(0) and cell(1).
    QTest::qWait(50);
    EXPECT_EQ(switchesShown(), (std::vector<bool>{false, false})) << "nothing may change before the rights are known";
    EXPECT_FALSE(screen->cell(0)->enableSwitch->isOn()) << "a switched-off rule shows off";
    EXPECT_TRUE(screen->cell(1)->editIconImageView->isVisibleTo(screen->cell(1)));

    screen->setAccessible(true);
    // Rows already drawn gain their switches at once, with no new list and no wait.
    EXPECT_EQ(switchesShown(), (std::vector<bool>{true, true}));
    screen->setAccessible(false);
    // Hands the screen its own list again, so that the rows are drawn anew under the withdrawn
    // right.
    screen->showNotifications(screen->notifications());
    QTest::qWait(50);
    EXPECT_EQ(switchesShown(), (std::vector<bool>{false, false})) << "rows drawn after the right went show no switch";
    EXPECT_FALSE(screen->headerView->addNotificationButton->isVisibleTo(screen->headerView));

    screen->setAccessible(true);
    // The second rule has no flags and so starts on. The click turns its switch off without
    // waiting for an answer, and setNotificationEnabled(1, true) then puts it back as a refusal
    // would.
    ASSERT_TRUE(test::click(screen->cell(1)->enableSwitch));
    EXPECT_FALSE(screen->cell(1)->enableSwitch->isOn());
    screen->setNotificationEnabled(1, true);
    QTest::qWait(50);
    EXPECT_TRUE(screen->cell(1)->enableSwitch->isOn());
}

} // namespace
} // namespace fleet
