#pragma once

#include "OAuthViewController.hpp"
#include "Session/KeychainUsersListModule.hpp"
#include "Session/LoginModule.hpp"
#include "Session/LogoutModule.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class Localization;

class AppInfo;
class ConfigProvider;
class HttpClient;
class KeychainProvider;
class LoginProvider;
class LogoutFacadeProtocol;
class LoginViewController;
class LogoutViewController;
class Session;
class ViewController;

// The main tabs as the app shell builds them for the login module: the screen to push and
// the module the login module reloads and hands push messages to.
struct MainTabsScreen {
    std::shared_ptr<ViewController> controller;
    std::weak_ptr<MainTabsHandle> tabs;
};

// What the sign-in screens are built from; the composition root fills it once.
struct SignInScreensDependencies {
    LoginProvider& loginProvider;
    KeychainProvider& keychain;
    LogoutFacadeProtocol& logoutFacade;
    Session& session;
    const ConfigProvider& config;
    AppInfo& appInfo;
    SignInMonitoring& monitoring;
    const Localization& texts;
    std::shared_ptr<HttpClient> http;
    std::shared_ptr<DispatchQueue> mainQueue;
    // Where the screens' calls of the saved accounts run, off the main queue; empty: inline.
    std::shared_ptr<DispatchQueue> keychainQueue{};
    std::string deviceName{};                      // "<host> (<system>)", the sign-in page's client id
    std::vector<std::string> preferredLanguages{}; // the device's, most preferred first
    OAuthWebSettings webSettings{};
    // The shell's main tabs, with a push message to open; an empty function pushes nothing.
    std::function<MainTabsScreen(const std::optional<XJNotification>&)> makeMainTabs{};
    // The help screen pushed by the login screen's help button; empty: the button is hidden.
    std::function<std::shared_ptr<ViewController>()> makeHelp{};
    // The device side of a sign-out without a request (account screen, expired session).
    std::function<void()> signOutLocally = [] {};
    std::function<std::string()> unsupportedText = [] { return std::string(); };
    std::function<std::string()> unsupportedSoonText = [] { return std::string(); };
};

// Builds the sign-in screens and their modules. It must outlive the screens it built.
//
// The shell plugs them in like this: at start-up `makeLoginModule()` gives the login screen,
// which becomes the only screen of the app's NavigationController, and the module input,
// which the deeplink handler (`login(authHash)`) and push hand-over use; the main tabs come
// from `makeMainTabs`; the settings screen pushes `makeAccountScreen()`.
class SignInScreens {
public:
    explicit SignInScreens(SignInScreensDependencies dependencies);

    struct LoginModule {
        std::shared_ptr<LoginViewController> controller;
        std::shared_ptr<LoginModuleInput> module;
    };
    LoginModule makeLoginModule();
    std::shared_ptr<LogoutViewController> makeAccountScreen();

    std::shared_ptr<ViewController> makeUsersList(KeychainUsersListOwner owner,
                                                  std::weak_ptr<KeychainUsersListModuleOutput> output,
                                                  std::weak_ptr<KeychainUsersListModuleInput>& module);
    std::shared_ptr<OAuthViewController> makeWebSignIn(const std::optional<KeychainUser>& user,
                                                       std::weak_ptr<OAuthModuleOutput> output);

    const SignInScreensDependencies& dependencies() const { return dependencies_; }
    // The login module made last, which keeps the one set of main tabs.
    std::shared_ptr<LoginModuleInput> loginModule() const { return loginModule_.lock(); }

private:
    SignInScreensDependencies dependencies_;
    std::weak_ptr<LoginModuleInput> loginModule_;
};

} // namespace fleet
