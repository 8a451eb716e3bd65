#include "Base/Json.hpp"
#include "Platform/DispatchGroup.hpp"
#include "Platform/SerialQueue.hpp"

#include <benchmark/benchmark.h>

using namespace fleet;

// The cost of handing work to a serial queue and waiting for all of it.
static void BM_SerialQueueThroughput(benchmark::State& state)
{
    SerialQueue queue("bench.serial");
    const auto tasks = state.range(0);
    for (auto _ : state) {
        DispatchGroup group;
        for (int64_t i = 0; i < tasks; ++i) {
            group.enter();
            queue.async([&] { group.leave(); });
        }
        group.wait(std::chrono::seconds(30));
    }
    state.SetItemsProcessed(state.iterations() * tasks);
}
BENCHMARK(BM_SerialQueueThroughput)->Arg(1000)->Arg(10000);

// Exact reading of an item's numbers, the hot path of every server update.
static void BM_ExactJsonReads(benchmark::State& state)
{
    Json item = {{"id", 12345}, {"uacl", -1}, {"pos", {{"x", 27.5}, {"y", 53.9}, {"s", 60}, {"c", 90.0}}}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(json::read(item, "id", json::int64));
        benchmark::DoNotOptimize(json::read(item["pos"], "x", json::number));
        benchmark::DoNotOptimize(json::read(item["pos"], "c", json::int32));
    }
}
BENCHMARK(BM_ExactJsonReads);
