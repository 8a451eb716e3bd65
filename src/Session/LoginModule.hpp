#pragma once

#include "Base/ObservationToken.hpp"
#include "Commons/ViewLoadingDisplayer.hpp"
#include "KeychainUsersListModule.hpp"
#include "LoginError.hpp"
#include "MainTabsHandle.hpp"
#include "Models/XJNotification.hpp"
#include "OAuthModule.hpp"
#include "Platform/DispatchQueue.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace fleet {

class Localization;

class ConfigProvider;
class KeychainProvider;
class LoginProvider;
class Session;

// The login module: the first screen of the app and the owner of every sign-in that starts
// on the device (stored token, web sign-in page, authorisation hash). It opens the main tabs
// after a sign-in, keeps the poll running after every sign-in, renews an expired session
// behind a splash and answers the server's sign-in errors.

// The server's code behind a sign-in failure: the code itself, or the one inside a reply's
// error; none for any other failure.
std::optional<TolvarJsonError> serverErrorCode(const LoginError& error);

// Runs the task at once on the main queue, else later there while its owner still lives.
void runOnMain(DispatchQueue& mainQueue, std::weak_ptr<const void> owner, Task task);

// What the login module needs of the poll; the composition root adapts the monitoring
// manager to it (MonitoringSignInAdapter).
class SignInMonitoring {
public:
    virtual ~SignInMonitoring() = default;
    virtual void startMonitoring() = 0;
    virtual void suspendPolling() = 0;
    virtual void stopMonitoring() = 0;
    // The poll's failures, on the thread that reports them, until the token is released or
    // monitoring stops.
    virtual ObservationToken observeErrors(std::function<void(const NetworkServiceError&)> handler) = 0;
};

// The three arrangements of the login screen, after the saved accounts list.
enum class LoginLayout {
    accounts, // the list under the logo; "SIGN_IN_WITH_ANOTHER"
    logo,     // no accounts, white-label build: the logo in the centre; "SIGN_IN"
    welcome,  // no accounts: the welcome block; "SIGN_IN"
};

class LoginViewInput : public virtual ViewLoadingDisplayer {
public:
    virtual void setupInitialState() = 0;
    virtual void setLoginButtonEnabled(bool enabled) = 0;
    virtual void setLoginButtonTitle(const std::string& title) = 0;
    // The logo moves in a 0.1-second animation when animated.
    virtual void applyLayout(LoginLayout layout, bool animated) = 0;
    // Why a sign-in failed, under the screen's content until the user signs in again; only
    // while the screen is in a window.
    virtual void showSignInError(const std::string& text) = 0;
    virtual void hideSignInError() = 0;
    virtual void showWindowPopUp(const std::string& message) = 0;
    // An alert with the message and one "OK".
    virtual void showAlert(const std::string& message) = 0;
};

class LoginViewOutput {
public:
    virtual ~LoginViewOutput() = default;
    virtual void viewIsReady() = 0;
    virtual void oauthLoginPressed() = 0;
    virtual void helpPressed() = 0;
};

// Screen changes of the login module. The module calls it on the main queue only.
class LoginRouterInput {
public:
    virtual ~LoginRouterInput() = default;
    // Embeds the saved accounts list into the login screen.
    virtual std::weak_ptr<KeychainUsersListModuleInput>
    embedUsersList(std::weak_ptr<KeychainUsersListModuleOutput> output) = 0;
    // Pushes the main tabs over the login screen, with a message to open.
    virtual std::weak_ptr<MainTabsHandle> openMainTab(const std::optional<XJNotification>& notification) = 0;
    // Presents the web sign-in page; the handle lives as long as the page is open.
    virtual std::weak_ptr<void> openWebSignIn(const std::optional<KeychainUser>& user,
                                              std::weak_ptr<OAuthModuleOutput> output) = 0;
    virtual void openHelp() = 0;
    // The login screen comes to the top with its splash, over whatever was shown.
    virtual void showSplash() = 0;
    // The splash goes and the login screen goes back to the bottom of the stack.
    virtual void dismissSplash() = 0;
    // The login screen becomes the only screen.
    virtual void returnToLogin() = 0;
};

// The login module's entry for the app shell (push messages) and the deeplink handler.
class LoginModuleInput {
public:
    virtual ~LoginModuleInput() = default;
    virtual void login(const std::string& authHash) = 0;
    virtual void setNotificationAfterLogin(std::optional<XJNotification> notification) = 0;
    virtual std::optional<XJNotification> notificationAfterLogin() const = 0;
    // Hands the waiting message to the main tabs when they exist. Any thread.
    virtual void openNotificationAfterLogin() = 0;
    // The main tabs that another road put on screen (an account switch on the account screen):
    // these are the ones the module drives from now on, and a later sign-in keeps them. Main
    // queue.
    virtual void mainTabsDidOpen(std::weak_ptr<MainTabsHandle> tabs) = 0;
};

// Interactor to presenter; every operation may be called from any thread and does its screen
// work on the main queue.
class LoginInteractorOutput {
public:
    virtual ~LoginInteractorOutput() = default;
    virtual void didStartLogin(const KeychainUser& user) = 0;
    virtual void askPassword(const KeychainUser& user) = 0;
    virtual void didLogin() = 0;
    virtual void didRelogin() = 0;
    virtual void showError(const std::optional<std::string>& text) = 0;
    virtual void enableLogin() = 0;
    virtual void showUnsupportedVersionAlert(const std::string& text) = 0;
    virtual void showUnsupportedSoonNotice(const std::string& text) = 0;
    // The router steps the interactor takes.
    virtual void showSplash() = 0;
    virtual void returnToLogin() = 0;
    // The splash of a renewal has stood long enough: reload the tabs and put the login
    // screen back at the bottom.
    virtual void didEndSplashWait() = 0;
};

struct LoginInteractorServices {
    LoginProvider& loginProvider;
    KeychainProvider& keychain;
    const Session& session;
    SignInMonitoring& monitoring;
    const ConfigProvider& config;
    const Localization& texts;
    std::shared_ptr<DispatchQueue> mainQueue;
    std::function<Clock::time_point()> now = [] { return Clock::now(); };
    // The on-premise server version notices of the current session ("" when none).
    std::function<std::string()> unsupportedText = [] { return std::string(); };
    std::function<std::string()> unsupportedSoonText = [] { return std::string(); };
    // Where the saved accounts are read and written, off the main queue; empty: inline.
    std::shared_ptr<DispatchQueue> keychainQueue;
};

class LoginInteractor final : public std::enable_shared_from_this<LoginInteractor> {
public:
    static std::shared_ptr<LoginInteractor> make(LoginInteractorServices services);

    std::weak_ptr<LoginInteractorOutput> output;

    // Signs in with the current account when it has a token; without one asks for the
    // password only when forced. The account is read on the keychain queue.
    void loginWithCurrentUser(bool isUpdate, bool forced);
    // An account picked from the list.
    void login(const KeychainUser& user);
    // The web sign-in page's result; the account is saved first.
    void login(const std::optional<std::string>& userName, const std::string& accessToken, const std::string& server);
    void login(const std::string& authHash);
    bool isWhitelabel() const;

    // Whether the caller goes on as after a success. `address` is the server the sign-in went
    // to; the configured one when empty.
    bool handleLoginError(const LoginError& error, const std::string& address = {});
    void handleServerError(TolvarJsonError error);
    void handlePollError(const NetworkServiceError& error);

    // The least time the splash of a renewal stays up.
    static constexpr double splashScreenMaxDuration = 3.0;
    // How much longer the splash stays when a renewal has taken `elapsed` seconds.
    static double splashWait(std::optional<double> elapsed);

    std::optional<KeychainUser> lastLoginUser() const;

private:
    explicit LoginInteractor(LoginInteractorServices services);
    void didLoginNotification();
    void loginWith(const std::optional<KeychainUser>& current, bool isUpdate, bool forced);
    void suspendPoll();
    std::function<void(const std::optional<LoginError>&)> plainCompletion(std::string server);

    LoginInteractorServices services_;
    mutable std::mutex mutex_;
    std::optional<KeychainUser> lastLoginUser_;
    std::optional<Clock::time_point> splashScreenStartTime_;
    ObservationToken didLoginToken_;
    ObservationToken pollErrorsToken_;
};

class LoginPresenter final : public LoginViewOutput,
                             public LoginInteractorOutput,
                             public LoginModuleInput,
                             public KeychainUsersListModuleOutput,
                             public OAuthModuleOutput,
                             public std::enable_shared_from_this<LoginPresenter> {
public:
    LoginPresenter(std::shared_ptr<LoginInteractor> interactor, std::shared_ptr<LoginRouterInput> router,
                   std::shared_ptr<DispatchQueue> mainQueue, const Localization& texts);

    std::weak_ptr<LoginViewInput> view;

    // LoginViewOutput
    void viewIsReady() override;
    void oauthLoginPressed() override;
    void helpPressed() override;

    // LoginInteractorOutput
    void didStartLogin(const KeychainUser& user) override;
    void askPassword(const KeychainUser& user) override;
    void didLogin() override;
    void didRelogin() override;
    void showError(const std::optional<std::string>& text) override;
    void enableLogin() override;
    void showUnsupportedVersionAlert(const std::string& text) override;
    void showUnsupportedSoonNotice(const std::string& text) override;
    void showSplash() override;
    void returnToLogin() override;
    void didEndSplashWait() override;

    // LoginModuleInput
    void login(const std::string& authHash) override;
    void setNotificationAfterLogin(std::optional<XJNotification> notification) override;
    std::optional<XJNotification> notificationAfterLogin() const override;
    void openNotificationAfterLogin() override;
    void mainTabsDidOpen(std::weak_ptr<MainTabsHandle> tabs) override;

    // KeychainUsersListModuleOutput
    void didSelect(const KeychainUser& user) override;
    void didUpdate(const std::vector<KeychainUser>& users) override;
    void didRemove(const KeychainUser& user, bool isCurrent) override;

    // OAuthModuleOutput
    void oauthDidFinish(const std::optional<std::string>& userName, const std::optional<std::string>& accessToken,
                        const std::string& server) override;
    void oauthDidClose() override;

    bool isWebSignInOpen() const { return !oauthModule_.expired(); }
    std::weak_ptr<MainTabsHandle> mainTabs() const { return mainTabs_; }

private:
    void onMain(Task task);
    void openWebSignIn(const std::optional<KeychainUser>& user);

    std::shared_ptr<LoginInteractor> interactor_;
    std::shared_ptr<LoginRouterInput> router_;
    std::shared_ptr<DispatchQueue> mainQueue_;
    const Localization& texts_;
    std::weak_ptr<KeychainUsersListModuleInput> keychainModule_;
    std::weak_ptr<MainTabsHandle> mainTabs_;
    std::weak_ptr<void> oauthModule_;
    mutable std::mutex notificationMutex_;
    std::optional<XJNotification> notificationAfterLogin_;
    bool firstLayout_ = true;
};

} // namespace fleet
