#include "Units/EditList/EditListError.hpp"

#include "Platform/Localization.hpp"

namespace fleet {

std::string EditListError::localizedDescription(const Localization& texts) const
{
    if (serverError)
        return fleet::localizedDescription(*serverError, texts);
    switch (kind) {
    case Kind::notSignedIn:
        return fleet::localizedDescription(ReplyError{TolvarJsonError::invalidSession}, texts);
    case Kind::network:
        return texts.text("NO_CONNECTION");
    case Kind::server:
    case Kind::store:
        break;
    }
    return texts.text("ERROR_CODE_6");
}

} // namespace fleet
