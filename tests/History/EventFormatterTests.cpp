#include "BuildPaths.hpp"
#include "History/EventFormatter.hpp"
#include "HistoryFixtures.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace fleet;
using namespace fleet::test;
using Model = HistoryModel;

namespace {

constexpr double day = 1700006400; // a midnight, 2023-11-15 UTC
constexpr double pastNow = day + 10 * 86400;

std::string kindName(const EventProtocol& event)
{
    if (const auto* trip = event.as<Model::Trip>())
        return trip->state == TripState::parking ? "parking" : trip->state == TripState::trip ? "trip" : "stop";
    if (event.as<Model::Lls>())
        return "fuel";
    if (event.as<Model::Speeding>())
        return "speeding";
    if (event.as<Model::NotificationEvent>())
        return "notification";
    if (event.as<Model::Ignition>())
        return "ignition";
    return "other";
}

// The rows of a formatted day as the golden files write them.
Json rows(const std::optional<std::vector<EventProtocol>>& events)
{
    if (!events)
        return nullptr;
    Json list = Json::array();
    for (const auto& event : *events) {
        const auto from = event.from();
        const auto to = event.to();
        Json row = {{"kind", kindName(event)}, {"from", {from.t, from.x, from.y}}, {"to", {to.t, to.x, to.y}}};
        if (const auto* trip = event.as<Model::Trip>()) {
            row["isShowDuration"] = trip->isShowDuration;
            if (trip->ignition)
                row["ignition"] = {{"sensor", trip->ignition->sensorId}, {"seconds", trip->ignition->hours}};
        }
        list.push_back(row);
    }
    return list;
}

struct Day {
    Model model;
    HistoryContext context = test::context(pastNow);

    Day() { model.id = static_cast<std::uint64_t>(day); }
    Day& trips(std::vector<Model::Trip> list)
    {
        model.trips = std::move(list);
        return *this;
    }
    Json format() const { return rows(EventFormatter::formatEvents(model, day, day + 86399, context)); }
};

Json row(const char* kind, double from, double to)
{
    return {{"kind", kind}, {"from", from}, {"to", to}};
}

// Only kinds and times, for the tables.
Json shape(const Json& rows)
{
    if (rows.is_null())
        return rows;
    Json list = Json::array();
    for (const auto& r : rows)
        list.push_back(row(r["kind"].get<std::string>().c_str(), r["from"][0], r["to"][0]));
    return list;
}

Model::Trip tripAt(double from, double to, double x = 27.5, double y = 53.9)
{
    auto t = trip(from, to);
    t.from.x = t.to.x = x;
    t.from.y = t.to.y = y;
    return t;
}

} // namespace

TEST(EventFormatter, ParkingsAtTheEdgesAndInTheGaps)
{
    struct Case {
        const char* name;
        Day input;
        Json expected;
    };
    auto withPrevious = [](double previousEnd, double first) {
        Day d;
        d.trips({tripAt(first, first + 1000)});
        d.model.lastTripOfPreviousDay = tripAt(previousEnd - 500, previousEnd);
        d.model.firstTripOfNextDay = tripAt(first + 1000, first + 2000);
        return d;
    };
    auto withNext = [](double lastEnd, double next) {
        Day d;
        d.trips({tripAt(day + 100, lastEnd)});
        d.model.lastTripOfPreviousDay = tripAt(day - 500, day + 100);
        d.model.firstTripOfNextDay = tripAt(next, next + 1000);
        return d;
    };
    auto gap = [](double seconds) {
        Day d;
        d.trips({tripAt(day + 1000, day + 2000), tripAt(day + 2000 + seconds, day + 3000 + seconds)});
        d.model.lastTripOfPreviousDay = tripAt(day - 500, day + 1000);
        d.model.firstTripOfNextDay = tripAt(day + 3000 + seconds, day + 4000 + seconds);
        return d;
    };
    Case cases[] = {
        {"a leading parking of exactly 60 s is not made",
         withPrevious(day + 1000, day + 1060),
         {row("trip", day + 1060, day + 2060)}},
        {"a leading parking of 61 s is",
         withPrevious(day + 1000, day + 1061),
         {row("parking", day + 1000, day + 1061), row("trip", day + 1061, day + 2061)}},
        {"a trailing parking of exactly 60 s is not made",
         withNext(day + 5000, day + 5060),
         {row("trip", day + 100, day + 5000)}},
        {"a trailing parking of 61 s is",
         withNext(day + 5000, day + 5061),
         {row("trip", day + 100, day + 5000), row("parking", day + 5000, day + 5061)}},
        {"a gap of exactly 60 s makes a parking",
         gap(60),
         {row("trip", day + 1000, day + 2000), row("parking", day + 2000, day + 2060),
          row("trip", day + 2060, day + 3060)}},
        {"a gap of 59 s does not", gap(59), {row("trip", day + 1000, day + 2000), row("trip", day + 2059, day + 3059)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shape(c.input.format()), c.expected) << c.name << "\n" << c.input.format().dump();
}

TEST(EventFormatter, SubstitutesForMissingNeighbours)
{
    Day d;
    d.trips({tripAt(day + 3600, day + 7200, 5, 6)});
    const auto rows = d.format();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["from"], (Json{day - 1, 5, 6})) << "from − 1 with the first trip's coordinates";
    EXPECT_EQ(rows[0]["isShowDuration"], false);
    EXPECT_EQ(rows[2]["from"], (Json{day + 7200, 5, 6}));
    EXPECT_EQ(rows[2]["to"], (Json{day + 86400, 0, 0})) << "to + 1";
    EXPECT_EQ(rows[2]["isShowDuration"], false);

    d.context = context(day + 50000);
    EXPECT_EQ(d.format()[2]["to"][0], day + 86400) << "today, but the last event ends on the day";
    d.trips({tripAt(day + 3600, day + 90000)});
    EXPECT_EQ(shape(d.format()), (Json{row("parking", day - 1, day + 3600), row("trip", day + 3600, day + 90000)}))
        << "a final trip that ends on another day gets no trailing parking";
}

TEST(EventFormatter, TheDaysOddShapes)
{
    Day empty;
    EXPECT_TRUE(empty.format().is_null()) << "no event at all gives nothing";

    Day reversedOnly;
    reversedOnly.model.speedings =
        decodeOrDie({{"id", 0}, {"speedings", {speedingJson(day + 500, day + 400)}}}).speedings;
    EXPECT_EQ(reversedOnly.format(), Json::array()) << "every event dropped gives an empty list";

    Day notifications;
    notifications.model.notificationEvents = std::vector<Model::NotificationEvent>{{day + 100, "speed"}};
    notifications.model.ignition = std::vector{ignition(3, day + 50, day + 60), ignition(3, day - 900, day - 800)};
    EXPECT_EQ(shape(notifications.format()),
              (Json{row("ignition", day + 50, day + 60), row("notification", day + 100, day + 100)}))
        << "notifications with the day's ignition intervals, no parking";

    Day inside;
    inside.trips({tripAt(day - 600, day + 600), tripAt(day + 5000, day + 6000)});
    inside.model.firstTripOfNextDay = tripAt(day + 6000, day + 7000);
    EXPECT_EQ(shape(inside.format()).front(), row("trip", day - 600, day + 600))
        << "a day that starts inside an event has no leading parking";

    Day live;
    live.trips({tripAt(day + 1000, day + 2000)});
    live.model.lastTripOfPreviousDay = tripAt(day, day + 1000);
    live.model.lastTrip = tripAt(day + 1000, day + 2000);
    live.model.ignition = std::vector{ignition(1, day + 80000, day + 90000)};
    EXPECT_EQ(shape(live.format()), (Json{row("trip", day + 1000, day + 2000)}))
        << "the trip in progress, listed once, with no trailing parking and no crossing ignition";

    Day crossing;
    crossing.trips({tripAt(day + 1000, day + 2000)});
    crossing.model.lastTripOfPreviousDay = tripAt(day, day + 1000);
    crossing.model.ignition = std::vector{ignition(1, day + 80000, day + 90000)};
    EXPECT_EQ(shape(crossing.format()).back(), row("ignition", day + 80000, day + 90000))
        << "an ignition still on at midnight closes the day";
}

TEST(EventFormatter, ReversedEventsAndTheFirstPoint)
{
    Day d;
    auto reversed = tripAt(day + 3000, day + 2500);
    d.trips({tripAt(day + 1000, day + 2000), reversed, tripAt(day + 4000, day + 5000)});
    d.model.lastTripOfPreviousDay = tripAt(day, day + 1000);
    d.model.firstTripOfNextDay = tripAt(day + 5000, day + 6000);
    const auto rows = shape(d.format());
    // The gap parkings around it sort before it; it then stands between the second one and
    // the next trip.
    EXPECT_EQ(rows, (Json{row("trip", day + 1000, day + 2000), row("parking", day + 2000, day + 3000),
                          row("parking", day + 2500, day + 4000), row("trip", day + 4000, day + 4000),
                          row("trip", day + 4000, day + 5000)}))
        << rows.dump();

    Day first;
    first.trips({tripAt(day + 1000, day + 2000)});
    first.model.speedings = decodeOrDie({{"id", 0}, {"speedings", {speedingJson(day + 500, day + 100)}}}).speedings;
    first.model.firstTripOfNextDay = tripAt(day + 2000, day + 3000);
    first.model.lastTripOfPreviousDay = tripAt(day - 100, day + 1000);
    EXPECT_EQ(shape(first.format()), (Json{row("trip", day + 1000, day + 2000)}))
        << "a reversed first event is dropped";

    Day zero;
    zero.trips({tripAt(day + 1000, day + 2000, 0, 0)});
    zero.model.lastTripOfPreviousDay = tripAt(day - 500, day + 1000, 7, 8);
    zero.model.firstTripOfNextDay = tripAt(day + 2000, day + 3000);
    EXPECT_EQ(zero.format()[0]["from"], (Json{day + 1000, 7, 8})) << "(0, 0) takes the previous day's end point";
}

TEST(EventFormatter, IgnitionTotalTakesTheLowestSensor)
{
    const auto ctx = context(0);
    const std::vector ignitions{ignition(5, 100, 200), ignition(2, 500, 600), ignition(2, 150, 160)};
    const auto total = EventFormatter::ignitionTotal(ignitions, 0, 300, ctx);
    ASSERT_TRUE(total);
    EXPECT_EQ(total->sensorId, 2);
    EXPECT_EQ(total->from.t, 500) << "the first interval of the lowest id";
    EXPECT_EQ(total->hours, 10) << "seconds, not hours";
    EXPECT_FALSE(EventFormatter::ignitionTotal({ignition(5, 100, 200), ignition(2, 500, 600)}, 0, 300, ctx))
        << "sensor 5 was on, but the lowest sensor was not";
    EXPECT_FALSE(EventFormatter::ignitionTotal({}, 0, 300, ctx));
    EXPECT_FALSE(EventFormatter::ignitionTotal({ignition(1, 100, 200)}, 300, 250, ctx))
        << "a turned window counts nothing";
}

// Golden days: each file holds the context, the record and the rows the formatter must give.
// FLEET_UPDATE_GOLDEN=1 writes the rows it gives instead.
class GoldenDay : public testing::TestWithParam<const char*> {};

TEST_P(GoldenDay, FormatsAsRecorded)
{
    const std::string path = (fleet::build::sourceFolder() / "tests" / "History" / "days" / GetParam()).string();
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    Json golden = Json::parse(text.str());
    auto ctx = context(golden["serverTime"].get<double>(), golden["gmtOffset"].get<double>());
    if (golden.contains("dst"))
        ctx.dst = std::make_shared<FixedDst>(golden["dst"][0].get<double>(), golden["dst"][1].get<double>());
    const auto model = decodeOrDie(golden["history"]);
    const double from = golden["from"].get<double>();
    const Json actual = rows(EventFormatter::formatEvents(model, from, from + 86399, ctx));
    if (std::getenv("FLEET_UPDATE_GOLDEN")) {
        golden["events"] = actual;
        std::ofstream(path) << golden.dump(2) << '\n';
        return;
    }
    EXPECT_EQ(actual, golden["events"]) << actual.dump(2);
}

INSTANTIATE_TEST_SUITE_P(Days, GoldenDay,
                         testing::Values("parking-across-midnight.json", "dst-change.json", "notifications-only.json"));
