#include "AppTexts.hpp"
#include "SimulatedFleetSupport.hpp"

#include "History/DstTimeFacade.hpp"
#include "Monitoring/MonitoringRequests.hpp"
#include "Monitoring/UnitDataMessagesService.hpp"
#include "Monitoring/UnitInfoService.hpp"
#include "Network/ItemUpdate.hpp"

using namespace fleet;
using namespace fleet::test;

namespace {

struct Delivered {
    Unit unit;
    std::optional<std::string> hwName;
    std::optional<SensorTexts> sensors;
    bool onMain = false;
};

class UnitInfoServiceTest : public SimulatedFleetFixture {
protected:
    const Localization texts = test::appTexts();
    UnitInfoServiceTest()
    {
        UnitInfoServiceDependencies dependencies;
        dependencies.actions = actions;
        dependencies.storage = storage;
        dependencies.mainQueue = main;
        dependencies.preferredLanguages = [] { return std::vector<std::string>{"de-AT"}; };
        service = UnitInfoService::make(std::move(dependencies), texts);
    }

    // The unit as the subscription stores it: name, device type and sensors.
    Unit storedUnit(std::int64_t id)
    {
        Received<bool> stored;
        fleet::updateDataFlags(*actions, storage,
                               ItemEventsManagementSpec{UpdateDataFlagsRequestInfo::id(id),
                                                        UpdateDataFlagsRequestMode::redefine, 0x1 | 0x100 | 0x1000,
                                                        std::nullopt},
                               [&](const auto& ids) { stored.add(ids.has_value()); })
            ->execute();
        EXPECT_EQ(stored.waitFor(1), std::vector<bool>{true});
        sim.clearRequests();
        return *storage->getUnitSync(id);
    }

    UnitInfoService::Completion keep(std::vector<Delivered>& into)
    {
        return [this, &into](Unit unit, std::optional<std::string> hwName, std::optional<SensorTexts> sensors) {
            into.push_back({std::move(unit), std::move(hwName), std::move(sensors), main->isCurrent()});
        };
    }
    void pumpUntil(const std::function<bool()>& condition) { ASSERT_TRUE(main->pumpUntil(condition, 5s)); }

    std::vector<std::string> batchCalls() const
    {
        std::vector<std::string> calls;
        for (const auto& batch : sim.requests("core/batch"))
            for (const auto& call : batch.params.at("params"))
                calls.push_back(call.at("svc").get<std::string>());
        return calls;
    }

    std::shared_ptr<UnitInfoService> service;
};

class StubDst final : public DstOffsetSource {
public:
    double dstOffset(double unixTime) const override { return unixTime >= shiftFrom ? 3600 : 0; }
    double shiftFrom = 1e12;
};

} // namespace

TEST_F(UnitInfoServiceTest, AUnitWithADeviceTypeGetsDriversTrailersTypeAndSensorsFromOneBatch)
{
    auto unit = storedUnit(u0);
    ASSERT_TRUE(unit.hw);
    std::vector<Delivered> delivered;
    service->loadUnitInfo(unit, std::nullopt, std::nullopt, 0, keep(delivered));
    EXPECT_EQ(service->state(), UnitInfoService::LoadingState::loading);
    pumpUntil([&] { return !delivered.empty(); });

    EXPECT_EQ(batchCalls(), (std::vector<std::string>{"resource/get_unit_drivers", "resource/get_unit_trailers",
                                                      "core/get_hw_types", "unit/get_events"}));
    const auto calls = sim.requests("core/batch").at(0).params.at("params");
    EXPECT_EQ(calls[2].at("params"),
              (Json{{"filterType", "id"}, {"filterValue", {std::to_string(*unit.hw)}}, {"includeType", true}}));
    EXPECT_EQ(calls[3].at("params"), Json::parse(R"({"itemId": 3001, "eventType": "ignition,sensors,lls", "ivalType": 0,
        "ivalFrom": 0, "ivalTo": 0, "diffOnly": 0, "measure": 0, "detalization": 39, "lang": "de"})"));
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_TRUE(delivered[0].onMain);
    EXPECT_EQ(delivered[0].hwName,
              sim::FleetModel::hardwareTypes()[static_cast<std::size_t>(*unit.hw - 1)]["name"].get<std::string>());
    ASSERT_TRUE(delivered[0].sensors);
    EXPECT_FALSE(delivered[0].sensors->empty());
    const std::vector<Driver> drivers{{"1", "+0000001", "Driver 1"}};
    EXPECT_EQ(delivered[0].unit.drivers, drivers);
    EXPECT_EQ(storage->getUnitSync(u0)->drivers, drivers) << "the drivers are kept in the store too";
    ASSERT_TRUE(storage->getUnitSync(u0)->trailers);
    EXPECT_EQ(storage->getUnitSync(u0)->trailers->size(), 1u);
    EXPECT_EQ(service->state(), UnitInfoService::LoadingState::loaded);
}

TEST_F(UnitInfoServiceTest, WithoutADeviceTypeThreeCallsGoAndAnEmptyDriversReplyKeepsTheOldOnes)
{
    auto unit = storedUnit(u0 + 1);
    unit.hw.reset();
    unit.drivers = std::vector<Driver>{{"9", "", "Earlier driver"}};
    std::vector<Delivered> delivered;
    service->loadUnitInfo(unit, "Shown type", std::nullopt, 1, keep(delivered));
    pumpUntil([&] { return !delivered.empty(); });

    EXPECT_EQ(batchCalls(),
              (std::vector<std::string>{"resource/get_unit_drivers", "resource/get_unit_trailers", "unit/get_events"}));
    EXPECT_FALSE(delivered[0].hwName);
    EXPECT_EQ(delivered[0].unit.drivers, unit.drivers);
}

TEST_F(UnitInfoServiceTest, ASecondAskWhileTheUnitLoadsJoinsTheRunningLoad)
{
    auto unit = storedUnit(u0);
    sim.addFault({"core/batch", sim::Fault::Kind::slow, 200, 500, 5, 1});
    std::vector<Delivered> delivered;
    service->loadUnitInfo(unit, std::nullopt, std::nullopt, 0, keep(delivered));
    service->loadUnitInfo(unit, "stale", std::nullopt, 0, keep(delivered));
    pumpUntil([&] { return delivered.size() == 2; });

    EXPECT_EQ(sim.requests("core/batch").size(), 1u);
    EXPECT_EQ(delivered[0].hwName, delivered[1].hwName);
    EXPECT_NE(delivered[1].hwName, "stale");
    EXPECT_EQ(delivered[1].unit.drivers, delivered[0].unit.drivers);

    service->loadUnitInfo(unit, std::nullopt, std::nullopt, 0, keep(delivered));
    pumpUntil([&] { return delivered.size() == 3; });
    EXPECT_EQ(sim.requests("core/batch").size(), 2u) << "after the load ended a new ask loads again";
}

TEST(UnitInfoReplies, DriversAndTrailersComeFromEveryListOfTheReply)
{
    using Kind = NetworkServiceError::Kind;
    struct Case {
        const char* name;
        NetworkResult reply;
        std::optional<Kind> error;
        std::size_t drivers;
    };
    const auto json = [](const char* text) { return NetworkResult::success(Json::parse(text)); };
    const std::vector<Case> cases = {
        {"two empty lists", json(R"({"123": [], "124": []})"), Kind::responseConvertingFailed, 0},
        {"two lists",
         json(
             R"({"1": [{"id": "1", "nm": "A", "ph": ""}], "2": [{"id": "2", "nm": "B", "ph": "+1"}, {"id": "3", "nm": "C", "ph": ""}]})"),
         std::nullopt, 3},
        {"other values are skipped", json(R"({"1": 5, "2": [{"id": "1", "nm": "A", "ph": ""}], "3": ["x"]})"),
         std::nullopt, 1},
        {"a driver that does not read", json(R"({"1": [{"id": 1, "nm": "A"}]})"), Kind::responseConvertingFailed, 0},
        {"no object", json(R"([1, 2])"), Kind::unexpectedNetworkResponse, 0},
        {"a server error", json(R"({"error": 7})"), Kind::responseConvertingFailed, 0},
        {"no reply", NetworkResult::failure(NetworkRequestError::networkProblem("down")), Kind::networkError, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = UnitInfoService::drivers(c.reply);
        if (c.error) {
            ASSERT_TRUE(result.errorIf());
            EXPECT_EQ(result.error().kind, *c.error);
        } else {
            ASSERT_TRUE(result.valueIf());
            EXPECT_EQ(result.value().size(), c.drivers);
        }
    }
    EXPECT_EQ(UnitInfoService::hardwareName(json(R"([{"id": 4, "name": "Other"}])"), 2), std::nullopt);
    EXPECT_EQ(UnitInfoService::hardwareName(json(R"([{"id": "2", "name": "Text id"}, {"id": 2, "name": "Two"}])"), 2),
              "Two");
}

TEST_F(UnitInfoServiceTest, DeliveringAfterADataFlagsReplyStoresItsItemsUnlessItFailed)
{
    auto unit = storedUnit(u0);
    std::vector<std::pair<Unit, bool>> delivered;
    auto keepUnit = [&](Unit value, std::optional<NetworkServiceError> error) {
        delivered.emplace_back(std::move(value), error.has_value());
    };

    service->deliverUnitInfo(std::vector<ItemUpdate>{{u0, Json{{"nm", "Renamed"}}}},
                             NetworkServiceError::of(NetworkServiceError::Kind::networkError), unit, keepUnit);
    pumpUntil([&] { return delivered.size() == 1; });
    EXPECT_TRUE(delivered[0].second);
    EXPECT_NE(storage->getUnitSync(u0)->name, "Renamed") << "an error never touches the store";

    service->deliverUnitInfo(std::vector<ItemUpdate>{{u0, Json{{"nm", "Renamed"}}}}, std::nullopt, unit, keepUnit);
    pumpUntil([&] { return delivered.size() == 2; });
    EXPECT_FALSE(delivered[1].second);
    EXPECT_EQ(delivered[1].first.name, "Renamed");
    EXPECT_EQ(storage->getUnitSync(u0)->name, "Renamed");
}

TEST_F(SimulatedFleetFixture, UnitMessagesAreAskedForInServerTimeAndKeptInOrder)
{
    auto dst = std::make_shared<StubDst>();
    const double start = sim.now() - 86400, end = sim.now() - 3600;
    dst->shiftFrom = end; // the span ends in summer time
    auto service = UnitDataMessagesService::make({actions, [dst](double t) { return dst->dstOffset(t); }, 10800}, u0,
                                                 start + 0.75, end);

    Received<std::pair<std::vector<MessageApiResponse>, bool>> loaded;
    service->loadMessages([&](const auto& messages, const auto& error) { loaded.add({messages, error.has_value()}); });
    ASSERT_EQ(loaded.waitFor(1).size(), 1u);
    const auto params = sim.requests("messages/load_interval").at(0).params;
    EXPECT_EQ(params, (Json{{"itemId", u0},
                            {"timeFrom", static_cast<std::int64_t>(start) - 10800},
                            {"timeTo", static_cast<std::int64_t>(end) - 10800 - 3600},
                            {"flags", 0},
                            {"flagsMask", 65280},
                            {"loadLocations", true},
                            {"loadCount", 4294967295u}}));
    const auto values = loaded.values();
    const auto& [messages, failed] = values[0];
    EXPECT_FALSE(failed);
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(
        std::is_sorted(messages.begin(), messages.end(), [](const auto& a, const auto& b) { return a.time < b.time; }));
    const auto& middle = messages[messages.size() / 2];
    const auto position = service->position(middle.time);
    ASSERT_TRUE(position);
    EXPECT_EQ(position->latitude, middle.position.latitude);
    EXPECT_EQ(position->longitude, middle.position.longitude);
}

TEST_F(SimulatedFleetFixture, APositionIsTheMessageAtTheTimeElseTheLastBeforeElseTheFirst)
{
    const auto message = [](double t) { return Json{{"t", t}, {"pos", {{"x", t / 10}, {"y", t / 100}}}}; };
    server.script("messages/load_interval",
                  {ScriptedReply::json(Json{{"messages", {message(300), message(100), message(200)}}}),
                   ScriptedReply::json(Json{{"messages", {message(100)}}}), ScriptedReply::json(Json{{"count", 0}})});
    auto scripted = std::make_shared<ActionFactory>(FixedRequestContext::make(server.baseUrl(), "sid"), performer);
    auto service = UnitDataMessagesService::make({scripted, {}, 0}, u0, 0, 1000);
    EXPECT_FALSE(service->position(100)) << "nothing before a load";

    const auto load = [&] {
        Received<std::optional<NetworkServiceError>> done;
        service->loadMessages([&](const auto&, const auto& error) { done.add(error); });
        return done.waitFor(1).at(0);
    };
    EXPECT_FALSE(load());
    for (const auto& [time, expected] :
         std::vector<std::pair<double, double>>{{200, 200}, {250, 200}, {50, 100}, {400, 300}, {100, 100}}) {
        const auto position = service->position(time);
        ASSERT_TRUE(position);
        EXPECT_EQ(position->longitude, expected / 10) << time;
        EXPECT_EQ(position->speed, 0);
        EXPECT_FALSE(position->time);
    }
    EXPECT_FALSE(load());
    for (double time : {0.0, 100.0, 5000.0})
        EXPECT_EQ(service->position(time)->latitude, 1.0) << "a single message answers every time";

    const auto error = load();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, NetworkServiceError::Kind::unexpectedNetworkResponse);
    EXPECT_FALSE(service->position(100)) << "a failed load keeps no messages";
}
