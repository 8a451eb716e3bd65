#pragma once

#include "App/AppRouting.hpp"
#include "App/DeeplinkHandler.hpp"
#include "App/Views/MainTabViewController.hpp"
#include "Base/Json.hpp"
#include "Base/ObservationToken.hpp"
#include "Models/MapLayerType.hpp"
#include "Session/Views/SignInScreens.hpp"

#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace fleet {

class AppServices;
class DesktopNotifier;
class PushSource;
class WindowMenus;
class WindowStatusSource;
class IconFontLoader;
class MainWindow;
class MapsEnvironment;
class CommandScreens;
class ReportScreens;
class HelpScreens;
class UnitCardScreens;
class NotificationScreens;
class SettingsScreens;
class NavigationController;
class PlaceholderViewController;
class Unit;
struct UnitCardServices;
class ViewController;

// Builds the login module (its screen and its input) from the sign-in screens; an empty
// factory takes the sign-in screens' own login module.
using LoginModuleFactory = std::function<SignInScreens::LoginModule(SignInScreens&)>;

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

    // Where push messages come from and where they show while the window is not in front;
    // before `launch`. Without them no push arrives.
    void setPushDelivery(PushSource* source, DesktopNotifier* notifier);
    // A received push message: with the window in front it is stored and sounds; otherwise a
    // desktop notification shows it, and a click on that opens it on the notifications tab.
    void receivePush(const Json& payload);
    // The push-token step with a token the push source handed over.
    void registerPushToken(const std::optional<std::string>& token);
    // Brings the window to the front.
    void raiseWindow();

    // The launch steps that show something: the window's size and place, the login module as
    // the only screen of the stack, the window shown.
    void launch();

    void openTabOrderEditor();
    // The account screen (sign out, switch or add accounts), pushed over the main tabs.
    void openAccountScreen();
    // The account screen's "LOGOUT", from anywhere in the signed-in app: the screen shows how
    // it goes and ends on the login screen.
    void signOut();
    // Whether the main tabs are on the stack (a user is signed in and past the login screen).
    bool isSignedIn() const;
    // The app's name and version, in a box over the window.
    void showAbout();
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

    // A new main tab module, not yet on the stack, with a received message to open.
    MainTabsScreen makeMainTabs(const std::optional<XJNotification>& notification);

    const std::shared_ptr<NavigationController>& navigation() const { return navigation_; }
    std::shared_ptr<LoginModuleInput> loginModule() const { return loginModule_.lock(); }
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

    // Sizes Qt's one pool, in which it scales and converts large images (the map's tiles and
    // markers) and the map blends its markers: a few threads, gone when idle, not one per core
    // kept half a minute after each poll. Once the application object exists, before any window.
    static void limitQtPool();

    // Where a unit chosen in a list leads: the unit card screen.
    std::function<void(const Unit&)> openUnitCard;
    // What every screen that embeds a map is given.
    MapsEnvironment& maps() const { return *maps_; }
    // The unit card (opened from the map, the lists and the dashboard) and its screens.
    UnitCardScreens& unitCards() const { return *unitCards_; }
    // The commands list an item's action sheet opens, and the screens it leads to.
    CommandScreens& commandScreens() const { return *commandScreens_; }
    // The reports tab and the screens it opens.
    ReportScreens& reportScreens() const { return *reportScreens_; }
    // The notifications tab and the message details it opens.
    NotificationScreens& notifications() const { return *notifications_; }
    // The help and onboarding screens: the questions and answers, what's new, the sign-in's
    // help page, the tutorial and the prompts.
    HelpScreens& help() const { return *help_; }
    SettingsScreens& settings() const { return *settings_; }

private:
    // The window's menu bar and status bar, once the stack exists.
    void installWindowParts();

    SignInScreensDependencies signInDependencies();
    TabScreen makePlaceholderTab(TabContentType kind);
    TabScreen makeWorkListTab(TabContentType kind);
    std::shared_ptr<const UnitCardServices> unitCardServices();
    TabScreen makeMapTab(TabContentType kind);
    TabScreen makeGeofencesTab(TabContentType kind);
    TabScreen makeDashboardTab(TabContentType kind);
    TabScreen makeVideoTab(TabContentType kind);
    void showMapLayers(MapLayerType current, std::function<void(MapLayerType)> select);
    // The action sheets' route to the commands list.
    std::function<void(const std::vector<Unit>&)> commandsRoute() const;

    AppServices& services_;
    MainWindow& window_;
    LoginModuleFactory loginModuleFactory_;
    std::map<TabContentType, TabScreenFactory> tabScreens_;
    std::unique_ptr<IconFontLoader> icons_;
    std::unique_ptr<DeeplinkHandler> deeplinks_;
    std::shared_ptr<WindowStatusSource> status_;
    QPointer<WindowMenus> menus_;
    bool wasInactive_ = false;
    std::shared_ptr<NavigationController> navigation_;
    std::unique_ptr<SignInScreens> signInScreens_;
    PushSource* pushSource_ = nullptr;
    DesktopNotifier* notifier_ = nullptr;
    ObservationToken pushToken_;
    ObservationToken tokenHandover_;
    std::shared_ptr<ViewController> loginScreen_;
    std::weak_ptr<LoginModuleInput> loginModule_;
    std::weak_ptr<MainTabViewController> mainTabView_;
    std::weak_ptr<MainTabPresenter> mainTabPresenter_;
    std::unique_ptr<MapsEnvironment> maps_;
    std::shared_ptr<UnitCardScreens> unitCards_;
    std::shared_ptr<CommandScreens> commandScreens_;
    std::shared_ptr<NotificationScreens> notifications_;
    std::shared_ptr<ReportScreens> reportScreens_;
    std::shared_ptr<HelpScreens> help_;
    ObservationToken tabSwitchToken_;
    std::shared_ptr<SettingsScreens> settings_;
};

} // namespace fleet
