// The commands list's first delivery for a large group against what it must at least do: one
// read of the units and of the stored templates (FirstDelivery over ReadUnitsAndTemplates, at
// most 2). The rows are built for growing groups; the fitted complexity follows their table.
#include "BenchFolder.hpp"
#include "BenchUnitData.hpp"
#include "Commands/CommandFacade.hpp"
#include "Commands/CommandsListModule.hpp"
#include "Network/ActionFactory.hpp"
#include "Network/ItemUpdate.hpp"
#include "Network/NetworkRequestPerformer.hpp"
#include "Platform/Localization.hpp"
#include "Platform/ManualQueue.hpp"
#include "Storage/DataStorage.hpp"

#include <benchmark/benchmark.h>

#include <future>
#include <set>
#include <thread>

namespace fleet {
namespace {

constexpr std::int64_t groupUnits = 1000;
constexpr int commandsPerUnit = 20;
// The device types of the group: a unit's commands are those of its type, so 50 types give
// 50 × 20 / 2 distinct command types, each with a stored template.
constexpr int deviceTypes = 50;

// Nothing goes out: the first delivery is what is measured, not the server's replies.
class SilentPerformer final : public NetworkRequestPerformerProtocol {
public:
    void perform(std::shared_ptr<NetworkRequestProtocol>) override {}
};

class FixedContext final : public RequestContext {
public:
    std::string serverUrl() const override { return "https://127.0.0.1:9"; }
    std::optional<std::string> sessionId() const override { return "sid"; }
};

std::string commandType(std::int64_t unit, int command)
{
    // Half the commands are the same on every device type, the other half the type's own.
    return command % 2 ? "shared_" + std::to_string(command)
                       : "type" + std::to_string(unit % deviceTypes) + "_" + std::to_string(command);
}

Json unitData(std::int64_t id)
{
    Json data = bench::unitPollData(id, 0);
    Json commands = Json::array();
    for (int c = 0; c < commandsPerUnit; ++c)
        commands.push_back(
            {{"n", "Command " + commandType(id, c)}, {"a", 1}, {"t", ""}, {"c", commandType(id, c)}, {"p", ""}});
    data.update({{"id", id}, {"nm", "Unit " + std::to_string(id)}, {"cls", 1}, {"uacl", 0xFFFF}, {"cmds", commands}});
    return data;
}

std::vector<CommandTemplateModel> templates()
{
    std::vector<CommandTemplateModel> all;
    std::set<std::string> types;
    for (std::int64_t unit = 1; unit <= deviceTypes; ++unit)
        for (int c = 0; c < commandsPerUnit; ++c)
            types.insert(commandType(unit, c));
    for (const auto& type : types)
        all.push_back(CommandTemplateModel::fromJson(Json{
            {"type", type},
            {"name", "Template " + type},
            {"props", Json::array({{{"id", "a"}, {"type", "text"}, {"label", "A"}, {"maxLength", 20}},
                                   {{"id", "b"},
                                    {"type", "radios"},
                                    {"label", "B"},
                                    {"value", Json::array({{{"n", "On"}, {"v", 1}}, {{"n", "Off"}, {"v", 0}}})}}})}}));
    return all;
}

struct Fixture {
    Fixture()
    {
        const auto folder = bench::storeFolder("commands");
        storage = DataStorage::create(folder);
        storage->setClassCodeMap([] { return std::map<std::int64_t, ItemTypes>{{1, ItemTypes::unit}}; });
        std::vector<ItemUpdate> items;
        for (std::int64_t id = 1; id <= groupUnits; ++id) {
            items.push_back({id, unitData(id)});
            ids.push_back(id);
        }
        std::promise<bool> done;
        storage->applyItemUpdates(std::move(items), [&](bool committed) { done.set_value(committed); });
        done.get_future().get();
        storage->saveCommandTemplates(templates());
        for (auto& unit : readUnits())
            units.push_back(std::make_shared<const Unit>(std::move(unit)));

        CommandFacadeDependencies dependencies;
        dependencies.actions =
            std::make_shared<ActionFactory>(std::make_shared<FixedContext>(), std::make_shared<SilentPerformer>());
        dependencies.storage = storage;
        dependencies.mainQueue = main;
        dependencies.serverTime = [] { return 1700000000.0; };
        dependencies.preferredLanguages = [] { return std::vector<std::string>{"en"}; };
        facade = CommandFacade::make(std::move(dependencies));
    }

    std::vector<Unit> readUnits() const
    {
        std::promise<std::vector<Unit>> read;
        storage->getUnits(ids, [&](std::vector<Unit> found) { read.set_value(std::move(found)); });
        return read.get_future().get();
    }

    std::shared_ptr<DataStorage> storage;
    std::vector<std::int64_t> ids;
    std::vector<FleetUnit> units;
    std::shared_ptr<ManualQueue> main = std::make_shared<ManualQueue>();
    std::shared_ptr<CommandFacade> facade;
};

Fixture& fixture()
{
    static Fixture shared;
    return shared;
}

// What the first delivery has to do at least: read the group's units and the stored templates.
void ReadUnitsAndTemplates(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state) {
        auto units = f.readUnits();
        std::promise<std::size_t> read;
        f.storage->performOnIOQueue(
            [&](std::shared_ptr<const DataStorage> self) { read.set_value(self->getCommandTemplatesSync()->size()); });
        benchmark::DoNotOptimize(units.size() + read.get_future().get());
    }
}
BENCHMARK(ReadUnitsAndTemplates)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same units as the store holds them, read in the measured time too, then the first
// delivery: the call on the main queue, the store's read and the templates' pick off it, and
// the hop back.
void FirstDelivery(benchmark::State& state)
{
    auto& f = fixture();
    std::size_t delivered = 0;
    for (auto _ : state) {
        std::vector<FleetUnit> units;
        for (auto& unit : f.readUnits())
            units.push_back(std::make_shared<const Unit>(std::move(unit)));
        bool first = false;
        f.facade->loadCommandTemplates(std::move(units), [&](std::vector<CommandTemplateModel> templates) {
            if (!first)
                delivered = templates.size();
            first = true;
        });
        f.main->pumpUntil([&] { return first; }, std::chrono::seconds(30));
    }
    state.counters["templates"] = static_cast<double>(delivered);
}
BENCHMARK(FirstDelivery)->Unit(benchmark::kMillisecond)->UseRealTime();

// The part of a load that runs on the main queue: the call (the batch of 1,000 calls is built
// and handed to the transport) and the delivery's hop back, without the store's work.
void LoadOnTheMainQueue(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state) {
        bool first = false;
        const auto start = std::chrono::steady_clock::now();
        f.facade->loadCommandTemplates(f.units, [&](std::vector<CommandTemplateModel>) { first = true; });
        auto onMain = std::chrono::steady_clock::now() - start;
        // The store's read runs meanwhile on its own queue; only the delivery itself is timed.
        while (!first) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            const auto pumpStart = std::chrono::steady_clock::now();
            f.main->pump();
            onMain += std::chrono::steady_clock::now() - pumpStart;
        }
        state.SetIterationTime(std::chrono::duration<double>(onMain).count());
    }
}
BENCHMARK(LoadOnTheMainQueue)->Unit(benchmark::kMillisecond)->UseManualTime();

// The rows of a group of the given size over the delivered templates, on the main queue.
void BuildRows(benchmark::State& state)
{
    auto& f = fixture();
    static const Localization texts(Localization::defaultStringsFolder(), "en");
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<FleetUnit> units;
    for (std::size_t i = 0; i < count; ++i) {
        auto unit = std::make_shared<Unit>(*f.units[i % f.units.size()]);
        unit->id = static_cast<std::int64_t>(i + 1);
        units.push_back(std::move(unit));
    }
    const auto all = templates();
    std::size_t rows = 0;
    for (auto _ : state)
        rows = buildCommandRows(units, all, texts).size();
    state.counters["rows"] = static_cast<double>(rows);
    state.SetComplexityN(static_cast<std::int64_t>(count * commandsPerUnit));
}
BENCHMARK(BuildRows)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
} // namespace fleet
