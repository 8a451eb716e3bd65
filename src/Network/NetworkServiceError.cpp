#include "NetworkServiceError.hpp"

namespace fleet {

std::string NetworkServiceError::localizedDescription(const Localization& texts) const
{
    switch (kind) {
    case Kind::errorInResponse:
        return underlying ? fleet::localizedDescription(*underlying, texts) : "The server reported a failure";
    case Kind::responseConvertingFailed:
        return "The reply could not be converted";
    case Kind::unexpectedNetworkResponse:
        return "The reply has not the expected form";
    case Kind::networkError:
        return "The server could not be reached";
    case Kind::noDataInResponse:
        return "The reply holds no data";
    }
    return {};
}

} // namespace fleet
