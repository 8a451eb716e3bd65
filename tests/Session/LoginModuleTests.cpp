/*
 * Runs the login presenter and interactor through launch sign-in, session renewal, poll errors,
 * push messages and web sign-in. The fakes for the view, the router and the monitoring write into
 * one shared call log, so the order of events can be compared across them. A typical test scripts
 * the server's reply, acts on the presenter, the interactor or the fake monitoring, and pumps the
 * main queue until an expected entry appears. It then checks the log, the router's stack, the
 * keychain and the requests that reached the server. Since a wait also accepts old entries, the
 * log has to be cleared before waiting for something that has happened once already.
 */
#include "SignInScreensSupport.hpp"

#include "Platform/Localization.hpp"
#include "Platform/TextHelpers.hpp"
#include "Session/SignInMessages.hpp"

#include <atomic>
#include <thread>

using namespace fleet;
using namespace fleet::test;
using namespace std::chrono_literals;

namespace {

// The login module over the real sign-in engine, the real Secret Service and the loopback
// server; only the screen, its navigation and the poll are fakes.
class LoginModuleTest : public SignInFixture {
protected:
    // The monitoring takes the call log in this initialiser list, so calls must stay declared
    // before monitoring: members are initialised in the order of their declaration.
    LoginModuleTest() : main(std::make_shared<RecordingMainQueue>()), monitoring(calls)
    {
        anna = {"anna", server.baseUrl(), "sign-in-token-1"};
        // Both ways of signing in get a good reply by default. A test that needs a failure or
        // another session id scripts the service again before it acts.
        server.script("token/login", {ScriptedReply::json(reply())});
        server.script("core/use_auth_hash", {ScriptedReply::json(reply())});
        makeModule();
    }

    // The module goes first, then the queue is pumped for 10 ms, so that blocks still waiting in
    // it run while the call log and the other members exist.
    ~LoginModuleTest() override
    {
        presenter.reset();
        interactor.reset();
        main->pumpFor(10ms);
    }

    // Builds a new module from the fixture's services as they stand at this moment. After
    // reconfigure it has to be called again, or the module would go on working with the earlier
    // configuration.
    void makeModule()
    {
        LoginInteractorServices services{*login, *keychain, *session, monitoring, *config, texts, main};
        // The module's clock reads clockMs at each call, so its time stands still until a test
        // adds to it. That makes the splash wait an exact number however long the test really
        // takes.
        services.now = [this] { return Clock::time_point(std::chrono::milliseconds(clockMs.load())); };
        interactor = LoginInteractor::make(std::move(services));
        router = std::make_shared<FakeLoginRouter>(calls);
        presenter = std::make_shared<LoginPresenter>(interactor, router, main, texts);
        // The presenter needs the interactor in its constructor, so the link back can only be set
        // afterwards. Both the output and the view must be in place before the first event, or its
        // results would reach nobody.
        interactor->output = presenter;
        view = std::make_shared<FakeLoginView>(calls);
        presenter->view = view;
    }

    // Pumps the main queue until the log holds exactly this entry and returns false when the time
    // runs out. An entry that is already there ends the wait at once.
    bool waitFor(const std::string& call, std::chrono::milliseconds timeout = 10s)
    {
        return main->pumpUntil([&] { return calls.contains(call); }, timeout);
    }

    // Signs in with the current account as at a launch and waits for the main tabs.
    void launchSignedIn()
    {
        keychain->save(anna);
        keychain->setCurrentUser(anna);
        presenter->viewIsReady();
        ASSERT_TRUE(waitFor("open tabs"));
        // More calls follow "open tabs", such as "list idle" and "button on". Pumping a little
        // longer lets them arrive before the log is cleared, so they are not mistaken for results
        // of the test's own steps.
        main->pumpFor(20ms);
        calls.clear();
    }

    // The wording comes from the same texts the module is given, so the expectations hold whatever
    // the language of the texts.
    std::string message(TolvarJsonError code) { return tolvarJsonError::localizedDescription(code, texts); }

    KeychainUser anna;
    std::shared_ptr<RecordingMainQueue> main;
    CallLog calls;
    FakeMonitoring monitoring;
    std::atomic<long long> clockMs{1'000'000};
    std::shared_ptr<LoginInteractor> interactor;
    std::shared_ptr<FakeLoginRouter> router;
    std::shared_ptr<LoginPresenter> presenter;
    std::shared_ptr<FakeLoginView> view;
};

TEST_F(LoginModuleTest, LaunchWithAStoredTokenShowsTheSpinnerSignsInAndOpensTheTabsOnce)
{
    keychain->save(anna);
    keychain->setCurrentUser(anna);
    presenter->viewIsReady();
    // "button on" is the last entry of the expected sequence. Waiting for "open tabs", two entries
    // earlier, could copy the log before it is complete.
    ASSERT_TRUE(waitFor("button on"));

    const auto seen = calls.calls();
    const std::vector<std::string> expected{"setup",  "embed list", "list loading anna", "button off", "poll start",
                                            "loaded", "open tabs",  "list idle",         "button on"};
    // The splash-wait block of didLogin may run anywhere after the poll started.
    std::vector<std::string> relevant;
    for (const auto& call : seen)
        if (call != "dismiss splash" && call != "tabs reload")
            relevant.push_back(call);
    EXPECT_EQ(relevant, expected);
    EXPECT_EQ(router->stack, (std::vector<std::string>{"login", "tabs"}));
    EXPECT_EQ(server.requests("token/login").size(), 1u);
}

// Two starts that must stay quiet: no current account at all, and a current account whose token is
// empty. The second one must not open a web sign-in page by itself either.
TEST_F(LoginModuleTest, NothingStartsWithoutACurrentAccountOrWithoutItsToken)
{
    presenter->viewIsReady();
    // Something that must not happen cannot be waited for, so the queue is pumped for a fixed time
    // and the log is checked afterwards.
    main->pumpFor(50ms);
    keychain->save({"anna", anna.server, ""});
    keychain->setCurrentUser({"anna", anna.server, ""});
    interactor->loginWithCurrentUser(true, false);
    main->pumpFor(50ms);

    EXPECT_TRUE(server.requests("token/login").empty());
    EXPECT_FALSE(calls.contains("list loading anna"));
    EXPECT_EQ(calls.count("web sign-in anna without token"), 0u);
}

// The number of accounts decides first and the white-label switch matters just for an empty list:
// no accounts give "layout welcome" or, with the switch, "layout logo", while one account without
// it and three with it both give "layout accounts". The button's title depends on the list alone.
TEST_F(LoginModuleTest, ListLayoutsFollowTheAccountsAndTheWhiteLabelSwitch)
{
    struct Case {
        bool whitelabel;
        std::size_t accounts;
        std::string layout;
        std::string title;
    };
    const std::vector<Case> cases{
        {false, 0, "layout welcome", "button " + texts.text("SIGN_IN")},
        {true, 0, "layout logo", "button " + texts.text("SIGN_IN")},
        {false, 1, "layout accounts", "button " + texts.text("SIGN_IN_WITH_ANOTHER")},
        {true, 3, "layout accounts", "button " + texts.text("SIGN_IN_WITH_ANOTHER")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout + (c.whitelabel ? " white-label" : ""));
        reconfigure({{"is_whitelabel", c.whitelabel}});
        makeModule();
        calls.clear();
        // The list is the same account repeated, since its length is what the layout depends on.
        // The calls are compared without pumping, so didUpdate has to reach the view before it
        // returns.
        presenter->didUpdate(std::vector<KeychainUser>(c.accounts, anna));
        EXPECT_EQ(calls.calls(), (std::vector<std::string>{c.layout, c.title}));
        // A later change of the list moves the logo in its animation.
        presenter->didUpdate({});
        // Index 2 is the first call of the second update; 0 and 1 are the layout and the title of
        // the first one.
        EXPECT_NE(calls.calls()[2].find("animated"), std::string::npos);
    }
    EXPECT_EQ(texts.text("SIGN_IN_WITH_ANOTHER"), "Sign in with another account");
}

// Code 8 empties the stored token and asks for the password on the web, 7 stops the poll and goes
// back to the login screen, 4 opens the web page with the token kept, and 5 just reports its
// message. The last reply has a number where a session id is otherwise text, and has to end the
// busy state too.
TEST_F(LoginModuleTest, SignInErrorsTakeTheirPaths)
{
    struct Case {
        std::string name;
        ScriptedReply reply;
        std::vector<std::string> expected; // in this order among the calls
        bool tokenCleared;
    };
    const std::vector<Case> cases{
        {"wrong password",
         ScriptedReply::json({{"error", 8}}),
         {"poll suspend", "web sign-in anna without token"},
         true},
        {"access denied",
         ScriptedReply::json({{"error", 7}}),
         {"poll stop", "return to login", "error " + message(TolvarJsonError::accessDenied)},
         false},
        {"invalid input", ScriptedReply::json({{"error", 4}}), {"web sign-in anna with token"}, false},
        {"other server code",
         ScriptedReply::json({{"error", 5}}),
         {"button on", "error " + message(TolvarJsonError::errorPerformingRequest)},
         false},
        {"malformed reply", ScriptedReply::json({{"eid", 3}}), {"button on"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no accounts, no session and a new module. Otherwise an emptied
        // token or a web page left open by the case before would change the path taken.
        secrets.remove("accounts");
        secrets.remove("currentUser");
        session->clear();
        makeModule();
        calls.clear();
        server.script("token/login", {c.reply});
        keychain->save(anna);
        keychain->setCurrentUser(anna);
        presenter->viewIsReady();
        ASSERT_TRUE(main->pumpUntil([&] { return calls.contains(c.expected.back()); }, 10s)) << calls.calls().size();
        main->pumpFor(20ms);

        const auto seen = calls.calls();
        auto position = seen.begin();
        for (const auto& call : c.expected) {
            // The search goes on from the last match, so the expected calls must come in this
            // order while others may lie between them. Once one is not found, the position is the
            // end and the calls after it fail as well.
            position = std::find(position, seen.end(), call);
            EXPECT_NE(position, seen.end()) << call;
        }
        EXPECT_FALSE(calls.contains("open tabs"));
        ASSERT_EQ(keychain->users().size(), 1u);
        EXPECT_EQ(keychain->users()[0].token.empty(), c.tokenCleared);
        if (c.tokenCleared) {
            // The current account is stored apart from the list of accounts, so its copy of the
            // token has to be emptied too; a token left here could be tried again at the next
            // launch.
            EXPECT_EQ(keychain->currentUser()->token, "");
        }
    }
}

TEST_F(LoginModuleTest, ANetworkProblemEndsTheBusyStateWithItsReasonInPlainWords)
{
    server.script("token/login", {ScriptedReply::dropped()});
    keychain->save(anna);
    keychain->setCurrentUser(anna);
    presenter->viewIsReady();
    // The expected sentence is put together with the same helpers, with the server in the form
    // displayedServer gives it. Waiting for the whole sentence checks the reason as well as the
    // fact that an error is shown.
    const std::string reason = "error " + withText(texts.text("SIGN_IN_CONNECTION_LOST"), displayedServer(anna.server));
    ASSERT_TRUE(main->pumpUntil([&] { return calls.contains(reason); }, 10s)) << reason;
    EXPECT_TRUE(calls.contains("list idle"));
    EXPECT_TRUE(calls.contains("button on"));
    EXPECT_FALSE(calls.contains("open tabs"));
}

// With an account, a wrong password leads to its web sign-in page. Here there is none to open the
// page for, so the user gets the login screen and the message, and the poll is still suspended
// first.
TEST_F(LoginModuleTest, AWrongPasswordWithNoAccountAtAllReturnsToTheLoginScreenWithAMessage)
{
    interactor->handleServerError(TolvarJsonError::invalidUserNameOrPassword);
    ASSERT_TRUE(waitFor("error " + message(TolvarJsonError::invalidUserNameOrPassword)));
    const auto seen = calls.calls();
    EXPECT_EQ(seen.front(), "poll suspend");
    EXPECT_TRUE(calls.contains("return to login"));
    EXPECT_FALSE(router->webSignIn);
}

TEST_F(LoginModuleTest, AnExpiredSessionIsRenewedBehindASplashThatStaysThreeSeconds)
{
    launchSignedIn();
    ASSERT_TRUE(router->tabs);
    const auto tabs = router->tabs;
    router->stack = {"login", "tabs", "unit card"};

    // The renewal's sign-in answers after 200 ms; by then 1.2 s have passed on the module's clock.
    server.script("token/login", {ScriptedReply{200, reply("renewed-eid").dump(), "application/json", 200ms}});
    // Delays recorded during the launch are dropped, so the last one read below belongs to the
    // renewal.
    main->delays.clear();
    monitoring.reportServerCode(TolvarJsonError::invalidSession);
    // The start of the splash must be noted before the clock moves. With this line above the
    // report nothing would have elapsed, and the wait would be 3.0 s instead of 3.0 - 1.2 = 1.8 s.
    clockMs += 1200;

    EXPECT_TRUE(waitFor("splash"));
    // The login screen moves from the bottom of the stack to the top and serves as the splash. The
    // screens under it stay as they are, and the dismissal puts it back at the bottom.
    EXPECT_EQ(router->stack, (std::vector<std::string>{"tabs", "unit card", "login"}));
    EXPECT_TRUE(calls.contains("poll suspend"));
    ASSERT_TRUE(waitFor("poll start"));
    const auto delays = main->recordedDelays();
    ASSERT_FALSE(delays.empty());
    EXPECT_NEAR(delays.back(), 1.8, 1e-6);

    ASSERT_TRUE(waitFor("dismiss splash", 5s));
    EXPECT_EQ(router->stack, (std::vector<std::string>{"login", "tabs", "unit card"}));
    const auto seen = calls.calls();
    // The tabs have to reload while the splash still covers them. If no reload was logged, the
    // first search returns the end and the comparison fails too.
    EXPECT_LT(std::find(seen.begin(), seen.end(), "tabs reload"),
              std::find(seen.begin(), seen.end(), "dismiss splash"));
    EXPECT_FALSE(calls.contains("open tabs"));
    // The same tabs object as before: a renewal keeps the user's screens instead of opening new
    // ones. The two requests counted below are the launch's sign-in and the renewal's.
    EXPECT_EQ(router->tabs, tabs);
    EXPECT_EQ(server.requests("token/login").size(), 2u);
}

// The wait is three seconds less the time elapsed, and not below zero: 1.2 leaves 1.8, while 42
// leaves 0. Without a value there is no splash to hold, so the wait is 0 and not 3.
TEST_F(LoginModuleTest, SplashWaitIsWhatIsLeftOfThreeSeconds)
{
    const std::vector<std::pair<std::optional<double>, double>> cases{{std::nullopt, 0}, {0.0, 3.0}, {1.2, 1.8},
                                                                      {2.999, 0.001},    {3.0, 0},   {42.0, 0}};
    for (const auto& [elapsed, wait] : cases)
        EXPECT_NEAR(LoginInteractor::splashWait(elapsed), wait, 1e-9);
}

// The ending flag tells a wanted end of the session from an expiry. The server code that otherwise
// starts a renewal must then leave the poll, the stack and the server alone; the one request
// counted at the end is the launch's own sign-in.
TEST_F(LoginModuleTest, TheEndOfASessionThatALogoutEndsIsNoExpiryToRenew)
{
    launchSignedIn();
    router->stack = {"login", "tabs", "account"};
    calls.clear();
    // The logout's "core/logout" has ended the session on the server; a poll meets that first.
    session->setEnding(true);
    monitoring.reportServerCode(TolvarJsonError::invalidSession);
    main->pumpFor(100ms);
    EXPECT_FALSE(calls.contains("splash"));
    EXPECT_FALSE(calls.contains("poll suspend"));
    EXPECT_EQ(router->stack, (std::vector<std::string>{"login", "tabs", "account"}));
    EXPECT_EQ(server.requests("token/login").size(), 1u) << "no sign-in again";
}

// The poll error is handed over without a sign-in before it, so there is no session to renew. The
// module must end the busy state and leave the splash and the poll out of it.
TEST_F(LoginModuleTest, AnExpiredSessionWithoutASessionOnlyShowsTheError)
{
    interactor->handlePollError(NetworkServiceError::errorInResponse(TolvarJsonError::invalidSession));
    main->pumpFor(50ms);
    EXPECT_FALSE(calls.contains("splash"));
    EXPECT_FALSE(calls.contains("poll suspend"));
    EXPECT_TRUE(calls.contains("button on"));
}

// Unlike an expired session, which keeps the open screens for the renewal, a denied access takes
// the tabs and whatever lies on them off the stack.
TEST_F(LoginModuleTest, AccessDeniedFromThePollLeavesOnlyTheLoginScreen)
{
    launchSignedIn();
    router->stack = {"login", "tabs", "report"};
    monitoring.reportServerCode(TolvarJsonError::accessDenied);
    ASSERT_TRUE(waitFor("error " + message(TolvarJsonError::accessDenied)));
    EXPECT_TRUE(calls.contains("poll stop"));
    EXPECT_EQ(router->stack, std::vector<std::string>{"login"});
}

TEST_F(LoginModuleTest, APushMessageIsHandedOverOnceAndThenCleared)
{
    const XJNotification speeding{"Speeding"};
    presenter->setNotificationAfterLogin(speeding);
    // No tabs are open yet, so this call opens nothing and the message must be kept. The sign-in
    // below then hands it over together with the new tabs.
    presenter->openNotificationAfterLogin();
    main->pumpFor(20ms);
    EXPECT_FALSE(calls.contains("tabs open Speeding"));

    keychain->save(anna);
    keychain->setCurrentUser(anna);
    presenter->viewIsReady();
    ASSERT_TRUE(waitFor("open tabs with Speeding"));
    EXPECT_EQ(presenter->notificationAfterLogin(), std::nullopt);

    // Opened while signed in: at once, and never again at a later sign-in.
    const XJNotification geofence{"Geofence"};
    presenter->setNotificationAfterLogin(geofence);
    presenter->openNotificationAfterLogin();
    ASSERT_TRUE(waitFor("tabs open Geofence"));
    EXPECT_EQ(presenter->notificationAfterLogin(), std::nullopt);

    // Without clearing, the wait for "button on" would be met by the first sign-in, and the entry
    // "tabs open Geofence" from above would fail the check below.
    calls.clear();
    server.script("token/login", {ScriptedReply::json(reply("second-eid"))});
    interactor->login(anna);
    ASSERT_TRUE(waitFor("button on"));
    main->pumpFor(50ms);
    EXPECT_FALSE(calls.contains("tabs open Geofence"));
    EXPECT_FALSE(calls.contains("open tabs"));
    EXPECT_FALSE(calls.contains("open tabs with Geofence"));
    EXPECT_TRUE(calls.contains("poll start")); // a second sign-in restarts the poll
}

TEST_F(LoginModuleTest, WebSignInResultsAreSavedAndSignedInOnlyWithAToken)
{
    presenter->viewIsReady();
    // A result with a name but no token is of no use for signing in: nothing is saved and nothing
    // is sent, but the button must come back so that the user can try again.
    presenter->oauthDidFinish(std::string("anna"), std::nullopt, anna.server);
    main->pumpFor(20ms);
    EXPECT_TRUE(keychain->users().empty());
    EXPECT_TRUE(calls.contains("button on"));
    EXPECT_TRUE(server.requests("token/login").empty());

    presenter->oauthDidFinish(std::nullopt, "web-token", anna.server);
    ASSERT_TRUE(waitFor("open tabs"));
    // The engine renames the account after the reply's "au".
    ASSERT_EQ(keychain->users().size(), 1u);
    EXPECT_EQ(keychain->users()[0].server, anna.server);
    EXPECT_EQ(server.requests("token/login")[0].params["token"], "web-token");
    EXPECT_TRUE(calls.contains("list loading ")); // the spinner on the account with no name
}

TEST_F(LoginModuleTest, PickingAnAccountWithoutATokenOpensOneWebSignInPage)
{
    const KeychainUser bob{"bob", anna.server, ""};
    presenter->didSelect(bob);
    // The page for this account is open by now, so a second request for it must not open another
    // one.
    presenter->askPassword(bob);
    main->pumpFor(20ms);
    EXPECT_EQ(calls.count("web sign-in bob without token"), 1u);
    EXPECT_EQ(interactor->lastLoginUser(), bob);
    EXPECT_TRUE(server.requests("token/login").empty());

    // The sign-in button has no such guard; closing the page leaves the login screen alone.
    presenter->oauthLoginPressed();
    EXPECT_TRUE(calls.contains("web sign-in"));
    presenter->oauthDidClose();
    main->pumpFor(20ms);
    EXPECT_TRUE(calls.contains("return to login"));
    EXPECT_TRUE(calls.contains("button on"));
}

TEST_F(LoginModuleTest, AnAuthorisationHashSignsInBehindTheLoadingCoverAndAnEmptyOneIsIgnored)
{
    presenter->login("");
    main->pumpFor(20ms);
    EXPECT_TRUE(calls.calls().empty());

    // A hash is exchanged through its own service instead of "token/login". The loading cover has
    // to be the very first call, so that the login screen is not seen while the sign-in runs, and
    // "loaded" ends it.
    presenter->login("hash-1");
    ASSERT_TRUE(waitFor("open tabs"));
    EXPECT_EQ(calls.calls().front(), "loading");
    EXPECT_TRUE(calls.contains("loaded"));
    ASSERT_EQ(server.requests("core/use_auth_hash").size(), 1u);
    EXPECT_EQ(server.requests("core/use_auth_hash")[0].params["authHash"], "hash-1");
}

} // namespace
