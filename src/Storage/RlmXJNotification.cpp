/*
 * Turns received messages into JSON records for the store and turns stored records back into
 * values. A record starts from a push payload, from an entry of the server's message list, or from
 * an existing value, and `record` gives all three the same set of properties. The first two read
 * their fields through `jsonPart`, give up when a required one is absent, and derive the unique id
 * last, since it depends on the other fields. On the way back, a missing unit name is looked up
 * among the stored units.
 */
#include "Storage/RlmXJNotification.hpp"

#include "Models/MobileAppEntity.hpp"
#include "Platform/TextHelpers.hpp"
#include "Storage/RecordKeys.hpp"
#include "Storage/StoredRecord.hpp"

namespace fleet {

namespace {

constexpr std::string_view nullText = "(null)";
constexpr const char* missingText = "---";

// Empty when the object holds text that is not UTF-8 and so has no JSON form.
std::string serialised(const Json& dictionary)
{
    try {
        return dictionary.dump();
    } catch (const Json::exception&) {
        return {};
    }
}

// Only a missing value, a non-string or exactly "(null)" becomes "---"; an empty string is a
// string and is returned empty.
std::string shownText(const Json* value)
{
    if (value && value->is_string() && value->get_ref<const std::string&>() != nullText)
        return value->get<std::string>();
    return missingText;
}

// `isRemoved` starts false whatever the value holds, and `toNotification` does not read it back.
Json record(const XJNotification& notification)
{
    return {{"name", notification.name},
            {"userId", notification.userId},
            {"unitId", notification.unitId},
            {"unitName", storedOptional(notification.unitName)},
            {"time", notification.time},
            {"params", storedOptional(notification.params)},
            {"customParams", storedOptional(notification.customParams)},
            {"text", notification.text},
            {"isRemoved", false},
            {"serverUrlHash", storedOptional(notification.serverUrlHash)},
            {"notificationId", storedOptional(notification.notificationId)},
            {"readed", notification.readed},
            {"uniqueId", notification.uniqueId}};
}

// Call this only once the time, unit, text, user and name are set. The text goes in as shown, so a
// message without one contributes "---" to its id.
void makeUniqueId(XJNotification& notification)
{
    notification.uniqueId = receivedMessageUniqueId(notification.time, notification.unitId, notification.text,
                                                    notification.userId, notification.name);
}

} // namespace

RlmXJNotification::JsonPart RlmXJNotification::jsonPart(std::string_view key, const Json& payload)
{
    const Json* entry = json::member(payload, key);
    if (entry && entry->is_string()) {
        // A string under the key settles the search, even when it is no JSON object: "[1]" gives
        // the text "[1]" with an empty dictionary, and "msg" is not tried. Required fields are
        // then simply not found.
        JsonPart part{entry->get<std::string>()};
        if (auto parsed = json::parse(part.text); parsed && parsed->is_object())
            part.dictionary = std::move(*parsed);
        return part;
    }
    if (entry && entry->is_object())
        return {serialised(*entry), *entry};
    // Reached when the entry is absent or is neither string nor object, such as a number. The
    // nesting depth is checked on the raw text before it is parsed, and a text that is too deep
    // counts as holding no part. Inside "msg" the part must be an object; a string there is not
    // parsed again.
    const Json* message = json::member(payload, "msg");
    if (message && message->is_string() &&
        !json::nestsDeeperThan(message->get_ref<const std::string&>(), json::maxDepth))
        if (auto dictionary = jsonDictionary(message->get_ref<const std::string&>()))
            if (const Json* inner = json::member(*dictionary, key); inner && inner->is_object())
                return {serialised(*inner), *inner};
    return {};
}

std::string RlmXJNotification::alertText(const Json& payload)
{
    const Json* aps = json::member(payload, "aps");
    const Json* alert = aps ? json::member(*aps, "alert") : nullptr;
    // An alert object without a usable "body" gives "---"; its other members are not consulted.
    if (alert && alert->is_object())
        return shownText(json::member(*alert, "body"));
    return shownText(alert);
}

std::string RlmXJNotification::messageText(const Json& params)
{
    return shownText(json::member(params, "text"));
}

std::optional<Json> RlmXJNotification::fromPushPayload(const Json& payload, const PushRecordContext& context)
{
    JsonPart custom = jsonPart("cp", payload);
    JsonPart params = jsonPart("p", payload);
    // The user comes from the payload itself, not from `context.signedInUserId`, so the record
    // belongs to the user the push names.
    auto userId = json::read(custom.dictionary, "ui", json::int64);
    auto unitId = json::read(params.dictionary, "uid", json::int64);
    auto time = json::read(params.dictionary, "tm", json::int64);
    auto name = json::read(params.dictionary, "nf", json::text);
    // Tests presence, not value: an id or time of 0 passes.
    if (!userId || !unitId || !time || !name)
        return std::nullopt;
    XJNotification notification;
    // Here the hash is the one the payload carries, and stays absent without "uh"; `fromMessage`
    // computes it from `sdkUrl` instead.
    if (context.isLocal)
        notification.serverUrlHash = json::read(custom.dictionary, "uh", json::int64);
    notification.name = std::move(*name);
    notification.unitId = *unitId;
    notification.userId = *userId;
    notification.time = *time;
    notification.unitName = json::read(params.dictionary, "unm", json::text);
    notification.params = std::move(params.text);
    notification.customParams = std::move(custom.text);
    notification.text = alertText(payload);
    makeUniqueId(notification);
    return record(notification);
}

std::optional<Json> RlmXJNotification::fromMessage(const Json& message, const PushRecordContext& context)
{
    auto flags = json::read(message, "f", json::int64);
    // Comparing with the whole mask demands both bits: 0x15 & 0x14 is 0x14 and passes, while 0x04
    // & 0x14 is 0x04 and is rejected. A mere non-zero test would let either bit through.
    if (!flags || (*flags & 0x14) != 0x14)
        return std::nullopt;
    JsonPart params = jsonPart("p", message);
    auto unitId = json::read(params.dictionary, "uid", json::int64);
    auto time = json::read(params.dictionary, "tm", json::int64);
    auto name = json::read(params.dictionary, "nf", json::text);
    if (!unitId || !time || !name)
        return std::nullopt;
    // `unitName` and `customParams` stay unset on this path, so the unit name is found later by
    // `resolvedUnitName`.
    XJNotification notification;
    notification.name = std::move(*name);
    notification.unitId = *unitId;
    notification.time = *time;
    notification.userId = context.signedInUserId;
    notification.notificationId = json::read(params.dictionary, "nid", json::int64);
    notification.text = messageText(params.dictionary);
    notification.params = std::move(params.text);
    if (context.isLocal)
        notification.serverUrlHash = serverUrlHash(context.sdkUrl);
    makeUniqueId(notification);
    return record(notification);
}

Json RlmXJNotification::init(const XJNotification& notification, const PushRecordContext& context)
{
    // Works on a copy, leaving the caller's value as it was. `uniqueId` is carried over, not
    // derived again, so it must already be set: it is the primary key.
    XJNotification copied = notification;
    copied.notificationId.reset();
    if (!context.isLocal)
        copied.serverUrlHash.reset();
    return record(copied);
}

// Required properties that cannot be read fall back to 0, false or an empty text, while optional
// ones stay absent.
XJNotification RlmXJNotification::toNotification(const Object& stored, const Store* store)
{
    const Json& props = stored.props;
    XJNotification notification;
    notification.name = json::read(props, "name", json::text).value_or("");
    notification.userId = json::read(props, "userId", json::int64).value_or(0);
    notification.unitId = json::read(props, "unitId", json::int64).value_or(0);
    notification.unitName = resolvedUnitName(stored, store);
    notification.time = json::read(props, "time", json::int64).value_or(0);
    notification.params = json::read(props, "params", json::text);
    notification.customParams = json::read(props, "customParams", json::text);
    notification.text = json::read(props, "text", json::text).value_or("");
    notification.serverUrlHash = json::read(props, "serverUrlHash", json::int64);
    notification.notificationId = json::read(props, "notificationId", json::int64);
    notification.readed = json::read(props, "readed", json::boolean).value_or(false);
    notification.uniqueId = json::read(props, "uniqueId", json::text).value_or("");
    return notification;
}

std::optional<std::string> RlmXJNotification::resolvedUnitName(const Object& stored, const Store* store)
{
    // A stored name wins even when the unit has since been given another; without one, the unit's
    // current name is looked up at each read.
    if (auto unitName = json::read(stored.props, "unitName", json::text))
        return unitName;
    auto unitId = json::read(stored.props, "unitId", json::int64);
    if (!store || !unitId)
        return std::nullopt;
    auto unit = store->object("RlmUnit", *unitId);
    return unit ? json::read(unit->props, "name", json::text) : std::nullopt;
}

} // namespace fleet
