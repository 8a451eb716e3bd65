#pragma once

#include "Base/Json.hpp"
#include "Models/ItemTypes.hpp"
#include "Models/User.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace fleet {

// The sign-in reply read once into what the sign-in and the session take from it: the road
// from the reply to the session hands this record on, and nothing reads the reply's user,
// versions, server time or time zone again.
struct SignInReply {
    std::string sessionId;                        // "eid"
    std::map<std::int64_t, ItemTypes> classCodes; // "classes": the known class names, by code
    User user;
    Json userItem = Json::object();     // "user": the item data the store keeps
    Json customProps = Json::object();  // the user's "prp", an object
    std::optional<double> serverTime{}; // "tm"
    std::optional<std::string> wsdkVersion{};
    std::optional<std::string> localVersion{};
    std::optional<std::string> accountName{}; // "au", the server's spelling of the account
    // "tz" of the reply, else of the user's "prp".
    std::optional<std::int64_t> timeZone{};

    // None unless the reply has a text "eid", an object "classes" whose every code is an
    // integer, and a "user" that makes a user.
    static std::optional<SignInReply> read(const Json& reply);
};

} // namespace fleet
