#pragma once

#include "Network/Actions.hpp"

#include <memory>
#include <string>

namespace fleet {

class ActionFactory;

// The two sign-in calls. Neither carries a session id; both time out after
// `timeout` seconds. The token and the hash travel only in the body.
namespace loginActions {

constexpr const char* checkService = "tolvar_mobile_client";

// "token/login" {"token", "checkService", "appName"} to `server`.
std::shared_ptr<NetworkRequestAction> login(const ActionFactory& factory, const std::string& server,
                                            const std::string& token, const std::string& appName,
                                            NetworkCompletionHandler completion, double timeout);
// "core/use_auth_hash" {"authHash", "operateAs": "", "checkService"} to
// `server`.
std::shared_ptr<NetworkRequestAction> useAuthHash(const ActionFactory& factory, const std::string& server,
                                                  const std::string& authHash, NetworkCompletionHandler completion,
                                                  double timeout);

} // namespace loginActions
} // namespace fleet
