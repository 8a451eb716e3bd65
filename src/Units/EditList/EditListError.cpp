#include "Units/EditList/EditListError.hpp"

#include "Platform/Localization.hpp"

namespace fleet {

std::string EditListError::localizedDescription() const
{
    if (serverError)
        return fleet::localizedDescription(*serverError);
    switch (kind) {
    case Kind::notSignedIn:
        return fleet::localizedDescription(ReplyError{TolvarJsonError::invalidSession});
    case Kind::network:
        return localized("NO_CONNECTION");
    case Kind::server:
    case Kind::store:
        break;
    }
    return localized("ERROR_CODE_6");
}

} // namespace fleet
