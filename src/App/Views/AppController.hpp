#pragma once

#include "App/AppRouting.hpp"
#include "App/DeeplinkHandler.hpp"
#include "App/Views/MainTabViewController.hpp"
#include "Session/KeychainUser.hpp"
#include "Session/LoginError.hpp"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace fleet {

class AppServices;
class ConnectionBanner;
class IconFontLoader;
class MainWindow;
class NavigationController;
class PlaceholderViewController;
class ViewController;

// Builds the login module's screen. The sign-in screens plug in here; until they do, the
// shell shows a minimal screen that signs in with the saved account.
using LoginModuleFactory = std::function<std::shared_ptr<ViewController>(AppServices&, AppRouting&)>;

// The app's start-up and navigation: it puts the login module into the one navigation stack
// of the window, pushes the main tabs after a sign-in and returns to the login screen after a
// sign-out. Main queue only.
class AppController final : public AppRouting,
                            public DeeplinkHandlerOutput,
                            public std::enable_shared_from_this<AppController> {
public:
    AppController(AppServices& services, MainWindow& window, LoginModuleFactory loginModule = {},
                  std::map<TabContentType, TabScreenFactory> tabScreens = {});
    ~AppController() override;

    // The launch steps that show something: the window's size and place, the login module as
    // the only screen of the stack, the window shown.
    void launch();

    // Signs in with the account; on success the main tabs open, on failure the login screen
    // says why.
    void signIn(const KeychainUser& account);
    // Ends the session and returns to the login screen.
    void signOut();
    void openTabOrderEditor();
    // A link opened from outside (the command line or a second start): a sign-in link of the
    // app's scheme signs in with its hash.
    bool openLink(const std::string& url);

    void loginWithAuthHash(const std::string& authHash) override;
    void confirmSessionReplacement(const std::string& userName, const std::string& server,
                                   std::function<void(bool)> answer) override;

    static constexpr const char* urlScheme = "nexoltfleet";

    void showMainTabs(std::optional<NotificationToOpen> notification = std::nullopt) override;
    std::shared_ptr<MainTabModuleInput> mainTabs() const override;
    void showLogin() override;

    const std::shared_ptr<NavigationController>& navigation() const { return navigation_; }
    std::shared_ptr<MainTabViewController> mainTabViewController() const { return mainTabView_.lock(); }
    // The foreground sequence: the language check, queued on the main queue.
    void willEnterForeground();
    // Shows "LANGUAGE_RESTART" when the chosen language is not the one applied at launch;
    // true when it did.
    bool checkLanguage();
    // Saves the window's size, place and maximised state for the next start.
    void saveWindowState();

    // The window's default size on a screen of the given size: 1280 × 800 or 90 % of the
    // screen, whichever is smaller, and never below 800 × 600 where the screen allows it.
    static QSize defaultWindowSize(const QSize& available);

    static constexpr const char* windowGeometryKey = "mainWindowGeometry";

private:
    std::shared_ptr<ViewController> makeDefaultLoginScreen();
    TabScreen makePlaceholderTab(TabContentType kind);
    void setLoginStatus(const QString& status);
    void finishSignIn(const std::optional<LoginError>& error);

    AppServices& services_;
    MainWindow& window_;
    LoginModuleFactory loginModule_;
    std::map<TabContentType, TabScreenFactory> tabScreens_;
    std::unique_ptr<IconFontLoader> icons_;
    std::unique_ptr<DeeplinkHandler> deeplinks_;
    std::shared_ptr<ConnectionBanner> banner_;
    bool wasInactive_ = false;
    std::shared_ptr<NavigationController> navigation_;
    std::shared_ptr<ViewController> loginScreen_;
    std::weak_ptr<PlaceholderViewController> defaultLogin_;
    std::weak_ptr<MainTabViewController> mainTabView_;
    std::weak_ptr<MainTabPresenter> mainTabPresenter_;
};

} // namespace fleet
