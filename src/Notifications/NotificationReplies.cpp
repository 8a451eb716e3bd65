/*
 * Turns a finished request's NetworkResult into a parsed value or a NetworkServiceError and hands
 * it to the caller's completion. A read function judges one JSON reply by itself; its handle
 * function chooses between that reader and transportFailure, then gives the outcome to deliver.
 * The readers ask serverFailure first, so a reported error code wins over a complaint about the
 * reply's shape. No state is shared between calls: outcomes travel by value inside the closure
 * that deliver queues.
 */
#include "Notifications/NotificationReplies.hpp"

#include "Platform/DispatchQueue.hpp"

namespace fleet::notificationReplies {

namespace {

using Kind = NetworkServiceError::Kind;

NetworkServiceError unexpectedJson()
{
    return NetworkServiceError::errorInResponse(ParsingError::unexpectedJson);
}

// A non-zero integer "error" of an object reply.
std::optional<NetworkServiceError> serverFailure(const Json& reply)
{
    // A code that is absent or does not read counts as no failure, and so does 0: {"error": 5}
    // fails with code 5, while {"error": 0} goes on to the caller's own shape checks.
    const auto code = json::read(reply, "error", json::int64);
    if (!code || *code == 0)
        return std::nullopt;
    return NetworkServiceError::errorInResponse(tolvarJsonError::fromCode(*code));
}

// Precondition: the result holds an error, because errorIf() is dereferenced unchecked. Callers
// come here only after valueIf() gave null.
NetworkServiceError transportFailure(const NetworkResult& result)
{
    return NetworkServiceError::transportFailure(*result.errorIf());
}

// [id, …] whose last element passes `last`.
std::optional<NetworkServiceError> readIdReply(const Json& reply, std::int64_t notificationId,
                                               bool (*last)(const Json&))
{
    if (auto failure = serverFailure(reply))
        return failure;
    // The order of the tests matters, since front() and back() need a non-empty list. An id that
    // does not read as an integer compares unequal and is refused. In a one-element list front and
    // back are the same element, so [7] for rule 7 fails too: 7 is neither null nor an object.
    if (!reply.is_array() || reply.empty() || json::int64(reply.front()) != notificationId || !last(reply.back()))
        return unexpectedJson();
    return std::nullopt;
}

// Values are taken by value even where the completion's parameter is a reference (decay_t strips
// it), because the closure runs after the caller's locals may be gone. `mutable` lets the stored
// copies be moved into the completion, so the closure is good for a single run.
template <class... Values>
void deliver(const std::shared_ptr<DispatchQueue>& queue, std::function<void(Values...)> completion,
             std::decay_t<Values>... values)
{
    if (!completion)
        return;
    queue->async([completion = std::move(completion), values...]() mutable { completion(std::move(values)...); });
}

// Common path of the replies that carry no data: save, delete and enable. `read` runs here even
// when the completion is empty; only its verdict is queued.
void handleUpdate(const NetworkResult& result, const std::shared_ptr<DispatchQueue>& queue, UpdateCompletion completion,
                  const std::function<std::optional<NetworkServiceError>(const Json&)>& read)
{
    const auto* reply = result.valueIf();
    deliver<const std::optional<NetworkServiceError>&>(queue, std::move(completion),
                                                       reply ? read(*reply) : transportFailure(result));
}

} // namespace

std::vector<UnitNotification> parseResourceNotifications(const Json& item)
{
    std::vector<UnitNotification> notifications;
    const Json* rules = json::objectOf(item, "unf", json::isObject);
    const auto resourceId = json::read(item, "id", json::int64);
    if (!rules || rules->empty() || !resourceId)
        return notifications;
    for (const auto& [key, rule] : rules->items())
        if (auto notification = UnitNotification::fromEntry(key, rule, *resourceId))
            notifications.push_back(std::move(*notification));
    return notifications;
}

std::optional<std::vector<UnitNotification>> readNotificationsSearchReply(const Json& reply,
                                                                          std::optional<NetworkServiceError>& error)
{
    error = serverFailure(reply);
    if (error)
        return std::nullopt;
    std::vector<UnitNotification> notifications;
    const Json* items = json::member(reply, "items");
    if (!items || !items->is_array())
        return notifications;
    // A separate pass before any parsing makes the check all-or-nothing: for "items" [object, 3]
    // the list goes back still empty, without the first item's rules. `error` stays unset, so the
    // caller sees a successful search.
    for (const Json& item : *items)
        if (!item.is_object())
            return notifications;
    for (const Json& item : *items) {
        auto found = parseResourceNotifications(item);
        notifications.insert(notifications.end(), std::make_move_iterator(found.begin()),
                             std::make_move_iterator(found.end()));
    }
    return notifications;
}

void handleNotificationsSearchReply(const NetworkResult& result, std::shared_ptr<DispatchQueue> queue,
                                    SearchCompletion completion)
{
    std::optional<NetworkServiceError> error;
    std::vector<UnitNotification> notifications;
    // On a server error the reader returns nothing and has set `error`; value_or then makes the
    // list empty. A completion must look at the error first, as an empty list alone does not tell
    // failure from no rules.
    if (const auto* reply = result.valueIf())
        notifications = readNotificationsSearchReply(*reply, error).value_or(std::vector<UnitNotification>{});
    else
        error = transportFailure(result);
    deliver<std::vector<UnitNotification>, const std::optional<NetworkServiceError>&>(
        queue, std::move(completion), std::move(notifications), std::move(error));
}

std::optional<NetworkServiceError> readNotificationSaveReply(const Json& reply)
{
    if (auto failure = serverFailure(reply))
        return failure;
    // serverFailure also lets a missing code through, so 0 is asked for explicitly: {"error": 0}
    // is a success, while for {} the empty optional is unequal to 0 and the reply ends as
    // unexpectedJson.
    if (reply.is_object() && json::read(reply, "error", json::int64) == 0)
        return std::nullopt;
    // Two elements at least keep the id and the rule apart. Any integer id will do, unlike in
    // readIdReply, because the id of a newly created rule is not known beforehand.
    if (reply.is_array() && reply.size() >= 2 && json::int64(reply.front()) && reply.back().is_object())
        return std::nullopt;
    return unexpectedJson();
}

void handleNotificationSaveReply(const NetworkResult& result, std::shared_ptr<DispatchQueue> queue,
                                 UpdateCompletion completion)
{
    handleUpdate(result, queue, std::move(completion), readNotificationSaveReply);
}

std::optional<NetworkServiceError> readNotificationDeleteReply(const Json& reply, std::int64_t notificationId)
{
    return readIdReply(reply, notificationId, [](const Json& last) { return last.is_null(); });
}

std::optional<NetworkServiceError> readNotificationEnableReply(const Json& reply, std::int64_t notificationId)
{
    return readIdReply(reply, notificationId, [](const Json& last) { return last.is_object(); });
}

void handleNotificationDeleteReply(const NetworkResult& result, std::int64_t notificationId,
                                   std::shared_ptr<DispatchQueue> queue, UpdateCompletion completion)
{
    // The lambda binds the id because handleUpdate's reader takes the reply alone.
    handleUpdate(result, queue, std::move(completion),
                 [notificationId](const Json& reply) { return readNotificationDeleteReply(reply, notificationId); });
}

void handleNotificationEnableReply(const NetworkResult& result, std::int64_t notificationId,
                                   std::shared_ptr<DispatchQueue> queue, UpdateCompletion completion)
{
    handleUpdate(result, queue, std::move(completion),
                 [notificationId](const Json& reply) { return readNotificationEnableReply(reply, notificationId); });
}

std::optional<std::vector<Json>> readNotificationDataReply(const Json& reply, std::optional<NetworkServiceError>& error)
{
    error = serverFailure(reply);
    if (error)
        return std::nullopt;
    // Stays true for an empty list, which is thus a valid reply without data;
    // firstNotificationData is what turns that case into noDataInResponse.
    bool allObjects = reply.is_array();
    if (allObjects)
        for (const Json& element : reply)
            allObjects = allObjects && element.is_object();
    if (!allObjects) {
        error = NetworkServiceError::of(Kind::unexpectedNetworkResponse);
        return std::nullopt;
    }
    return std::vector<Json>(reply.begin(), reply.end());
}

void handleNotificationDataReply(const NetworkResult& result, std::shared_ptr<DispatchQueue> queue,
                                 DataCompletion completion)
{
    std::optional<NetworkServiceError> error;
    std::optional<std::vector<Json>> notifications;
    // The optional is passed on as it is, so a failure (no list) stays distinct from an empty
    // reply (a list of none).
    if (const auto* reply = result.valueIf())
        notifications = readNotificationDataReply(*reply, error);
    else
        error = transportFailure(result);
    deliver<std::optional<std::vector<Json>>, const std::optional<NetworkServiceError>&>(
        queue, std::move(completion), std::move(notifications), std::move(error));
}

void firstNotificationData(std::optional<std::vector<Json>> notifications,
                           const std::optional<NetworkServiceError>& error, std::shared_ptr<DispatchQueue> queue,
                           FirstDataCompletion completion)
{
    if (!completion)
        return;
    // Tested before the list, because a failed read has no list either and would otherwise be
    // reported as noDataInResponse.
    if (error)
        return completion(std::nullopt, error);
    if (!notifications || notifications->empty())
        return completion(std::nullopt, NetworkServiceError::of(Kind::noDataInResponse));
    deliver<std::optional<Json>, const std::optional<NetworkServiceError>&>(
        queue, std::move(completion), std::move(notifications->front()), std::nullopt);
}

} // namespace fleet::notificationReplies
