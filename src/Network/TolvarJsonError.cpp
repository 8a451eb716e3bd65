/*
 * Turns the server's numeric codes into error cases and error cases into the text shown to the
 * user, with one constant table behind both directions. The description of a reply error then
 * picks between the server error's text and one shared text for a reply that could not be read.
 */
#include "TolvarJsonError.hpp"

#include "Platform/Localization.hpp"

#include <array>

namespace fleet {

namespace tolvarJsonError {

namespace {

struct Entry {
    TolvarJsonError error;
    const char* message; // null: the localisation key "ERROR_CODE_<code>"
};

// Holds one row for each case of the enum, so a new case needs a row here and a larger size;
// without one, its code reads as `unknown` and so does its text.
constexpr std::array<Entry, 23> table = {{
    {TolvarJsonError::success, "Successful operation (for example for logout it will be success exit)"},
    {TolvarJsonError::invalidSession, "Invalid session"},
    {TolvarJsonError::invalidServiceName, "Invalid service name"},
    {TolvarJsonError::invalidResult, "Invalid result"},
    {TolvarJsonError::invalidInput, "Invalid input"},
    {TolvarJsonError::errorPerformingRequest, nullptr},
    {TolvarJsonError::unknownError, nullptr},
    {TolvarJsonError::accessDenied, nullptr},
    {TolvarJsonError::invalidUserNameOrPassword, nullptr},
    {TolvarJsonError::authorizationServerIsUnavailable, nullptr},
    {TolvarJsonError::reachedLimitOfConcurrentRequests, "Reached limit of concurrent requests"},
    {TolvarJsonError::passwordResetError, "Password reset error"},
    {TolvarJsonError::billingError, "Billing error"},
    {TolvarJsonError::noMessagesForSelectedInterval, "No messages for selected interval"},
    {TolvarJsonError::itemCantBeCreated,
     "Item with such unique property already exists or item cannot be created according to billing restrictions"},
    {TolvarJsonError::onlyOneRequestAllowed, "Only one request is allowed at the moment"},
    {TolvarJsonError::messagesLimitExceeded, "Limit of messages has been exceeded"},
    {TolvarJsonError::executionTimeLimitExceeded, "Execution time has exceeded the limit"},
    {TolvarJsonError::twoFactorAuthAttemptsLimitExceeded,
     "Exceeding the limit of attempts to enter a two-factor authorization code"},
    {TolvarJsonError::ipChangedOrSessionExpired, "Your IP has changed or session has expired"},
    {TolvarJsonError::userCantBeBoundToNewAccount,
     "Selected user is a creator for some system objects, thus this user cannot be bound to a new account"},
    {TolvarJsonError::sensorDeletingForbidden,
     "Sensor deleting is forbidden because of using in another sensor or advanced properties of the unit"},
    {TolvarJsonError::unknown, "Error not recognized"},
}};

} // namespace

// -1 matches the row of `unknown`, so an empty result means that the code has no row.
std::optional<TolvarJsonError> fromRawValue(std::int64_t code)
{
    for (const auto& entry : table)
        if (static_cast<std::int64_t>(entry.error) == code)
            return entry.error;
    return std::nullopt;
}

// 12 has no row and gives `unknown`; 1003 gives `onlyOneRequestAllowed`.
TolvarJsonError fromCode(std::int64_t code)
{
    return fromRawValue(code).value_or(TolvarJsonError::unknown);
}

std::int64_t errorCode(TolvarJsonError error)
{
    return static_cast<std::int64_t>(error);
}

std::string localizedDescription(TolvarJsonError error, const Localization& texts)
{
    // A literal message is returned as it stands, whatever the user's language; a null one goes
    // through `texts`, so accessDenied, code 7, looks up "ERROR_CODE_7".
    for (const auto& entry : table)
        if (entry.error == error)
            return entry.message ? entry.message : texts.text("ERROR_CODE_" + std::to_string(errorCode(error)));
    // Reached by a value cast from a number without a row. The recursion ends after one step
    // because `unknown` has a row; removing that row would make it endless.
    return localizedDescription(TolvarJsonError::unknown, texts);
}

} // namespace tolvarJsonError

std::string localizedDescription(const ReplyError& error, const Localization& texts)
{
    if (const auto* server = std::get_if<TolvarJsonError>(&error))
        return tolvarJsonError::localizedDescription(*server, texts);
    return texts.text("ERROR_REPLY_UNREADABLE");
}

} // namespace fleet
