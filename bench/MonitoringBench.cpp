#include "BenchFolder.hpp"
#include "BenchUnitData.hpp"
#include "Monitoring/MonitoringRequests.hpp"
#include "Network/ItemUpdate.hpp"
#include "Storage/DataStorage.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <future>

#include <time.h>

namespace fleet {
namespace {

constexpr std::int64_t fleetSize = 10000;

// One unit's event of a poll: a new position, the last message, a dozen sensors and
// parameters, and the counters.
Json unitEvent(std::int64_t id, int round)
{
    Json data = bench::unitPollData(id, round);
    data["cneh"] = 300.25 + round;
    data["cnkb"] = 4096 + round;
    return {{"i", id}, {"t", "u"}, {"d", std::move(data)}};
}

std::string pollReplyBytes(int round)
{
    Json events = Json::array();
    for (std::int64_t id = 1; id <= fleetSize; ++id)
        events.push_back(unitEvent(id, round));
    return Json{{"tm", 1700000000 + round}, {"events", std::move(events)}}.dump();
}

std::shared_ptr<DataStorage> makeFleetStore()
{
    const auto folder = bench::storeFolder("monitoring-poll");
    auto storage = DataStorage::create(folder);
    storage->setClassCodeMap([] { return std::map<std::int64_t, ItemTypes>{{1, ItemTypes::unit}}; });
    std::vector<ItemUpdate> items;
    for (std::int64_t id = 1; id <= fleetSize; ++id) {
        Json data = unitEvent(id, 0)["d"];
        data["nm"] = "Unit " + std::to_string(id);
        data["cls"] = 1;
        items.push_back({id, std::move(data)});
    }
    std::promise<bool> done;
    storage->applyItemUpdates(std::move(items), [&](bool committed) { done.set_value(committed); });
    done.get_future().get();
    return storage;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The processor time of the calling thread, which a loaded machine does not inflate the way
// it does wall time.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One poll cycle of a 10,000-unit fleet, from the reply bytes to the committed write and the
// change set it gave an observation of every unit, against the bare parse of the same bytes,
// both timed in each iteration; "ratio" is the cycle over the parse.
void PollCycleOfTenThousandUnits(benchmark::State& state)
{
    auto storage = makeFleetStore();
    std::mutex mutex;
    std::condition_variable changed;
    int changeSets = 0;
    DataStorageUpdateToken token;
    std::promise<void> registered;
    storage->observeCollection<std::int64_t>(
        "RlmUnit", Query{}, [](const Object& object, const Store&) { return object["id"].get<std::int64_t>(); },
        [&](const QueryCollectionChange<std::int64_t>&) {
            std::lock_guard lock(mutex);
            ++changeSets;
            changed.notify_all();
        },
        [&](DataStorageUpdateToken given) {
            token = std::move(given);
            registered.set_value();
        });
    registered.get_future().get();
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return changeSets == 1; });
    }

    double parseSeconds = 0, cycleSeconds = 0, readSeconds = 0, parseCpu = 0, readCpu = 0;
    int round = 0;
    for (auto _ : state) {
        const std::string bytes = pollReplyBytes(++round);

        double cpu = threadSeconds();
        auto start = std::chrono::steady_clock::now();
        Json tree = Json::parse(bytes);
        benchmark::DoNotOptimize(tree);
        const double parse = secondsSince(start);
        parseCpu += threadSeconds() - cpu;
        // Freed after the parse's clock stopped: the baseline is the parse alone.
        tree = Json();

        int expected = 0;
        {
            std::lock_guard lock(mutex);
            expected = changeSets + 1;
        }
        cpu = threadSeconds();
        start = std::chrono::steady_clock::now();
        std::promise<bool> written;
        // As the performer hands the poll's reply over: its bytes.
        handleEventPollBytes(bytes, [&](auto result) {
            readSeconds += secondsSince(start);
            readCpu += threadSeconds() - cpu;
            if (!result.isSuccess())
                return written.set_value(false);
            storage->applyEventUpdates(std::move(result.value().events),
                                       [&](bool committed) { written.set_value(committed); });
        });
        if (!written.get_future().get())
            state.SkipWithError("the poll's write was not committed");
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return changeSets >= expected; });
        }
        const double cycle = secondsSince(start);

        parseSeconds += parse;
        cycleSeconds += cycle;
        state.SetIterationTime(cycle);
    }
    state.counters["parse_ms"] = benchmark::Counter(parseSeconds * 1000 / state.iterations());
    state.counters["cycle_ms"] = benchmark::Counter(cycleSeconds * 1000 / state.iterations());
    // Of the cycle: the reply read into events, before the store's part.
    state.counters["read_ms"] = benchmark::Counter(readSeconds * 1000 / state.iterations());
    state.counters["ratio"] = benchmark::Counter(cycleSeconds / parseSeconds);
    // The reading part by processor time, over the parse.
    state.counters["read_cpu_ratio"] = benchmark::Counter(readCpu / parseCpu);
    state.SetItemsProcessed(state.iterations() * fleetSize);
    DataStorage::resultThread()->sync([&] { token.reset(); });
}
BENCHMARK(PollCycleOfTenThousandUnits)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
} // namespace fleet
