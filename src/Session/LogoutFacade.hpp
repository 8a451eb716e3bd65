#pragma once

#include "Base/UnsetDependencies.hpp"
#include "LoginError.hpp"
#include "Models/User.hpp"
#include "Platform/SerialQueue.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace fleet {

class ActionFactory;
class DataStorage;
class KeychainProvider;
class LocationProvider;
class MobileAppsProvider;
class MonitoringProvider;
class Session;

class LogoutFacadeProtocol {
public:
    using Completion = std::function<void(const std::optional<LoginError>&)>;

    virtual ~LogoutFacadeProtocol() = default;
    // Ends the session of `user` (or of the session's user). Returns at once; the
    // completion runs exactly once, on the facade's work queue, with the first
    // error.
    virtual void logout(std::optional<User> user, bool deleteToken, Completion completion) = 0;
};

// What the logout clears besides the server session. Only the session, the
// action factory, the monitoring and the keychain are needed; the rest is
// skipped when missing.
struct LogoutServices {
    Session& session;
    const ActionFactory& actionFactory;
    MonitoringProvider& monitoring;
    KeychainProvider& keychain;
    std::shared_ptr<DataStorage> storage;
    LocationProvider* location = nullptr;
    MobileAppsProvider* mobileApps = nullptr;
    // What other features keep of the session (the video token, the cameras' visibility),
    // dropped with it.
    std::function<void()> clearSessionState{};
    // The pool the work queue runs on; a thread of its own when empty.
    std::shared_ptr<WorkerPool> background{};

    std::vector<std::string> missing() const
    {
        return UnsetDependencies("LogoutServices")
            .need(storage, "storage")
            .need(location, "location")
            .need(mobileApps, "mobileApps")
            .names();
    }
};

// Tells the server the session ends, in one "core/batch" with exitOnError:
// "token/update" deleting the current account's token (only with
// `deleteToken`), then "core/logout". Only when both succeed is the device
// cleared: the current account (its token emptied when deleted; the account
// stays saved), the main store, the session, monitoring, location updates and
// the app state's observers. On any error nothing on the device changes.
//
// This device's push registration is removed by a call of its own before the
// batch, so that neither its failure nor its absence can stop the logout.
class LogoutFacade final : public LogoutFacadeProtocol, public std::enable_shared_from_this<LogoutFacade> {
public:
    static std::shared_ptr<LogoutFacade> make(LogoutServices services);

    void logout(std::optional<User> user, bool deleteToken, Completion completion) override;

private:
    explicit LogoutFacade(LogoutServices services);

    void sendBatch(bool deleteToken, Completion completion);
    void finish(bool deleteToken, const std::optional<struct KeychainUser>& account,
                const std::optional<LoginError>& error, const Completion& completion);

    LogoutServices services_;
    std::shared_ptr<SerialQueue> workQueue_;
};

} // namespace fleet
