#include "SignInFixture.hpp"

using namespace fleet;
using namespace fleet::test;

namespace {

constexpr double blockOf1604 = 1583020800; // 2020-03-01 00:00:00 GMT

// An on-premise build whose server runs the 1604 family.
class VersionGateTest : public SignInFixture {
protected:
    VersionGateTest() : SignInFixture({{"is_local", true}}) {}

    void serveTime(double serverTime, const std::string& eid = "gate-eid")
    {
        auto answer = reply(eid);
        answer["wsdk_version"] = "2.0.50";
        answer["tm"] = serverTime;
        server.script("token/login", {ScriptedReply::json(answer)});
        server.script("core/use_auth_hash", {ScriptedReply::json(answer)});
    }

    LoginManagerError gateError(const std::optional<LoginError>& error)
    {
        EXPECT_TRUE(error && std::holds_alternative<LoginManagerError>(*error));
        return error ? std::get<LoginManagerError>(*error) : LoginManagerError::signInAlreadyRunning;
    }
};

} // namespace

TEST_F(VersionGateTest, RefusedServerIsLoggedOutWithItsTokenDeleted)
{
    keychain->save(anna);
    server.script("core/batch", {ScriptedReply::json(Json::array({Json::object(), Json::object()}))});
    server.script("user/update_mobile_app", {ScriptedReply::json(Json::object())});
    serveTime(blockOf1604);
    EXPECT_EQ(gateError(signIn(anna)), LoginManagerError::unsupportedLocalVersion);

    EXPECT_EQ(recordingAnalytics.recordedEvents(), std::vector<std::string>{"Local_block:https://own.example"});
    const auto reports = cloud.recorded();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].kind, ServerVersionReport::Kind::block);
    EXPECT_EQ(reports[0].server, "https://own.example");
    EXPECT_EQ(reports[0].reason, "Now (2020-03-01 00:00:00 +0000) is greater than start date (2020-03-01 00:00:00 "
                                 "+0000) unsupported local version.");
    // The server session the refused sign-in opened is closed, deleting the token.
    const auto batches = server.requests("core/batch");
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].rawQuery, "sid=gate-eid&svc=core%2Fbatch");
    EXPECT_EQ(batches[0].params,
              (Json{{"params",
                     {{{"svc", "token/update"}, {"params", {{"h", "sign-in-token-1"}, {"callMode", "delete"}}}},
                      {{"svc", "core/logout"}, {"params", Json::object()}}}},
                    {"flags", 1}}));
    EXPECT_EQ(keychain->currentUser(), std::nullopt);
    EXPECT_EQ(keychain->users()[0].token, "");
    EXPECT_EQ(session->sessionId(), std::nullopt);
    for (const auto& event : log.events())
        EXPECT_EQ(event.rfind("didLogin", 0), std::string::npos);

    // A second refusal is logged again but reported only once.
    EXPECT_EQ(gateError(signIn(anna)), LoginManagerError::unsupportedLocalVersion);
    EXPECT_EQ(recordingAnalytics.recordedEvents().size(), 2u);
    EXPECT_EQ(cloud.recorded().size(), 1u);
}

TEST_F(VersionGateTest, SoonUnsupportedServerIsWarnedOncePerDay)
{
    // One second before the block date the session is set up, with the warning.
    serveTime(blockOf1604 - 1);
    EXPECT_EQ(gateError(signIn(anna)), LoginManagerError::unsupportedSoonLocalVersion);
    EXPECT_EQ(session->sessionId(), "gate-eid");
    EXPECT_EQ(keychain->currentUser(), anna);
    EXPECT_EQ(defaults->number(server.baseUrl() + "_anna"), blockOf1604 - 1);
    EXPECT_EQ(defaults->string(Session::localBaseUrlKey), "https://own.example");
    EXPECT_EQ(recordingAnalytics.recordedEvents(), std::vector<std::string>{"Local_alert:https://own.example"});
    ASSERT_EQ(cloud.recorded().size(), 1u);
    EXPECT_EQ(cloud.recorded()[0].kind, ServerVersionReport::Kind::alert);
}

TEST_F(VersionGateTest, WarningComesAgainOnlyAfterADayOfServerTime)
{
    const double first = blockOf1604 - 3 * 86400;
    const struct {
        double serverTime;
        bool warned;
    } cases[] = {{first, true}, {first + 86399, false}, {first + 86400, true}, {first + 86400 + 10, false}};
    int eid = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serverTime - first);
        serveTime(c.serverTime, "eid-" + std::to_string(++eid));
        const auto error = signIn(anna);
        if (c.warned)
            EXPECT_EQ(gateError(error), LoginManagerError::unsupportedSoonLocalVersion);
        else
            EXPECT_EQ(error, std::nullopt);
    }
    EXPECT_EQ(recordingAnalytics.recordedEvents().size(), 2u);
    EXPECT_EQ(cloud.recorded().size(), 1u); // the first warning ever for that server
}

TEST_F(VersionGateTest, HashSignInIsNeverGated)
{
    serveTime(blockOf1604 + 86400 * 400);
    Outcome outcome(&log);
    login->login(std::string("hash"), false, outcome.handler());
    EXPECT_EQ(outcome.wait(), std::nullopt);
    EXPECT_TRUE(cloud.recorded().empty());
    EXPECT_TRUE(recordingAnalytics.recordedEvents().empty());
    EXPECT_EQ(session->sessionId(), "gate-eid");
}

TEST_F(VersionGateTest, WhiteLabelBuildIsNeverGated)
{
    reconfigure({{"is_local", true}, {"is_whitelabel", true}});
    serveTime(blockOf1604 + 86400);
    EXPECT_EQ(signIn(anna), std::nullopt);
    EXPECT_TRUE(cloud.recorded().empty());
}
