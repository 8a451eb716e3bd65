#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace fleet {

class Localization;

// The server's numeric error codes. Codes 12 and 13, and every code not listed, have no case;
// readers of a server code turn those into `unknown`.
enum class TolvarJsonError : std::int64_t {
    success = 0,
    invalidSession = 1,
    invalidServiceName = 2,
    invalidResult = 3,
    invalidInput = 4,
    errorPerformingRequest = 5,
    unknownError = 6,
    accessDenied = 7,
    invalidUserNameOrPassword = 8,
    authorizationServerIsUnavailable = 9,
    reachedLimitOfConcurrentRequests = 10,
    passwordResetError = 11,
    billingError = 14,
    noMessagesForSelectedInterval = 1001,
    itemCantBeCreated = 1002,
    onlyOneRequestAllowed = 1003,
    messagesLimitExceeded = 1004,
    executionTimeLimitExceeded = 1005,
    twoFactorAuthAttemptsLimitExceeded = 1006,
    ipChangedOrSessionExpired = 1011,
    userCantBeBoundToNewAccount = 2014,
    sensorDeletingForbidden = 2015,
    unknown = -1,
};

namespace tolvarJsonError {
constexpr const char* errorDomain = "com.nexolt.TolvarJsonError";
std::optional<TolvarJsonError> fromRawValue(std::int64_t code);
// The case of a code, `unknown` for a code without one.
TolvarJsonError fromCode(std::int64_t code);
std::int64_t errorCode(TolvarJsonError error);
// The message screens show; codes 5 to 9 are looked up in `texts`.
std::string localizedDescription(TolvarJsonError error, const Localization& texts);
} // namespace tolvarJsonError

// The one failure kind of the reply parsers: the reply has not the expected shape.
enum class ParsingError : int {
    unexpectedJson = 0
};

// What a reply reports as its failure: the server's code or a parser's finding.
using ReplyError = std::variant<TolvarJsonError, ParsingError>;
std::string localizedDescription(const ReplyError& error, const Localization& texts);

} // namespace fleet
