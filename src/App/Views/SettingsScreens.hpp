#pragma once

#include "App/Views/MainTabViewController.hpp"
#include "Settings/SettingsModule.hpp"

#include <functional>
#include <memory>

namespace fleet {

class AppServices;
class NavigationController;
class SettingsPresenter;
class SettingsViewController;

// The settings tab and the screens it opens: the module's assembly, its router, the received
// messages, and the choice lists as menus where they were asked for. The account screen,
// the tab editor and the help screens belong to others and come in as routes.
class SettingsScreens final : public std::enable_shared_from_this<SettingsScreens> {
public:
    struct Routes {
        std::function<void()> openAccount;
        std::function<void()> openTabEditor;
        // The help screens; empty while they do not exist, and their rows are then hidden.
        std::function<void()> openQuestionsAndAnswers;
        std::function<void()> openWhatIsNew;
    };

    SettingsScreens(AppServices& services, std::function<std::shared_ptr<NavigationController>()> navigation,
                    std::function<std::shared_ptr<MainTabViewController>()> mainTabs, Routes routes);

    TabScreen makeTab(TabContentType kind, TabBarItem item);
    // The received messages: the list, or with a message its detail.
    std::shared_ptr<ViewController> makeMessages(std::optional<UserNotification> message);
    // The shown settings are handed over as when the screen goes away (the window closes).
    void leave();

    AppServices& services() const { return services_; }
    std::shared_ptr<NavigationController> navigation() const { return navigation_ ? navigation_() : nullptr; }
    std::shared_ptr<MainTabViewController> mainTabs() const { return mainTabs_ ? mainTabs_() : nullptr; }
    const Routes& routes() const { return routes_; }
    std::shared_ptr<SettingsViewController> screen() const { return screen_.lock(); }

private:
    AppServices& services_;
    std::function<std::shared_ptr<NavigationController>()> navigation_;
    std::function<std::shared_ptr<MainTabViewController>()> mainTabs_;
    Routes routes_;
    std::weak_ptr<SettingsViewController> screen_;
};

} // namespace fleet
