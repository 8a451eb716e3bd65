/*
 * Feeds prepared replies to the FollowUpHandlers functions, which write the results of later
 * requests into a HistoryModel that already exists. Speeding segments arrive as trips, are
 * filtered by duration and start, and are then attached to the trips they overlap or kept in a
 * list of their own. The remaining tests cover replacing trips, adding the next day's ignition and
 * first trip, and what a failed or empty reply leaves behind. Each handler changes the model
 * passed to it, so later steps of a test build on earlier ones.
 */
#include "History/FollowUpHandlers.hpp"
#include "HistoryFixtures.hpp"

#include <gtest/gtest.h>

using namespace fleet;
using namespace fleet::test;

namespace {

// Passed along with a reply that has data, to show that the error wins and the data is ignored.
const auto failure = std::optional(NetworkServiceError::of(NetworkServiceError::Kind::networkError));

// The trip list is present even when it is empty, so callers can append to model.trips without
// checking it.
HistoryModel withTrips(std::vector<HistoryModel::Trip> trips)
{
    HistoryModel model;
    model.trips = std::move(trips);
    return model;
}

// Speeding segments come in the shape of trips. The speeds 120 and 70 differ from the fixture's 80
// and 0, so a speeding's figures can be traced to its segment.
HistoryModel segments(std::vector<std::pair<double, double>> times)
{
    HistoryModel reply;
    reply.trips.emplace();
    for (auto [from, to] : times) {
        auto segment = trip(from, to);
        segment.max_speed = 120;
        segment.curr_speed = 70;
        reply.trips->push_back(segment);
    }
    return reply;
}

// Absent and empty lists both come out empty here, so tests that care about the difference check
// has_value separately.
std::vector<std::pair<double, double>> times(const std::optional<std::vector<HistoryModel::Speeding>>& list)
{
    std::vector<std::pair<double, double>> result;
    if (list)
        for (const auto& s : *list)
            result.emplace_back(s.from.t, s.to.t);
    return result;
}

using Times = std::vector<std::pair<double, double>>;

} // namespace

TEST(FollowUpHandlers, SpeedingsGoToTheTripsTheyOverlap)
{
    // `attached` has one list per trip in trip order. `alone` is what must be in the model's own
    // speeding list, and an absent value means that list must be absent too.
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> trips;
        std::vector<std::pair<double, double>> segments;
        std::vector<Times> attached;
        std::optional<Times> alone;
    };
    // In the second row the segment 900 to 3500 overlaps both trips but starts before 1000, so it
    // is lost completely. In the fourth, 1900 to 2200 overlaps 1000 to 2000 and 2100 to 3000 and
    // is attached to both, while 5000 to 5100 meets neither.
    const Case cases[] = {
        {"59.9 s is dropped, 60 s kept", {{1000, 5000}}, {{1100, 1159.9}, {1200, 1260}}, {{{1200, 1260}}}, {}},
        {"a segment before the first trip is dropped", {{1000, 2000}, {3000, 4000}}, {{900, 3500}}, {{}, {}}, {}},
        {"touching at one second is attached", {{1000, 2000}}, {{2000, 2100}}, {{{2000, 2100}}}, {}},
        {"one across two trips; the other stands alone",
         {{1000, 2000}, {2100, 3000}},
         {{1900, 2200}, {5000, 5100}},
         {{{1900, 2200}}, {{1900, 2200}}},
         Times{{5000, 5100}}},
        {"two, each in one trip",
         {{1000, 2000}, {3000, 4000}},
         {{1100, 1200}, {3100, 3200}},
         {{{1100, 1200}}, {{3100, 3200}}},
         {}},
        {"three, one outside every trip",
         {{1000, 2000}, {3000, 4000}},
         {{1100, 1200}, {2300, 2400}, {3100, 3200}},
         {{{1100, 1200}}, {{3100, 3200}}},
         Times{{2300, 2400}}},
        {"no trips: nothing dropped for starting early, nothing attached", {}, {{100, 200}}, {}, Times{{100, 200}}},
    };
    for (const auto& c : cases) {
        auto model = withTrips({});
        for (auto [from, to] : c.trips) {
            auto t = trip(from, to);
            // Each trip starts with an old speeding, so the test fails if the handler appends to
            // the list or leaves it alone when nothing overlaps.
            t.speedings = std::vector{FollowUpHandlers::speeding(trip(1, 2), 1)};
            model.trips->push_back(t);
        }
        // The 60 is the shortest duration kept, in seconds: 1100 to 1159.9 falls short, 1200 to
        // 1260 just reaches it.
        FollowUpHandlers::applySpeedings({segments(c.segments)}, std::nullopt, 90, model, 60, context(0));
        ASSERT_EQ(model.trips->size(), c.attached.size()) << c.name;
        for (std::size_t i = 0; i < c.attached.size(); ++i) {
            ASSERT_TRUE(model.trips->at(i).speedings) << c.name << ": an empty list, not an absent one";
            EXPECT_EQ(times(model.trips->at(i).speedings), c.attached[i]) << c.name << " trip " << i;
        }
        EXPECT_EQ(model.speedings.has_value(), c.alone.has_value()) << c.name;
        if (c.alone) {
            EXPECT_EQ(times(model.speedings), *c.alone) << c.name;
        }
    }
}

TEST(FollowUpHandlers, ASpeedingKeepsTheUnconvertedLimitAndTheSegmentsFigures)
{
    // The segment's curr_speed becomes the speeding's last_speed, and the texts are bare numbers
    // without a unit.
    auto segment = segments({{10, 100}}).trips->front();
    segment.track = "packed";
    const auto s = FollowUpHandlers::speeding(segment, 50);
    EXPECT_EQ(s.limit, 50);
    EXPECT_EQ(s.format.limit, "50");
    EXPECT_EQ(s.max_speed, 120);
    EXPECT_EQ(s.format.max_speed, "120");
    EXPECT_EQ(s.last_speed, 70);
    EXPECT_EQ(s.format.last_speed, "70");
    EXPECT_EQ(s.track, "packed");
    EXPECT_EQ(s.from.t, 10);
}

TEST(FollowUpHandlers, SpeedingsCompareInServerLocalTime)
{
    // The trip ends at 10:00:00 local, daylight-saving time; the segment starts at 10:00:00
    // local, standard time, an hour later in Unix time.
    auto ctx = context(0);
    // The trip's end gains an hour, 2000 + 3600 = 5600, and the segment's start at 5600 gains
    // nothing, so the two touch. In plain Unix time they lie 3600 seconds apart and nothing would
    // be attached.
    ctx.dst = std::make_shared<FixedDst>(0, 2000);
    auto model = withTrips({trip(1000, 2000)});
    FollowUpHandlers::applySpeedings({segments({{5600, 5700}})}, std::nullopt, 90, model, 60, ctx);
    EXPECT_EQ(times(model.trips->front().speedings), (Times{{5600, 5700}}));
}

TEST(FollowUpHandlers, TripDetailsNextDayAndDayTrips)
{
    auto model = withTrips({trip(1, 2)});
    model.ignition = std::vector{ignition(1, 5, 6)};
    model.firstTripOfNextDay = trip(90, 95);

    // The middle reply has no trip list and adds nothing, so the outer two give 2 trips in place
    // of the original one.
    FollowUpHandlers::applyTripDetails({segments({{10, 20}}), HistoryModel{}, segments({{30, 40}})}, std::nullopt,
                                       model);
    EXPECT_EQ(model.trips->size(), 2u) << "replaced, not merged";
    FollowUpHandlers::applyTripDetails({segments({{50, 60}})}, failure, model);
    EXPECT_EQ(model.trips->size(), 2u) << "a failed reply changes nothing";

    // Ignition records are added to those of the day, while the first trip of the next day is set
    // anew by each successful reply. The failed call must do neither, which is why the count is 2
    // after the second call.
    HistoryModel next;
    next.ignition = std::vector{ignition(2, 100, 200)};
    next.trips.emplace();
    FollowUpHandlers::applyNextDayDetails(next, failure, model);
    EXPECT_TRUE(model.firstTripOfNextDay);
    FollowUpHandlers::applyNextDayDetails(next, std::nullopt, model);
    EXPECT_EQ(model.ignition->size(), 2u);
    EXPECT_FALSE(model.firstTripOfNextDay) << "an empty trip list leaves no first trip";
    next.trips = std::vector{trip(100, 150), trip(160, 170)};
    FollowUpHandlers::applyNextDayDetails(next, std::nullopt, model);
    EXPECT_EQ(model.firstTripOfNextDay->from.t, 100);

    // With neither reply nor error the ignition list is still created, so later code finds an
    // empty list instead of an absent one.
    HistoryModel noIgnition;
    FollowUpHandlers::applyNextDayDetails(std::nullopt, std::nullopt, noIgnition);
    ASSERT_TRUE(noIgnition.ignition) << "made present";
    EXPECT_TRUE(noIgnition.ignition->empty());

    // No replies and no error count as a finished request: the list becomes present and empty.
    FollowUpHandlers::applyDayTrips({}, std::nullopt, model);
    ASSERT_TRUE(model.tripsInDay);
    EXPECT_TRUE(model.tripsInDay->empty());
}
