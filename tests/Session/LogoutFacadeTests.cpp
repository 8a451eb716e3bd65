/*
 * Logs a signed-in user out against the loopback server and checks both sides: the batch that was
 * sent, and what is left in the keychain and the session. On success the session and the current
 * account are gone and the poll is stopped. On failure both must be as before, and the poll, held
 * during the attempt, goes on. The event log shared with the sign-in shows that order.
 */
#include "SignInFixture.hpp"

#include <algorithm>

using namespace fleet;
using namespace fleet::test;

namespace {

class LogoutTest : public SignInFixture {
protected:
    // Signs in for real and then drops the recorded requests, so that the tests see just what the
    // logout sent. EXPECT is used because ASSERT returns from the function, which a constructor
    // does not allow.
    LogoutTest()
    {
        server.script("token/login", {ScriptedReply::json(reply())});
        EXPECT_EQ(signIn(anna), std::nullopt);
        server.clear();
    }

    // Starts the logout and blocks until its handler has been called. An empty result means
    // success.
    std::optional<LoginError> logOut(bool deleteToken)
    {
        Outcome outcome;
        logout->logout(std::nullopt, deleteToken, outcome.handler());
        return outcome.wait();
    }

    void expectSignedIn()
    {
        EXPECT_EQ(session->sessionId(), "5a2e9c01-eid");
        EXPECT_FALSE(session->isEnding()) << "a failed logout leaves a session that expires as any other";
        EXPECT_EQ(keychain->currentUser(), anna);
        EXPECT_EQ(keychain->users()[0].token, "sign-in-token-1");
        // Since the sign-in, only the poll held for the logout and let go on after it failed.
        const auto events = log.events();
        // Searching backwards finds the latest "completion", which is the sign-in's. The base of a
        // reverse iterator points one past the element found, so the copy below starts with the
        // first event after it.
        const auto signedIn = std::find(events.rbegin(), events.rend(), "completion");
        ASSERT_NE(signedIn, events.rend());
        std::vector<std::string> since(signedIn.base(), events.end());
        ASSERT_GE(since.size(), 2u);
        // Quiet and resume must alternate: after two failed logouts the list reads quiet, resume,
        // quiet, resume. A hold that was not let go would show as two "quiet" in a row.
        for (std::size_t i = 0; i < since.size(); ++i)
            EXPECT_EQ(since[i], i % 2 == 0 ? "quiet" : "resume");
    }
};

// Builds one entry of a batch: the service to call and its parameters.
Json call(const std::string& svc, Json params)
{
    return Json{{"svc", svc}, {"params", std::move(params)}};
}

} // namespace

TEST_F(LogoutTest, DeletingTheTokenEmptiesItAndEndsTheSession)
{
    server.script("core/batch", {ScriptedReply::json(Json::array({Json::object(), Json::object()}))});
    ASSERT_EQ(logOut(true), std::nullopt);

    const auto batches = server.requests("core/batch");
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].rawQuery, "sid=5a2e9c01-eid&svc=core%2Fbatch");
    EXPECT_EQ(batches[0].params, (Json{{"params",
                                        {call("token/update", {{"h", "sign-in-token-1"}, {"callMode", "delete"}}),
                                         call("core/logout", Json::object())}},
                                       {"flags", 1}}));
    EXPECT_EQ(keychain->currentUser(), std::nullopt);
    // This comparison holds although the token has been emptied, so equality of accounts does not
    // cover the token. That is why it is checked on its own in the next line.
    EXPECT_EQ(keychain->users(), std::vector<KeychainUser>{anna});
    EXPECT_EQ(keychain->users()[0].token, "");
    EXPECT_EQ(session->sessionId(), std::nullopt);
    EXPECT_EQ(session->user(), std::nullopt);
    EXPECT_EQ(log.events().back(), "stop");
}

// With the token kept, the first entry of the reply answers the logout itself and its error is
// ignored. When the token is deleted as well, the first entry answers the deletion, and an error
// there fails the whole logout.
TEST_F(LogoutTest, KeepingTheTokenSendsOnlyTheLogout)
{
    // The server's error inside the logout's reply still ends the session.
    server.script("core/batch", {ScriptedReply::json(Json::array({Json{{"error", 1}}}))});
    ASSERT_EQ(logOut(false), std::nullopt);
    EXPECT_EQ(server.requests("core/batch")[0].params,
              (Json{{"params", {call("core/logout", Json::object())}}, {"flags", 1}}));
    EXPECT_EQ(keychain->currentUser(), std::nullopt);
    EXPECT_EQ(keychain->users()[0].token, "sign-in-token-1");
    EXPECT_EQ(session->sessionId(), std::nullopt);
}

// The cases fail at different depths: no reply, an HTTP error status, an error inside a good
// reply, and a body that is not JSON. Checking the signed-in state after each one also shows that
// the next starts from it.
TEST_F(LogoutTest, FailuresChangeNothingOnTheDevice)
{
    const struct {
        const char* name;
        ScriptedReply reply;
    } cases[] = {
        {"dropped connection", ScriptedReply::dropped()},
        {"server error", ScriptedReply::json(Json::object(), 500)},
        {"token deletion refused", ScriptedReply::json(Json::array({Json{{"error", 7}}}))},
        {"HTML page", ScriptedReply::text("<html>busy</html>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clear();
        server.script("core/batch", {c.reply});
        EXPECT_TRUE(logOut(true).has_value());
        expectSignedIn();
    }
}

TEST_F(LogoutTest, NoServerAtAllIsReported)
{
    // The calls go to the configured server: nothing listens on port 1 of the loopback.
    config->setSdkUrl("http://127.0.0.1:1");
    const auto error = logOut(true);
    ASSERT_TRUE(error && std::holds_alternative<NetworkServiceError>(*error)) << (error ? describe(*error) : "");
    expectSignedIn();
}

// Without a user in the session the logout succeeds at once. It leaves the current account in the
// keychain, so an empty result does not by itself mean that the account was removed.
TEST_F(LogoutTest, WithoutAUserNothingIsSent)
{
    session->clear();
    ASSERT_EQ(logOut(true), std::nullopt);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(keychain->currentUser(), anna);
}

// A stored push token adds a request of its own ahead of the batch, while the session id it
// carries is still valid. Its failure, by status and by error code, must not keep the batch from
// being sent.
TEST_F(LogoutTest, PushRegistrationIsRemovedOnItsOwnAndCannotStopTheLogout)
{
    defaults->set(std::string(pushTokenDefaultsKey), "push-token-1");
    server.script("user/update_mobile_app", {ScriptedReply::json(Json{{"error", 7}}, 500)});
    server.script("core/batch", {ScriptedReply::json(Json::array({Json::object()}))});
    ASSERT_EQ(logOut(false), std::nullopt);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].svc(), "user/update_mobile_app");
    EXPECT_EQ(requests[0].rawQuery, "sid=5a2e9c01-eid&svc=user%2Fupdate_mobile_app");
    EXPECT_EQ(requests[0].params["callMode"], "delete");
    EXPECT_EQ(requests[0].params["id"], 3);
    EXPECT_EQ(requests[1].svc(), "core/batch");
    EXPECT_EQ(session->sessionId(), std::nullopt);
}
