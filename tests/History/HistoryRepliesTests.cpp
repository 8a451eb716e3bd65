/*
 * Checks how server replies become history models. A reply's selector holds tables, one per
 * detector, whose groups are named after sensors and contain the records; HistoryReplies flattens
 * these into lists, takes ids from the group names and decodes the result. Day replies give one
 * model or an error, interval replies a list of models with fuel and speedings added to their
 * trips. The last test holds decodeTables and decodeInterval, which read the tables in place, to
 * the same results and failures as decoding one gathered object.
 */
#include "History/HistoryReplies.hpp"
#include "HistoryFixtures.hpp"
#include "Models/Unit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

using namespace fleet;
using namespace fleet::test;
using Kind = NetworkServiceError::Kind;

namespace {

// Each detector named here must be present in the reply as an object, or the whole day fails.
const std::vector<std::string> dayDetectors{"trips", "lls", "ignition"};

NetworkResult ok(const Json& reply)
{
    return NetworkResult::success(reply);
}

// Each pair is a sensor id and its configuration text, which decides whether the sensor counts
// towards consumption. All of them have the same type, so the configuration is the one difference
// that matters.
Unit unitWithFuelSensors(std::vector<std::pair<std::int64_t, std::string>> sensors)
{
    Unit unit(1);
    auto& list = unit.sensors.emplace();
    for (auto& [id, configuration] : sensors)
        list.push_back(Sensor{std::to_string(id), id, "Tank", "fuel level", configuration, ""});
    return unit;
}

// One element of an interval reply, with its tables under "d". A speeding is included in each, and
// a null summary leaves the key out altogether, which is a different case from an empty summary.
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
    // The ignition record claims id 99 but lies in group "5", and the fuel record claims 3 as its
    // group does. The empty group "x1" has no usable number, which is harmless since it holds no
    // record.
    const Json reply = {{"selector",
                         {{"trips", {{"0", {tripJson(10, 20), tripJson(30, 40)}}}},
                          {"lls", {{"3", {llsJson(15)}}}},
                          {"ignition", {{"5", {ignitionJson(99, 10, 40)}}, {"x1", Json::array()}}}}}};
    // The last argument becomes the model's id, as the reply itself has none.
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
    // The kinds tell a lost connection, an error code sent by the server, and a reply of
    // unexpected shape apart. An error of 0 is no server error, so that row fails for its missing
    // selector instead.
    const Case failures[] = {
        {"a failed call", NetworkResult::failure(NetworkRequestError::networkProblem("x")), Kind::networkError},
        {"a detector missing", ok({{"selector", {{"trips", Json::object()}, {"lls", Json::object()}}}}),
         Kind::responseConvertingFailed},
        {"a detector not an object", ok({{"selector", {{"trips", Json::object()}, {"lls", 1}, {"ignition", {}}}}}),
         Kind::responseConvertingFailed},
        {"no selector", ok({{"error", 0}}), Kind::responseConvertingFailed},
        {"the server's error", ok({{"error", 1}}), Kind::errorInResponse},
        {"not an object", ok(Json::array()), Kind::responseConvertingFailed},
        {"a record that does not decode",
         ok({{"selector",
              {{"trips", {{"0", {{{"state", 1}}}}}}, {"lls", Json::object()}, {"ignition", Json::object()}}}}),
         Kind::responseConvertingFailed},
    };
    for (const auto& c : failures) {
        const auto result = HistoryReplies::parseDayHistory(c.result, dayDetectors, 0);
        // error() is read next, so a result that succeeded has to end the test here.
        ASSERT_FALSE(result.isSuccess()) << c.name;
        EXPECT_EQ(result.error().kind, c.kind) << c.name;
    }
    // With no detectors asked for, an empty selector is a complete answer: a model with its id and
    // no lists.
    const auto idOnly = HistoryReplies::parseDayHistory(ok({{"selector", Json::object()}}), {}, 7);
    ASSERT_TRUE(idOnly.isSuccess());
    EXPECT_EQ(idOnly.value().id, 7u);
    EXPECT_FALSE(idOnly.value().trips);
}

TEST(HistoryReplies, FlatteningTakesIdsFromTheGroupNames)
{
    // Covers each sort of member: two records under one number, a single one, a name that is no
    // integer, a member that is no list, and a list whose elements are not objects.
    const Json table = {{"5", {{{"n", "a"}}, {{"n", "b"}}}},
                        {"7", {{{"n", "c"}}}},
                        {"2.5", {{{"id", 9}, {"n", "d"}}}},
                        {"8", 4},
                        {"9", {3, "text"}}};
    const Json list = HistoryReplies::flatten(table);
    // Records are looked up by their label, so the test does not depend on the order in which
    // groups are visited.
    std::map<std::string, Json> byName;
    for (const auto& entry : list)
        if (entry.is_object())
            byName[entry["n"]] = entry;
    EXPECT_EQ(byName["a"]["id"], 5);
    EXPECT_EQ(byName["b"]["id"], 5);
    EXPECT_EQ(byName["c"]["id"], 7);
    EXPECT_FALSE(byName["d"].contains("id")) << "a name that is no decimal integer removes the id";
    // Groups 5, 7 and 2.5 give 2 + 1 + 1 records, 8 gives none and 9 gives two plain values: 6 in
    // all.
    EXPECT_EQ(list.size(), 6u) << "numbers and texts in a list go in as they are; a member that is no list adds none";
}

TEST(HistoryReplies, IntervalsGiveTheirFirstTripWithFuelAndSpeedings)
{
    // An empty configuration counts fuel, as does calc_fuel 1, while calc_fuel 0 switches a sensor
    // off.
    const auto unit = unitWithFuelSensors({{11, ""}, {12, R"({"calc_fuel": 1})"}, {14, R"({"calc_fuel": 0})"}});
    // The expected 20 comes from sensor 11 alone, 30 less the 10 filled in. Sensor 12 has no entry
    // and adds nothing, 13 is not among the unit's sensors, and 14 is switched off, so its 100
    // would be easy to spot in the sum.
    const Json summary = {{"lls",
                           {{"11", {{"consumption", 30}, {"sumFillings", 10}}},
                            {"13", {{"consumption", 5}, {"sumFillings", 0}}},
                            {"14", {{"consumption", 100}, {"sumFillings", 0}}}}}};
    // Three intervals: two trips with a summary, no trips, and one trip without a summary.
    const Json reply = {{"selector",
                         {interval({{"0", {tripJson(100, 200), tripJson(300, 400)}}}, summary),
                          interval(Json::object()), interval({{"0", {tripJson(500, 600)}}})}}};
    const auto result = HistoryReplies::parseIntervalHistory(ok(reply), {"trips", "speedings"}, 42, unit);
    EXPECT_FALSE(result.error);
    ASSERT_EQ(result.models.size(), 2u) << "the interval without trips gives no model";
    const auto& first = result.models[0];
    EXPECT_EQ(first.id, 42u);
    // Of the trips 100 to 200 and 300 to 400 just the first is kept, so an interval gives one trip
    // at most.
    ASSERT_EQ(first.trips->size(), 1u);
    EXPECT_EQ(first.trips->front().consumption, 20) << "sensor 14 counts no fuel, 13 is no fuel sensor";
    EXPECT_EQ(first.trips->front().speedings->size(), 1u);
    EXPECT_EQ(first.speedings->size(), 1u) << "the top-level list stays";
    EXPECT_FALSE(result.models[1].trips->front().consumption) << "no summary, no consumption";

    // A unit without fuel sensors gives a consumption of 0 when there is a summary. That differs
    // from the absent value above, which means that no summary came.
    const auto noSensors = HistoryReplies::parseIntervalHistory(ok(reply), {"trips"}, 0, Unit(2));
    EXPECT_EQ(noSensors.models.front().trips->front().consumption, 0);

    EXPECT_TRUE(HistoryReplies::parseIntervalHistory(ok(reply), {"lls"}, 0, unit).models.empty())
        << "without trips no interval gives a model";
    // Intervals need a selector that is a list. The object accepted for a day is an error here,
    // reported in the result's error member beside the models.
    EXPECT_EQ(HistoryReplies::parseIntervalHistory(ok({{"selector", Json::object()}}), {"trips"}, 0, unit).error->kind,
              Kind::responseConvertingFailed);
    EXPECT_EQ(HistoryReplies::parseIntervalHistory(NetworkResult::failure(NetworkRequestError::networkProblem("x")),
                                                   {"trips"}, 0, unit)
                  .error->kind,
              Kind::networkError);
}

TEST(HistoryReplies, PackedTracks)
{
    // An empty text is a valid track with no points; a missing or non-text member is a failure.
    EXPECT_EQ(HistoryReplies::parsePackedTrack(ok({{"messages", "abc"}})).value(), "abc");
    EXPECT_EQ(HistoryReplies::parsePackedTrack(ok({{"messages", ""}})).value(), "");
    EXPECT_EQ(HistoryReplies::parsePackedTrack(ok({{"messages", 5}})).error().kind, Kind::responseConvertingFailed);
    EXPECT_EQ(HistoryReplies::parsePackedTrack(ok(Json::object())).error().kind, Kind::responseConvertingFailed);
    EXPECT_EQ(
        HistoryReplies::parsePackedTrack(NetworkResult::failure(NetworkRequestError::networkProblem("x"))).error().kind,
        Kind::networkError);
}

namespace {

// What the records of a model say, deep enough to tell two readings apart.
Json fingerprint(const HistoryModel& m)
{
    // Two readings are compared through this print, so a member missing from it can differ without
    // failing the test. Extend it when the decoder learns to fill something new.
    Json print = {{"id", m.id}};
    const auto trips = [](const std::optional<std::vector<HistoryModel::Trip>>& list) {
        // An absent trip list prints as null and an empty one as an array, so mixing them up is
        // noticed.
        Json out = list ? Json::array() : Json();
        for (const auto& t : list.value_or(std::vector<HistoryModel::Trip>{})) {
            Json speedings = Json::array();
            for (const auto& s : t.speedings.value_or(std::vector<HistoryModel::Speeding>{}))
                speedings.push_back(s.from.t);
            // Absent optional values print as -1, null or an empty text, which keeps each position
            // in the row fixed.
            out.push_back({t.from.t, t.to.t, static_cast<int>(t.state), t.consumption.value_or(-1),
                           t.speedings ? speedings : Json(), t.ignition ? t.ignition->sensorId : -1,
                           t.track.value_or("")});
        }
        return out;
    };
    print["trips"] = trips(m.trips);
    print["tripsInDay"] = trips(m.tripsInDay);
    // Pushing to a key that does not exist yet creates an array, so these four keys appear once
    // there is at least one record.
    if (m.lls)
        for (const auto& l : *m.lls)
            print["lls"].push_back({l.id, l.timeDiff, l.filled});
    if (m.ignition)
        for (const auto& i : *m.ignition)
            print["ignition"].push_back({i.sensorId, i.from.t, i.to.t});
    if (m.counters)
        for (const auto& c : *m.counters)
            print["counters"].push_back({c.from.t, c.mileage});
    if (m.speedings)
        for (const auto& s : *m.speedings)
            print["speedings"].push_back({s.from.t, s.limit});
    return print;
}

// The reading as the tables gathered into one object would decode: the record's print, or the
// failure's description.
Json outcome(const HistoryModel::Decoded& decoded)
{
    // decodedModel gives null for a failure, and then the description is compared instead. Two
    // readings that fail must therefore fail with the same words.
    if (const auto* model = decodedModel(decoded))
        return fingerprint(*model);
    return "failed: " + std::get<json::DecodingFailure>(decoded).description();
}

Json gathered(const Json& tables, const std::vector<std::string>& names, std::uint64_t id)
{
    // The id goes in first, so a table that is itself named "id" replaces it, just as the last
    // case of the test below expects.
    Json object = {{"id", id}};
    // at() throws when a listed name has no table, so each case must supply all the tables it
    // names.
    for (const auto& name : names)
        object[name] = HistoryReplies::flatten(tables.at(name));
    return object;
}

} // namespace

TEST(HistoryReplies, TablesReadWhereTheyLieGiveWhatTheGatheredObjectGives)
{
    // The nested ignition has id 4 and its trip will lie in group "9": a group's number applies to
    // the outer record alone and must not reach into it.
    Json ownIgnition = tripJson(500, 600);
    ownIgnition["ignition"] = ignitionJson(4, 500, 600);
    // Its id 77 disagrees with group "5" where it is placed, so a reading that keeps the record's
    // own id is caught.
    Json ownId = ignitionJson(77, 10, 40);
    Json tracked = tripJson(700, 800);
    tracked["track"] = "abc";
    // Groups "9" and "10" sort differently as text and as numbers, which exposes a reading that
    // orders them on its own. The "count" member is no list and must be skipped by both readings.
    const Json standard = {{"trips", {{"0", {tripJson(10, 20), tracked}}, {"count", 3}}},
                           {"lls", {{"9", {llsJson(15)}}, {"10", {llsJson(16), llsJson(17)}}}},
                           {"ignition", {{"5", {ownId}}, {"x1", Json::array()}}}};
    // `names` chooses which tables are read, so a table may be present in `tables` and still have
    // to be ignored.
    struct Case {
        const char* name;
        Json tables;
        std::vector<std::string> names;
    };
    // Fuel events and ignitions need an id from their group, so a name without a number leaves
    // them without one, whereas a trip has no such need. Rows with broken records, tables or names
    // check that both readings end alike, not what the ending is.
    const Case cases[] = {
        {"groups in member order, ids from group names", standard, {"trips", "lls", "ignition"}},
        {"a name that reads no list of the record", standard, {"trips", "lls"}},
        {"a nested record keeps its own id", {{"trips", {{"9", {ownIgnition}}}}}, {"trips"}},
        {"a fuel event in a group without a number", {{"lls", {{"2.5", {llsJson(15)}}}}}, {"lls"}},
        {"an ignition in a group without a number", {{"ignition", {{"", {ignitionJson(1, 0, 5)}}}}}, {"ignition"}},
        {"a trip under no number needs none", {{"trips", {{"a", {tripJson(1, 2)}}}}}, {"trips"}},
        {"a record that is no object", {{"trips", {{"0", {tripJson(10, 20), 5}}}}}, {"trips"}},
        {"a record that does not decode", {{"trips", {{"0", {{{"state", 1}}}}}}}, {"trips"}},
        {"a table that is no object", {{"trips", Json::array({tripJson(1, 2)})}}, {"trips"}},
        {"speedings and counters",
         {{"speedings", {{"0", {speedingJson(1, 2)}}}}, {"counters", {{"1", {counterJson(3, 4)}}}}},
         {"speedings", "counters"}},
        {"a single record named as a table", {{"lastTrip", {{"0", {tripJson(1, 2)}}}}}, {"lastTrip"}},
        {"the id named as a table", {{"id", Json::object()}}, {"id"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome(HistoryModel::decodeTables(c.tables, c.names, 1600000000)),
                  outcome(HistoryModel::decode(gathered(c.tables, c.names, 1600000000))))
            << c.name;

    // An interval: its first trip alone, with the fuel it used and the speedings table.
    const Json interval = {{"trips", {{"0", {tracked, tripJson(10, 20)}}}},
                           {"speedings", {{"0", {speedingJson(710, 720)}}, {"1", {speedingJson(730, 740)}}}},
                           {"lls", {{"3", {llsJson(15)}}}}};
    // The text lands in the second group, behind good records, so a reading that stops after the
    // first group would wrongly succeed.
    Json badSpeeding = interval;
    badSpeeding["speedings"]["1"].push_back("not a record");
    for (const auto& [tables, names, consumption] :
         {std::tuple{interval, std::vector<std::string>{"trips", "speedings", "lls"}, std::optional<double>(2.5)},
          std::tuple{interval, std::vector<std::string>{"trips"}, std::optional<double>()},
          std::tuple{badSpeeding, std::vector<std::string>{"trips", "speedings"}, std::optional<double>(1)}}) {
        // The expected object is assembled by hand: trips cut to the first, with consumption and
        // the whole flattened speedings list put into it. That list also stays at the top level.
        Json object = gathered(tables, names, 42);
        // A copy is needed, since object["trips"] is replaced below by a list made from it.
        Json first = object["trips"][0];
        if (consumption)
            first["consumption"] = *consumption;
        if (object.contains("speedings"))
            first["speedings"] = object["speedings"];
        object["trips"] = Json::array({first});
        // The speedings table exists in all three inputs. When it is not among the names it is
        // cleared again, as the expected trip then has no speedings either.
        HistoryModel::IntervalTrip extras{consumption, json::member(tables, "speedings")};
        if (std::find(names.begin(), names.end(), "speedings") == names.end())
            extras.speedings = nullptr;
        // The first trip is handed over straight from its group, where the gathered object takes
        // element 0 of the flattened list; with the single group "0" both are the same record.
        EXPECT_EQ(outcome(HistoryModel::decodeInterval(tables, names, 42, tables["trips"]["0"][0], extras)),
                  outcome(HistoryModel::decode(object)))
            << names.size() << " tables";
    }
}
