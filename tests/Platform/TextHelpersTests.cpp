/*
 * Pins down the text helpers and the bundle's name and version through tables of input and
 * expected output. The number helpers are checked in two directions: server text rewritten for the
 * app language, and text read strictly into integers and Booleans. The other groups cover JSON
 * objects, version order, highlighted pieces and the removal of repeated names. The helpers are
 * called directly and share no state between tests, so a failing row can be read alone. The bundle
 * test at the end borrows the version comparison, so an error there can show up in both places.
 */
#include "Platform/TextHelpers.hpp"

#include "AppLanguageFixture.hpp"
#include "Models/Item.hpp"
#include "Platform/Localization.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

// An empty code and a code without a strings table both end at "en", so a caller can pass on a
// stored language without checking it first.
TEST(TextHelpers, TheTextsLanguageDefaultsToEnglish)
{
    const auto strings = Localization::defaultStringsFolder();
    EXPECT_EQ(Localization(strings, "ru").languageCode(), "ru");
    EXPECT_EQ(Localization(strings, "").languageCode(), "en");
    EXPECT_EQ(Localization(strings, "xx").languageCode(), "en"); // no table of its own
}

// Server numbers always use a dot, whatever the language they are shown in.
TEST(TextHelpers, LocalizedNumberReadsTheServerSyntaxAndWritesTheAppLanguage)
{
    struct Case {
        const char* language;
        const char* server;
        const char* shown;
    };
    // Three outcomes are mixed here: a fraction is rewritten with the language's marks ("1234.5"
    // gives "1.234,5" in German), a whole number loses only its plus sign, and text outside the
    // server's syntax comes back byte for byte. The leading blank, the exponent and the trailing
    // unit belong to the last group. "12." and ".5" do count as numbers and are tidied to "12" and
    // "0.5".
    const Case cases[] = {
        {"en", "12.5", "12.5"},
        {"ru", "12.5", "12,5"},
        {"es", "-0.25", "-0,25"},
        {"de", "1234.5", "1.234,5"},
        {"en", "1234.5", "1,234.5"},
        {"en", "3.14159", "3.142"},   // decimal style keeps three fraction digits
        {"ru", "1234567", "1234567"}, // whole numbers are not grouped
        {"en", "+7", "7"},
        {"en", "12.", "12"},
        {"en", ".5", "0.5"},
        {"ru", "abc", "abc"},
        {"ru", "", ""},
        {"ru", "12,5", "12,5"}, // not the server's syntax: unchanged
        {"en", " 5", " 5"},
        {"en", "1e5", "1e5"},
        {"en", "5 km", "5 km"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(localizedNumber(c.server, c.language), c.shown) << c.language << " " << c.server;
}

TEST(TextHelpers, LocalizedStringOfIntegers)
{
    EXPECT_EQ(localizedString(1234567, "ru"), "1234567");
    EXPECT_EQ(localizedString(-42, "ru"), "-42");
    EXPECT_EQ(localizedString(0, "en"), "0");
    // The lowest 64-bit value has no positive counterpart, so code that formats the absolute value
    // and then adds a minus sign would overflow here.
    EXPECT_EQ(localizedString(INT64_MIN, "en"), "-9223372036854775808");
}

TEST(TextHelpersReading, IntAndBoolValues)
{
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
        bool boolean;
    };
    // The whole text must be one optional sign followed by digits, within the 64-bit range. The
    // Boolean follows the integer: it is true when the text reads as a number other than zero, so
    // "true" and a number one past the maximum are both false.
    const Case cases[] = {
        {"5", 5, true},
        {"+5", 5, true},
        {"-3", -3, true},
        {"0", 0, false},
        {"-0", 0, false},
        {" 5", std::nullopt, false},
        {"5 ", std::nullopt, false},
        {"5.0", std::nullopt, false},
        {"", std::nullopt, false},
        {"+", std::nullopt, false},
        {"+-5", std::nullopt, false},
        {"true", std::nullopt, false},
        {"0x10", std::nullopt, false},
        {"9223372036854775807", INT64_MAX, true},
        {"9223372036854775808", std::nullopt, false},
        {"-9223372036854775808", INT64_MIN, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(intValue(c.text), c.value) << '"' << c.text << '"';
        EXPECT_EQ(boolValue(c.text), c.boolean) << '"' << c.text << '"';
    }
}

TEST(TextHelpersReading, JsonDictionary)
{
    const auto object = jsonDictionary(R"({"p":{"uid":7},"n":"x"})");
    ASSERT_TRUE(object);
    EXPECT_EQ((*object)["p"]["uid"], 7);
    // Valid JSON is not enough: an array or a plain string at the top gives nothing, just as
    // cut-off or empty text does. Callers can therefore index a present result by key.
    EXPECT_EQ(jsonDictionary("[1,2]"), std::nullopt);
    EXPECT_EQ(jsonDictionary("\"text\""), std::nullopt);
    EXPECT_EQ(jsonDictionary("{\"a\":"), std::nullopt);
    EXPECT_EQ(jsonDictionary(""), std::nullopt);
}

TEST(TextHelpersReading, CompareVersion)
{
    struct Case {
        const char* version;
        const char* other;
        int result;
    };
    // Parts between dots compare as numbers, so "1.10" is above "1.9". A part that is empty or not
    // a number counts as 0, which makes "1..2" equal to "1.0.2". When all shared parts are equal
    // the longer version wins, so "2.0.0" is above "2.0" and not equal to it.
    const Case cases[] = {
        {"1.2", "1.2", 0},   {"1.2", "1.2.1", -1}, {"2.0.0", "2.0", 1}, {"1.10", "1.9", 1},
        {"1.9", "1.10", -1}, {"1.x", "1.0", 0},    {"", "", 0},         {"1..2", "1.0.2", 0},
        {"10", "9.99", 1},   {"2.0", "2.0.0", -1}, {"0.9", "", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compareVersion(c.version, c.other), c.result) << c.version << " vs " << c.other;
}

TEST(TextHelpersReading, HighlightedPieces)
{
    using E = HighlightElement;
    // Neighbouring characters with the same mark are merged even when they are of different kinds:
    // digits, colon and plus form one highlighted piece.
    const std::vector<HighlightedPiece> both = {{"12:30+5", true}, {" km", false}};
    EXPECT_EQ(highlightedPieces("12:30+5 km", {E::number, E::symbol}), both);
    // With symbols alone the digits lose their mark, so the last 5 joins the unmarked text after
    // it as "5 km".
    const std::vector<HighlightedPiece> symbols = {
        {"12", false}, {":", true}, {"30", false}, {"+", true}, {"5 km", false}};
    EXPECT_EQ(highlightedPieces("12:30+5 km", {E::symbol}), symbols);
    const std::vector<HighlightedPiece> none = {{"12:30 \xD0\xBA\xD0\xBC", false}};
    EXPECT_EQ(highlightedPieces("12:30 \xD0\xBA\xD0\xBC", {}), none);
    const std::vector<HighlightedPiece> numbers = {{"\xD0\xBA", false}, {"7", true}};
    EXPECT_EQ(highlightedPieces("\xD0\xBA"
                                "7",
                                {E::number}),
              numbers);
    // Empty text gives no pieces at all, not one empty piece.
    EXPECT_TRUE(highlightedPieces("", {E::number}).empty());
}

struct NamedThing {
    std::string name;
    int type = 0;
};

TEST(TextHelpersReading, UniqueByNameKeepsTheFirstOfEachName)
{
    // The results keep the order of first appearance: types 1, 2 and 4 remain, while 3 and 5 are
    // dropped as later copies of "A" and "B".
    const std::vector<NamedThing> input = {{"A", 1}, {"B", 2}, {"A", 3}, {"C", 4}, {"B", 5}};
    const auto result = uniqueByName(input);
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0].name, "A");
    EXPECT_EQ(result[0].type, 1);
    EXPECT_EQ(result[1].type, 2);
    EXPECT_EQ(result[2].type, 4);

    // Letter case, a trailing blank and a trailing dot all make a different name, so nothing here
    // is merged.
    const std::vector<NamedThing> distinct = {{"a"}, {"A"}, {"A "}, {"A."}};
    EXPECT_EQ(uniqueByName(distinct).size(), 4u);
    // A precomposed letter and the same letter with a combining accent are one name.
    const std::vector<NamedThing> accents = {{"caf\xC3\xA9", 1}, {"cafe\xCC\x81", 2}};
    const auto merged = uniqueByName(accents);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].type, 1);
    EXPECT_TRUE(uniqueByName(std::vector<NamedThing>{}).empty());
}

TEST(TextHelpersReading, UniqueByNameOfCommandsKeepsTheirOtherFields)
{
    // The two "engine_off" commands differ in every other field, so the checks below would notice
    // fields mixed from both as well as the wrong one being kept.
    const std::vector<Command> commands = {
        {"engine_off", 1, "tcp", "custom_msg", "a"},
        {"engine_on", 2, "tcp", "custom_msg", ""},
        {"engine_off", 4, "sms", "output_on", "b"},
    };
    const auto unique = uniqueByName(commands);
    ASSERT_EQ(unique.size(), 2u);
    EXPECT_EQ(unique[0].accessLevel, 1u);
    EXPECT_EQ(unique[0].linkType, "tcp");
    EXPECT_EQ(unique[0].params, "a");
    EXPECT_EQ(unique[1].name, "engine_on");
}

} // namespace
} // namespace fleet

#include "Platform/BundleInfo.hpp"

namespace fleet {
namespace {

TEST(BundleInfo, DisplayNameFallsBackToTheBundleName)
{
    EXPECT_EQ(BundleInfo::main().displayName(), "Nexolt Fleet");
    const auto version = BundleInfo::main().appVersion();
    ASSERT_TRUE(version);
    // Compared with a low floor instead of an exact version, so raising the app's version does not
    // break the test.
    EXPECT_EQ(compareVersion(*version, "0.0.1"), 1) << *version;
    const BundleInfo branded{"Fleet Pro", "Nexolt Fleet", "2.0"};
    EXPECT_EQ(branded.displayName(), "Fleet Pro");
    // With no names and no version the answers are empty optionals, not empty strings.
    const BundleInfo bare{};
    EXPECT_EQ(bare.displayName(), std::nullopt);
    EXPECT_EQ(bare.appVersion(), std::nullopt);
}

} // namespace
} // namespace fleet
