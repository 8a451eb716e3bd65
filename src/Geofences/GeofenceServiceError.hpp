#pragma once

#include "Network/NetworkServiceError.hpp"

#include <optional>
#include <string>

namespace fleet {

class Localization;

// Why a geofence service did not do what it was asked: a call failed, a step of a save had no
// answer within its deadline, or nobody is signed in (nothing is then sent).
struct GeofenceServiceError {
    enum class Kind {
        request,
        timedOut,
        notSignedIn
    };

    Kind kind = Kind::request;
    std::optional<NetworkServiceError> request; // for `request`

    static GeofenceServiceError of(NetworkServiceError error) { return {Kind::request, std::move(error)}; }
    static GeofenceServiceError timedOut() { return {Kind::timedOut, std::nullopt}; }
    static GeofenceServiceError notSignedIn() { return {Kind::notSignedIn, std::nullopt}; }

    std::string localizedDescription(const Localization& texts) const;
};

} // namespace fleet
