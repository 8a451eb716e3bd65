// The pure rules of the geofence lists: their order and search, the rows' visibility, the info
// bar's measurements, the groups' rows and bounds and their delivery order.
#include "AppTexts.hpp"
#include "Geofences/GeofenceRows.hpp"
#include "Geofences/GeofencesGroupsInteractor.hpp"
#include "Geofences/GeofencesModule.hpp"

#include <gtest/gtest.h>

using namespace fleet;

namespace {

// Only the name, id and resource are set here, so a test that needs an area, a perimeter or a box
// assigns it afterwards. The default resource 1000 is also the first half of the visibility keys
// further down, such as "1000_1".
Geofence named(std::string name, std::int64_t id, std::int64_t resourceId = 1000)
{
    return Geofence(std::move(name), id, resourceId);
}

// Matching yields positions in the sorted list, not geofences, so this turns them back into names.
// The positions are followed in the order given, which lets one comparison check both what matched
// and how it is ordered.
std::vector<std::string> names(const SortedGeofences& list, const std::vector<std::uint32_t>& positions)
{
    std::vector<std::string> found;
    for (auto position : positions)
        found.push_back(list[position].name);
    return found;
}

TEST(GeofenceLists, SortByNaturalFoldedNameThenIdAndSearchFoldedSubstrings)
{
    // Numbers inside names compare by value, so "Zone 2" comes before "zone 10", and letter case
    // plays no part. The two Depots go in with id 9 ahead of id 4, so insertion order alone could
    // not give the expected result.
    SortedGeofences list({named("zone 10", 1), named("Zone 2", 2), named("zone 1", 3), named("Depot", 9),
                          named("Depot", 4), named("cab", 5), named("Abc", 6), named("a b", 7), named("Ábaco", 8)});
    // This term matches every geofence, so the checks that use it read the entire order of the
    // list.
    const NameSearchTerm all("");
    // No locale: an accented letter sorts by its code point, after the unaccented ones.
    EXPECT_EQ(names(list, list.matching(all)), (std::vector<std::string>{"a b", "Abc", "cab", "Depot", "Depot",
                                                                         "zone 1", "Zone 2", "zone 10", "Ábaco"}));
    EXPECT_EQ(list[3].id, 4) << "equal names by id";
    EXPECT_EQ(list[4].id, 9);
    // Search folds more than sorting does: "Ábaco" sorts last because of its accent, yet it is
    // found here as if it began with "ab".
    EXPECT_EQ(names(list, list.matching(NameSearchTerm("AB"))), (std::vector<std::string>{"Abc", "cab", "Ábaco"}))
        << "case and accents fold; \"a b\" holds no \"ab\"";
    EXPECT_TRUE(list.matching(NameSearchTerm("zz")).empty());

    // A change puts the geofence in its place without sorting anew; a rename moves it.
    list.upsert(named("zone 3", 10));
    // The geofence to replace is found by its id. Id 1 was "zone 10", so the new name takes it
    // from among the zones to the front.
    list.replace(named("Aa", 1));
    list.remove(named("", 7));
    EXPECT_EQ(names(list, list.matching(all)),
              (std::vector<std::string>{"Aa", "Abc", "cab", "Depot", "Depot", "zone 1", "Zone 2", "zone 3", "Ábaco"}));
    list.upsert(named("Depot", 2)); // the id of "Zone 2", which goes
    EXPECT_EQ(names(list, list.matching(all)),
              (std::vector<std::string>{"Aa", "Abc", "cab", "Depot", "Depot", "Depot", "zone 1", "zone 3", "Ábaco"}));
    // The three Depots now run by id as 2, 4, 9, so the one just put in comes first among them, at
    // position 3.
    EXPECT_EQ(list[3].id, 2);

    // Many at once, as a completion brings them back: in place, a renamed one moved, one that is
    // not listed left out.
    Geofence measured = named("cab", 5);
    // The name stays "cab", so the order cannot tell whether the new object was stored. The area
    // read back below does.
    measured.area = 12;
    EXPECT_TRUE(list.replaceAll({measured, named("Zz", 6), named("new", 99)}));
    EXPECT_EQ(names(list, list.matching(all)),
              (std::vector<std::string>{"Aa", "cab", "Depot", "Depot", "Depot", "zone 1", "zone 3", "Zz", "Ábaco"}));
    EXPECT_EQ(list[1].area, 12);
    // The result says whether any listed geofence was replaced. Id 99 is not listed, so nothing
    // changes and the answer is false.
    EXPECT_FALSE(list.replaceAll({named("new", 99)}));
}

TEST(GeofenceLists, TheGeofencesListShowsOnlyWhatBitZeroShows)
{
    SortedGeofences list({named("a", 1), named("b", 2), named("c", 3), named("d", 4), named("e", 5)});
    auto sorted = std::make_shared<const SortedGeofences>(list);
    // Each key under "e" joins a resource id and a geofence id. The values 1 and 3 show their rows
    // and 2 hides its row. An odd number is not enough by itself, since 5 hides its row too, and
    // so does "3" given as text.
    const auto flags = std::make_shared<const VisibilityFlags>(
        visibilityFlags(Json::parse(R"({"m": 1, "e": {"1000_1": 1, "1000_2": 2, "1000_3": 3, "1000_4": 5,
                                                      "1000_5": "3"}})")));
    // The second member lists the positions to show, here all five in order, so row i is the
    // geofence at position i.
    const GeofenceRows rows(ShownGeofences{sorted, {0, 1, 2, 3, 4}}, flags, {});
    std::vector<bool> shown;
    for (std::size_t i = 0; i < rows.size(); ++i)
        shown.push_back(rows.isVisible(i));
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false, false})) << "5 and a text are shown by neither";
}

TEST(GeofenceLists, TheInfoBarsMeasurementsFollowTheResourcesMeasure)
{
    const auto english = test::appTexts("en");
    const auto russian = test::appTexts("ru");
    struct Case {
        std::optional<double> area;
        std::optional<double> perimeter;
        std::optional<MeasureUnitsType> measure;
        const Localization* texts;
        std::string areaText;
        std::string perimeterText;
    };
    const auto us = MeasureUnitsType::us;
    const auto si = MeasureUnitsType::si;
    // Values are already in the measure's own small unit: 25000 stays in square feet, while 25001
    // is divided by 27878400 and gives 0.001 square miles. The limits themselves stay in the small
    // unit, as 1000 m does, and 1000.4 becomes 1.000 km. The texts have no decimals from 1000 up
    // and three below, judged before rounding: 9999996 is 999.9996 ha, so it reads "1000.000 ha"
    // and not "1000 ha". A missing value reads as zero.
    const std::vector<Case> cases{
        {25000, 5000, us, &english, "25000 ft\u00B2", "5000 ft"},
        {25001, 5280.5, us, &english, "0.001 mi\u00B2", "1.000 mi"},
        {25001, 1000, MeasureUnitsType::ip, &english, "0.001 mi\u00B2", "1000 ft"},
        {15000000, 1000, si, &english, "1500 ha", "1000 m"},
        {40000, 1000.4, MeasureUnitsType::siGal, &english, "4.000 ha", "1.000 km"},
        {9999996, 999.9996, si, &english, "1000.000 ha", "1000.000 m"},
        {std::nullopt, std::nullopt, si, &english, "0.000 ha", "0.000 m"},
        {std::nullopt, std::nullopt, us, &english, "0.000 ft\u00B2", "0.000 ft"},
        {40000, 1000.4, std::nullopt, &english, "4.000 ha", "1.000 km"}, // the resource is not stored
        {40000, 1000.4, si, &russian, "4,000 га", "1,000 км"},
    };
    for (const auto& c : cases) {
        Geofence geofence = named("z", 1);
        geofence.area = c.area;
        geofence.perimeter = c.perimeter;
        const auto texts = geofenceMeasurementTexts(geofence, c.measure, *c.texts);
        EXPECT_EQ(texts.area, c.areaText) << c.areaText;
        EXPECT_EQ(texts.perimeter, c.perimeterText) << c.perimeterText;
    }
}

TEST(GeofenceLists, AGroupsRowsAndTheBoxOfItsVisibleGeofences)
{
    // The visible flag is passed in directly, so this test needs no visibility flags.
    auto boxed = [](std::int64_t id, Boundary box, bool visible) {
        Geofence geofence = named("z", id);
        geofence.boundary = box;
        return GeofenceViewModel::make(geofence, visible, {});
    };
    GeofencesGroupViewModel group;
    // A group has one row of its own even when it holds no geofences.
    EXPECT_EQ(group.rowCount(), 1u);
    EXPECT_FALSE(group.visibleBoundary()) << "no geofences, no box";
    // The hidden box is far larger than the other two, so counting it by mistake would change
    // every side of the result.
    group.geofencesModels = {boxed(1, {0, 0, 2, 2, 1, 1}, true), boxed(2, {1, -1, 3, 1, 2, 0}, true),
                             boxed(3, {-50, -50, 50, 50, 0, 0}, false)};
    group.isExpandable = true;
    EXPECT_EQ(group.rowCount(), 1u) << "collapsed";
    group.isExpanded = true;
    // The heights below are read up to row 3, so the test must stop here if the rows are missing.
    // Row 0 is the group itself at 69, and each geofence row is 53.
    ASSERT_EQ(group.rowCount(), 4u);
    EXPECT_EQ((std::vector<double>{group.rowHeight(0), group.rowHeight(1), group.rowHeight(2), group.rowHeight(3)}),
              (std::vector<double>{69, 53, 53, 53}));
    // The first two values are the least of the visible boxes, min(0, 1) and min(0, -1). The next
    // two are the greatest, max(2, 3) and max(2, 1).
    EXPECT_EQ(group.visibleBoundary(), (Boundary{0, -1, 3, 2, 0, 0})) << "the hidden one is left out";
    // The store keeps a zone without a box as a box of zeros: no box to frame.
    group.geofencesModels = {boxed(4, Boundary{}, true)};
    EXPECT_FALSE(group.visibleBoundary());
}

TEST(GeofenceLists, GroupsAreDeliveredByTheirNamesLetterCaseFirst)
{
    auto entry = [](std::string name, std::int64_t id) {
        return GeofenceGroupEntry{GeofenceGroup::make(std::move(name), id, 1000, std::nullopt, {}), {}};
    };
    // This order differs from that of the geofence list: capitals come before small letters and
    // digits compare as characters, so "Group 10" precedes "Group 9". For the two groups named
    // "b", 1 before 5 is both their order here and their order by id.
    std::vector<GeofenceGroupEntry> groups{entry("b", 1), entry("Group 9", 2), entry("C", 3), entry("Group 10", 4),
                                           entry("b", 5)};
    sortGroupsForDelivery(groups);
    // The id is added to each name because the two "b" groups could not be told apart otherwise.
    std::vector<std::string> order;
    for (const auto& group : groups)
        order.push_back(group.group.name + "/" + std::to_string(group.group.id));
    EXPECT_EQ(order, (std::vector<std::string>{"C/3", "Group 10/4", "Group 9/2", "b/1", "b/5"}));
}

} // namespace
