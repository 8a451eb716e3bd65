// The command service over the real transport and store: its wire forms and template deliveries
// against the scripted loopback server, its sends and uploads against the simulated fleet, whose
// units' calls can fail one unit at a time.
#include "Monitoring/SimulatedFleetSupport.hpp"

#include "Commands/CommandFacade.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

using namespace test;
using Templates = std::vector<CommandTemplateModel>;

FleetUnit unitWith(std::int64_t id, std::vector<std::string> types)
{
    auto unit = std::make_shared<Unit>(id);
    unit->name = "Unit " + std::to_string(id);
    unit->uacl = ~std::uint64_t(0);
    unit->commands.emplace();
    for (const auto& type : types)
        unit->commands.edit().push_back({"Command " + type, 0, "", type, ""});
    return unit;
}

CommandTemplateModel stored(const std::string& type, const std::string& name)
{
    CommandTemplateModel commandTemplate;
    commandTemplate.typeName = type;
    commandTemplate.name = name;
    return commandTemplate;
}

std::vector<std::string> names(const Templates& templates)
{
    std::vector<std::string> found;
    for (const auto& commandTemplate : templates)
        found.push_back(commandTemplate.typeName + ":" + commandTemplate.name);
    return found;
}

// The failed units of a report with the server's code, "network", or another kind's number.
std::vector<std::string> failures(const CommandReport& report)
{
    std::vector<std::string> found;
    for (const auto& failure : report.failures) {
        std::string why = failure.error.kind == NetworkServiceError::Kind::networkError ? "network" : "other";
        if (failure.error.underlying)
            if (const auto* code = std::get_if<TolvarJsonError>(&*failure.error.underlying))
                why = std::to_string(tolvarJsonError::errorCode(*code));
        found.push_back(std::to_string(failure.unitId) + " " + why);
    }
    return found;
}

class CommandFacadeWireTest : public NetworkFixture {
protected:
    CommandFacadeWireTest() : main(std::make_shared<ManualQueue>()), storage(DataStorage::create(storeFolder.path()))
    {
        CommandFacadeDependencies dependencies;
        dependencies.actions =
            std::make_shared<ActionFactory>(FixedRequestContext::make(server.baseUrl(), "sid"), performer);
        dependencies.storage = storage;
        dependencies.mainQueue = main;
        dependencies.serverTime = [] { return 1767268800.0; };
        dependencies.preferredLanguages = [] { return std::vector<std::string>{"ru-RU"}; };
        facade = CommandFacade::make(std::move(dependencies));
    }

    // Loads the units' templates and waits for both deliveries.
    std::vector<Templates> load(std::vector<FleetUnit> units)
    {
        std::vector<Templates> deliveries;
        facade->loadCommandTemplates(std::move(units), [&](Templates templates) { deliveries.push_back(templates); });
        EXPECT_TRUE(main->pumpUntil([&] { return deliveries.size() == 2; }, 10s));
        return deliveries;
    }
    std::optional<CommandReport> wait(std::vector<CommandReport>& reports)
    {
        EXPECT_TRUE(main->pumpUntil([&] { return !reports.empty(); }, 10s));
        main->pumpFor(50ms);
        EXPECT_EQ(reports.size(), 1u);
        return reports.empty() ? std::nullopt : std::optional(reports.front());
    }

    TemporaryFolder storeFolder;
    std::shared_ptr<ManualQueue> main;
    std::shared_ptr<DataStorage> storage;
    std::shared_ptr<CommandFacade> facade;
};

TEST_F(CommandFacadeWireTest, TemplatesComeFromTheStoreFirstThenFromTheServerOverThem)
{
    ASSERT_TRUE(storage->saveCommandTemplates({stored("x", "Ex"), stored("y", "Why")}));
    // A offers x and y, both stored; B offers y and z, z is not stored; C offers x.
    const std::vector<FleetUnit> units = {unitWith(1, {"x", "y"}), unitWith(2, {"y", "z"}), unitWith(3, {"x"})};
    server.script("core/batch", {ScriptedReply::json(Json::parse(R"([
        {"x": {"name": "Ex"}, "y": {"name": "Why"}, "w": {"name": "EX"}},
        {"y": {"name": "WHY"}, "z": {"name": "Zed", "props": [{"id": "t", "type": "text", "label": "T"}]}},
        {"error": 5}])"))});

    auto deliveries = load(units);
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(names(deliveries[0]), (std::vector<std::string>{"x:Ex", "y:Why", "x:Ex"}));
    // One reply's templates are not compared with each other; a later reply's of an earlier
    // name ("WHY") are left out.
    EXPECT_EQ(names(deliveries[1]), (std::vector<std::string>{"w:EX", "x:Ex", "y:Why", "z:Zed"}));

    const auto batch = server.requests("core/batch").at(0);
    EXPECT_EQ(batch.params["flags"], 0);
    ASSERT_EQ(batch.params["params"].size(), 3u);
    EXPECT_EQ(batch.params["params"][1], Json::parse(R"({"svc": "core/get_hw_cmds",
        "params": {"deviceTypeId": 0, "unitId": 2, "template": "1", "lang": "ru"}})"));
    // What the server brought is stored, so the next first delivery has B's templates too.
    ASSERT_TRUE(main->pumpUntil([&] { return storage->getCommandTemplatesSync()->size() == 4; }, 5s));
    // Each reply is stored as it came ("WHY" over "Why").
    EXPECT_EQ(names(load({units[1]})[0]), (std::vector<std::string>{"y:WHY", "z:Zed"}));

    // When the server cannot be reached, the stored templates of the units' types stay.
    server.script("core/batch", {ScriptedReply::text("down", 503)});
    deliveries = load({units[0]});
    EXPECT_EQ(names(deliveries[0]).size(), 2u);
    EXPECT_EQ(deliveries[1], deliveries[0]);

    deliveries = load({});
    EXPECT_EQ(deliveries, (std::vector<Templates>{{}, {}}));
    EXPECT_EQ(server.requests("core/batch").size(), 3u);
}

TEST_F(CommandFacadeWireTest, SendsEachUnitItsOwnParamAndReadsEveryReplyOfTheBatch)
{
    server.script("unit/exec_cmd", {ScriptedReply::json(Json::object())});
    std::vector<CommandReport> reports;
    auto report = [&](const CommandReport& r) { reports.push_back(r); };
    facade->sendCommand("Message", std::vector<std::string>{"one", "two"}, {7}, report);
    ASSERT_TRUE(wait(reports)->succeeded());
    EXPECT_EQ(server.requests("unit/exec_cmd").at(0).params,
              Json::parse(R"({"itemId": 7, "commandName": "Message", "linkType": "", "param": "one|two",
                              "timeout": 25, "flags": 0})"));

    reports.clear();
    server.script("core/batch", {ScriptedReply::json(Json::parse(R"([{}, {"error": 7}, {"error": 0}])"))});
    facade->sendCommand("Message", {{1, "a"}, {2, "b"}, {3, ""}}, report);
    const auto several = wait(reports);
    ASSERT_TRUE(several);
    EXPECT_EQ(several->unitIds, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(failures(*several), (std::vector<std::string>{"2 7"}));
    const auto calls = server.requests("core/batch").at(0).params["params"];
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1]["params"]["param"], "b");
    EXPECT_EQ(calls[2]["params"]["param"], "");

    // A reply too short for the batch fails the units it has no part for; a batch that fails
    // as a whole fails every unit.
    reports.clear();
    server.script("core/batch", {ScriptedReply::json(Json::parse("[{}]")), ScriptedReply::text("busy", 500)});
    facade->sendCommand("Message", {{1, ""}, {2, ""}}, report);
    EXPECT_EQ(failures(*wait(reports)), (std::vector<std::string>{"2 network"}));
    reports.clear();
    facade->sendCommand("Message", {{1, ""}, {2, ""}}, report);
    EXPECT_EQ(failures(*wait(reports)), (std::vector<std::string>{"1 network", "2 network"}));

    reports.clear();
    facade->sendCommand("Message", std::vector<UnitCommand>{}, report);
    EXPECT_FALSE(wait(reports)->started);
}

TEST_F(CommandFacadeWireTest, UploadsTheFileFromMemoryAndAppliesItWithFlagsTwelve)
{
    server.script("file/rm", {ScriptedReply::json(Json{{"error", 5}})});
    server.script("file/put", {ScriptedReply::json(Json::object())});
    server.script("unit/exec_cmd", {ScriptedReply::json(Json::object())});
    std::vector<CommandReport> reports;
    facade->uploadConfigFile({"APN=internet", "PASS=secret"}, {42}, "Upload configuration",
                             [&](const CommandReport& r) { reports.push_back(r); });
    ASSERT_TRUE(wait(reports)->succeeded());

    EXPECT_EQ(server.requests("file/rm").at(0).params,
              Json::parse(R"({"itemId": 42, "storageType": 1, "path": "cmd_files/ios_file.cfg"})"));
    const auto put = server.requests("file/put").at(0);
    EXPECT_EQ(put.params, Json::parse(R"({"itemId": 42, "storageType": 1, "path": "cmd_files", "writeType": 0,
                                          "eventHash": "eventHash1767268800.0"})"));
    std::map<std::string, MultipartPart> parts;
    for (const auto& part : put.parts)
        parts.emplace(part.name, part);
    EXPECT_EQ(parts.at("eventHash").body, "eventHash1767268800.0");
    EXPECT_EQ(parts.at("command_upload_cfg_file").filename, "ios_file.cfg");
    EXPECT_EQ(parts.at("command_upload_cfg_file").body, "APN=internet|PASS=secret");
    EXPECT_EQ(server.requests("unit/exec_cmd").at(0).params,
              Json::parse(R"({"itemId": 42, "commandName": "Upload configuration", "linkType": "",
                              "param": "{\"type\":1,\"path\":\"cmd_files/ios_file.cfg\",\"itemId\":42}",
                              "timeout": 25, "flags": 12})"));
}

// The simulated fleet: its units' commands follow their device types, and one unit's calls can
// fail while the others' go through.
class CommandFacadeFleetTest : public SimulatedFleetFixture {
protected:
    CommandFacadeFleetTest() : model(simulatedFleet().fleet)
    {
        CommandFacadeDependencies dependencies;
        dependencies.actions = actions;
        dependencies.storage = storage;
        dependencies.mainQueue = main;
        dependencies.serverTime = [this] { return sim.now(); };
        dependencies.preferredLanguages = [] { return std::vector<std::string>{}; };
        facade = CommandFacade::make(std::move(dependencies));
    }
    // The first units of a device type.
    std::vector<std::int64_t> unitsOfType(int hw, std::size_t count) const
    {
        std::vector<std::int64_t> ids;
        for (std::int64_t id = u0; ids.size() < count && id < u0 + 50; ++id)
            if (model.hardwareTypeOf(id) == hw)
                ids.push_back(id);
        return ids;
    }
    void failUnit(std::int64_t unit, const std::string& op, int code)
    {
        sim::UnitFault fault;
        fault.unit = unit;
        fault.op = op;
        fault.code = code;
        sim.addUnitFault(fault);
    }
    CommandReport wait(std::vector<CommandReport>& reports)
    {
        EXPECT_TRUE(main->pumpUntil([&] { return !reports.empty(); }, 10s));
        return reports.empty() ? CommandReport{} : reports.front();
    }

    sim::FleetModel model;
    std::shared_ptr<CommandFacade> facade;
};

TEST_F(CommandFacadeFleetTest, ASendToSeveralUnitsNamesTheOnesThatFailed)
{
    const std::vector<std::int64_t> ids = {u0, u0 + 1, u0 + 2};
    failUnit(u0 + 1, "unit/exec_cmd", 7);
    std::vector<CommandReport> reports;
    facade->sendCommand("Block engine", std::vector<std::string>{}, ids,
                        [&](const CommandReport& r) { reports.push_back(r); });
    const auto report = wait(reports);
    EXPECT_EQ(failures(report), (std::vector<std::string>{std::to_string(u0 + 1) + " 7"}));
    EXPECT_EQ(sim.requests("core/batch").size(), 1u);

    // A command the unit's device does not know is refused by the server.
    reports.clear();
    facade->sendCommand("No such command", std::vector<std::string>{}, {u0},
                        [&](const CommandReport& r) { reports.push_back(r); });
    EXPECT_EQ(failures(wait(reports)), (std::vector<std::string>{std::to_string(u0) + " 4"}));
}

TEST_F(CommandFacadeFleetTest, AFailedUploadStopsThatUnitsChainAndTheOthersGoOn)
{
    const auto ids = unitsOfType(3, 2);
    ASSERT_EQ(ids.size(), 2u) << "the fleet's seed gives two configurable units";
    failUnit(ids[1], "file/put", 5);
    std::vector<CommandReport> reports;
    facade->uploadConfigFile({"interval=30"}, ids, "Upload configuration",
                             [&](const CommandReport& r) { reports.push_back(r); });
    const auto report = wait(reports);
    EXPECT_EQ(failures(report), (std::vector<std::string>{std::to_string(ids[1]) + " 5"}));
    // Each unit's file/rm failed harmlessly (no file yet); only the unit whose file arrived was
    // told to apply it.
    const auto applied = sim.requests("unit/exec_cmd");
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].params["itemId"], ids[0]);
    EXPECT_EQ(applied[0].params["flags"], 12);
    EXPECT_EQ(sim.requests("file/rm").size(), 2u);

    // Once the file is there, the next upload removes it first and succeeds.
    sim.clearUnitFaults();
    reports.clear();
    facade->uploadConfigFile({"interval=60"}, {ids[0]}, "Upload configuration",
                             [&](const CommandReport& r) { reports.push_back(r); });
    EXPECT_TRUE(wait(reports).succeeded());
    EXPECT_EQ(sim.unitFile(ids[0]), "interval=60");
}

TEST_F(CommandFacadeFleetTest, TheServerListsEachDeviceTypesTemplates)
{
    const auto configurable = unitsOfType(3, 1);
    const auto photo = unitsOfType(4, 1);
    ASSERT_FALSE(configurable.empty());
    ASSERT_FALSE(photo.empty());
    std::vector<Result<Templates, NetworkServiceError>> replies;
    std::mutex mutex;
    for (auto id : {configurable[0], photo[0]})
        hardwareCommandsRequest(*actions, 0, id, true, "en", [&](const auto& read) {
            std::lock_guard lock(mutex);
            replies.push_back(read);
        })->execute();
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(mutex);
        return replies.size() == 2;
    }));
    for (const auto& read : replies) {
        ASSERT_TRUE(read.isSuccess());
        EXPECT_GE(read.value().size(), 4u);
    }
}

} // namespace
} // namespace fleet
