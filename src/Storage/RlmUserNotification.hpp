#pragma once

#include "Models/UserNotification.hpp"
#include "Storage/StoredRecord.hpp"

namespace fleet {

// A stored notification message of a user, primary key `compoundKey` (its id, header and
// time): a message the server sends again unchanged is the same stored object. The
// description is kept as `desc`.
struct RlmUserNotification {
    static constexpr const char* className = "RlmUserNotification";

    static NewObject init(const UserNotification& notification);
    static UserNotification toNotification(const Json& stored);
};

} // namespace fleet
