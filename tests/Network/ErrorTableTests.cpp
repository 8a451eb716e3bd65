/*
 * Checks how a server's numeric error code becomes an error value and then a sentence for the
 * user. A table of codes is run through the lookups in both directions and through
 * localizedDescription; then ErrorParser is given replies with and without a usable code, and
 * NetworkServiceError is asked to describe failures of transport, of parsing and of the server.
 * The texts come from Localization objects, built on the default strings folder or on small files
 * that a test writes for itself.
 */
#include "Network/ErrorParser.hpp"
#include "Network/NetworkServiceError.hpp"
#include "Platform/Localization.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

using namespace fleet;

namespace {

struct Row {
    std::int64_t code;
    // Empty for a code that has no case of its own, such as 12 or 2016.
    std::optional<TolvarJsonError> error;
    // Left empty where error is: the check then expects the text of the unknown error and does not
    // look at this field.
    std::string message;
};

} // namespace

TEST(ErrorTable, EveryCodeHasItsCaseAndMessage)
{
    const Localization texts(Localization::defaultStringsFolder(), "en");
    // The texts of 5 to 9 are looked up, since they belong to the language files; the other
    // messages are fixed English and written out. The value -1 is the unknown error's own code, so
    // it has a case, unlike 12, 13 and 2016.
    const std::vector<Row> rows = {
        {0, TolvarJsonError::success, "Successful operation (for example for logout it will be success exit)"},
        {1, TolvarJsonError::invalidSession, "Invalid session"},
        {2, TolvarJsonError::invalidServiceName, "Invalid service name"},
        {3, TolvarJsonError::invalidResult, "Invalid result"},
        {4, TolvarJsonError::invalidInput, "Invalid input"},
        {5, TolvarJsonError::errorPerformingRequest, texts.text("ERROR_CODE_5")},
        {6, TolvarJsonError::unknownError, texts.text("ERROR_CODE_6")},
        {7, TolvarJsonError::accessDenied, texts.text("ERROR_CODE_7")},
        {8, TolvarJsonError::invalidUserNameOrPassword, texts.text("ERROR_CODE_8")},
        {9, TolvarJsonError::authorizationServerIsUnavailable, texts.text("ERROR_CODE_9")},
        {10, TolvarJsonError::reachedLimitOfConcurrentRequests, "Reached limit of concurrent requests"},
        {11, TolvarJsonError::passwordResetError, "Password reset error"},
        {12, std::nullopt, ""},
        {13, std::nullopt, ""},
        {14, TolvarJsonError::billingError, "Billing error"},
        {1001, TolvarJsonError::noMessagesForSelectedInterval, "No messages for selected interval"},
        {1002, TolvarJsonError::itemCantBeCreated,
         "Item with such unique property already exists or item cannot be created according to billing restrictions"},
        {1003, TolvarJsonError::onlyOneRequestAllowed, "Only one request is allowed at the moment"},
        {1004, TolvarJsonError::messagesLimitExceeded, "Limit of messages has been exceeded"},
        {1005, TolvarJsonError::executionTimeLimitExceeded, "Execution time has exceeded the limit"},
        {1006, TolvarJsonError::twoFactorAuthAttemptsLimitExceeded,
         "Exceeding the limit of attempts to enter a two-factor authorization code"},
        {1011, TolvarJsonError::ipChangedOrSessionExpired, "Your IP has changed or session has expired"},
        {2014, TolvarJsonError::userCantBeBoundToNewAccount,
         "Selected user is a creator for some system objects, thus this user cannot be bound to a new account"},
        {2015, TolvarJsonError::sensorDeletingForbidden,
         "Sensor deleting is forbidden because of using in another sensor or advanced properties of the unit"},
        {-1, TolvarJsonError::unknown, "Error not recognized"},
        {2016, std::nullopt, ""},
    };
    for (const auto& row : rows) {
        // The two readings differ for a code without a case. For 2016 fromRawValue gives nothing,
        // while fromCode falls back to the unknown error, whose description is "Error not
        // recognized".
        EXPECT_EQ(tolvarJsonError::fromRawValue(row.code), row.error) << row.code;
        const auto read = tolvarJsonError::fromCode(row.code);
        EXPECT_EQ(read, row.error.value_or(TolvarJsonError::unknown)) << row.code;
        EXPECT_EQ(tolvarJsonError::localizedDescription(read, texts), row.error ? row.message : "Error not recognized")
            << row.code;
        // The way back holds just for codes with a case: 12 is read as the unknown error, whose
        // code is -1, so 12 cannot be recovered from it.
        if (row.error) {
            EXPECT_EQ(tolvarJsonError::errorCode(*row.error), row.code);
        }
    }
    // For these codes the table compared one lookup with another, which would also agree if both
    // gave back the bare key. This makes sure that the strings files really have an entry.
    for (int code = 5; code <= 9; ++code)
        EXPECT_NE(texts.text("ERROR_CODE_" + std::to_string(code)), "ERROR_CODE_" + std::to_string(code));
    // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(tolvarJsonError::errorDomain, "com.nexolt.TolvarJsonError");
}

TEST(ErrorTable, CodesFiveToNineFollowTheAppLanguage)
{
    // The process id keeps test runs that go on side by side out of each other's files.
    const auto folder = std::filesystem::temp_directory_path() / ("fleet-strings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Each stream is a temporary that closes at the semicolon, so both files are complete before a
    // Localization is built on the folder.
    std::ofstream(folder / "en.json") << R"({"ERROR_CODE_8": "Invalid user name or password"})";
    std::ofstream(folder / "de.json") << R"({"ERROR_CODE_8": "Benutzername oder Passwort ungültig"})";
    const Localization german(folder, "de");
    EXPECT_EQ(tolvarJsonError::localizedDescription(TolvarJsonError::invalidUserNameOrPassword, german),
              "Benutzername oder Passwort ungültig");
    // Neither file has an entry for this error: its message is fixed English whatever the
    // language.
    EXPECT_EQ(tolvarJsonError::localizedDescription(TolvarJsonError::invalidSession, german), "Invalid session");
    EXPECT_EQ(
        tolvarJsonError::localizedDescription(TolvarJsonError::invalidUserNameOrPassword, Localization(folder, "en")),
        "Invalid user name or password");
    std::filesystem::remove_all(folder);
}

TEST(ErrorParserTest, FindsOnlyAnIntegerErrorInAnObject)
{
    // A reply and what the parser must find in it; an empty error means that the reply does not
    // count as an error reply.
    struct Case {
        Json reply;
        std::optional<ReplyError> error;
    };
    // The value has to be a whole number, in whichever form it is written: 7.0 reads as 7, while
    // 7.5, the string "7", null and 1e300, which no 64-bit integer can hold, are passed over. A
    // code without a case, 13, is still an error, and so is 0, which gives success and not an
    // empty result. An object inside an array is not searched.
    const std::vector<Case> cases = {
        {{{"error", 7}}, TolvarJsonError::accessDenied},
        {{{"error", 13}}, TolvarJsonError::unknown},
        {{{"error", 0}}, TolvarJsonError::success},
        {{{"error", 7.0}}, TolvarJsonError::accessDenied},
        {{{"error", "7"}}, std::nullopt},
        {{{"error", 7.5}}, std::nullopt},
        {{{"error", nullptr}}, std::nullopt},
        {{{"error", 1e300}}, std::nullopt},
        {Json::array({{{"error", 7}}}), std::nullopt},
        {Json::object(), std::nullopt},
        {Json::binary({1, 2}), std::nullopt},
    };
    for (const auto& c : cases) {
        // A new parser for each reply, so that an error found in one case cannot be taken for the
        // result of the next.
        ErrorParser parser;
        parser.parse(c.reply);
        EXPECT_EQ(parser.error, c.error) << c.reply;
    }
}

TEST(ErrorParserTest, ServiceErrorDescribesItsCause)
{
    const Localization texts(Localization::defaultStringsFolder(), "en");
    EXPECT_EQ(
        NetworkServiceError::errorInResponse(TolvarJsonError::ipChangedOrSessionExpired).localizedDescription(texts),
        "Your IP has changed or session has expired");
    // The wording is left open here; it is enough that a user gets some text.
    EXPECT_FALSE(NetworkServiceError::of(NetworkServiceError::Kind::networkError).localizedDescription(texts).empty());
}

// What a user reads says what happened: a server that answered (with an HTTP error, a reply of
// the wrong form or a code) is never "not reached", a time-out is no lost connection, and every
// text comes from the language files.
TEST(ErrorParserTest, EachFailureSaysWhatHappened)
{
    using Kind = NetworkServiceError::Kind;
    // Builds a transport failure of the given kind. The word "detail" appears in none of the
    // expected sentences, so a description that let the technical text through would fail.
    const auto transport = [](HttpErrorKind kind) {
        return NetworkServiceError::transportFailure(NetworkRequestError::transportFailure(kind, "detail"));
    };
    struct Case {
        const char* what;
        NetworkServiceError error;
        std::string english;
    };
    // Three different causes share one sentence: a batch reply that is no array, a reply of the
    // wrong form and a parser's finding all mean that the server answered with something
    // unreadable.
    const std::vector<Case> cases = {
        {"HTTP 500",
         NetworkServiceError::transportFailure(NetworkRequestError::httpStatus(500, "internal server error")),
         "The server answered with an error (HTTP 500)"},
        {"a time-out", transport(HttpErrorKind::timedOut), "The server did not answer in time"},
        {"a lost connection", transport(HttpErrorKind::connectionLost),
         "The connection to the server broke before its answer arrived"},
        {"no connection", transport(HttpErrorKind::cannotConnect), "The server could not be reached"},
        {"a refused certificate", transport(HttpErrorKind::tls), "The server's certificate was refused"},
        {"a batch reply that is no array",
         NetworkServiceError::transportFailure(NetworkRequestError::of(NetworkRequestError::Kind::errorDecodingJson)),
         "The server answered, but its reply could not be read"},
        {"a reply of the wrong form", NetworkServiceError::of(Kind::unexpectedNetworkResponse),
         "The server answered, but its reply could not be read"},
        {"a parser's finding", NetworkServiceError::errorInResponse(ParsingError::unexpectedJson),
         "The server answered, but its reply could not be read"},
        {"error 7", NetworkServiceError::errorInResponse(TolvarJsonError::accessDenied), "Access denied"},
    };
    const Localization english(Localization::defaultStringsFolder(), "en");
    for (const char* language : {"ru", "es"}) {
        const Localization texts(Localization::defaultStringsFolder(), language);
        for (const auto& c : cases) {
            // Names the language and the case in any failure below, since the same lines run for
            // two languages and nine cases.
            SCOPED_TRACE(std::string(language) + ": " + c.what);
            EXPECT_EQ(c.error.localizedDescription(english), c.english);
            const auto translated = c.error.localizedDescription(texts);
            // A text equal to the English one would mean that the translation is absent, and one
            // that contains "ERROR_" that a key was shown in place of its text.
            EXPECT_NE(translated, c.english);
            EXPECT_EQ(translated.find("ERROR_"), std::string::npos);
            // The status number has to survive translation. The name is made a std::string because
            // == on two C strings would compare addresses.
            if (std::string(c.what) == "HTTP 500")
                EXPECT_NE(translated.find("500"), std::string::npos);
        }
    }
}
