// The received notifications against the simulated fleet server: the notifications tab's first
// load stores the account's messages, and a message that a later poll brings shows on the
// desktop and opens on its type.
#include "AppEndToEndFixture.hpp"

#include "Platform/HttpClient.hpp"
#include "Session/AppInfo.hpp"

#include <set>

namespace fleet::test {
namespace {

class NotificationsEndToEndTest : public AppEndToEndTest {
protected:
    std::vector<Object> storedMessages() const
    {
        auto store = services->pushStorage()->openStore();
        return store ? store->objects(RlmXJNotification::className) : std::vector<Object>{};
    }
    // Has the server raise a message of a rule now, for the next poll.
    void raise(int rule, std::int64_t unit)
    {
        std::atomic<bool> raised{false};
        HttpRequest request;
        request.method = "POST";
        request.url = server.baseUrl() + "/sim/notify";
        request.body = Json{{"rule", rule}, {"unit", unit}}.dump();
        auto call = services->httpClient()->send(request, [&](HttpResult result) { raised = result.isSuccess(); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return raised.load(); }, 5000));
    }
};

TEST_F(NotificationsEndToEndTest, TheTabLoadsTheAccountsMessagesAndAPolledOneOpensOnItsType)
{
    signIn();
    const int notifications = tabIndex(TabContentType::notifications);
    if (notifications < 0)
        GTEST_SKIP() << "this configuration has no notifications tab";
    EXPECT_TRUE(storedMessages().empty()) << "nothing is loaded before the tab is shown";

    // The first showing of the tab loads the last messages of each of the account's three rules.
    QTest::mouseClick(mainTabs()->tabBar()->buttons()[notifications], Qt::LeftButton);
    const std::int64_t userId = services->session().user()->id;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return services->appInfo().lastNotificationsLoadTime(userId).has_value(); }, 20000))
        << "the load did not end";
    // Three rules' last 200 each, trimmed to the newest 200 right after.
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedMessages().size() == 200; }, 5000)) << storedMessages().size();
    std::set<std::string> names;
    for (const auto& message : storedMessages()) {
        names.insert(message["name"].get<std::string>());
        EXPECT_EQ(message["userId"], userId);
    }
    EXPECT_EQ(names, (std::set<std::string>{"Alarm 10", "Geofence exit", "Speeding"}));
    EXPECT_TRUE(notifier.shown.empty()) << "loaded messages never show on the desktop";
    activate();
    shoot("notifications-loaded-1280x800.png", {1280, 800});

    // Away on another tab, a new message of the poll shows once on the desktop with the
    // user's ringtone from the app's own sound folder.
    const int map = tabIndex(TabContentType::map);
    ASSERT_GE(map, 0);
    QTest::mouseClick(mainTabs()->tabBar()->buttons()[map], Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainTabs()->selectedIndex() == map; }, 5000));
    const auto before = storedMessages().size();
    raise(2, 3005);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notifier.shown.empty(); }, 10000)) << "no desktop notification";
    QTest::qWait(1500); // a poll or two more
    ASSERT_EQ(notifier.shown.size(), 1u);
    EXPECT_EQ(notifier.shown[0].rfind("Geofence exit: ", 0), 0u) << notifier.shown[0];
    EXPECT_NE(notifier.shown[0].find("left the depot"), std::string::npos) << notifier.shown[0];
    EXPECT_EQ(notifier.sounds[0], "arpeggio.wav");
    EXPECT_EQ(storedMessages().size(), before + 1);

    // Its click opens the notifications tab on the message's type.
    notifier.activate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainTabs()->selectedIndex() == notifications; }, 10000));
    auto placeholder = std::dynamic_pointer_cast<PlaceholderViewController>(mainTabs()->selectedViewController());
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->status().toStdString(), "Geofence exit");
    activate();
    shoot("notification-opened-1280x800.png", {1280, 800});

    // With the switch off in the settings nothing more shows.
    services->appInfo().setNotificationsEnabledInAppSettings(false);
    raise(1, 3006);
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedMessages().size() == before + 2; }, 10000));
    QTest::qWait(500);
    EXPECT_EQ(notifier.shown.size(), 1u);
}

} // namespace
} // namespace fleet::test
