// The units list data at fleet size (10,000 units), each figure in one run so their ratios
// hold: the name order with names folded once against folding at every comparison, the
// search term over every name, and the list's whole road from a store write through the live
// fleet to the ordered list the presenter receives.

#include "Monitoring/LiveFleet.hpp"
#include "Monitoring/MonitoredListsProvider.hpp"
#include "Network/ItemUpdate.hpp"
#include "Platform/ManualQueue.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/StoredItemQueries.hpp"
#include "Storage/StoredNameOrder.hpp"
#include "Units/UnitsList/UnitsListInteractor.hpp"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <random>
#include <unistd.h>

namespace fleet {
namespace {

// Each benchmark works on the same synthetic fleet, whose size and names come from `fleetSize` and
// `nameOf`. The sorting and search benchmarks run on plain vectors in memory. The last one seeds a
// store on disk, attaches the live fleet and the interactor to it, and then times a write until
// its list comes back. `commit` waits for the store's callback and `CountingOutput` pumps the main
// queue, so a single bench thread drives the whole road.
constexpr int fleetSize = 10000;

// The kind repeats every 8 and the number every 5000, a multiple of 8, so units 5000 apart share a
// name: i = 1 and i = 5001 both give "truck 2919". A fleet of 10,000 therefore holds every name
// twice, and the order has to fall back on the ids.
std::string nameOf(int i)
{
    static const char* kinds[] = {"Truck", "truck", "Van", "Ábaco", "Bus", "Tractor", "Грузовик", "Car"};
    return std::string(kinds[i % 8]) + " " + std::to_string((i * 7919) % 5000);
}

std::vector<Unit> fleetUnits()
{
    std::vector<Unit> units;
    units.reserve(fleetSize);
    for (int i = 0; i < fleetSize; ++i) {
        Unit unit(i + 1);
        unit.name = nameOf(i);
        units.push_back(std::move(unit));
    }
    // The fixed seed gives both sorting benchmarks the same shuffled input, so their times can be
    // compared.
    std::shuffle(units.begin(), units.end(), std::mt19937(42));
    return units;
}

void BM_SortUnitsByName(benchmark::State& state)
{
    const auto units = fleetUnits();
    for (auto _ : state) {
        // Sorting works in place, so each iteration needs a fresh unsorted copy. The copy is timed
        // here and in the folding variant alike.
        auto sorted = units;
        sortUnitsByName(sorted);
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_SortUnitsByName)->Unit(benchmark::kMillisecond);

// The same order with each name folded at every comparison.
void BM_SortUnitsFoldingEachComparison(benchmark::State& state)
{
    const auto units = fleetUnits();
    for (auto _ : state) {
        auto sorted = units;
        std::sort(sorted.begin(), sorted.end(),
                  [](const Unit& a, const Unit& b) { return storedNameOrder(a.name, a.id, b.name, b.id); });
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_SortUnitsFoldingEachComparison)->Unit(benchmark::kMillisecond);

void BM_SearchTermOverEveryName(benchmark::State& state)
{
    const auto units = fleetUnits();
    for (auto _ : state) {
        // "abac" occurs only in the "Ábaco" names, one in eight, so a match needs both case and
        // accent folded. Building the term is part of the measured time.
        const NameSearchTerm term("abac");
        std::size_t found = 0;
        for (const auto& unit : units)
            found += term.matches(unit.name);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_SearchTermOverEveryName)->Unit(benchmark::kMillisecond);

// Monitoring that subscribes every unit and does nothing else.
class AllUnits final : public MonitoredListsProvider {
public:
    std::optional<MonitoringListType> type() const override { return MonitoringListType::units; }
    void setType(MonitoringListType) override {}
    std::optional<User> user() const override { return std::nullopt; }
    // The ids run from 1 to `fleetSize`, the same `i + 1` ids the poll benchmark writes to its
    // store.
    std::set<std::int64_t> monitoredUnitIds() const override
    {
        std::set<std::int64_t> ids;
        for (int i = 1; i <= fleetSize; ++i)
            ids.insert(i);
        return ids;
    }
    std::set<std::int64_t> monitoredGroupIds() const override { return {}; }
    void switchListType(MonitoringListType, std::function<void()> completion) override { completion(); }
    void setMonitoredItems(std::set<std::int64_t>, std::set<std::int64_t>, std::function<void()> completion) override
    {
        completion();
    }
    // The observers are dropped and an empty token returned, because this selection stays the same
    // for the whole run.
    ObservationToken observeUnitsList(std::function<void(const std::vector<std::int64_t>&)>) override { return {}; }
    ObservationToken observeGroupsList(std::function<void(const std::vector<std::int64_t>&)>) override { return {}; }
    ObservationToken observeStopMonitoring(std::function<void()>) override { return {}; }
};

// Hears the lists on the main queue, which the bench's thread pumps.
class CountingOutput final : public UnitsListInteractorOutput {
public:
    void unitsDidNotChange() override {}
    void didLoad(UnitRows rows) override
    {
        ++loads;
        last = rows->size();
    }
    // Pumps the main queue until a delivery after the `seen`-th one.
    void waitAfter(ManualQueue& main, int seen)
    {
        // `loads` is compared with a count the caller took earlier, so a delivery already pumped
        // before that count cannot end the wait.
        main.pumpUntil([&] { return loads > seen; }, std::chrono::minutes(1));
    }
    int loads = 0;
    std::size_t last = 0;
};

// Blocks until the store has called back, which makes the asynchronous write a step in sequence.
void commit(DataStorage& storage, std::vector<ItemUpdate> updates)
{
    std::mutex mutex;
    std::condition_variable done;
    bool committed = false;
    storage.applyItemUpdates(std::move(updates), [&](bool) {
        std::lock_guard lock(mutex);
        committed = true;
        // Notified with the lock still held: the mutex and the condition are locals of the waiting
        // call, which cannot return and destroy them before this block ends.
        done.notify_all();
    });
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return committed; });
}

// A poll that moved every unit, from its write to the ordered list in the presenter.
void BM_PollToOrderedList(benchmark::State& state)
{
    // The process id keeps runs going on at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("fleet-units-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    auto storage = DataStorage::create(folder);
    storage->setClassCodeMap([] { return std::map<std::int64_t, ItemTypes>{{1, ItemTypes::unit}}; });
    std::vector<ItemUpdate> units;
    for (int i = 0; i < fleetSize; ++i)
        units.push_back(
            {i + 1, Json{{"nm", nameOf(i)}, {"cls", 1}, {"pos", {{"x", 27.0}, {"y", 53.9}, {"t", 1700000000}}}}});
    commit(*storage, units);
    auto output = std::make_shared<CountingOutput>();
    auto main = std::make_shared<ManualQueue>();
    auto lists = std::make_shared<AllUnits>();
    auto fleet = LiveFleet::make({lists, storage, main});
    auto interactor = UnitsListInteractor::make(lists, fleet, main, {});
    interactor->output = output;
    interactor->loadUnits("");
    // The first full load is taken here, before the timed loop, so it does not count as a poll.
    output->waitAfter(*main, 0);
    int round = 1;
    for (auto _ : state) {
        // Building 10,000 JSON updates is kept out of the measured time.
        state.PauseTiming();
        std::vector<ItemUpdate> moved;
        moved.reserve(fleetSize);
        // Only the position is sent, and `round` makes it differ from the last one: round 1 gives
        // x = 27.00001 and t = 1700000001. Names stay as seeded.
        for (int i = 0; i < fleetSize; ++i)
            moved.push_back(
                {i + 1, Json{{"pos", {{"x", 27.0 + round * 1e-5}, {"y", 53.9}, {"t", 1700000000 + round}}}}});
        ++round;
        const int seen = output->loads;
        state.ResumeTiming();
        commit(*storage, std::move(moved));
        output->waitAfter(*main, seen);
    }
    state.counters["units"] = static_cast<double>(output->last);
    // The store's users are let go before the store, and the folder is deleted last, once these
    // handles are gone.
    interactor.reset();
    fleet.reset();
    storage.reset();
    std::filesystem::remove_all(folder);
}
// A fixed count spares the library its trial runs, each of which would seed a whole store again.
BENCHMARK(BM_PollToOrderedList)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace fleet
