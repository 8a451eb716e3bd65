#include "PropItemActions.hpp"

namespace fleet {

std::shared_ptr<NetworkRequest> makePropItemRequest(const ActionFactory& factory, const PropItem& item,
                                                    PropItemCallMode mode, NetworkCompletionHandler completion)
{
    return factory.makeRequest(item.svc, item.requestParams(mode), std::move(completion));
}

std::shared_ptr<NetworkRequestAction> makePropItemAction(const ActionFactory& factory, const PropItem& item,
                                                         PropItemCallMode mode, NetworkCompletionHandler completion)
{
    return factory.makeAction(makePropItemRequest(factory, item, mode, std::move(completion)));
}

} // namespace fleet
