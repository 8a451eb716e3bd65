/*
 * Turns the reason a geofence service gave up into text for the user, taking a failed call's
 * wording from its network error when present.
 */
#include "GeofenceServiceError.hpp"

#include "Platform/Localization.hpp"

namespace fleet {

std::string GeofenceServiceError::localizedDescription(const Localization& texts) const
{
    switch (kind) {
    case Kind::request:
        return request ? request->localizedDescription(texts) : texts.text("ERROR");
    case Kind::timedOut:
        return texts.text("SERVER_DID_NOT_ANSWER");
    case Kind::notSignedIn:
        return texts.text("NOT_SIGNED_IN");
    }
    return {};
}

} // namespace fleet
