#pragma once

#include "Actions.hpp"
#include "Base/Result.hpp"
#include "Models/AccountInfo.hpp"
#include "NetworkServiceError.hpp"

#include <cstdint>
#include <functional>
#include <memory>

namespace fleet {

class ActionFactory;
class DispatchQueue;

using AccountDataResult = Result<AccountInfo, NetworkServiceError>;

// The reply of "core/get_account_data": any object gives its `AccountInfo` (what does not read
// keeps its default), except one carrying "error", which is `errorInResponse` with the server's
// code; a transport failure is `networkError`, any other reply `unexpectedNetworkResponse`.
AccountDataResult readAccountData(const NetworkResult& result);

// "core/get_account_data" {"type": type} (the settings screen asks for 2). The reply is read on
// the performer's queue; `completion` then runs on `queue`, always later than the call that
// delivered the reply.
std::shared_ptr<NetworkRequestAction> getAccountData(const ActionFactory& factory, std::int64_t type,
                                                     std::shared_ptr<DispatchQueue> queue,
                                                     std::function<void(const AccountDataResult&)> completion);

} // namespace fleet
