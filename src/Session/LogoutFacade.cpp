#include "LogoutFacade.hpp"

#include "KeychainManager.hpp"
#include "Monitoring/MonitoringProvider.hpp"
#include "Network/ActionFactory.hpp"
#include "Platform/LocationManager.hpp"
#include "Session.hpp"
#include "Settings/MobileAppsService.hpp"
#include "Storage/DataStorage.hpp"

#include <mutex>

namespace fleet {

namespace {

// The judgement of a token deletion: a failed call or a reply that is no object
// is an error, and so is a known server code other than 0; no code, 0 or an
// unknown one is not.
std::optional<LoginError> tokenDeletionError(const NetworkResult& result)
{
    if (result.errorIf())
        return NetworkServiceError::transportFailure(*result.errorIf());
    const Json& reply = result.value();
    if (!reply.is_object())
        return NetworkServiceError::of(NetworkServiceError::Kind::unexpectedNetworkResponse);
    const auto code = json::read(reply, "error", json::int64);
    if (!code || *code == 0)
        return std::nullopt;
    if (const auto error = tolvarJsonError::fromRawValue(*code))
        return *error;
    return std::nullopt;
}

// The awaited calls of one logout: the first error and how many are still out.
struct Awaited {
    std::mutex mutex;
    int remaining = 0;
    std::optional<LoginError> firstError;

    // True for the call that completed last.
    bool complete(std::optional<LoginError> error)
    {
        std::lock_guard lock(mutex);
        if (error && !firstError)
            firstError = std::move(error);
        return --remaining == 0;
    }
};

} // namespace

std::shared_ptr<LogoutFacade> LogoutFacade::make(LogoutServices services)
{
    return std::shared_ptr<LogoutFacade>(new LogoutFacade(std::move(services)));
}

LogoutFacade::LogoutFacade(LogoutServices services)
    : services_(std::move(services)), workQueue_(SerialQueue::on(services_.background, "LogoutFacade.workQueue"))
{
}

void LogoutFacade::logout(std::optional<User> user, bool deleteToken, Completion completion)
{
    workQueue_->async(
        [self = shared_from_this(), user = std::move(user), deleteToken, completion = std::move(completion)]() mutable {
            if (!user)
                user = self->services_.session.user();
            if (!user) {
                if (completion)
                    completion(std::nullopt);
                return;
            }
            self->services_.session.setEnding(true);
            std::shared_ptr<NetworkRequestAction> unregistration;
            if (self->services_.mobileApps)
                unregistration = self->services_.mobileApps->mobileAppAction(
                    false, [weak = std::weak_ptr<LogoutFacade>(self), deleteToken,
                            completion](const std::optional<PropItemError>&) {
                        // Its result is not examined: the logout goes on either way.
                        if (auto facade = weak.lock())
                            facade->workQueue_->async(
                                [facade, deleteToken, completion] { facade->sendBatch(deleteToken, completion); });
                    });
            if (unregistration)
                unregistration->execute();
            else
                self->sendBatch(deleteToken, std::move(completion));
        });
}

void LogoutFacade::sendBatch(bool deleteToken, Completion completion)
{
    const auto account = services_.keychain.currentUser();
    auto awaited = std::make_shared<Awaited>();
    auto done = [weak = weak_from_this(), deleteToken, account, awaited, completion](std::optional<LoginError> error) {
        if (!awaited->complete(std::move(error)))
            return;
        if (auto facade = weak.lock())
            facade->workQueue_->async([facade, deleteToken, account, awaited, completion] {
                facade->finish(deleteToken, account, awaited->firstError, completion);
            });
    };

    std::vector<std::shared_ptr<NetworkRequestAction>> actions;
    const auto& factory = services_.actionFactory;
    if (deleteToken && account) {
        ++awaited->remaining;
        actions.push_back(
            factory.makeAction("token/update", Json{{"h", account->token}, {"callMode", "delete"}},
                               [done](const NetworkResult& result) { done(tokenDeletionError(result)); }));
    }
    ++awaited->remaining;
    actions.push_back(factory.makeAction("core/logout", Json::object(), [done](const NetworkResult& result) {
        // Any reply ends the session on the server; only a failed call is an
        // error.
        if (const auto* error = result.errorIf())
            done(LoginError(*error));
        else
            done(std::nullopt);
    }));
    factory.makeBatchAction(std::move(actions), BatchRequest::BatchRequestFlag::exitOnError, {})->execute();
}

void LogoutFacade::finish(bool deleteToken, const std::optional<KeychainUser>& account,
                          const std::optional<LoginError>& error, const Completion& completion)
{
    if (!error) {
        if (account) {
            if (deleteToken)
                services_.keychain.clearToken(*account);
            services_.keychain.deleteCurrentUser();
        }
        if (services_.storage)
            services_.storage->deleteAll();
        services_.session.clear();
        services_.monitoring.stopMonitoring();
        if (services_.location)
            services_.location->stopUpdating();
        if (services_.clearSessionState)
            services_.clearSessionState();
    } else {
        services_.session.setEnding(false);
    }
    if (completion)
        completion(error);
}

} // namespace fleet
