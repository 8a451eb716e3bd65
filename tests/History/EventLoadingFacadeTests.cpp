#include "LoadingSupport.hpp"

#include "AppTexts.hpp"
#include "History/HistoryRequests.hpp"
#include "History/HistoryViewModel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <set>
#include <tuple>
#include <utility>

using namespace fleet;
using namespace fleet::test;

namespace {

const Json engineSensor = {{"1", {{"id", 1}, {"n", "Engine"}, {"t", "engine operation"}, {"c", "{}"}}}};

// Two trips of the day, one of the day before, and the next day's first trip.
const Json dayTrips = Json::array({dayTrip(dayStart - 7200, dayStart - 3600), dayTrip(dayStart + 3600, dayStart + 7200),
                                   dayTrip(dayStart + 36000, dayStart + 39600)});

// The trips an expression's intervals start with; none for a speed filter alone.
Json tripsOfExpression(const Json& trips, const std::string& expression)
{
    Json found = Json::array();
    for (const auto& trip : trips) {
        const auto start = std::to_string(static_cast<std::int64_t>(trip["from"]["t"].get<double>()));
        if (expression.find(start + "-") != std::string::npos)
            found.push_back(trip);
    }
    return found;
}

void answerADay(FakePlatform& platform, const Json& trips = dayTrips)
{
    platform.on("unit/get_report_settings", [](const Json&) {
        return Json{{"speedLimit", 50}, {"speedingMinDuration", 10}, {"speedingMode", 0}};
    });
    platform.on("events/load", [trips](const Json& params) {
        if (params["selector"].contains("expr"))
            return intervalsReply(tripsOfExpression(trips, params["selector"]["expr"]),
                                  params["detectors"].size() == 3);
        if (params["selector"]["detalization"] == 51)
            return dayReply(Json::array());
        return dayReply(trips, Json::array(), Json::array({ignitionJson(1, dayStart + 3500, dayStart + 7300)}));
    });
    platform.on("messages/load_interval", [](const Json&) {
        return Json{{"messages", Json::array({{{"t", dayStart + 100}, {"p", {{"avl_trigger_type", "speed"}}}}})}};
    });
    platform.onGeocode([](const Json& coords) {
        Json texts = Json::array();
        for (std::size_t i = 0; i < coords.size(); ++i)
            texts.push_back("Street " + std::to_string(i));
        return ScriptedReply::json(texts);
    });
}

const Json tankSensor = {{"3", {{"id", 3}, {"n", "Tank"}, {"t", "fuel level"}, {"c", "{}"}}}};

// A day of fuel events alone, a minute apart, the n-th at the n-th latitude.
void answerFuelAt(FakePlatform& platform, const std::vector<double>& latitudes)
{
    Json lls = Json::array();
    for (std::size_t i = 0; i < latitudes.size(); ++i) {
        Json event = llsJson(dayStart + 60 + static_cast<double>(i) * 60);
        event["from"]["y"] = latitudes[i];
        lls.push_back(event);
    }
    answerADay(platform, Json::array());
    platform.on("events/load", [lls](const Json& params) {
        if (params["selector"].contains("expr"))
            return intervalsReply(Json::array(), true);
        return dayReply(Json::array(), lls);
    });
}

const Json* call(const Json& batch, const std::string& svc)
{
    for (const auto& entry : batch)
        if (entry["svc"] == svc)
            return &entry["params"];
    return nullptr;
}

} // namespace

TEST_F(LoadingTest, TheRequestsOfADayAndItsFollowUps)
{
    storeItems(engineSensor);
    answerADay(platform);
    session->set([](HistorySessionValues& values) {
        values.notificationsInHistory = true;
        values.context.measureUnits = MeasureUnitsType::us;
        values.wsdkVersion = "1.285";
    });
    const auto result = load(storedUnit());

    const auto requests = server.requests("core/batch");
    ASSERT_EQ(requests.size(), 2u);
    const Json first = requests[0].params["params"];
    ASSERT_EQ(batches()[0],
              (std::vector<std::string>{"unit/get_report_settings", "events/load", "messages/load_interval"}));
    EXPECT_EQ(requests[0].params["flags"], 0);
    const Json detectors = Json::array({{{"type", "trips"}, {"filter1", 0}},
                                        {{"type", "lls"}, {"filter1", 0}},
                                        {{"type", "ignition"}, {"filter1", 0}}});
    EXPECT_EQ(*call(first, "events/load"), (Json{{"itemId", unitId},
                                                 {"ivalType", 1},
                                                 {"timeFrom", 1767139200},
                                                 {"timeTo", 1767311999},
                                                 {"measure", 1},
                                                 {"detectors", detectors},
                                                 {"selector",
                                                  {{"type", "trips,lls,ignition"},
                                                   {"timeFrom", 1767139200},
                                                   {"timeTo", 1767311999},
                                                   {"detalization", 239}}}}));
    EXPECT_EQ(*call(first, "messages/load_interval"), (Json{{"itemId", unitId},
                                                            {"timeFrom", dayStart},
                                                            {"timeTo", dayEnd},
                                                            {"flags", 1536},
                                                            {"flagsMask", 65280},
                                                            {"loadCount", 4294967295u}}));
    EXPECT_EQ(*call(first, "unit/get_report_settings"), (Json{{"itemId", unitId}}));

    // A over every trip, B the next day, C over the limit in km/h (old server, miles), D the
    // day's trips; the trip of the day before is cut away before they are made.
    const Json followUps = requests[1].params["params"];
    ASSERT_EQ(followUps.size(), 4u);
    const auto& a = followUps[0]["params"];
    EXPECT_EQ(a["detectors"].size(), 3u) << "a limit of 50 keeps speedings in A";
    EXPECT_EQ(a["selector"]["expr"], "1767229200-1767232800|1767261600-1767265200");
    EXPECT_EQ(a["timeFrom"], 1767229200 - 21600);
    EXPECT_EQ(a["timeTo"], 1767265200);
    EXPECT_EQ(a["selector"]["detalization"], 239);
    const auto& b = followUps[1]["params"];
    EXPECT_EQ(b["timeFrom"], dayEnd + 1);
    EXPECT_EQ(b["timeTo"], dayEnd + 86400);
    EXPECT_EQ(b["selector"]["type"], "trips,ignition");
    EXPECT_EQ(b["selector"]["detalization"], 51);
    const auto& c = followUps[2]["params"];
    EXPECT_EQ(c["selector"]["expr"], "trips{s>80}");
    EXPECT_EQ(c["timeFrom"], 1767139200);
    EXPECT_EQ(c["timeTo"], dayEnd);
    EXPECT_EQ(c["detectors"], Json::array({{{"type", "trips"}, {"filter1", 0}}}));
    EXPECT_EQ(followUps[3]["params"]["selector"]["expr"], "1767229200-1767232800|1767261600-1767265200");

    // One answer, then the day with its look-ups.
    ASSERT_EQ(result.completions.size(), 1u);
    ASSERT_TRUE(result.completions[0].first);
    EXPECT_FALSE(result.completions[0].second);
    EXPECT_EQ(result.completions[0].first->fromTime, dayStart);
    ASSERT_EQ(result.models.size(), 1u);
    const auto& day = result.models[0];
    EXPECT_EQ(day.totalEvent.id, static_cast<std::uint64_t>(dayStart));
    EXPECT_EQ(day.totalEvent.state, TotalEvent::State::track);
    ASSERT_TRUE(day.events);
    std::size_t trips = 0, notifications = 0;
    for (const auto& event : *day.events) {
        if (event.as<HistoryModel::Trip>() && event.as<HistoryModel::Trip>()->state == TripState::trip)
            ++trips;
        if (event.as<HistoryModel::NotificationEvent>())
            ++notifications;
        else
            EXPECT_TRUE(event.from().address && event.from().address->address) << "geocoded";
    }
    EXPECT_EQ(trips, 2u);
    EXPECT_EQ(notifications, 1u);
    EXPECT_EQ(facade->loadingState(), EventLoadingFacade::LoadingState::loaded);
    EXPECT_EQ(paramsOf("/gis_geocode").size(), 1u);
    const auto geocode = server.requests("/gis_geocode").at(0);
    EXPECT_EQ(geocode.query.at("uid"), "42");
    EXPECT_EQ(geocode.query.at("flags"), "1254621184");
    EXPECT_FALSE(geocode.query.count("sid")) << "the geocoder gets no session id";

    // Settings held and notifications off: the first batch is the events alone.
    session->set([](HistorySessionValues& values) { values.notificationsInHistory = false; });
    load(storedUnit());
    EXPECT_EQ(batches()[2], std::vector<std::string>{"events/load"});
}

TEST_F(LoadingTest, TheSpeedFilterFollowsTheSettingsAndTheServer)
{
    struct Case {
        Json settings;
        std::string version;
        MeasureUnitsType units;
        std::size_t followUps;
        std::size_t detectorsOfA;
        std::string filter;
    };
    const Case cases[] = {
        {{{"speedLimit", 50}, {"speedingMinDuration", 0}, {"speedingMode", 0}},
         "1.285",
         MeasureUnitsType::ip,
         4,
         3,
         "trips{s>80}"},
        {{{"speedLimit", 50}, {"speedingMinDuration", 0}, {"speedingMode", 0}},
         "1.3",
         MeasureUnitsType::us,
         4,
         3,
         "trips{s>50}"},
        {{{"speedLimit", 50}, {"speedingMinDuration", 0}, {"speedingMode", 0}},
         "2.0.0-sim",
         MeasureUnitsType::us,
         4,
         3,
         "trips{s>50}"},
        {{{"speedLimit", 50}, {"speedingMinDuration", 0}, {"speedingMode", 0}},
         "1.0",
         MeasureUnitsType::siGal,
         4,
         3,
         "trips{s>50}"},
        {{{"speedLimit", 0}, {"speedingMinDuration", 0}, {"speedingMode", 0}}, "1.0", MeasureUnitsType::si, 3, 2, ""},
        {{{"speedLimit", 50}, {"speedingMinDuration", 0}, {"speedingMode", 1}}, "1.0", MeasureUnitsType::si, 3, 3, ""},
        {{{"error", 7}}, "1.0", MeasureUnitsType::si, 3, 3, ""},
    };
    storeItems(engineSensor);
    for (const auto& c : cases) {
        // A facade of its own, so the settings are asked for again.
        facade = EventLoadingFacade::make(
            {factory, storage, session, std::make_shared<WireUnitInfo>(factory), mainQueue, "org.fleet.test"});
        server.clear();
        answerADay(platform);
        platform.on("unit/get_report_settings", [settings = c.settings](const Json&) { return settings; });
        session->set([&](HistorySessionValues& values) {
            values.wsdkVersion = c.version;
            values.context.measureUnits = c.units;
        });
        const auto result = load(storedUnit());
        ASSERT_EQ(result.models.size(), 1u) << c.settings.dump();
        const auto requests = server.requests("core/batch");
        ASSERT_EQ(requests.size(), 2u);
        const Json followUps = requests[1].params["params"];
        ASSERT_EQ(followUps.size(), c.followUps) << c.settings.dump();
        EXPECT_EQ(followUps[0]["params"]["detectors"].size(), c.detectorsOfA) << c.settings.dump();
        if (!c.filter.empty()) {
            EXPECT_EQ(followUps[2]["params"]["selector"]["expr"], c.filter) << c.version;
        }
    }
}

TEST_F(LoadingTest, ADayOfAClockChangeAndItsNeighboursRunMidnightToMidnight)
{
    // Central Europe in 2025: summer time from 30 March 01:00 to 26 October 01:00 UTC.
    const auto europe = std::make_shared<FixedDst>(1743296400, 1761440399);
    struct Case {
        const char* name;
        double from, previous, next, nextLast;
    };
    const Case cases[] = {
        {"the spring day", 1743289200, 1743202800, 1743372000, 1743458399},
        {"the day before the autumn day", 1761343200, 1761256800, 1761429600, 1761519599},
        {"the autumn day", 1761429600, 1761343200, 1761519600, 1761605999},
        {"the day after it", 1761519600, 1761429600, 1761606000, 1761692399},
    };
    storeItems(engineSensor);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One trip from the day before to the day after: the day is driven all through.
        answerADay(platform, Json::array({dayTrip(c.from - 600, c.next + 600)}));
        session->set([&](HistorySessionValues& values) {
            values.context = context(c.next + 10 * 86400, 3600);
            values.context.dst = europe;
        });
        server.clear();
        const auto result = load(storedUnit(), false, c.from, c.next - 1);
        const auto asked = paramsOf("events/load");
        ASSERT_EQ(asked.size(), 5u);
        EXPECT_EQ(asked[0]["timeFrom"], c.previous) << "the whole day before, by its own clock";
        EXPECT_EQ(asked[0]["timeTo"], c.next - 1);
        const auto& nextDay = asked[2];
        ASSERT_EQ(nextDay["selector"]["detalization"], 51);
        EXPECT_EQ(nextDay["timeFrom"], c.next) << "the day after";
        EXPECT_EQ(nextDay["timeTo"], c.nextLast);
        EXPECT_EQ(asked[3]["timeFrom"], c.previous) << "the speed filter";
        ASSERT_EQ(result.models.size(), 1u);
        const auto& totals = result.models[0].totalEvent;
        EXPECT_EQ(totals.totalTripDuration, c.next - c.from);
        EXPECT_EQ(totals.totalParkingDuration, 0);
    }
}

TEST_F(LoadingTest, EveryRequestGetsOneAnswerWhileALoadRuns)
{
    storeItems(engineSensor);
    answerADay(platform);
    platform.delayBatches(std::chrono::milliseconds(300));
    LoadResult first, second;
    std::vector<std::optional<HistoryLoadError>> trackErrors;
    facade->loadHistory(
        storedUnit(), false, dayStart, dayEnd,
        [&](auto model, auto error) { first.completions.emplace_back(std::move(model), error); },
        [&](HistoryTransferModel model) { first.models.push_back(std::move(model)); });
    facade->loadHistory(
        storedUnit(), false, dayStart - 86400, dayStart - 1,
        [&](auto model, auto error) { second.completions.emplace_back(std::move(model), error); },
        [&](HistoryTransferModel model) { second.models.push_back(std::move(model)); });
    facade->loadTrack(unitId, dayStart, dayEnd, [&](auto, auto error) { trackErrors.push_back(error); });
    facade->loadTracks({{unitId, dayStart, dayEnd}}, [&](auto tracks, auto error) {
        EXPECT_EQ(tracks.size(), 1u);
        trackErrors.push_back(error);
    });
    pumpUntilLoaded(first);

    ASSERT_EQ(second.completions.size(), 1u);
    EXPECT_FALSE(second.completions[0].first);
    ASSERT_TRUE(second.completions[0].second);
    EXPECT_EQ(second.completions[0].second->kind, HistoryLoadError::Kind::busy);
    EXPECT_TRUE(second.models.empty());
    ASSERT_EQ(trackErrors.size(), 2u);
    for (const auto& error : trackErrors)
        EXPECT_EQ(error->kind, HistoryLoadError::Kind::busy);
    EXPECT_EQ(first.completions.size(), 1u) << "the running load goes on";
    EXPECT_EQ(first.models.size(), 1u);
    EXPECT_EQ(batches().size(), 2u) << "the refused requests sent nothing";
}

TEST_F(LoadingTest, AFailedFirstBatchEndsTheLoadWithOneAnswer)
{
    using Kind = NetworkServiceError::Kind;
    struct Case {
        const char* name;
        std::function<void(FakePlatform&, TestServer&)> script;
        std::optional<Kind> error;
    };
    const Case cases[] = {
        {"day reply without a selector",
         [](FakePlatform& p, TestServer&) { p.on("events/load", [](const Json&) {
                                                return Json{{"trips", 1}};
                                            }); },
         Kind::responseConvertingFailed},
        {"day reply missing a detector",
         [](FakePlatform& p, TestServer&) {
             p.on("events/load", [](const Json&) { return Json{{"selector", {{"trips", Json::object()}}}}; });
         },
         Kind::responseConvertingFailed},
        {"a trip that does not decode",
         [](FakePlatform& p, TestServer&) {
             p.on("events/load", [](const Json&) {
                 Json t = tripJson(dayStart, dayStart + 60);
                 t["odometer"] = -1;
                 return dayReply(Json::array({t}));
             });
         },
         Kind::responseConvertingFailed},
        {"a server error in the messages",
         [](FakePlatform& p, TestServer&) {
             p.on("messages/load_interval", [](const Json&) { return Json{{"error", 1}}; });
         },
         Kind::unexpectedNetworkResponse},
        {"a batch reply that is no list",
         [](FakePlatform&, TestServer& s) {
             s.script("core/batch", {ScriptedReply::json({{"error", 0}})});
         },
         Kind::networkError},
        {"a dropped connection",
         [](FakePlatform&, TestServer& s) { s.script("core/batch", {ScriptedReply::dropped()}); }, Kind::networkError},
        {"a server failure",
         [](FakePlatform&, TestServer& s) { s.script("core/batch", {ScriptedReply::text("down", 503)}); },
         Kind::networkError},
        {"a page instead of JSON",
         [](FakePlatform&, TestServer& s) { s.script("core/batch", {ScriptedReply::text("<html>", 200)}); },
         Kind::networkError},
        {"no record and no error",
         [](FakePlatform& p, TestServer&) { p.on("events/load", [](const Json&) {
                                                return Json{{"selector", 1}};
                                            }); },
         Kind::responseConvertingFailed},
    };
    storeItems(engineSensor);
    for (const auto& c : cases) {
        server.clear();
        server.script("core/batch", {});
        answerADay(platform);
        session->set([](HistorySessionValues& values) { values.notificationsInHistory = true; });
        facade = EventLoadingFacade::make(
            {factory, storage, session, std::make_shared<WireUnitInfo>(factory), mainQueue, "org.fleet.test"});
        c.script(platform, server);
        const auto result = load(storedUnit());
        ASSERT_EQ(result.completions.size(), 1u) << c.name;
        EXPECT_FALSE(result.completions[0].first) << c.name;
        EXPECT_TRUE(result.models.empty()) << c.name;
        ASSERT_TRUE(result.completions[0].second) << c.name;
        EXPECT_EQ(result.completions[0].second->kind, HistoryLoadError::Kind::failed);
        ASSERT_TRUE(result.completions[0].second->error) << c.name;
        EXPECT_EQ(result.completions[0].second->error->kind, *c.error) << c.name;
        EXPECT_EQ(facade->loadingState(), EventLoadingFacade::LoadingState::loaded) << c.name;
        EXPECT_EQ(batches().size(), 1u) << c.name << ": no follow-ups";
    }
}

TEST_F(LoadingTest, AUnitWithoutSensorsIsRefreshedBeforeItsIntervalsAreNamed)
{
    storeItems(nullptr);
    answerADay(platform, Json::array());
    platform.on("core/update_data_flags", [](const Json& params) {
        if (params["spec"][0]["mode"] == 1)
            return Json::array(
                {{{"i", unitId}, {"d", {{"cls", 1}, {"nm", "Truck"}, {"sens", engineSensor}}}, {"f", 15741851}}});
        return Json::array();
    });
    platform.on("unit/get_events", [](const Json&) { return Json::object(); });
    const auto result = load(storedUnit());
    // Nothing waits for the return to the monitoring set.
    ASSERT_TRUE(server.waitForRequests("core/update_data_flags", 2, std::chrono::seconds(10)));

    std::vector<std::string> order;
    for (const auto& request : server.requests())
        if (request.svc() != "core/batch")
            order.push_back(request.svc() == "core/update_data_flags"
                                ? "flags " + request.params["spec"][0]["mode"].dump() + " " +
                                      request.params["spec"][0]["flags"].dump()
                                : request.svc());
    // The three go out side by side, so the server may see them in any order, and the return to
    // the monitoring set even after the requests that follow the naming; the naming waits for
    // the other two.
    EXPECT_EQ(std::count(order.begin(), order.end(), "flags 0 2098739"), 1);
    std::erase(order, "flags 0 2098739");
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(std::set<std::string>(order.begin(), order.begin() + 2),
              (std::set<std::string>{"flags 1 15741851", "unit/get_events"}));
    const auto flagsCalls = paramsOf("core/update_data_flags");
    const Json refresh{{"type", "id"}, {"data", unitId}, {"mode", 1}, {"flags", 15741851}};
    EXPECT_TRUE(std::any_of(flagsCalls.begin(), flagsCalls.end(),
                            [&](const Json& params) { return params["spec"][0] == refresh; }));

    ASSERT_EQ(result.models.size(), 1u);
    ASSERT_TRUE(result.models[0].events);
    std::vector<std::optional<std::string>> names;
    for (const auto& event : *result.models[0].events)
        if (const auto* ignition = event.as<HistoryModel::Ignition>())
            names.push_back(ignition->name);
    EXPECT_EQ(names, (std::vector<std::optional<std::string>>{"Engine"}));
    EXPECT_EQ(result.models[0].totalEvent.state, TotalEvent::State::ignition);
}

TEST_F(LoadingTest, LookUpsGoInChunksOfAHundredAndStayWithTheirOwnEvents)
{
    // 250 fuel events (and no trips); even points lie in geofences of resource 50, every
    // fifth also in one of resource 60; the zone data of zone 10 cannot be read.
    storeItems(tankSensor, {50, 60});
    std::vector<double> latitudes;
    for (int i = 0; i < 250; ++i)
        latitudes.push_back(50 + i * 0.001);
    answerFuelAt(platform, latitudes);
    auto indexOf = [](const Json& spec) {
        return static_cast<int>(std::lround((spec["lat"].get<double>() - 50) / 0.001));
    };
    platform.on("resource/get_zones_by_point", [indexOf](const Json& params) {
        const int i = indexOf(params["spec"]);
        Json reply = Json::object();
        if (i % 2 == 0)
            reply["50"] = Json::array({i});
        if (i % 5 == 0)
            reply["60"] = Json::array({1000 + i});
        return reply;
    });
    platform.on("resource/get_zone_data", [](const Json& params) -> Json {
        const auto zone = params["col"][0].get<std::int64_t>();
        if (zone == 10)
            return "garbage";
        return Json::array({{{"n", "Zone " + std::to_string(zone)}, {"id", zone}, {"rid", params["itemId"]}}});
    });
    platform.onGeocode([](const Json& coords) {
        if (coords.at(0)["lat"].get<double>() > 50.1995)
            return ScriptedReply::text("down", 500);
        Json texts = Json::array();
        for (const auto& c : coords)
            texts.push_back("Street " +
                            std::to_string(static_cast<int>(std::lround((c["lat"].get<double>() - 50) / 0.001))));
        return ScriptedReply::json(texts);
    });
    const auto result = load(storedUnit(), true);

    ASSERT_EQ(result.completions.size(), 1u);
    ASSERT_TRUE(result.completions[0].first && result.completions[0].first->events);
    for (const auto& event : *result.completions[0].first->events)
        EXPECT_FALSE(event.from().address) << "the first hand-over comes before the look-ups";

    std::vector<std::size_t> zoneBatches, geocodes;
    for (const auto& request : server.requests("core/batch"))
        if (request.params["params"][0]["svc"] == "resource/get_zones_by_point") {
            zoneBatches.push_back(request.params["params"].size());
            EXPECT_EQ(request.params["params"][0]["params"]["spec"]["zoneId"],
                      (Json{{"50", Json::array()}, {"60", Json::array()}}));
        }
    for (const auto& request : server.requests("/gis_geocode"))
        geocodes.push_back(Json::parse(request.query.at("coords")).size());
    std::sort(zoneBatches.begin(), zoneBatches.end());
    std::sort(geocodes.begin(), geocodes.end());
    EXPECT_EQ(zoneBatches, (std::vector<std::size_t>{50, 100, 100}));
    EXPECT_EQ(geocodes, (std::vector<std::size_t>{50, 100, 100}));

    ASSERT_EQ(result.models.size(), 1u);
    const auto& events = *result.models[0].events;
    ASSERT_EQ(events.size(), 250u);
    for (int i = 0; i < 250; ++i) {
        const auto address = events[i].from().address;
        std::vector<std::string> names;
        if (address && address->geofences)
            for (const auto& geofence : *address->geofences)
                names.push_back(geofence.name);
        std::vector<std::string> expected;
        if (i % 2 == 0 && i != 10)
            expected.push_back("Zone " + std::to_string(i));
        if (i % 5 == 0)
            expected.push_back("Zone " + std::to_string(1000 + i));
        EXPECT_EQ(names, expected) << "event " << i;
        if (!expected.empty()) {
            EXPECT_FALSE(address->address) << "geofence names win, event " << i;
        } else if (i < 200) {
            ASSERT_TRUE(address && address->address) << i;
            EXPECT_EQ(*address->address, "Street " + std::to_string(i));
        } else {
            EXPECT_FALSE(address) << "a failed geocoder call leaves event " << i << " as it was";
        }
    }

    // Geofences as addresses off: the geocoder alone.
    server.clear();
    load(storedUnit(), false);
    for (const auto& calls : batches())
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "resource/get_zones_by_point"), 0);
    EXPECT_EQ(server.requests("/gis_geocode").size(), 3u);
}

TEST_F(LoadingTest, EventsAtOnePlaceShareOneLookUpAndTheGeocoderDoesNotWaitForZones)
{
    // Six fuel events at three places; the second place lies in zone 7 of resource 50. Every
    // batch is answered late, so a geocoder call that waited for the zones would come last.
    const std::vector<int> placeOfEvent = {0, 1, 0, 2, 1, 0};
    storeItems(tankSensor, {50});
    std::vector<double> latitudes;
    for (int place : placeOfEvent)
        latitudes.push_back(50 + place * 0.001);
    answerFuelAt(platform, latitudes);
    auto placeOf = [](double latitude) { return static_cast<int>(std::lround((latitude - 50) / 0.001)); };
    platform.on("resource/get_zones_by_point", [placeOf](const Json& params) {
        return placeOf(params["spec"]["lat"]) == 1 ? Json{{"50", Json::array({7})}} : Json::object();
    });
    platform.on("resource/get_zone_data", [](const Json& params) {
        return Json::array({{{"n", "Zone 7"}, {"id", 7}, {"rid", params["itemId"]}}});
    });
    platform.onGeocode([placeOf](const Json& coords) {
        Json texts = Json::array();
        for (const auto& c : coords)
            texts.push_back("Street " + std::to_string(placeOf(c["lat"])));
        return ScriptedReply::json(texts);
    });
    platform.delayBatches(std::chrono::milliseconds(100));
    const auto result = load(storedUnit(), true);

    std::vector<std::string> order;
    for (const auto& request : server.requests())
        order.push_back(request.svc() == "core/batch" ? request.params["params"][0]["svc"].get<std::string>()
                                                      : request.path);
    // The zone look-up and the geocoder call go out together, so either may reach the server
    // first; the zones' data waits for the late answer of the look-up.
    ASSERT_EQ(order.size(), 5u);
    if (order[2] == "/gis_geocode")
        std::swap(order[2], order[3]);
    EXPECT_EQ(order, (std::vector<std::string>{"unit/get_report_settings", "events/load", "resource/get_zones_by_point",
                                               "/gis_geocode", "resource/get_zone_data"}));

    std::vector<int> zoneLookUps, geocoded;
    for (const auto& params : paramsOf("resource/get_zones_by_point"))
        zoneLookUps.push_back(placeOf(params["spec"]["lat"]));
    for (const auto& request : server.requests("/gis_geocode"))
        for (const auto& c : Json::parse(request.query.at("coords")))
            geocoded.push_back(placeOf(c["lat"]));
    EXPECT_EQ(zoneLookUps, (std::vector<int>{0, 1, 2})) << "each place once, in the order of its first event";
    EXPECT_EQ(geocoded, (std::vector<int>{0, 1, 2}));

    ASSERT_EQ(result.models.size(), 1u);
    ASSERT_TRUE(result.models[0].events);
    const auto& events = *result.models[0].events;
    ASSERT_EQ(events.size(), placeOfEvent.size());
    for (const auto& event : events) {
        const auto from = event.from();
        const int place = placeOf(from.y);
        ASSERT_TRUE(from.address) << "place " << place;
        if (place == 1) {
            ASSERT_TRUE(from.address->geofences);
            ASSERT_EQ(from.address->geofences->size(), 1u);
            EXPECT_EQ(from.address->geofences->front().name, "Zone 7");
            EXPECT_FALSE(from.address->address);
        } else {
            EXPECT_EQ(from.address->address, "Street " + std::to_string(place));
        }
    }
}

TEST_F(LoadingTest, TheTripInProgressOfTodayComesWithItsTrack)
{
    storeItems(engineSensor);
    answerADay(platform, Json::array({dayTrip(dayStart + 3600, dayStart + 7200)}));
    platform.on("messages/get_packed_messages", [](const Json&) { return Json{{"messages", "packed-live"}}; });
    session->set([](HistorySessionValues& values) { values.context.serverTime = dayStart + 36000; });
    for (auto state : {TripState::trip, TripState::stop, TripState::parking}) {
        server.clear();
        fleet::Trip live;
        live.unitId = unitId;
        live.state = state;
        live.timeFrom = static_cast<std::int64_t>(dayStart + 30000);
        live.fromX = 27.5;
        live.fromY = 53.9;
        live.distance = 4200;
        live.formatDistance = "4.2 km";
        live.maxSpeed = 70;
        std::promise<void> stored;
        storage->updateTripsAndIgnition({live}, {}, [&](bool) { stored.set_value(); });
        stored.get_future().wait_for(std::chrono::seconds(5));
        const auto result = load(storedUnit());

        std::vector<std::string> order;
        for (const auto& request : server.requests())
            if (request.path.find("gis_geocode") == std::string::npos)
                order.push_back(request.svc());
        const bool moving = state != TripState::parking;
        const std::vector<std::string> expected =
            moving ? std::vector<std::string>{"core/batch", "messages/get_packed_messages", "core/batch"}
                   : std::vector<std::string>{"core/batch", "core/batch"};
        EXPECT_EQ(order, expected);
        ASSERT_EQ(result.models.size(), 1u);
        std::optional<HistoryModel::Trip> lastTrip;
        for (const auto& event : *result.models[0].events)
            if (const auto* trip = event.as<HistoryModel::Trip>(); trip && trip->from.t == dayStart + 30000)
                lastTrip = *trip;
        EXPECT_EQ(lastTrip.has_value(), moving);
        if (lastTrip) {
            EXPECT_EQ(lastTrip->track, "packed-live");
            EXPECT_EQ(lastTrip->to.t, dayStart + 36000) << "runs until the server's now";
            EXPECT_EQ(lastTrip->distance, 4200);
            EXPECT_EQ(lastTrip->state, TripState::trip);
        }
        if (moving) {
            const auto track = paramsOf("messages/get_packed_messages").at(0);
            EXPECT_EQ(track, (Json{{"itemId", unitId}, {"timeFrom", dayStart + 30000}, {"timeTo", 0.0}}));
        }
    }
}

TEST_F(LoadingTest, TheTripInProgressListedUpToItsLastMessageIsOneRow)
{
    // The day's lists carry the live trip as well, ending at its last message a little
    // before the server's now.
    storeItems(engineSensor);
    answerADay(platform,
               Json::array({dayTrip(dayStart + 3600, dayStart + 7200), dayTrip(dayStart + 30000, dayStart + 35000)}));
    platform.on("messages/get_packed_messages", [](const Json&) { return Json{{"messages", "packed-live"}}; });
    session->set([](HistorySessionValues& values) { values.context.serverTime = dayStart + 36000; });
    fleet::Trip live;
    live.unitId = unitId;
    live.state = TripState::trip;
    live.timeFrom = static_cast<std::int64_t>(dayStart + 30000);
    live.fromX = 27.5;
    live.fromY = 53.9;
    live.distance = 4200;
    live.formatDistance = "4.2 km";
    std::promise<void> stored;
    storage->updateTripsAndIgnition({live}, {}, [&](bool) { stored.set_value(); });
    stored.get_future().wait_for(std::chrono::seconds(5));
    const auto result = load(storedUnit());

    ASSERT_EQ(result.models.size(), 1u);
    const auto& day = result.models[0];
    std::vector<HistoryModel::Trip> driven;
    for (const auto& event : *day.events)
        if (const auto* trip = event.as<HistoryModel::Trip>(); trip && trip->state == TripState::trip)
            driven.push_back(*trip);
    ASSERT_EQ(driven.size(), 2u) << "the trip in progress shows once";
    EXPECT_EQ(driven[1].to.t, dayStart + 36000) << "up to now";
    EXPECT_EQ(driven[1].track, "packed-live");
    EXPECT_DOUBLE_EQ(day.totalEvent.totalTripDistance, 1 + 4.2) << "its distance counts once";
    EXPECT_EQ(day.totalEvent.totalTripDuration, 3600 + 6000);

    // Each row of the day is found again by its id and kind alone.
    const Localization texts = appTexts();
    HistoryRowSettings settings(texts);
    settings.context = session->current().context;
    const HistoryViewModel rows(day, MeasureUnitsType::si, settings);
    std::set<std::pair<std::uint64_t, EventType>> seen;
    for (const auto& row : rows.visibleEventViewModels())
        EXPECT_TRUE(seen.emplace(row.id, row.type).second) << "two rows " << row.id << " " << rawValue(row.type);
}

TEST_F(LoadingTest, TracksArriveInRequestOrder)
{
    platform.on("messages/get_packed_messages", [](const Json& params) -> Json {
        if (params["timeFrom"] == 2.0)
            return {{"error", 4}};
        return {{"messages", "track-" + params["timeFrom"].dump()}};
    });
    std::vector<std::pair<std::vector<std::optional<std::string>>, std::optional<HistoryLoadError>>> answers;
    auto track = [&](std::vector<HistoryTrackRequest> requests) {
        facade->loadTracks(std::move(requests), [&](auto tracks, auto error) { answers.emplace_back(tracks, error); });
        mainQueue->pumpUntil([&] { return !answers.empty(); }, std::chrono::seconds(10));
        auto answer = answers.back();
        answers.clear();
        return answer;
    };
    auto none = track({});
    EXPECT_TRUE(none.first.empty());
    EXPECT_FALSE(none.second);
    EXPECT_EQ(server.requests().size(), 0u);

    auto two = track({{unitId, 1, 10}, {unitId, 3, 10}});
    EXPECT_EQ(two.first, (std::vector<std::optional<std::string>>{"track-1.0", "track-3.0"}));
    EXPECT_FALSE(two.second);

    auto failing = track({{unitId, 1, 10}, {unitId, 2, 10}});
    EXPECT_EQ(failing.first, (std::vector<std::optional<std::string>>{"track-1.0", std::nullopt}));
    ASSERT_TRUE(failing.second);
    EXPECT_EQ(failing.second->error->kind, NetworkServiceError::Kind::responseConvertingFailed);
    EXPECT_EQ(facade->loadingState(), EventLoadingFacade::LoadingState::loaded);
}

TEST(HistoryAssembly, CuttingAtTheDayStart)
{
    auto model = decodeOrDie(
        {{"id", dayStart},
         {"trips",
          {tripJson(dayStart - 900, dayStart - 800), tripJson(dayStart - 5000, dayStart),
           tripJson(dayStart - 100, dayStart + 100), tripJson(dayStart + 10, dayStart + 20)}},
         {"ignition", {ignitionJson(1, dayStart - 50, dayStart + 50), ignitionJson(1, dayStart + 5, dayStart + 9)}},
         {"lls", {llsJson(dayStart), llsJson(dayStart + 1)}},
         {"counters", {counterJson(dayStart - 10, dayStart), counterJson(dayStart - 10, dayStart + 1)}}});
    const auto cut = EventLoadingFacade::separatePreviousDay(model, dayStart);
    ASSERT_TRUE(cut.lastTripOfPreviousDay);
    EXPECT_EQ(cut.lastTripOfPreviousDay->from.t, dayStart - 100) << "the later one in the list";
    EXPECT_EQ(cut.trips->size(), 2u) << "a trip ending at the day start is dropped";
    EXPECT_EQ(cut.trips->front().from.t, dayStart - 100);
    EXPECT_EQ(cut.lastIgnitionOfPreviousDay->from.t, dayStart - 50);
    EXPECT_EQ(cut.ignition->size(), 2u) << "the ignition list itself is not cut";
    EXPECT_EQ(cut.lls->size(), 1u);
    EXPECT_EQ(cut.counters->size(), 1u);

    const auto empty = EventLoadingFacade::separatePreviousDay(decodeOrDie({{"id", 0}}), dayStart);
    EXPECT_FALSE(empty.trips);
    EXPECT_FALSE(empty.lastTripOfPreviousDay);

    // Touching ends count; each end gets its own daylight-saving shift.
    auto c = context(0);
    EXPECT_TRUE(EventLoadingFacade::tripIntersects(trip(36000, 39600), 39600, 43200, c));
    EXPECT_FALSE(EventLoadingFacade::tripIntersects(trip(36000, 39599), 39600, 43200, c));
    EXPECT_FALSE(EventLoadingFacade::tripIntersects(trip(36000, 39600), 42000, 45000, c));
    c.dst = std::make_shared<FixedDst>(39600, 39600);
    EXPECT_TRUE(EventLoadingFacade::tripIntersects(trip(36000, 39600), 42000, 45000, c)) << "the end shifted alone";
}

TEST(HistoryAssembly, FuelSensorsInUse)
{
    Unit unit(unitId);
    EXPECT_TRUE(EventLoadingFacade::fuelSensorsInUse(unit).empty());
    unit.sensors = std::vector<Sensor>{{"1", 1, "A", "fuel level", R"({"calc_fuel": 0})", ""},
                                       {"2", 2, "B", "fuel level", R"({"calc_fuel": 1})", ""},
                                       {"3", 3, "C", "fuel level", "not json", ""},
                                       {"4", 4, "D", "fuel level", R"({"other": 0})", ""},
                                       {"5", 5, "E", "fuel level", R"({"calc_fuel": 0.0})", ""},
                                       {"6", 6, "F", "fuel level", R"([0])", ""},
                                       {"7", 7, "G", "engine operation", "{}", ""}};
    EXPECT_EQ(EventLoadingFacade::fuelSensorsInUse(unit), (std::vector<std::int64_t>{2, 3, 4, 6}));
}

TEST(HistoryRequests, SelectorsLimitsAndReplies)
{
    using HistoryRequests::selectorExpression;
    EXPECT_EQ(selectorExpression({}, 0, false), "");
    EXPECT_EQ(selectorExpression({{10.9, 20.2}, {30, 40}}, 0, false), "10-20|30-40");
    EXPECT_EQ(selectorExpression({{10, 20}}, 80, true), "10-20&trips{s>80}");
    EXPECT_EQ(selectorExpression({}, 50, true), "trips{s>50}");

    const std::tuple<std::int64_t, const char*, int, std::int64_t> limits[] = {
        {50, "1.285", 1, 80}, {50, "1.285", 2, 80}, {50, "1.2", 0, 50}, {50, "1.2", 3, 50}, {50, "1.3", 1, 50},
        {50, " 1.2", 1, 50},  {50, "1.2x", 1, 50},  {50, "", 1, 50},    {1, "1", 1, 1}};
    for (auto [limit, version, measure, expected] : limits)
        EXPECT_EQ(HistoryRequests::speedFilterLimit(limit, version, measure), expected) << version << " " << measure;

    EXPECT_EQ(HistoryRequests::wholeSeconds(12.9), 12u);
    EXPECT_EQ(HistoryRequests::wholeSeconds(-5), 0u);
    EXPECT_EQ(HistoryRequests::wholeSeconds(std::nan("")), 0u);
    EXPECT_EQ(HistoryRequests::wholeSeconds(1e30), ~std::uint64_t{0});

    using Kind = NetworkServiceError::Kind;
    auto messages = [](const Json& reply) {
        return HistoryRequests::parseNotificationMessages(NetworkResult::success(reply));
    };
    EXPECT_TRUE(messages({{"messages", Json::array()}}).value().empty());
    EXPECT_EQ(messages({{"error", 1}}).errorIf()->kind, Kind::unexpectedNetworkResponse);
    EXPECT_EQ(messages({{"messages", {1}}}).errorIf()->kind, Kind::unexpectedNetworkResponse);
    EXPECT_EQ(messages({{"messages", {{{"t", 5}}, {{"t", 6}, {"p", {{"avl_trigger_type", "speed"}}}}}}}).value().size(),
              1u);
    EXPECT_EQ(
        HistoryRequests::parseNotificationMessages(NetworkResult::failure(NetworkRequestError::networkProblem("x")))
            .errorIf()
            ->kind,
        Kind::networkError);

    auto zones = [](const Json& reply) { return HistoryRequests::zonesOfPoint(NetworkResult::success(reply)); };
    EXPECT_EQ(zones({{"60", {3}}, {"50", {1, 2}}, {"70", Json::array()}})->size(), 2u) << "every resource, none empty";
    EXPECT_FALSE(zones({{"50", {"1"}}}));
    // A member not named by a decimal id is passed over; the others still count.
    const auto named = zones({{"x", {1}}, {"50", {2}}, {"5a", {3}}});
    ASSERT_TRUE(named);
    EXPECT_EQ(*named, (std::vector<std::pair<std::int64_t, std::vector<std::int64_t>>>{{50, {2}}}));
    EXPECT_FALSE(zones({{"x", 1}})) << "a member that is not a list still spoils the reply";
    EXPECT_TRUE(zones(Json::object())->empty());
}

TEST(ReportSettings, DecodingTheReply)
{
    auto decode = [](const Json& reply) { return decodeReportSettingsReply(NetworkResult::success(reply)); };
    auto settings = decode({{"speedLimit", 90}, {"speedingMinDuration", 10}, {"speedingMode", 1}});
    ASSERT_FALSE(settings.errorIf());
    EXPECT_EQ(settings.value(), (ReportSettings{90, 10, ReportSettings::SpeedingMode::useMapData}));
    EXPECT_EQ(decode({{"error", 0}, {"speedLimit", 60}, {"speedingMinDuration", 0}, {"speedingMode", 2}})
                  .value()
                  .speedingMode,
              ReportSettings::SpeedingMode::none);
    for (const Json& bad :
         {Json{{"speedLimit", 90}, {"speedingMinDuration", 10}, {"speedingMode", 3}},
          Json{{"speedLimit", 90}, {"speedingMode", 1}},
          Json{{"speedLimit", "90"}, {"speedingMinDuration", 10}, {"speedingMode", 1}},
          Json{{"speedLimit", 90.5}, {"speedingMinDuration", 10}, {"speedingMode", 1}}, Json::array()})
        EXPECT_TRUE(decode(bad).errorIf()) << bad.dump();
    const auto serverError = decode({{"error", 1}});
    ASSERT_TRUE(serverError.errorIf());
    EXPECT_EQ(std::get<NetworkServiceError>(*serverError.errorIf()).kind, NetworkServiceError::Kind::errorInResponse);
    EXPECT_EQ(settings.value().json(), (Json{{"speedLimit", 90}, {"speedingMinDuration", 10}, {"speedingMode", 1}}));
}
