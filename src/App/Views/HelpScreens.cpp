// First: its header names a member `emit`, which the Qt headers define away.
#include "Help/WhatIsNew.hpp"

#include "HelpScreens.hpp"

#include "App/AppServices.hpp"
#include "Commons/Views/NavigationController.hpp"
#include "Help/HelpContent.hpp"
#include "Help/HelpPrompts.hpp"
#include "Help/QuestionsAndAnswers.hpp"
#include "Help/Views/FAQViewController.hpp"
#include "Help/Views/HelpPromptDialogs.hpp"
#include "Help/Views/HelpViewController.hpp"
#include "Help/Views/TutorialViewController.hpp"
#include "Help/Views/WhatIsNewViewController.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/BundleInfo.hpp"
#include "Platform/SchemeHandlers.hpp"
#include "Platform/UserDefaults.hpp"
#include "Session/AppInfo.hpp"
#include "Session/Session.hpp"

#include <QTimer>

#include <cstdlib>

namespace fleet {

// Opens the help pages, the what's-new screen and the tutorial, and holds back rating tracking
// until what's new is done. Openings look up the current stack through navigation_ and return null
// without one: the FAQ is pushed on it, the other two are presented over its top screen, and
// makeHelp only builds its page for the caller to show. The constructor makes prompts_ the view of
// the app rating, which startOnboarding starts and tabDidSwitch asks to show its alert. The object
// must be owned by a shared_ptr before startOnboarding, whose callbacks rely on weak_from_this.
HelpScreens::HelpScreens(AppServices& services, std::function<std::shared_ptr<NavigationController>()> navigation)
    : services_(services), navigation_(std::move(navigation)),
      resources_(std::make_unique<FolderHelpResources>(FolderHelpResources::bundledFolder()))
{
    // Looked up on each call, so a mail handler installed while the app runs is noticed.
    canSendMail = [] { return SchemeHandlers::fromProcessEnvironment().hasHandler("mailto"); };
    openUrl = services.options().openUrl;
    preferredLanguages = AppServices::preferredLanguages([](const std::string& name) -> std::optional<std::string> {
        // getenv gives null for an unset variable, which becomes no value; a variable set to an
        // empty text stays an empty string.
        if (const char* value = std::getenv(name.c_str()))
            return std::string(value);
        return std::nullopt;
    });
    // The dialogs get a way to find the top screen, not a screen, since the one on top changes
    // between prompts.
    prompts_ = std::make_shared<HelpPromptDialogs>([this] { return topScreen(); });
    services_.appRating()->setView(prompts_);
}

// Defaulted here, where the type behind resources_ is complete, as unique_ptr needs to delete it.
HelpScreens::~HelpScreens() = default;

std::shared_ptr<ViewController> HelpScreens::topScreen() const
{
    auto navigation = navigation_ ? navigation_() : nullptr;
    return navigation ? navigation->topViewController() : nullptr;
}

std::shared_ptr<ViewController> HelpScreens::makeHelp()
{
    HelpScreenDependencies dependencies;
    dependencies.supportEmail = services_.options().build.supportEmail;
    dependencies.canSendMail = canSendMail;
    dependencies.openUrl = openUrl;
    return std::make_shared<HelpViewController>(services_.texts(), std::move(dependencies));
}

std::shared_ptr<ViewController> HelpScreens::openFAQ()
{
    auto navigation = navigation_ ? navigation_() : nullptr;
    if (!navigation)
        return nullptr;
    QuestionsAndAnswersDependencies d;
    // The page gets plain pointers to the resources and services, so this object and the services
    // must outlive it.
    d.resources = resources_.get();
    d.analytics = &services_.analytics();
    d.defaults = &services_.userDefaults();
    d.preferredLanguages = preferredLanguages;
    d.canSendMail = canSendMail;
    d.openUrl = openUrl;
    // The user is read when the name is asked for, so it follows a change of session; with no user
    // there is no name.
    d.userName = [session = &services_.session()]() -> std::optional<std::string> {
        auto user = session->user();
        return user ? std::optional(user->name) : std::nullopt;
    };
    d.supportEmail = services_.options().build.supportEmail;
    d.helpBaseUrl = services_.helpBaseUrl();
    d.displayName = BundleInfo::main().displayName();
    d.appVersion = services_.options().appVersion;
    d.systemVersion = AppServices::systemDescription();
    auto screen = std::make_shared<FAQViewController>(services_.texts(), std::move(d));
    navigation->pushViewController(screen, true);
    return screen;
}

std::shared_ptr<ViewController> HelpScreens::openWhatIsNew()
{
    auto top = topScreen();
    if (!top)
        return nullptr;
    auto screen = std::make_shared<WhatIsNewViewController>(services_.texts());
    WhatIsNewDependencies d;
    d.resources = resources_.get();
    d.defaults = &services_.userDefaults();
    d.preferredLanguages = preferredLanguages;
    d.appVersion = services_.options().appVersion;
    // The same signal startOnboarding connects to, which lets the end of this screen start the
    // rating tracking.
    d.didCompleteWhatIsNew = &services_.appInfo().didCompleteWhatIsNew;
    screen->output = std::make_shared<WhatIsNewPresenter>(screen->weakAs<WhatIsNewViewInput>(), std::move(d));
    screen->modalTransitionStyle = ViewController::ModalTransitionStyle::crossDissolve;
    top->present(screen, false);
    return screen;
}

void HelpScreens::startOnboarding()
{
    // What's new comes over the tabs once they stand: the push that brings them moves the
    // keyboard to them when it ends.
    auto navigation = navigation_ ? navigation_() : nullptr;
    // Tries again every 50 ms until the transition is over. The view is the timer's context, so Qt
    // drops the call if the view is destroyed first.
    if (navigation && navigation->isTransitioning()) {
        QTimer::singleShot(50, navigation->view(), [weak = weak_from_this()] {
            if (auto self = weak.lock())
                self->startOnboarding();
        });
        return;
    }
    const std::optional<std::string> version = services_.options().appVersion;
    // With nothing new to show, no completion will come, so tracking starts right away.
    if (!WhatIsNewPresenter::shouldShow(services_.userDefaults(), version)) {
        services_.appRating()->startTracking();
        return;
    }
    // Connected before the screen opens, so a completion cannot come too early to be heard.
    whatIsNewToken_ = services_.appInfo().didCompleteWhatIsNew.connect([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self)
            return;
        self->services_.appRating()->startTracking();
        // Cleared last, because letting go of the connection may release the closure that is
        // running.
        self->whatIsNewToken_ = {};
    });
    // No screen was opened, so its completion would never arrive; the wait is given up and
    // tracking starts here.
    if (!openWhatIsNew()) {
        whatIsNewToken_ = {};
        services_.appRating()->startTracking();
    }
}

std::shared_ptr<ViewController> HelpScreens::openTutorial()
{
    auto top = topScreen();
    if (!top)
        return nullptr;
    // `close` is needed before the screen exists, so it reads the screen from this box, filled
    // below. The weak reference keeps the screen from owning itself through its own callbacks.
    auto holder = std::make_shared<std::weak_ptr<ViewController>>();
    auto close = [holder] {
        if (auto screen = holder->lock())
            if (auto presenting = screen->presentingViewController())
                presenting->dismiss(true);
    };
    TutorialDependencies d;
    d.defaults = &services_.userDefaults();
    d.appVersion = services_.options().appVersion;
    // A desktop's permission is its notification service answering, as at launch.
    d.requestNotificationPermission = [info = &services_.appInfo()](std::function<void(bool)> answer) {
        // Answers at once with the state already known; the user is not asked.
        answer(info->isAuthorizedNotifications());
    };
    d.setRemoteNotificationsEnabled = [info = &services_.appInfo()](bool granted) {
        info->setRemoteNotificationsEnabled(granted);
    };
    d.close = close;
    auto screen = std::make_shared<TutorialViewController>(services_.texts(), tutorialImageLanguage(preferredLanguages),
                                                           std::make_shared<TutorialPresenter>(std::move(d)));
    // Cancelling and the presenter's own close share one closure, so both dismiss the screen the
    // same way.
    screen->onCancel = close;
    *holder = screen;
    screen->modalTransitionStyle = ViewController::ModalTransitionStyle::crossDissolve;
    top->present(screen, true);
    return screen;
}

void HelpScreens::tabDidSwitch()
{
    // An alert goes through prompts_, so it lands over whichever screen is then on top.
    services_.appRating()->showAlertIfNeeded();
}

} // namespace fleet
