// The simulator's replies read by the app's own parsers and models: what the app would make of
// a session against it.
#include <gtest/gtest.h>

#include <algorithm>

#include <httplib.h>

#include "FleetServer.hpp"
#include "Models/Group.hpp"
#include "Models/Item.hpp"
#include "Models/Resource.hpp"
#include "Models/Unit.hpp"
#include "Models/User.hpp"
#include "Monitoring/EventPollReader.hpp"
#include "Network/MessageApiResponse.hpp"
#include "Network/NetworkRequestPerformer.hpp"
#include "Network/ReplyParsers.hpp"
#include "server/FormEncoding.hpp"

namespace fleet::sim {
namespace {

// The tests share one fixture: a simulator on a local port, an HTTP client for it and a signed-in
// session. callBytes() and pollBytes() give the raw reply for tests that care about exact bytes;
// call() and poll() parse the same bytes into a tree. A test subscribes first, moves the clock
// with advance() if it needs new messages, and then hands the reply to an app parser.
class FleetRepliesTest : public ::testing::Test {
protected:
    // The options come from a lambda called on the spot, since server_ has to be built in the
    // initializer list. With the manual clock, time moves by advance(), so tests can compare times
    // for equality.
    FleetRepliesTest()
        : server_([] {
              ServerOptions options;
              options.manualClock = true;
              return options;
          }()),
          client_("127.0.0.1", server_.port())
    {
        // This first call goes out while sid_ is still empty. A reply without a string eid throws
        // here, so no test body runs without a session.
        sid_ = call("token/login", {{"token", "fleet-sim-demo-token"}})["eid"];
    }
    // The service name travels in the query and the parameters in the form body, both
    // percent-encoded because JSON contains characters such as & and quotes. A failed request
    // gives an empty string instead of stopping the test here.
    std::string callBytes(const std::string& svc, const Json& params)
    {
        auto reply = client_.Post("/tolvar/ajax.html?sid=" + sid_ + "&svc=" + test::percentEncode(svc),
                                  "params=" + test::percentEncode(params.dump()), "application/x-www-form-urlencoded");
        return reply ? reply->body : std::string();
    }
    // With false as the last argument the parser doesn't throw: an empty or broken reply becomes a
    // discarded value.
    Json call(const std::string& svc, const Json& params)
    {
        return Json::parse(callBytes(svc, params), nullptr, false);
    }
    std::string pollBytes()
    {
        auto reply = client_.Post("/avl_evts?sid=" + sid_, "", "application/x-www-form-urlencoded");
        return reply ? reply->body : std::string();
    }
    Json poll() { return Json::parse(pollBytes(), nullptr, false); }
    // Sends one spec entry. The type says how data is read: "type" goes with an item type name
    // such as "avl_unit", "id" with a single item's id.
    Json subscribe(const Json& type, const Json& data, std::uint64_t flags)
    {
        return call("core/update_data_flags",
                    {{"spec", Json::array({{{"type", type}, {"data", data}, {"mode", 1}, {"flags", flags}}})}});
    }

    // Declared before client_, which takes its port from the running server. Members are destroyed
    // in reverse order, so the client goes away before the server.
    FleetServer server_;
    httplib::Client client_;
    std::string sid_;
};

TEST_F(FleetRepliesTest, SignInReplyFillsTheUser)
{
    // Signs in a second way, by auth hash, to get the user object. The tz property is compared as
    // the text "3600", because custom properties are read as strings.
    const auto reply = call("core/use_auth_hash", {{"authHash", "fleet-sim-demo-hash"}, {"operateAs", ""}});
    const auto user = User::fromJson(reply["user"]);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->name, "demo");
    EXPECT_EQ(user->bact, FleetModel::resourceId);
    EXPECT_EQ(user->customProps.at("tz"), "3600");
}

TEST_F(FleetRepliesTest, SubscribedItemsReadAsUnitsGroupsAndTheAccount)
{
    // Each subscription gets its own parser, so the updates counted below belong to that one
    // reply.
    ItemUpdateParser units;
    units.parse(subscribe("type", "avl_unit", 0x200633 | 0x1000 | 0x2000));
    ASSERT_FALSE(units.error);
    ASSERT_EQ(units.updates.size(), 50u);
    int positioned = 0;
    for (const auto& update : units.updates) {
        const auto unit = Unit::fromJson(*update.info);
        ASSERT_TRUE(unit) << update.id;
        EXPECT_FALSE(unit->name.empty());
        // A missing list counts as an empty one, so it fails the count instead of dereferencing an
        // empty optional.
        EXPECT_EQ(unit->sensors.value_or(std::vector<Sensor>{}).size(), 3u);
        EXPECT_TRUE(unit->counter);
        // The three every device type accepts, and those of its own type.
        EXPECT_GE(unit->commands.value_or(std::vector<Command>{}).size(), 3u);
        positioned += unit->position ? 1 : 0;
    }
    // 50 units less 3 leaves 47 with a position.
    EXPECT_EQ(positioned, 47); // three units never report

    ItemUpdateParser groups;
    groups.parse(subscribe("type", "avl_unit_group", 0x11));
    // An ASSERT, because the next line reads the first element.
    ASSERT_EQ(groups.updates.size(), 2u);
    const auto group = Group::fromJson(*groups.updates[0].info);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->unitIds.size(), 25u);

    ItemUpdateParser account;
    // The account is asked for by id, so one update is expected, and its flags combine to
    // 0x103421.
    account.parse(subscribe("id", FleetModel::resourceId, 0x103001 | 0x421));
    ASSERT_EQ(account.updates.size(), 1u);
    const auto resource = Resource::fromJson(*account.updates[0].info);
    ASSERT_TRUE(resource);
    EXPECT_EQ(resource->geofences.size(), 8u);
    EXPECT_EQ(resource->reportTemplates.size(), 3u);
    EXPECT_EQ(resource->geofenceGroups.size(), 1u);
}

// The order matters: units are subscribed and registered for trip and ignition detection before
// the clock moves, so the minute that passes falls under both.
TEST_F(FleetRepliesTest, PollAndUpdateCheckReadAsEventsTripsAndIgnitions)
{
    subscribe("type", "avl_unit", 0x200633);
    Json units = Json::array();
    // Registers the ids from firstUnitId to firstUnitId + 49, the whole fleet, with both detection
    // starts at 0.
    for (int i = 0; i < 50; ++i)
        units.push_back({{"id", FleetModel::firstUnitId + i}, {"detect", {{"trips", 0}, {"ignition", 0}}}});
    call("events/update_units", {{"mode", "add"}, {"units", units}});
    server_.advance(60);

    EventUpdatesParser events;
    events.parse(poll());
    ASSERT_FALSE(events.error);
    // Exact equality holds because the manual clock stands still between the poll and this line.
    EXPECT_EQ(events.timeServer, server_.now());
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(events.events.empty());
    for (const auto& event : events.events) {
        EXPECT_EQ(event.type, EventUpdateType::message);
        ASSERT_TRUE(event.data);
        EXPECT_TRUE(Position::fromJson((*event.data)["pos"])) << event.data->dump();
    }

    EventsParser check;
    check.parse(call("events/check_updates", {{"measure", 0}, {"detalization", 39}, {"lang", "en"}}));
    ASSERT_FALSE(check.error);
    // As with the positions, the three units that never report are missing here: 50 - 3 = 47.
    EXPECT_EQ(check.trips.size(), 47u);
    EXPECT_EQ(check.ignitions.size(), 47u);
    for (const auto& ignition : check.ignitions)
        EXPECT_TRUE(ignition.state);
}

// Every reply of a session and the odd forms a reply may take (cut short, followed by more,
// spaced, behind a byte order mark, with escaped texts), decoded by the app's quick reader
// exactly as the JSON library reads them; the polls read from their bytes as from their trees.
TEST_F(FleetRepliesTest, RepliesDecodeAsTheLibraryReadsThemAndPollsAsTheirTrees)
{
    // The poll mark decides whether the bytes also go through readEventPoll() in the last loop.
    struct Reply {
        std::string bytes;
        bool poll;
    };
    subscribe("type", "avl_unit", 0x200633);
    const Json search = {
        {"spec",
         {{"itemsType", "avl_unit"}, {"propName", "sys_name"}, {"propValueMask", "*"}, {"sortType", "sys_name"}}},
        {"force", 1},
        {"flags", 0x400011},
        {"from", 0},
        {"to", 0}};
    // Taken with callBytes(), since a parsed and dumped tree would no longer be the bytes the
    // server sent.
    std::vector<Reply> replies = {
        {callBytes("core/use_auth_hash", {{"authHash", "fleet-sim-demo-hash"}, {"operateAs", ""}}), false},
        {callBytes("core/search_items", search), false},
    };
    // Each round moves the clock by 30 seconds before polling, so that every poll has new messages
    // to bring.
    for (int round = 0; round < 3; ++round) {
        server_.advance(30);
        replies.push_back({pollBytes(), true});
    }
    // Fixed before the loop, which appends to the same vector and would otherwise never end. The 2
    // calls and 3 polls make 5 real replies, and 6 odd forms of each bring the total to 35.
    const std::size_t real = replies.size();
    for (std::size_t i = 0; i < real; ++i) {
        // A copy, not a reference: push_back below may move the vector's storage.
        const Reply reply = replies[i];
        ASSERT_GT(reply.bytes.size(), 100u) << i;
        std::string escaped = reply.bytes;
        for (std::size_t at = escaped.find("\"n"); at != std::string::npos; at = escaped.find("\"n", at + 7))
            escaped.replace(at, 2, "\"\\u006e");
        // The halved reply and the two with something after the end must be refused. White space,
        // the byte order mark and the escapes must leave the value unchanged.
        for (std::string odd : {reply.bytes.substr(0, reply.bytes.size() / 2), reply.bytes + "x", reply.bytes + "{}",
                                " \n" + reply.bytes + " \t", "\xEF\xBB\xBF" + reply.bytes, escaped})
            replies.push_back({std::move(odd), reply.poll});
    }
    for (std::size_t i = 0; i < replies.size(); ++i) {
        const auto& [bytes, poll] = replies[i];
        SCOPED_TRACE(bytes.substr(0, 80));
        const std::optional<Json> decoded = NetworkRequestPerformer::decodeReply(bytes);
        const Json library = Json::parse(bytes, nullptr, false);
        // The library sets the rule: a value is expected just when it accepts the whole text and
        // the result is an object or array. A bare number or string counts as no reply.
        ASSERT_EQ(decoded.has_value(), !library.is_discarded() && library.is_structured());
        if (decoded) {
            EXPECT_EQ(*decoded, library);
        }
        if (!poll)
            continue;
        const EventPollReading reading = readEventPoll(bytes);
        // Every poll reply here is an object, so both readers must agree on which of the odd forms
        // are readable.
        EXPECT_EQ(reading.isObject, decoded.has_value());
        if (!decoded)
            continue;
        EventUpdatesParser tree;
        tree.parse(*decoded);
        // The tree path fills moving in this separate step, so that its events can be compared
        // whole with those readEventPoll() gives.
        for (auto& event : tree.events)
            if (event.data)
                event.moving = MovingStateData::take(*event.data);
        // Keeps the comparison of events from passing on two empty lists.
        EXPECT_FALSE(tree.events.empty());
        EXPECT_EQ(reading.error, tree.error);
        EXPECT_EQ(reading.timeServer, tree.timeServer);
        EXPECT_EQ(reading.events, tree.events);
    }
}

// A server that escapes all but ASCII says in ASCII alone what the same server says in UTF-8:
// the names of every script, those beyond the basic plane as pairs of surrogates.
TEST(FleetEscapingReplies, SayInAsciiWhatTheUtf8RepliesSay)
{
    // Runs the same session against a fresh server each time, so the escape option is the one
    // difference between the two lists. The bodies are the units, the groups and a rename, in that
    // order.
    auto replies = [](bool escape) {
        ServerOptions options;
        options.manualClock = true;
        options.fleet.localNames = true;
        options.escapeNonAscii = escape;
        FleetServer server(options);
        httplib::Client client("127.0.0.1", server.port());
        auto call = [&](const std::string& svc, const Json& params, const std::string& sid) {
            auto reply =
                client.Post("/tolvar/ajax.html?sid=" + sid + "&svc=" + test::percentEncode(svc),
                            "params=" + test::percentEncode(params.dump()), "application/x-www-form-urlencoded");
            return reply ? reply->body : std::string();
        };
        const std::string sid =
            Json::parse(call("token/login", {{"token", "fleet-sim-demo-token"}}, ""), nullptr, false).value("eid", "");
        std::vector<std::string> bodies;
        for (const char* type : {"avl_unit", "avl_unit_group"})
            bodies.push_back(
                call("core/update_data_flags",
                     {{"spec", Json::array({{{"type", "type"}, {"data", type}, {"mode", 1}, {"flags", 0x11}}})}}, sid));
        // Sends non-ASCII text from the client side, so the third reply has something to escape
        // too.
        bodies.push_back(
            call("item/update_name", {{"itemId", FleetModel::firstUnitId}, {"name", "Fahrer Jürgen 😀"}}, sid));
        return bodies;
    };
    const auto plain = replies(false);
    const auto escaped = replies(true);
    ASSERT_EQ(escaped.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE(plain[i].substr(0, 80));
        // The bodies must differ as bytes, which shows that each one contains text to escape, and
        // still parse to equal trees below.
        EXPECT_NE(escaped[i], plain[i]);
        // The cast is needed because char may be signed, and a UTF-8 byte from 0x80 up would then
        // be negative and pass as small.
        EXPECT_TRUE(std::all_of(escaped[i].begin(), escaped[i].end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
        EXPECT_EQ(Json::parse(escaped[i], nullptr, false), Json::parse(plain[i], nullptr, false));
    }
    EXPECT_NE(plain[0].find("\"Грузовик 001\""), std::string::npos);
    EXPECT_NE(escaped[0].find("\\u0413\\u0440"), std::string::npos);
    // The pair d83d, de8c stands for one character: 0x10000 + 0x3d * 0x400 + 0x28c = 0x1f68c.
    EXPECT_NE(escaped[0].find("Bus \\ud83d\\ude8c 006"), std::string::npos);
    EXPECT_NE(escaped[1].find("D\\u00e9p\\u00f4t 01"), std::string::npos);
}

TEST_F(FleetRepliesTest, SearchZonesAndMessagesReadAsTheAppExpects)
{
    SearchParser search;
    search.parse(
        call("core/search_items",
             {{"spec",
               {{"itemsType", "avl_unit"}, {"propName", "sys_name"}, {"propValueMask", "*"}, {"sortType", "sys_name"}}},
              {"force", 1},
              {"flags", 0x400011},
              {"from", 0},
              {"to", 0}}));
    ASSERT_FALSE(search.error);
    EXPECT_EQ(search.updates.size(), 50u);

    // An empty col still brings all 8 geofences, the same number the account subscription shows.
    GeozonesInfoParser zones(FleetModel::resourceId);
    zones.parse(
        call("resource/get_zone_data", {{"itemId", FleetModel::resourceId}, {"col", Json::array()}, {"flags", 31}}));
    ASSERT_TRUE(zones.geofences);
    EXPECT_EQ(zones.geofences->size(), 8u);

    // The period is the last hour before the simulator's own time, not the machine's.
    const double to = server_.now();
    const auto messages = call("messages/load_interval", {{"itemId", FleetModel::firstUnitId},
                                                          {"timeFrom", to - 3600},
                                                          {"timeTo", to},
                                                          {"flags", 0},
                                                          {"flagsMask", 0xFF00},
                                                          {"loadCount", 100}});
    ASSERT_TRUE(messages["messages"].is_array());
    ASSERT_FALSE(messages["messages"].empty());
    for (const auto& message : messages["messages"])
        EXPECT_TRUE(MessageApiResponse::decode(message)) << message.dump();

    // The reply is read as a name and value pair, and the value stays the text "0".
    PropertyUpdateParser property;
    property.parse(
        call("item/update_custom_property", {{"itemId", FleetModel::userId}, {"name", "m_mm"}, {"value", "0"}}));
    ASSERT_TRUE(property.updatedProperty);
    EXPECT_EQ(property.updatedProperty->second, "0");
}

} // namespace
} // namespace fleet::sim
