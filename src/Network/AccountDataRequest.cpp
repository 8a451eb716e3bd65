#include "AccountDataRequest.hpp"

#include "ActionFactory.hpp"
#include "ErrorParser.hpp"
#include "Platform/DispatchQueue.hpp"

namespace fleet {

AccountDataResult readAccountData(const NetworkResult& result)
{
    if (result.errorIf())
        return AccountDataResult::failure(NetworkServiceError::transportFailure(*result.errorIf()));
    const Json& reply = result.value();
    if (!reply.is_object())
        return AccountDataResult::failure(
            NetworkServiceError::of(NetworkServiceError::Kind::unexpectedNetworkResponse));
    // An error reply would otherwise read as an account with every default, which the settings
    // screen shows as a blocked account.
    ErrorParser parser;
    parser.parse(reply);
    if (parser.error)
        return AccountDataResult::failure(NetworkServiceError::errorInResponse(*parser.error));
    return AccountDataResult::success(AccountInfo::fromJson(reply));
}

std::shared_ptr<NetworkRequestAction> getAccountData(const ActionFactory& factory, std::int64_t type,
                                                     std::shared_ptr<DispatchQueue> queue,
                                                     std::function<void(const AccountDataResult&)> completion)
{
    return factory.makeAction(
        "core/get_account_data", Json{{"type", type}},
        [queue = std::move(queue), completion = std::move(completion)](const NetworkResult& result) {
            if (!completion || !queue)
                return;
            queue->async([completion, read = readAccountData(result)] { completion(read); });
        });
}

} // namespace fleet
