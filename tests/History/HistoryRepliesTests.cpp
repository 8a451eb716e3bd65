#include "History/HistoryReplies.hpp"
#include "HistoryFixtures.hpp"
#include "Models/Unit.hpp"

#include <gtest/gtest.h>

using namespace fleet;
using namespace fleet::test;
using Kind = NetworkServiceError::Kind;

namespace {

const std::vector<std::string> dayDetectors{"trips", "lls", "ignition"};

NetworkResult ok(const Json& reply)
{
    return NetworkResult::success(reply);
}

Unit unitWithFuelSensors(std::vector<std::pair<std::int64_t, std::string>> sensors)
{
    Unit unit(1);
    unit.sensors.emplace();
    for (auto& [id, configuration] : sensors)
        unit.sensors->push_back(Sensor{std::to_string(id), id, "Tank", "fuel level", configuration, ""});
    return unit;
}

Json interval(const Json& trips, const Json& summary = nullptr)
{
    Json element = {{"d", {{"trips", trips}, {"speedings", {{"0", {speedingJson(150, 160)}}}}}}};
    if (!summary.is_null())
        element["d"]["summary"] = summary;
    return element;
}

} // namespace

TEST(HistoryReplies, ADayReplyIsRepackedAndDecoded)
{
    const Json reply = {{"selector",
                         {{"trips", {{"0", {tripJson(10, 20), tripJson(30, 40)}}}},
                          {"lls", {{"3", {llsJson(15)}}}},
                          {"ignition", {{"5", {ignitionJson(99, 10, 40)}}, {"x1", Json::array()}}}}}};
    const auto day = HistoryReplies::parseDayHistory(ok(reply), dayDetectors, 1600000000);
    ASSERT_TRUE(day.isSuccess());
    const auto& model = day.value();
    EXPECT_EQ(model.id, 1600000000u);
    EXPECT_EQ(model.trips->size(), 2u);
    EXPECT_EQ(model.lls->front().id, 3) << "the sensor comes from the group's name";
    EXPECT_EQ(model.ignition->front().sensorId, 5);

    struct Case {
        const char* name;
        NetworkResult result;
        Kind kind;
    };
    const Case failures[] = {
        {"a failed call", NetworkResult::failure(NetworkRequestError::networkProblem("x")), Kind::networkError},
        {"a detector missing", ok({{"selector", {{"trips", Json::object()}, {"lls", Json::object()}}}}),
         Kind::responseConvertingFailed},
        {"a detector not an object", ok({{"selector", {{"trips", Json::object()}, {"lls", 1}, {"ignition", {}}}}}),
         Kind::responseConvertingFailed},
        {"no selector", ok({{"error", 1}}), Kind::responseConvertingFailed},
        {"not an object", ok(Json::array()), Kind::responseConvertingFailed},
        {"a record that does not decode",
         ok({{"selector", {{"trips", {{"0", {{{"state", 1}}}}}}, {"lls", Json::object()}, {"ignition", Json::object()}}}}),
         Kind::responseConvertingFailed},
    };
    for (const auto& c : failures) {
        const auto result = HistoryReplies::parseDayHistory(c.result, dayDetectors, 0);
        ASSERT_FALSE(result.isSuccess()) << c.name;
        EXPECT_EQ(result.error().kind, c.kind) << c.name;
    }
    const auto idOnly = HistoryReplies::parseDayHistory(ok({{"selector", Json::object()}}), {}, 7);
    ASSERT_TRUE(idOnly.isSuccess());
    EXPECT_EQ(idOnly.value().id, 7u);
    EXPECT_FALSE(idOnly.value().trips);
}

TEST(HistoryReplies, FlatteningTakesIdsFromTheGroupNames)
{
    const Json table = {{"5", {{{"n", "a"}}, {{"n", "b"}}}}, {"7", {{{"n", "c"}}}}, {"2.5", {{{"id", 9}, {"n", "d"}}}},
                        {"8", 4}, {"9", {3, "text"}}};
    const Json list = HistoryReplies::flatten(table);
    std::map<std::string, Json> byName;
    for (const auto& entry : list)
        if (entry.is_object())
            byName[entry["n"]] = entry;
    EXPECT_EQ(byName["a"]["id"], 5);
    EXPECT_EQ(byName["b"]["id"], 5);
    EXPECT_EQ(byName["c"]["id"], 7);
    EXPECT_FALSE(byName["d"].contains("id")) << "a name that is no decimal integer removes the id";
    EXPECT_EQ(list.size(), 6u) << "numbers and texts in a list go in as they are; a member that is no list adds none";
}

TEST(HistoryReplies, IntervalsGiveTheirFirstTripWithFuelAndSpeedings)
{
    const auto unit = unitWithFuelSensors({{11, ""}, {12, R"({"calc_fuel": 1})"}, {14, R"({"calc_fuel": 0})"}});
    const Json summary = {{"lls",
                           {{"11", {{"consumption", 30}, {"sumFillings", 10}}},
                            {"13", {{"consumption", 5}, {"sumFillings", 0}}},
                            {"14", {{"consumption", 100}, {"sumFillings", 0}}}}}};
    const Json reply = {{"selector",
                         {interval({{"0", {tripJson(100, 200), tripJson(300, 400)}}}, summary),
                          interval(Json::object()), interval({{"0", {tripJson(500, 600)}}})}}};
    const auto result = HistoryReplies::parseIntervalHistory(ok(reply), {"trips", "speedings"}, 42, unit);
    EXPECT_FALSE(result.error);
    ASSERT_EQ(result.models.size(), 2u) << "the interval without trips gives no model";
    const auto& first = result.models[0];
    EXPECT_EQ(first.id, 42u);
    ASSERT_EQ(first.trips->size(), 1u);
    EXPECT_EQ(first.trips->front().consumption, 20) << "sensor 14 counts no fuel, 13 is no fuel sensor";
    EXPECT_EQ(first.trips->front().speedings->size(), 1u);
    EXPECT_EQ(first.speedings->size(), 1u) << "the top-level list stays";
    EXPECT_FALSE(result.models[1].trips->front().consumption) << "no summary, no consumption";

    const auto noSensors = HistoryReplies::parseIntervalHistory(ok(reply), {"trips"}, 0, Unit(2));
    EXPECT_EQ(noSensors.models.front().trips->front().consumption, 0);

    EXPECT_TRUE(HistoryReplies::parseIntervalHistory(ok(reply), {"lls"}, 0, unit).models.empty())
        << "without trips no interval gives a model";
    EXPECT_EQ(HistoryReplies::parseIntervalHistory(ok({{"selector", Json::object()}}), {"trips"}, 0, unit).error->kind,
              Kind::responseConvertingFailed);
    EXPECT_EQ(HistoryReplies::parseIntervalHistory(NetworkResult::failure(NetworkRequestError::networkProblem("x")),
                                                   {"trips"}, 0, unit)
                  .error->kind,
              Kind::networkError);
}

TEST(HistoryReplies, PackedTracks)
{
    EXPECT_EQ(HistoryReplies::parsePackedTrack(ok({{"messages", "abc"}})).value(), "abc");
    EXPECT_EQ(HistoryReplies::parsePackedTrack(ok({{"messages", ""}})).value(), "");
    EXPECT_EQ(HistoryReplies::parsePackedTrack(ok({{"messages", 5}})).error().kind, Kind::responseConvertingFailed);
    EXPECT_EQ(HistoryReplies::parsePackedTrack(ok(Json::object())).error().kind, Kind::responseConvertingFailed);
    EXPECT_EQ(HistoryReplies::parsePackedTrack(NetworkResult::failure(NetworkRequestError::networkProblem("x")))
                  .error()
                  .kind,
              Kind::networkError);
}
