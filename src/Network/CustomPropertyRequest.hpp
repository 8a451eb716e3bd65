#pragma once

#include "Actions.hpp"
#include "Base/Result.hpp"
#include "NetworkServiceError.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace fleet {

class ActionFactory;
class DispatchQueue;

// A custom property as the server stored it.
struct UpdatedProperty {
    std::string name;
    std::string value;
    bool operator==(const UpdatedProperty&) const = default;
};

using CustomPropertyResult = Result<UpdatedProperty, NetworkServiceError>;
using CustomPropertyCompletion = std::function<void(const CustomPropertyResult&)>;

// The reply of "item/update_custom_property": {"n": name, "v": value}, texts only. A transport
// failure is `networkError`, a reply carrying "error" `errorInResponse` with the server's code,
// and any other reply `unexpectedNetworkResponse`.
CustomPropertyResult readUpdatedProperty(const NetworkResult& result);

// "item/update_custom_property" {"itemId", "name", "value"}: the one request through which the
// app writes a custom property of an item (the user's visibility list, monitored lists and
// settings, a unit's camera choice). An empty value is sent as it is. What the server stored is
// logged at debug level, its value cut short; nothing of the session is logged. It stores nothing
// locally: the caller applies the stored value to the local store when it keeps one.
//
// `completion` runs on `queue` when one is given; without one it runs on the performer's queue,
// as the calls of a batch need, whose own completion then reads what they found.
std::shared_ptr<NetworkRequestAction> updateCustomProperty(const ActionFactory& factory, std::int64_t itemId,
                                                           std::string name, std::string value,
                                                           CustomPropertyCompletion completion = {},
                                                           std::shared_ptr<DispatchQueue> queue = nullptr);

} // namespace fleet
