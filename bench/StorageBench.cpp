/*
 * Measures three costs of the store: applying one poll's item updates to all its units, bringing a
 * one-unit change to an observation of the whole collection, and diffing two row lists with no
 * store involved. The first two fill a store through makeStorage and turn its asynchronous
 * callbacks into blocking waits, so a timed round ends only once the result has arrived.
 */
#include "BenchFolder.hpp"
#include "BenchUnitData.hpp"
#include "Network/ItemUpdate.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/RlmUnit.hpp"
#include "Storage/StoreFile.hpp"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <future>

namespace fleet {
namespace {

// A unit's item data as the server sends it: name, position, a dozen sensors and message
// parameters, counters.
Json unitData(std::int64_t id, int round)
{
    Json data = bench::unitPollData(id, round);
    data.update({{"id", id}, {"nm", "Unit " + std::to_string(id)}, {"cls", 1}, {"uacl", 880239}, {"netconn", 1}});
    return data;
}

std::shared_ptr<DataStorage> makeStorage(const std::string& name, std::int64_t units)
{
    const auto folder = bench::storeFolder(name);
    auto storage = DataStorage::create(folder);
    // Maps the class 1 that unitData writes to units, before the first update is applied.
    storage->setClassCodeMap([] { return std::map<std::int64_t, ItemTypes>{{1, ItemTypes::unit}}; });
    std::vector<ItemUpdate> items;
    for (std::int64_t id = 1; id <= units; ++id)
        items.push_back({id, unitData(id, 0)});
    // The callback refers to this local promise, so the function must wait for it before
    // returning.
    std::promise<bool> done;
    storage->applyItemUpdates(std::move(items), [&](bool committed) { done.set_value(committed); });
    done.get_future().get();
    return storage;
}

// One poll's item data for every unit, applied in one transaction.
void ApplyItemUpdates(benchmark::State& state)
{
    const auto units = state.range(0);
    auto storage = makeStorage("apply-" + std::to_string(units), units);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ItemUpdate> items;
        items.reserve(static_cast<size_t>(units));
        // Round 0 is what makeStorage stored, so the first timed round writes the data of round 1.
        ++round;
        for (std::int64_t id = 1; id <= units; ++id) {
            Json data = unitData(id, round);
            items.push_back(
                {id,
                 Json{{"pos", data["pos"]}, {"lmsg", data["lmsg"]}, {"sens", data["sens"]}, {"prms", data["prms"]}}});
        }
        // A promise can be set only once, so each round needs its own.
        std::promise<bool> done;
        state.ResumeTiming();
        storage->applyItemUpdates(std::move(items), [&](bool committed) { done.set_value(committed); });
        if (!done.get_future().get())
            state.SkipWithError("the write was not committed");
    }
    state.SetItemsProcessed(state.iterations() * units);
}
// The benchmark's thread spends the write waiting on a future, so wall time is what counts here.
BENCHMARK(ApplyItemUpdates)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// From a position update of one unit until an observation of all 10,000 units has its
// update: the query read again, diffed and every unit converted.
void CollectionObservationUpdate(benchmark::State& state)
{
    const std::int64_t units = 10000;
    auto storage = makeStorage("observe", units);
    std::mutex mutex;
    std::condition_variable updated;
    int updates = 0;
    DataStorageUpdateToken token;
    std::promise<void> registered;
    storage->observeCollection<Unit>(
        "RlmUnit", Query().sortedBy("name"), RlmUnit::readUnit, RlmUnit::readMovingState,
        [&](const QueryCollectionChange<Unit>&) {
            std::lock_guard lock(mutex);
            ++updates;
            updated.notify_all();
        },
        [&](DataStorageUpdateToken given) {
            token = std::move(given);
            registered.set_value();
        });
    registered.get_future().get();
    {
        std::unique_lock lock(mutex);
        // The first delivery must be counted before the rounds start, or a round could take it for
        // its own update.
        updated.wait(lock, [&] { return updates == 1; });
    }
    int round = 0;
    for (auto _ : state) {
        ++round;
        // Taken before the write, since the delivery may arrive before the commit is reported.
        int expected = updates + 1;
        std::promise<bool> done;
        // Walks through the units one per round: round 1 changes unit 2, round 9,999 unit 10,000
        // and round 10,000 unit 1.
        storage->applyItemUpdates({{round % units + 1, Json{{"pos", unitData(0, round)["pos"]}}}},
                                  [&](bool committed) { done.set_value(committed); });
        done.get_future().get();
        std::unique_lock lock(mutex);
        updated.wait(lock, [&] { return updates == expected; });
    }
    // The callback refers to the locals above, so the token is released while they still exist.
    DataStorage::resultThread()->sync([&] { token.reset(); });
}
BENCHMARK(CollectionObservationUpdate)->Unit(benchmark::kMillisecond)->UseRealTime();

// The diff alone over 10,000 rows, one of them modified and one moved.
void CollectionDiff(benchmark::State& state)
{
    std::vector<std::pair<std::int64_t, std::size_t>> previous, current;
    for (std::int64_t id = 0; id < 10000; ++id)
        previous.emplace_back(id, static_cast<std::size_t>(id));
    current = previous;
    // Done before the rotation, while index and id still agree: row 500 goes from 500 to 1.
    current[500].second = 1;
    // Moves id 100 to index 8999 and shifts ids 101 to 8999 down by one, so the modified row ends
    // at index 499.
    std::rotate(current.begin() + 100, current.begin() + 101, current.begin() + 9000);
    for (auto _ : state)
        benchmark::DoNotOptimize(diffCollections(previous, current));
}
BENCHMARK(CollectionDiff)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace fleet
