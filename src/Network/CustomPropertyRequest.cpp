/*
 * Sends one property write and turns its reply into either the stored pair or a service error. The
 * action's completion handler reads the reply, logs a stored value in shortened form and then
 * passes the result on, through the given queue or directly. The factory is used during the call
 * alone; the handler keeps just the completion and the queue.
 */
#include "CustomPropertyRequest.hpp"

#include "ActionFactory.hpp"
#include "Platform/DispatchQueue.hpp"
#include "ReplyParsers.hpp"

#include <spdlog/spdlog.h>

namespace fleet {

namespace {

// Property values can be long lists; the log keeps their start, cut on a character boundary.
std::string_view logged(std::string_view value)
{
    constexpr std::size_t limit = 200;
    if (value.size() <= limit)
        return value;
    std::size_t end = limit;
    // Steps back over UTF-8 continuation bytes. If a two-byte character fills bytes 199 and 200,
    // `end` drops from 200 to 199 and the character is left out whole.
    while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80)
        --end;
    return value.substr(0, end);
}

} // namespace

CustomPropertyResult readUpdatedProperty(const NetworkResult& result)
{
    if (result.errorIf())
        return CustomPropertyResult::failure(NetworkServiceError::transportFailure(*result.errorIf()));
    PropertyUpdateParser parser;
    parser.parse(result.value());
    // The error is tested first, so a reply in which the parser finds one fails with the server's
    // code even if a property was read too.
    if (parser.error)
        return CustomPropertyResult::failure(NetworkServiceError::errorInResponse(*parser.error));
    if (!parser.updatedProperty)
        return CustomPropertyResult::failure(
            NetworkServiceError::of(NetworkServiceError::Kind::unexpectedNetworkResponse));
    return CustomPropertyResult::success({parser.updatedProperty->first, parser.updatedProperty->second});
}

std::shared_ptr<NetworkRequestAction> updateCustomProperty(const ActionFactory& factory, std::int64_t itemId,
                                                           std::string name, std::string value,
                                                           CustomPropertyCompletion completion,
                                                           std::shared_ptr<DispatchQueue> queue)
{
    return factory.makeAction(
        "item/update_custom_property", Json{{"itemId", itemId}, {"name", std::move(name)}, {"value", std::move(value)}},
        [completion = std::move(completion), queue = std::move(queue)](const NetworkResult& result) {
            auto read = readUpdatedProperty(result);
            if (const auto* stored = read.valueIf()) {
                // `shown` points into the text held by `read`, so the logging has to be finished
                // before `read` is moved into the queued closure.
                const auto shown = logged(stored->value);
                spdlog::debug("did update custom property {} with {}{}", stored->name, shown,
                              shown.size() < stored->value.size() ? "…" : "");
            }
            if (!completion)
                return;
            if (queue)
                queue->async([completion, read = std::move(read)] { completion(read); });
            else
                completion(read);
        });
}

} // namespace fleet
