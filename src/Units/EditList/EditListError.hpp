#pragma once

#include "Network/NetworkServiceError.hpp"

#include <optional>
#include <string>

namespace fleet {

class Localization;

// Why loading the items or saving a monitored list failed.
struct EditListError {
    enum class Kind {
        notSignedIn, // no user: nothing was sent
        network,     // the request did not arrive, or its answer did not
        server,      // the server answered with an error, or with a reply of the wrong form
        store,       // the reply arrived but the store did not take it
    };
    Kind kind;
    // What the call met, when it is known: the transport's failure, or the server's code.
    std::optional<NetworkServiceError> cause;

    static EditListError of(Kind kind) { return {kind, std::nullopt}; }
    static EditListError network(NetworkRequestError error)
    {
        return {Kind::network, NetworkServiceError::transportFailure(std::move(error))};
    }
    // A call's own failure as its reader reported it: a transport failure counts as `network`.
    static EditListError call(NetworkServiceError error)
    {
        const auto kind = error.kind == NetworkServiceError::Kind::networkError ? Kind::network : Kind::server;
        return {kind, std::move(error)};
    }

    std::string localizedDescription(const Localization& texts) const;
};

} // namespace fleet
