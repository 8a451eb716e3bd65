#pragma once

#include "Models/User.hpp"
#include "Models/UserUpdate.hpp"
#include "Storage/StoredRecord.hpp"

namespace fleet {

// The stored signed-in user, primary key `id`. Its custom properties and push registrations
// (`mapps`) are kept inside its document; its notification messages are objects of their own
// in the link list `userNotifications`.
struct RlmUser {
    static constexpr const char* className = "RlmUser";

    // A new stored user with its messages, one per compound key; access rights above the
    // largest stored value (all rights among them) are kept as that value.
    static NewObject init(const User& user);
    static User toUser(const Object& object, const Store& store);
    // Applies the user's item data (full or partial) in place and gives the children it
    // replaced or removed. New messages are stored at once; the caller writes the object and
    // deletes what is given back (`commitUpdate`).
    static ReplacedChildren update(Object& object, const Json* data, Transaction& transaction);
    static ReplacedChildren apply(Object& object, const UserUpdate& update, Transaction& transaction);
    // Merges messages of an object of entries into the stored ones: a stored message whose
    // id an entry gives is replaced, unless the entries hold it unchanged (same compound
    // key), in which case the stored one stays. Messages the entries do not name stay.
    static ReplacedChildren updateUserNotifications(Object& object, const UserUpdate::Messages& entries,
                                                    Transaction& transaction);
};

} // namespace fleet
