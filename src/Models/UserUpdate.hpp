#pragma once

#include "Models/Item.hpp"
#include "Models/KeyedListUpdate.hpp"
#include "Models/MobileAppEntity.hpp"
#include "Models/UserNotification.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

// A user's item data (full or partial) as the server sends it, read once. A snapshot
// (`User::apply`) and the stored user (`RlmUser::apply`) both take their changes from it;
// every member is none when the data leaves it out or it does not read.
struct UserUpdate {
    std::optional<std::uint64_t> accessRights;          // "uacl"; -1 is every right
    std::optional<std::string> name;                    // "nm"
    std::optional<std::vector<CustomProp>> customProps; // "prp": the whole list
    // "prpu": only these; the value is none when it is neither a string nor a number, which a
    // snapshot passes over and the store keeps as the empty text.
    struct ChangedProp {
        std::string name;
        std::optional<std::string> value;
    };
    std::optional<std::vector<ChangedProp>> changedCustomProps;
    // Messages of an object of entries (sequence number: message). The store replaces the
    // stored messages whose ids the entries give, so those are kept apart: an entry without
    // a readable "id" still gives a message, with id 0, but names none.
    struct Messages {
        std::vector<UserNotification> messages;
        std::vector<std::int64_t> namedIds;
    };
    std::optional<Messages> userNotifications; // "usnf"
    // "usnfu": [sequence number, message] gives the one message; [sequence number, null]
    // takes the stored message of that number away (a snapshot keeps its own).
    std::optional<Messages> changedUserNotification;
    std::optional<std::int64_t> removedSequenceNumber;
    KeyedListUpdate<MobileAppEntity> mapps; // "mapps", "mappsu"
    // "mu" as sent: the store keeps any integer, and both read one outside 0 to 3 as si.
    std::optional<std::int64_t> measureUnits;
    std::optional<std::int64_t> bact;

    // The data of the user with the id, which its messages and registrations belong to;
    // nothing of a value that is not an object.
    static UserUpdate decode(const Json& data, std::int64_t userId);
};

} // namespace fleet
