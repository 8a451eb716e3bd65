/*
 * Assembles the login, account, saved-users and web sign-in screens with their presenters,
 * interactors and routers, and carries out the navigation between them. The factory methods create
 * the parts first and then link them; when a presenter asks for another screen, its router calls
 * back into SignInScreens to build it. Routers hold their screen weakly and SignInScreens by
 * reference, so that object must stay at one address while they are in use. The login screen
 * normally sits at the bottom of the navigation stack, under the main tabs, and moves to the top
 * while it shows the splash.
 */
#include "SignInScreens.hpp"

#include "Commons/Views/NavigationController.hpp"
#include "KeychainUsersListViewController.hpp"
#include "LoginViewController.hpp"
#include "LogoutViewController.hpp"

#include <algorithm>

namespace fleet {

namespace {

// Closes the web sign-in page: dismissed when presented, else popped. Later on the main
// queue, since the page asks for it from inside one of its own web engine callbacks.
class OAuthRouter final : public OAuthRouterInput {
public:
    OAuthRouter(std::weak_ptr<ViewController> screen, std::shared_ptr<DispatchQueue> mainQueue)
        : screen_(std::move(screen)), mainQueue_(std::move(mainQueue))
    {
    }
    void close() override
    {
        // The task captures a copy of the weak pointer instead of the router, so it can run after
        // the router is gone. A page that was destroyed in the meantime leaves nothing to close.
        mainQueue_->async([screen = screen_] {
            auto controller = screen.lock();
            if (!controller)
                return;
            if (auto presenting = controller->presentingViewController()) {
                presenting->dismiss(true);
            } else if (auto navigation = controller->navigationController()) {
                navigation->popViewController(true);
            }
        });
    }

private:
    std::weak_ptr<ViewController> screen_;
    std::shared_ptr<DispatchQueue> mainQueue_;
};

// Builds the web page and presents it modally from the topmost controller. The returned weak
// handle tells the caller whether the page still exists, without keeping it alive or exposing its
// type.
std::weak_ptr<void> presentWebSignIn(SignInScreens& screens, ViewController& from,
                                     const std::optional<KeychainUser>& user, std::weak_ptr<OAuthModuleOutput> output)
{
    auto page = screens.makeWebSignIn(user, std::move(output));
    page->modalTransitionStyle = ViewController::ModalTransitionStyle::coverVertical;
    // The page shows over whatever is on top (the main tabs, when a session renewal asks for it).
    ViewController* presenter = &from;
    // The search starts at the navigation controller when there is one and follows the chain of
    // presented controllers. If navigation presents A and A presents B, the page is presented from
    // B.
    if (auto navigation = from.navigationController())
        presenter = navigation.get();
    while (presenter->presentedViewController())
        presenter = presenter->presentedViewController().get();
    presenter->present(page, true);
    return std::weak_ptr<void>(std::static_pointer_cast<void>(page));
}

// Navigation for the login module. The screen is locked anew on each call, and once it is gone the
// calls do nothing or return an empty handle.
class LoginRouter final : public LoginRouterInput {
public:
    LoginRouter(SignInScreens& screens, std::weak_ptr<LoginViewController> screen)
        : screens_(screens), screen_(std::move(screen))
    {
    }

    std::weak_ptr<KeychainUsersListModuleInput>
    embedUsersList(std::weak_ptr<KeychainUsersListModuleOutput> output) override
    {
        auto screen = screen_.lock();
        if (!screen)
            return {};
        // makeUsersList fills this through its reference parameter. It is weak, so the caller gets
        // access to the list's module without owning it.
        std::weak_ptr<KeychainUsersListModuleInput> module;
        auto list = screens_.makeUsersList(KeychainUsersListOwner::loginScreen, std::move(output), module);
        screen->embedUsersList(list);
        return module;
    }

    // Pushes newly built main tabs above the login screen and returns their handle. The handle is
    // empty when the screen, its navigation controller or the factory function is absent; the
    // factory is not run in those cases.
    std::weak_ptr<MainTabsHandle> openMainTab(const std::optional<XJNotification>& notification) override
    {
        auto screen = screen_.lock();
        const auto& make = screens_.dependencies().makeMainTabs;
        if (!screen || !make)
            return {};
        auto navigation = screen->navigationController();
        if (!navigation)
            return {};
        auto tabs = make(notification);
        if (tabs.controller)
            navigation->pushViewController(tabs.controller, true);
        return tabs.tabs;
    }

    std::weak_ptr<void> openWebSignIn(const std::optional<KeychainUser>& user,
                                      std::weak_ptr<OAuthModuleOutput> output) override
    {
        auto screen = screen_.lock();
        if (!screen)
            return {};
        return presentWebSignIn(screens_, *screen, user, std::move(output));
    }

    // Without a help factory this does nothing, matching offersHelp, which makeLoginModule derives
    // from the same function. The push is not animated.
    void openHelp() override
    {
        auto screen = screen_.lock();
        const auto& make = screens_.dependencies().makeHelp;
        if (!screen || !make)
            return;
        if (auto navigation = screen->navigationController())
            navigation->pushViewController(make(), false);
    }

    // Moves the login screen from the bottom of the stack to the top, so it covers the other
    // screens without discarding them: [login, tabs] becomes [tabs, login]. A repeated call finds
    // the tabs in front, fails the cast and changes nothing.
    void showSplash() override
    {
        auto navigation = navigationController();
        if (!navigation)
            return;
        auto stack = navigation->viewControllers();
        if (stack.empty())
            return;
        auto login = std::dynamic_pointer_cast<LoginViewController>(stack.front());
        if (!login)
            return;
        stack.erase(stack.begin());
        login->showSplash();
        stack.push_back(login);
        navigation->setViewControllers(stack, false);
    }

    // Reverses showSplash: [tabs, login] becomes [login, tabs], which uncovers the tabs as they
    // were. It acts only while a login screen is on top.
    void dismissSplash() override
    {
        auto navigation = navigationController();
        if (!navigation)
            return;
        auto stack = navigation->viewControllers();
        if (stack.empty())
            return;
        auto login = std::dynamic_pointer_cast<LoginViewController>(stack.back());
        if (!login)
            return;
        login->hideSplash();
        // With the login screen alone in the stack, hiding the splash is enough; there is nothing
        // to reorder.
        if (stack.size() == 1)
            return;
        stack.pop_back();
        stack.insert(stack.begin(), login);
        navigation->setViewControllers(stack, false);
    }

    // Makes the login screen the whole stack, dropping the tabs and whatever else was there. It
    // uses the router's own screen, so it works whether the splash had moved that screen to the
    // top or not.
    void returnToLogin() override
    {
        auto navigation = navigationController();
        auto screen = screen_.lock();
        if (!navigation || !screen)
            return;
        screen->hideSplash();
        navigation->setViewControllers({screen}, false);
    }

private:
    std::shared_ptr<NavigationController> navigationController() const
    {
        auto screen = screen_.lock();
        return screen ? screen->navigationController() : nullptr;
    }

    SignInScreens& screens_;
    std::weak_ptr<LoginViewController> screen_;
};

// Navigation for the account screen. It treats the bottom of the stack as the login screen and
// keeps that entry whenever it rebuilds the stack.
class LogoutRouter final : public LogoutRouterInput {
public:
    LogoutRouter(SignInScreens& screens, std::weak_ptr<LogoutViewController> screen)
        : screens_(screens), screen_(std::move(screen))
    {
    }

    std::weak_ptr<KeychainUsersListModuleInput>
    embedUsersList(std::weak_ptr<KeychainUsersListModuleOutput> output) override
    {
        auto screen = screen_.lock();
        if (!screen)
            return {};
        std::weak_ptr<KeychainUsersListModuleInput> module;
        screen->addUsersList(screens_.makeUsersList(KeychainUsersListOwner::accountScreen, std::move(output), module));
        return module;
    }

    std::weak_ptr<void> openWebSignIn(const std::optional<KeychainUser>& user,
                                      std::weak_ptr<OAuthModuleOutput> output) override
    {
        auto screen = screen_.lock();
        if (!screen)
            return {};
        return presentWebSignIn(screens_, *screen, user, std::move(output));
    }

    // Cuts the stack down to its bottom entry: [login, tabs, account] becomes [login].
    void openLogin() override
    {
        auto navigation = navigationController();
        if (!navigation || navigation->viewControllers().empty())
            return;
        navigation->setViewControllers({navigation->viewControllers().front()}, false);
    }

    // Replaces everything above the bottom entry with new main tabs, so [login, old tabs, account]
    // becomes [login, new tabs]. No push message is passed on. If the factory returns no
    // controller, just the bottom entry remains.
    void openMainTabs() override
    {
        auto navigation = navigationController();
        const auto& make = screens_.dependencies().makeMainTabs;
        if (!navigation || navigation->viewControllers().empty() || !make)
            return;
        auto tabs = make(std::nullopt);
        std::vector<std::shared_ptr<ViewController>> stack{navigation->viewControllers().front()};
        if (tabs.controller)
            stack.push_back(tabs.controller);
        navigation->setViewControllers(stack, false);
        // The tabs of the account signed in here replace those the login module opened.
        if (auto login = screens_.loginModule())
            login->mainTabsDidOpen(tabs.tabs);
    }

    void goBack() override
    {
        if (auto navigation = navigationController())
            navigation->popViewController(true);
    }

private:
    std::shared_ptr<NavigationController> navigationController() const
    {
        auto screen = screen_.lock();
        return screen ? screen->navigationController() : nullptr;
    }

    SignInScreens& screens_;
    std::weak_ptr<LogoutViewController> screen_;
};

} // namespace

// The dependencies include references to services that are not owned here, so those services must
// outlive this object.
SignInScreens::SignInScreens(SignInScreensDependencies dependencies) : dependencies_(std::move(dependencies)) {}

// Builds the login screen and its module and links them in both directions. The caller receives
// both the screen and the presenter, the latter as the module input.
SignInScreens::LoginModule SignInScreens::makeLoginModule()
{
    auto& d = dependencies_;
    auto screen = std::make_shared<LoginViewController>(d.texts);
    screen->offersHelp = static_cast<bool>(d.makeHelp);
    LoginInteractorServices services{d.loginProvider, d.keychain, d.session,  d.monitoring,
                                     d.config,        d.texts,    d.mainQueue};
    services.unsupportedText = d.unsupportedText;
    services.unsupportedSoonText = d.unsupportedSoonText;
    services.keychainQueue = d.keychainQueue;
    auto interactor = LoginInteractor::make(std::move(services));
    auto router = std::make_shared<LoginRouter>(*this, screen);
    auto presenter = std::make_shared<LoginPresenter>(interactor, router, d.mainQueue, d.texts);
    interactor->output = presenter;
    presenter->view = screen->weakAs<LoginViewInput>();
    screen->output = presenter;
    // Kept weakly, so loginModule() returns null once nothing else owns the presenter. A later
    // makeLoginModule() call replaces it, and LogoutRouter then reports new tabs to that later
    // module.
    loginModule_ = presenter;
    return {screen, presenter};
}

// Builds the account screen in the same order as the login screen. Its module is not handed out,
// and loginModule_ stays as it is.
std::shared_ptr<LogoutViewController> SignInScreens::makeAccountScreen()
{
    auto& d = dependencies_;
    auto screen = std::make_shared<LogoutViewController>(d.texts);
    LogoutInteractorServices services{d.loginProvider, d.logoutFacade, d.keychain, d.session, d.texts, d.mainQueue};
    services.signOutLocally = d.signOutLocally;
    services.unsupportedText = d.unsupportedText;
    services.unsupportedSoonText = d.unsupportedSoonText;
    services.keychainQueue = d.keychainQueue;
    auto interactor = std::make_shared<LogoutInteractor>(std::move(services));
    auto router = std::make_shared<LogoutRouter>(*this, screen);
    auto presenter = std::make_shared<LogoutPresenter>(interactor, router, d.mainQueue);
    interactor->output = presenter;
    presenter->view = screen->weakAs<LogoutViewInput>();
    screen->output = presenter;
    return screen;
}

// Builds a saved-users list for the given owner, to be embedded in that owner's screen. The
// reference parameter receives the presenter as a weak module input.
std::shared_ptr<ViewController> SignInScreens::makeUsersList(KeychainUsersListOwner owner,
                                                             std::weak_ptr<KeychainUsersListModuleOutput> output,
                                                             std::weak_ptr<KeychainUsersListModuleInput>& module)
{
    auto& d = dependencies_;
    auto list = std::make_shared<KeychainUsersListViewController>(d.texts);
    auto presenter =
        KeychainUsersListPresenter::make(d.keychain, d.config, d.texts, owner, d.mainQueue, d.keychainQueue);
    presenter->view = list->weakAs<KeychainUsersListViewInput>();
    presenter->moduleOutput = std::move(output);
    list->output = presenter;
    module = presenter;
    // This has to come after the links above: loading the view asks the output for content, and
    // the presenter needs its view to show it.
    list->view(); // loads the table and fills it
    return list;
}

// Builds the web sign-in page without showing it; presentWebSignIn does that. A saved user
// supplies the server to sign in to, while no user leaves the server unset.
std::shared_ptr<OAuthViewController> SignInScreens::makeWebSignIn(const std::optional<KeychainUser>& user,
                                                                  std::weak_ptr<OAuthModuleOutput> output)
{
    auto& d = dependencies_;
    auto page = std::make_shared<OAuthViewController>(d.texts, d.webSettings);
    OAuthEnvironment environment;
    // These are the addresses of the referenced services themselves, not of copies, so the
    // interactor depends on the services' lifetime.
    environment.config = &d.config;
    environment.appInfo = &d.appInfo;
    environment.http = d.http;
    environment.mainQueue = d.mainQueue;
    environment.deviceName = d.deviceName;
    environment.preferredLanguages = d.preferredLanguages;
    auto interactor =
        std::make_unique<OAuthInteractor>(std::move(environment), user ? std::optional(user->server) : std::nullopt);
    auto router = std::make_shared<OAuthRouter>(page, d.mainQueue);
    auto presenter = std::make_shared<OAuthPresenter>(std::move(interactor), router, user, d.texts);
    presenter->view = page->weakAs<OAuthViewInput>();
    presenter->moduleOutput = std::move(output);
    page->output = presenter;
    return page;
}

} // namespace fleet
