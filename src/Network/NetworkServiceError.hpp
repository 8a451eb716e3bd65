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

    // What the user reads: what happened to the call, as far as the app can tell (an answer
    // with an error or of the wrong form is never "not reached", a time-out never "no
    // connection").
    std::string localizedDescription(const Localization& texts) const;
    // What failed, for a log line: the transport's failure as what it is, the server's error
    // code, or the reply's fault.
    std::string logDescription() const;
};

// What the user reads of a failed call: no answer in time, a connection lost on the way, an
// answer with an HTTP error, a reply that cannot be read, a refused certificate, the server not
// reached at all, or nothing sent since the call could not be formed.
std::string localizedDescription(const NetworkRequestError& error, const Localization& texts);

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
