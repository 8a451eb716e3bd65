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

std::string NetworkServiceError::logDescription() const
{
    switch (kind) {
    case Kind::errorInResponse:
        if (const auto* server = underlying ? std::get_if<TolvarJsonError>(&*underlying) : nullptr)
            return "server error " + std::to_string(tolvarJsonError::errorCode(*server));
        return "server error";
    case Kind::responseConvertingFailed:
        return "reply not convertible";
    case Kind::unexpectedNetworkResponse:
        return "reply of an unexpected form";
    case Kind::networkError:
        return transport ? transport->logDescription() : "transport failure";
    case Kind::noDataInResponse:
        return "reply without data";
    }
    return {};
}

} // namespace fleet
