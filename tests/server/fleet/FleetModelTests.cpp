/*
 * Checks the simulated fleet through its public interface: items, tracks, trip intervals, groups,
 * geofences and the polyline encoder. Each test builds its own const FleetModel through fleetOf,
 * so tests share no state and can run in any order. Server times are passed in as arguments,
 * mostly taken from the options' startTime, which keeps results repeatable. Most tests walk the
 * ids from idsOf and compare what different methods say about the same unit or group.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "FleetModel.hpp"

namespace fleet::sim {
namespace {

// Sets just the size and the seed; the other options keep their defaults, so fleets differ by
// these two alone.
FleetOptions fleetOf(int units, std::uint64_t seed)
{
    FleetOptions options;
    options.units = units;
    options.seed = seed;
    return options;
}

TEST(FleetModel, TheSameSeedGivesTheSameFleetAndAnotherSeedAnother)
{
    const FleetModel a(fleetOf(50, 7)), b(fleetOf(50, 7)), c(fleetOf(50, 8));
    const double t = 1767268800;
    int differing = 0;
    for (auto id : a.idsOf(ItemKind::unit)) {
        // All flag bits are set, so every part an item can bring is compared.
        EXPECT_EQ(a.itemJson(id, ~0ULL, t).dump(), b.itemJson(id, ~0ULL, t).dump());
        if (a.pointAt(id, t).lat != c.pointAt(id, t).lat)
            ++differing;
    }
    EXPECT_EQ(differing, 50);
}

TEST(FleetModel, EveryStateTheScreensShowOccurs)
{
    const FleetModel model(fleetOf(50, 1));
    const double t = model.options().startTime;
    int never = 0, stale = 0, moving = 0, parked = 0;
    for (auto id : model.idsOf(ItemKind::unit)) {
        const auto last = model.lastMessageTime(id, t);
        if (model.neverReports(id)) {
            ++never;
            EXPECT_FALSE(last);
            // On this temporary, operator[] yields null for an absent key too, so a missing "pos"
            // passes like a null one.
            EXPECT_TRUE(model.itemJson(id, flags::lastMessage, t)["pos"].is_null());
            continue;
        }
        // Fatal on failure, because the lines below dereference the optional.
        ASSERT_TRUE(last);
        EXPECT_LE(*last, t);
        if (model.isStale(id)) {
            ++stale;
            EXPECT_GT(t - *last, 2 * 86400);
        } else if (model.pointAt(id, *last).moving) {
            ++moving;
        } else {
            ++parked;
        }
    }
    EXPECT_GT(never, 0);
    EXPECT_GT(stale, 0);
    EXPECT_GT(moving, 0);
    EXPECT_GT(parked, 0);
    // At 25 units to a group, 50 units make 2 groups.
    EXPECT_EQ(model.groupCount(), 2);
}

TEST(FleetModel, TracksAreContinuousAndParkedUnitsStayPut)
{
    const FleetModel model(fleetOf(20, 3));
    const double from = model.options().startTime - 86400, to = model.options().startTime;
    for (auto id : model.idsOf(ItemKind::unit)) {
        // A day has 86400 seconds, so the limit stays out of reach unless messages come more than
        // once a second. A unit with fewer than two messages skips the inner loop.
        const auto times = model.messageTimes(id, from, to, 100000);
        for (std::size_t i = 1; i < times.size(); ++i) {
            const auto a = model.pointAt(id, times[i - 1]), b = model.pointAt(id, times[i]);
            // Flat-earth distance: a degree of latitude is 111320 m, and longitude shrinks by the
            // cosine, to about 0.63 of that at 51 degrees. For messages 60 s apart the bound below
            // is 25.5 * 60 + 1 = 1531 m.
            const double metres =
                std::hypot((b.lat - a.lat) * 111320, (b.lon - a.lon) * 111320 * std::cos(a.lat * M_PI / 180));
            // At most 25 m/s between two messages, and never a jump.
            EXPECT_LE(metres, 25.5 * (times[i] - times[i - 1]) + 1) << id << " at " << times[i];
            EXPECT_GE(b.mileageKm, a.mileageKm);
            if (!a.moving && !b.moving) {
                EXPECT_NEAR(metres, 0, 0.5);
            }
        }
    }
}

TEST(FleetModel, TripsAndParkingsAlternateAndCoverTheDay)
{
    const FleetModel model(fleetOf(5, 1));
    const auto id = FleetModel::firstUnitId;
    const double from = model.options().startTime - 86400, to = model.options().startTime;
    const auto intervals = model.intervals(id, from, to);
    // Also guards front() and back(), which need a non-empty list.
    ASSERT_GT(intervals.size(), 4u);
    EXPECT_LE(intervals.front().from, from);
    EXPECT_GE(intervals.back().to, to - 1);
    for (std::size_t i = 1; i < intervals.size(); ++i) {
        EXPECT_NE(intervals[i].state, intervals[i - 1].state);
        // Exact equality of doubles: an interval must start on the very value that ended the one
        // before, with no gap or rounding.
        EXPECT_EQ(intervals[i].from, intervals[i - 1].to);
    }
}

TEST(FleetModel, FleetSizeIsCappedAtFiftyThousand)
{
    const FleetModel model(fleetOf(60000, 1));
    EXPECT_EQ(model.unitCount(), FleetModel::maxUnits);
    EXPECT_EQ(model.groupCount(), 2000);
    EXPECT_EQ(model.kindOf(FleetModel::firstUnitId + 49999), ItemKind::unit);
    // This id equals firstGroupAfterUnits and may belong to a group, so only the unit kind is
    // ruled out.
    EXPECT_FALSE(model.kindOf(FleetModel::firstUnitId + 50000) == ItemKind::unit);
}

// Past a thousand groups their ids would run into the units' ids: every item of a large
// fleet keeps one kind, and each group lists its own 25 units.
TEST(FleetModel, GroupsOfALargeFleetNeverShareAnIdWithAUnit)
{
    const FleetModel model(fleetOf(30000, 1));
    const auto groups = model.idsOf(ItemKind::group), units = model.idsOf(ItemKind::unit);
    ASSERT_EQ(groups.size(), 1200u);
    // Seeded with the unit ids, so an insert below fails on a clash with a unit as well as on a
    // repeated group id.
    std::set<std::int64_t> seen(units.begin(), units.end());
    std::size_t grouped = 0;
    for (const auto id : groups) {
        EXPECT_TRUE(seen.insert(id).second) << id;
        EXPECT_EQ(model.kindOf(id), ItemKind::group) << id;
        const auto members = model.itemJson(id, flags::base, 0).value("u", nlohmann::json::array());
        EXPECT_EQ(members.size(), 25u) << id;
        for (const auto& member : members)
            grouped += model.kindOf(member.get<std::int64_t>()) == ItemKind::unit;
    }
    // 1200 groups of 25 give 30000 members, as many as there are units.
    EXPECT_EQ(grouped, units.size());
    EXPECT_EQ(model.nameOf(groups.back()), "Depot 1200");
}

TEST(FleetModel, GeofencesContainTheirCentresAndAddressesAreStable)
{
    const FleetModel model(fleetOf(50, 1));
    for (const auto& [key, zone] : model.geofences().items()) {
        const double lat = zone["b"]["cen_y"], lon = zone["b"]["cen_x"];
        const auto inside = model.zonesContaining(lat, lon);
        // Zones may overlap, so the centre's own zone is searched for among all those returned.
        EXPECT_NE(std::find(inside.begin(), inside.end(), zone["id"].get<std::int64_t>()), inside.end()) << key;
        EXPECT_TRUE(model.zonesContaining(lat + 1, lon).empty());
    }
    EXPECT_EQ(model.addressAt(51.2, 10.1), model.addressAt(51.2, 10.1));
    EXPECT_FALSE(model.addressAt(51.2, 10.1).empty());
}

TEST(FleetModel, PolylineFollowsThePublishedEncoding)
{
    // Later points are coded as differences scaled by 100000: 40.7 - 38.5 becomes 220000, written
    // "_ulL".
    EXPECT_EQ(encodePolyline({{38.5, -120.2}, {40.7, -120.95}, {43.252, -126.453}}), "_p~iF~ps|U_ulLnnqC_mqNvxq`@");
    EXPECT_EQ(encodePolyline({}), "");
}

} // namespace
} // namespace fleet::sim
