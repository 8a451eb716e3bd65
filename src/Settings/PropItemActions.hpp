#pragma once

#include "Models/Item.hpp"
#include "Network/ActionFactory.hpp"
#include "Network/TolvarJsonError.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace fleet {

class DataStorage;

// The one builder of requests on editable sub-records (notification rules, zones,
// registrations and the like): the record's operation with its params in that mode.
std::shared_ptr<NetworkRequest> makePropItemRequest(const ActionFactory& factory, const PropItem& item,
                                                    PropItemCallMode mode, NetworkCompletionHandler completion);
std::shared_ptr<NetworkRequestAction> makePropItemAction(const ActionFactory& factory, const PropItem& item,
                                                         PropItemCallMode mode, NetworkCompletionHandler completion);

// What a call on a sub-record reports: its transport's failure, the server's code, or a reply
// of a shape other than the one expected.
using PropItemError = std::variant<NetworkRequestError, TolvarJsonError, ParsingError>;
using PropItemCompletion = std::function<void(const std::optional<PropItemError>&)>;

// The same call, whose reply is the record's entry in the owning item's keyed list ([id,
// entry], or [id, null] for a removed one): an array is applied to the stored owner as
// {updateKey: reply}, and only then is the completion told of success; any other reply changes
// nothing in the store. The completion (which may be empty) runs on the performer's queue, or
// on the store's queue after its write.
std::shared_ptr<NetworkRequestAction> makePropItemAction(const ActionFactory& factory, const PropItem& item,
                                                         PropItemCallMode mode, std::string updateKey,
                                                         std::weak_ptr<DataStorage> storage,
                                                         PropItemCompletion completion);

} // namespace fleet
