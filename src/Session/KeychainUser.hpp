#pragma once

#include <ostream>
#include <string>

namespace fleet {

// One saved account. Two accounts are the same account when name and server are
// equal, whatever their tokens.
struct KeychainUser {
    std::string name;
    std::string server;
    std::string token; // the stored sign-in token; empty when there is none

    friend bool operator==(const KeychainUser& a, const KeychainUser& b)
    {
        return a.name == b.name && a.server == b.server;
    }

    // Names the user and the server only: the token never reaches a log or a
    // description.
    std::string description() const { return "KeychainUser name: " + name + " server: " + server; }
    friend std::ostream& operator<<(std::ostream& out, const KeychainUser& user) { return out << user.description(); }
};

} // namespace fleet
