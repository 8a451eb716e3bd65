/*
 * Turns a messages reply into time and position records, and a record back into JSON. readReply
 * passes on a transport failure first, then checks the shape of the whole list, and only then
 * decodes message by message; a given completion runs once, with either a list or an error.
 */
#include "MessageApiResponse.hpp"

#include <algorithm>

namespace fleet {

std::optional<MessageApiResponse> MessageApiResponse::decode(const Json& message)
{
    auto time = json::read(message, "t", json::number);
    const Json* position = json::member(message, "pos");
    if (!time || !position)
        return std::nullopt;
    auto x = json::read(*position, "x", json::number);
    auto y = json::read(*position, "y", json::number);
    if (!x || !y)
        return std::nullopt;
    return MessageApiResponse{*time, {*x, *y}};
}

Json MessageApiResponse::encode() const
{
    return {{"t", time}, {"pos", {{"x", position.longitude}, {"y", position.latitude}}}};
}

void MessageApiResponse::readReply(const NetworkResult& result, const Completion& completion)
{
    if (!completion)
        return;
    if (result.errorIf())
        return completion(std::nullopt, NetworkServiceError::transportFailure(*result.errorIf()));
    const Json* messages = json::member(result.value(), "messages");
    // An element that is not an object rejects the whole reply, while an object without the needed
    // fields is only skipped below: [{}, 5] is an error, [{}] and [] give an empty list.
    const bool allObjects =
        messages && messages->is_array() &&
        std::all_of(messages->begin(), messages->end(), [](const Json& m) { return m.is_object(); });
    if (!allObjects)
        return completion(std::nullopt, NetworkServiceError::of(NetworkServiceError::Kind::unexpectedNetworkResponse));
    std::vector<MessageApiResponse> decoded;
    for (const Json& message : *messages)
        if (auto response = decode(message))
            decoded.push_back(*response);
    completion(decoded, std::nullopt);
}

} // namespace fleet
