/*
 * Drives the manager's poll cycle against a scripted server and checks the requests it sends, the
 * server time it keeps, the units it stores and the signals its observers hear. A cycle sends
 * avl_evts and events/check_updates together, and its outcome shows as a "time" signal, an "error"
 * signal or both. The tests script the replies and connect their observers before startMonitoring,
 * because the first poll leaves at once and not after an interval. Signals arrive on other
 * threads, so the recorders lock a mutex and hand out copies. Many checks rest on the ratio of
 * interval, reply delay and sleep, so these numbers have to be changed together.
 */
#include "MonitoringTestSupport.hpp"

#include "Monitoring/PollErrorResponder.hpp"

#include <set>

using namespace fleet;
using namespace fleet::test;

namespace {

// The smallest good reply: a server time and an array of events, empty unless given. The failure
// cases leave out or spoil one of these parts.
Json pollReply(double time, Json events = Json::array())
{
    return {{"tm", time}, {"events", std::move(events)}};
}

// What the observers of the manager heard, in order.
struct Heard {
    std::mutex mutex;
    std::vector<std::string> names;
    std::vector<NetworkServiceError> errors;
    // Declared last and therefore destroyed first, before the vectors and the mutex that the
    // callbacks write to.
    std::vector<ObservationToken> tokens;

    void listen(MonitoringManager& manager)
    {
        // Captures `this`, so a Heard must stay where it is for as long as its callbacks are
        // connected.
        auto add = [this](std::string name) {
            std::lock_guard lock(mutex);
            names.push_back(std::move(name));
        };
        tokens.push_back(manager.didUpdateServerTime.connect([add] { add("time"); }));
        tokens.push_back(manager.didReceiveError.connect([this, add](const NetworkServiceError& error) {
            {
                // The inner scope gives the lock back before add() takes the same mutex, which
                // would otherwise block forever. The error is stored before its name: a test that
                // has seen count("error") reach 1 can read allErrors()[0].
                std::lock_guard lock(mutex);
                errors.push_back(error);
            }
            add("error");
        }));
        // The size goes into the name: an empty list is heard as "units0", a list of three as
        // "units3". count() compares whole names, so "units" alone would match none of them.
        tokens.push_back(manager.observeUnitsList(
            [add](const std::vector<std::int64_t>& ids) { add("units" + std::to_string(ids.size())); }));
        tokens.push_back(manager.observeGroupsList(
            [add](const std::vector<std::int64_t>& ids) { add("groups" + std::to_string(ids.size())); }));
        tokens.push_back(manager.observeStopMonitoring([add] { add("stop"); }));
    }
    std::vector<std::string> all()
    {
        std::lock_guard lock(mutex);
        return names;
    }
    std::size_t count(const std::string& name)
    {
        auto heard = all();
        return std::count(heard.begin(), heard.end(), name);
    }
    std::vector<NetworkServiceError> allErrors()
    {
        std::lock_guard lock(mutex);
        return errors;
    }
};

// Records the units the manager passes on for a lookup, as they were at the time of the call. A
// unit without a position adds an id and no latitude, so the two vectors need not match index by
// index.
class RecordingLookup final : public MovedUnitsLookup {
public:
    void lookUp(std::vector<Unit> units) override
    {
        std::lock_guard lock(mutex);
        for (auto& unit : units) {
            ids.push_back(unit.id);
            if (unit.position)
                latitudes.push_back(unit.position->latitude);
        }
    }
    std::vector<std::int64_t> looked()
    {
        std::lock_guard lock(mutex);
        return ids;
    }
    std::vector<double> lookedLatitudes()
    {
        std::lock_guard lock(mutex);
        return latitudes;
    }
    std::mutex mutex;
    std::vector<std::int64_t> ids;
    std::vector<double> latitudes;
};

class MonitoringManagerTest : public MonitoringFixture {};

} // namespace

TEST_F(MonitoringManagerTest, BothPollRequestsLeaveTogetherInTheirWireForm)
{
    // The reply takes 800 ms and the wait below ends after 500 ms. Were the update check sent
    // after the event poll had been answered, only one request would be there by then.
    server.script("avl_evts", {ScriptedReply{200, pollReply(1700000000).dump(), "application/json", 800ms}});
    makeManager()->startMonitoring();

    // The update check arrives while the event poll still waits for its slow reply.
    ASSERT_TRUE(server.waitForRequests(2, 500ms));
    const auto poll = server.requests("avl_evts");
    const auto check = server.requests("events/check_updates");
    ASSERT_EQ(poll.size(), 1u);
    ASSERT_EQ(check.size(), 1u);
    EXPECT_EQ(poll[0].method, "POST");
    EXPECT_EQ(poll[0].path, "/avl_evts");
    EXPECT_EQ(poll[0].query, (std::map<std::string, std::string>{{"sid", "sid-42"}}));
    // The event poll carries nothing but the session id in its query, while the update check adds
    // a params object.
    EXPECT_TRUE(poll[0].params.is_null());
    EXPECT_EQ(check[0].path, "/tolvar/ajax.html");
    EXPECT_EQ(check[0].query.at("sid"), "sid-42");
    // With no session user set, measure is 0. The language comes from the fixture's list; the next
    // test empties that list and gets "en".
    EXPECT_EQ(check[0].params, Json::parse(R"({"measure":0,"detalization":39,"lang":"pt"})"));
}

TEST_F(MonitoringManagerTest, CheckUpdatesCarriesTheUsersMeasureAndEnglishWithoutALanguage)
{
    languages.clear();
    server.script("avl_evts", {ScriptedReply::json(pollReply(1))});
    // Answers the batch that startSession sends before any poll, with one result for each of its
    // four calls.
    server.script("core/batch",
                  {ScriptedReply::json(Json::array({Json::array(), Json::array(), Json::array(), Json::object()}))});
    auto manager = makeManager();
    User user(5);
    user.measureUnits = MeasureUnitsType::ip;
    // The session starts before the monitoring, so that the first update check already knows the
    // user: measure 2 below comes from `ip`, where a manager without a user sends 0.
    manager->startSession(user);
    manager->startMonitoring();
    ASSERT_TRUE(eventually([&] { return !server.requests("events/check_updates").empty(); }));
    EXPECT_EQ(server.requests("events/check_updates")[0].params,
              Json::parse(R"({"measure":2,"detalization":39,"lang":"en"})"));
}

TEST_F(MonitoringManagerTest, TwoStartsLeaveOneTimer)
{
    server.script("avl_evts", {ScriptedReply::json(pollReply(1))});
    auto manager = makeManager(0.5);
    manager->startMonitoring();
    manager->startMonitoring();
    // Spans the timed ticks at 500 and 1000 ms and ends well before the one at 1500 ms.
    std::this_thread::sleep_for(1250ms);
    // One or two polls at once (the second is skipped while the first is out), then one per
    // half second; a second timer would double the timed ones to six. A loaded machine may
    // only delay them.
    EXPECT_GE(polls(), 2u);
    EXPECT_LE(polls(), 4u);
    EXPECT_TRUE(manager->isPolling());
}

TEST_F(MonitoringManagerTest, StopAnnouncesEmptyListsThenStopsAndDeliversNothingAfterwards)
{
    server.script("avl_evts", {ScriptedReply::json(pollReply(1)),
                               ScriptedReply{200, pollReply(2).dump(), "application/json", 400ms}});
    auto manager = makeManager(0.2);
    Heard heard;
    heard.listen(*manager);
    manager->startMonitoring();
    ASSERT_TRUE(eventually([&] { return polls() >= 2; })); // the second reply is slow: it arrives after the stop
    manager->stopMonitoring();
    EXPECT_FALSE(manager->isPolling());
    EXPECT_TRUE(manager->monitoredUnitIds().empty());
    EXPECT_TRUE(manager->monitoredGroupIds().empty());
    EXPECT_TRUE(manager->monitoredResourceIds().empty());
    EXPECT_FALSE(manager->user());
    EXPECT_FALSE(manager->type());
    const auto atStop = heard.all();
    // One signal from the poll plus the three of the stop. The check also keeps end() - 3 inside
    // the vector.
    ASSERT_GE(atStop.size(), 4u);
    // The empty lists have to come before "stop", so that observers clear what they show while
    // they are still connected. The record is read right after the call, so all three must be out
    // when stopMonitoring returns.
    EXPECT_EQ(std::vector<std::string>(atStop.end() - 3, atStop.end()),
              (std::vector<std::string>{"units0", "groups0", "stop"}));
    const auto pollsAtStop = polls();

    // Long enough for the reply delayed by 400 ms to arrive and for several 200 ms ticks, had the
    // timer gone on.
    std::this_thread::sleep_for(800ms);
    EXPECT_EQ(heard.all(), atStop);
    EXPECT_EQ(polls(), pollsAtStop);
    EXPECT_EQ(session.serverTime(), 1); // the late reply of the stopped session is dropped

    // Observers of the stopped session stay dropped; a new one hears the next session.
    Heard next;
    next.listen(*manager);
    manager->startMonitoring();
    ASSERT_TRUE(eventually([&] { return next.count("time") >= 1; }));
    EXPECT_EQ(heard.all(), atStop);
    manager->stopMonitoring();
}

TEST_F(MonitoringManagerTest, ASlowReplySkipsTicksInsteadOfStackingCycles)
{
    server.script("avl_evts", {ScriptedReply{200, pollReply(1).dump(), "application/json", 1100ms},
                               ScriptedReply::json(pollReply(2))});
    auto manager = makeManager(0.2);
    manager->startMonitoring();
    // By 900 ms the ticks at 200, 400, 600 and 800 ms have passed, and the first reply is still
    // 200 ms away.
    std::this_thread::sleep_for(900ms);
    EXPECT_EQ(polls(), 1u) << "four ticks came while the first cycle was out";
    EXPECT_EQ(server.requests("events/check_updates").size(), 1u);
    ASSERT_TRUE(eventually([&] { return polls() >= 3; }, 3s)) << "polling resumes once the slow cycle ended";
    // The third poll can leave only after the second cycle has ended, so the time of the second
    // reply is stored by the time three polls are counted.
    EXPECT_EQ(session.serverTime(), 2);
}

TEST_F(MonitoringManagerTest, AFailedPollGivesOneErrorKeepsTheTimeAndTheNextTickPollsAgain)
{
    using Kind = NetworkServiceError::Kind;
    struct Case {
        const char* name;
        ScriptedReply reply;
        Kind kind;
    };
    // The kind follows how far the reply got. No usable answer or HTTP 500 is a networkError; a
    // body that is not a JSON object, be it a page, a cut-off text, nothing or an array, is an
    // unexpectedNetworkResponse. An object that lacks "tm" or carries "error" is an
    // errorInResponse.
    const std::vector<Case> cases = {
        {"dropped connection", ScriptedReply::dropped(), Kind::networkError},
        {"server failure", ScriptedReply::text("oops", 500), Kind::networkError},
        {"HTML page", ScriptedReply::text("<html><body>maintenance</body></html>"), Kind::unexpectedNetworkResponse},
        {"cut-off body", ScriptedReply{200, R"({"tm": 17000, "ev)", "application/json"},
         Kind::unexpectedNetworkResponse},
        {"empty body", ScriptedReply::text(""), Kind::unexpectedNetworkResponse},
        {"JSON array", ScriptedReply::json(Json::array()), Kind::unexpectedNetworkResponse},
        {"no server time", ScriptedReply::json({{"events", Json::array()}}), Kind::errorInResponse},
        {"expired session", ScriptedReply::json({{"error", 1}}), Kind::errorInResponse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clear();
        server.script("avl_evts", {c.reply, ScriptedReply::json(pollReply(1234))});
        server.script("events/check_updates", {ScriptedReply::json(Json::object())});
        // A marker: a failed poll has to leave 777 as it is, neither resetting it nor taking 1234
        // too early.
        session.setServerTime(777);
        // The 0.3 s until the next tick are what the checks after the first error have to read the
        // old time, before the good poll replaces it.
        auto manager = makeManager(0.3);
        Heard heard;
        heard.listen(*manager);
        manager->startMonitoring();
        ASSERT_TRUE(eventually([&] { return heard.count("error") == 1; }));
        EXPECT_EQ(heard.allErrors()[0].kind, c.kind);
        EXPECT_EQ(session.serverTime(), 777);
        EXPECT_EQ(heard.count("time"), 0u);
        ASSERT_TRUE(eventually([&] { return heard.count("time") == 1; })) << "the next tick polls again";
        EXPECT_EQ(session.serverTime(), 1234);
        // Still one: the failure was reported once, and the good poll that followed added nothing.
        EXPECT_EQ(heard.count("error"), 1u);
        manager->stopMonitoring();
    }
}

TEST_F(MonitoringManagerTest, PollsFailingForLongerThanACycleAreFailingUntilTheNextGoodPollAndLoggedAsWhatTheyAre)
{
    // One run of bad replies. failedPolls is the number of polls sent by the time the failing
    // state is heard: 2 where replies fail, 1 where the first reply is merely late. An empty
    // `logged` skips the check of the log.
    struct Case {
        const char* name;
        std::vector<ScriptedReply> replies; // then good polls
        std::size_t failedPolls;            // before the state shows
        std::string logged;
    };
    // The late reply comes well after the tick the test sends while it is out.
    const auto slow = ScriptedReply{200, pollReply(5).dump(), "application/json", 3s};
    const std::vector<Case> cases = {
        {"HTTP 500",
         {ScriptedReply::text("oops", 500), ScriptedReply::text("oops", 500)},
         2,
         "poll cycle failed: HTTP 500 (internal server error)"},
        {"dropped connections", {ScriptedReply::dropped(), ScriptedReply::dropped()}, 2, "poll cycle failed: "},
        {"garbage",
         {ScriptedReply::text("<html>"), ScriptedReply::text("\x01{\"tm\":")},
         2,
         "poll cycle failed: reply of an unexpected form"},
        // Still waiting a whole interval later: the state shows before the reply comes.
        {"a late reply", {slow}, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clear();
        auto replies = c.replies;
        replies.push_back(ScriptedReply::json(pollReply(1234)));
        server.script("avl_evts", replies);
        server.script("events/check_updates", {ScriptedReply::json(Json::object())});
        // Made before the manager, so that it also catches the lines of the first cycle.
        LogLines log;
        // The test sends each tick after the first itself, once the cycle before it has ended
        // (or, for the late reply, while it is still out): however slow a loaded machine makes
        // a cycle, no tick finds one still out that the case did not mean to.
        auto ticks = std::make_shared<ManualQueue>("poll ticks");
        // Has to be set before makeManager for the new manager to put its ticks on this queue,
        // where they wait until the test pumps them.
        timerQueue = ticks;
        auto tick = [&] {
            const auto deadline = Clock::now() + 30s;
            // pump() gives 0 as long as the timer has queued nothing, so this tries again every 5
            // ms. After 30 s it gives up and returns false, which fails the test instead of
            // hanging it.
            while (ticks->pump() == 0) {
                if (Clock::now() > deadline)
                    return false;
                std::this_thread::sleep_for(5ms);
            }
            return true;
        };
        auto manager = makeManager(0.2);
        Heard cycles;
        cycles.listen(*manager);
        // Guards `heard` alone and hides the fixture's mutex of the same name within this loop.
        std::mutex mutex;
        std::vector<std::pair<bool, std::size_t>> heard; // failing, and the polls sent by then
        // Notes the number of polls at the moment the state changes. That ties the change to a
        // certain poll, where reading the count later would include polls sent since.
        auto token = manager->observePollHealth([&](const MonitoringManager::PollHealth& health) {
            std::lock_guard lock(mutex);
            heard.emplace_back(health.failing, server.requests("avl_evts").size());
        });
        auto healthHeard = [&](std::size_t count) {
            return eventually([&] {
                std::lock_guard lock(mutex);
                return heard.size() == count;
            });
        };
        manager->startMonitoring();
        // Takes the failures before the last one: it waits until a cycle has reported its error,
        // then lets the tick through that sends the next poll. With failedPolls at 2 it runs once,
        // with 1 not at all.
        for (std::size_t failed = 1; failed < c.failedPolls; ++failed) {
            ASSERT_TRUE(eventually([&] { return cycles.count("error") == failed; }));
            ASSERT_TRUE(tick());
        }
        // The late reply: this tick finds the first cycle still out, and that alone has to bring
        // the failing state, with one poll sent. No further tick is needed, as the late reply is
        // itself the good poll.
        if (c.failedPolls == 1) {
            ASSERT_TRUE(tick());
        }
        ASSERT_TRUE(healthHeard(1));
        if (c.failedPolls > 1) {
            // The last failing cycle must have ended before the tick, or the tick would be skipped
            // and the good poll would not leave.
            ASSERT_TRUE(eventually([&] { return cycles.count("error") == c.failedPolls; }));
            ASSERT_TRUE(tick());
        }
        ASSERT_TRUE(healthHeard(2));
        {
            std::lock_guard lock(mutex);
            EXPECT_TRUE(heard[0].first);
            EXPECT_EQ(heard[0].second, c.failedPolls) << "one failure is not yet a state";
            EXPECT_FALSE(heard[1].first) << "a good poll ends it";
        }
        if (!c.logged.empty()) {
            EXPECT_GE(log.count("warning " + c.logged), 1u);
        }
        // In these cases the poll fails by a bad answer, a lost connection or a delay, and the log
        // must not call the server unreachable for it.
        for (const auto& line : log.lines())
            EXPECT_EQ(line.find("could not be reached"), std::string::npos) << line;
        // Stops before taking the lock: a health signal sent during the stop would need the same
        // mutex, and it should be counted below, not blocked.
        manager->stopMonitoring();
        std::lock_guard lock(mutex);
        EXPECT_EQ(heard.size(), 2u) << "a stop of a healthy poll says nothing";
    }
}

TEST_F(MonitoringManagerTest, AFailedUpdateCheckStillAppliesTheEventsAndEndsWithOneError)
{
    storeItems({{7, Json{{"nm", "Van"}, {"cls", 1}}}});
    server.script("avl_evts",
                  {ScriptedReply::json(pollReply(55, Json::parse(R"([{"i":7,"t":"u","d":{"nm":"Van 2"}}])")))});
    server.script("events/check_updates", {ScriptedReply::text("<html>busy</html>")});
    auto manager = makeManager();
    Heard heard;
    heard.listen(*manager);
    manager->startMonitoring();
    ASSERT_TRUE(eventually([&] { return heard.count("error") == 1; }));
    EXPECT_EQ(heard.allErrors()[0].kind, NetworkServiceError::Kind::unexpectedNetworkResponse);
    // The order matters: the events are taken and the time is announced first, then the cycle ends
    // with the error of the update check. The failed half does not hold back the good one.
    EXPECT_EQ(heard.all(), (std::vector<std::string>{"time", "error"}));
    EXPECT_EQ(session.serverTime(), 55);
    // Lets pending writes finish; the signals do not say that the store is up to date.
    settleStore();
    EXPECT_EQ(storage->getUnitSync(7)->name, "Van 2");
}

TEST_F(MonitoringManagerTest, AnExpiredSessionPausesThePollAndAsksToSignInAgain)
{
    server.script("avl_evts", {ScriptedReply::json({{"error", 1}})});
    auto manager = makeManager(0.2);
    std::atomic<int> renewals = 0;
    PollErrorResponder responder(manager, [&] { ++renewals; });
    // Connected before the start, since the very first poll already brings the error.
    responder.connect();
    manager->startMonitoring();
    ASSERT_TRUE(eventually([&] { return renewals == 1; }));
    EXPECT_FALSE(manager->isPolling());
    const auto pollsWhenPaused = polls();
    // Three intervals of 0.2 s fit in here, so a timer still running would have added polls, and a
    // second call for renewal would show too.
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(polls(), pollsWhenPaused);
    EXPECT_EQ(renewals, 1);

    // Signed in again: the next start polls at once and keeps polling.
    server.script("avl_evts", {ScriptedReply::json(pollReply(9))});
    responder.connect();
    manager->startMonitoring();
    // One poll at the start and one from the timer: two more show that the timer runs again and
    // not just the first poll.
    ASSERT_TRUE(eventually([&] { return polls() >= pollsWhenPaused + 2; }));
    EXPECT_TRUE(manager->isPolling());
}

TEST_F(MonitoringManagerTest, DeniedAccessStopsMonitoring)
{
    server.script("avl_evts", {ScriptedReply::json({{"error", 7}})});
    auto manager = makeManager(0.2);
    Heard heard;
    heard.listen(*manager);
    // Error 7 takes another path than error 1: the responder stops the monitoring and must not ask
    // for a new sign-in, so the renewal callback fails the test.
    PollErrorResponder responder(manager, [] { FAIL() << "access denied is no expired session"; });
    responder.connect();
    manager->startMonitoring();
    ASSERT_TRUE(eventually([&] { return heard.count("stop") == 1; }));
    EXPECT_FALSE(manager->isPolling());
}

TEST_F(MonitoringManagerTest, PollEventsUpdateTheStoredUnitsInOneChangeSetPerCycle)
{
    storeItems({{1, Json{{"nm", "Truck"}, {"cls", 1}}},
                {2, Json{{"nm", "Car"}, {"cls", 1}}},
                {3, Json{{"nm", "Bus"}, {"cls", 1}}}});
    auto recording = std::make_shared<RecordingLookup>();
    // Set before makeManager, so that the manager made below passes its moved units to the
    // recorder.
    lookup = recording;

    Received<QueryCollectionChange<std::int64_t>> changes;
    DataStorageUpdateToken token;
    Received<bool> observing;
    storage->observeCollection<std::int64_t>(
        "RlmUnit", Query{}, [](const Object& object, const Store&) { return object["id"].get<std::int64_t>(); },
        [&](const QueryCollectionChange<std::int64_t>& change) { changes.add(change); },
        [&](DataStorageUpdateToken received) {
            // Stored in the outer variable, because the token is handed over in a callback and
            // would otherwise be gone when that callback returns.
            token = std::move(received);
            observing.add(true);
        });
    // Both the token and the initial state must be there before the poll starts. Otherwise the
    // poll's changes could melt into the first result, and the count of two below would mean
    // nothing.
    ASSERT_EQ(observing.waitFor(1).size(), 1u);
    ASSERT_EQ(changes.waitFor(1).size(), 1u);

    // Units 1 and 3 bring a position and are looked up; unit 2 changes its name alone and is not.
    // Of the two messages, the "evt" of unit 3 is passed on and the "ud" of unit 1 is not. The
    // entry of type "x" is dropped. In a position, "y" is the latitude.
    const Json events = Json::parse(R"([
        {"i": 1, "t": "u", "d": {"pos": {"x": 37.5, "y": 55.7, "z": 150, "s": 42, "c": 90, "sc": 9, "t": 1700000100}}},
        {"i": 2, "t": "u", "d": {"nm": "Car 2"}},
        {"i": 3, "t": "u", "d": {"pos": {"x": 30.1, "y": 59.9, "z": 10, "s": 0, "c": 0, "sc": 7, "t": 1700000101}}},
        {"i": 3, "t": "m", "d": {"tp": "evt", "t": 1700000101, "f": 20, "p": {"nf": "Speeding"}}},
        {"i": 1, "t": "m", "d": {"tp": "ud", "t": 1700000100, "f": 1}},
        {"i": 4, "t": "x", "d": {"nm": "dropped"}}
    ])");
    server.script("avl_evts", {ScriptedReply::json(pollReply(1700000102, events))});
    makeManager()->startMonitoring();

    ASSERT_TRUE(eventually([&] { return recording->looked().size() == 2; }));
    EXPECT_EQ(recording->looked(), (std::vector<std::int64_t>{1, 3}));
    // The positions as the poll's write left them.
    EXPECT_EQ(recording->lookedLatitudes(), (std::vector<double>{55.7, 59.9}));
    auto truck = storage->getUnitSync(1);
    ASSERT_TRUE(truck && truck->position);
    EXPECT_DOUBLE_EQ(truck->position->latitude, 55.7);
    EXPECT_EQ(truck->position->speed, 42);
    EXPECT_EQ(storage->getUnitSync(2)->name, "Car 2");
    EXPECT_EQ(session.serverTime(), 1700000102);
    {
        // A unit's new message, all moving state, is no notification and stays out.
        std::lock_guard lock(mutex);
        ASSERT_EQ(messageEvents.size(), 1u);
        EXPECT_EQ(messageEvents[0].id, 3);
        EXPECT_EQ(messageEvents[0].moving.flags, 20);
    }
    // Gives a second change set time to arrive, in case the poll's events were written one by one.
    std::this_thread::sleep_for(300ms);
    const auto seen = changes.values();
    ASSERT_EQ(seen.size(), 2u) << "the initial state and one change set for the whole poll";
    EXPECT_EQ(seen[1].kind, QueryCollectionChange<std::int64_t>::Kind::update);
    // Units 1, 2 and 3 in one set; unit 3 had two events and counts once.
    EXPECT_EQ(seen[1].modifications.size(), 3u);
}

TEST_F(MonitoringManagerTest, AnEmptyPollUpdatesTheTimeAndTouchesNoStore)
{
    server.script("avl_evts", {ScriptedReply::json(pollReply(42))});
    // The key is the unit's id, and its entries hold the parts that changed. State 1 becomes
    // TripState::trip and max_speed 80 the trip's maxSpeed, as checked at the end.
    server.script("events/check_updates",
                  {ScriptedReply::json(Json::parse(
                      R"({"7": [{"trips": {"state": 1, "max_speed": 80}}, {"ignition": {"1": {"state": 1}}}]})"))});
    storeItems({{7, Json{{"nm", "Van"}, {"cls", 1}}}});
    auto manager = makeManager();
    Heard heard;
    heard.listen(*manager);
    manager->startMonitoring();
    ASSERT_TRUE(eventually([&] { return heard.count("time") == 1; }));
    EXPECT_EQ(session.serverTime(), 42);
    // The "time" signal belongs to the event poll, and the update check may still be at work then.
    // The pause lets it hand over its changes, and settleStore then waits for the writes.
    std::this_thread::sleep_for(200ms);
    settleStore();
    EXPECT_EQ(heard.count("error"), 0u);
    {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(messageEvents.empty());
    }
    // The update check's trip and ignition reach the stored unit.
    auto van = storage->getUnitSync(7);
    ASSERT_TRUE(van);
    ASSERT_TRUE(van->trip);
    EXPECT_EQ(van->trip->state, TripState::trip);
    EXPECT_EQ(van->trip->maxSpeed, 80);
}

// The server closes the connection between polls (the test server keeps an idle one for a
// second, the polls here come every 1.5 s): each poll connects again and succeeds, and no
// error reaches the user or the error log.
TEST_F(MonitoringManagerTest, PollsAfterTheServerClosedTheIdleConnectionSucceed)
{
    server.script("avl_evts", {ScriptedReply::json(pollReply(1001)), ScriptedReply::json(pollReply(1002)),
                               ScriptedReply::json(pollReply(1003))});
    auto manager = makeManager(1.5);
    Heard heard;
    heard.listen(*manager);
    manager->startMonitoring();
    ASSERT_TRUE(eventually([&] { return heard.count("time") >= 3; }, 20s));
    // Stopped before the counts are read, so that no later poll adds to them.
    manager->stopMonitoring();
    EXPECT_EQ(heard.count("error"), 0u);
    EXPECT_TRUE(errorEvents().empty());
    EXPECT_EQ(session.serverTime(), 1003);
    // The client's port stands for its connection: polls that share a connection show one port, a
    // new connection normally another. Two or more ports prove that the test did meet a closed
    // connection, without which the lack of errors would show little.
    std::set<int> connections;
    for (const auto& poll : server.requests("avl_evts"))
        connections.insert(poll.remotePort);
    EXPECT_GE(connections.size(), 2u) << "a poll found its connection closed";
}
