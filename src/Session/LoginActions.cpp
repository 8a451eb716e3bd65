#include "LoginActions.hpp"

#include "Network/ActionFactory.hpp"

namespace fleet::loginActions {

namespace {
std::shared_ptr<NetworkRequestAction> make(const ActionFactory& factory, const std::string& server, const char* svc,
                                           Json params, NetworkCompletionHandler completion, double timeout)
{
    return factory.makeAction(std::make_shared<NetworkRequest>(URLRequestType::default_, server,
                                                               NetworkRequest::ajaxSuffix, std::nullopt, svc,
                                                               std::move(params), timeout, std::move(completion)));
}
} // namespace

std::shared_ptr<NetworkRequestAction> login(const ActionFactory& factory, const std::string& server,
                                            const std::string& token, const std::string& appName,
                                            NetworkCompletionHandler completion, double timeout)
{
    return make(factory, server, "token/login",
                Json{{"token", token}, {"checkService", checkService}, {"appName", appName}}, std::move(completion),
                timeout);
}

std::shared_ptr<NetworkRequestAction> useAuthHash(const ActionFactory& factory, const std::string& server,
                                                  const std::string& authHash, NetworkCompletionHandler completion,
                                                  double timeout)
{
    return make(factory, server, "core/use_auth_hash",
                Json{{"authHash", authHash}, {"operateAs", ""}, {"checkService", checkService}}, std::move(completion),
                timeout);
}

} // namespace fleet::loginActions
