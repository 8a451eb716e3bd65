/*
 * Checks which JSON documents HistoryModel::decode accepts, and the kind and path of the failure
 * it reports for the rest. Most cases start from a complete record of the fixtures and damage one
 * member, so the reported path must lead to exactly that member. Further tests pin down the values
 * that decoding changes or keeps: the ignition state, absent against empty lists, and members of a
 * single trip.
 */
#include "HistoryFixtures.hpp"

#include <gtest/gtest.h>

using namespace fleet;
using namespace fleet::test;
using FailureKind = json::DecodingFailure::Kind;

namespace {

// Turns the decoder's variant into an optional, where an empty result means the document was
// accepted.
std::optional<json::DecodingFailure> failureOf(const Json& value)
{
    auto decoded = HistoryModel::decode(value);
    if (auto* failure = std::get_if<json::DecodingFailure>(&decoded))
        return *failure;
    return std::nullopt;
}

// The altered trip comes second, behind a good one, so its paths must start with trips.1; a
// decoder that reported a fixed index 0 would be caught.
Json withTrip(const std::function<void(Json&)>& change)
{
    Json trip = tripJson(1000, 2000);
    change(trip);
    return {{"id", 0}, {"trips", {tripJson(10, 20), trip}}};
}

Json withIgnition(const std::function<void(Json&)>& change)
{
    // The only record in its list, hence the index 0 in the expected ignition paths.
    Json ignition = ignitionJson(5, 1000, 2000);
    change(ignition);
    return {{"id", 0}, {"ignition", {ignition}}};
}

} // namespace

TEST(HistoryModelDecoding, AcceptsAndRejectsExactlyPerTheSchema)
{
    // An empty path stands both for accepted documents and for a failure at the root, such as a
    // document that is an array.
    struct Case {
        const char* name;
        Json json;
        std::optional<FailureKind> failure;
        std::string path;
    };
    // Integers are judged by value, not by spelling: 12.0 and 120.0 pass, while 12.5 is
    // invalidValue. So is 1e19, since an int64 ends near 9.2e18. A null is nullValue for the
    // required id, harmless for the optional track, and wrongType as a list element. Unknown keys
    // are ignored, and a trip may carry an id it does not use.
    const Case cases[] = {
        {"id 0 alone", {{"id", 0}}, {}, ""},
        {"id missing", Json::object(), FailureKind::missingKey, "id"},
        {"id null", {{"id", nullptr}}, FailureKind::nullValue, "id"},
        {"id string", {{"id", "5"}}, FailureKind::wrongType, "id"},
        {"id negative", {{"id", -1}}, FailureKind::invalidValue, "id"},
        {"id 12.0", {{"id", 12.0}}, {}, ""},
        {"id 12.5", {{"id", 12.5}}, FailureKind::invalidValue, "id"},
        {"id true", {{"id", true}}, FailureKind::wrongType, "id"},
        {"not an object", Json::array(), FailureKind::wrongType, ""},
        {"odometer missing", withTrip([](Json& t) { t.erase("odometer"); }), FailureKind::missingKey,
         "trips.1.odometer"},
        {"odometer -1", withTrip([](Json& t) { t["odometer"] = -1; }), FailureKind::invalidValue, "trips.1.odometer"},
        {"altitude 120.0", withTrip([](Json& t) { t["altitude"] = 120.0; }), {}, ""},
        {"altitude 120.5", withTrip([](Json& t) { t["altitude"] = 120.5; }), FailureKind::invalidValue,
         "trips.1.altitude"},
        {"altitude beyond int64", withTrip([](Json& t) { t["altitude"] = 1e19; }), FailureKind::invalidValue,
         "trips.1.altitude"},
        {"track null", withTrip([](Json& t) { t["track"] = nullptr; }), {}, ""},
        {"track 5", withTrip([](Json& t) { t["track"] = 5; }), FailureKind::wrongType, "trips.1.track"},
        {"state 3", withTrip([](Json& t) { t["state"] = 3; }), FailureKind::invalidValue, "trips.1.state"},
        {"state 1.5", withTrip([](Json& t) { t["state"] = 1.5; }), FailureKind::invalidValue, "trips.1.state"},
        {"format text as number", withTrip([](Json& t) { t["format"]["distance"] = 1; }), FailureKind::wrongType,
         "trips.1.format.distance"},
        {"extra keys and an id inside a trip", withTrip([](Json& t) { t["id"] = 7, t["zzz"] = "x"; }), {}, ""},
        {"point time as text", withTrip([](Json& t) { t["to"]["t"] = "2000"; }), FailureKind::wrongType,
         "trips.1.to.t"},
        {"null element", {{"id", 0}, {"trips", {nullptr}}}, FailureKind::wrongType, "trips.0"},
        {"ignition state text", withIgnition([](Json& i) { i["state"] = "1"; }), FailureKind::wrongType,
         "ignition.0.state"},
        {"ignition sensorId key", withIgnition([](Json& i) { i.erase("id"), i["sensorId"] = 5; }),
         FailureKind::missingKey, "ignition.0.id"},
        {"counter engineHours key",
         {{"id", 0}, {"counters", {[] {
                          // The lambda is called on the spot to edit a copy inside the table. The
                          // key must be engine_hours; the camel-case spelling counts as unknown,
                          // so the required key is reported missing.
                          Json c = counterJson(1, 2);
                          c.erase("engine_hours");
                          c["engineHours"] = 1;
                          return c;
                      }()}}},
         FailureKind::missingKey,
         "counters.0.engine_hours"},
        {"counter format engineHours key",
         {{"id", 0}, {"counters", {[] {
                          // The same spelling rule holds one level down, in the format object, and
                          // the path gains that level.
                          Json c = counterJson(1, 2);
                          c["format"].erase("engine_hours");
                          c["format"]["engineHours"] = 1;
                          return c;
                      }()}}},
         FailureKind::missingKey,
         "counters.0.format.engine_hours"},
        {"counter format engine hours as text",
         {{"id", 0}, {"counters", {[] {
                          // Other format members are texts, but engine_hours in a counter's format
                          // is a number, so a text is the wrong type here.
                          Json c = counterJson(1, 2);
                          c["format"]["engine_hours"] = "1.5";
                          return c;
                      }()}}},
         FailureKind::wrongType,
         "counters.0.format.engine_hours"},
        {"notification with every member",
         {{"id", 0},
          {"notificationEvents",
           {{{"timeInterval", 5.5}, {"avlTriggerTypeString", "speed"}, {"registrationTime", 7}, {"mask", 0}}}}},
         {},
         ""},
        {"notification registration time 1.5",
         {{"id", 0},
          {"notificationEvents",
           {{{"timeInterval", 5}, {"avlTriggerTypeString", "speed"}, {"registrationTime", 1.5}}}}},
         FailureKind::invalidValue,
         "notificationEvents.0.registrationTime"},
    };
    for (const auto& c : cases) {
        const auto failure = failureOf(c.json);
        // This must stop the test on a mismatch, because the lines below read c.failure, which is
        // empty for accepted documents.
        ASSERT_EQ(failure.has_value(), c.failure.has_value()) << c.name;
        if (failure) {
            EXPECT_EQ(failure->kind, *c.failure) << c.name;
            EXPECT_EQ(failure->path, c.path) << c.name;
        }
    }
}

TEST(HistoryModelDecoding, IgnitionStateIsOffOnlyForZero)
{
    // Any number other than zero means on, including 0.5 and -1, so the state must be compared
    // before it is cut to an integer: 0.5 would become 0 and read as off.
    const std::pair<Json, HistoryModel::Ignition::State> cases[] = {
        {0, HistoryModel::Ignition::State::off},  {0.0, HistoryModel::Ignition::State::off},
        {1, HistoryModel::Ignition::State::on},   {2, HistoryModel::Ignition::State::on},
        {0.5, HistoryModel::Ignition::State::on}, {-1, HistoryModel::Ignition::State::on},
    };
    for (const auto& [state, expected] : cases) {
        const auto model = decodeOrDie(withIgnition([&](Json& i) { i["state"] = state; }));
        EXPECT_EQ(model.ignition->front().state, expected) << state;
        // The JSON key is id but the member is sensorId.
        EXPECT_EQ(model.ignition->front().sensorId, 5);
    }
}

TEST(HistoryModelDecoding, EmptyListsStayPresentAndAbsentOnesAbsent)
{
    // An empty list says that there were no records, while an absent or null one says nothing was
    // delivered; the handlers and views can tell them apart only if decoding keeps this
    // difference.
    const auto model = decodeOrDie({{"id", 0}, {"trips", Json::array()}, {"lls", nullptr}});
    ASSERT_TRUE(model.trips);
    EXPECT_TRUE(model.trips->empty());
    EXPECT_FALSE(model.lls);
    EXPECT_FALSE(model.ignition);
    EXPECT_FALSE(model.lastTrip);

    // The fixture has neither latDiff nor a custom value, and both stay absent instead of becoming
    // 0 or an empty text.
    Json lls = llsJson(500);
    const auto decoded = decodeOrDie({{"id", 0}, {"lls", {lls}}});
    EXPECT_FALSE(decoded.lls->front().latDiff);
    EXPECT_FALSE(decoded.lls->front().format.custom_value);
}

TEST(HistoryModelDecoding, DecodedTripsShowTheirDurationAndKeepTheirValues)
{
    // The JSON asks for isShowDuration false, yet the decoded trip has true: the key is not read.
    // The other members set here are optional ones that the fixture leaves out, nested records
    // included.
    Json trip = tripJson(1000.9, 4600);
    trip["isShowDuration"] = false;
    trip["track"] = "abc";
    trip["consumption"] = 2.5;
    trip["ignition"] = ignitionJson(1, 1000, 4600);
    trip["speedings"] = {speedingJson(1100, 1200)};
    trip["from"]["address"] = {{"address", "Main street 1"}};
    // lastTrip is a single record, not a list, so the trip goes in without brackets.
    const auto model = decodeOrDie({{"id", 86400}, {"lastTrip", trip}});
    ASSERT_TRUE(model.lastTrip);
    const auto& t = *model.lastTrip;
    EXPECT_TRUE(t.isShowDuration);
    EXPECT_EQ(t.track, "abc");
    EXPECT_EQ(t.consumption, 2.5);
    EXPECT_EQ(t.ignition->sensorId, 1);
    EXPECT_EQ(t.speedings->size(), 1u);
    EXPECT_EQ(t.from.address->address, "Main street 1");
    EXPECT_EQ(t.state, TripState::trip);
    EXPECT_EQ(t.odometer, 12345u);
    EXPECT_EQ(model.id, 86400u);
}

TEST(HistoryModelDecoding, TextThatIsNoJsonFails)
{
    // The explicit string_view picks the overload that parses text, since a bare literal could
    // also be converted to a Json string. Broken text comes back as a DecodingFailure like any
    // schema error, so callers need no handler for parser exceptions.
    EXPECT_TRUE(std::holds_alternative<json::DecodingFailure>(HistoryModel::decode(std::string_view("{\"id\":"))));
    EXPECT_TRUE(std::holds_alternative<HistoryModel>(HistoryModel::decode(std::string_view(R"({"id": 3})"))));
}
