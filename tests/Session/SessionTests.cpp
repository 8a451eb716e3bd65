#include "SessionTestSupport.hpp"

#include "Network/ItemUpdate.hpp"
#include "Platform/UserDefaults.hpp"
#include "Session/Session.hpp"
#include "Session/SignInReply.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/PushStorage.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace fleet;
using namespace fleet::test;

namespace {

class RecordingDst final {
public:
    void loadDstTimeIntervals(double time, std::int64_t timeZone) { calls.emplace_back(time, timeZone); }
    std::vector<std::pair<double, std::int64_t>> calls;
};

// A recorded sign-in reply, trimmed to what the session reads.
Json signInReply()
{
    return Json::parse(R"({
        "eid": "0f3a5c-session",
        "tm": 1700000000,
        "wsdk_version": "2.0.216",
        "base_url": "https://hst.example",
        "gis_render": "https://render.example/",
        "classes": {"avl_unit": 2, "avl_resource": 3, "user": 1, "avl_retranslator": 9},
        "au": "anna",
        "user": {"id": 17, "nm": "anna", "cls": 1, "prp": {"tz": "134228528", "m_monu": "[1,2,3,4,5,6,7]"}}
    })");
}

class SessionTest : public ::testing::Test {
protected:
    SessionTest()
        : defaults(std::make_shared<UserDefaults>(folder.path / "defaults.json")),
          hosted(makeConfig(folder, {{"sdk_url", "https://configured.example"}})),
          local(makeConfig(folder, {{"is_local", true}, {"sdk_url", "https://configured.example"}}))
    {
    }

    SessionServices services(ConfigManager& config)
    {
        SessionServices result;
        result.config = &config;
        result.userDefaults = defaults.get();
        result.loadDstTimeIntervals = [this](double time, std::int64_t timeZone) {
            dst.loadDstTimeIntervals(time, timeZone);
        };
        result.analytics = &analytics;
        result.now = [this] { return clock; };
        result.deviceGmtOffset = [] { return 3600.0; };
        return result;
    }

    SessionFolder folder;
    std::shared_ptr<UserDefaults> defaults;
    std::unique_ptr<ConfigManager> hosted;
    std::unique_ptr<ConfigManager> local;
    RecordingDst dst;
    RecordingAnalytics analytics;
    double clock = 1'000'000;
};

} // namespace

TEST_F(SessionTest, FillsFromTheReplyFieldByFieldAndClearsCompletely)
{
    Session session(services(*hosted));
    EXPECT_EQ(session.timeZoneOffset(), 3600) << "the device's offset before a time zone is known";
    int posted = 0;
    auto token = session.timeZoneOffsetChanged.connect([&] { ++posted; });
    ASSERT_TRUE(session.fill(signInReply()));

    EXPECT_EQ(session.sessionId(), "0f3a5c-session");
    ASSERT_TRUE(session.user());
    EXPECT_EQ(session.user()->id, 17);
    EXPECT_EQ(session.user()->name, "anna");
    EXPECT_EQ(session.customProps()["tz"], "134228528");
    EXPECT_EQ(session.classCodeMap(), (std::map<std::int64_t, ItemTypes>{
                                          {1, ItemTypes::user}, {2, ItemTypes::unit}, {3, ItemTypes::resource}}));
    EXPECT_EQ(session.wsdkVersion(), "2.0.216");
    EXPECT_EQ(session.localVersion(), std::nullopt); // hosted builds keep none
    EXPECT_EQ(session.serverTime(), 1700000000);
    EXPECT_EQ(session.timeZoneValue(), 134228528);
    EXPECT_EQ(session.timeZoneOffset(), 10800);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(hosted->sdkUrl(), "https://hst.example");
    EXPECT_EQ(session.gisUrlHelper().gisRenderUrl(), "https://render.example/");
    EXPECT_EQ(dst.calls, (std::vector<std::pair<double, std::int64_t>>{{1700000000, 134228528}}));
    EXPECT_EQ(analytics.userIds, (std::vector<std::string>{"17"}));
    EXPECT_EQ(analytics.properties[analyticsUserProperty::unitListCount], "medium");
    EXPECT_EQ(session.sessionCreationDate(), 1'000'000);
    EXPECT_FALSE(analytics.properties.count(analyticsUserProperty::visits));

    session.clear();
    EXPECT_EQ(session.sessionId(), std::nullopt);
    EXPECT_EQ(session.user(), std::nullopt);
    EXPECT_EQ(session.customProps(), Json::object());
    EXPECT_TRUE(session.classCodeMap().empty());
    EXPECT_EQ(session.wsdkVersion(), "");
    EXPECT_EQ(session.serverTime(), 0);
    EXPECT_EQ(session.timeZoneValue(), 0);
    EXPECT_EQ(session.gisUrlHelper().gisRenderUrl(), GisUrlHelper::builtInAddress(GisServiceType::render));
    // What outlives the session.
    EXPECT_EQ(session.sessionCreationDate(), 1'000'000);
    EXPECT_EQ(session.timeZoneOffset(), 10800);
    EXPECT_EQ(hosted->sdkUrl(), "https://hst.example");

    clock += 86'401;
    ASSERT_TRUE(session.fill(signInReply()));
    EXPECT_EQ(analytics.properties[analyticsUserProperty::visits], "1_3_days");
}

// The record of a reply holds what the sign-in and the session take from it, each read once.
TEST(SignInReplyTest, TheRecordHoldsTheReplysUserCodesTimesVersionsAndZone)
{
    const auto signIn = SignInReply::read(signInReply());
    ASSERT_TRUE(signIn);
    EXPECT_EQ(signIn->sessionId, "0f3a5c-session");
    EXPECT_EQ(signIn->user.id, 17);
    EXPECT_EQ(signIn->userItem.at("nm"), "anna");
    EXPECT_EQ(signIn->customProps.at("m_monu"), "[1,2,3,4,5,6,7]");
    // Unknown class names are left out of the codes.
    EXPECT_EQ(signIn->classCodes, (std::map<std::int64_t, ItemTypes>{
                                      {1, ItemTypes::user}, {2, ItemTypes::unit}, {3, ItemTypes::resource}}));
    EXPECT_EQ(signIn->serverTime, 1700000000);
    EXPECT_EQ(signIn->wsdkVersion, "2.0.216");
    EXPECT_EQ(signIn->localVersion, std::nullopt);
    EXPECT_EQ(signIn->accountName, "anna");

    struct Case {
        const char* what;
        std::function<void(Json&)> edit;
        std::optional<std::int64_t> timeZone;
    };
    const std::vector<Case> cases = {
        {"the user's zone", [](Json&) {}, 134228528},
        {"the reply's own zone first", [](Json& reply) { reply["tz"] = "-3600"; }, -3600},
        {"an unreadable reply zone", [](Json& reply) { reply["tz"] = "east"; }, 134228528},
        {"no zone at all", [](Json& reply) { reply["user"]["prp"].erase("tz"); }, std::nullopt},
    };
    for (const auto& c : cases) {
        auto reply = signInReply();
        c.edit(reply);
        const auto read = SignInReply::read(reply);
        ASSERT_TRUE(read) << c.what;
        EXPECT_EQ(read->timeZone, c.timeZone) << c.what;
    }
}

TEST_F(SessionTest, ReplyMissingWhatASessionNeedsChangesNothing)
{
    Session session(services(*hosted));
    ASSERT_TRUE(session.fill(signInReply()));
    const auto sdkUrl = hosted->sdkUrl();
    for (const char* key : {"eid", "classes", "user"}) {
        SCOPED_TRACE(key);
        auto reply = signInReply();
        reply.erase(key);
        reply["tm"] = 5;
        EXPECT_FALSE(session.fill(reply));
        reply = signInReply();
        reply[key] = key == std::string("eid") ? Json(5) : Json("text");
        EXPECT_FALSE(session.fill(reply));
    }
    auto badCode = signInReply();
    badCode["classes"]["user"] = "1";
    EXPECT_FALSE(session.fill(badCode));
    auto noId = signInReply();
    noId["user"].erase("id");
    EXPECT_FALSE(session.fill(noId));
    EXPECT_EQ(session.serverTime(), 1700000000);
    EXPECT_EQ(session.sessionId(), "0f3a5c-session");
    EXPECT_EQ(hosted->sdkUrl(), sdkUrl);
}

TEST_F(SessionTest, TimeZoneValuesGiveTheirOffsets)
{
    const struct {
        Json tz;
        std::optional<std::int64_t> value;
        double offset;
    } cases[] = {
        {"134228528", 134228528, 10800},
        {"-18000", -18000, -18000},
        {"65536", 65536, 0},
        {"2147483647", 2147483647, 65535},
        {"-2147483648", -2147483648LL, -65536},
        {"+7200", 7200, 7200},
        {"0", 0, 0},
        {"", std::nullopt, 3600},
        {"12a", std::nullopt, 3600},
        {"-", std::nullopt, 3600},
        {7200, std::nullopt, 3600},
        {"99999999999999999999", std::nullopt, 3600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tz.dump());
        Session session(services(*hosted));
        // An offset of another zone before, so a value that does not read shows it is
        // replaced by the device's.
        session.updateTimeZone(Json{{"tz", "7777"}});
        int posted = 0;
        auto token = session.timeZoneOffsetChanged.connect([&] { ++posted; });
        session.updateTimeZone(Json{{"tz", c.tz}});
        EXPECT_EQ(session.timeZoneValue(), c.value.value_or(7777));
        EXPECT_EQ(session.timeZoneOffset(), c.offset);
        EXPECT_EQ(posted, 1);
    }
    Session session(services(*hosted));
    session.updateTimeZone(Json{{"user", {{"prp", {{"tz", "-18000"}}}}}});
    EXPECT_EQ(session.timeZoneValue(), -18000);
    EXPECT_EQ(session.timeZoneOffset(), -18000);
}

TEST_F(SessionTest, ServerAddressFollowsTheBuildKind)
{
    defaults->set(Session::localBaseUrlKey, "https://own.example");
    const struct {
        bool isLocal;
        std::optional<std::string> baseUrl;
        std::string expected;
    } cases[] = {
        {false, "", ""},
        {false, std::nullopt, "https://configured.example"},
        {true, "", "https://own.example"},
        {true, std::nullopt, "https://own.example"},
        {true, "https://reply.example", "https://reply.example"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        auto config = makeConfig(folder, {{"is_local", c.isLocal}, {"sdk_url", "https://configured.example"}});
        Session session(services(*config));
        auto reply = signInReply();
        reply.erase("base_url");
        if (c.baseUrl)
            reply["base_url"] = *c.baseUrl;
        ASSERT_TRUE(session.fill(reply));
        EXPECT_EQ(config->sdkUrl(), c.expected);
    }
}

TEST_F(SessionTest, OnPremiseVersionComesFromTheReply)
{
    Session session(services(*local));
    auto reply = signInReply();
    session.applySignIn(*SignInReply::read(reply));
    EXPECT_EQ(session.localVersion(), LocalVersion::local("local_1904", false));
    reply["local_version"] = "local_2204";
    session.applySignIn(*SignInReply::read(reply));
    EXPECT_EQ(session.localVersion(), LocalVersion::local("local_2204", true));

    Session hostedSession(services(*hosted));
    hostedSession.applySignIn(*SignInReply::read(reply));
    EXPECT_EQ(hostedSession.localVersion(), std::nullopt);
}

UserNotification message(std::int64_t id, std::string header, std::int64_t time, bool isRead = false)
{
    UserNotification notification;
    notification.id = id;
    notification.itemId = 17;
    notification.sequenceNumber = std::to_string(id);
    notification.time = time;
    notification.description = R"({"body":")" + header + R"("})";
    notification.header = std::move(header);
    notification.isRead = isRead;
    return notification;
}

std::vector<bool> readMarks(const std::optional<std::vector<UserNotification>>& notifications)
{
    std::vector<bool> marks;
    for (const auto& notification : notifications.value_or(std::vector<UserNotification>{}))
        marks.push_back(notification.isRead);
    return marks;
}

// The session over the real main store and received-push store files.
class SessionStoresTest : public SessionTest {
protected:
    SessionStoresTest()
        : storage(DataStorage::create(std::filesystem::create_directories(folder.path / "main") ? folder.path / "main"
                                                                                                : folder.path)),
          push(std::make_shared<PushStorage>(PushStorage::makeConfiguration(folder.path)))
    {
        SessionServices given = services(*hosted);
        given.storage = storage;
        given.pushStorage = push;
        session = std::make_unique<Session>(std::move(given));
        storage->setClassCodeMap([this] { return session->classCodeMap(); });
    }
    ~SessionStoresTest() override
    {
        // A write the session queued may still be waiting on the store's queue: it asks for the
        // class codes, which must not reach a session that is gone.
        std::promise<void> drained;
        storage->performOnIOQueue([&](std::shared_ptr<const DataStorage>) { drained.set_value(); });
        drained.get_future().wait();
        storage->setClassCodeMap({});
        session.reset();
    }
    Settings settingsOf(const User& user) const
    {
        Settings::Environment environment;
        environment.sessionUserName = user.name;
        environment.userDefaults = defaults.get();
        return Settings::fromUser(user, environment);
    }
    void change(ItemChange<User>::Kind kind, const User& user)
    {
        session->userDidChange(ItemChange<User>{kind, user, {}, {}});
    }

    std::shared_ptr<DataStorage> storage;
    std::shared_ptr<PushStorage> push;
    std::unique_ptr<Session> session;
};

TEST_F(SessionStoresTest, UserChangesKeepReadMarksAndSyncTheMessagesWithTheReceivedPushStore)
{
    ASSERT_TRUE(session->fill(signInReply()));
    ASSERT_TRUE(push->syncUserNotifications({message(2, "Fuel", 200, true)}, 17));

    // The first delivery takes the read marks the received-push store kept.
    User user = *session->user();
    user.userNotifications = {message(1, "Speed", 100), message(2, "Fuel", 200)};
    change(ItemChange<User>::Kind::initial, user);
    EXPECT_EQ(readMarks(storage->getUserNotificationsSync(17)), (std::vector<bool>{false, true}));
    EXPECT_EQ(readMarks(session->user()->userNotifications), (std::vector<bool>{false, true}));
    EXPECT_EQ(storage->getSettingsSync(17), settingsOf(user));
    EXPECT_EQ(readMarks(push->userNotifications(17)), std::vector<bool>{true}); // written on changes only

    // Two messages the received-push store does not hold: the first of them counts as seen.
    user.userNotifications = {message(2, "Fuel", 200), message(3, "Stop", 300), message(4, "Move", 400)};
    user.customProps["m_ui"] = "0";
    change(ItemChange<User>::Kind::change, user);
    EXPECT_EQ(push->userNotifications(17), user.userNotifications);
    EXPECT_EQ(readMarks(push->userNotifications(17)), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(readMarks(session->user()->userNotifications), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(readMarks(storage->getUserNotificationsSync(17)), (std::vector<bool>{false, true, true, false}));
    EXPECT_EQ(storage->getSettingsSync(17), settingsOf(user));
    EXPECT_FALSE(storage->getSettingsSync(17)->isUnitIcons);

    // Nothing new marks nothing; a message the server dropped leaves the received-push store.
    user.userNotifications = {message(3, "Stop", 300), message(4, "Move", 400)};
    change(ItemChange<User>::Kind::change, user);
    EXPECT_EQ(push->userNotifications(17), user.userNotifications);
    EXPECT_EQ(readMarks(push->userNotifications(17)), (std::vector<bool>{true, false}));

    // Errors, deletions and another user change nothing.
    User other(99);
    other.userNotifications = {message(5, "Other", 500)};
    change(ItemChange<User>::Kind::change, other);
    session->userDidChange(ItemChange<User>{ItemChange<User>::Kind::deleted, std::nullopt, {}, {}});
    EXPECT_EQ(push->userNotifications(99), std::vector<UserNotification>{});
    EXPECT_EQ(session->user()->id, 17);
    EXPECT_EQ(push->userNotifications(17)->size(), 2u);
}

TEST_F(SessionStoresTest, TheObservedUserReachesTheStoresThroughTheWorkQueue)
{
    Json reply = signInReply();
    reply["user"]["usnf"] = {{"1", {{"id", 1}, {"t", 100}, {"h", "Speed"}, {"d", R"({"body":"Speed"})"}}}};
    ASSERT_TRUE(session->fill(reply));
    // The user item is written on the store's queue; the observation starts once it is there.
    std::optional<User> stored;
    for (int i = 0; i < 200 && !storage->getSettingsSync(17); ++i) {
        if (!stored) {
            std::promise<std::optional<User>> read;
            storage->getUser(17, [&](std::optional<User> user) { read.set_value(std::move(user)); });
            stored = read.get_future().get();
            if (stored)
                session->observeUser();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(stored);
    EXPECT_EQ(storage->getSettingsSync(17), settingsOf(*stored));
    EXPECT_EQ(storage->getUserNotificationsSync(17)->size(), 1u);

    // A rename on the server reaches the settings; after `clear` nothing more is handled.
    storage->applyItemUpdates({ItemUpdate{17, Json{{"nm", "anna k"}}}});
    for (int i = 0; i < 200 && storage->getSettingsSync(17)->name != "anna k"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(storage->getSettingsSync(17)->name, "anna k");
    EXPECT_EQ(session->user()->name, "anna k");
    session->clear();
    storage->applyItemUpdates({ItemUpdate{17, Json{{"nm", "later"}}}});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(storage->getSettingsSync(17)->name, "anna k");
}

TEST_F(SessionTest, TimeZoneChangedDuringTheSessionIsApplied)
{
    Session session(services(*hosted));
    ASSERT_TRUE(session.fill(signInReply()));
    int posted = 0;
    auto token = session.timeZoneOffsetChanged.connect([&] { ++posted; });
    dst.calls.clear();

    auto user = *session.user();
    user.customProps["tz"] = "-18000";
    session.userDidChange(user);
    EXPECT_EQ(session.timeZoneValue(), -18000);
    EXPECT_EQ(session.timeZoneOffset(), -18000);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(dst.calls, (std::vector<std::pair<double, std::int64_t>>{{1700000000, -18000}}));
    EXPECT_EQ(session.customProps()["tz"], "-18000");

    // The same value again, or one that does not read, changes nothing.
    session.userDidChange(user);
    user.customProps["tz"] = "soon";
    session.userDidChange(user);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(dst.calls.size(), 1u);

    // A change of another user is not this session's.
    User other(99);
    other.customProps["tz"] = "0";
    session.userDidChange(other);
    EXPECT_EQ(session.user()->id, 17);
    EXPECT_EQ(session.timeZoneValue(), -18000);
}

TEST_F(SessionTest, TheServersTimeNowMovesOnWithTheSteadyClockFromTheLastKnownServerTime)
{
    double steady = 500;
    SessionServices withClock = services(*hosted);
    withClock.steadyNow = [&] { return steady; };
    Session session(withClock);
    EXPECT_EQ(session.serverTimeNow(), 0) << "no server time yet";
    session.setServerTime(1700000000);
    steady += 0.9;
    EXPECT_EQ(session.serverTimeNow(), 1700000000) << "whole seconds only";
    steady += 41.5;
    EXPECT_EQ(session.serverTimeNow(), 1700000042) << "polls that fail leave the clock running";
    EXPECT_EQ(session.serverTime(), 1700000000) << "the last known server time stays as the server said";
    session.setServerTime(1700000040);
    EXPECT_EQ(session.serverTimeNow(), 1700000040) << "a poll's time replaces the estimate";
    session.clear();
    EXPECT_EQ(session.serverTimeNow(), 0);
}

TEST_F(SessionStoresTest, ASecondSignInIsNeverReplacedByTheUserStoredBefore)
{
    ASSERT_TRUE(session->fill(signInReply()));
    session->observeUser();
    for (int i = 0; i < 500 && !storage->getSettingsSync(17); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(storage->getSettingsSync(17)) << "the first sign-in's user is stored and observed";

    // The store is busy when the next sign-in writes its user: the observation asked for at once
    // must not hand back the copy stored before.
    std::promise<void> release;
    std::promise<void> busy;
    storage->performOnIOQueue([&](std::shared_ptr<const DataStorage>) {
        busy.set_value();
        release.get_future().wait();
    });
    busy.get_future().wait();
    Json reply = signInReply();
    reply["user"]["nm"] = "anna k";
    ASSERT_TRUE(session->fill(reply));
    session->observeUser();
    bool sawOlder = false;
    for (int i = 0; i < 30; ++i) {
        sawOlder = sawOlder || session->user()->name != "anna k";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    release.set_value();
    for (int i = 0; i < 500 && storage->getSettingsSync(17)->name != "anna k"; ++i) {
        sawOlder = sawOlder || session->user()->name != "anna k";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(storage->getSettingsSync(17)->name, "anna k") << "the new user is stored and observed";
    EXPECT_FALSE(sawOlder);
    EXPECT_EQ(session->user()->name, "anna k");
}
