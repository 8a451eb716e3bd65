#pragma once

#include "Base/Json.hpp"
#include "Base/Signal.hpp"
#include "Base/UnsetDependencies.hpp"
#include "KeychainUser.hpp"
#include "LoginError.hpp"
#include "Network/Actions.hpp"
#include "Platform/SerialQueue.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

struct SignInReply;

class ActionFactory;
class AnalyticsProvider;
class CloudReportService;
class ConfigManager;
class FeaturesService;
class KeychainProvider;
class LogoutFacadeProtocol;
class MapProviderSetUp;
class MonitoringProvider;
class Session;
class TabBarMigration;
class UserDefaults;

class LoginProvider {
public:
    using Completion = std::function<void(const std::optional<LoginError>&)>;

    virtual ~LoginProvider() = default;
    // Signs in with a saved account's token ("token/login").
    virtual void login(const KeychainUser& user, bool needLogout, Completion completion) = 0;
    // Signs in with an authorisation hash ("core/use_auth_hash").
    virtual void login(const std::string& authHash, bool needLogout, Completion completion) = 0;

    // After each sign-in that set up a new session, before its completion runs,
    // on the sign-in's queue; carries the account the sign-in was called with
    // (none for a hash).
    Signal<std::optional<KeychainUser>> didLogin;
};

// What the sign-in sets up. The optional services are skipped when missing.
struct LoginServices {
    Session& session;
    ConfigManager& config;
    KeychainProvider& keychain;
    LogoutFacadeProtocol& logoutFacade;
    const ActionFactory& actionFactory;
    UserDefaults& userDefaults;
    MonitoringProvider& monitoring;
    CloudReportService& cloudReport;
    AnalyticsProvider* analytics = nullptr;
    FeaturesService* features = nullptr;
    std::vector<MapProviderSetUp*> mapProviders{};
    TabBarMigration* tabBarMigration = nullptr;
    // "kpxa.<app id>.os<system major>.v<version without dots>", see `appName`.
    std::string appName{};
    double requestTimeout = 60;
    // The pool the work queue runs on; a thread of its own when empty.
    std::shared_ptr<WorkerPool> background{};

    // What the app's sign-in cannot do without (no map provider needs a set-up on a desktop).
    std::vector<std::string> missing() const
    {
        return UnsetDependencies("LoginServices")
            .need(analytics, "analytics")
            .need(features, "features")
            .need(tabBarMigration, "tabBarMigration")
            .names();
    }
};

// Signs the app in and sets the session up. Every step runs on the engine's
// serial work queue; the completion runs once, off the main queue (the work
// queue, or the queue on which the monitoring start or the logout completes),
// and callers hop to the main queue themselves. A sign-in asked for while
// another one runs (its request, or the set-up of the session after it) completes
// at once with `signInAlreadyRunning`. A
// failed sign-in leaves the session, the keychain and the store as they were.
class LoginManager final : public LoginProvider, public std::enable_shared_from_this<LoginManager> {
public:
    static std::shared_ptr<LoginManager> make(LoginServices services);

    void login(const KeychainUser& user, bool needLogout, Completion completion) override;
    void login(const std::string& authHash, bool needLogout, Completion completion) override;

    static std::string appName(const std::string& bundleIdentifier, const std::string& systemVersion,
                               const std::string& shortVersion);
    // This machine's operating-system version ("12" on Debian 12): VERSION_ID of
    // os-release, else the kernel release.
    static std::string systemVersion();

    static constexpr double warningInterval = 86400;

private:
    explicit LoginManager(LoginServices services);

    using MakeAction = std::function<std::shared_ptr<NetworkRequestAction>(NetworkCompletionHandler)>;
    void start(MakeAction makeAction, std::optional<KeychainUser> user, bool needLogout, Completion completion);
    void handleLoginResponse(const NetworkResult& result, const std::optional<KeychainUser>& user, bool needLogout,
                             Completion completion);
    void setUpAfterLogin(const Json& reply, const SignInReply& signIn, const std::optional<KeychainUser>& user,
                         Completion completion);
    void finishLogin(const std::optional<KeychainUser>& user, const std::optional<std::string>& accountName,
                     const Completion& completion);
    bool isRefused(const SignInReply& signIn, const std::optional<KeychainUser>& user);
    void report(const KeychainUser& user, bool block);
    void fail(const LoginError& error, const Completion& completion);

    LoginServices services_;
    std::shared_ptr<SerialQueue> workQueue_;
    // Set on the work queue; cleared by the completion, on whichever queue it runs.
    std::atomic<bool> isLoggingIn_ = false;
    std::mutex announcedMutex_;
    std::optional<std::string> announcedSession_;
};

} // namespace fleet
