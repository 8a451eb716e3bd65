/*
 * Tests a settings object that reads through a stored defaults file and the signed-in user. The
 * fixture shares one store and one session with it, so a test can plant raw values in the store,
 * or sign users in and out, and see what the same object reads next. The cases cover fallbacks for
 * absent or mistyped values, survival in the file, keys and load times kept apart by user, and
 * when a permission change is announced or registers the device.
 */
#include "Session/AppInfo.hpp"

#include "Platform/UserDefaults.hpp"
#include "Session/Session.hpp"
#include "SessionTestSupport.hpp"

#include <gtest/gtest.h>

using namespace fleet;
using namespace fleet::test;

namespace {

// The id is the one part that varies; it ends up as the suffix of the per-user keys.
Json signInReply(std::int64_t userId)
{
    return {{"eid", "e1"}, {"classes", Json::object()}, {"user", {{"id", userId}, {"nm", "anna"}}}};
}

// Member order matters: the store needs the folder's path, and appInfo needs the store, the
// session and the counter, so each is declared after what it uses.
class AppInfoTest : public ::testing::Test {
protected:
    AppInfoTest() : defaults(folder.path / "defaults.json") {}

    // A failed ASSERT leaves this helper only, and the test would go on with the former user.
    void signIn(std::int64_t userId) { ASSERT_TRUE(session.fill(signInReply(userId))); }

    SessionFolder folder;
    UserDefaults defaults;
    Session session;
    int registrations = 0;
    // "HH" is the hour format used when none is stored. The callback counts how often registration
    // is asked for.
    AppInfo appInfo{defaults, session, "HH", [this] { ++registrations; }};
};

} // namespace

TEST_F(AppInfoTest, AbsentAndDamagedValuesReadAsTheirDefaults)
{
    EXPECT_EQ(appInfo.hourTimeFormat(), "HH");
    EXPECT_TRUE(appInfo.canAutomaticallyChangeSettingsOnMap());
    EXPECT_TRUE(appInfo.isNotificationsEnabledInAppSettings());
    EXPECT_FALSE(appInfo.isNotificationsInHistoryEnabled());
    EXPECT_EQ(appInfo.lastInfoTabState(), 1);
    EXPECT_EQ(appInfo.workingListTabIndex(), 0);
    EXPECT_EQ(appInfo.lastInfoTabIndex(), 0);
    EXPECT_FALSE(appInfo.isZoomButtonsShown());
    EXPECT_EQ(appInfo.localBaseUrl(), std::nullopt);
    EXPECT_EQ(appInfo.fcmToken(), std::nullopt);
    EXPECT_EQ(appInfo.lastNotificationsLoadTime(), std::nullopt);
    EXPECT_FALSE(appInfo.isUnsupportedSoonShown("https://own.example.com"));

    // Values of another type than the one each member reads.
    defaults.set(AppInfo::hourTimeFormatKey, 12);
    defaults.set(AppInfo::lastInfoTabStateKey, "two");
    // A fraction is not cut down to 1; the index reads as its default, 0.
    defaults.set(AppInfo::workingListTabIndexKey, 1.5);
    defaults.set(AppInfo::zoomButtonsKey, "yes");
    // A number is not taken for a boolean. Read as false, 0 would switch notifications off, but
    // the default, true, stands.
    defaults.set(AppInfo::notificationsInAppSettingsKey, 0);
    defaults.set(AppInfo::localBaseUrlKey, Json::array());
    EXPECT_EQ(appInfo.hourTimeFormat(), "HH");
    EXPECT_EQ(appInfo.lastInfoTabState(), 1);
    EXPECT_EQ(appInfo.workingListTabIndex(), 0);
    EXPECT_FALSE(appInfo.isZoomButtonsShown());
    EXPECT_TRUE(appInfo.isNotificationsEnabledInAppSettings());
    EXPECT_EQ(appInfo.localBaseUrl(), std::nullopt);
}

TEST_F(AppInfoTest, ValuesRoundTripThroughTheFile)
{
    appInfo.setHourTimeFormat("h a");
    appInfo.setLastInfoTabState(3);
    appInfo.setWorkingListTabIndex(1);
    appInfo.setLastInfoTabIndex(2);
    appInfo.setZoomButtonsShown(true);
    appInfo.setNotificationsEnabledInAppSettings(false);
    appInfo.setLocalBaseUrl("https://own.example.com");
    appInfo.markUnsupportedSoonShown("https://own.example.com");
    // Written under its literal key, which pins the name that fcmToken() reads.
    defaults.set("FCM_PUSH_NOTIFICATIONS_TOKEN_KEY", "push-token-1");

    // A second store on the same path sees just what has reached the file, so the setters above
    // must have saved while the first store is still open.
    UserDefaults reopened(folder.path / "defaults.json");
    AppInfo again(reopened, session, "HH");
    EXPECT_EQ(again.hourTimeFormat(), "h a");
    EXPECT_EQ(again.lastInfoTabState(), 3);
    EXPECT_EQ(again.workingListTabIndex(), 1);
    EXPECT_EQ(again.lastInfoTabIndex(), 2);
    EXPECT_TRUE(again.isZoomButtonsShown());
    EXPECT_FALSE(again.isNotificationsEnabledInAppSettings());
    EXPECT_EQ(again.localBaseUrl(), "https://own.example.com");
    EXPECT_EQ(again.fcmToken(), "push-token-1");
    EXPECT_TRUE(again.isUnsupportedSoonShown("https://own.example.com"));
    // Addresses are matched as exact text, so a trailing slash makes another one.
    EXPECT_FALSE(again.isUnsupportedSoonShown("https://own.example.com/"));

    again.setLocalBaseUrl(std::nullopt);
    EXPECT_EQ(again.localBaseUrl(), std::nullopt);
}

TEST_F(AppInfoTest, PerUserKeysFollowTheUserSignedInNow)
{
    // Signed out: the suffix is "0".
    appInfo.setNotificationsInHistoryEnabled(true);
    appInfo.setCanAutomaticallyChangeSettingsOnMap(false);
    EXPECT_EQ(defaults.boolean("notificationsInHistoryKey_0"), true);
    EXPECT_EQ(defaults.boolean("canAutomaticallyChangeSettingsOnMap_0"), false);

    // The map flag too follows the user who signs in after the object was made.
    signIn(42);
    EXPECT_EQ(appInfo.userIdText(), "42");
    // User 42 has nothing stored yet and gets the default; the true saved above belongs to suffix
    // 0 and is found again after the session is cleared.
    EXPECT_FALSE(appInfo.isNotificationsInHistoryEnabled());
    EXPECT_TRUE(appInfo.canAutomaticallyChangeSettingsOnMap());
    appInfo.setCanAutomaticallyChangeSettingsOnMap(false);
    EXPECT_EQ(defaults.boolean("canAutomaticallyChangeSettingsOnMap_42"), false);

    // Signing in over user 42 without clearing first switches the keys as well, so the false
    // stored for 42 is not seen here.
    signIn(7);
    EXPECT_TRUE(appInfo.canAutomaticallyChangeSettingsOnMap());
    session.clear();
    EXPECT_EQ(appInfo.userIdText(), "0");
    EXPECT_TRUE(appInfo.isNotificationsInHistoryEnabled());
}

// All load times share one table keyed by user id, so each write has to leave the other users'
// entries alone.
TEST_F(AppInfoTest, LoadTimesArePerUserAndADamagedTableIsReplaced)
{
    defaults.set(AppInfo::lastNotificationsLoadTimeKey, Json{{"42", "yesterday"}});
    signIn(42);
    EXPECT_EQ(appInfo.lastNotificationsLoadTime(), std::nullopt);
    appInfo.setLastNotificationsLoadTime(1700000000.0);
    EXPECT_EQ(defaults.object(AppInfo::lastNotificationsLoadTimeKey), (Json{{"42", 1700000000.0}}));

    signIn(7);
    EXPECT_EQ(appInfo.lastNotificationsLoadTime(), std::nullopt);
    appInfo.setLastNotificationsLoadTime(1700000500.0);
    EXPECT_EQ(appInfo.lastNotificationsLoadTime(), 1700000500.0);
    // Removes user 7's entry from the table instead of storing an empty value, and keeps the one
    // for 42.
    appInfo.setLastNotificationsLoadTime(std::nullopt);
    EXPECT_EQ(defaults.object(AppInfo::lastNotificationsLoadTimeKey), (Json{{"42", 1700000000.0}}));

    // An array cannot hold entries by user, so the next write drops it and starts a new table with
    // user 7 alone.
    defaults.set(AppInfo::lastNotificationsLoadTimeKey, Json::array({1, 2}));
    appInfo.setLastNotificationsLoadTime(5.0);
    EXPECT_EQ(defaults.object(AppInfo::lastNotificationsLoadTimeKey), (Json{{"7", 5.0}}));
}

TEST_F(AppInfoTest, PermissionChangesAreAnnouncedOnceAndEnablingAlwaysRegisters)
{
    int announcements = 0;
    auto token = appInfo.didUpdateNotificationPermission.connect([&] { ++announcements; });

    appInfo.setRemoteNotificationsEnabled(true);
    appInfo.setRemoteNotificationsEnabled(true);
    EXPECT_EQ(announcements, 1);
    // The second call changes nothing and is not announced, yet it registers again. Switching off,
    // below, is announced but does not register.
    EXPECT_EQ(registrations, 2);
    EXPECT_TRUE(appInfo.isAuthorizedNotifications());

    appInfo.setRemoteNotificationsEnabled(false);
    EXPECT_EQ(announcements, 2);
    EXPECT_EQ(registrations, 2);

    struct Case {
        NotificationAuthorization status;
        bool authorized;
    };
    // Full authorization is the one status that counts as authorized; provisional and ephemeral do
    // not.
    const Case cases[] = {
        {NotificationAuthorization::authorized, true},     {NotificationAuthorization::provisional, false},
        {NotificationAuthorization::ephemeral, false},     {NotificationAuthorization::denied, false},
        {NotificationAuthorization::notDetermined, false},
    };
    for (const auto& c : cases) {
        // Puts the flag at the opposite value first, so that applying the status is a real change
        // in every case. The count is taken after this line, as this call may announce too.
        appInfo.setRemoteNotificationsEnabled(!c.authorized);
        const int before = announcements;
        appInfo.applyNotificationAuthorization(c.status);
        EXPECT_EQ(appInfo.isAuthorizedNotifications(), c.authorized) << static_cast<int>(c.status);
        EXPECT_EQ(announcements, before + 1) << static_cast<int>(c.status);
        appInfo.applyNotificationAuthorization(c.status);
        EXPECT_EQ(announcements, before + 1) << "unchanged value announced again";
    }
}
