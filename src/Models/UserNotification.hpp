#pragma once

#include "Models/Item.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace fleet {

// A notification message that the server keeps on the user item for the user.
struct UserNotification {
    std::int64_t id = 0;
    std::int64_t itemId = 0;
    std::string sequenceNumber;
    std::int64_t time = 0;
    // A JSON object in text form holding the text under "body", or the text itself.
    std::string description;
    std::string header;
    std::string source;
    bool isRead = false;

    // One entry of the user's "usnf" object: its name is the sequence number. Nothing when
    // the value is not an object; every other key falls back to its default.
    static std::optional<UserNotification> fromEntry(const std::string& key, const Json& object, std::int64_t itemId);

    std::string body() const;

    // Only the message's id, under the user that owns it. The server offers no operation
    // that edits a message; `svc` names the user's notification update for completeness.
    PropItem propItem() const;

    // Equal when body, description, header, id, sequence number, source, time and owner
    // are; whether it was read does not count.
    friend bool operator==(const UserNotification& a, const UserNotification& b);
    // Ordered by time alone.
    friend bool operator<(const UserNotification& a, const UserNotification& b) { return a.time < b.time; }
    friend bool operator>(const UserNotification& a, const UserNotification& b) { return b < a; }
    friend bool operator<=(const UserNotification& a, const UserNotification& b) { return !(b < a); }
    friend bool operator>=(const UserNotification& a, const UserNotification& b) { return !(a < b); }
};

} // namespace fleet
