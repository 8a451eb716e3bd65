/*
 * Converts one message of a user to its stored object and back. Storing adds a compound key worked
 * out from other fields; reading leaves it out, as the message can be rebuilt without it.
 */
#include "Storage/RlmUserNotification.hpp"

#include "Storage/RecordKeys.hpp"

namespace fleet {

NewObject RlmUserNotification::init(const UserNotification& notification)
{
    // The key depends on id, header and time alone, so two messages that differ only in
    // description or read state share it and count as the same message when a user's messages are
    // merged.
    Json stored{{"id", notification.id},
                {"itemId", notification.itemId},
                {"sequenceNumber", notification.sequenceNumber},
                {"time", notification.time},
                {"desc", notification.description},
                {"header", notification.header},
                {"source", notification.source},
                {"isRead", notification.isRead},
                {"compoundKey", compoundKey(notification.id, notification.header, notification.time)}};
    return {className, std::move(stored), {}};
}

// A missing member reads as empty text, zero or unread.
UserNotification RlmUserNotification::toNotification(const Json& stored)
{
    auto text = [&](const char* key) { return json::read(stored, key, json::text).value_or(""); };
    auto integer = [&](const char* key) { return json::read(stored, key, json::int64).value_or(0); };
    UserNotification notification;
    notification.id = integer("id");
    notification.itemId = integer("itemId");
    notification.sequenceNumber = text("sequenceNumber");
    notification.time = integer("time");
    notification.description = text("desc");
    notification.header = text("header");
    notification.source = text("source");
    notification.isRead = json::read(stored, "isRead", json::boolean).value_or(false);
    return notification;
}

} // namespace fleet
