#pragma once

#include "Models/ItemTypes.hpp"
#include "Network/ActionFactory.hpp"
#include "Units/EditList/EditListError.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fleet {

class DataStorage;

// A "core/search_items" request: which items, matched how, with which data flags and range.
struct SearchItemsSpec {
    ItemTypes itemsType = ItemTypes::unit;
    std::string propName;
    std::optional<std::string> propType; // sent only when given (an empty text is sent)
    std::string propValueMask;
    std::optional<std::string> sortType; // `propName` when none is given
    bool force = false;
    std::optional<std::int64_t> orLogic; // sent only when given
    std::uint64_t flags = 0;
    std::uint64_t from = 0;
    std::uint64_t to = 0;
};

// The request's params: {"spec": {...}, "force", "flags", "from", "to"}.
Json searchItemsParams(const SearchItemsSpec& spec);

// The search as an action: the found items are written into the store in one transaction,
// then `completion` hears no error. A transport failure, a server error in the reply or a
// write the store did not commit completes with that error and writes nothing. Completes on
// the store's input/output queue after a write, on the transport's queue otherwise.
std::shared_ptr<NetworkRequestAction> searchItems(const ActionFactory& actions, std::weak_ptr<DataStorage> storage,
                                                  const SearchItemsSpec& spec,
                                                  std::function<void(const std::optional<EditListError>&)> completion);

} // namespace fleet
