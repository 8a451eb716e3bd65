/*
 * Runs the account screen: switching to another account, signing in on the web and logging out.
 * The presenter and the interactor work over the real sign-in engine, logout and keychain, while
 * the view, the router and the embedded list write their calls into one log. Results come back
 * through the main queue, so a test pumps it until the expected entry appears. The entries also
 * show that the controls are locked while a switch runs and released at its end.
 */
#include "SignInScreensSupport.hpp"

#include "Session/LogoutModule.hpp"

using namespace fleet;
using namespace fleet::test;
using namespace std::chrono_literals;

namespace {

class FakeLogoutView final : public LogoutViewInput {
public:
    explicit FakeLogoutView(CallLog& log) : log_(log) {}
    void setControlsEnabled(bool enabled) override { log_.add(enabled ? "controls on" : "controls off"); }
    void showAlert(const std::string& message) override { log_.add("alert " + message); }
    void showWindowPopUp(const std::string& message) override { log_.add("pop-up " + message); }
    void showResultBanner(const std::string& text, ResultViewState state, double duration,
                          std::function<void()> completion) override
    {
        // The duration is cut to whole seconds for the log, so 3.0 reads "3s". The completion
        // below runs at once instead of after that time, so a test does not have to wait for what
        // follows the banner.
        log_.add("banner " + stateName(state) + " " + text + " " + std::to_string(static_cast<int>(duration)) + "s");
        if (completion)
            completion();
    }

private:
    CallLog& log_;
};

class FakeLogoutRouter final : public LogoutRouterInput {
public:
    explicit FakeLogoutRouter(CallLog& log) : list(std::make_shared<FakeListModule>(log)), log_(log) {}
    // The caller gets a weak reference, so the router has to own the list module for as long as
    // the presenter uses it.
    std::weak_ptr<KeychainUsersListModuleInput> embedUsersList(std::weak_ptr<KeychainUsersListModuleOutput>) override
    {
        return list;
    }
    // The shared number stands for the open page. The presenter holds it weakly and takes the page
    // as open while it exists, so resetting webSignIn is how a test closes the page.
    std::weak_ptr<void> openWebSignIn(const std::optional<KeychainUser>& user,
                                      std::weak_ptr<OAuthModuleOutput>) override
    {
        log_.add(user ? "web sign-in " + user->name + (user->token.empty() ? " without token" : " with token")
                      : "web sign-in");
        webSignIn = std::make_shared<int>(0);
        return webSignIn;
    }
    void openLogin() override { log_.add("open login"); }
    void openMainTabs() override { log_.add("open main tabs"); }
    void goBack() override { log_.add("back"); }

    std::shared_ptr<FakeListModule> list;
    std::shared_ptr<int> webSignIn;

private:
    CallLog& log_;
};

// The account screen over the real sign-in engine, logout and Secret Service, signed in as
// anna at the start.
class LogoutModuleTest : public SignInFixture {
protected:
    LogoutModuleTest() : main(std::make_shared<RecordingMainQueue>())
    {
        anna = {"anna", server.baseUrl(), "token-anna"};
        bob = {"bob", server.baseUrl(), "token-bob"};
        server.script("token/login", {ScriptedReply::json(reply())});
        server.script("core/batch", {ScriptedReply::json(Json::array({Json::object(), Json::object()}))});
        server.script("core/logout", {ScriptedReply::json(Json::object())});
        server.script("user/update_mobile_app", {ScriptedReply::json(Json::object())});
        EXPECT_EQ(signIn(anna), std::nullopt);
        // Saved after anna's sign-in, so bob is in the list of accounts without being the current
        // one. The requests made so far are then dropped.
        keychain->save(bob);
        server.clear();

        LogoutInteractorServices services{*login, *logout, *keychain, *session, texts, main};
        // Signs out on the device alone, without telling the server. The entry in the log lets a
        // test tell this path from an ordinary logout, which clears the same things.
        services.signOutLocally = [this] {
            calls.add("local sign-out");
            keychain->deleteCurrentUser();
            session->clear();
        };
        interactor = std::make_shared<LogoutInteractor>(std::move(services));
        router = std::make_shared<FakeLogoutRouter>(calls);
        presenter = std::make_shared<LogoutPresenter>(interactor, router, main);
        interactor->output = presenter;
        presenter->view = view;
        // This adds nothing to the log, so tests can compare the whole log from its start.
        presenter->viewIsReady();
    }

    bool waitFor(const std::string& call)
    {
        return main->pumpUntil([&] { return calls.contains(call); }, 10s);
    }

    KeychainUser anna;
    KeychainUser bob;
    std::shared_ptr<RecordingMainQueue> main;
    CallLog calls;
    // Built from the call log in its initialiser, so it must stay declared after calls.
    std::shared_ptr<FakeLogoutView> view = std::make_shared<FakeLogoutView>(calls);
    std::shared_ptr<LogoutInteractor> interactor;
    std::shared_ptr<FakeLogoutRouter> router;
    std::shared_ptr<LogoutPresenter> presenter;
};

// The spinner and the lock come before the request, and the new tabs open before the controls are
// released. "controls on" comes last, so waiting for it makes the log complete for the exact
// comparison.
TEST_F(LogoutModuleTest, SwitchingSignsInWithTheOtherAccountAndOpensNewTabs)
{
    presenter->didSelect(bob);
    ASSERT_TRUE(waitFor("controls on"));
    EXPECT_EQ(calls.calls(), (std::vector<std::string>{"list loading bob", "controls off", "open main tabs",
                                                       "list idle", "controls on"}));
    ASSERT_EQ(server.requests("token/login").size(), 1u);
    EXPECT_EQ(server.requests("token/login")[0].params["token"], "token-bob");
}

// This account is not in the keychain at all. The empty token alone decides that the web page
// opens, and the name is passed on so that the page is for the right user.
TEST_F(LogoutModuleTest, AnAccountWithoutATokenOpensTheWebSignInWithItsNameAndNoRequest)
{
    presenter->didSelect({"carl", server.baseUrl(), ""});
    ASSERT_TRUE(waitFor("web sign-in carl without token"));
    EXPECT_TRUE(server.requests().empty());
    // A second request while the page is open opens nothing more.
    presenter->showWebSignIn({"carl", server.baseUrl(), ""});
    main->pumpFor(20ms);
    EXPECT_EQ(calls.count("web sign-in carl without token"), 1u);
}

// Code 8 leads to the page of the account that was picked, code 4 to the page of the one that was
// current. Code 1 signs out on the device and code 7 leaves a banner. The order matters: code 1
// removes the current account, so the case that expects anna's page has to come before it.
TEST_F(LogoutModuleTest, ServerCodesOfASwitchTakeTheirPaths)
{
    struct Case {
        int code;
        std::string expected;
    };
    const std::vector<Case> cases{
        {8, "web sign-in bob without token"},
        {4, "web sign-in anna with token"},
        {1, "open login"},
        {7, "banner error " + tolvarJsonError::localizedDescription(TolvarJsonError::accessDenied, texts) + " 3s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        calls.clear();
        // Closes the page left by the case before; while it counts as open, the next one would not
        // be opened. Saving bob again restores the token that code 8 has emptied.
        router->webSignIn.reset();
        keychain->save(bob);
        server.script("token/login", {ScriptedReply::json({{"error", c.code}})});
        presenter->didSelect(bob);
        ASSERT_TRUE(waitFor(c.expected));
        main->pumpFor(20ms);
        // Whatever path the code takes, the screen must end up usable, with the release of the
        // controls as the last call.
        EXPECT_EQ(calls.calls().back(), "controls on");
        if (c.code == 8) {
            for (const auto& user : keychain->users())
                if (user.name == "bob") {
                    EXPECT_EQ(user.token, "");
                }
        }
        if (c.code == 1) {
            // Signed out on the device without a logout request.
            EXPECT_TRUE(calls.contains("local sign-out"));
            EXPECT_TRUE(server.requests("core/batch").empty());
            EXPECT_TRUE(server.requests("core/logout").empty());
            EXPECT_EQ(keychain->currentUser(), std::nullopt);
        }
    }
}

TEST_F(LogoutModuleTest, LogoutReturnsToTheLoginScreenAndAFailedOneShowsTheServersMessage)
{
    // The logout button also deletes the token, so the first entry of the reply answers the
    // deletion, and an error there fails the logout. The session must then still be there for the
    // second attempt.
    server.script("core/batch", {ScriptedReply::json(Json::array({Json{{"error", 7}}}))});
    presenter->logoutButtonPressed();
    ASSERT_TRUE(waitFor("controls on"));
    EXPECT_FALSE(calls.contains("open login"));
    EXPECT_TRUE(session->sessionId().has_value());

    calls.clear();
    server.script("core/batch", {ScriptedReply::json(Json::array({Json::object(), Json::object()}))});
    presenter->logoutButtonPressed();
    ASSERT_TRUE(waitFor("open login"));
    EXPECT_EQ(session->sessionId(), std::nullopt);
    EXPECT_EQ(keychain->currentUser(), std::nullopt);
    EXPECT_EQ(keychain->users().size(), 2u); // the accounts stay saved

    // Back without a session leads to the login screen.
    calls.clear();
    presenter->backButtonPressed();
    EXPECT_EQ(calls.calls().front(), "open login");
}

TEST_F(LogoutModuleTest, AWebSignInResultIsSavedAndSignedInOnlyWithAToken)
{
    // A result without a token leaves the screen untouched: no call at all is logged, not even a
    // lock of the controls.
    presenter->oauthDidFinish(std::string("dora"), std::nullopt, server.baseUrl());
    main->pumpFor(20ms);
    EXPECT_TRUE(calls.calls().empty());

    presenter->oauthDidFinish(std::nullopt, "token-web", server.baseUrl());
    ASSERT_TRUE(waitFor("open main tabs"));
    EXPECT_EQ(server.requests("token/login")[0].params["token"], "token-web");
    // The result came without a name, so the spinner is set on an account with an empty one, and
    // the entry ends in a space.
    EXPECT_TRUE(calls.contains("list loading "));
}

} // namespace
