#pragma once

#include "Base/Json.hpp"
#include "Notifications/NotificationReplies.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace fleet {

class ActionFactory;
class DispatchQueue;
class NetworkRequestAction;

// The calls about the notification rules of a resource: create, read, change, switch and delete
// one, and search every readable resource for its rules. Each builder returns the action
// without sending it; its completion runs on `queue` (the main queue) after the reply rule of
// NotificationReplies.hpp has judged the reply.
namespace notificationRequests {

// The action that also registers each raised message as an event of the unit.
Json eventRegistrationAction();
// Registration on: "act" gains that action at its end unless it holds one already; a missing
// "act", or one that is not a list of objects, becomes a list of that action alone. Off: the
// first such action of the list is removed, and nothing else changes.
void setRegisterEventAction(Json& params, bool enabled);

// "resource/update_notification" in call mode "create" of the resource `itemId`: every key of
// `params` except "itemId", "id", "store_msg" and "callMode", which are the call's own (the
// resource, 0, 1, "create"). Logs "notification_create" with `analyticsParams` as it is built.
std::shared_ptr<NetworkRequestAction> createNotification(const ActionFactory& factory, std::int64_t itemId,
                                                         const Json& params, const AnalyticsParameters& analyticsParams,
                                                         AnalyticsProvider& analytics,
                                                         std::shared_ptr<DispatchQueue> queue,
                                                         notificationReplies::UpdateCompletion completion);

// "resource/get_notification_data" {"itemId", "col"}.
std::shared_ptr<NetworkRequestAction> notificationData(const ActionFactory& factory, std::int64_t itemId,
                                                       std::vector<std::int64_t> notificationIds,
                                                       std::shared_ptr<DispatchQueue> queue,
                                                       notificationReplies::DataCompletion completion);

// Call mode "update": every key of `params` (the rule's data with the user's changes merged
// over it), then the call's own "itemId", "id", "store_msg" 1 and "callMode" over them, so that
// a key that came with the server's data never turns the update into another call.
std::shared_ptr<NetworkRequestAction> updateNotification(const ActionFactory& factory, std::int64_t itemId,
                                                         std::int64_t notificationId, const Json& params,
                                                         std::shared_ptr<DispatchQueue> queue,
                                                         notificationReplies::UpdateCompletion completion);

// Call mode "delete" {"itemId", "id", "callMode"}.
std::shared_ptr<NetworkRequestAction> deleteNotification(const ActionFactory& factory, std::int64_t itemId,
                                                         std::int64_t notificationId,
                                                         std::shared_ptr<DispatchQueue> queue,
                                                         notificationReplies::UpdateCompletion completion);

// Call mode "enable" {"itemId", "id", "callMode", "e": 1 or 0}.
std::shared_ptr<NetworkRequestAction> enableNotification(const ActionFactory& factory, std::int64_t resourceId,
                                                         std::int64_t notificationId, bool isEnabled,
                                                         std::shared_ptr<DispatchQueue> queue,
                                                         notificationReplies::UpdateCompletion completion);

// "core/search_items" of every resource with its rules (flags 0x401).
std::shared_ptr<NetworkRequestAction> searchResourceNotifications(const ActionFactory& factory,
                                                                  std::shared_ptr<DispatchQueue> queue,
                                                                  notificationReplies::SearchCompletion completion);

} // namespace notificationRequests

} // namespace fleet
