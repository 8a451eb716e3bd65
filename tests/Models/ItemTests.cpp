/*
 * Checks the small readers that items are assembled from: ids, positions, message parameters,
 * sensors, commands, icon addresses, access rights and the vehicle catalogue. They share a pattern
 * in which a missing or mistyped required key gives an empty optional, while an optional key falls
 * back to a default. Most tests are tables or start from one complete JSON value and spoil a
 * single key, so a failure points at that key.
 */
#include "Models/Item.hpp"
#include "Models/Unit.hpp"
#include "Models/Vehicle.hpp"

#include <gtest/gtest.h>

using namespace fleet;

TEST(Item, IdOnlyFromAnIntegralNumber)
{
    struct Case {
        const char* json;
        std::optional<std::int64_t> id;
    };
    // 12.0 is accepted because it has no fractional part; 12.5 and the text "12" are not. An array
    // has no id to read and yields no unit.
    const Case cases[] = {
        {R"({"id": 12})", 12},   {R"({"id": 12.0})", 12}, {R"({"id": 12.5})", {}},
        {R"({"id": "12"})", {}}, {R"({"nm": "x"})", {}},  {R"([12])", {}},
    };
    for (const auto& c : cases) {
        auto unit = Unit::fromJson(Json::parse(c.json));
        EXPECT_EQ(unit ? std::optional(unit->id) : std::nullopt, c.id) << c.json;
    }
}

TEST(Item, PositionNeedsEveryRequiredKey)
{
    const Json full = Json::parse(R"({"t": 100, "y": 50.5, "x": 30.25, "z": 120, "s": 60, "c": 90, "sc": 7, "f": 3})");
    auto position = Position::fromJson(full);
    ASSERT_TRUE(position);
    EXPECT_EQ(position->time, 100);
    EXPECT_EQ(position->latitude, 50.5);
    EXPECT_EQ(position->longitude, 30.25);
    EXPECT_EQ(position->course, 90);
    EXPECT_EQ(position->flags, 3u);

    // These keys are required, so losing any one of them rejects the position. "t" and "f" are
    // missing from the list because they are optional.
    for (const char* key : {"y", "x", "z", "s", "c", "sc"}) {
        Json partial = full;
        partial.erase(key);
        EXPECT_FALSE(Position::fromJson(partial)) << "without " << key;
    }
    Json noTime = full;
    noTime.erase("t");
    EXPECT_EQ(Position::fromJson(noTime)->time, std::nullopt);
    Json badFlags = full;
    // A negative value cannot be flags, so the flags are unset but the position survives.
    badFlags["f"] = -1;
    EXPECT_EQ(Position::fromJson(badFlags)->flags, std::nullopt);
    Json fractionalSpeed = full;
    // Speed must be an integer, and as a required key it takes the whole position down with it.
    fractionalSpeed["s"] = 60.5;
    EXPECT_FALSE(Position::fromJson(fractionalSpeed));
}

TEST(Item, MessageParamValueAsText)
{
    struct Case {
        const char* object;
        std::optional<std::string> value;
        std::optional<double> time;
    };
    // Numbers become text without a needless fraction, so 7.0 gives "7". Booleans and null give no
    // value, and an entry that is not an object still gives a parameter with its name.
    const Case cases[] = {
        {R"({"v": 3})", "3", {}},   {R"({"v": -3})", "-3", {}},   {R"({"v": 2.5, "at": 100})", "2.5", 100},
        {R"({"v": 7.0})", "7", {}}, {R"({"v": "on"})", "on", {}}, {R"({"v": true})", {}, {}},
        {R"({"v": null})", {}, {}}, {R"("a string")", {}, {}},    {R"({})", {}, {}},
    };
    for (const auto& c : cases) {
        MessageParam param = MessageParam::fromEntry("in1", Json::parse(c.object));
        EXPECT_EQ(param.name, "in1");
        EXPECT_EQ(param.value, c.value) << c.object;
        EXPECT_EQ(param.time, c.time) << c.object;
    }
}

TEST(Item, PartsRejectMissingOrMistypedKeys)
{
    auto sensor = Sensor::fromEntry("3", Json::parse(R"({"id": 9, "n": "Fuel", "t": "fuel level", "c": "{}"})"));
    ASSERT_TRUE(sensor);
    // The entry's key "3" becomes the sequence number and is separate from the id 9 inside the
    // object.
    EXPECT_EQ(sensor->sequenceNumber, "3");
    EXPECT_EQ(sensor->value, "") << "no value reads as the empty text";
    // A numeric value is treated like a missing one and does not reject the sensor; a missing "c"
    // does.
    EXPECT_EQ(Sensor::fromEntry("3", Json::parse(R"({"id": 9, "n": "F", "t": "x", "c": "{}", "v": 4})"))->value, "");
    EXPECT_FALSE(Sensor::fromEntry("3", Json::parse(R"({"id": 9, "n": "F", "t": "x"})")));
    EXPECT_FALSE(Sensor::fromEntry("3", Json::parse(R"("not an object")")));

    EXPECT_TRUE(CustomField::fromJson(Json::parse(R"({"n": "a", "v": "b"})")));
    EXPECT_FALSE(CustomField::fromJson(Json::parse(R"({"n": "a", "v": 1})")));

    auto command = Command::fromJson(Json::parse(R"({"n": "Lock", "a": 4, "t": "tcp", "c": "lock", "p": ""})"));
    ASSERT_TRUE(command);
    EXPECT_EQ(command->accessLevel, 4u);
    // The access level is unsigned, so -1 rejects the command.
    EXPECT_FALSE(Command::fromJson(Json::parse(R"({"n": "Lock", "a": -1, "t": "tcp", "c": "lock", "p": ""})")));
}

TEST(Item, CommandsOrderIgnoringCaseAndCompareByName)
{
    Command a{"alpha", 1, "", "", ""};
    Command b{"Beta", 2, "", "", ""};
    // Byte order would put "Beta" first, because capital letters precede small ones; this holds
    // only when case is ignored.
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    // Equality looks at the name alone but respects case, unlike the ordering.
    EXPECT_EQ(a, (Command{"alpha", 9, "x", "y", "z"}));
    EXPECT_NE(a, (Command{"Alpha", 1, "", "", ""}));
}

TEST(Item, IconAddressCarriesTheSessionOnlyToTheServer)
{
    const std::string server = "https://host.example";
    struct Case {
        std::optional<std::string> uri;
        double scale;
        std::optional<std::string> sid;
        std::optional<std::string> address;
    };
    // The b parameter is 64 at scale 1 and 128 at scale 2, but 150 at scale 3 and not 192. A space
    // in the path becomes %20, and "+" and "/" in the session id become %2B and %2F, so they
    // cannot be misread in the query. After joining, a path starting with "@" would turn the
    // server name into user information and make other.example the host, so the session id is
    // withheld; a path starting with "//" loses it too.
    const Case cases[] = {
        {"/avl_item_image/5/64/a.png", 3, "abc", server + "/avl_item_image/5/64/a.png?b=150&sid=abc"},
        {"/i.png", 2, "abc", server + "/i.png?b=128&sid=abc"},
        {"/i.png", 1, "abc", server + "/i.png?b=64&sid=abc"},
        {"/i.png", 1, {}, server + "/i.png?b=64"},
        {"/a b.png", 1, "a+b/c", server + "/a%20b.png?b=64&sid=a%2Bb%2Fc"},
        {"//other.example/x", 1, "abc", server + "//other.example/x?b=64"},
        {"@other.example/x", 1, "abc", server + "@other.example/x?b=64"},
        {{}, 1, "abc", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(makeIconURLString({c.uri, {}}, server, c.sid, c.scale), c.address) << c.uri.value_or("none");
        // The builder of many addresses gives the same one.
        EXPECT_EQ(IconURLBuilder(server, c.sid, c.scale)({c.uri, {}}), c.address) << c.uri.value_or("none");
    }
    // A server address that does not parse gives no icon address from either form.
    EXPECT_EQ(IconURLBuilder("not a url", std::string("abc"), 1)({std::string("/i.png"), {}}), std::nullopt);
    EXPECT_EQ(makeIconURLString({std::string("/i.png"), {}}, "not a url", std::string("abc"), 1), std::nullopt);
}

TEST(Item, AccessRightsAndMeasureUnits)
{
    EXPECT_EQ(readAccessRights(Json(-1)), ~std::uint64_t{0});
    EXPECT_EQ(readAccessRights(Json(5)), 5u);
    // Of the negative numbers tried, -1 means all rights, while -2 is refused.
    EXPECT_EQ(readAccessRights(Json(-2)), std::nullopt);
    EXPECT_EQ(readAccessRights(Json("5")), std::nullopt);
    EXPECT_EQ(readAccessRights(Json(18446744073709551615ull)), ~std::uint64_t{0});

    EXPECT_EQ(readMeasureUnits(Json(3)), MeasureUnitsType::siGal);
    // Integers outside the known units fall back to si, whereas a fraction gives no unit at all.
    EXPECT_EQ(readMeasureUnits(Json(7)), MeasureUnitsType::si);
    EXPECT_EQ(readMeasureUnits(Json(-1)), MeasureUnitsType::si);
    EXPECT_EQ(readMeasureUnits(Json(2.5)), std::nullopt);
}

TEST(Item, UniqueIdsFollowResourceAndId)
{
    EXPECT_EQ(makeUniqueId(12, 5), makeUniqueId(12, 5));
    // Both pairs would read "125" if the digits were simply joined, so the id must keep the two
    // numbers apart.
    EXPECT_NE(makeUniqueId(12, 5), makeUniqueId(1, 25));
    EXPECT_NE(makeUniqueId(12, 5), makeUniqueId(5, 12));
}

TEST(Vehicle, CatalogueReadsTheFirstGroupOnly)
{
    const Json json = Json::parse(R"({"key": "car", "name": "Cars", "items": [
        {"items": [{"key": "sedan", "name": "Sedan"}, {"name": "no key"}, {"key": "van", "name": "Van", "comment": "c"}]},
        {"items": [{"key": "truck", "name": "Truck"}]}]})");
    auto type = VehicleType::fromJson(json);
    ASSERT_TRUE(type);
    // Two of the first group's three entries remain: the one without a key is skipped, so "van"
    // moves up to index 1.
    ASSERT_EQ(type->types.size(), 2u);
    EXPECT_EQ(type->types[1].comment, "c");
    EXPECT_EQ(VehicleType::vehicleName("van", {*type}), "Van");
    // "truck" sits in the second group, which is not read, so the lookup finds no name.
    EXPECT_EQ(VehicleType::vehicleName("truck", {*type}), std::nullopt);

    // A type needs its own key and a first group that has items; an empty list of groups or a
    // group without that key gives nothing.
    EXPECT_FALSE(VehicleType::fromJson(Json::parse(R"({"key": "car", "name": "Cars", "items": []})")));
    EXPECT_FALSE(VehicleType::fromJson(Json::parse(R"({"key": "car", "name": "Cars", "items": [{}]})")));
    EXPECT_FALSE(VehicleType::fromJson(Json::parse(R"({"name": "Cars", "items": [{"items": []}]})")));
}
