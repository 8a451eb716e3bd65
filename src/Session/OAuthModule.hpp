#pragma once

#include "KeychainUser.hpp"
#include "SignInMessages.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class Localization;

class AppInfo;
class ConfigProvider;
class DispatchQueue;
class HttpClient;

// The web sign-in: the server's own sign-in page in a web view, whose redirect to the
// server's "checker.html" hands back an access token. The module sends no Remote API call;
// its opener signs in with the token. Everything runs on the main queue except the own-server
// check's download, which runs on the HTTP client and reports back on the main queue.

// The sign-in page as the web view loads it: no local cache, 15 seconds to answer.
struct OAuthPageRequest {
    std::string url;
    double timeoutSeconds = 15;
    bool reloadIgnoringCache = true;
};

// Why a page load failed, as the view saw it. A navigation the view cancelled itself on the
// presenter's word is no failure of the server.
struct OAuthLoadFailure {
    bool cancelledByDecision = false;
    SignInFailure failure = {};
};

class OAuthModuleOutput {
public:
    virtual ~OAuthModuleOutput() = default;
    // The page's redirect: the decoded user name and the token (either may be missing), and
    // the server the page was loaded from. Called just before the module closes itself.
    virtual void oauthDidFinish(const std::optional<std::string>& userName,
                                const std::optional<std::string>& accessToken, const std::string& server) = 0;
    virtual void oauthDidClose() = 0;
};

class OAuthRouterInput {
public:
    virtual ~OAuthRouterInput() = default;
    virtual void close() = 0;
};

class OAuthViewInput {
public:
    virtual ~OAuthViewInput() = default;
    virtual void setupInitialState() = 0;
    // The own-server area, with the tested address (in Unicode) in the field.
    virtual void showServerField(const std::string& address) = 0;
    virtual void setServerErrorState() = 0;
    virtual void setServerSuccessState() = 0;
    virtual void setUserInteractionEnabled(bool enabled) = 0;
    // Hides the web view until the page has loaded, then loads it.
    virtual void load(const OAuthPageRequest& request) = 0;
    // Why the sign-in did not go on, until the next outcome replaces it or the user tries again;
    // with a button that loads the page again when `offersRetry`.
    virtual void showSignInError(const std::string& text, bool offersRetry) = 0;
    virtual void hideSignInError() = 0;
    // Sign-in over plain http sends the password and the token unprotected: the user has to
    // agree to it, answering with didAnswerInsecureServer.
    virtual void askToAllowInsecureServer(const std::string& address) = 0;
};

class OAuthViewOutput {
public:
    virtual ~OAuthViewOutput() = default;
    virtual void viewIsReady() = 0;
    virtual void didTapClose() = 0;
    virtual void didEnterServer(const std::string& text) = 0;
    virtual void didAnswerInsecureServer(bool allowed) = 0;
    // Asked for every navigation of the web view, redirects included; false cancels it.
    virtual bool shouldAllowNavigation(const std::string& url) = 0;
    virtual void didFinishLoading(const std::string& serverText) = 0;
    virtual void didFailLoading(const OAuthLoadFailure& failure) = 0;
    // The error's button: the page once more.
    virtual void didTapRetry() = 0;
};

// What the module reads of its surroundings; the composition root fills it.
struct OAuthEnvironment {
    const ConfigProvider* config = nullptr;
    AppInfo* appInfo = nullptr; // the remembered own server
    std::shared_ptr<HttpClient> http;
    std::shared_ptr<DispatchQueue> mainQueue;
    std::string deviceName; // "<device name> (<model>)", the page's client id
    // The device's preferred languages, most preferred first ("en-GB", "de").
    std::vector<std::string> preferredLanguages;
};

// The redirect address the page was sent, split into the parts that must match exactly.
struct RedirectAddress {
    std::string scheme;
    std::string host;
    int port = 0;
    std::string path;

    static std::optional<RedirectAddress> parse(const std::string& url);
    bool operator==(const RedirectAddress&) const = default;
};

// The result of an own-server check.
struct ServerCheck {
    std::string address;   // normalised, ASCII
    bool passed = false;   // the server answered with its sign-in entry
    bool insecure = false; // plain http to another machine: needs the user's consent
};

class OAuthInteractor {
public:
    explicit OAuthInteractor(OAuthEnvironment environment, std::optional<std::string> userServer = std::nullopt);

    // The address the sign-in starts from: with the server field, the account's server, the
    // remembered own server or the configured API server; else the configured sign-in page.
    std::string baseUrl() const;

    // The entered address made into an address to test: the host in ASCII, lower case, a
    // leading "www." dropped (when no scheme was typed), trailing "/" removed, "https://" put
    // in front when no scheme was typed.
    static std::string normalizedServerAddress(const std::string& text);
    // Whether a normalised address names a server: http or https, a host without blanks or
    // control characters, an optional port.
    static bool isServerAddress(const std::string& address);
    static bool isLoopbackHost(const std::string& address);
    // Tests the address: an https address is downloaded and must name "oauth.html"; an http
    // one is not downloaded. Never falls back from https to http. The completion runs on the
    // main queue.
    void checkServer(const std::string& text, std::function<void(ServerCheck)> completion);

    // The page request; none without a preferred language or a valid address. Every query
    // value is percent-encoded on its own. Remembers the redirect address it names.
    std::optional<OAuthPageRequest> makeLoginRequest(const std::string& userName, const std::string& baseUrl);
    // The redirect the last request named; none before the first.
    const std::optional<RedirectAddress>& expectedRedirect() const { return expectedRedirect_; }

    // Remembers the own server, only with the server field on.
    void saveServer(const std::string& address);

    const OAuthEnvironment& environment() const { return environment_; }

private:
    OAuthEnvironment environment_;
    std::optional<std::string> userServer_;
    std::optional<RedirectAddress> expectedRedirect_;
};

class OAuthPresenter final : public OAuthViewOutput, public std::enable_shared_from_this<OAuthPresenter> {
public:
    // `user` is the saved account the page is opened for, when there is one.
    OAuthPresenter(std::unique_ptr<OAuthInteractor> interactor, std::shared_ptr<OAuthRouterInput> router,
                   const std::optional<KeychainUser>& user, const Localization& texts);

    std::weak_ptr<OAuthViewInput> view;
    std::weak_ptr<OAuthModuleOutput> moduleOutput;

    void viewIsReady() override;
    void didTapClose() override;
    void didEnterServer(const std::string& text) override;
    void didAnswerInsecureServer(bool allowed) override;
    bool shouldAllowNavigation(const std::string& url) override;
    void didFinishLoading(const std::string& serverText) override;
    void didFailLoading(const OAuthLoadFailure& failure) override;
    void didTapRetry() override;

    // The address the sign-in page was last loaded from; what the token is handed over with.
    const std::optional<std::string>& loadedBaseUrl() const { return loadedBaseUrl_; }
    OAuthInteractor& interactor() { return *interactor_; }

private:
    void prepareLoginPage();
    void check(const std::string& text);
    void didCheckServer(const ServerCheck& check);
    void loadLoginPage(const std::string& baseUrl);

    std::unique_ptr<OAuthInteractor> interactor_;
    std::shared_ptr<OAuthRouterInput> router_;
    std::string userName_;
    const Localization& texts_;
    std::optional<std::string> loadedBaseUrl_;
    std::optional<OAuthPageRequest> lastRequest_;
    std::optional<ServerCheck> lastCheck_;
    std::optional<ServerCheck> awaitingConsent_;
    bool finished_ = false;
};

} // namespace fleet
