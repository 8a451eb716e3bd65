#pragma once

#include "Commons/ResultViewState.hpp"
#include "KeychainUsersListModule.hpp"
#include "LoginError.hpp"
#include "OAuthModule.hpp"
#include "Platform/DispatchQueue.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fleet {

class Localization;

class KeychainProvider;
class LoginProvider;
class LogoutFacadeProtocol;
class Session;

// The account screen: log out, sign in with another account on the web sign-in page, switch
// to another saved account, or remove saved accounts. A switch signs in first; the sign-in
// engine then logs the old session out (keeping its token) and the navigation stack becomes
// the login screen under new main tabs.

class LogoutViewInput {
public:
    virtual ~LogoutViewInput() = default;
    // Both buttons, the back button and the list.
    virtual void setControlsEnabled(bool enabled) = 0;
    virtual void showAlert(const std::string& message) = 0;
    virtual void showWindowPopUp(const std::string& message) = 0;
    virtual void showResultBanner(const std::string& text, ResultViewState state, double durationSeconds,
                                  std::function<void()> completion) = 0;
};

class LogoutViewOutput {
public:
    virtual ~LogoutViewOutput() = default;
    virtual void viewIsReady() = 0;
    virtual void anotherUserButtonPressed() = 0;
    virtual void logoutButtonPressed() = 0;
    virtual void backButtonPressed() = 0;
};

// Called on the main queue only.
class LogoutRouterInput {
public:
    virtual ~LogoutRouterInput() = default;
    virtual std::weak_ptr<KeychainUsersListModuleInput>
    embedUsersList(std::weak_ptr<KeychainUsersListModuleOutput> output) = 0;
    // The handle lives as long as the page is open.
    virtual std::weak_ptr<void> openWebSignIn(const std::optional<KeychainUser>& user,
                                              std::weak_ptr<OAuthModuleOutput> output) = 0;
    // The login screen alone.
    virtual void openLogin() = 0;
    // The login screen under new main tabs.
    virtual void openMainTabs() = 0;
    // Back to the screen under this one.
    virtual void goBack() = 0;
};

struct LogoutInteractorServices {
    LoginProvider& loginProvider;
    LogoutFacadeProtocol& logoutFacade;
    KeychainProvider& keychain;
    const Session& session;
    const Localization& texts;
    std::shared_ptr<DispatchQueue> mainQueue;
    // The device side of a sign-out, without a request: the current account's item, the main
    // store, the session, monitoring, location updates and the app state's observers.
    std::function<void()> signOutLocally = [] {};
    std::function<std::string()> unsupportedText = [] { return std::string(); };
    std::function<std::string()> unsupportedSoonText = [] { return std::string(); };
    // Where the saved accounts are read and written, off the main queue; empty: inline.
    std::shared_ptr<DispatchQueue> keychainQueue{};
};

class LogoutPresenter;

class LogoutInteractor final : public std::enable_shared_from_this<LogoutInteractor> {
public:
    explicit LogoutInteractor(LogoutInteractorServices services);

    std::weak_ptr<LogoutPresenter> output;

    void goBack();
    void logout(bool deleteToken);
    // Both on the keychain queue, in the order asked.
    void save(const KeychainUser& user);
    void login(const KeychainUser& user);
    // On the main queue.
    void handleLoginError(const LoginError& error, const std::optional<KeychainUser>& user);

private:
    void signIn(const KeychainUser& user);

    LogoutInteractorServices services_;
};

class LogoutPresenter final : public LogoutViewOutput,
                              public KeychainUsersListModuleOutput,
                              public OAuthModuleOutput,
                              public std::enable_shared_from_this<LogoutPresenter> {
public:
    LogoutPresenter(std::shared_ptr<LogoutInteractor> interactor, std::shared_ptr<LogoutRouterInput> router,
                    std::shared_ptr<DispatchQueue> mainQueue);

    std::weak_ptr<LogoutViewInput> view;

    void viewIsReady() override;
    void anotherUserButtonPressed() override;
    void logoutButtonPressed() override;
    void backButtonPressed() override;

    void didSelect(const KeychainUser& user) override;
    void didUpdate(const std::vector<KeychainUser>& users) override;
    void didRemove(const KeychainUser& user, bool isCurrent) override;

    void oauthDidFinish(const std::optional<std::string>& userName, const std::optional<std::string>& accessToken,
                        const std::string& server) override;
    void oauthDidClose() override;

    void setInteraction(bool enabled);
    void showAlert(const std::string& message);
    void showUnsupportedSoon(const std::string& message);
    void showErrorBanner(const std::optional<std::string>& message);
    void showWebSignIn(const KeychainUser& user);
    LogoutRouterInput* router() const { return router_.get(); }
    bool isWebSignInOpen() const { return !oauthModule_.expired(); }

    static constexpr double bannerDuration = 3;

private:
    void onMain(Task task);

    std::shared_ptr<LogoutInteractor> interactor_;
    std::shared_ptr<LogoutRouterInput> router_;
    std::shared_ptr<DispatchQueue> mainQueue_;
    std::weak_ptr<KeychainUsersListModuleInput> keychainModule_;
    std::weak_ptr<void> oauthModule_;
};

} // namespace fleet
