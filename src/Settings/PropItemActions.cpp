#include "PropItemActions.hpp"

#include "Network/ErrorParser.hpp"
#include "Network/ItemUpdate.hpp"
#include "Storage/DataStorage.hpp"

#include <spdlog/spdlog.h>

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

namespace {

void report(const PropItemCompletion& completion, std::optional<PropItemError> error)
{
    if (completion)
        completion(error);
}

} // namespace

std::shared_ptr<NetworkRequestAction> makePropItemAction(const ActionFactory& factory, const PropItem& item,
                                                         PropItemCallMode mode, std::string updateKey,
                                                         std::weak_ptr<DataStorage> storage,
                                                         PropItemCompletion completion)
{
    auto handler = [owner = item.id, svc = item.svc, updateKey = std::move(updateKey), storage = std::move(storage),
                    completion = std::move(completion)](const NetworkResult& result) {
        if (const auto* failure = result.errorIf())
            return report(completion, *failure);
        const Json& reply = result.value();
        ErrorParser parser;
        parser.parse(reply);
        if (parser.error) {
            if (const auto* code = std::get_if<TolvarJsonError>(&*parser.error))
                return report(completion, *code);
            return report(completion, std::get<ParsingError>(*parser.error));
        }
        if (!reply.is_array()) {
            spdlog::warn("{}: the reply is no list of the owner's entries; the store keeps its copy", svc);
            return report(completion, ParsingError::unexpectedJson);
        }
        auto service = storage.lock();
        if (!service)
            return report(completion, std::nullopt);
        service->applyItemUpdates({ItemUpdate{owner, Json{{updateKey, reply}}}}, [completion, svc](bool committed) {
            // The server took the call, so it succeeded; the copy
            // catches up with the next load of the owner.
            if (!committed)
                spdlog::warn("{}: the stored owner was not updated", svc);
            report(completion, std::nullopt);
        });
    };
    return makePropItemAction(factory, item, mode, std::move(handler));
}

} // namespace fleet
