/*
 * Turns a search spec into "core/search_items" params and into an action whose handler checks the
 * reply and passes the found items to the store. The action is returned without being started, so
 * the caller has to execute it.
 */
#include "Units/EditList/SearchItemsAction.hpp"

#include "Network/ReplyParsers.hpp"
#include "Storage/DataStorage.hpp"

namespace fleet {

Json searchItemsParams(const SearchItemsSpec& spec)
{
    // With `propName` "sys_name" and no `sortType`, "sortType" is sent as "sys_name" too.
    Json search = {
        {"itemsType", std::string(itemTypes::rawValue(spec.itemsType))},
        {"propName", spec.propName},
        {"propValueMask", spec.propValueMask},
        {"sortType", spec.sortType.value_or(spec.propName)},
    };
    if (spec.propType)
        search["propType"] = *spec.propType;
    if (spec.orLogic)
        search["or_logic"] = *spec.orLogic;
    // `force` goes out as the number 1 or 0, not as a JSON boolean.
    return {
        {"spec", search}, {"force", spec.force ? 1 : 0}, {"flags", spec.flags}, {"from", spec.from}, {"to", spec.to}};
}

std::shared_ptr<NetworkRequestAction> searchItems(const ActionFactory& actions, std::weak_ptr<DataStorage> storage,
                                                  const SearchItemsSpec& spec,
                                                  std::function<void(const std::optional<EditListError>&)> completion)
{
    // Lets callers pass an empty completion; both the reply handler and the store callback keep a
    // copy.
    auto complete = [completion = std::move(completion)](std::optional<EditListError> error) {
        if (completion)
            completion(error);
    };
    return actions.makeAction(
        "core/search_items", searchItemsParams(spec),
        [storage = std::move(storage), complete](const NetworkResult& result) {
            if (result.errorIf())
                return complete(EditListError::network(*result.errorIf()));
            SearchParser parser;
            parser.parse(result.value());
            // Checked before the store is touched, so a reply that carries an error applies none
            // of its updates.
            if (parser.error)
                return complete(EditListError::call(NetworkServiceError::errorInResponse(*parser.error)));
            // The weak pointer is locked only now, so waiting for the reply does not keep the
            // store alive.
            auto service = storage.lock();
            if (!service)
                return complete(EditListError::of(EditListError::Kind::store));
            service->applyItemUpdates(std::move(parser.updates), [complete](bool committed) {
                complete(committed ? std::nullopt : std::optional(EditListError::of(EditListError::Kind::store)));
            });
        });
}

} // namespace fleet
