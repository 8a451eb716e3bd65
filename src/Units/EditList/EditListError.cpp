/*
 * Picks the text shown for a failed load or save, preferring the known cause to the general kind.
 */
#include "Units/EditList/EditListError.hpp"

#include "Platform/Localization.hpp"

namespace fleet {

std::string EditListError::localizedDescription(const Localization& texts) const
{
    if (cause)
        return cause->localizedDescription(texts);
    switch (kind) {
    case Kind::notSignedIn:
        return fleet::localizedDescription(ReplyError{TolvarJsonError::invalidSession}, texts);
    case Kind::network:
        return texts.text("ERROR_SERVER_UNREACHABLE");
    case Kind::server:
        return texts.text("ERROR_REPLY_UNREADABLE");
    // Leaves the switch for the general text below, so the function returns a text on this path
    // too.
    case Kind::store:
        break;
    }
    return texts.text("ERROR_CODE_6");
}

} // namespace fleet
