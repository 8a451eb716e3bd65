#pragma once

#include "Models/Item.hpp"
#include "Network/ActionFactory.hpp"

#include <memory>

namespace fleet {

// The one builder of requests on editable sub-records (notification rules, zones,
// registrations and the like): the record's operation with its params in that mode.
std::shared_ptr<NetworkRequest> makePropItemRequest(const ActionFactory& factory, const PropItem& item,
                                                    PropItemCallMode mode, NetworkCompletionHandler completion);
std::shared_ptr<NetworkRequestAction> makePropItemAction(const ActionFactory& factory, const PropItem& item,
                                                         PropItemCallMode mode, NetworkCompletionHandler completion);

} // namespace fleet
