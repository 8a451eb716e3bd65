#pragma once

#include "Base/ObservationToken.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fleet {

class AppServices;
class HelpPromptDialogs;
class HelpResources;
class NavigationController;
class ViewController;

// The help and onboarding screens over the app's services: the sign-in's help page, the
// questions and answers, what's new, the tutorial and the rating and survey prompts. Main
// queue only; lives as long as the shell.
class HelpScreens : public std::enable_shared_from_this<HelpScreens> {
public:
    HelpScreens(AppServices& services, std::function<std::shared_ptr<NavigationController>()> navigation);
    ~HelpScreens();

    // The sign-in's help page, to push on the login screen's stack.
    std::shared_ptr<ViewController> makeHelp();
    // Pushes the questions and answers on the navigation stack.
    std::shared_ptr<ViewController> openFAQ();
    // Presents what's new over the whole window, whether or not this version has seen it.
    std::shared_ptr<ViewController> openWhatIsNew();
    // After a sign-in: what's new when this version has not been through it, then the rating
    // prompt's start (at once when there is nothing new to show).
    void startOnboarding();
    // The tutorial, presented over the window; nothing in the app opens it yet.
    std::shared_ptr<ViewController> openTutorial();
    // From the main tabs, after each switch to another tab.
    void tabDidSwitch();

    // Whether the desktop has a mail program, and how an address leaves the app; tests put
    // their own.
    std::function<bool()> canSendMail;
    std::function<void(const std::string&)> openUrl;
    // The device's languages, most preferred first.
    std::vector<std::string> preferredLanguages;

private:
    std::shared_ptr<ViewController> topScreen() const;

    AppServices& services_;
    std::function<std::shared_ptr<NavigationController>()> navigation_;
    std::unique_ptr<HelpResources> resources_;
    std::shared_ptr<HelpPromptDialogs> prompts_;
    ObservationToken whatIsNewToken_;
};

} // namespace fleet
