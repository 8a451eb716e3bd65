#include "NetworkServiceError.hpp"

#include "Platform/Localization.hpp"

namespace fleet {

std::string localizedDescription(const NetworkRequestError& error, const Localization& texts)
{
    using Kind = NetworkRequestError::Kind;
    switch (error.kind) {
    case Kind::networkProblem:
        break;
    case Kind::paramsConvertingFailed:
    case Kind::errorCreatingUrlString:
    case Kind::errorCreatingUrl:
        return texts.text("ERROR_REQUEST_NOT_SENT");
    case Kind::errorDecodingJson:
    case Kind::notFoundInBatch:
        return texts.text("ERROR_REPLY_UNREADABLE");
    }
    if (error.status >= 400) {
        std::string text = texts.text("ERROR_SERVER_STATUS");
        const std::string status = std::to_string(error.status);
        if (const auto at = text.find("%@"); at != std::string::npos)
            return text.replace(at, 2, status);
        return text + " " + status;
    }
    switch (error.clientError.value_or(HttpErrorKind::other)) {
    case HttpErrorKind::timedOut:
        return texts.text("SERVER_DID_NOT_ANSWER");
    case HttpErrorKind::connectionLost:
        return texts.text("ERROR_CONNECTION_LOST");
    case HttpErrorKind::tls:
        return texts.text("ERROR_CERTIFICATE_REFUSED");
    case HttpErrorKind::tooLarge:
        return texts.text("ERROR_REPLY_TOO_LARGE");
    case HttpErrorKind::cancelled:
        return texts.text("ERROR_REQUEST_CANCELLED");
    case HttpErrorKind::invalidRequest:
        return texts.text("ERROR_REQUEST_NOT_SENT");
    case HttpErrorKind::cannotConnect:
    case HttpErrorKind::redirectRefused:
    case HttpErrorKind::other:
        break;
    }
    return texts.text("ERROR_SERVER_UNREACHABLE");
}

std::string NetworkServiceError::localizedDescription(const Localization& texts) const
{
    switch (kind) {
    case Kind::errorInResponse:
        return underlying ? fleet::localizedDescription(*underlying, texts) : texts.text("ERROR_CODE_6");
    case Kind::responseConvertingFailed:
    case Kind::unexpectedNetworkResponse:
        return texts.text("ERROR_REPLY_UNREADABLE");
    case Kind::networkError:
        return transport ? fleet::localizedDescription(*transport, texts) : texts.text("ERROR_SERVER_UNREACHABLE");
    case Kind::noDataInResponse:
        return texts.text("ERROR_REPLY_EMPTY");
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
