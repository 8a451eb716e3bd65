#pragma once

#include "Base/Json.hpp"
#include "Models/UnitNotification.hpp"
#include "Network/NetworkRequest.hpp"
#include "Network/NetworkServiceError.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fleet {

class DispatchQueue;

// How the replies of the notification-rule requests are judged: the search for resources with
// their rules, a rule's data, and "resource/update_notification" in its call modes. Each rule
// reads the transport's result on the calling thread (the transport's queue) and then calls the
// completion, when there is one, asynchronously on `queue` (the main queue). A transport
// failure is `networkError`; a server's error code is `errorInResponse` with its code.
namespace notificationReplies {

using UpdateCompletion = std::function<void(const std::optional<NetworkServiceError>&)>;
using SearchCompletion =
    std::function<void(std::vector<UnitNotification> notifications, const std::optional<NetworkServiceError>&)>;
using DataCompletion =
    std::function<void(std::optional<std::vector<Json>> notifications, const std::optional<NetworkServiceError>&)>;
using FirstDataCompletion =
    std::function<void(std::optional<Json> notification, const std::optional<NetworkServiceError>&)>;

// The rules of one resource item of a search reply: each entry of its "unf" object read as a
// rule of the item's "id", in the object's order; entries that do not read are left out.
// Nothing without an integer "id" or a non-empty "unf" object.
std::vector<UnitNotification> parseResourceNotifications(const Json& item);

// "core/search_items" for resources with their rules: the rules of every item, in reply order.
// A reply with a server error fails with it, so that a failed search never reads as an account
// without rules; a reply without a list of objects under "items" gives no rules.
std::optional<std::vector<UnitNotification>> readNotificationsSearchReply(const Json& reply,
                                                                          std::optional<NetworkServiceError>& error);
void handleNotificationsSearchReply(const NetworkResult& result, std::shared_ptr<DispatchQueue> queue,
                                    SearchCompletion completion);

// The call modes "create" and "update": the server answers [id, rule] on success. A non-zero
// "error" fails with its code; an object whose "error" is 0 is a success; any other reply fails
// with `unexpectedJson`, so that garbage never reads as a saved rule.
std::optional<NetworkServiceError> readNotificationSaveReply(const Json& reply);
void handleNotificationSaveReply(const NetworkResult& result, std::shared_ptr<DispatchQueue> queue,
                                 UpdateCompletion completion);

// The call modes "delete" and "enable" of the rule `notificationId`: a list whose first element
// is that id, and whose last is null (delete) or the rule as an object (enable). A non-zero
// "error" fails with its code; any other reply with `unexpectedJson`.
std::optional<NetworkServiceError> readNotificationDeleteReply(const Json& reply, std::int64_t notificationId);
std::optional<NetworkServiceError> readNotificationEnableReply(const Json& reply, std::int64_t notificationId);
void handleNotificationDeleteReply(const NetworkResult& result, std::int64_t notificationId,
                                   std::shared_ptr<DispatchQueue> queue, UpdateCompletion completion);
void handleNotificationEnableReply(const NetworkResult& result, std::int64_t notificationId,
                                   std::shared_ptr<DispatchQueue> queue, UpdateCompletion completion);

// "resource/get_notification_data": a list of objects; any other reply is
// `unexpectedNetworkResponse` (a server error is `errorInResponse`).
std::optional<std::vector<Json>> readNotificationDataReply(const Json& reply,
                                                           std::optional<NetworkServiceError>& error);
void handleNotificationDataReply(const NetworkResult& result, std::shared_ptr<DispatchQueue> queue,
                                 DataCompletion completion);

// The data of one rule, from what `handleNotificationDataReply` delivered (on `queue`): its first
// object, handed on after one more turn of `queue`; `noDataInResponse` at once for an empty or
// absent list; the error at once for a failure.
void firstNotificationData(std::optional<std::vector<Json>> notifications,
                           const std::optional<NetworkServiceError>& error, std::shared_ptr<DispatchQueue> queue,
                           FirstDataCompletion completion);

} // namespace notificationReplies

} // namespace fleet
