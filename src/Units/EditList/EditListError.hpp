#pragma once

#include "Network/NetworkRequest.hpp"
#include "Network/TolvarJsonError.hpp"

#include <optional>
#include <string>

namespace fleet {

class Localization;

// Why loading the items or saving a monitored list failed.
struct EditListError {
    enum class Kind {
        notSignedIn, // no user: nothing was sent
        network,     // the request did not arrive
        server,      // the server answered with an error (`serverError` when it reported one)
        store,       // the reply arrived but the store did not take it
    };
    Kind kind;
    std::optional<ReplyError> serverError;

    std::string localizedDescription(const Localization& texts) const;
};

} // namespace fleet
