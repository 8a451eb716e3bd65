#pragma once

#include "Base/Json.hpp"
#include "Models/XJNotification.hpp"
#include "Storage/ObjectStore.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fleet {

// What a stored message takes from the session and the build when it is made.
struct PushRecordContext {
    // The signed-in user; 0 when nobody is signed in.
    std::int64_t signedInUserId = 0;
    // An on-premise build names the server of each message by `serverUrlHash` of `sdkUrl`.
    bool isLocal = false;
    std::string sdkUrl{};
};

// The stored form of a received message in the received-push store, primary key `uniqueId`.
// Every property is present in a stored object; an absent optional value is JSON null.
struct RlmXJNotification {
    static constexpr const char* className = "RlmXJNotification";

    // One JSON part of a payload: its text, and its object (empty when it is none).
    struct JsonPart {
        std::string text;
        Json dictionary = Json::object();
    };
    // The part under `key`: a JSON text as sent, or an object serialised; failing both, the
    // object under `key` inside the JSON text of "msg". Empty when none of them is there.
    static JsonPart jsonPart(std::string_view key, const Json& payload);
    // The alert text of a push payload ("aps" "alert", or its "body"); "---" when there is
    // none or it is "(null)".
    static std::string alertText(const Json& payload);
    // The "text" of a loaded message's parameters; "---" when there is none or it is "(null)".
    static std::string messageText(const Json& params);

    // A new record from the user info of a received push message; none when "cp" "ui", or
    // "p" "uid", "tm" or "nf", is missing or of another type.
    static std::optional<Json> fromPushPayload(const Json& payload, const PushRecordContext& context);
    // A new record from one message of the server's message list, for the signed-in user;
    // none unless its flags "f" have both 0x04 and 0x10 set and "p" has "uid", "tm" and "nf".
    static std::optional<Json> fromMessage(const Json& message, const PushRecordContext& context);
    // A new record of a message value; `serverUrlHash` is kept in on-premise builds only,
    // `notificationId` is not kept.
    static Json init(const XJNotification& notification, const PushRecordContext& context);

    // The value of a stored record, with `resolvedUnitName` as its unit name.
    static XJNotification toNotification(const Object& stored, const Store* store);
    // The record's own unit name; failing that, the name of the stored unit of `unitId` in
    // `store`, the store the record was read from, when there is one.
    static std::optional<std::string> resolvedUnitName(const Object& stored, const Store* store);
};

} // namespace fleet
