// The monitored list and the place look-ups of a large fleet against the simulated platform
// server over loopback HTTP, with the real store.
//
// ListChange: the manager subscribes 10,000 units (set difference, one batch, the store write
// of their data, the announcement) against the same subscription sent bare and only parsed.
// PlaceLookUp: one poll cycle's look-ups of n moving units; "requests" counts what it sent.
// SignInBatchReading: the sign-in batch's reply of 10,000 units (every unit's items, the
// groups, the monitored units' data) handed to its calls: /0 decoded as one tree whose items
// each call copies out, /1 split by its bytes, the calls reading their item lists from them;
// escaped:1 with names in several scripts from a server that escapes all but ASCII.
// SignInPlaceRead: what the place look-up reads of the 10,000 stored units once they are
// subscribed: /0 every unit converted from its whole record, /1 the ids and positions alone.
#include "BenchSession.hpp"
#include "FleetServer.hpp"

#include "Monitoring/MonitoringManager.hpp"
#include "Monitoring/UnitPlaceLookup.hpp"
#include "Network/ActionFactory.hpp"
#include "Network/BatchRequest.hpp"
#include "Network/ItemUpdate.hpp"
#include "Network/NetworkRequestPerformer.hpp"
#include "Network/ReplyParsers.hpp"
#include "Network/RequestContext.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/CurlHttpClient.hpp"
#include "Platform/SerialQueue.hpp"
#include "Storage/DataStorage.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>

#include <unistd.h>

namespace fleet {
namespace {

// Each benchmark builds its own Fleet: a simulated server with the given number of units, a
// signed-in session that reaches it over HTTP, and a store in a temporary folder. The calls under
// test answer through callbacks, so each benchmark blocks on a promise that the callback fulfils,
// and takes its time around that wait or leaves it to the library. The folder is named by the
// process id alone, so only one Fleet may be alive in a process at a time. The server is declared
// first, so it is up before the session signs in and is destroyed after the session and the store.
struct Fleet {
    explicit Fleet(int units, bool escaped = false)
        : sim([units, escaped] {
              sim::ServerOptions options;
              options.fleet.units = units;
              // No unit is monitored at the start, so a benchmark that subscribes the fleet has
              // all of it to add.
              options.fleet.monitored = 0;
              options.fleet.localNames = escaped;
              options.escapeNonAscii = escaped;
              options.manualClock = true;
              return options;
          }()),
          folder(std::filesystem::temp_directory_path() / ("fleet-list-bench-" + std::to_string(::getpid())))
    {
        performer = NetworkRequestPerformer::make(std::make_shared<CurlHttpClient>(), bench::noAnalytics(),
                                                  folder / "output.txt");
        actions = bench::signedIn(sim.baseUrl(), performer);
        std::filesystem::create_directories(folder / "store");
        storage = DataStorage::create(folder / "store");
        // The store learns from this map which type a record's "cls" number means. PlaceLookUp
        // writes its records with the same codes, 3 for the resource and 2 for the units, so the
        // two must be changed together.
        storage->setClassCodeMap([] {
            return std::map<std::int64_t, ItemTypes>{
                {1, ItemTypes::user}, {2, ItemTypes::unit}, {3, ItemTypes::resource}};
        });
        // The ids run without a gap from firstUnitId, and PlaceLookUp numbers its units by the
        // same rule.
        for (int i = 0; i < units; ++i)
            ids.insert(sim::FleetModel::firstUnitId + i);
    }
    // The fixture lets go of the store before deleting the folder that holds its files. The
    // overload with an error code keeps a failed removal from throwing out of the destructor.
    ~Fleet()
    {
        storage.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    sim::FleetServer sim;
    std::filesystem::path folder;
    std::shared_ptr<NetworkRequestPerformer> performer;
    std::shared_ptr<ActionFactory> actions;
    std::shared_ptr<DataStorage> storage;
    std::set<std::int64_t> ids;
};

constexpr int largeFleet = 10000;
// Shared by the bare subscription and the sign-in batch, so both ask for the same data of a unit.
constexpr std::uint64_t monitoredFlags = 0x200633;

// Every round makes a new manager over the same store and session. The clock starts once the
// manager exists and stops when the completion callback has fired, so neither building it nor
// releasing the units is counted.
void ListChange(benchmark::State& state)
{
    Fleet fleet(largeFleet);
    for (auto _ : state) {
        MonitoringDependencies dependencies;
        dependencies.actions = fleet.actions;
        dependencies.storage = fleet.storage;
        dependencies.timerQueue = std::make_shared<SerialQueue>("bench timer");
        auto manager = MonitoringManager::make(std::move(dependencies));
        const auto start = std::chrono::steady_clock::now();
        std::promise<void> done;
        manager->setMonitoredItems(std::nullopt, {}, std::nullopt, fleet.ids, [&](const auto&) { done.set_value(); });
        done.get_future().wait();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // SkipWithError only marks the run as failed and does not leave the loop body, so the
        // release below still runs.
        if (manager->monitoredUnitIds().size() != fleet.ids.size())
            state.SkipWithError("not every unit was monitored");
        // Released again so the next round subscribes from nothing.
        std::promise<void> released;
        // The empty set takes every unit off the list. It is waited for because the callback
        // refers to a promise local to this round.
        manager->setMonitoredItems(std::nullopt, {}, std::nullopt, {}, [&](const auto&) { released.set_value(); });
        released.get_future().wait();
        manager->stopMonitoring();
    }
}

void BareSubscription(benchmark::State& state)
{
    Fleet fleet(largeFleet);
    // The "spec" value is a list with one subscription in it that names all the ids; the release
    // below relies on this shape when it changes element 0.
    const Json params = {{"spec",
                          {{{"type", "col"},
                            {"data", std::vector<std::int64_t>(fleet.ids.begin(), fleet.ids.end())},
                            {"mode", 1},
                            {"flags", monitoredFlags}}}}};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::promise<std::size_t> done;
        // The reply is expected to have one element per unit. A failed request gives 0, which
        // never equals the fleet's size, so it is reported by the same check as a short reply.
        fleet.actions
            ->makeAction(
                "core/update_data_flags", params,
                [&](const NetworkResult& result) { done.set_value(result.valueIf() ? result.value().size() : 0); })
            ->execute();
        if (done.get_future().get() != fleet.ids.size())
            state.SkipWithError("the server did not subscribe every unit");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        std::promise<void> released;
        // The release is the same request with only the mode changed, sent after the round's time
        // is set so that it stays out of the result.
        Json release = params;
        release["spec"][0]["mode"] = 2;
        fleet.actions
            ->makeAction("core/update_data_flags", release, [&](const NetworkResult&) { released.set_value(); })
            ->execute();
        released.get_future().wait();
    }
}

// The units handed to the look-up carry positions, while their stored records hold just a name and
// a class. One look-up object serves all rounds, so whatever it keeps from the first is there in
// the second.
void PlaceLookUp(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    Fleet fleet(count);
    std::vector<ItemUpdate> items{{sim::FleetModel::resourceId, Json{{"nm", "Account"}, {"cls", 3}}}};
    std::vector<Unit> units;
    for (int i = 0; i < count; ++i) {
        Unit unit(sim::FleetModel::firstUnitId + i);
        Position position;
        // Lays the units on a grid of 100 latitudes per longitude column, so no two share a
        // position: unit 250 gets 51.0 + 50 × 0.002 = 51.1 and 10.0 + 2 × 0.002 = 10.004.
        position.latitude = 51.0 + (i % 100) * 0.002;
        position.longitude = 10.0 + (i / 100) * 0.002;
        unit.position = position;
        units.push_back(unit);
        items.push_back({unit.id, Json{{"nm", "Unit " + std::to_string(i)}, {"cls", 2}}});
    }
    std::promise<void> stored;
    fleet.storage->applyItemUpdates(std::move(items), [&](bool) { stored.set_value(); });
    stored.get_future().wait();
    UnitPlaceLookupDependencies dependencies;
    dependencies.actions = fleet.actions;
    dependencies.storage = fleet.storage;
    dependencies.geocoder = [&] {
        return GeocoderSettings{fleet.sim.baseUrl() + "/gis", sim::FleetModel::userId, std::nullopt};
    };
    auto lookup = UnitPlaceLookup::make(std::move(dependencies));
    for (auto _ : state) {
        // Cleared before each round so that the counter holds one round's requests rather than a
        // running sum; the value reported is the last round's.
        fleet.sim.clearRequests();
        const auto start = std::chrono::steady_clock::now();
        std::promise<void> done;
        lookup->lookUp(units, [&] { done.set_value(); });
        done.get_future().wait();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.counters["requests"] = static_cast<double>(fleet.sim.requests().size());
    }
}

// The bytes of the sign-in batch's reply, as the server sends them.
std::string signInBatchBytes(Fleet& fleet)
{
    const std::vector<std::int64_t> ids(fleet.ids.begin(), fleet.ids.end());
    auto entry = [](Json subscription) {
        return Json{{"svc", "core/update_data_flags"}, {"params", {{"spec", Json::array({std::move(subscription)})}}}};
    };
    // The order matters to callers, as replies come back by position: SignInPlaceRead takes
    // element 0 as all the units and element 2 as the monitored units' data.
    Json calls = Json::array({
        entry({{"type", "type"}, {"data", "avl_unit"}, {"flags", 0x11}, {"mode", 1}}),
        entry({{"type", "type"}, {"data", "avl_unit_group"}, {"flags", 0x11}, {"mode", 1}}),
        entry({{"type", "col"}, {"data", ids}, {"flags", monitoredFlags}, {"mode", 0}}),
    });
    std::promise<std::string> body;
    auto request = std::make_shared<NetworkRequest>(
        URLRequestType::default_, fleet.sim.baseUrl(), NetworkRequest::ajaxSuffix,
        fleet.actions->makeRequest({}, std::nullopt, {})->sid(), std::string(BatchRequest::batchSvc),
        Json{{"params", std::move(calls)}, {"flags", 0}}, 60, nullptr);
    // The request has no completion callback, so this handler is what ends the wait below. It
    // copies the bytes, since they are lent to it by reference.
    request->setReplyBytesHandler([&body](const std::string& bytes) {
        body.set_value(bytes);
        return ReplyBytesReading{true, std::nullopt, {}};
    });
    fleet.performer->perform(request);
    return body.get_future().get();
}

// The reply is fetched once, before the loop, so no network time is counted. Each round then
// builds a batch that is never sent and feeds the saved bytes straight to its handlers.
void SignInBatchReading(benchmark::State& state)
{
    Fleet fleet(largeFleet, state.range(1) == 1);
    const std::string body = signInBatchBytes(fleet);
    const bool fromBytes = state.range(0) == 1;
    std::size_t items = 0;
    for (auto _ : state) {
        std::vector<std::shared_ptr<ItemUpdateParser>> read;
        auto batch = BatchRequest::make(fleet.sim.baseUrl(), "sid", BatchRequest::BatchRequestFlag::executeAll,
                                        URLRequestType::default_, nullptr, 60);
        // Three requests, to match the three calls in the saved reply.
        for (int call = 0; call < 3; ++call) {
            auto request = std::make_shared<NetworkRequest>(URLRequestType::default_, fleet.sim.baseUrl(),
                                                            NetworkRequest::ajaxSuffix, "sid", "core/update_data_flags",
                                                            std::nullopt, 60, [&read](const NetworkResult& result) {
                                                                read.push_back(std::make_shared<ItemUpdateParser>());
                                                                read.back()->parse(result.value());
                                                            });
            if (fromBytes)
                request->setBatchElementReader([&read](std::string_view element) {
                    // The parser is shared with the returned step, which keeps it alive after this
                    // reader returns. It joins the list only when the step runs, and an element
                    // that can't be read yields no step.
                    auto parser = std::make_shared<ItemUpdateParser>();
                    std::optional<std::function<void()>> step;
                    if (parser->read(element))
                        step = [&read, parser] { read.push_back(parser); };
                    return step;
                });
            batch->requests.push_back(std::move(request));
        }
        if (fromBytes) {
            // Splits and reads the bytes, then runs the follow-up at once on this thread, so both
            // halves of the work fall within the round.
            batch->replyBytesHandler()(body).then();
        } else {
            // Decoding belongs to the round as well: it is the part of the cost that the other way
            // avoids.
            std::optional<Json> reply = NetworkRequestPerformer::decodeReply(body);
            batch->completionHandler()(NetworkResult::success(std::move(*reply)));
        }
        items = 0;
        for (const auto& parser : read)
            items += parser->updates.size();
    }
    state.counters["items"] = static_cast<double>(items);
    state.counters["MB"] = static_cast<double>(body.size()) / 1e6;
}

void SignInPlaceRead(benchmark::State& state)
{
    Fleet fleet(largeFleet);
    ItemUpdateParser all, monitored;
    Json replies = *NetworkRequestPerformer::decodeReply(signInBatchBytes(fleet));
    all.parse(std::move(replies[0]));
    monitored.parse(std::move(replies[2]));
    // Stored in the order the batch gave them, each write waited for before the next: first the
    // full unit list, then the monitored units' data. The groups in element 1 are left out.
    for (auto* parser : {&all, &monitored}) {
        std::promise<void> stored;
        fleet.storage->applyItemUpdates(std::move(parser->updates), [&](bool) { stored.set_value(); });
        stored.get_future().wait();
    }
    const std::vector<std::int64_t> ids(fleet.ids.begin(), fleet.ids.end());
    std::size_t positioned = 0;
    for (auto _ : state) {
        std::promise<std::size_t> read;
        // Both reads share this callback, so they differ only in how the store produces the units.
        // Equal "positioned" counters for /0 and /1 show that both found the same number of
        // positions.
        auto count = [&](std::vector<Unit> units) {
            read.set_value(static_cast<std::size_t>(
                std::count_if(units.begin(), units.end(), [](const Unit& unit) { return unit.position.has_value(); })));
        };
        if (state.range(0) == 1)
            fleet.storage->getUnitPositions(ids, count);
        else
            fleet.storage->getUnits(ids, count);
        positioned = read.get_future().get();
    }
    state.counters["positioned"] = static_cast<double>(positioned);
}

// Manual time is needed here because the loops set each round's time themselves; without it the
// untimed release would count too.
BENCHMARK(ListChange)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BareSubscription)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(PlaceLookUp)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
// The product gives four runs, with "bytes" as range(0) and "escaped" as range(1).
BENCHMARK(SignInBatchReading)
    ->ArgNames({"bytes", "escaped"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
// The reads run on the store's queue: the time is the wall clock's.
BENCHMARK(SignInPlaceRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace fleet
