/*
 * Checks when setPushToken sends a registration to the scripted server and when it only updates
 * the token kept in defaults. One test walks a single registration object through signed out,
 * signed in, already registered and no token, so each step depends on the state left by the
 * earlier ones.
 */
#include "App/PushTokenRegistration.hpp"
#include "Session/SignInFixture.hpp"

using namespace fleet;
using namespace fleet::test;

namespace {

class PushTokenTest : public SignInFixture {
protected:
    PushTokenTest()
    {
        AppInstallation installation;
        installation.displayName = "Nexolt Fleet";
        installation.bundleIdentifier = bundleIdentifier;
        installation.deviceName = "desk";
        // The base fixture is constructed first, so the objects dereferenced here already exist;
        // as a derived member, registration is also destroyed before them.
        registration = std::make_unique<PushTokenRegistration>(*defaults, *session, *mobileApps, factory, installation);
    }
    std::unique_ptr<PushTokenRegistration> registration;
};

} // namespace

TEST_F(PushTokenTest, NewTokenReplacesThisDevicesRegistrationsInOneBatch)
{
    EXPECT_FALSE(registration->setPushToken("push-token-2", true, true)); // nobody signed in
    // A false result means nothing was sent, yet the token is still stored.
    EXPECT_EQ(defaults->string(std::string(pushTokenDefaultsKey)), "push-token-2");

    server.script("token/login", {ScriptedReply::json(reply())});
    ASSERT_EQ(signIn({"anna", "s", "t"}), std::nullopt);
    // Drops the login traffic, so the wait below counts just the batch.
    server.clear();
    server.script("core/batch", {ScriptedReply::json(Json::array({Json::object(), Json::object()}))});
    // Either flag being false is enough to hold the request back, even when signed in.
    EXPECT_FALSE(registration->setPushToken("push-token-2", false, true));
    EXPECT_FALSE(registration->setPushToken("push-token-2", true, false));
    ASSERT_TRUE(registration->setPushToken("push-token-2", true, true));
    ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(5)));

    const auto batch = server.requests("core/batch").at(0);
    EXPECT_EQ(batch.rawQuery, "sid=5a2e9c01-eid&svc=core%2Fbatch");
    EXPECT_EQ(batch.params["flags"], 0);
    ASSERT_EQ(batch.params["params"].size(), 2u);
    EXPECT_EQ(batch.params["params"][0]["svc"], "user/update_mobile_app");
    // The delete of old entry 3 precedes the create.
    EXPECT_EQ(batch.params["params"][0]["params"]["callMode"], "delete");
    EXPECT_EQ(batch.params["params"][0]["params"]["id"], 3);
    EXPECT_EQ(batch.params["params"][1]["params"]["callMode"], "create");
    EXPECT_EQ(batch.params["params"][1]["params"]["uid"], "push-token-2");

    // The token the server already holds for this installation sends nothing.
    server.clear();
    EXPECT_FALSE(registration->setPushToken("push-token-1", true, true));
    // Without a token there is nothing to register.
    EXPECT_FALSE(registration->setPushToken(std::nullopt, true, true));
    // Passing no token also erases the stored one.
    EXPECT_EQ(defaults->string(std::string(pushTokenDefaultsKey)), std::nullopt);
    EXPECT_TRUE(server.requests().empty());
}
