#include "Network/ItemUpdate.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/StoreFile.hpp"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <future>

namespace fleet {
namespace {

// A unit as a poll leaves it: name, position, a dozen sensors and message parameters.
Json unitProps(std::int64_t id, int round)
{
    Json sensors = Json::array(), params = Json::array();
    for (int i = 0; i < 12; ++i) {
        sensors.push_back({{"id", i}, {"name", "sensor " + std::to_string(i)}, {"type", "custom"}, {"value", std::to_string(round * i)}});
        params.push_back({{"name", "param" + std::to_string(i)}, {"value", std::to_string(id + i)}, {"time", 1700000000 + round}});
    }
    return {{"id", id}, {"name", "Unit " + std::to_string(id)}, {"uacl", 880239}, {"position", {{"x", 37.6 + round * 1e-5}, {"y", 55.7}, {"s", round % 90}, {"t", 1700000000 + round}}},
            {"sensors", sensors}, {"messageParams", params}, {"isConnected", true}};
}

std::shared_ptr<DataStorage> makeStorage(const std::string& name, std::int64_t units)
{
    auto folder = std::filesystem::path(FLEET_BINARY_DIR) / "bench-stores" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto storage = DataStorage::create(folder);
    StoredItemKind unit{"RlmUnit", [](std::int64_t id, const Json&) -> std::optional<Json> { return unitProps(id, 0); },
                        [](Object& object, const Json& data, Transaction& transaction) {
                            for (const auto& [key, value] : data.items())
                                object.props[key] = value;
                            transaction.update(object);
                        }};
    storage->setStoredItemKinds({{ItemTypes::unit, unit}});
    storage->setClassCodeMap([] { return std::map<std::int64_t, ItemTypes>{{1, ItemTypes::unit}}; });
    storage->writeSync([&](Transaction& transaction) {
        for (std::int64_t id = 1; id <= units; ++id) {
            transaction.add("RlmUnit", unitProps(id, 0));
            transaction.add("TypeMap", {{"id", id}, {"typeCode", 1}});
        }
    });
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
        ++round;
        for (std::int64_t id = 1; id <= units; ++id) {
            Json data = unitProps(id, round);
            items.push_back({id, Json{{"pos", data["position"]}, {"sens", data["sensors"]}}});
        }
        std::promise<bool> done;
        state.ResumeTiming();
        storage->applyItemUpdates(std::move(items), [&](bool committed) { done.set_value(committed); });
        if (!done.get_future().get())
            state.SkipWithError("the write was not committed");
    }
    state.SetItemsProcessed(state.iterations() * units);
}
BENCHMARK(ApplyItemUpdates)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the commit of a change to one unit until an observation of all 10,000 units has its
// update: the query read again, converted and diffed.
void CollectionObservationUpdate(benchmark::State& state)
{
    const std::int64_t units = 10000;
    auto storage = makeStorage("observe", units);
    std::mutex mutex;
    std::condition_variable updated;
    int updates = 0;
    DataStorageUpdateToken token;
    std::promise<void> registered;
    storage->observeCollection<std::int64_t>(
        "RlmUnit", Query().sortedBy("name"), [](const Object& object, const Store&) { return object.oid; },
        [&](const QueryCollectionChange<std::int64_t>&) {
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
        updated.wait(lock, [&] { return updates == 1; });
    }
    int round = 0;
    for (auto _ : state) {
        ++round;
        int expected = updates + 1;
        storage->writeSync([&](Transaction& transaction) { transaction.add("RlmUnit", unitProps(round % units + 1, round)); });
        std::unique_lock lock(mutex);
        updated.wait(lock, [&] { return updates == expected; });
    }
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
    current[500].second = 1;
    std::rotate(current.begin() + 100, current.begin() + 101, current.begin() + 9000);
    for (auto _ : state)
        benchmark::DoNotOptimize(diffCollections(previous, current));
}
BENCHMARK(CollectionDiff)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace fleet
