#include "LoginModule.hpp"

#include "KeychainManager.hpp"
#include "LoginManager.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/Localization.hpp"
#include "Session.hpp"
#include "SignInMessages.hpp"

#include <spdlog/spdlog.h>

namespace fleet {

namespace {

void logMessage(const std::string& text)
{
    spdlog::debug("{}", text);
}

} // namespace

std::optional<TolvarJsonError> serverErrorCode(const LoginError& error)
{
    if (const auto* code = std::get_if<TolvarJsonError>(&error))
        return *code;
    if (const auto* service = std::get_if<NetworkServiceError>(&error);
        service && service->kind == NetworkServiceError::Kind::errorInResponse && service->underlying)
        if (const auto* code = std::get_if<TolvarJsonError>(&*service->underlying))
            return *code;
    return std::nullopt;
}

void runOnMain(DispatchQueue& mainQueue, std::weak_ptr<const void> owner, Task task)
{
    if (mainQueue.isCurrent()) {
        task();
        return;
    }
    mainQueue.async([owner = std::move(owner), task = std::move(task)] {
        if (auto alive = owner.lock())
            task();
    });
}

// MARK: interactor

std::shared_ptr<LoginInteractor> LoginInteractor::make(LoginInteractorServices services)
{
    std::shared_ptr<LoginInteractor> interactor(new LoginInteractor(std::move(services)));
    interactor->didLoginToken_ = interactor->services_.loginProvider.didLogin.connect(
        [weak = std::weak_ptr(interactor)](const std::optional<KeychainUser>&) {
            if (auto self = weak.lock())
                self->didLoginNotification();
        });
    return interactor;
}

LoginInteractor::LoginInteractor(LoginInteractorServices services) : services_(std::move(services)) {}

bool LoginInteractor::isWhitelabel() const
{
    return services_.config.isWhitelabel();
}

std::optional<KeychainUser> LoginInteractor::lastLoginUser() const
{
    std::lock_guard lock(mutex_);
    return lastLoginUser_;
}

double LoginInteractor::splashWait(std::optional<double> elapsed)
{
    if (!elapsed || *elapsed >= splashScreenMaxDuration)
        return 0;
    return splashScreenMaxDuration - std::max(0.0, *elapsed);
}

void LoginInteractor::loginWithCurrentUser(bool isUpdate, bool forced)
{
    // The current account is read where the Secret Service is called: a slow or locked keyring
    // keeps the splash or the login screen waiting, never the window.
    onKeychainQueue(services_.keychainQueue, [weak = weak_from_this(), isUpdate, forced] {
        if (auto self = weak.lock())
            self->loginWith(self->services_.keychain.currentUser(), isUpdate, forced);
    });
}

void LoginInteractor::loginWith(const std::optional<KeychainUser>& current, bool isUpdate, bool forced)
{
    if (current && !current->token.empty()) {
        logMessage("loginWithCurrentUser(_:forced:) did start login with current user = " + current->name);
        if (auto out = output.lock())
            out->didStartLogin(*current);
        services_.loginProvider.login(
            *current, false,
            [weak = weak_from_this(), user = *current, isUpdate](const std::optional<LoginError>& error) {
                auto self = weak.lock();
                if (!self)
                    return;
                logMessage("loginWithCurrentUser(_:forced:) did perform login with current user = " + user.name +
                           ", isUpdate = " + (isUpdate ? "true" : "false") +
                           " and error = " + (error ? describe(*error) : std::string("nil")));
                if (!error || self->handleLoginError(*error, user.server)) {
                    if (auto out = self->output.lock()) {
                        if (isUpdate)
                            out->didLogin();
                        else
                            out->didRelogin();
                    }
                }
            });
        return;
    }
    if (!forced)
        return;
    std::optional<KeychainUser> account = current;
    if (!account)
        account = lastLoginUser();
    if (!account) {
        // Nothing to sign in with: the login screen, never a suspended poll with nothing on screen.
        if (auto out = output.lock()) {
            out->returnToLogin();
            out->showError(
                tolvarJsonError::localizedDescription(TolvarJsonError::invalidUserNameOrPassword, services_.texts));
        }
        return;
    }
    logMessage("loginWithCurrentUser(_:forced:) did ask password for user = " + account->name);
    if (auto out = output.lock())
        out->askPassword(*account);
}

std::function<void(const std::optional<LoginError>&)> LoginInteractor::plainCompletion(std::string server)
{
    return [weak = weak_from_this(), server = std::move(server)](const std::optional<LoginError>& error) {
        auto self = weak.lock();
        if (!self)
            return;
        if (!error || self->handleLoginError(*error, server)) {
            if (auto out = self->output.lock())
                out->didLogin();
        }
    };
}

void LoginInteractor::login(const KeychainUser& user)
{
    {
        std::lock_guard lock(mutex_);
        lastLoginUser_ = user;
    }
    if (user.token.empty()) {
        if (auto out = output.lock())
            out->askPassword(user);
        return;
    }
    if (auto out = output.lock())
        out->didStartLogin(user);
    services_.loginProvider.login(user, false, plainCompletion(user.server));
}

void LoginInteractor::login(const std::optional<std::string>& userName, const std::string& accessToken,
                            const std::string& server)
{
    const KeychainUser user{userName.value_or(std::string()), server, accessToken};
    if (auto out = output.lock())
        out->didStartLogin(user);
    onKeychainQueue(services_.keychainQueue, [weak = weak_from_this(), user] {
        auto self = weak.lock();
        if (!self)
            return;
        self->services_.keychain.save(user);
        self->services_.loginProvider.login(user, false, self->plainCompletion(user.server));
    });
}

void LoginInteractor::login(const std::string& authHash)
{
    services_.loginProvider.login(authHash, true, plainCompletion({}));
}

bool LoginInteractor::handleLoginError(const LoginError& error, const std::string& address)
{
    auto out = output.lock();
    if (const auto* engine = std::get_if<LoginManagerError>(&error)) {
        switch (*engine) {
        case LoginManagerError::unsupportedSoonLocalVersion:
            if (out)
                out->showUnsupportedSoonNotice(services_.unsupportedSoonText());
            return true;
        case LoginManagerError::unsupportedLocalVersion:
            if (out)
                out->showUnsupportedVersionAlert(services_.unsupportedText());
            return false;
        case LoginManagerError::signInAlreadyRunning:
            // The running sign-in ends the busy state itself.
            return false;
        }
        return false;
    }
    const std::optional<TolvarJsonError> server = serverErrorCode(error);
    if (server) {
        if (*server == TolvarJsonError::invalidInput) {
            auto account = lastLoginUser();
            if (!account)
                account = services_.keychain.currentUser();
            if (account) {
                if (out)
                    out->askPassword(*account);
            } else {
                handleServerError(*server);
            }
            return false;
        }
        handleServerError(*server);
        return false;
    }
    if (const auto* transport = std::get_if<NetworkRequestError>(&error);
        transport && transport->kind == NetworkRequestError::Kind::networkProblem) {
        // The transport's own words stay in the log; the user reads what happened, and where.
        spdlog::info("The sign-in failed: {}", transport->logDescription());
        const auto failure = signInFailure(*transport);
        const std::string shownServer = displayedServer(address.empty() ? services_.config.sdkUrl() : address);
        if (out)
            out->showError(failure                   ? signInFailureText(*failure, shownServer, services_.texts)
                           : transport->text.empty() ? transport->localizedDescription()
                                                     : transport->text);
        return false;
    }
    if (out)
        out->showError(std::nullopt);
    return false;
}

void LoginInteractor::suspendPoll()
{
    services_.monitoring.suspendPolling();
}

void LoginInteractor::handleServerError(TolvarJsonError error)
{
    const std::string message = tolvarJsonError::localizedDescription(error, services_.texts);
    spdlog::debug("Error message - {}", message);
    auto out = output.lock();
    switch (error) {
    case TolvarJsonError::invalidUserNameOrPassword: {
        suspendPoll();
        auto account = services_.keychain.currentUser();
        if (!account)
            account = lastLoginUser();
        if (account) {
            const auto cleared = services_.keychain.clearToken(*account);
            // The current account must not keep the rejected token either, or the forced
            // sign-in below would send it again.
            if (const auto current = services_.keychain.currentUser();
                current && *current == *account && !current->token.empty())
                services_.keychain.setCurrentUser(KeychainUser{current->name, current->server, ""});
            std::lock_guard lock(mutex_);
            lastLoginUser_ = KeychainUser{cleared.name, cleared.server, ""};
        }
        loginWithCurrentUser(false, true);
        return;
    }
    case TolvarJsonError::accessDenied:
        services_.monitoring.stopMonitoring();
        pollErrorsToken_.reset();
        if (out) {
            out->returnToLogin();
            out->showError(message);
        }
        return;
    case TolvarJsonError::invalidSession:
        // A logout under way ended the session itself: nothing to renew, nothing to show.
        if (services_.session.isEnding())
            return;
        if (services_.session.sessionId() && services_.session.user()) {
            if (out)
                out->showSplash();
            {
                std::lock_guard lock(mutex_);
                splashScreenStartTime_ = services_.now();
            }
            suspendPoll();
            loginWithCurrentUser(false, true);
            return;
        }
        break;
    default:
        break;
    }
    if (out)
        out->showError(message.empty() ? std::nullopt : std::optional<std::string>(message));
}

void LoginInteractor::handlePollError(const NetworkServiceError& error)
{
    logMessage("Error = " + error.localizedDescription(services_.texts) + " received in class = LoginInteractor");
    if (error.kind == NetworkServiceError::Kind::errorInResponse && error.underlying) {
        if (const auto* code = std::get_if<TolvarJsonError>(&*error.underlying))
            handleServerError(*code);
        return;
    }
    if (error.kind == NetworkServiceError::Kind::networkError) {
        if (auto out = output.lock())
            out->showError(error.localizedDescription(services_.texts));
    }
}

void LoginInteractor::didLoginNotification()
{
    pollErrorsToken_ = services_.monitoring.observeErrors([weak = weak_from_this()](const NetworkServiceError& error) {
        if (auto self = weak.lock())
            self->handlePollError(error);
    });
    services_.monitoring.startMonitoring();
    std::optional<double> elapsed;
    {
        std::lock_guard lock(mutex_);
        if (splashScreenStartTime_)
            elapsed = std::chrono::duration<double>(services_.now() - *splashScreenStartTime_).count();
    }
    const double wait = splashWait(elapsed);
    services_.mainQueue->asyncAfter(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait)),
                                    [weak = weak_from_this()] {
                                        auto self = weak.lock();
                                        if (!self)
                                            return;
                                        if (auto out = self->output.lock())
                                            out->didEndSplashWait();
                                    });
}

// MARK: presenter

LoginPresenter::LoginPresenter(std::shared_ptr<LoginInteractor> interactor, std::shared_ptr<LoginRouterInput> router,
                               std::shared_ptr<DispatchQueue> mainQueue, const Localization& texts)
    : interactor_(std::move(interactor)), router_(std::move(router)), mainQueue_(std::move(mainQueue)), texts_(texts)
{
}

void LoginPresenter::onMain(Task task)
{
    runOnMain(*mainQueue_, weak_from_this(), std::move(task));
}

void LoginPresenter::viewIsReady()
{
    if (auto v = view.lock())
        v->setupInitialState();
    if (router_)
        keychainModule_ = router_->embedUsersList(weak_from_this());
    interactor_->loginWithCurrentUser(true, false);
}

void LoginPresenter::oauthLoginPressed()
{
    if (auto v = view.lock())
        v->hideSignInError();
    openWebSignIn(std::nullopt);
}

void LoginPresenter::helpPressed()
{
    if (router_)
        router_->openHelp();
}

void LoginPresenter::openWebSignIn(const std::optional<KeychainUser>& user)
{
    if (router_)
        oauthModule_ = router_->openWebSignIn(user, weak_from_this());
}

void LoginPresenter::didStartLogin(const KeychainUser& user)
{
    onMain([this, user] {
        if (auto list = keychainModule_.lock())
            list->showLoading(user);
        if (auto v = view.lock()) {
            v->hideSignInError();
            v->setLoginButtonEnabled(false);
        }
    });
}

void LoginPresenter::enableLogin()
{
    onMain([this] {
        if (auto list = keychainModule_.lock())
            list->hideLoading();
        if (auto v = view.lock())
            v->setLoginButtonEnabled(true);
    });
}

void LoginPresenter::askPassword(const KeychainUser& user)
{
    onMain([this, user] {
        if (isWebSignInOpen())
            return;
        if (auto v = view.lock())
            v->hideLoading();
        openWebSignIn(user);
        enableLogin();
    });
}

void LoginPresenter::didLogin()
{
    onMain([this] {
        if (auto v = view.lock())
            v->hideLoading();
        auto waiting = [this] {
            std::lock_guard lock(notificationMutex_);
            return std::exchange(notificationAfterLogin_, std::nullopt);
        }();
        // One set of tabs at a time: tabs still on screen take the message themselves.
        if (auto tabs = mainTabs_.lock()) {
            if (waiting)
                tabs->openNotification(*waiting);
        } else if (router_) {
            mainTabs_ = router_->openMainTab(waiting);
        }
        enableLogin();
    });
}

void LoginPresenter::didRelogin()
{
    onMain([this] {
        if (auto v = view.lock())
            v->hideLoading();
        enableLogin();
    });
}

void LoginPresenter::showError(const std::optional<std::string>& text)
{
    enableLogin();
    onMain([this, text] {
        auto v = view.lock();
        if (!v)
            return;
        v->hideLoading();
        if (text && !text->empty())
            v->showSignInError(*text);
    });
}

void LoginPresenter::showUnsupportedVersionAlert(const std::string& text)
{
    enableLogin();
    onMain([this, text] {
        if (auto v = view.lock()) {
            v->hideLoading();
            v->showAlert(text);
        }
    });
}

void LoginPresenter::showUnsupportedSoonNotice(const std::string& text)
{
    enableLogin();
    onMain([this, text] {
        if (auto v = view.lock())
            v->showWindowPopUp(text);
    });
}

void LoginPresenter::showSplash()
{
    onMain([this] {
        if (router_)
            router_->showSplash();
    });
}

void LoginPresenter::returnToLogin()
{
    onMain([this] {
        if (router_)
            router_->returnToLogin();
    });
}

void LoginPresenter::didEndSplashWait()
{
    onMain([this] {
        if (auto tabs = mainTabs_.lock())
            tabs->reloadTabs();
        if (router_)
            router_->dismissSplash();
    });
}

void LoginPresenter::login(const std::string& authHash)
{
    // An empty hash names no one; acting on it would only sign the current user out.
    if (authHash.empty())
        return;
    onMain([this, authHash] {
        if (auto v = view.lock())
            v->showLoading();
        interactor_->login(authHash);
    });
}

void LoginPresenter::setNotificationAfterLogin(std::optional<XJNotification> notification)
{
    std::lock_guard lock(notificationMutex_);
    notificationAfterLogin_ = std::move(notification);
}

std::optional<XJNotification> LoginPresenter::notificationAfterLogin() const
{
    std::lock_guard lock(notificationMutex_);
    return notificationAfterLogin_;
}

void LoginPresenter::openNotificationAfterLogin()
{
    onMain([this] {
        auto tabs = mainTabs_.lock();
        if (!tabs)
            return;
        std::optional<XJNotification> waiting;
        {
            std::lock_guard lock(notificationMutex_);
            waiting = std::exchange(notificationAfterLogin_, std::nullopt);
        }
        // Cleared at the hand-over, so that a later sign-in cannot open it a second time.
        if (waiting)
            tabs->openNotification(*waiting);
    });
}

void LoginPresenter::mainTabsDidOpen(std::weak_ptr<MainTabsHandle> tabs)
{
    mainTabs_ = std::move(tabs);
}

void LoginPresenter::didSelect(const KeychainUser& user)
{
    interactor_->login(user);
}

void LoginPresenter::didUpdate(const std::vector<KeychainUser>& users)
{
    auto v = view.lock();
    if (!v)
        return;
    // The first arrangement is put in place at once; later ones move the logo.
    const bool animated = !std::exchange(firstLayout_, false);
    if (!users.empty()) {
        v->applyLayout(LoginLayout::accounts, animated);
        v->setLoginButtonTitle(texts_.text("SIGN_IN_WITH_ANOTHER"));
    } else {
        v->applyLayout(interactor_->isWhitelabel() ? LoginLayout::logo : LoginLayout::welcome, animated);
        v->setLoginButtonTitle(texts_.text("SIGN_IN"));
    }
}

void LoginPresenter::didRemove(const KeychainUser&, bool) {}

void LoginPresenter::oauthDidFinish(const std::optional<std::string>& userName,
                                    const std::optional<std::string>& accessToken, const std::string& server)
{
    if (!accessToken || accessToken->empty()) {
        enableLogin();
        spdlog::debug("user did fail login");
        return;
    }
    // The token itself never reaches a log line.
    spdlog::debug("user did login with userName: {}, server: {}", userName.value_or("not determined"), server);
    interactor_->login(userName, *accessToken, server);
}

void LoginPresenter::oauthDidClose()
{
    if (router_)
        router_->returnToLogin();
    enableLogin();
}

} // namespace fleet
