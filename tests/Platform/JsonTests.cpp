#include "Base/Json.hpp"

#include <gtest/gtest.h>

using namespace fleet;

TEST(JsonReading, IntegersOnlyFromIntegralNumbersInRange)
{
    struct Case {
        const char* json;
        std::optional<std::int64_t> int64;
        std::optional<std::uint64_t> uint64;
        std::optional<std::int32_t> int32;
    };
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
    EXPECT_FALSE(json::number(Json::parse("9007199254740993"))) << "not held exactly by a double";
    EXPECT_FALSE(json::number(Json::parse("\"2.5\"")));

    EXPECT_EQ(json::boolean(Json::parse("1")), true);
    EXPECT_EQ(json::boolean(Json::parse("0")), false);
    EXPECT_EQ(json::boolean(Json::parse("true")), true);
    EXPECT_FALSE(json::boolean(Json::parse("2")));
    EXPECT_FALSE(json::boolean(Json::parse("\"1\"")));

    EXPECT_EQ(json::text(Json::parse("\"abc\"")), "abc");
    EXPECT_FALSE(json::text(Json::parse("5")));

    const Json object = Json::parse(R"({"id": 5, "nm": 3})");
    EXPECT_EQ(json::read(object, "id", json::int64), 5);
    EXPECT_FALSE(json::read(object, "nm", json::text));
    EXPECT_FALSE(json::read(object, "missing", json::int64));
    EXPECT_EQ(json::member(Json::array(), "id"), nullptr);
}

TEST(JsonReading, NumbersAndValuesAsText)
{
    struct Case {
        const char* json;
        std::optional<std::string> numberText;
        std::string textForm;
    };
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
    EXPECT_EQ(json::list(Json::parse("[]"), json::int64), std::vector<std::int64_t>{});
    EXPECT_FALSE(json::list(Json::parse("[1, 2.5]"), json::int64));
    EXPECT_FALSE(json::list(Json::parse("[1, \"2\"]"), json::int64));
    EXPECT_FALSE(json::list(Json::parse("{\"a\": 1}"), json::int64));

    EXPECT_EQ(json::parse("{\"a\": [1]}"), Json::parse("{\"a\": [1]}"));
    EXPECT_FALSE(json::parse("{\"a\": "));
    EXPECT_FALSE(json::parse(""));
}

TEST(JsonReading, DeepTextsAreRefused)
{
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(json::parse(nested(json::maxDepth)));
    EXPECT_FALSE(json::parse(nested(json::maxDepth + 1)));
    EXPECT_FALSE(json::nestsDeeperThan(R"(["[[[[", {"a": "]]]"}])", 2)) << "brackets inside strings do not count";
    EXPECT_TRUE(json::nestsDeeperThan(R"([[{"a": 1}]])", 2));
}
