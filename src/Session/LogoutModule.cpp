#include "LogoutModule.hpp"

#include "KeychainManager.hpp"
#include "LoginManager.hpp"
#include "LoginModule.hpp"
#include "LogoutFacade.hpp"
#include "Platform/Localization.hpp"
#include "Session.hpp"

#include <spdlog/spdlog.h>

namespace fleet {

LogoutInteractor::LogoutInteractor(LogoutInteractorServices services) : services_(std::move(services)) {}

void LogoutInteractor::goBack()
{
    auto out = output.lock();
    if (!out || !out->router())
        return;
    if (services_.session.sessionId()) {
        out->router()->goBack();
        return;
    }
    // A refused server version has already signed the session out: only the login is left.
    out->router()->openLogin();
    out->setInteraction(true);
}

void LogoutInteractor::logout(bool deleteToken)
{
    services_.logoutFacade.logout(std::nullopt, deleteToken,
                                  [weak = weak_from_this()](const std::optional<LoginError>& error) {
                                      auto self = weak.lock();
                                      if (!self)
                                          return;
                                      self->services_.mainQueue->async([weak, error] {
                                          auto self = weak.lock();
                                          if (!self)
                                              return;
                                          auto out = self->output.lock();
                                          if (!error) {
                                              if (out && out->router())
                                                  out->router()->openLogin();
                                              if (out)
                                                  out->setInteraction(true);
                                              return;
                                          }
                                          self->handleLoginError(*error, std::nullopt);
                                      });
                                  });
}

void LogoutInteractor::save(const KeychainUser& user)
{
    onKeychainQueue(services_.keychainQueue, [weak = weak_from_this(), user] {
        if (auto self = weak.lock())
            self->services_.keychain.save(user);
    });
}

void LogoutInteractor::login(const KeychainUser& user)
{
    if (user.token.empty()) {
        if (auto out = output.lock())
            out->showWebSignIn(user);
        return;
    }
    // After a save asked for just before, in the keychain's own order.
    onKeychainQueue(services_.keychainQueue, [weak = weak_from_this(), user] {
        if (auto self = weak.lock())
            self->signIn(user);
    });
}

void LogoutInteractor::signIn(const KeychainUser& user)
{
    services_.loginProvider.login(user, true, [weak = weak_from_this(), user](const std::optional<LoginError>& error) {
        auto self = weak.lock();
        if (!self)
            return;
        self->services_.mainQueue->async([weak, error, user] {
            auto self = weak.lock();
            if (!self)
                return;
            if (error) {
                self->handleLoginError(*error, user);
                return;
            }
            if (auto out = self->output.lock()) {
                if (out->router())
                    out->router()->openMainTabs();
                out->setInteraction(true);
            }
        });
    });
}

void LogoutInteractor::handleLoginError(const LoginError& error, const std::optional<KeychainUser>& user)
{
    auto out = output.lock();
    if (!out)
        return;
    spdlog::debug("The account screen's sign-in or logout failed: {}", describe(error));
    if (const auto* engine = std::get_if<LoginManagerError>(&error)) {
        if (*engine == LoginManagerError::unsupportedLocalVersion) {
            services_.mainQueue->async([weak = std::weak_ptr(out), text = services_.unsupportedText()] {
                if (auto presenter = weak.lock())
                    presenter->showAlert(text);
            });
            return;
        }
        if (*engine == LoginManagerError::unsupportedSoonLocalVersion) {
            services_.mainQueue->async([weak = std::weak_ptr(out), text = services_.unsupportedSoonText()] {
                if (auto presenter = weak.lock())
                    presenter->showUnsupportedSoon(text);
            });
            return;
        }
        out->setInteraction(true);
        return;
    }
    const std::optional<TolvarJsonError> server = serverErrorCode(error);
    if (server) {
        switch (*server) {
        case TolvarJsonError::invalidUserNameOrPassword:
        case TolvarJsonError::invalidInput: {
            // The rejected token is forgotten, or the current account read, where the Secret
            // Service is called; the sign-in page then opens on the main queue.
            const bool wrongPassword = *server == TolvarJsonError::invalidUserNameOrPassword;
            if (wrongPassword && !user) {
                out->setInteraction(true);
                return;
            }
            onKeychainQueue(services_.keychainQueue, [weak = weak_from_this(), user, wrongPassword] {
                auto self = weak.lock();
                if (!self)
                    return;
                const auto account = wrongPassword ? std::optional(self->services_.keychain.clearToken(*user))
                                                   : self->services_.keychain.currentUser();
                runOnMain(*self->services_.mainQueue, self, [weak, account] {
                    auto self = weak.lock();
                    auto out = self ? self->output.lock() : nullptr;
                    if (!out)
                        return;
                    if (account)
                        out->showWebSignIn(*account);
                    else
                        out->setInteraction(true);
                });
            });
            return;
        }
        case TolvarJsonError::invalidSession:
            // The server no longer knows the session: sign out here, without a request.
            services_.signOutLocally();
            if (out->router())
                out->router()->openLogin();
            out->setInteraction(true);
            return;
        default: {
            const auto message = tolvarJsonError::localizedDescription(*server, services_.texts);
            out->showErrorBanner(message.empty() ? std::nullopt : std::optional<std::string>(message));
            return;
        }
        }
    }
    if (const auto* transport = std::get_if<NetworkRequestError>(&error);
        transport && transport->kind == NetworkRequestError::Kind::networkProblem) {
        out->showErrorBanner(transport->text.empty() ? transport->localizedDescription() : transport->text);
        return;
    }
    out->setInteraction(true);
}

LogoutPresenter::LogoutPresenter(std::shared_ptr<LogoutInteractor> interactor,
                                 std::shared_ptr<LogoutRouterInput> router, std::shared_ptr<DispatchQueue> mainQueue)
    : interactor_(std::move(interactor)), router_(std::move(router)), mainQueue_(std::move(mainQueue))
{
}

void LogoutPresenter::onMain(Task task)
{
    runOnMain(*mainQueue_, weak_from_this(), std::move(task));
}

void LogoutPresenter::viewIsReady()
{
    if (router_)
        keychainModule_ = router_->embedUsersList(weak_from_this());
}

void LogoutPresenter::anotherUserButtonPressed()
{
    if (router_)
        oauthModule_ = router_->openWebSignIn(std::nullopt, weak_from_this());
}

void LogoutPresenter::logoutButtonPressed()
{
    interactor_->logout(true);
}

void LogoutPresenter::backButtonPressed()
{
    interactor_->goBack();
}

void LogoutPresenter::didSelect(const KeychainUser& user)
{
    onMain([this, user] {
        if (auto list = keychainModule_.lock())
            list->showLoading(user);
        if (auto v = view.lock())
            v->setControlsEnabled(false);
    });
    interactor_->login(user);
}

void LogoutPresenter::didUpdate(const std::vector<KeychainUser>&) {}

void LogoutPresenter::didRemove(const KeychainUser&, bool isCurrent)
{
    if (isCurrent)
        interactor_->logout(true);
    setInteraction(true);
}

void LogoutPresenter::oauthDidFinish(const std::optional<std::string>& userName,
                                     const std::optional<std::string>& accessToken, const std::string& server)
{
    if (!accessToken || accessToken->empty())
        return;
    const KeychainUser user{userName.value_or(std::string()), server, *accessToken};
    interactor_->save(user);
    onMain([this, user] {
        if (auto list = keychainModule_.lock())
            list->showLoading(user);
    });
    interactor_->login(user);
}

void LogoutPresenter::oauthDidClose()
{
    setInteraction(true);
}

void LogoutPresenter::setInteraction(bool enabled)
{
    onMain([this, enabled] {
        if (auto list = keychainModule_.lock())
            list->hideLoading();
        if (auto v = view.lock())
            v->setControlsEnabled(enabled);
    });
}

void LogoutPresenter::showAlert(const std::string& message)
{
    setInteraction(true);
    onMain([this, message] {
        if (auto v = view.lock())
            v->showAlert(message);
    });
}

void LogoutPresenter::showUnsupportedSoon(const std::string& message)
{
    setInteraction(true);
    onMain([this, message] {
        if (auto v = view.lock())
            v->showWindowPopUp(message);
    });
}

void LogoutPresenter::showErrorBanner(const std::optional<std::string>& message)
{
    if (!message || message->empty()) {
        setInteraction(true);
        return;
    }
    setInteraction(false);
    onMain([this, message] {
        if (auto v = view.lock())
            v->showResultBanner(*message, ResultViewState::error, bannerDuration, [weak = weak_from_this()] {
                if (auto self = weak.lock())
                    self->setInteraction(true);
            });
    });
}

void LogoutPresenter::showWebSignIn(const KeychainUser& user)
{
    onMain([this, user] {
        if (isWebSignInOpen())
            return;
        if (router_)
            oauthModule_ = router_->openWebSignIn(user, weak_from_this());
        setInteraction(true);
    });
}

} // namespace fleet
