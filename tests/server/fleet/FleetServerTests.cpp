/*
 * Runs the simulated fleet server inside the test process and talks to it over real HTTP, as a
 * client app would. Most tests follow one path: sign in for a session id, subscribe to items or
 * make calls with that id, move the server's clock, then poll and check what came back. The clock
 * stands still unless a test moves it, so replies can be compared with exact values. Sessions,
 * tokens, renames and pending events live in the server, and each fixture test gets a server of
 * its own. The last tests build their own server instead, to check default options, TLS, a large
 * fleet and the stand-alone program.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "BuildPaths.hpp"
#include "FleetServer.hpp"
#include "server/FormEncoding.hpp"

// POSIX leaves it to the program to declare this variable; posix_spawn takes it below to give the
// child the same environment.
extern char** environ;

namespace fleet::sim {
namespace {

using nlohmann::json;

// Percent-encoding as the app writes its query items and form bodies.
std::string encode(const std::string& text)
{
    // JSON placed in a query string or form body can hold '&', '=' or '+', which would end or
    // alter the value if sent raw. None of them is in the list of characters passed here.
    return test::percentEncode(text, "-._~!'()*");
}

// The defaults that the expected numbers below rest on. Many tests count the 50 units directly,
// for example 50 items in a subscription or 50 - 3 in the update check, so another default changes
// their results.
ServerOptions testOptions(int units = 50)
{
    ServerOptions options;
    options.fleet.units = units;
    // With a manual clock no time passes between two calls. That is why "tm" can be compared with
    // now() for equality, and why a second poll without an advance has to come back empty.
    options.manualClock = true;
    // The helpers advance() and fault() post to the /sim/ endpoints, which answer 404 when this is
    // off.
    options.control = true;
    return options;
}

// GoogleTest builds a new object of this class for each TEST_F, so a test may delete tokens,
// expire sessions or leave a fault set without touching the next one.
class FleetServerTest : public ::testing::Test {
protected:
    // The default argument lets this serve as the default constructor TEST_F needs, while a
    // derived fixture can still pass other options. The port is chosen by the server at start, so
    // it is read from server_ and not from the options.
    explicit FleetServerTest(ServerOptions options = testOptions())
        : server_(options), client_("127.0.0.1", server_.port())
    {
        client_.set_read_timeout(30, 0);
    }

    // Sends one Remote API call: the session and operation travel in the query, the params as JSON
    // text in a form field. Refusals also arrive with status 200, as {"error": n} in the body, so
    // the status check holds even for calls that are meant to fail. A body that is no JSON gives a
    // discarded value instead of an exception. Pass an empty sid for the sign-in calls.
    json ajax(const std::string& svc, const json& params, const std::string& sid)
    {
        auto reply = client_.Post("/tolvar/ajax.html?sid=" + encode(sid) + "&svc=" + encode(svc),
                                  "params=" + encode(params.dump()), "application/x-www-form-urlencoded");
        EXPECT_TRUE(reply) << svc;
        // EXPECT_TRUE records the failure but does not leave the function, and reading the status
        // of a missing reply would be invalid.
        if (!reply)
            return nullptr;
        EXPECT_EQ(reply->status, 200) << svc;
        return json::parse(reply->body, nullptr, false);
    }
    // The calls sit under a "params" key of the batch's own params. Flag 0 runs every call
    // whatever the others answer; flag 1 ends the batch after the first error, whose reply is
    // still included.
    json batch(const json& calls, const std::string& sid, int flag = 0)
    {
        return ajax("core/batch", {{"params", calls}, {"flags", flag}}, sid);
    }
    // Polling changes the session: events handed out here are not delivered again, so a test
    // should keep the reply if it needs to look at it twice. The body is empty because the session
    // id in the query is all the request carries.
    json poll(const std::string& sid)
    {
        auto reply = client_.Post("/avl_evts?sid=" + encode(sid), "", "application/x-www-form-urlencoded");
        EXPECT_TRUE(reply);
        return reply ? json::parse(reply->body, nullptr, false) : json();
    }
    // Opens a new session for the demo user with each call; the token stays valid, so a test can
    // sign in again to see what a later client would find. The "eid" of the reply is the sid that
    // the other helpers expect.
    std::string signIn()
    {
        auto reply = ajax(
            "token/login",
            {{"token", "fleet-sim-demo-token"}, {"checkService", "tolvar_mobile_client"}, {"appName", "test"}}, "");
        EXPECT_TRUE(reply.contains("eid")) << reply.dump();
        return reply.value("eid", "");
    }
    // ASSERT macros return from the function they stand in and so need a void one. A failure here
    // ends this helper only; the calling test carries on with the clock unmoved.
    void advance(double seconds)
    {
        ASSERT_TRUE(client_.Post("/sim/clock", json{{"advance", seconds}}.dump(), "application/json"));
    }
    // The spec names the operation ("op") and the "kind", with "count", "status", "code" or
    // "delayMs" as the kind needs. The status is checked because a kind the server does not know
    // is answered with 400 and sets nothing, which would otherwise show up only as a puzzling
    // failure later in the test.
    void fault(const json& spec)
    {
        auto reply = client_.Post("/sim/fault", spec.dump(), "application/json");
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->status, 200);
    }
    // Builds a subscription with a single entry. What `data` holds depends on `type`: a type name
    // for "type", one id for "id", an array of ids for "col". Mode 2 takes flags away; the tests
    // subscribe with 0 and 1.
    static json flagsSpec(const std::string& type, const json& data, int mode, std::uint64_t flags)
    {
        return {{"spec", json::array({{{"type", type}, {"data", data}, {"mode", mode}, {"flags", flags}}})}};
    }

    // Must stay above client_: members are initialised in this order and client_ needs the
    // server's port. On destruction the client goes first, while the server is still there.
    FleetServer server_;
    httplib::Client client_;
};

TEST_F(FleetServerTest, SignInByTokenGivesTheSessionTheUserAndTheClasses)
{
    auto reply =
        ajax("token/login",
             {{"token", "fleet-sim-demo-token"}, {"checkService", "tolvar_mobile_client"}, {"appName", "x"}}, "");
    ASSERT_TRUE(reply.is_object());
    EXPECT_TRUE(reply["eid"].is_string());
    EXPECT_EQ(reply["eid"].get<std::string>().size(), 32u);
    // Exact equality works only because the clock is manual.
    EXPECT_EQ(reply["tm"], server_.now());
    EXPECT_EQ(reply["user"]["id"], FleetModel::userId);
    EXPECT_EQ(reply["user"]["bact"], FleetModel::resourceId);
    EXPECT_EQ(reply["user"]["prp"]["tz"], "3600");
    // Custom properties are strings even when they hold a list: this one is JSON text inside a
    // JSON string, so the tests below compare it with the result of dump() and not with an array.
    EXPECT_TRUE(reply["user"]["prp"]["m_monu"].is_string());
    EXPECT_EQ(reply["classes"]["avl_unit"], 2);
    EXPECT_EQ(reply["base_url"], server_.baseUrl());
    EXPECT_EQ(reply["au"], "demo");
}

TEST_F(FleetServerTest, UsersWithAndWithoutASavedListSignInByTokenAndOnThePage)
{
    // A saved list, none at all, and an empty one: three different things to a client.
    json fifty = json::array();
    // Unit ids are consecutive from firstUnitId, so the expected list for 50 units can be built by
    // counting.
    for (int i = 0; i < 50; ++i)
        fifty.push_back(FleetModel::firstUnitId + i);
    struct Case {
        const char* token;
        const char* name;
        std::int64_t id;
        // A missing property and an empty list must stay distinguishable, so the rows hold a
        // string of 50 ids, null, and the string "[]". The check further down turns an absent
        // "m_monu" into null to compare all three in one expression.
        json monitored; // null: no "m_monu"
    } cases[] = {
        {"fleet-sim-demo-token", "demo", FleetModel::userId, fifty.dump()},
        {"fleet-sim-nolist-token", "nolist", FleetModel::noListUserId, nullptr},
        {"fleet-sim-emptylist-token", "emptylist", FleetModel::emptyListUserId, "[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto byToken = ajax("token/login", {{"token", c.token}}, "");
        const auto page =
            client_.Post("/login.html",
                         std::string("user=") + c.name + "&passw=" + (c.id == FleetModel::userId ? "demo" : c.name) +
                             "&redirect_uri=" + encode(server_.baseUrl() + "/checker.html"),
                         "application/x-www-form-urlencoded");
        ASSERT_TRUE(page);
        const auto location = page->get_header_value("Location");
        ASSERT_NE(location.find("access_token="), std::string::npos) << location;
        // The redirect carries the token in its address. "access_token=" is 13 characters long, so
        // the token starts 13 past the match, and its 72 characters are cut out before the
        // "&user_name" that follows.
        const auto byPage =
            ajax("token/login", {{"token", location.substr(location.find("access_token=") + 13, 72)}}, "");
        for (const auto& reply : {byToken, byPage}) {
            EXPECT_EQ(reply["au"], c.name);
            EXPECT_EQ(reply["user"]["id"], c.id);
            EXPECT_EQ(reply["user"]["nm"], c.name);
            const auto& props = reply["user"]["prp"];
            EXPECT_EQ(props.contains("m_monu") ? props["m_monu"] : json(), c.monitored);
        }
        // A session lists only its own user's tokens.
        const auto tokens = ajax("token/list", json::object(), byToken["eid"].get<std::string>());
        // Two are expected: the fixed token of this user and the one the sign-in page has just
        // issued. The other users' tokens exist on the same server, so a list that mixed users
        // would be longer.
        ASSERT_EQ(tokens.size(), 2u) << tokens.dump();
    }
}

// The codes used throughout: 1 for no live session, 2 for an unknown operation, 4 for params that
// cannot be used, 7 for an item that is not found, 8 for wrong credentials.
TEST_F(FleetServerTest, WrongCredentialsAndSessionsAnswerTheirErrorCodes)
{
    struct Case {
        const char* svc;
        json params;
        json expected;
    } cases[] = {
        {"token/login", {{"token", "wrong"}}, {{"error", 8}}},
        {"token/login", json::object(), {{"error", 8}}},
        {"core/use_auth_hash", {{"authHash", "wrong"}, {"operateAs", ""}}, {{"error", 8}}},
        {"core/search_items", {{"spec", {{"itemsType", "avl_unit"}}}, {"flags", 1}}, {{"error", 1}}},
        {"core/batch", {{"params", json::array()}, {"flags", 0}}, {{"error", 1}}},
    };
    // The sid has the right length but belongs to no session. The sign-in rows still answer 8 and
    // not 1, which shows that signing in does not depend on the sid, while the other rows stop at
    // the session check.
    for (const auto& c : cases)
        EXPECT_EQ(ajax(c.svc, c.params, "0123456789abcdef0123456789abcdef"), c.expected) << c.svc;
    // The extra parentheses keep the preprocessor from taking the comma inside the braces as a
    // separator between macro arguments.
    EXPECT_EQ(poll("nope"), (json{{"error", 1}}));

    auto byHash =
        ajax("core/use_auth_hash", {{"authHash", "fleet-sim-demo-hash"}, {"operateAs", ""}, {"checkService", "x"}}, "");
    EXPECT_TRUE(byHash.contains("eid"));
    const auto sid = signIn();
    EXPECT_EQ(ajax("no/such_call", json::object(), sid), (json{{"error", 2}}));
    EXPECT_EQ(ajax("item/update_name", {{"itemId", 1}, {"name", "x"}}, sid), (json{{"error", 7}}));
    EXPECT_EQ(ajax("item/update_name", {{"itemId", FleetModel::firstUnitId}, {"name", ""}}, sid), (json{{"error", 4}}));
    // Ends the sessions on the server without the client logging out; the same sid that worked a
    // moment ago then answers like an unknown one.
    ASSERT_TRUE(client_.Post("/sim/expire", "", "application/json"));
    EXPECT_EQ(poll(sid), (json{{"error", 1}}));
}

TEST_F(FleetServerTest, LogoutBatchEndsTheSessionAndDeletesTheToken)
{
    // A token of its own, from the web sign-in, so the fixture's token stays.
    auto page =
        client_.Post("/login.html", "user=demo&passw=demo&redirect_uri=" + encode(server_.baseUrl() + "/checker.html"),
                     "application/x-www-form-urlencoded");
    ASSERT_TRUE(page);
    ASSERT_EQ(page->status, 302);
    const auto location = page->get_header_value("Location");
    const auto token = location.substr(location.find("access_token=") + 13, 72);
    const auto login = ajax("token/login", {{"token", token}}, "");
    const std::string sid = login["eid"];

    // The order matters: the token is deleted while the session still exists, since a call after
    // the logout finds none. Flag 1 would end the batch at an error, so two replies also show that
    // the deletion went through.
    const auto reply = batch(json::array({{{"svc", "token/update"}, {"params", {{"h", token}, {"callMode", "delete"}}}},
                                          {{"svc", "core/logout"}, {"params", json::object()}}}),
                             sid, 1);
    ASSERT_TRUE(reply.is_array());
    ASSERT_EQ(reply.size(), 2u);
    EXPECT_FALSE(reply[0].contains("error"));
    EXPECT_EQ(reply[1], (json{{"error", 0}}));
    EXPECT_EQ(poll(sid), (json{{"error", 1}}));
    // Calls after a logout in the same batch find no session.
    const auto second = ajax("token/login", {{"token", "fleet-sim-demo-token"}}, "")["eid"].get<std::string>();
    // Flag 0 keeps the batch going, so the second call is run and answers error 1 by itself. The
    // logout has no "params" key at all, which the server accepts.
    EXPECT_EQ(batch(json::array({{{"svc", "core/logout"}}, {{"svc", "render/set_locale"}, {"params", json::object()}}}),
                    second),
              (json::array({{{"error", 0}}, {{"error", 1}}})));
    // The session's end alone would leave the token usable; error 8 shows that the deletion in the
    // first batch took effect.
    EXPECT_EQ(ajax("token/login", {{"token", token}}, ""), (json{{"error", 8}}));
}

TEST_F(FleetServerTest, BatchAnswersCallByCallAndStopsOnErrorWhenAsked)
{
    const auto sid = signIn();
    const json calls = json::array(
        {{{"svc", "core/set_session_property"},
          {"params", {{"prop_name", "skip_nonactive_items"}, {"prop_value", "1"}}}},
         {{"svc", "no/such_call"}},
         {{"svc", "render/set_locale"}, {"params", {{"tzOffset", 3600}, {"language", "en"}, {"density", 1}}}}});
    // The same three calls give three replies with flag 0 and two with flag 1: the unknown call's
    // error is the last one and the locale call is not run.
    EXPECT_EQ(batch(calls, sid, 0), (json::array({json::object(), {{"error", 2}}, json::object()})));
    EXPECT_EQ(batch(calls, sid, 1), (json::array({json::object(), {{"error", 2}}})));
    EXPECT_EQ(batch(json::array(), sid, 0), json::array());
}

TEST_F(FleetServerTest, LargeBatchesAndPropertiesAreAccepted)
{
    // Far above the 8 KiB that form parsers often stop at: a day's look-ups and a long list.
    const auto sid = signIn();
    // Each call is about 100 characters of JSON, so 300 of them make some 30 KB before
    // percent-encoding lengthens them further.
    json calls = json::array();
    for (int i = 0; i < 300; ++i) {
        const json spec{{"lat", 51.0 + i * 1e-4}, {"lon", 10.0}, {"zoneId", {{"1000", json::array()}}}};
        calls.push_back({{"svc", "resource/get_zones_by_point"}, {"params", {{"spec", spec}}}});
    }
    EXPECT_EQ(batch(calls, sid).size(), 300u);
    // The list runs to more than 40 KB of text. The server holds only 50 units, so most of these
    // ids name none; the property is stored as plain text and echoed unchanged.
    json ids = json::array();
    for (int i = 0; i < 10000; ++i)
        ids.push_back(FleetModel::firstUnitId + i);
    EXPECT_EQ(ajax("item/update_custom_property",
                   {{"itemId", FleetModel::userId}, {"name", "m_monu"}, {"value", ids.dump()}}, sid)["v"],
              ids.dump());
}

// The app offers every coding its HTTP library knows; the server answers the large replies in
// gzip, which it makes as fast as the reply itself, and plain to a client that offers nothing.
TEST_F(FleetServerTest, RepliesComeInGzipWhateverElseTheClientOffers)
{
    const auto sid = signIn();
    const std::string body =
        "params=" +
        encode(json{
            {"spec",
             {{"itemsType", "avl_unit"}, {"propName", "sys_name"}, {"propValueMask", "*"}, {"sortType", "sys_name"}}},
            {"force", 1},
            {"flags", 1},
            {"from", 0},
            {"to",
             0}}.dump());
    // The second row prefers another coding by its weight and still gets gzip. The third offers
    // only a coding the server does not use and gets a plain reply, as does the fourth, for which
    // no header is added.
    const std::pair<std::string, std::string> cases[] = {
        {"deflate, gzip, br, zstd", "gzip"}, {"br;q=1.0, gzip;q=0.5", "gzip"}, {"br", ""}, {"", ""}};
    for (const auto& [offered, coding] : cases) {
        httplib::Headers headers;
        if (!offered.empty())
            headers.emplace("Accept-Encoding", offered);
        // The client would otherwise unpack the body itself; the test wants the reply as it was
        // sent and looks only at its header.
        client_.set_decompress(false);
        auto reply = client_.Post("/tolvar/ajax.html?sid=" + encode(sid) + "&svc=core/search_items", headers, body,
                                  "application/x-www-form-urlencoded");
        ASSERT_TRUE(reply) << offered;
        EXPECT_EQ(reply->get_header_value("Content-Encoding"), coding) << offered;
    }
    client_.set_decompress(true);
}

// The flags decide which fields an item's "d" carries: 0x11 brings the name and icon address but
// no position, while 0x200633 adds the position, parameters and commands.
TEST_F(FleetServerTest, SubscriptionsAnswerItemsWithTheirFlags)
{
    const auto sid = signIn();
    auto all = ajax("core/update_data_flags", flagsSpec("type", "avl_unit", 1, 0x11), sid);
    ASSERT_TRUE(all.is_array());
    ASSERT_EQ(all.size(), 50u);
    EXPECT_EQ(all[0]["i"], FleetModel::firstUnitId);
    EXPECT_TRUE(all[0]["d"].contains("nm"));
    EXPECT_TRUE(all[0]["d"].contains("uri"));
    EXPECT_FALSE(all[0]["d"].contains("pos"));

    json limited = flagsSpec("type", "avl_unit_group", 0, 0x1);
    // There are two unit groups, as the search test shows, so a single item proves that the limit
    // is applied.
    limited["spec"][0]["maxItems"] = 1;
    EXPECT_EQ(ajax("core/update_data_flags", limited, sid).size(), 1u);

    auto monitored =
        ajax("core/update_data_flags",
             flagsSpec("col", {FleetModel::firstUnitId, FleetModel::firstUnitId + 1, 99}, 0, 0x200633), sid);
    ASSERT_EQ(monitored.size(), 2u); // the unknown id is left out
    EXPECT_TRUE(monitored[0]["d"].contains("pos"));
    EXPECT_TRUE(monitored[0]["d"].contains("prms"));
    EXPECT_TRUE(monitored[0]["d"].contains("cmds"));

    // Removing every flag still answers with the item, but with a null "d", so a client can tell
    // an ended subscription from an item without data.
    auto removed = ajax("core/update_data_flags", flagsSpec("id", FleetModel::firstUnitId, 2, ~0ULL), sid);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_TRUE(removed[0]["d"].is_null());

    auto account = ajax("core/update_data_flags", flagsSpec("id", FleetModel::resourceId, 1, 0x103001 | 0x421), sid);
    ASSERT_EQ(account.size(), 1u);
    EXPECT_FALSE(account[0]["d"]["zl"].empty());
    EXPECT_EQ(account[0]["d"]["rep"].size(), 3u);
    // An unknown type name is an error, unlike an unknown id in a list, which is skipped.
    EXPECT_EQ(ajax("core/update_data_flags", flagsSpec("type", "avl_nothing", 1, 1), sid), (json{{"error", 4}}));
}

// The subscription comes first because the poll reports only items the session has flags for. The
// clock then moves in six steps of 10 s, with a poll after each.
TEST_F(FleetServerTest, ThePollDeliversTheMovingFleetSinceTheLastPoll)
{
    const auto sid = signIn();
    ajax("core/update_data_flags", flagsSpec("type", "avl_unit", 0, 0x200633), sid);
    const auto first = poll(sid);
    EXPECT_EQ(first["tm"], server_.now());
    EXPECT_TRUE(first["events"].empty()); // nothing new since the subscription

    std::map<std::int64_t, json> seen;
    std::size_t polls = 0, moved = 0;
    for (; polls < 6; ++polls) {
        advance(10);
        const auto reply = poll(sid);
        ASSERT_EQ(reply["tm"], server_.now());
        for (const auto& event : reply["events"]) {
            EXPECT_EQ(event["t"], "m");
            ASSERT_TRUE(event["d"].contains("pos"));
            // Each poll covers the 10 s since the last one; the extra second leaves room for
            // rounding. An older position would mean that a message was delivered late or twice.
            EXPECT_GT(event["d"]["pos"]["t"].get<double>(), server_.now() - 11);
            const auto id = event["i"].get<std::int64_t>();
            EXPECT_FALSE(FleetModel(ServerOptions{}.fleet).neverReports(id));
            // A unit's first message only fills the map. It counts as moved when a later message
            // has a different position, so the test does not depend on which units are driving.
            if (seen.count(id) && seen[id] != event["d"]["pos"])
                ++moved;
            seen[id] = event["d"]["pos"];
        }
    }
    EXPECT_GT(seen.size(), 5u);
    EXPECT_GT(moved, 0u);
    EXPECT_TRUE(poll(sid)["events"].empty()); // the clock did not move
}

// The session that makes a change hears of it through its own poll too, provided it subscribed to
// the item. Only the changed property is sent, under "prpu", and the events keep the order of the
// writes.
TEST_F(FleetServerTest, PropertyWritesAndRenamesComeBackThroughThePoll)
{
    const auto sid = signIn();
    ajax("core/update_data_flags", flagsSpec("id", FleetModel::userId, 0, 0xA03), sid);
    ajax("core/update_data_flags", flagsSpec("id", FleetModel::firstUnitId, 0, 0x1), sid);
    EXPECT_EQ(ajax("item/update_custom_property",
                   {{"itemId", FleetModel::userId}, {"name", "m_monu"}, {"value", "[3001,3002]"}}, sid),
              (json{{"n", "m_monu"}, {"v", "[3001,3002]"}}));
    EXPECT_EQ(ajax("item/update_name", {{"itemId", FleetModel::firstUnitId}, {"name", "Renamed"}}, sid),
              (json{{"nm", "Renamed"}}));
    const auto events = poll(sid)["events"];
    EXPECT_EQ(events,
              (json::array({{{"i", FleetModel::userId}, {"t", "u"}, {"d", {{"prpu", {{"m_monu", "[3001,3002]"}}}}}},
                            {{"i", FleetModel::firstUnitId}, {"t", "u"}, {"d", {{"nm", "Renamed"}}}}})));
    // The next sign-in sees the written state.
    auto again = ajax("token/login", {{"token", "fleet-sim-demo-token"}}, "");
    // A new sign-in reads the stored user and not the first session's events, so this shows that
    // the write was kept.
    EXPECT_EQ(again["user"]["prp"]["m_monu"], "[3001,3002]");
}

TEST_F(FleetServerTest, TheAccountsNoticeAndTheUsersMessagesFollowTheControlEndpoints)
{
    const auto sid = signIn();
    ajax("core/update_data_flags", flagsSpec("id", FleetModel::userId, 0, 0xA03), sid);
    auto account = ajax("core/get_account_data", {{"type", 2}}, sid);
    EXPECT_EQ(account["settings"]["combined"]["flags"], 0);
    // The call needs a "type"; without it the answer is an error and not the account data.
    EXPECT_EQ(ajax("core/get_account_data", json::object(), sid), (json{{"error", 4}}));
    ASSERT_TRUE(client_.Post("/sim/account", json{{"daysCounter", 10}, {"minDaysCounter", 5}, {"flags", 32}}.dump(),
                             "application/json"));
    account = ajax("core/get_account_data", {{"type", 2}}, sid);
    EXPECT_EQ(account["daysCounter"], 10);
    EXPECT_EQ(account["settings"]["combined"]["minDaysCounter"], 5);
    EXPECT_EQ(account["settings"]["combined"]["flags"], 32);

    auto sent =
        client_.Post("/sim/user-message", json{{"header", "News"}, {"body", "<b>Hi</b>"}}.dump(), "application/json");
    ASSERT_TRUE(sent);
    ASSERT_EQ(sent->status, 200);
    const auto events = poll(sid)["events"];
    ASSERT_EQ(events.size(), 1u);
    // The update is a pair: the message's id, then the message. Its "d" is JSON text inside a
    // string and has to be parsed a second time, which keeps the markup of the body intact.
    EXPECT_EQ(events[0]["d"]["usnfu"][0], 1);
    EXPECT_EQ(events[0]["d"]["usnfu"][1]["h"], "News");
    EXPECT_EQ(json::parse(events[0]["d"]["usnfu"][1]["d"].get<std::string>()), (json{{"body", "<b>Hi</b>"}}));
    // The next sign-in finds it on the user.
    const auto again = ajax("token/login", {{"token", "fleet-sim-demo-token"}}, "");
    EXPECT_EQ(again["user"]["usnf"]["1"]["h"], "News");
    // The id given belongs to no user, so the endpoint refuses the message.
    EXPECT_EQ(client_.Post("/sim/user-message", json{{"user", 3001}}.dump(), "application/json")->status, 400);
}

TEST_F(FleetServerTest, SearchFindsSortsAndPagesItems)
{
    const auto sid = signIn();
    // With `from` and `to` both 0 the whole result is returned. Otherwise both ends are included:
    // 10 to 19 gives 19 - 10 + 1 = 10 items. "totalItemsCount" gives the number found.
    auto search = [&](const std::string& type, const std::string& mask, int from, int to) {
        return ajax(
            "core/search_items",
            {{"spec",
              {{"itemsType", type}, {"propName", "sys_name"}, {"propValueMask", mask}, {"sortType", "sys_name"}}},
             {"force", 1},
             {"flags", 0x400011},
             {"from", from},
             {"to", to}},
            sid);
    };
    auto all = search("avl_unit", "*", 0, 0);
    ASSERT_EQ(all["items"].size(), 50u);
    EXPECT_EQ(all["totalItemsCount"], 50);
    EXPECT_LT(all["items"][0]["nm"].get<std::string>(), all["items"][49]["nm"].get<std::string>());
    EXPECT_TRUE(all["items"][0].contains("pos"));
    EXPECT_EQ(search("avl_unit", "truck*", 0, 0)["items"].size(), 10u);
    EXPECT_EQ(search("avl_unit", "*", 10, 19)["items"].size(), 10u);
    EXPECT_EQ(search("avl_unit_group", "*", 0, 0)["items"].size(), 2u);
    EXPECT_EQ(search("avl_unit", "no such", 0, 0)["items"].size(), 0u);
}

TEST_F(FleetServerTest, UpdateCheckReportsTripAndIgnitionChangesOnce)
{
    const auto sid = signIn();
    json units = json::array();
    // Changes are looked for only in units registered here, so this call has to come before the
    // first check.
    for (int i = 0; i < 50; ++i)
        units.push_back({{"id", FleetModel::firstUnitId + i}, {"detect", {{"trips", 0}, {"ignition", 0}}}});
    ajax("events/update_units", {{"mode", "add"}, {"units", units}}, sid);
    const json params{{"measure", 0}, {"detalization", 39}, {"lang", "en"}};
    // The first check has nothing to compare with and reports the present state of each unit that
    // has one. Trips come first in a unit's list and ignition second, the latter keyed by its
    // sensor's id.
    auto first = ajax("events/check_updates", params, sid);
    ASSERT_TRUE(first.is_object());
    EXPECT_EQ(first.size(), 50u - 3u); // three units never report
    const auto& entry = first[std::to_string(FleetModel::firstUnitId)];
    ASSERT_EQ(entry.size(), 2u);
    EXPECT_TRUE(entry[0]["trips"]["state"].is_number_integer());
    EXPECT_TRUE(entry[0]["trips"]["format"]["distance"].is_string());
    EXPECT_TRUE(entry[1]["ignition"]["1"]["state"].is_number());
    // The server remembers per session what it last reported. At the same instant nothing differs,
    // so the reply is empty.
    EXPECT_TRUE(ajax("events/check_updates", params, sid).empty());
    advance(6 * 3600); // every unit has started or ended a trip since
    EXPECT_GT(ajax("events/check_updates", params, sid).size(), 30u);
}

TEST_F(FleetServerTest, HistoryCallsAnswerADayOfTripsMessagesAndTrack)
{
    const auto sid = signIn();
    const auto unit = FleetModel::firstUnitId;
    const double to = server_.now(), from = to - 86400;
    const json load{
        {"itemId", unit},
        {"ivalType", 1},
        {"timeFrom", from},
        {"timeTo", to},
        {"measure", 0},
        {"detectors", json::array({{{"type", "trips"}, {"filter1", 0}},
                                   {{"type", "lls"}, {"filter1", 0}},
                                   {{"type", "ignition"}, {"filter1", 0}}})},
        {"selector", {{"type", "trips,lls,ignition"}, {"timeFrom", from}, {"timeTo", to}, {"detalization", 239}}}};
    const auto events = ajax("events/load", load, sid);
    const auto& trips = events["selector"]["trips"]["0"];
    ASSERT_GT(trips.size(), 4u);
    for (const char* key : {"altitude", "avg_speed", "course", "curr_speed", "distance", "f", "format", "to", "from",
                            "state", "m", "max_speed", "odometer"})
        EXPECT_TRUE(trips[0].contains(key)) << key;
    EXPECT_TRUE(events["selector"]["lls"].contains("2"));
    // In the simulated fleet the ignition is on exactly while a trip lasts, which gives one
    // interval for each trip.
    EXPECT_EQ(events["selector"]["ignition"]["1"].size(), trips.size());

    // The flags together with the mask choose the kind of message: 0 under 0xFF00 gives the data
    // messages with positions, 0x600 under the same mask gives the "evt" ones further down. The
    // load count is the largest 32-bit value, so in practice it sets no limit.
    const auto messages = ajax("messages/load_interval",
                               {{"itemId", unit},
                                {"timeFrom", from},
                                {"timeTo", to},
                                {"flags", 0},
                                {"flagsMask", 0xFF00},
                                {"loadCount", 0xFFFFFFFF}},
                               sid);
    ASSERT_GT(messages["messages"].size(), 100u);
    for (const auto& m : messages["messages"]) {
        EXPECT_GE(m["t"].get<double>(), from);
        EXPECT_LE(m["t"].get<double>(), to);
        EXPECT_TRUE(m["pos"]["x"].is_number());
    }
    const auto notices = ajax("messages/load_interval",
                              {{"itemId", unit},
                               {"timeFrom", from},
                               {"timeTo", to},
                               {"flags", 0x600},
                               {"flagsMask", 0xFF00},
                               {"loadCount", 0xFFFFFFFF}},
                              sid);
    ASSERT_FALSE(notices["messages"].empty());
    EXPECT_EQ(notices["messages"][0]["tp"], "evt");

    const auto track =
        ajax("messages/get_packed_messages", {{"itemId", unit}, {"timeFrom", from}, {"timeTo", to}}, sid);
    EXPECT_GT(track["messages"].get<std::string>().size(), 100u);
    // The span is 365 days less one second, so it holds one change into summer time (1) and one
    // out of it (0), keyed by the moment of the change.
    const auto dst = ajax("user/get_dst_time", {{"timeFrom", 1735689600}, {"timeTo", 1767225599}}, sid);
    EXPECT_EQ(dst, (json{{"1743296400", 1}, {"1761440400", 0}})); // 30 March and 26 October 2025, 01:00 UTC
    EXPECT_EQ(ajax("events/load", {{"itemId", 5}}, sid), (json{{"error", 7}}));
}

TEST_F(FleetServerTest, ADayStillRunningIsAnsweredWithWhatHasHappened)
{
    // As the app asks for a day: from the day before's start to the day's end, in the future.
    const auto sid = signIn();
    // The next midnight in UTC. For a clock at 90000 s: floor(90000 / 86400) = 1, so 86400 + 86400
    // = 172800. Taking a midnight still ahead keeps each advance below positive, as the hours in
    // the list rise.
    const double day = std::floor(server_.now() / 86400) * 86400 + 86400;
    for (const double hours : {0.5, 9.0, 16.4, 23.9}) {
        advance(day + hours * 3600 - server_.now());
        const double at = server_.now();
        for (int unit = 0; unit < 10; ++unit) {
            const auto id = FleetModel::firstUnitId + unit;
            const json load{{"itemId", id},
                            {"ivalType", 1},
                            {"timeFrom", day - 86400},
                            {"timeTo", day + 86399},
                            {"measure", 0},
                            {"detectors", json::array({{{"type", "trips"}, {"filter1", 0}},
                                                       {{"type", "ignition"}, {"filter1", 0}}})},
                            {"selector",
                             {{"type", "trips,ignition"},
                              {"timeFrom", day - 86400},
                              {"timeTo", day + 86399},
                              {"detalization", 239}}}};
            const auto events = ajax("events/load", load, sid);
            // Adds up the driving since midnight. A trip begun the day before counts only from
            // `day` on: one from 23:50 to 00:20 adds 1200 s. One that ended before midnight gives
            // a negative span, which becomes 0.
            double driven = 0;
            for (const auto& trip : events["selector"]["trips"]["0"]) {
                EXPECT_EQ(trip["state"], 1) << "parkings are the gaps between trips";
                EXPECT_LE(trip["to"]["t"].get<double>(), at) << "a trip in the future, " << hours << " h into the day";
                driven += std::max(0.0, trip["to"]["t"].get<double>() - std::max(day, trip["from"]["t"].get<double>()));
            }
            for (const auto& interval : events["selector"]["ignition"]["1"]) {
                EXPECT_NE(interval["state"], 0) << "ignition intervals are those with the ignition on";
                EXPECT_LE(interval["to"]["t"].get<double>(), at);
            }
            // Trips of one unit cannot overlap, so their sum cannot exceed the time gone by. At
            // 0.5 h into the day the limit is 1800 s.
            EXPECT_LE(driven, at - day) << "unit " << id << ", " << hours << " h into the day";
        }
    }
}

TEST_F(FleetServerTest, UnitInfoCallsAnswerDriversTrailersDeviceAndSensors)
{
    const auto sid = signIn();
    const auto unit = FleetModel::firstUnitId;
    // The replies come in the order of the calls, so the checks below go by index. Drivers and
    // trailers are grouped under the id of the resource that holds them, written as a string key.
    const auto replies =
        batch(json::array({{{"svc", "resource/get_unit_drivers"}, {"params", {{"unitId", unit}}}},
                           {{"svc", "resource/get_unit_trailers"}, {"params", {{"unitId", unit}}}},
                           {{"svc", "core/get_hw_types"},
                            {"params", {{"filterType", "id"}, {"filterValue", {"2"}}, {"includeType", true}}}},
                           {{"svc", "unit/get_events"},
                            {"params",
                             {{"itemId", unit},
                              {"eventType", "ignition,sensors,lls"},
                              {"ivalType", 0},
                              {"measure", 0},
                              {"detalization", 39}}}}}),
              sid);
    ASSERT_EQ(replies.size(), 4u);
    const auto& driver = replies[0][std::to_string(FleetModel::resourceId)][0];
    EXPECT_TRUE(driver["id"].is_string() && driver["nm"].is_string() && driver["ph"].is_string()) << driver.dump();
    EXPECT_TRUE(replies[1][std::to_string(FleetModel::resourceId)][0]["nm"].is_string());
    EXPECT_EQ(replies[2],
              (json::array({{{"id", 2}, {"name", "Sim Tracker Two"}, {"uid2", 0}, {"hw_category", "auto"}}})));
    const auto& sensors = replies[3]["sensors"];
    ASSERT_EQ(sensors.size(), 3u);
    EXPECT_GT(sensors["2"]["from"]["t"].get<double>(), 0);
    // The value is formatted text with its unit, here litres, and not a number.
    EXPECT_TRUE(sensors["2"]["format"]["value"].get<std::string>().find(" l") != std::string::npos);
    // The next unit has no driver assigned; the answer is then empty and not an error.
    EXPECT_TRUE(batch(json::array({{{"svc", "resource/get_unit_drivers"}, {"params", {{"unitId", unit + 1}}}}}), sid)[0]
                    .empty());
}

TEST_F(FleetServerTest, GeofencesGeocoderAndTilesAnswerForTheSession)
{
    const auto sid = signIn();
    // An empty "col" asks for all geofences of the resource; the same call with one id in it,
    // further down, returns just that one.
    const auto zones = ajax("resource/get_zone_data",
                            {{"itemId", FleetModel::resourceId}, {"col", json::array()}, {"flags", 31}}, sid);
    ASSERT_GE(zones.size(), 8u);
    const double lat = zones[0]["b"]["cen_y"], lon = zones[0]["b"]["cen_x"];
    // The centre of the first geofence's bounding box is used as a point known to lie in it. As
    // above, the empty list of ids means all geofences of that resource.
    const auto hit = ajax(
        "resource/get_zones_by_point",
        {{"spec", {{"lat", lat}, {"lon", lon}, {"zoneId", {{std::to_string(FleetModel::resourceId), json::array()}}}}}},
        sid);
    ASSERT_TRUE(hit.contains(std::to_string(FleetModel::resourceId)));
    EXPECT_NE(hit[std::to_string(FleetModel::resourceId)].dump().find(zones[0]["id"].dump()), std::string::npos);
    EXPECT_EQ(ajax("resource/get_zone_data",
                   {{"itemId", FleetModel::resourceId}, {"col", {zones[0]["id"]}}, {"flags", 31}}, sid)
                  .size(),
              1u);

    // Two points in one request, the second a tenth of a degree further north, must give two
    // addresses. The geocoder is asked with a user id and without a session, unlike the tiles.
    const auto coords = json::array({{{"lat", lat}, {"lon", lon}}, {{"lat", lat + 0.1}, {"lon", lon}}}).dump();
    auto geocoded = client_.Get("/gis/127.0.0.1:1/gis_geocode?coords=" + encode(coords) + "&uid=1001&flags=1254621184");
    ASSERT_TRUE(geocoded);
    const auto addresses = json::parse(geocoded->body);
    ASSERT_EQ(addresses.size(), 2u);
    EXPECT_TRUE(addresses[0].is_string());

    auto tile = client_.Get("/gis/gis_render/8_5_7/1001/tile.png?density=1&sid=" + sid);
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->status, 200);
    // These eight bytes are the signature that starts every PNG file.
    EXPECT_EQ(tile->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(client_.Get("/gis/gis_render/8_5_7/1001/tile.png?sid=wrong")->status, 403);

    // The layer is made before its tile is requested. The tile's address holds only the tile
    // numbers and the session id, so the server finds the layer through the session.
    ajax("render/create_zones_layer",
         {{"layerName", "GeoLayer"},
          {"flags", 1},
          {"zones", json::array({{{"resourceId", FleetModel::resourceId}, {"zoneId", {zones[0]["id"]}}}})}},
         sid);
    auto layer = client_.Get("/adfurl1/avl_render/1_1_0/" + sid + ".png");
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->status, 200);
    EXPECT_EQ(client_.Get("/adfurl1/avl_render/1_1_0/wrong.png")->status, 403);
}

TEST_F(FleetServerTest, WebSignInHandsATokenToTheOwnCheckerPageOnly)
{
    auto page = client_.Get(
        "/login.html?client_id=desk&access_type=-1&redirect_uri=" + encode(server_.baseUrl() + "/checker.html") +
        "&activation_time=0&duration=0&flags=3&lang=en&user=demo");
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("name=\"passw\""), std::string::npos);
    EXPECT_NE(page->body.find(server_.baseUrl() + "/checker.html"), std::string::npos);
    EXPECT_NE(client_.Get("/")->body.find("oauth.html"), std::string::npos);

    // A wrong password still redirects, with the error in the address, so that the checker page
    // can report it. A redirect to another host is refused with 400. In the last row the server's
    // own address comes before an '@', which makes it the user part of the URL and the text after
    // it the real host, so comparing the beginning alone would not be enough.
    struct Case {
        std::string body;
        int status;
        std::string locationHas;
    } cases[] = {
        {"user=demo&passw=demo&redirect_uri=" + encode(server_.baseUrl() + "/checker.html"), 302, "access_token="},
        {"user=demo&passw=nope&redirect_uri=" + encode(server_.baseUrl() + "/checker.html"), 302, "svc_error=8"},
        {"user=demo&passw=demo&redirect_uri=" + encode("https://elsewhere.example/checker.html"), 400, ""},
        {"user=demo&passw=demo&redirect_uri=" + encode(server_.baseUrl() + "@elsewhere.example/checker.html"), 400, ""},
    };
    for (const auto& c : cases) {
        auto reply = client_.Post("/login.html", c.body, "application/x-www-form-urlencoded");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status) << c.body;
        EXPECT_NE(reply->get_header_value("Location").find(c.locationHas), std::string::npos) << c.body;
        if (c.locationHas == "access_token=") {
            const auto location = reply->get_header_value("Location");
            EXPECT_NE(location.find("&user_name=demo"), std::string::npos);
            const auto token = location.substr(location.find("access_token=") + 13, 72);
            EXPECT_TRUE(ajax("token/login", {{"token", token}}, "").contains("eid"));
        }
    }
}

TEST_F(FleetServerTest, FaultSwitchesBreakTheChosenOperationsOnly)
{
    const auto sid = signIn();
    const json search{
        {"spec",
         {{"itemsType", "avl_unit_group"}, {"propName", "sys_name"}, {"propValueMask", "*"}, {"sortType", "sys_name"}}},
        {"force", 1},
        {"flags", 1},
        {"from", 0},
        {"to", 0}};
    // Returns the raw result, because ajax() expects status 200, which several of these faults
    // take away on purpose.
    auto post = [&](const std::string& svc, const json& params) {
        return client_.Post("/tolvar/ajax.html?sid=" + sid + "&svc=" + encode(svc), "params=" + encode(params.dump()),
                            "application/x-www-form-urlencoded");
    };

    fault({{"op", "core/search_items"}, {"kind", "fail"}, {"status", 503}, {"count", 1}});
    EXPECT_EQ(post("core/search_items", search)->status, 503);
    EXPECT_EQ(post("core/search_items", search)->status, 200); // the count ran out

    fault({{"op", "core/search_items"}, {"kind", "garbage"}, {"count", 1}});
    auto garbage = post("core/search_items", search);
    EXPECT_TRUE(json::parse(garbage->body, nullptr, false).is_discarded());

    fault({{"op", "avl_evts"}, {"kind", "drop"}, {"count", 1}});
    auto dropped = client_.Post("/avl_evts?sid=" + sid, "", "application/x-www-form-urlencoded");
    // Accepts whatever the client reports for a dropped connection, as long as it is not a
    // complete 200 reply with a body.
    EXPECT_FALSE(dropped && dropped->status == 200 && !dropped->body.empty());

    // Read, logged, and the connection closed without a byte, also for a call inside a batch.
    fault({{"op", "item/update_name"}, {"kind", "drop-after-read"}, {"count", 1}});
    const json rename{{"svc", "item/update_name"}, {"params", {{"itemId", 3001}, {"name", "Kept"}}}};
    // Counted beforehand, as the log already holds whatever was asked earlier. One more entry
    // afterwards proves that the server had read the request before it closed the connection.
    const auto batches = server_.requests("core/batch").size();
    auto unanswered = post("core/batch", {{"params", json::array({rename})}, {"flags", 0}});
    EXPECT_FALSE(unanswered);
    EXPECT_EQ(unanswered.error(), httplib::Error::Read);
    EXPECT_EQ(server_.requests("core/batch").size(), batches + 1);
    EXPECT_EQ(post("core/batch", {{"params", json::array({rename})}, {"flags", 0}})->status, 200);

    fault({{"op", "avl_evts"}, {"kind", "slow"}, {"delayMs", 300}, {"count", 1}});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(poll(sid).contains("tm"));
    // The delay is real time, unaffected by the manual clock, so it is measured with steady_clock.
    // The poll is still answered in full after it.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));

    // Without a count the fault lasts until it is cleared, which is why the DELETE below has to
    // come before the call that expects success. Within a batch it replaces only the reply of its
    // own operation.
    fault({{"op", "render/set_locale"}, {"kind", "error"}, {"code", 5}});
    EXPECT_EQ(batch(json::array({{{"svc", "render/set_locale"}, {"params", json::object()}},
                                 {{"svc", "core/set_session_property"},
                                  {"params", {{"prop_name", "a"}, {"prop_value", "1"}}}}}),
                    sid),
              (json::array({{{"error", 5}}, json::object()})));
    ASSERT_TRUE(client_.Delete("/sim/fault"));
    EXPECT_EQ(ajax("render/set_locale", json::object(), sid), json::object());
    EXPECT_EQ(client_.Post("/sim/fault", json{{"op", "x"}, {"kind", "melt"}}.dump(), "application/json")->status, 400);
}

// Uses its own server because the fixture switches the control endpoints on. The clock is manual,
// so a request that got through would show as a changed time.
TEST(FleetServerControl, ControlEndpointsAreOffUnlessAsked)
{
    ServerOptions options;
    options.manualClock = true;
    FleetServer server(options);
    httplib::Client client("127.0.0.1", server.port());
    auto reply = client.Post("/sim/clock", R"({"advance":10})", "application/json");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 404);
    EXPECT_EQ(server.now(), options.fleet.startTime);
}

TEST(FleetServerTls, HttpsIsVerifiedAgainstTheCertificateMadeAtStart)
{
    const auto certificate = fleet::build::binaryFolder() / "fleet-sim-test-cert.pem";
    ServerOptions options = testOptions();
    options.tls = true;
    options.certificateOut = certificate.string();
    FleetServer server(options);
    // rfind with position 0 can match only at the beginning, so this tests a prefix; the port that
    // follows is not known in advance.
    EXPECT_EQ(server.baseUrl().rfind("https://127.0.0.1:", 0), 0u);
    std::ifstream file(certificate);
    const std::string pem((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(pem.rfind("-----BEGIN CERTIFICATE-----", 0), 0u);
    // The file is handed to clients as the certificate to trust, so the private key must not be in
    // it.
    EXPECT_EQ(pem.find("PRIVATE KEY"), std::string::npos);

    // Verification covers the host as well, so the generated certificate has to be valid for the
    // address 127.0.0.1.
    httplib::SSLClient trusting("127.0.0.1", server.port());
    trusting.set_ca_cert_path(certificate.c_str());
    trusting.enable_server_certificate_verification(true);
    auto reply =
        trusting.Post("/tolvar/ajax.html?svc=token%2Flogin", "params=" + encode(R"({"token":"fleet-sim-demo-token"})"),
                      "application/x-www-form-urlencoded");
    ASSERT_TRUE(reply) << httplib::to_string(reply.error());
    EXPECT_TRUE(json::parse(reply->body).contains("eid"));

    // With no certificate to trust, the handshake must fail. This shows that the success above
    // came from the file and not from verification being off.
    httplib::SSLClient untrusting("127.0.0.1", server.port());
    untrusting.enable_server_certificate_verification(true);
    untrusting.set_ca_cert_path("/nonexistent");
    EXPECT_FALSE(untrusting.Get("/"));
    std::filesystem::remove(certificate);
}

TEST(FleetServerScale, TenThousandUnitsPollWellWithinTheInterval)
{
    ServerOptions options = testOptions(10000);
    FleetServer server(options);
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(30, 0);
    // Null params send an empty body, as the poll needs; anything else goes into the form field
    // "params".
    auto post = [&](const std::string& path, const json& params) {
        auto reply = client.Post(path, params.is_null() ? "" : "params=" + encode(params.dump()),
                                 "application/x-www-form-urlencoded");
        EXPECT_TRUE(reply);
        return reply ? json::parse(reply->body, nullptr, false) : json();
    };
    const std::string sid = post("/tolvar/ajax.html?svc=token%2Flogin", {{"token", "fleet-sim-demo-token"}})["eid"];
    const auto subscribed =
        post("/tolvar/ajax.html?sid=" + sid + "&svc=core%2Fupdate_data_flags",
             {{"spec", json::array({{{"type", "type"}, {"data", "avl_unit"}, {"mode", 0}, {"flags", 0x200633}}})}});
    ASSERT_EQ(subscribed.size(), 10000u);
    std::chrono::steady_clock::duration slowest{};
    std::size_t events = 0;
    for (int i = 0; i < 3; ++i) {
        // Moves the clock directly and not through an HTTP request, before the timing starts, so
        // that only the poll is measured. The slowest of the three decides, since an average could
        // hide a single long one.
        server.advance(10);
        const auto start = std::chrono::steady_clock::now();
        events += post("/avl_evts?sid=" + sid, nullptr)["events"].size();
        slowest = std::max(slowest, std::chrono::steady_clock::now() - start);
    }
    EXPECT_GT(events, 1000u);
    // A poll every 10 s must be answered well within the interval, also on a busy machine;
    // bench/FleetSimBench.cpp measures how far within.
    EXPECT_LT(slowest, std::chrono::seconds(5));
}

TEST(FleetServerProgram, StartsOnAFreePortAndStopsOnSigterm)
{
    const auto portFile = fleet::build::binaryFolder() / "fleet-sim-test-port";
    // A file left by an earlier run would be read as the new server's port before the program has
    // written its own.
    std::filesystem::remove(portFile);
    const std::string program = FLEET_SIM_SERVER_PATH;
    std::vector<std::string> args{program, "--units", "12", "--seed", "5", "--port-file", portFile.string()};
    // The argument array needs pointers to writable characters and a null at its end. They point
    // into the strings of `args`, which must stay unchanged until the program has been started.
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so 0 means that the child was created.
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    int port = 0;
    // Waits up to 200 * 25 ms = 5 s. As long as the file is missing or empty, reading it leaves
    // the port at 0 and the loop goes on.
    for (int i = 0; i < 200 && port == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::ifstream(portFile) >> port;
    }
    ASSERT_GT(port, 0);
    httplib::Client client("127.0.0.1", port);
    auto reply =
        client.Post("/tolvar/ajax.html?svc=core%2Fuse_auth_hash",
                    "params=" + encode(R"({"authHash":"fleet-sim-demo-hash"})"), "application/x-www-form-urlencoded");
    ASSERT_TRUE(reply);
    const auto login = json::parse(reply->body);
    const std::string sid = login["eid"];
    auto units = client.Post("/tolvar/ajax.html?sid=" + sid + "&svc=core%2Fupdate_data_flags",
                             "params=" + encode(R"({"spec":[{"type":"type","data":"avl_unit","mode":1,"flags":1}]})"),
                             "application/x-www-form-urlencoded");
    ASSERT_TRUE(units);
    // Twelve matches the --units argument, so the command line has reached the fleet.
    EXPECT_EQ(json::parse(units->body).size(), 12u);
    kill(pid, SIGTERM);
    int status = 0;
    // Waiting collects the child, so no zombie process remains. An unhandled SIGTERM would end it
    // by signal and WIFEXITED would be false; an exit with status 0 shows that the program caught
    // the signal and shut down normally.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::filesystem::remove(portFile);
}

} // namespace
} // namespace fleet::sim
