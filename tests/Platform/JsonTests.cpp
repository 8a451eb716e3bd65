/*
 * Pins down how parsed JSON turns into C++ values, through two families of readers. The lenient
 * ones answer with an empty optional, or a null pointer for a member, when a value does not fit,
 * and they can be handed to one another, as int64 is to read and list. The strict decoder instead
 * stops at a value that does not fit and reports the kind of failure and the path to it. The tests
 * are mostly tables of JSON texts with the results expected, and share no state.
 */
#include "Base/Json.hpp"

#include <gtest/gtest.h>

#include <array>

using namespace fleet;

TEST(JsonReading, IntegersOnlyFromIntegralNumbersInRange)
{
    struct Case {
        const char* json;
        std::optional<std::int64_t> int64;
        std::optional<std::uint64_t> uint64;
        std::optional<std::int32_t> int32;
    };
    // What counts is the value and not how it is spelled: 12.0 reads as 12, while 12.5 is never
    // rounded. The limits are tried from both sides: 4294967296 is 2^32 and too large for int32,
    // and 9223372036854775808.0 is 2^63, one past INT64_MAX, so uint64 alone takes it.
    const Case cases[] = {
        {"12", 12, 12u, 12},
        {"12.0", 12, 12u, 12},
        {"12.5", {}, {}, {}},
        {"-4", -4, {}, -4},
        {"\"12\"", {}, {}, {}},
        {"true", {}, {}, {}},
        {"null", {}, {}, {}},
        {"[1]", {}, {}, {}},
        {"4294967296", 4294967296, 4294967296u, {}},
        {"9223372036854775807", INT64_MAX, 9223372036854775807u, {}},
        {"18446744073709551615", {}, UINT64_MAX, {}},
        {"9223372036854775808.0", {}, 9223372036854775808u, {}},
        {"1e300", {}, {}, {}},
        {"-348201.3876", {}, {}, {}},
    };
    for (const auto& c : cases) {
        const Json value = Json::parse(c.json);
        EXPECT_EQ(json::int64(value), c.int64) << c.json;
        EXPECT_EQ(json::uint64(value), c.uint64) << c.json;
        EXPECT_EQ(json::int32(value), c.int32) << c.json;
    }
}

TEST(JsonReading, DoublesBooleansAndTexts)
{
    EXPECT_EQ(json::number(Json::parse("2.5")), 2.5);
    EXPECT_EQ(json::number(Json::parse("7")), 7.0);
    EXPECT_EQ(json::number(Json::parse("-348201.3876")), -348201.3876);
    // This is 2^53 + 1, the first whole number that a double has to round; number gives nothing
    // rather than the neighbour 9007199254740992.
    EXPECT_FALSE(json::number(Json::parse("9007199254740993"))) << "not held exactly by a double";
    EXPECT_FALSE(json::number(Json::parse("\"2.5\"")));

    // Besides true and false, the numbers 1 and 0 are taken as booleans; 2 is refused, so this is
    // not a test for non-zero.
    EXPECT_EQ(json::boolean(Json::parse("1")), true);
    EXPECT_EQ(json::boolean(Json::parse("0")), false);
    EXPECT_EQ(json::boolean(Json::parse("true")), true);
    EXPECT_FALSE(json::boolean(Json::parse("2")));
    EXPECT_FALSE(json::boolean(Json::parse("\"1\"")));

    EXPECT_EQ(json::text(Json::parse("\"abc\"")), "abc");
    EXPECT_FALSE(json::text(Json::parse("5")));

    const Json object = Json::parse(R"({"id": 5, "nm": 3})");
    EXPECT_EQ(json::read(object, "id", json::int64), 5);
    // A member of the wrong type and a missing member give the same empty result, so a caller of
    // read cannot tell them apart.
    EXPECT_FALSE(json::read(object, "nm", json::text));
    EXPECT_FALSE(json::read(object, "missing", json::int64));
    EXPECT_EQ(json::member(Json::array(), "id"), nullptr);
}

// Decoders find the members they read in one pass: each key must give what a search for it
// alone gives, also for keys that begin other keys and keys the object lacks.
TEST(JsonReading, MembersFoundInOnePassAreThoseASearchFinds)
{
    // The first text holds "ph", "ph2" and "phone", so a match by prefix would show up. "p" is
    // there with the value null, which must be found as a member and not taken for a missing one,
    // and the empty key is a key like others.
    const std::array<std::string_view, 5> keys = {"ph", "ph2", "p", "", "absent"};
    for (const char* text :
         {R"({"ph": 1, "ph2": "two", "p": null, "": [3], "phone": 4})", R"({"ph2": {}})", "{}", "[1, 2]", "7"}) {
        const Json value = Json::parse(text);
        // The results are compared with what member returns for the same value, so value has to
        // outlive found.
        const auto found = json::members(value, keys);
        for (std::size_t i = 0; i < keys.size(); ++i)
            EXPECT_EQ(found[i], json::member(value, keys[i])) << keys[i] << " in " << text;
    }
    // The cast gives the null a type, so that the overload for a member's pointer is chosen; a
    // member that was not found can thus be read without a check before it.
    EXPECT_EQ(json::read(static_cast<const Json*>(nullptr), json::int64), std::nullopt);
}

TEST(JsonReading, NumbersAndValuesAsText)
{
    struct Case {
        const char* json;
        std::optional<std::string> numberText;
        std::string textForm;
    };
    // numberText answers for numbers alone, textForm for every kind. Whole numbers lose their
    // fraction and zero its sign, so 3.0 gives "3" and -0.0 gives "0". In textForm a string comes
    // without quotes, booleans become 1 and 0, and an array is written as compact JSON.
    const Case cases[] = {
        {"3", "3", "3"},
        {"-4", "-4", "-4"},
        {"3.0", "3", "3"},
        {"2.5", "2.5", "2.5"},
        {"-0.0", "0", "0"},
        {"0.1", "0.1", "0.1"},
        {"1e20", "100000000000000000000", "100000000000000000000"},
        {"1e-05", "1e-05", "1e-05"},
        {"18446744073709551615", "18446744073709551615", "18446744073709551615"},
        {"\"x\"", {}, "x"},
        {"true", {}, "1"},
        {"false", {}, "0"},
        {"null", {}, "null"},
        {"[1,\"a\"]", {}, "[1,\"a\"]"},
    };
    for (const auto& c : cases) {
        const Json value = Json::parse(c.json);
        EXPECT_EQ(json::numberText(value), c.numberText) << c.json;
        EXPECT_EQ(json::textForm(value), c.textForm) << c.json;
    }
}

TEST(JsonReading, ListsReadWholeOrNotAtAll)
{
    EXPECT_EQ(json::list(Json::parse("[1, 2.0, -3]"), json::int64), (std::vector<std::int64_t>{1, 2, -3}));
    // An empty array is a list with no elements, which differs from the empty optional given below
    // for a list that cannot be read.
    EXPECT_EQ(json::list(Json::parse("[]"), json::int64), std::vector<std::int64_t>{});
    // One element that does not fit refuses the whole list; the 1 before it is not kept.
    EXPECT_FALSE(json::list(Json::parse("[1, 2.5]"), json::int64));
    EXPECT_FALSE(json::list(Json::parse("[1, \"2\"]"), json::int64));
    EXPECT_FALSE(json::list(Json::parse("{\"a\": 1}"), json::int64));

    EXPECT_EQ(json::parse("{\"a\": [1]}"), Json::parse("{\"a\": [1]}"));
    EXPECT_FALSE(json::parse("{\"a\": "));
    EXPECT_FALSE(json::parse(""));
}

TEST(JsonReading, DeepTextsAreRefused)
{
    // A depth of 3 gives "[[[]]]", so the two checks below sit exactly on the limit and one past
    // it.
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(json::parse(nested(json::maxDepth)));
    EXPECT_FALSE(json::parse(nested(json::maxDepth + 1)));
    // The real nesting is 2, the outer array and the object in it; counting the brackets in the
    // strings would give more.
    EXPECT_FALSE(json::nestsDeeperThan(R"(["[[[[", {"a": "]]]"}])", 2)) << "brackets inside strings do not count";
    EXPECT_TRUE(json::nestsDeeperThan(R"([[{"a": 1}]])", 2));
}

TEST(JsonStrictDecoding, TellsWhyAndWhereAValueDoesNotRead)
{
    using Kind = json::DecodingFailure::Kind;
    struct Record {
        std::int64_t count;
        std::optional<std::string> name;
        std::vector<std::uint64_t> sizes;
    };
    // Nothing here checks for errors: a failure in any of these calls ends up as the result of
    // decode, with the path put together from the member names and list indexes on the way.
    const auto read = [](json::StrictDecoder& d, const Json& value) {
        const Json& o = d.object(value);
        Record r;
        r.count = d.required(o, "count", [&](const Json& v) { return d.int64(v); });
        r.name = d.optional(o, "name", [&](const Json& v) { return d.text(v); });
        r.sizes = d.required(o, "sizes",
                             [&](const Json& v) { return d.list(v, [&](const Json& e) { return d.uint64(e); }); });
        return r;
    };
    struct Case {
        const char* json;
        std::optional<Kind> kind;
        const char* path;
    };
    // A number that does not fit, such as 12.5 or -1, is an invalidValue, while another JSON type
    // is a wrongType. Null counts as absent for the optional name but is a nullValue for the
    // required count. List indexes start at 0, so the -1 in [1, -1] is at "sizes.1", and a failure
    // at the root has an empty path.
    const Case cases[] = {
        {R"({"count": 12.0, "sizes": []})", {}, ""},
        {R"({"count": 1, "name": null, "sizes": [1, 2]})", {}, ""},
        {R"({"sizes": []})", Kind::missingKey, "count"},
        {R"({"count": null, "sizes": []})", Kind::nullValue, "count"},
        {R"({"count": "12", "sizes": []})", Kind::wrongType, "count"},
        {R"({"count": true, "sizes": []})", Kind::wrongType, "count"},
        {R"({"count": 12.5, "sizes": []})", Kind::invalidValue, "count"},
        {R"({"count": 1, "name": 5, "sizes": []})", Kind::wrongType, "name"},
        {R"({"count": 1, "sizes": [1, -1]})", Kind::invalidValue, "sizes.1"},
        {R"({"count": 1, "sizes": {}})", Kind::wrongType, "sizes"},
        {R"([1])", Kind::wrongType, ""},
    };
    for (const auto& c : cases) {
        auto result = json::StrictDecoder::decode(Json::parse(c.json), read);
        const auto* failure = std::get_if<json::DecodingFailure>(&result);
        // Has to stop the test on a mismatch, since the lines below dereference c.kind whenever
        // there is a failure.
        ASSERT_EQ(failure != nullptr, c.kind.has_value()) << c.json;
        if (failure) {
            EXPECT_EQ(failure->kind, *c.kind) << c.json;
            EXPECT_EQ(failure->path, c.path) << c.json;
        }
    }
    const auto ok = std::get<Record>(json::StrictDecoder::decode(Json::parse(R"({"count": 3, "sizes": [4]})"), read));
    EXPECT_EQ(ok.count, 3);
    EXPECT_FALSE(ok.name);
    EXPECT_EQ(ok.sizes, std::vector<std::uint64_t>{4});
    EXPECT_EQ((json::DecodingFailure{Kind::missingKey, "a.b"}).description(), "missing key at a.b");
}
