#pragma once

#include "NetworkRequest.hpp"
#include "TolvarJsonError.hpp"

#include <optional>
#include <string>

namespace fleet {

class Localization;

// The failure that reply handlers hand to features.
struct NetworkServiceError {
    enum class Kind {
        errorInResponse,           // the reply reports a failure: `underlying` says which
        responseConvertingFailed,  // the reply could not be converted into the result
        unexpectedNetworkResponse, // the reply has not the expected shape
        networkError,              // the call failed in transport
        noDataInResponse,          // the reply holds no data for the operation
    };

    Kind kind;
    std::optional<ReplyError> underlying;
    // For a networkError, the transport's failure as the call reported it.
    std::optional<NetworkRequestError> transport;

    static NetworkServiceError errorInResponse(ReplyError error)
    {
        return {Kind::errorInResponse, error, std::nullopt};
    }
    static NetworkServiceError of(Kind kind) { return {kind, std::nullopt, std::nullopt}; }
    static NetworkServiceError transportFailure(NetworkRequestError error)
    {
        return {Kind::networkError, std::nullopt, std::move(error)};
    }

    std::string localizedDescription(const Localization& texts) const;
    // What failed, for a log line: the transport's failure as what it is, the server's error
    // code, or the reply's fault.
    std::string logDescription() const;
};

// A failure with a kind and its cause; declared for reasoned errors, made by nothing yet.
class TolvarReasonedError {
public:
    enum class GeneralKind {
        unknown
    };

    TolvarReasonedError(GeneralKind kind, std::optional<ReplyError> underlying)
        : kind(kind), underlying(std::move(underlying))
    {
    }

    const GeneralKind kind;
    const std::optional<ReplyError> underlying;
};

} // namespace fleet
