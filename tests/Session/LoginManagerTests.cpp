#include "SignInFixture.hpp"

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <thread>

using namespace fleet;
using namespace fleet::test;

namespace {

class LoginTest : public SignInFixture {
protected:
    LoginTest() { server.script("token/login", {ScriptedReply::json(reply())}); }

    void expectNothingWritten()
    {
        EXPECT_EQ(keychain->currentUser(), std::nullopt);
        EXPECT_TRUE(keychain->users().empty());
        EXPECT_EQ(session->sessionId(), std::nullopt);
        EXPECT_EQ(session->user(), std::nullopt);
        for (const auto& event : log.events())
            EXPECT_EQ(event.rfind("didLogin", 0), std::string::npos) << event;
    }
};

template <class T>
const T* as(const std::optional<LoginError>& error)
{
    return error ? std::get_if<T>(&*error) : nullptr;
}

} // namespace

TEST_F(LoginTest, TokenSignInSendsTheWireFormAndSetsTheSessionUp)
{
    ASSERT_EQ(signIn(anna), std::nullopt);

    const auto requests = server.requests("token/login");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/tolvar/ajax.html");
    EXPECT_EQ(requests[0].rawQuery, "svc=token%2Flogin"); // no session id
    EXPECT_EQ(requests[0].params, (Json{{"token", "sign-in-token-1"},
                                        {"checkService", "tolvar_mobile_client"},
                                        {"appName", "kpxa.com.nexolt.fleet.os12.v451"}}));

    EXPECT_EQ(session->sessionId(), "5a2e9c01-eid");
    EXPECT_EQ(session->user()->id, 17);
    ASSERT_TRUE(features.features());
    EXPECT_TRUE(features.isEnabled(FeatureServiceRepresentation::pushNotifications));
    EXPECT_FALSE(features.isEnabled(FeatureServiceRepresentation::video));
    EXPECT_EQ(keychain->currentUser()->token, "sign-in-token-1");
    EXPECT_EQ(keychain->users(), std::vector<KeychainUser>{anna});
    EXPECT_EQ(log.events(), (std::vector<std::string>{"start 17", "didLogin anna", "completion"}));
    // A hosted build takes the server address of the reply and stores none of its own.
    EXPECT_EQ(config->sdkUrl(), server.baseUrl());
    EXPECT_EQ(defaults->string(Session::localBaseUrlKey), std::nullopt);
}

TEST_F(LoginTest, ServerNameOfTheReplyRenamesTheSavedAccount)
{
    keychain->save({"Anna", anna.server, "old"});
    ASSERT_EQ(signIn({"Anna", anna.server, "sign-in-token-1"}), std::nullopt);
    EXPECT_EQ(keychain->users(), std::vector<KeychainUser>{anna});
    EXPECT_EQ(keychain->currentUser()->name, "anna");
    EXPECT_EQ(log.events()[1], "didLogin Anna"); // the account as it was passed in
}

TEST_F(LoginTest, AppNameCarriesTheSystemMajorAndTheVersionWithoutDots)
{
    EXPECT_EQ(LoginManager::appName("a.b", "16.2", "4.5.1"), "kpxa.a.b.os16.v451");
    EXPECT_EQ(LoginManager::appName("a.b", "17", "5"), "kpxa.a.b.os17.v5");
    EXPECT_EQ(LoginManager::appName("a.b", "12", "10.0.12"), "kpxa.a.b.os12.v10012");
    const auto version = LoginManager::systemVersion();
    ASSERT_FALSE(version.empty());
    EXPECT_NE(version.front(), '.');
}

TEST_F(LoginTest, HashSignInGoesToTheConfiguredServerWithoutAnAccount)
{
    server.script("core/use_auth_hash", {ScriptedReply::json(reply())});
    Outcome outcome(&log);
    login->login(std::string("hash-7f"), false, outcome.handler());
    ASSERT_EQ(outcome.wait(), std::nullopt);

    const auto requests = server.requests("core/use_auth_hash");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rawQuery, "svc=core%2Fuse_auth_hash");
    EXPECT_EQ(requests[0].params,
              (Json{{"authHash", "hash-7f"}, {"operateAs", ""}, {"checkService", "tolvar_mobile_client"}}));
    EXPECT_EQ(keychain->currentUser(), std::nullopt);
    EXPECT_TRUE(keychain->users().empty());
    EXPECT_EQ(log.events(), (std::vector<std::string>{"start 17", "didLogin hash", "completion"}));
}

TEST_F(LoginTest, FailedRepliesEndWithTheirErrorAndWriteNothing)
{
    struct Case {
        const char* name;
        ScriptedReply reply;
        std::function<bool(const std::optional<LoginError>&)> expected;
    };
    const auto transport = [](const std::optional<LoginError>& e) {
        const auto* error = as<NetworkRequestError>(e);
        return error && error->kind == NetworkRequestError::Kind::networkProblem;
    };
    const auto unexpected = [](const std::optional<LoginError>& e) {
        const auto* error = as<NetworkServiceError>(e);
        return error && error->kind == NetworkServiceError::Kind::unexpectedNetworkResponse;
    };
    const auto code = [](TolvarJsonError expected) {
        return [expected](const std::optional<LoginError>& e) {
            const auto* error = as<TolvarJsonError>(e);
            return error && *error == expected;
        };
    };
    auto noEid = reply();
    noEid.erase("eid");
    auto noUser = reply();
    noUser["user"] = "anna";
    auto badClasses = reply();
    badClasses["classes"] = Json::array();
    ScriptedReply stalled = ScriptedReply::json(reply());
    stalled.delay = std::chrono::milliseconds(2500);
    const Case cases[] = {
        {"dropped connection", ScriptedReply::dropped(), transport},
        {"server error", ScriptedReply::json(Json{{"reason", "busy"}}, 500), transport},
        {"stall past the time-out", stalled, transport},
        {"HTML page", ScriptedReply::text("<html><body>Maintenance</body></html>"), unexpected},
        {"JSON list", ScriptedReply::json(Json::array({1, 2})), unexpected},
        {"no eid", ScriptedReply::json(noEid), unexpected},
        {"user no object", ScriptedReply::json(noUser), unexpected},
        {"classes no object", ScriptedReply::json(badClasses), unexpected},
        {"wrong password", ScriptedReply::json(Json{{"error", 8}}), code(TolvarJsonError::invalidUserNameOrPassword)},
        {"unknown code", ScriptedReply::json(Json{{"error", 31337}}), code(TolvarJsonError::unknown)},
        {"code 0", ScriptedReply::json(Json{{"error", 0}}), code(TolvarJsonError::success)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clear();
        server.script("token/login", {c.reply});
        makeLoginManager(1);
        const auto error = signIn(anna);
        EXPECT_TRUE(c.expected(error)) << (error ? describe(*error) : "no error");
        expectNothingWritten();
        // The engine is free again.
        server.script("token/login", {ScriptedReply::json(Json{{"error", 4}})});
        EXPECT_TRUE(code(TolvarJsonError::invalidInput)(signIn(anna)));
    }
}

TEST_F(LoginTest, ErrorThatIsNoNumberCountsAsSuccess)
{
    auto answer = reply();
    answer["error"] = "none";
    server.script("token/login", {ScriptedReply::json(answer)});
    EXPECT_EQ(signIn(anna), std::nullopt);
    EXPECT_EQ(session->sessionId(), "5a2e9c01-eid");
}

TEST_F(LoginTest, SecondSignInWhileOneRunsCompletesAtOnceWithItsOwnError)
{
    auto slow = ScriptedReply::json(reply());
    slow.delay = std::chrono::milliseconds(800);
    server.script("token/login", {slow});
    Outcome first(&log), second;
    login->login(anna, false, first.handler());
    ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(5)));
    login->login({"bob", "s", "t"}, false, second.handler());

    const auto refused = second.wait(std::chrono::milliseconds(500));
    ASSERT_TRUE(as<LoginManagerError>(refused));
    EXPECT_EQ(*as<LoginManagerError>(refused), LoginManagerError::signInAlreadyRunning);
    EXPECT_EQ(first.count(), 0u);
    EXPECT_EQ(first.wait(), std::nullopt);
    EXPECT_EQ(server.requests("token/login").size(), 1u);
    EXPECT_EQ(keychain->currentUser()->name, "anna");
}

TEST_F(LoginTest, ASignInRunsUntilItsSessionIsSetUpAndRefusesAnotherMeanwhile)
{
    monitoring.holding = true;
    Outcome first(&log), second, third;
    login->login(anna, false, first.handler());
    for (int i = 0; i < 500 && log.events().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(log.events(), std::vector<std::string>{"start 17"}) << "the session start never began";

    // The request is answered, the session is being set up: still running.
    login->login({"bob", "s", "t"}, false, second.handler());
    const auto refused = second.wait(std::chrono::milliseconds(500));
    ASSERT_TRUE(as<LoginManagerError>(refused));
    EXPECT_EQ(*as<LoginManagerError>(refused), LoginManagerError::signInAlreadyRunning);
    EXPECT_EQ(server.requests("token/login").size(), 1u);

    monitoring.holding = false;
    monitoring.release();
    EXPECT_EQ(first.wait(), std::nullopt);
    // Over: the next one runs.
    login->login(anna, false, third.handler());
    EXPECT_EQ(third.wait(), std::nullopt);
    EXPECT_EQ(server.requests("token/login").size(), 2u);
}

TEST_F(LoginTest, SameSessionIsAnnouncedOnce)
{
    ASSERT_EQ(signIn(anna), std::nullopt);
    ASSERT_EQ(signIn(anna), std::nullopt);
    server.script("token/login", {ScriptedReply::json(reply("another-eid"))});
    ASSERT_EQ(signIn(anna), std::nullopt);
    EXPECT_EQ(log.events(), (std::vector<std::string>{"start 17", "didLogin anna", "completion", "start 17",
                                                      "completion", "start 17", "didLogin anna", "completion"}));
}

TEST_F(LoginTest, NeedLogoutEndsTheOpenSessionFirstKeepingItsToken)
{
    ASSERT_EQ(signIn(anna), std::nullopt);
    server.script("core/batch", {ScriptedReply::json(Json::array({Json::object()}))});
    server.script("user/update_mobile_app", {ScriptedReply::json(Json::object())});
    auto second = reply("second-eid");
    second["au"] = "bob";
    server.script("token/login", {ScriptedReply::json(second)});
    ASSERT_EQ(signIn({"bob", anna.server, "bob-token"}, true), std::nullopt);

    const auto batches = server.requests("core/batch");
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].rawQuery, "sid=5a2e9c01-eid&svc=core%2Fbatch");
    EXPECT_EQ(batches[0].params,
              (Json{{"params", {{{"svc", "core/logout"}, {"params", Json::object()}}}}, {"flags", 1}}));
    EXPECT_EQ(session->sessionId(), "second-eid");
    // The old account keeps its token; the new one is current (under the reply's name).
    EXPECT_EQ(keychain->users()[0].token, "sign-in-token-1");
    EXPECT_EQ(keychain->currentUser()->token, "bob-token");
}

TEST_F(LoginTest, AccountServerIsUsedOnlyWhenTheBuildShowsTheServerField)
{
    TestServer accountServer;
    accountServer.script("token/login", {ScriptedReply::json(reply())});
    const struct {
        bool isLocal;
        bool showServerField;
        bool toAccountServer;
    } cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.isLocal) + std::to_string(c.showServerField));
        server.clear();
        accountServer.clear();
        server.script("token/login", {ScriptedReply::json(reply())});
        accountServer.script("token/login", {ScriptedReply::json(reply())});
        reconfigure({{"is_local", c.isLocal}, {"show_server_field", c.showServerField}, {"is_whitelabel", true}});
        ASSERT_EQ(signIn({"anna", accountServer.baseUrl(), "t"}), std::nullopt);
        EXPECT_EQ(accountServer.requests("token/login").size(), c.toAccountServer ? 1u : 0u);
        EXPECT_EQ(server.requests("token/login").size(), c.toAccountServer ? 0u : 1u);
    }
}

TEST_F(LoginTest, NoTokenHashOrSessionIdReachesTheLog)
{
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(1000);
    spdlog::default_logger()->sinks().push_back(sink);
    const auto level = spdlog::get_level();
    spdlog::set_level(spdlog::level::trace);

    ASSERT_EQ(signIn(anna), std::nullopt);
    server.script("core/use_auth_hash", {ScriptedReply::json(Json{{"error", 8}})});
    Outcome outcome;
    login->login(std::string("hash-7f"), false, outcome.handler());
    EXPECT_TRUE(outcome.wait());
    server.script("core/batch", {ScriptedReply::json(Json::array({Json::object(), Json::object()}))});
    Outcome loggedOut;
    logout->logout(std::nullopt, true, loggedOut.handler());
    EXPECT_EQ(loggedOut.wait(), std::nullopt);

    spdlog::set_level(level);
    auto& sinks = spdlog::default_logger()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
    const auto lines = sink->last_formatted();
    EXPECT_FALSE(lines.empty());
    for (const auto& line : lines)
        for (const char* secret : {"sign-in-token-1", "hash-7f", "5a2e9c01-eid"})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
}
