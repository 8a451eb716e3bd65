#include "SessionTestSupport.hpp"

#include "Platform/UserDefaults.hpp"
#include "Session/Session.hpp"

#include <gtest/gtest.h>

#include <mutex>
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
        result.loadDstTimeIntervals = [this](double time, std::int64_t timeZone) { dst.loadDstTimeIntervals(time, timeZone); };
        result.analytics = &analytics;
        result.now = [this] { return clock; };
        result.deviceGmtOffset = [] { return 3600.0; };
        result.setTimeZoneOffset = [this](double value) { offset = value; };
        return result;
    }

    TemporaryFolder folder;
    std::shared_ptr<UserDefaults> defaults;
    std::unique_ptr<ConfigManager> hosted;
    std::unique_ptr<ConfigManager> local;
    RecordingDst dst;
    RecordingAnalytics analytics;
    double clock = 1'000'000;
    std::optional<double> offset;
};

} // namespace

TEST_F(SessionTest, FillsFromTheReplyFieldByFieldAndClearsCompletely)
{
    Session session(services(*hosted));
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
    EXPECT_EQ(offset, 10800);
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
    EXPECT_EQ(offset, 10800);
    EXPECT_EQ(hosted->sdkUrl(), "https://hst.example");

    clock += 86'401;
    ASSERT_TRUE(session.fill(signInReply()));
    EXPECT_EQ(analytics.properties[analyticsUserProperty::visits], "1_3_days");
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
        int posted = 0;
        auto token = session.timeZoneOffsetChanged.connect([&] { ++posted; });
        session.updateTimeZone(Json{{"tz", c.tz}});
        EXPECT_EQ(session.timeZoneValue(), c.value.value_or(0));
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(posted, 1);
    }
    Session session(services(*hosted));
    session.updateTimeZone(Json{{"user", {{"prp", {{"tz", "-18000"}}}}}});
    EXPECT_EQ(session.timeZoneValue(), -18000);
    EXPECT_EQ(offset, -18000);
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
    session.updateVersions(reply);
    EXPECT_EQ(session.localVersion(), LocalVersion::local("local_1904", false));
    reply["local_version"] = "local_2204";
    session.updateVersions(reply);
    EXPECT_EQ(session.localVersion(), LocalVersion::local("local_2204", true));

    Session hostedSession(services(*hosted));
    hostedSession.updateVersions(reply);
    EXPECT_EQ(hostedSession.localVersion(), std::nullopt);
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
    EXPECT_EQ(offset, -18000);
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
