// The geofence step of a rule as a user reaches it, against the simulated fleet: the rules
// screen, the geofence rule's editor, its settings row. A failed search of the geofences leaves
// the rule as it was; then the rule's geofence shows checked on top on the outside segment, two
// more are picked by mouse and keys, the inside chosen, and the saved rule keeps them.
#include "AppEndToEndFixture.hpp"

#include "Commons/Views/CustomSegmentedControl.hpp"
#include "Commons/Views/ResultView.hpp"
#include "Commons/Views/TableView.hpp"
#include "Notifications/EditNotificationModule.hpp"
#include "Notifications/Views/EditNotificationViewController.hpp"
#include "Notifications/Views/NotificationGeofencesViewController.hpp"
#include "Notifications/Views/NotificationRuleCell.hpp"
#include "Notifications/Views/NotificationSettingsViewController.hpp"
#include "Notifications/Views/NotificationsViewController.hpp"

#include <QAbstractButton>

namespace fleet::test {
namespace {

class NotificationGeofenceStepEndToEndTest : public AppEndToEndTest {
protected:
    std::shared_ptr<NotificationSettingsViewController> rules() const
    {
        return topAs<NotificationSettingsViewController>();
    }
    std::shared_ptr<EditNotificationViewController> editor() const { return topAs<EditNotificationViewController>(); }
    std::shared_ptr<NotificationGeofencesViewController> step() const
    {
        return topAs<NotificationGeofencesViewController>();
    }
    bool openRules()
    {
        if (!openTab(TabContentType::notifications))
            return false;
        auto* button =
            tabAs<NotificationsViewController>(TabContentType::notifications)->headerView->notificationSettingsButton;
        if (!click(button))
            return false;
        const bool shown = QTest::qWaitFor(
            [&] { return rules() && rules()->notifications().size() == 3 && !rules()->loadingView->isVisible(); },
            longWait);
        EXPECT_TRUE(shown) << "the rules did not show";
        return shown;
    }
    // The geofence step once its search answered (or failed).
    bool openStep()
    {
        if (!clickRow(*editor()->tableView, {2, 1}))
            return false;
        const bool shown = QTest::qWaitFor(
            [&] {
                return step() && step()->isViewLoaded() && step()->view()->isVisible() && step()->loadingView &&
                       !step()->loadingView->isVisible();
            },
            longWait);
        EXPECT_TRUE(shown) << "the geofence step did not open";
        settle();
        activate();
        return shown;
    }
    std::vector<std::string> shownNames() const
    {
        std::vector<std::string> names;
        for (int row = 0; row < step()->tableView->numberOfRows(0); ++row)
            names.push_back(step()->shownName(static_cast<std::size_t>(row)));
        return names;
    }
};

TEST_F(NotificationGeofenceStepEndToEndTest, TheRulesGeofencesArePickedByMouseAndKeysAndAFailedSearchKeepsThem)
{
    signIn();
    if (tabIndex(TabContentType::notifications) < 0)
        GTEST_SKIP() << "this configuration has no notifications tab";
    ASSERT_TRUE(openRules());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rules()->cell(1) != nullptr; }, longWait));
    ASSERT_EQ(rules()->notifications()[1].name, "Geofence exit");
    ASSERT_TRUE(click(rules()->cell(1)->titleLabel));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor() && editor()->output && editor()->cell({2, 1}); }, longWait));
    settle();
    const std::weak_ptr<EditNotificationViewController> opened = editor();
    const Json before = editor()->output->notification().controlTypeParams;
    ASSERT_EQ(before.value("geozone_ids", ""), "1000_1");

    // The search fails once: the step stays empty with the message; back changes nothing.
    ASSERT_TRUE(control("/sim/fault", R"({"op": "core/search_items", "kind": "fail"})"));
    ASSERT_TRUE(clickRow(*editor()->tableView, {2, 1}));
    QPointer<ResultView> banner;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            banner = step() && step()->isViewLoaded() ? step()->view()->findChild<ResultView*>() : nullptr;
            return banner && banner->titleLabel && !banner->titleLabel->text().isEmpty();
        },
        longWait))
        << "the failed search shows its message";
    // For the picture: the banner once it slid out from under the header.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !banner || banner->y() >= HeaderView::headerHeight; }, 3000))
        << "the banner slides out from under the header";
    shoot("notification-geofence-step-failed-1280x800.png", {1280, 800});
    simControl("DELETE", "/sim/fault");
    EXPECT_EQ(step()->tableView->numberOfRows(0), 0);
    settle();
    activate();
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor() && editor() == opened.lock(); }, longWait));
    EXPECT_EQ(editor()->output->notification().controlTypeParams, before) << "the rule keeps its geofences";

    // Loaded: the rule's geofence checked on top, the outside segment.
    ASSERT_TRUE(openStep());
    ASSERT_TRUE(QTest::qWaitFor([&] { return step()->tableView->numberOfRows(0) == 8; }, longWait));
    EXPECT_EQ(shownNames().front(), "Zone 01");
    EXPECT_TRUE(step()->output->rows()[step()->output->shown()[0]].isSelected);
    EXPECT_EQ(step()->segmentedControl->selectedIndex(), 1) << "\"type\" \"1\" is the outside";
    EXPECT_FALSE(step()->headerView->saveButton->isVisible()) << "an existing rule has no save";

    // Ctrl+F and a search; a click checks one, Space another; the inside by its segment.
    press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(step()->searchBar->textField()->hasFocus());
    type(QStringLiteral("zone 0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return step()->tableView->numberOfRows(0) == 8; }, longWait));
    type(QStringLiteral("3"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownNames() == std::vector<std::string>{"Zone 03"}; }, longWait));
    ASSERT_TRUE(clickRow(*step()->tableView, {0, 0}));
    ASSERT_TRUE(clearField(step()->searchBar->textField()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return step()->tableView->numberOfRows(0) == 8; }, longWait));
    EXPECT_EQ(shownNames()[1], "Zone 03") << "the new check joins the checked on top";
    ASSERT_TRUE(keyToRow(*step()->tableView, {0, 7}));
    const std::string last = shownNames()[7];
    press(Qt::Key_Space);
    ASSERT_TRUE(click(step()->segmentedControl->buttons()[0]));
    shoot("notification-geofence-step-1280x800.png", {1280, 800});

    // Escape hands the choice to the editor; its save keeps it on the server.
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor() && editor() == opened.lock(); }, longWait));
    const Json chosen = editor()->output->notification().controlTypeParams;
    EXPECT_EQ(chosen.value("type", ""), "0");
    const std::string ids = chosen.value("geozone_ids", "");
    EXPECT_EQ(ids.rfind("1000_1,1000_3,", 0), 0u) << ids;
    EXPECT_EQ(std::count(ids.begin(), ids.end(), ','), 2) << ids << " (" << last << ")";
    activate();
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor(); }, longWait));
    const auto logged = simControl("GET", "/sim/requests?op=resource/update_notification");
    ASSERT_TRUE(logged && logged->contains("requests") && !(*logged)["requests"].empty());
    const Json& sent = (*logged)["requests"].back();
    const Json& params = sent.contains("params") ? sent["params"] : sent;
    EXPECT_EQ(params["trg"]["p"].value("geozone_ids", ""), ids);
    EXPECT_EQ(params["trg"]["p"].value("type", ""), "0");
}

} // namespace
} // namespace fleet::test
