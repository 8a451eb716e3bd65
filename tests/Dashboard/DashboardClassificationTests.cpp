// How the dashboard classes a unit and counts the fleet.
#include "Dashboard/DashboardInteractor.hpp"
#include "Models/User.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

using C = DashboardConnectionState;
using M = DashboardMovingState;

TEST(DashboardThresholds, ReadDigitsOnlyAndKeepTheStaleThresholdInItsRange)
{
    struct Case {
        std::optional<std::string_view> text;
        double connection;
        double stale;
    };
    const std::vector<Case> cases = {
        {std::nullopt, 0, 3600}, {"", 0, 3600},    {"x", 0, 3600},          {"-5", 0, 3600},
        {"59", 59, 3600},        {"60", 60, 60},   {"59940", 59940, 59940}, {"59941", 59941, 3600},
        {" 60", 0, 3600},        {"60s", 0, 3600}, {"600", 600, 600},       {"99999999999999999999999", 0, 3600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.value_or("(absent)")));
        EXPECT_EQ(DashboardThresholds::connectionThreshold(c.text), c.connection);
        EXPECT_EQ(DashboardThresholds::staleThreshold(c.text), c.stale);
    }
    User user(1);
    user.customProps = {{"mu_gprs_durr", "600"}, {"mu_move_durr", "59"}};
    const auto of = DashboardThresholds::of(user);
    EXPECT_EQ(of.connection, 600);
    EXPECT_EQ(of.stale, 3600);
    // Nobody signed in: the server's flag decides and no position is too old.
    const auto none = DashboardThresholds::of(std::nullopt);
    EXPECT_EQ(none.connection, 0);
    EXPECT_EQ(none.stale, 0);
}

Position positionAt(std::optional<double> time, std::int64_t speed = 0, std::optional<std::uint64_t> flags = {})
{
    Position position;
    position.time = time;
    position.speed = speed;
    position.flags = flags;
    return position;
}

TEST(DashboardClassification, ConnectionFollowsTheTimeRuleWhenSetAndTheServerFlagOtherwise)
{
    struct Case {
        const char* what;
        double threshold;
        std::optional<double> lastUpdate;
        std::optional<Position> position;
        bool isConnected;
        double serverTime;
        C expected;
    };
    const double t = 1'000'000;
    const std::vector<Case> cases = {
        {"just inside", 600, t, std::nullopt, false, 1'000'599, C::online},
        {"at the edge", 600, t, std::nullopt, true, 1'000'600, C::offline},
        {"the position's time when no message time", 600, std::nullopt, positionAt(t), false, 1'000'599, C::online},
        {"the message time first", 600, t - 1000, positionAt(t), true, 1'000'000, C::offline},
        {"no time at all", 600, std::nullopt, positionAt(std::nullopt), true, 1'000'000, C::offline},
        {"no messages", 600, std::nullopt, std::nullopt, true, 1'000'000, C::offline},
        {"no rule: the flag", 0, t, std::nullopt, true, 9'000'000, C::online},
        {"no rule: the flag off", 0, t, std::nullopt, false, t, C::offline},
        {"no rule, no messages: the flag", 0, std::nullopt, std::nullopt, true, t, C::online},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Unit unit(1);
        unit.lastUpdateTime = c.lastUpdate;
        unit.position = c.position;
        unit.isConnected = c.isConnected;
        EXPECT_EQ(connectionState(unit, {c.threshold, 3600}, c.serverTime), c.expected);
    }
}

TEST(DashboardClassification, MovementTestsAgeBeforeSpeedBeforeLbsBeforeIgnition)
{
    struct Case {
        const char* what;
        std::optional<double> lastUpdate;
        std::optional<Position> position;
        std::optional<std::uint64_t> messageFlags;
        std::optional<IgnitionState> ignition;
        M expected;
    };
    const double now = 10'000;
    const std::vector<Case> cases = {
        {"nothing ever", std::nullopt, std::nullopt, std::nullopt, IgnitionState::on, M::noMessages},
        {"a message, no position", now, std::nullopt, lbsPositionFlag, IgnitionState::on, M::stationaryWithIgnition},
        {"exactly the threshold old", now, positionAt(now - 3600), std::nullopt, std::nullopt, M::stationary},
        {"one second older", now, positionAt(now - 3601), std::nullopt, std::nullopt, M::stale},
        {"moving but stale", now, positionAt(now - 3601, 40), std::nullopt, std::nullopt, M::stale},
        {"moving", now, positionAt(now, 40, lbsPositionFlag), std::nullopt, IgnitionState::on, M::moving},
        {"a position without time is never stale", now, positionAt(std::nullopt, 0), std::nullopt, std::nullopt,
         M::stationary},
        {"lbs from the position", now, positionAt(now, 0, lbsPositionFlag | 1), std::nullopt, IgnitionState::on,
         M::lbs},
        {"the position's flags hide the message's", now, positionAt(now, 0, 1), lbsPositionFlag, std::nullopt,
         M::stationary},
        {"the message's flags when the position has none", now, positionAt(now), lbsPositionFlag, std::nullopt, M::lbs},
        {"ignition on", now, positionAt(now), std::nullopt, IgnitionState::on, M::stationaryWithIgnition},
        {"ignition off", now, positionAt(now), std::nullopt, IgnitionState::off, M::stationary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Unit unit(1);
        unit.lastUpdateTime = c.lastUpdate;
        unit.position = c.position;
        unit.flags = c.messageFlags;
        unit.ignitionState = c.ignition;
        EXPECT_EQ(movingState(unit, {0, 3600}, now), c.expected);
    }
}

FleetUnit unitIn(std::int64_t id, std::vector<Geofence> geofences, bool connected = true)
{
    auto unit = std::make_shared<Unit>(id);
    unit->name = "Unit " + std::to_string(id);
    unit->isConnected = connected;
    unit->lastUpdateTime = 100;
    unit->position = positionAt(100);
    if (!geofences.empty())
        unit->lastGeofences = std::move(geofences);
    return unit;
}

TEST(DashboardCount, PutsEachUnitInOneClassOfEachKindAndInEveryGeofenceOnce)
{
    const Geofence depot("Depot", 1, 7), yard("Yard", 2, 7), otherDepot("Depot", 1, 8);
    // Given out of id order: the count walks by id, so every set ascends.
    auto snapshot = FleetSnapshot::of({
        unitIn(5, {depot, yard, depot}),
        unitIn(2, {depot}, false),
        unitIn(9, {otherDepot}),
        unitIn(4, {}),
    });
    const auto count = countUnits(*snapshot, {0, 3600}, 100);
    EXPECT_EQ(count.of(C::online), (std::vector<std::int64_t>{4, 5, 9}));
    EXPECT_EQ(count.of(C::offline), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(count.of(M::stationary), (std::vector<std::int64_t>{2, 4, 5, 9}));
    EXPECT_TRUE(count.of(M::moving).empty());
    // One entry per geofence identity (id and resource), first met first; the unit listed in
    // one geofence twice counts once there.
    ASSERT_EQ(count.zones.size(), 3u);
    EXPECT_EQ(count.zones[0].resourceId, 7);
    EXPECT_EQ(count.zones[0].unitIds, (std::vector<std::int64_t>{2, 5}));
    EXPECT_EQ(count.zones[1].name, "Yard");
    EXPECT_EQ(count.zones[1].unitIds, (std::vector<std::int64_t>{5}));
    EXPECT_EQ(count.zones[2].resourceId, 8);
    EXPECT_EQ(count.zones[2].unitIds, (std::vector<std::int64_t>{9}));

    const auto empty = countUnits(FleetSnapshot(), {600, 3600}, 100);
    for (const auto& ids : empty.connection)
        EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(empty.zones.empty());
}

} // namespace
} // namespace fleet
