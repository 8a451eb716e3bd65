/*
 * Tests the web sign-in page without a browser: the address the page is loaded from, its request,
 * and the redirect that carries the result back. The fake view keeps the page requests, and the
 * tests play the browser by reporting navigations, failures and finished loads to the presenter.
 * When the server field is shown, the entered server is checked first, over real https against two
 * local servers with a test certificate. A result goes to the opener together with the server it
 * came from, and the page is then closed.
 */
#include "SignInScreensSupport.hpp"

#include "Base/PercentEncoding.hpp"
#include "Platform/CurlHttpClient.hpp"
#include "Platform/Localization.hpp"
#include "Platform/TextHelpers.hpp"
#include "Session/AppInfo.hpp"
#include "Session/IdnUrl.hpp"
#include "Session/OAuthModule.hpp"
#include "server/TestCertificate.hpp"

using namespace fleet;
using namespace fleet::test;
using namespace std::chrono_literals;

namespace {

class FakeOAuthView final : public OAuthViewInput {
public:
    explicit FakeOAuthView(CallLog& log) : log_(log) {}
    void setupInitialState() override { log_.add("setup"); }
    void showServerField(const std::string& address) override { log_.add("field " + address); }
    void setServerErrorState() override { log_.add("error look"); }
    void setServerSuccessState() override { log_.add("success look"); }
    void setUserInteractionEnabled(bool enabled) override { log_.add(enabled ? "input on" : "input off"); }
    void load(const OAuthPageRequest& request) override
    {
        // The log gets just the word, because the address is long and differs between runs; tests
        // read the details from the stored requests.
        loaded.push_back(request);
        log_.add("load");
    }
    void showSignInError(const std::string& text, bool offersRetry) override
    {
        log_.add("error " + text + (offersRetry ? " (try again)" : ""));
    }
    // Counted instead of logged, so that the exact lists of calls do not have to contain it.
    void hideSignInError() override { ++errorsHidden; }
    void askToAllowInsecureServer(const std::string& address) override { log_.add("ask insecure " + address); }

    std::vector<OAuthPageRequest> loaded;
    int errorsHidden = 0;

private:
    CallLog& log_;
};

class FakeOAuthRouter final : public OAuthRouterInput {
public:
    explicit FakeOAuthRouter(CallLog& log) : log_(log) {}
    void close() override { log_.add("close"); }

private:
    CallLog& log_;
};

class FakeOpener final : public OAuthModuleOutput {
public:
    explicit FakeOpener(CallLog& log) : log_(log) {}
    void oauthDidFinish(const std::optional<std::string>& userName, const std::optional<std::string>& accessToken,
                        const std::string& server) override
    {
        log_.add("finish " + userName.value_or("<none>") + " " + accessToken.value_or("<none>") + " " + server);
    }
    void oauthDidClose() override { log_.add("closed"); }

private:
    CallLog& log_;
};

// The own-server pages: one https server that serves the sign-in entry, one that does not.
class OAuthModuleTest : public SignInFixture {
protected:
    // The servers and the client take their file paths from the certificate, so it must stay
    // declared before them. The client gets the matching CA file; without it the https check of
    // both servers would fail.
    OAuthModuleTest()
        : ownServer(TestServerOptions{certificate.certificateFile().string(), certificate.keyFile().string()}),
          plainServer(TestServerOptions{certificate.certificateFile().string(), certificate.keyFile().string()}),
          main(std::make_shared<ManualQueue>()),
          http(std::make_shared<CurlHttpClient>(CurlHttpClientConfig{certificate.caFile()}))
    {
        reconfigure({{"login_url", "https://login.example"}});
        // The check looks for the sign-in entry on the server's root page. This one links to it
        // and the other does not, which is the sole difference between the two servers.
        ownServer.script("/", {ScriptedReply::text("<a href=\"/oauth.html\">Sign in</a>")});
        plainServer.script("/", {ScriptedReply::text("<p>nothing here</p>")});
    }

    // Has to be called before open, which hands the configuration to the module. The login address
    // stays set, so a test can tell that the page comes from the server in the field instead.
    void useServerField(const std::string& sdkUrl)
    {
        reconfigure({{"is_local", true},
                     {"show_server_field", true},
                     {"sdk_url", sdkUrl},
                     {"login_url", "https://login.example"}});
    }

    // The app state over the session of the latest configuration.
    AppInfo& appInfo()
    {
        // The app state is built over the session object, and reconfigure puts another one in its
        // place. Comparing the pointers finds that out, and the state is then built anew instead
        // of working on a session that is gone.
        if (!appInfo_ || appInfoSession_ != session.get()) {
            appInfo_ = std::make_unique<AppInfo>(*defaults, *session, "HH:mm");
            appInfoSession_ = session.get();
        }
        return *appInfo_;
    }

    std::shared_ptr<OAuthPresenter> open(std::optional<KeychainUser> user = std::nullopt,
                                         std::vector<std::string> languages = {"en-GB", "de"})
    {
        OAuthEnvironment environment;
        environment.config = config;
        environment.appInfo = &appInfo();
        environment.http = http;
        environment.mainQueue = main;
        // The space, the ampersand and the brackets are there to show in the page's address how
        // each of them is encoded.
        environment.deviceName = "desk & co (Linux)";
        environment.preferredLanguages = std::move(languages);
        auto interactor =
            std::make_unique<OAuthInteractor>(environment, user ? std::optional(user->server) : std::nullopt);
        auto presenter = std::make_shared<OAuthPresenter>(std::move(interactor), router, user, texts);
        // The view and the opener have to be set before viewIsReady, since that call already asks
        // for the page when no server has to be checked.
        presenter->view = view;
        presenter->moduleOutput = opener;
        presenter->viewIsReady();
        return presenter;
    }

    bool waitFor(const std::string& call)
    {
        return main->pumpUntil([&] { return calls.contains(call); }, 10s);
    }

    TestCertificate certificate;
    TestServer ownServer;
    TestServer plainServer;
    std::shared_ptr<ManualQueue> main;
    std::unique_ptr<AppInfo> appInfo_;
    const Session* appInfoSession_ = nullptr;
    std::shared_ptr<CurlHttpClient> http;
    CallLog calls;
    std::shared_ptr<FakeOAuthView> view = std::make_shared<FakeOAuthView>(calls);
    std::shared_ptr<FakeOAuthRouter> router = std::make_shared<FakeOAuthRouter>(calls);
    std::shared_ptr<FakeOpener> opener = std::make_shared<FakeOpener>(calls);
};

TEST(OAuthAddresses, EnteredAddressesAreCleanedUpWithoutTouchingTheHost)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Fleet.Example.COM/", "https://fleet.example.com"},
        {"fleet.example.com///", "https://fleet.example.com"},
        {"www.fleet.example", "https://fleet.example"},
        {"http://www.fleet.example", "http://www.fleet.example"},
        {"https://www.fleet.example/", "https://www.fleet.example"},
        {"gps.www.example", "https://gps.www.example"},
        {"https-tracking.example", "https://https-tracking.example"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
        {"пример.рф", "https://xn--e1afmkfd.xn--p1ai"},
        {"", "https://"},
    };
    for (const auto& [entered, expected] : cases)
        EXPECT_EQ(OAuthInteractor::normalizedServerAddress(entered), expected) << entered;
    EXPECT_EQ(idnDecodedUrl("https://xn--e1afmkfd.xn--p1ai:8443/x"), "https://пример.рф:8443/x");
    EXPECT_TRUE(OAuthInteractor::isLoopbackHost("http://localhost:81"));
    EXPECT_TRUE(OAuthInteractor::isLoopbackHost("http://127.0.0.1"));
    EXPECT_FALSE(OAuthInteractor::isLoopbackHost("http://127.0.0.1.evil.example"));
}

// The name holds "&flags=0" and arrives as "%26flags%3D0", so it stays one value and cannot change
// the flags of the request. Of the language "en-GB" just "en" is sent. The account's own server
// plays no part while the server field is off.
TEST_F(OAuthModuleTest, ThePageRequestEncodesEveryValueOnItsOwn)
{
    auto presenter = open(KeychainUser{"ann&flags=0", "https://a.example", ""});
    ASSERT_EQ(view->loaded.size(), 1u);
    const auto& request = view->loaded[0];
    EXPECT_EQ(request.url, "https://login.example/login.html?client_id=desk%20%26%20co%20(Linux)&access_type=-1"
                           "&redirect_uri=https%3A%2F%2Flogin.example%2Fchecker.html&activation_time=0&duration=0"
                           "&flags=3&lang=en&user=ann%26flags%3D0");
    EXPECT_EQ(request.timeoutSeconds, 15);
    EXPECT_TRUE(request.reloadIgnoringCache);
}

// Length is counted in characters and not in bytes: "é" takes two bytes in UTF-8, as "ab" does,
// yet it counts as one character and is left out.
TEST_F(OAuthModuleTest, UserNamesOfOneCharacterAndDevicesWithoutALanguageGetNoSuchPiece)
{
    open(KeychainUser{"a", "https://a.example", ""});
    open(KeychainUser{"ab", "https://a.example", ""});
    open(KeychainUser{"é", "https://a.example", ""});
    ASSERT_EQ(view->loaded.size(), 3u);
    EXPECT_EQ(view->loaded[0].url.find("&user="), std::string::npos);
    EXPECT_NE(view->loaded[1].url.find("&user=ab"), std::string::npos);
    EXPECT_EQ(view->loaded[2].url.find("&user="), std::string::npos);

    // With no preferred language no page is requested at all, so the number of loads stays at
    // three.
    open(std::nullopt, {});
    EXPECT_EQ(view->loaded.size(), 3u);
}

// Scheme, host, port and path must all be those of the redirect that was sent, and there must be a
// query. Capital letters in the host and a written-out port 443 make no difference, while port
// 8443 or another path does. Text before an "@" is not the host. Any other address is ordinary
// navigation: it is let through and its parameters are not read.
TEST_F(OAuthModuleTest, OnlyTheRedirectThatWasSentCarriesTheResult)
{
    struct Case {
        std::string url;
        bool allowed;
        std::string handedOver; // empty: the opener hears nothing
    };
    // On the right address, an error other than 0 stops the navigation without a result, while "x"
    // is no number and counts as no error. The name is decoded, so "J%C3%BCrgen%20K" becomes
    // "Jürgen K", but the token is handed on exactly as it came, with "%2B" left in it.
    const std::vector<Case> cases{
        {"https://login.example/login.html?x=1", true, ""},
        {"https://evil.example/checker.html?access_token=stolen&user_name=ann", true, ""},
        {"https://login.example:8443/checker.html?access_token=t", true, ""},
        {"http://login.example/checker.html?access_token=t", true, ""},
        {"https://login.example@evil.example/checker.html?access_token=t", true, ""},
        {"https://login.example/other/checker.html?access_token=t", true, ""},
        {"https://login.example/checker.html", true, ""},
        {"https://login.example/checker.html?svc_error=4", false, ""},
        {"https://LOGIN.example:443/checker.html?svc_error=0&access_token=tok&user_name=J%C3%BCrgen%20K", false,
         "finish Jürgen K tok https://login.example"},
        {"https://login.example/checker.html?svc_error=x&access_token=a%2Bb", false,
         "finish <none> a%2Bb https://login.example"},
        {"https://login.example/checker.html?", false, "finish <none> <none> https://login.example"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        calls.clear();
        auto presenter = open();
        // Opening the page logs calls of its own, which would otherwise stand before the result in
        // the exact comparison.
        calls.clear();
        EXPECT_EQ(presenter->shouldAllowNavigation(c.url), c.allowed);
        if (c.handedOver.empty()) {
            // A refused sign-in still logs its error message, so the log need not be empty; what
            // must not be there is an entry that begins with "finish".
            for (const auto& call : calls.calls())
                EXPECT_EQ(call.rfind("finish", 0), std::string::npos);
            EXPECT_FALSE(calls.contains("close"));
        } else {
            EXPECT_EQ(calls.calls(), (std::vector<std::string>{c.handedOver, "close"}));
        }
    }
}

TEST_F(OAuthModuleTest, ARefusedSignInShowsItsMessageAndOffersThePageAgain)
{
    auto presenter = open();
    calls.clear();
    EXPECT_FALSE(presenter->shouldAllowNavigation("https://login.example/checker.html?svc_error=8"));
    // The message comes before the new load and has no "(try again)", since the page is loaded
    // again without the user asking for it.
    EXPECT_EQ(calls.calls(), (std::vector<std::string>{"error " + texts.text("SIGN_IN_WRONG_PASSWORD"), "load"}));
    ASSERT_EQ(view->loaded.size(), 2u);
    EXPECT_EQ(view->loaded[1].url, view->loaded[0].url);
}

TEST_F(OAuthModuleTest, LoadFailuresShowTheErrorLookAndTheirReasonUnlessTheDecisionCancelledThem)
{
    auto presenter = open();
    calls.clear();
    // The first value says that the load was cancelled by the module's own navigation decision.
    // The error look is still set, but there is no reason to tell the user and nothing to try
    // again.
    presenter->didFailLoading({true, {}});
    EXPECT_EQ(calls.calls(), std::vector<std::string>{"error look"});
    presenter->didFailLoading({false, {SignInFailureKind::unknownHost}});
    presenter->didFailLoading({false, {SignInFailureKind::certificate, CertificateProblem::outOfDate}});
    // The log was not cleared after the cancelled load, so the first "error look" belongs to that
    // one. The certificate's sentence has two gaps: the inner call fills in the server, the outer
    // one the problem.
    EXPECT_EQ(
        calls.calls(),
        (std::vector<std::string>{
            "error look", "error look",
            "error " + withText(texts.text("SIGN_IN_NO_SUCH_SERVER"), "login.example") + " (try again)", "error look",
            "error " +
                withText(withText(texts.text("SIGN_IN_CERTIFICATE_REFUSED"), "login.example"),
                         texts.text("CERTIFICATE_OUT_OF_DATE")) +
                " (try again)"}));
    // The error's button loads the page again, with the reason gone.
    calls.clear();
    const int hidden = view->errorsHidden;
    presenter->didTapRetry();
    EXPECT_EQ(calls.calls(), std::vector<std::string>{"load"});
    EXPECT_EQ(view->errorsHidden, hidden + 1);
    presenter->didTapClose();
    EXPECT_EQ(calls.calls().back(), "close");
    EXPECT_TRUE(calls.contains("closed"));
}

TEST_F(OAuthModuleTest, AnOwnServerIsTestedOverHttpsOnlyAndTheTokenGoesWithTheServerItCameFrom)
{
    useServerField("https://configured.example");
    auto presenter = open(KeychainUser{"anna", ownServer.baseUrl(), ""});
    // The account's server is tested first and the page loads from it.
    ASSERT_TRUE(waitFor("load"));
    EXPECT_TRUE(calls.contains("field " + ownServer.baseUrl()));
    EXPECT_EQ(view->loaded.back().url.rfind(ownServer.baseUrl() + "/login.html?", 0), 0u);

    // The user tries another server: a page without the sign-in entry is still loaded over
    // https, with no fallback to http.
    calls.clear();
    // Entered without a scheme and with a slash at the end; after the clean-up it equals the plain
    // server's https address, which is what the field has to show.
    presenter->didEnterServer("127.0.0.1:" + std::to_string(plainServer.port()) + "/");
    ASSERT_TRUE(waitFor("load"));
    // The field is locked before anything else happens, so the address cannot be changed while it
    // is being checked.
    EXPECT_EQ(calls.calls().front(), "input off");
    const auto plain = plainServer.baseUrl();
    EXPECT_TRUE(calls.contains("field " + plain));
    EXPECT_EQ(view->loaded.back().url.rfind(plain + "/login.html?", 0), 0u);
    presenter->didFinishLoading("127.0.0.1:" + std::to_string(plainServer.port()));
    EXPECT_EQ(appInfo().localBaseUrl(), std::nullopt); // it did not pass the check

    // Back on the account's server, the check passes and the address is remembered as loaded.
    calls.clear();
    presenter->didEnterServer(ownServer.baseUrl());
    ASSERT_TRUE(waitFor("load"));
    // The argument is the text of the field when the load ends, and it may have changed since the
    // check. What is remembered has to be the address the page was really loaded from.
    presenter->didFinishLoading("some text typed after the check");
    EXPECT_EQ(appInfo().localBaseUrl(), ownServer.baseUrl());

    // Signed in on the plain server although the page was opened for the own server's account:
    // the token is that server's.
    calls.clear();
    presenter->didEnterServer(plain);
    ASSERT_TRUE(waitFor("load"));
    // The result must be recognised on the server in use now and not on the account's, so the
    // redirect that is expected has to follow each change of server.
    EXPECT_FALSE(presenter->shouldAllowNavigation(plain + "/checker.html?access_token=tok&user_name=anna"));
    EXPECT_TRUE(calls.contains("finish anna tok " + plain));
}

TEST_F(OAuthModuleTest, PlainHttpToAnotherMachineNeedsTheUsersConsent)
{
    useServerField("https://configured.example");
    auto presenter = open(KeychainUser{"anna", ownServer.baseUrl(), ""});
    ASSERT_TRUE(waitFor("load"));
    calls.clear();
    // The stored requests are emptied as well, so that an empty list shows that nothing was loaded
    // before the user agreed, and the first entry afterwards is the one for this address.
    view->loaded.clear();

    presenter->didEnterServer("http://fleet.example:8080");
    ASSERT_TRUE(waitFor("ask insecure http://fleet.example:8080"));
    EXPECT_TRUE(view->loaded.empty());
    presenter->didAnswerInsecureServer(false);
    EXPECT_TRUE(view->loaded.empty());
    EXPECT_TRUE(calls.contains("error look"));

    presenter->didEnterServer("http://fleet.example:8080");
    // The first question is still in the log, so a plain wait would end at once. Counting to two
    // shows that a refusal is not remembered as an answer: the same address is asked about again.
    ASSERT_TRUE(main->pumpUntil([&] { return calls.count("ask insecure http://fleet.example:8080") == 2; }, 10s));
    presenter->didAnswerInsecureServer(true);
    // The page is requested within the answer itself, so there is no need to pump the queue first.
    ASSERT_EQ(view->loaded.size(), 1u);
    EXPECT_EQ(view->loaded[0].url.rfind("http://fleet.example:8080/login.html?", 0), 0u);

    // A server on this machine needs no consent.
    calls.clear();
    presenter->didEnterServer("http://127.0.0.1:9");
    ASSERT_TRUE(waitFor("load"));
    for (const auto& call : calls.calls())
        EXPECT_EQ(call.rfind("ask insecure", 0), std::string::npos);
    EXPECT_TRUE(ownServer.requests("/").size() >= 1u);
}

} // namespace
