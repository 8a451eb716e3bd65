/*
 * Checks how a Geofence is read from zone JSON, how it is compared, and what it produces for
 * update requests, image addresses and coloured titles. Most cases go through the zone helper,
 * which lays a few extra keys over a minimal valid zone, so each case shows just the keys it is
 * about. Mistyped optional values fall back to a default or to nothing, while a bad name or id
 * rejects the zone.
 */
#include "Models/Geofence.hpp"

#include <gtest/gtest.h>

using namespace fleet;

namespace {

// Merges extra into a zone with id 5 in resource 12; a key given in both takes the value from
// extra. ASSERT macros need a void function, so a failed read is recorded with EXPECT and a
// placeholder zone is returned, which lets the caller carry on without dereferencing an empty
// optional.
Geofence zone(const char* extra)
{
    Json json = Json::parse(R"({"n": "Depot", "id": 5, "rid": 12})");
    json.update(Json::parse(extra));
    auto geofence = Geofence::fromJson(json);
    EXPECT_TRUE(geofence) << extra;
    return geofence.value_or(Geofence("", 0, 0));
}

} // namespace

TEST(Geofence, ShapeKindFromT)
{
    struct Case {
        const char* extra;
        GeofenceType type;
    };
    // Integers above 3 count as circles, so 7 gives a circle. A missing, textual or fractional t
    // falls back to line, even "2", which would be a polygon as a number.
    const Case cases[] = {
        {"{}", GeofenceType::line},
        {R"({"t": 1})", GeofenceType::line},
        {R"({"t": 2})", GeofenceType::polygon},
        {R"({"t": 3})", GeofenceType::circle},
        {R"({"t": 7})", GeofenceType::circle},
        {R"({"t": "2"})", GeofenceType::line},
        {R"({"t": 2.5})", GeofenceType::line},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zone(c.extra).type, c.type) << c.extra;
}

TEST(Geofence, OptionalKeysReadExactly)
{
    Geofence plain = zone("{}");
    EXPECT_EQ(plain.resourceId, 12);
    EXPECT_EQ(plain.minZoom, 0);
    EXPECT_EQ(plain.maxZoom, 18);
    EXPECT_FALSE(plain.color);
    EXPECT_FALSE(plain.boundary);
    EXPECT_TRUE(plain.points.empty());

    EXPECT_EQ(zone(R"({"c": 16733440})").color, 16733440u);
    // 4294967295 is the largest value 32 bits can hold; one more, or a negative number, leaves the
    // colour unset and is not wrapped.
    EXPECT_EQ(zone(R"({"c": 4294967295})").color, 4294967295u);
    EXPECT_FALSE(zone(R"({"c": 4294967296})").color);
    EXPECT_FALSE(zone(R"({"c": -1})").color);

    // Absent sides read as 0, so the result is {1, 0, 2, 0, 0, 0}, but one mistyped side discards
    // the whole boundary.
    EXPECT_EQ(zone(R"({"b": {"min_x": 1, "max_x": 2}})").boundary, (Boundary{1, 0, 2, 0, 0, 0}));
    EXPECT_FALSE(zone(R"({"b": {"min_x": 1, "max_x": "2"}})").boundary);

    // Points need a non-negative integer r. Of the five, those with no r, with -1 and with 2.5 are
    // skipped, leaving (1, 2) and (5, 6).
    auto points = zone(R"({"p": [{"x": 1, "y": 2, "r": 0}, {"x": 1, "y": 2}, {"x": 1, "y": 2, "r": -1},
                                 {"x": 3, "y": 4, "r": 2.5}, {"x": 5, "y": 6, "r": 7}]})")
                      .points;
    EXPECT_EQ(points, (std::vector<GeofencePoint>{{{1, 2}, 0}, {{5, 6}, 7}}));
    // An entry that is not an object empties the whole list, including the valid point before it.
    EXPECT_TRUE(zone(R"({"p": [{"x": 1, "y": 2, "r": 0}, 5]})").points.empty());

    EXPECT_FALSE(Geofence::fromJson(Json::parse(R"({"id": 5})")));
    EXPECT_FALSE(Geofence::fromJson(Json::parse(R"({"n": "x", "id": "5"})")));
}

TEST(Geofence, IdentityAndUniqueId)
{
    Geofence a("A", 5, 12);
    Geofence b("B", 5, 12);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.uniqueId, b.uniqueId);
    EXPECT_NE(a, Geofence("A", 5, 13));
    EXPECT_NE(a.uniqueId, Geofence("A", 5, 13).uniqueId);

    auto keyed = Geofence::fromKeyedZone(Json::parse(R"({"5": {"n": "Z", "id": 5, "rid": 99}})"), 12);
    ASSERT_TRUE(keyed);
    // The resource passed by the caller wins over the zone's own rid of 99, and the unique id is
    // made from it.
    EXPECT_EQ(keyed->resourceId, 12);
    EXPECT_EQ(keyed->uniqueId, a.uniqueId);
    EXPECT_FALSE(Geofence::fromKeyedZone(Json::object(), 12));
    EXPECT_FALSE(Geofence::fromKeyedZone(Json::parse(R"({"5": 1})"), 12));
}

TEST(Geofence, RequestParamsAndImageAddress)
{
    Geofence geofence = zone(R"({"t": 3, "c": 255, "b": {"min_x": 1}, "p": [{"x": 1, "y": 2, "r": 3}]})");
    PropItem item = geofence.propItem();
    EXPECT_EQ(item.id, 12);
    EXPECT_EQ(item.svc, "resource/update_zone");
    // Boundary keys change spelling on the way out, from min_x to minX, and absent sides are sent
    // as 0. The comparison is exact, so it also shows that points are not among these parameters.
    EXPECT_EQ(item.params, Json::parse(R"({"n": "Depot", "id": 5, "itemId": 12, "ar": 0, "c": 255, "d": "",
        "icon": "", "pr": 0, "min": 0, "max": 18, "libId": 0, "t": 3,
        "b": {"minX": 1, "minY": 0, "maxX": 0, "maxY": 0, "cenX": 0, "cenY": 0}})"));
    // Without a boundary, "b" is still sent, as an empty object.
    EXPECT_EQ(zone("{}").propItem().params["b"], Json::object());

    EXPECT_FALSE(geofence.imageURLString("https://host", std::string("sid")));
    geofence.imagePath = "";
    EXPECT_FALSE(geofence.imageURLString("https://host", std::string("sid")));
    geofence.imagePath = "/zone/12/5.png";
    EXPECT_EQ(geofence.imageURLString("https://host", std::string("sid")), "https://host/zone/12/5.png?sid=sid");
    EXPECT_EQ(geofence.imageURLString("https://host", std::nullopt), "https://host/zone/12/5.png");
    geofence.imagePath = "//evil/x";
    // A path that begins with two slashes is still appended to the host, but the session id is
    // left off.
    EXPECT_EQ(geofence.imageURLString("https://host", std::string("sid")), "https://host//evil/x");
}

TEST(Geofence, TitlesWithColourDots)
{
    Geofence plain("Depot", 1, 12);
    EXPECT_EQ(plain.attributedTitle(), (std::vector<TitleRun>{{std::nullopt, "Depot", std::nullopt}}));
    EXPECT_EQ(Geofence::attributedNames({plain}), plain.attributedTitle());
    // No geofences gives no title at all, not an empty list of runs.
    EXPECT_EQ(Geofence::attributedNames({}), std::nullopt);

    Geofence coloured("Yard", 2, 12);
    coloured.color = 0x00FF8000;
    // The dot's colour has its top byte set to FF, so 0x00FF8000 becomes 0xFFFF8000, fully opaque.
    std::vector<TitleRun> title{{IconFontCode::myLocation, "", 0xFFFF8000}, {std::nullopt, "Yard", std::nullopt}};
    EXPECT_EQ(coloured.attributedTitle(), title);
    auto names = Geofence::attributedNames({plain, coloured});
    ASSERT_TRUE(names);
    // Four runs: "Depot", the separator, the coloured dot and "Yard". The plain geofence adds no
    // dot.
    EXPECT_EQ(names->size(), 4u);
    EXPECT_EQ((*names)[1], (TitleRun{std::nullopt, ", ", namedColor("dark_gray_2")}));
    EXPECT_EQ((*names)[2], title[0]);
}
