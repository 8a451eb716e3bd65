/*
 * Builds the request actions for notification rules. Each builder assembles JSON parameters and
 * gives the factory a service name, those parameters and a closure that passes the result to a
 * handler in notificationReplies. Create, update, delete and enable share one service and differ
 * by "callMode", so the mode and the reply handler must be changed together. The queue and the
 * completion live inside the closure until the result arrives. setRegisterEventAction stands
 * apart: it edits a rule's parameters in place and builds no request.
 */
#include "Notifications/NotificationRuleRequests.hpp"

#include "Network/ActionFactory.hpp"

#include <algorithm>

namespace fleet::notificationRequests {

namespace {

constexpr const char* eventActionType = "event";

// An action whose "t" is missing or not text reads as an empty optional, which equals no string,
// so it is never taken for the event action.
bool isEventAction(const Json& action)
{
    return json::read(action, "t", json::text) == eventActionType;
}

} // namespace

Json eventRegistrationAction()
{
    return Json{{"t", eventActionType}, {"p", {{"flags", 0}}}};
}

void setRegisterEventAction(Json& params, bool enabled)
{
    // contains() is asked first because operator[] on a mutable object would insert a null "act",
    // changing the parameters even when registration is being switched off.
    Json* actions = params.is_object() && params.contains("act") ? &params["act"] : nullptr;
    // all_of holds for an empty list, so "act": [] counts as a list and gains the action through
    // push_back below.
    const bool isList = actions && actions->is_array() && std::all_of(actions->begin(), actions->end(), json::isObject);
    if (!isList) {
        if (enabled && params.is_object())
            params["act"] = Json::array({eventRegistrationAction()});
        return;
    }
    // Repeating a call with `enabled` true adds nothing, since the first one left an action to be
    // found; with `enabled` false and none found, the list stays as it is.
    const auto found = std::find_if(actions->begin(), actions->end(), isEventAction);
    if (enabled && found == actions->end())
        actions->push_back(eventRegistrationAction());
    else if (!enabled && found != actions->end())
        actions->erase(found);
}

std::shared_ptr<NetworkRequestAction> createNotification(const ActionFactory& factory, std::int64_t itemId,
                                                         const Json& params, const AnalyticsParameters& analyticsParams,
                                                         AnalyticsProvider& analytics,
                                                         std::shared_ptr<DispatchQueue> queue,
                                                         notificationReplies::UpdateCompletion completion)
{
    // Works on a copy, so the caller's params stay unchanged. Anything but an object gives way to
    // an empty one, because the keyed assignments need an object. They follow the copy so that
    // they win over keys of the same name: {"id": 55, "n": "Speed"} goes out with "id" 0 and "n"
    // untouched.
    Json sent = params.is_object() ? params : Json::object();
    sent["itemId"] = itemId;
    sent["id"] = 0;
    sent["store_msg"] = 1;
    sent["callMode"] = "create";
    analytics.logEvent("notification_create", analyticsParams);
    // Captures are const inside the closure, so the handler receives a copy of the completion and
    // the closure keeps its own.
    return factory.makeAction(
        "resource/update_notification", std::move(sent),
        [queue = std::move(queue), completion = std::move(completion)](const NetworkResult& result) {
            notificationReplies::handleNotificationSaveReply(result, queue, completion);
        });
}

std::shared_ptr<NetworkRequestAction> notificationData(const ActionFactory& factory, std::int64_t itemId,
                                                       std::vector<std::int64_t> notificationIds,
                                                       std::shared_ptr<DispatchQueue> queue,
                                                       notificationReplies::DataCompletion completion)
{
    // The ids become a JSON array in the caller's order. The reply handler does not match the
    // returned objects against them; it checks only that the reply is a list of objects.
    return factory.makeAction(
        "resource/get_notification_data", Json{{"itemId", itemId}, {"col", std::move(notificationIds)}},
        [queue = std::move(queue), completion = std::move(completion)](const NetworkResult& result) {
            notificationReplies::handleNotificationDataReply(result, queue, completion);
        });
}

std::shared_ptr<NetworkRequestAction> updateNotification(const ActionFactory& factory, std::int64_t itemId,
                                                         std::int64_t notificationId, const Json& params,
                                                         std::shared_ptr<DispatchQueue> queue,
                                                         notificationReplies::UpdateCompletion completion)
{
    // Same copy-then-overwrite order as in createNotification, but with the rule's real id and no
    // analytics event. Both modes use the save handler, which accepts any integer id in the reply.
    Json sent = params.is_object() ? params : Json::object();
    sent["itemId"] = itemId;
    sent["id"] = notificationId;
    sent["store_msg"] = 1;
    sent["callMode"] = "update";
    return factory.makeAction(
        "resource/update_notification", std::move(sent),
        [queue = std::move(queue), completion = std::move(completion)](const NetworkResult& result) {
            notificationReplies::handleNotificationSaveReply(result, queue, completion);
        });
}

std::shared_ptr<NetworkRequestAction> deleteNotification(const ActionFactory& factory, std::int64_t itemId,
                                                         std::int64_t notificationId,
                                                         std::shared_ptr<DispatchQueue> queue,
                                                         notificationReplies::UpdateCompletion completion)
{
    // The id goes into the closure as well as the parameters, because the handler compares the
    // reply's first element with it.
    return factory.makeAction(
        "resource/update_notification", Json{{"itemId", itemId}, {"id", notificationId}, {"callMode", "delete"}},
        [notificationId, queue = std::move(queue), completion = std::move(completion)](const NetworkResult& result) {
            notificationReplies::handleNotificationDeleteReply(result, notificationId, queue, completion);
        });
}

std::shared_ptr<NetworkRequestAction> enableNotification(const ActionFactory& factory, std::int64_t resourceId,
                                                         std::int64_t notificationId, bool isEnabled,
                                                         std::shared_ptr<DispatchQueue> queue,
                                                         notificationReplies::UpdateCompletion completion)
{
    // The switch is sent as the number 1 or 0; a bare bool would become a JSON true or false. The
    // direction is not passed to the reply handler, so a caller that needs it later must keep it
    // in its own completion.
    return factory.makeAction(
        "resource/update_notification",
        Json{{"itemId", resourceId}, {"id", notificationId}, {"callMode", "enable"}, {"e", isEnabled ? 1 : 0}},
        [notificationId, queue = std::move(queue), completion = std::move(completion)](const NetworkResult& result) {
            notificationReplies::handleNotificationEnableReply(result, notificationId, queue, completion);
        });
}

std::shared_ptr<NetworkRequestAction> searchResourceNotifications(const ActionFactory& factory,
                                                                  std::shared_ptr<DispatchQueue> queue,
                                                                  notificationReplies::SearchCompletion completion)
{
    // Every entry is a pair that starts with a string, which is what makes the JSON library read
    // each level as an object. An entry with a third element would turn its whole level into an
    // array.
    Json params = {{"spec",
                    {{"itemsType", "avl_resource"},
                     {"propName", "notifications"},
                     {"propType", "propitemname"},
                     {"propValueMask", "*"},
                     {"sortType", "notifications"}}},
                   {"force", 1},
                   {"flags", std::uint64_t{0x401}},
                   {"from", 0},
                   {"to", 0}};
    // No resource id is sent, so the result can mix rules of several resources;
    // NotificationSettingsInteractor narrows it to its own resource afterwards.
    return factory.makeAction(
        "core/search_items", std::move(params),
        [queue = std::move(queue), completion = std::move(completion)](const NetworkResult& result) {
            notificationReplies::handleNotificationsSearchReply(result, queue, completion);
        });
}

} // namespace fleet::notificationRequests
