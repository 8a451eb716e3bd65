#include "History/DayTotals.hpp"
#include "History/EventFormatter.hpp"
#include "HistoryFixtures.hpp"

#include <gtest/gtest.h>

using namespace fleet;
using namespace fleet::test;

namespace {

constexpr double midnight = 1700006400; // a midnight, 2023-11-15
constexpr double tenDaysOn = midnight + 10 * 86400;

HistoryModel dayWithTrips(std::vector<std::pair<double, double>> trips)
{
    HistoryModel model;
    model.id = static_cast<std::uint64_t>(midnight);
    model.trips.emplace();
    for (auto [from, to] : trips)
        model.trips->push_back(trip(from, to));
    return model;
}

} // namespace

TEST(DayTotals, TripAndParkingTimes)
{
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> trips;
        double now;
        double tripTime;
        double parkingTime;
    };
    const Case cases[] = {
        {"no trips", {}, tenDaysOn, 0, 86400},
        {"a trip from the day before", {{midnight - 3600, midnight + 1800}}, tenDaysOn, 1800, 84600},
        {"a trip over the whole day and more", {{midnight - 10, midnight + 86500}}, tenDaysOn, 86400, 0},
        {"a trip of 3600.5 seconds", {{midnight + 100, midnight + 3700.5}}, tenDaysOn, 3600.5, 82800.5},
        {"a trip touching the day's start", {{midnight - 100, midnight}}, tenDaysOn, 0, 86400},
        {"a trip touching the day's end", {{midnight + 86400, midnight + 90000}}, tenDaysOn, 0, 86400},
        {"today, ten hours in", {{midnight + 100, midnight + 3700}}, midnight + 36000, 3600, 32400},
        {"today, rounded up", {{midnight + 100, midnight + 3700}}, midnight + 36001, 3600, 32460},
    };
    for (const auto& c : cases) {
        const auto model = dayWithTrips(c.trips);
        EXPECT_EQ(DayTotals::totalTripDuration(model, context(c.now)), c.tripTime) << c.name;
        EXPECT_EQ(DayTotals::totalParkingDuration(model, context(c.now)), c.parkingTime) << c.name;
    }
}

TEST(DayTotals, TheDaysTheClocksChangeHaveTheirOwnLength)
{
    // Central Europe in 2025: the spring day lasts 23 hours, the autumn day 25.
    const FixedDst europe(1743296400, 1761440399);
    constexpr double spring = 1743289200, springEnd = 1743372000;
    constexpr double autumn = 1761429600, autumnEnd = 1761519600;
    struct Case {
        const char* name;
        double midnight;
        std::vector<std::pair<double, double>> trips;
        double now;
        double tripTime;
        double parkingTime;
    };
    const Case cases[] = {
        {"spring, no trips", spring, {}, tenDaysOn, 0, 23 * 3600},
        {"spring, a trip over the whole day", spring, {{spring - 60, springEnd + 60}}, tenDaysOn, 23 * 3600, 0},
        {"autumn, a trip over the whole day", autumn, {{autumn - 60, autumnEnd + 60}}, tenDaysOn, 25 * 3600, 0},
        {"autumn, a trip in the day's last hour",
         autumn,
         {{autumnEnd - 3000, autumnEnd - 600}},
         tenDaysOn,
         2400,
         25 * 3600 - 2400},
        // 10:00 on the clock is nine hours after midnight.
        {"spring, today at ten", spring, {{spring + 3600, spring + 5400}}, spring + 9 * 3600, 1800, 9 * 3600 - 1800},
    };
    for (const auto& c : cases) {
        HistoryModel model;
        model.id = static_cast<std::uint64_t>(c.midnight);
        model.trips.emplace();
        for (auto [from, to] : c.trips)
            model.trips->push_back(trip(from, to));
        auto local = context(c.now, 3600);
        local.dst = std::shared_ptr<const DstOffsetSource>(&europe, [](const DstOffsetSource*) {});
        EXPECT_EQ(DayTotals::totalTripDuration(model, local), c.tripTime) << c.name;
        EXPECT_EQ(DayTotals::totalParkingDuration(model, local), c.parkingTime) << c.name;
    }

    // The autumn day's last hour is the day's own for the ignition too.
    HistoryModel model;
    model.id = static_cast<std::uint64_t>(autumn);
    model.ignition = std::vector{ignition(5, autumnEnd - 3000, autumnEnd - 600)};
    auto local = context(tenDaysOn, 3600);
    local.dst = std::shared_ptr<const DstOffsetSource>(&europe, [](const DstOffsetSource*) {});
    EXPECT_EQ(DayTotals::ignitionsInDay(model, local).size(), 1u);
    EXPECT_EQ(DayTotals::totalIgnitionsDurations(model, local),
              (std::vector<std::pair<double, std::string>>{{2400, "Unknown"}}));
}

TEST(DayTotals, TheTripInProgressCountsOnce)
{
    auto model = dayWithTrips({{midnight + 100, midnight + 1100}});
    model.lastTrip = trip(midnight + 100, midnight + 1100);
    EXPECT_EQ(DayTotals::totalTripDuration(model, context(tenDaysOn)), 1000)
        << "the live trip listed among the trips counts once";
    model.lastTrip = trip(midnight + 2000, midnight + 2500);
    EXPECT_EQ(DayTotals::totalTripDuration(model, context(tenDaysOn)), 1500);

    // Its distance too, listed up to its last message or, begun the day before, cut at the
    // day's start in the day's own list.
    struct Case {
        const char* name;
        HistoryModel::Trip listed, live;
    };
    const Case cases[] = {
        {"up to its last message", trip(midnight + 100, midnight + 1000, 1, 2000),
         trip(midnight + 100, midnight + 1100, 1, 2500)},
        {"cut at the day's start", trip(midnight, midnight + 600, 1, 3000),
         trip(midnight - 600, midnight + 900, 1, 5000)},
    };
    for (const auto& c : cases) {
        HistoryModel listed;
        listed.id = static_cast<std::uint64_t>(midnight);
        listed.tripsInDay = std::vector{trip(midnight + 5000, midnight + 6000, 1, 1000), c.listed};
        listed.lastTrip = c.live;
        EXPECT_DOUBLE_EQ(DayTotals::totalTripDistance(listed, context(tenDaysOn)),
                         1 + static_cast<double>(c.live.distance) / 1000)
            << c.name;
    }
}

TEST(DayTotals, TimeCoveredByMoreThanOneTripCountsOnce)
{
    // Today, 16:23 into the day: the unit has driven since 16:09 and the day's list carries
    // that trip up to its last message as well.
    const double now = midnight + 16 * 3600 + 23 * 60;
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> trips;
        std::optional<std::pair<double, double>> lastTrip;
        double tripTime;
    };
    const Case cases[] = {
        {"the live trip listed up to its last message",
         {{midnight + 3600, midnight + 7200}, {now - 840, now - 30}},
         {{now - 840, now}},
         3600 + 840},
        {"two listed trips overlapping",
         {{midnight + 3600, midnight + 7200}, {midnight + 5400, midnight + 9000}},
         std::nullopt,
         5400},
        {"a trip inside another",
         {{midnight + 3600, midnight + 7200}, {midnight + 4000, midnight + 5000}},
         std::nullopt,
         3600},
        {"a trip from the day before and one overlapping it",
         {{midnight - 600, midnight + 600}, {midnight + 300, midnight + 900}},
         std::nullopt,
         900},
    };
    for (const auto& c : cases) {
        auto model = dayWithTrips(c.trips);
        if (c.lastTrip)
            model.lastTrip = trip(c.lastTrip->first, c.lastTrip->second);
        const double tripTime = DayTotals::totalTripDuration(model, context(now));
        EXPECT_EQ(tripTime, c.tripTime) << c.name;
        const double parking = DayTotals::totalParkingDuration(model, context(now));
        EXPECT_GE(parking, 0) << c.name;
        EXPECT_LE(tripTime + parking, now - midnight + 60) << c.name << ": more than the day so far";
    }
}

TEST(DayTotals, DistanceInTheUsersUnits)
{
    HistoryModel model;
    model.tripsInDay = std::vector{trip(1, 2, 1, 1500), trip(3, 4, 1, 2500)};
    model.lastTrip = trip(5, 6, 1, 1000);
    auto c = context(0);
    EXPECT_DOUBLE_EQ(DayTotals::totalTripDistance(model, c), 5) << "no user counts as metric";
    c.measureUnits = MeasureUnitsType::si;
    EXPECT_DOUBLE_EQ(DayTotals::totalTripDistance(model, c), 5);
    c.measureUnits = MeasureUnitsType::siGal;
    EXPECT_DOUBLE_EQ(DayTotals::totalTripDistance(model, c), 5);
    c.measureUnits = MeasureUnitsType::us;
    EXPECT_DOUBLE_EQ(DayTotals::totalTripDistance(model, c), 5000.0 / 5280);
    c.measureUnits = MeasureUnitsType::ip;
    EXPECT_DOUBLE_EQ(DayTotals::totalTripDistance(model, c), 5000.0 / 5280);
}

TEST(DayTotals, IgnitionsOfTheDay)
{
    for (double offset : {0.0, 10800.0}) {
        HistoryModel model;
        model.id = static_cast<std::uint64_t>(midnight);
        model.ignition =
            std::vector{ignition(5, midnight - 7200, midnight + 3600), ignition(6, midnight - 1000, midnight - 10),
                        ignition(7, midnight - 500, midnight), ignition(5, midnight + 7200, midnight + 7300)};
        const auto c = context(tenDaysOn, offset);
        const auto inDay = DayTotals::ignitionsInDay(model, c);
        ASSERT_EQ(inDay.size(), 3u) << offset;
        EXPECT_EQ(inDay[1].sensorId, 7) << "ending exactly at the day's start belongs to it";

        const auto totals = DayTotals::totalIgnitionsDurations(model, c);
        ASSERT_EQ(totals.size(), 2u);
        EXPECT_EQ(totals[0], (std::pair<double, std::string>{3700, "Unknown"}));
        EXPECT_EQ(totals[1], (std::pair<double, std::string>{0, "Unknown"}));
    }
}

TEST(DayTotals, AtMostThreeSensorsWithTheirNames)
{
    HistoryModel model;
    model.id = static_cast<std::uint64_t>(midnight);
    model.ignition.emplace();
    for (std::int64_t sensor : {9, 4, 9, 2, 1}) {
        auto interval = ignition(sensor, midnight + 100, midnight + 200);
        if (sensor == 9 && model.ignition->size() == 2)
            interval.name = "Engine";
        model.ignition->push_back(interval);
    }
    const auto totals = DayTotals::totalIgnitionsDurations(model, context(tenDaysOn));
    ASSERT_EQ(totals.size(), 3u);
    EXPECT_EQ(totals[0], (std::pair<double, std::string>{200, "Engine"})) << "the first named interval names it";
    EXPECT_EQ(totals[1].second, "Unknown");
    EXPECT_EQ(totals[2].first, 100) << "sensor 2; sensor 1 is left out";

    EXPECT_TRUE(DayTotals::totalIgnitionsDurations(HistoryModel{}, context(0)).empty());
    EXPECT_EQ(DayTotals::ignitionSummary(model, 42, midnight + 86400, midnight, context(tenDaysOn)),
              (std::pair<std::string, double>{"Unknown", 0}));
}

// A day's list may carry the platform's parkings and stops among its trips: the totals count
// the moving trips only, as the rows show them, and the parking is the rest of the day.
TEST(DayTotals, DrivingParkingAndDistanceAgreeWithTheRowsOfADayWithParkings)
{
    struct Case {
        const char* name;
        std::vector<int> states; // of the entries, 16 minutes a trip and 13 a parking or stop
    };
    const Case cases[] = {
        {"trips and parkings in turn all day", {1, 0}},
        {"a stop between each trip and parking", {1, 2, 0}},
        {"parkings only", {0}},
    };
    for (const auto& c : cases) {
        HistoryModel model;
        model.id = static_cast<std::uint64_t>(midnight);
        model.trips.emplace();
        double at = midnight + 60;
        for (std::size_t i = 0; at + 16 * 60 < midnight + 86340; ++i) {
            const int state = c.states[i % c.states.size()];
            const double length = state == 1 ? 16 * 60 : 13 * 60;
            model.trips->push_back(trip(at, at + length, state, state == 1 ? 5000 : 0));
            at += length;
        }
        model.tripsInDay = model.trips;
        const auto day = context(tenDaysOn);
        const auto rows = EventFormatter::formatEvents(model, midnight, midnight + 86399, day);
        ASSERT_TRUE(rows) << c.name;
        double driven = 0;
        double distance = 0;
        for (const auto& row : *rows)
            if (const auto* shown = row.as<HistoryModel::Trip>(); shown && shown->state == TripState::trip) {
                driven += shown->to.t - shown->from.t;
                distance += static_cast<double>(shown->distance) / 1000;
            }
        EXPECT_EQ(DayTotals::totalTripDuration(model, day), driven) << c.name;
        EXPECT_DOUBLE_EQ(DayTotals::totalTripDistance(model, day), distance) << c.name;
        const double parking = DayTotals::totalParkingDuration(model, day);
        EXPECT_GE(parking, 86400 - driven) << c.name;
        EXPECT_LT(parking, 86400 - driven + 60) << c.name;
    }
}
