// The rules screen's row offscreen: what configure() sets never reaches the list, a click does,
// once, and a reused row keeps nothing of the rule before.
#include "Commons/Views/ViewsTestSupport.hpp"

#include "Notifications/Views/NotificationRuleCell.hpp"
#include "Platform/Localization.hpp"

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
    cell.enableDidChange = [&](NotificationRuleCell&, bool on) { told.push_back(on); };

    cell.configure("Speeding", std::string("0 km/h - 90 km/h"), true, true, true);
    cell.configure("Alarm", std::nullopt, false, false, false);
    EXPECT_TRUE(told.empty()) << "a state from the list is not a change";
    EXPECT_EQ(cell.titleLabel->text(), "Alarm");
    EXPECT_EQ(cell.detailLabel->text(), "") << "nothing of the rule before stays";
    EXPECT_FALSE(cell.enableSwitch->isOn()) << "a hidden switch still holds its state";
    EXPECT_FALSE(cell.enableSwitch->isVisibleTo(&cell));
    EXPECT_FALSE(cell.editIconImageView->isVisibleTo(&cell));

    cell.configure("Alarm", std::nullopt, false, true, true);
    QTest::mouseClick(cell.enableSwitch, Qt::LeftButton);
    EXPECT_EQ(told, (std::vector<bool>{true}));
    EXPECT_TRUE(cell.enableSwitch->isOn());

    // Without a listener a flip changes the switch alone.
    cell.enableDidChange = nullptr;
    QTest::mouseClick(cell.enableSwitch, Qt::LeftButton);
    EXPECT_FALSE(cell.enableSwitch->isOn());
}

} // namespace
} // namespace fleet
