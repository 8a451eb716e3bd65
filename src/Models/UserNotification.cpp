/*
 * Builds notification messages from entries of the user's item data, extracts their display text
 * and compares them. Reading is lenient, so a message with missing keys still appears, with zeros
 * and empty texts in their place.
 */
#include "UserNotification.hpp"

#include "Platform/TextHelpers.hpp"

namespace fleet {

std::optional<UserNotification> UserNotification::fromEntry(const std::string& key, const Json& object,
                                                            std::int64_t itemId)
{
    if (!object.is_object())
        return std::nullopt;
    UserNotification message;
    message.id = json::read(object, "id", json::int64).value_or(0);
    message.itemId = itemId;
    message.sequenceNumber = key;
    message.time = json::read(object, "t", json::int64).value_or(0);
    message.description = json::read(object, "d", json::text).value_or("");
    message.header = json::read(object, "h", json::text).value_or("");
    message.source = json::read(object, "s", json::text).value_or("");
    return message;
}

std::string UserNotification::body() const
{
    // The description '{"body":"Hi"}' gives "Hi"; plain text, or an object without a text "body",
    // gives the whole description.
    auto object = jsonDictionary(description);
    if (!object)
        return description;
    return json::read(*object, "body", json::text).value_or(description);
}

PropItem UserNotification::propItem() const
{
    return PropItem{itemId, "user/update_notification", Json{{"id", id}}};
}

bool operator==(const UserNotification& a, const UserNotification& b)
{
    // Texts whose bytes differ still count as equal when their canonical forms match. The plain
    // comparison comes first and spares identical texts the conversion.
    auto same = [](std::string_view x, std::string_view y) { return x == y || canonicalText(x) == canonicalText(y); };
    return same(a.body(), b.body()) && same(a.description, b.description) && same(a.header, b.header) && a.id == b.id &&
           same(a.sequenceNumber, b.sequenceNumber) && same(a.source, b.source) && a.time == b.time &&
           a.itemId == b.itemId;
}

} // namespace fleet
