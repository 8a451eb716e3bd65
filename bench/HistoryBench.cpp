/*
 * Times how fast a synthetic day reply becomes a history model and how fast that model is then
 * formatted and totalled. busyDayReply builds the same nested JSON for a given trip count, and
 * each benchmark makes its input once, before the timed loop. Two benchmarks decode the reply, one
 * through parseDayHistory and one through flattened tables dumped to text and read back, so their
 * figures can be set side by side. The third decodes outside the loop and times only formatting
 * and totals. Throughput is counted in trips.
 */
#include "History/DayTotals.hpp"
#include "History/EventFormatter.hpp"
#include "History/HistoryReplies.hpp"

#include <benchmark/benchmark.h>

using namespace fleet;

namespace {

// A multiple of 86400, so the day starts at midnight UTC. The decode benchmarks repeat the same
// value as an integer id.
constexpr double day = 1700006400;

Json point(double t)
{
    return {{"t", t}, {"x", 27.5 + t * 1e-7}, {"y", 53.9}};
}

// A busy day as the server sends it: `trips` trips with a parking between each two, two
// ignition sensors, fuel events and speedings.
Json busyDayReply(int trips)
{
    Json tripTable = Json::array();
    Json ignitionA = Json::array();
    Json ignitionB = Json::array();
    Json fuel = Json::array();
    const double step = 86400.0 / trips;
    for (int i = 0; i < trips; ++i) {
        // With 100 trips a step is 864 s and a trip lasts 794 s, leaving a 70 s gap. With 1000
        // trips a step is 86.4 s, a trip 17.28 s and the gap 69.12 s.
        const double from = day + i * step;
        // Gaps of at least 66 s, so every gap is a parking with its ignition total.
        const double to = from + (step > 140 ? step - 70 : step * 0.2);
        tripTable.push_back({{"altitude", 120},
                             {"avg_speed", 40},
                             {"course", 90},
                             {"curr_speed", 0},
                             {"distance", 1500},
                             {"f", 0},
                             {"format", {{"avg_speed", "40 km/h"}, {"distance", "1.5 km"}}},
                             {"track", std::string(200, 'a')},
                             {"to", point(to)},
                             {"from", point(from)},
                             {"state", 1},
                             {"m", 0},
                             {"max_speed", 80},
                             {"odometer", 12345 + i}});
        // The first sensor runs 30 s past each end of the trip, so its intervals overlap the
        // parkings but stay apart from each other: a 70 s gap still leaves 10 s between them. The
        // second sensor matches the trip exactly.
        ignitionA.push_back({{"to", point(to + 30)}, {"from", point(from - 30)}, {"hours", 0.1}, {"state", 1}});
        ignitionB.push_back({{"to", point(to)}, {"from", point(from)}, {"hours", 0.1}, {"state", 1}});
        if (i % 5 == 0)
            fuel.push_back({{"f", 0},
                            {"filled", 20.5},
                            {"format", {{"filled", "20.5 l"}, {"theft", "0 l"}, {"value", "50 l"}}},
                            {"to", point(to)},
                            {"from", point(to)},
                            {"m", 0},
                            {"timeDiff", to + 10},
                            {"value", 50}});
    }
    return {
        {"selector",
         {{"trips", {{"0", tripTable}}}, {"lls", {{"3", fuel}}}, {"ignition", {{"1", ignitionA}, {"2", ignitionB}}}}}};
}

// BM_DecodeDayReplyThroughText indexes a const reply with these names, so each must be a key that
// busyDayReply writes under the selector.
const std::vector<std::string> detectors{"trips", "lls", "ignition"};

HistoryContext busyContext()
{
    HistoryContext context;
    context.serverTime = day + 10 * 86400;
    context.gmtOffset = 10800;
    return context;
}

} // namespace

// The day reply re-packed and decoded as it stands.
static void BM_DecodeDayReply(benchmark::State& state)
{
    const auto reply = NetworkResult::success(busyDayReply(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(HistoryReplies::parseDayHistory(reply, detectors, 1700006400));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodeDayReply)->Arg(100)->Arg(1000);

// The same with the re-packed object written out as text and read back first, the round
// trip the readers skip.
static void BM_DecodeDayReplyThroughText(benchmark::State& state)
{
    const Json reply = busyDayReply(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Json object = {{"id", 1700006400}};
        for (const auto& name : detectors)
            object[name] = HistoryReplies::flatten(reply["selector"][name]);
        // The dumped string is a temporary that lives until the end of this statement, which
        // covers the whole decode.
        benchmark::DoNotOptimize(HistoryModel::decode(std::string_view(object.dump())));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodeDayReplyThroughText)->Arg(100)->Arg(1000);

// The formatter and the totals on a decoded busy day.
static void BM_FormatDay(benchmark::State& state)
{
    auto model = HistoryReplies::parseDayHistory(NetworkResult::success(busyDayReply(static_cast<int>(state.range(0)))),
                                                 detectors, static_cast<std::uint64_t>(day))
                     .value();
    // Every generated trip starts and ends inside the day, so the full list can stand as the day's
    // trips without clipping.
    model.tripsInDay = model.trips;
    const auto context = busyContext();
    for (auto _ : state) {
        benchmark::DoNotOptimize(EventFormatter::formatEvents(model, day, day + 86399, context));
        benchmark::DoNotOptimize(DayTotals::totalIgnitionsDurations(model, context));
        benchmark::DoNotOptimize(DayTotals::totalParkingDuration(model, context));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FormatDay)->Arg(100)->Arg(1000);
