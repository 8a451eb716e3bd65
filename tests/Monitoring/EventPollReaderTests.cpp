#include "Monitoring/EventPollReader.hpp"
#include "Monitoring/MonitoringRequests.hpp"
#include "Network/ErrorParser.hpp"
#include "Network/NetworkRequestPerformer.hpp"
#include "Network/ReplyParsers.hpp"

#include <gtest/gtest.h>

using namespace fleet;

namespace {

// Event data nested `levels` lists deep inside a reply of three levels.
std::string nestedData(int levels)
{
    return R"({"tm":1,"events":[{"i":1,"t":"u","d":{"a":)" + std::string(static_cast<size_t>(levels), '[') +
           std::string(static_cast<size_t>(levels), ']') + "}}]}";
}

// The bytes of `before`, a NUL byte and those of `after`.
std::string withNul(const std::string& before, const std::string& after)
{
    return before + '\0' + after;
}

// A reply whose last member, after its events, holds lists `levels` deep.
std::string afterEvents(int levels)
{
    return R"({"events":[{"i":1,"t":"u"}],"tm":)" + std::string(static_cast<size_t>(levels), '[') +
           std::string(static_cast<size_t>(levels), ']') + "}";
}

// A unit's sensors and parameters under the keys given, in that order, as a poll's data; a
// sensor key that starts with '!' has an entry that does not read as a sensor.
std::string listsData(const std::vector<std::string>& keys)
{
    std::string sensors, params;
    for (const auto& key : keys) {
        const bool reads = key[0] != '!';
        const std::string name = reads ? key : key.substr(1);
        sensors += (sensors.empty() ? "" : ",") + ("\"" + name + "\":") +
                   (reads ? R"({"id":)" + name + R"(,"n":"s)" + name + R"(","t":"custom","c":"{}","v":")" + name + "\"}"
                          : std::string(R"({"id":"x"})"));
        params += (params.empty() ? "" : ",") + ("\"param" + name + "\":") + R"({"v":)" + name + R"(,"at":5})";
    }
    return R"({"sens":{)" + sensors + R"(},"prms":{)" + params + "}}";
}

} // namespace

// The reader gives, reply by reply, what decoding the bytes as the performer does and then
// reading them with the tree parser give.
TEST(EventPollReader, AgreesWithTheTreeDecoderOnEveryShapeOfReply)
{
    // Numbered keys out of key order: one long cycle of places ("1", "10", "11", "12", "2", ...),
    // two short ones and a key in place, and repeated keys and an entry that does not read.
    const std::vector<std::string> numbered = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
    const std::string listsReply =
        R"({"tm":1,"events":[{"i":1,"t":"u","d":)" + listsData(numbered) + R"(},{"i":2,"t":"u","d":)" +
        listsData({"3", "1", "2", "6", "5", "4"}) + R"(},{"i":3,"t":"u","d":)" +
        listsData({"1", "7", "2", "10", "11", "7", "!11", "3", "10"}) + R"(},{"i":4,"t":"u","d":)" +
        listsData({"2", "!1", "1"}) + "}]}";
    const std::vector<std::string> replies = {
        listsReply,
        // Well formed, with every kind of value inside the data.
        R"({"tm":1700000000,"events":[{"i":1,"t":"m","d":{"pos":{"x":37.5,"y":55,"s":0}}},{"i":2,"t":"x","d":{}},
            {"i":3,"t":"d"},{"i":"4","t":"u","d":{}},{"i":5,"t":"u","d":[1]},{"i":6.0,"t":"u","d":{"l":[1,{"b":null},[]],
            "c":true,"n":-3,"u":18446744073709551615,"f":1e300,"s":"\u00e9\n","o":{}}},{"t":"u","d":{}},{"i":7.5,"t":"u"},
            {"i":9223372036854775808,"t":"u"},{"i":8,"t":["u"]},{"i":{"v":9},"t":"u"},{"i":10,"t":"u","x":{"d":{}}}],
            "other":{"tm":5,"events":[{"i":99,"t":"u"}],"error":1}})",
        R"({"events":[{"d":{"z":1},"t":"u","i":1}],"tm":10.5})",
        R"({"tm":10,"events":[]})",
        // Later duplicates replace earlier ones, as in a decoded object.
        R"({"tm":1,"events":[{"i":1,"t":"u","d":{"a":1},"d":{"b":2}}]})",
        R"({"tm":1,"events":[{"i":1,"t":"u","d":{"a":1},"d":5}]})",
        R"({"tm":1,"events":[{"i":1,"t":"u","d":5,"d":{"a":1}}]})",
        R"({"tm":1,"events":[{"i":"x","i":2,"t":"u","t":"d","d":{"a":1,"a":[2]}}]})",
        R"({"tm":1,"events":[{"i":1,"t":"u"}],"events":[{"i":2,"t":"u"}]})",
        R"({"tm":1,"events":[{"i":1,"t":"u"}],"events":5})",
        R"({"tm":1,"events":3,"events":[{"i":1,"t":"u"}]})",
        R"({"tm":1,"tm":"x","events":[]})",
        R"({"tm":"x","tm":2,"events":[]})",
        // Server codes.
        R"({"error":1})",
        R"({"error":1,"tm":5,"events":[{"i":1,"t":"u"}]})",
        R"({"tm":5,"events":[],"error":4})",
        R"({"error":0})",
        R"({"error":1.0})",
        R"({"error":99999,"tm":1,"events":[]})",
        R"({"error":"7","tm":1,"events":[]})",
        R"({"error":{"code":1},"tm":1,"events":[]})",
        R"({"error":1,"error":null,"tm":1,"events":[]})",
        // Shapes that are no poll reply.
        R"({"tm":10})",
        R"({"events":[]})",
        R"({"tm":null,"events":[]})",
        R"({"tm":true,"events":[]})",
        R"({"tm":[1],"events":[]})",
        R"({"tm":10,"events":{}})",
        R"({"tm":10,"events":[{},3]})",
        R"({"tm":10,"events":[{"i":1,"t":"u"},[{"i":2,"t":"u"}]]})",
        R"({"tm":10,"events":[null]})",
        "{}",
        "[]",
        R"([{"tm":1,"events":[{"i":1,"t":"u"}]},{"error":1}])",
        // Bytes that are no JSON object or list.
        "",
        "   ",
        "<html><body>maintenance</body></html>",
        R"({"tm": 17000, "ev)",
        R"({"tm":1,"events":[{"i":1,"t":"u","d":{"a":}}]})",
        R"({"tm":1,"events":[]}x)",
        R"({"tm":1,"events":[]} {})",
        R"({"tm":1,"events":[],})",
        R"({"tm":01,"events":[]})",
        R"({"tm":1,"events":[{"i":1,"t":"u","d":{"s":"\ud800"}}]})",
        "5",
        "\"text\"",
        "null",
        "{\"tm\":1,\"events\":[{\"i\":1,\"t\":\"u\",\"d\":{\"s\":\"\xff\"}}]}",
        // The server's own shape, and odd values inside the data.
        R"({"tm":1700000000,"events":[{"i":1,"t":"m","d":{"pos":{"t":5,"y":55.7,"x":37.6,"z":140,"s":3,"c":90,
            "sc":9},"lmsg":{"t":7,"f":1,"tp":"ud","pos":{"y":1,"x":2,"z":3,"s":4,"c":5,"sc":6},"i":1,"p":{"in1":1,
            "l":[1,{"a":[]}]}},"prms":{"fuel_lvl":{"v":41.5,"ct":7,"at":7},"in1":{"v":1,"ct":7,"at":7}},
            "sens":{"2":{"id":2,"n":"b","t":"custom","c":"{}","v":"4"},"1":{"id":1,"n":"a","t":"t","c":"","v":5}},
            "cnm":1200,"cneh":1.5,"netconn":1}},{"i":2,"t":"u","d":{}},{"i":3,"t":"d"}]})",
        R"({"tm":1,"tm":2.5,"x":{"y":[null]},"events":[{"i":"1","i":1,"t":"u","q":[{}],"d":{"pos":{"x":[1],
            "y":{"a":1},"z":1,"s":1,"c":1,"sc":1,"x":2},"pos":{"x":1,"y":2,"z":3,"s":4,"c":5,"sc":6},"lmsg":{"pos":[1],
            "t":{"t":1}},"sens":{"1":{"id":"1","n":"a","t":"b","c":""},"2":{"id":2,"n":"b","t":"c","c":{"a":1}},
            "2":{"id":3,"n":"c","t":"d","c":"","v":[1]}},"prms":{"a":{"v":{"x":1},"at":"2"},"b":{"v":true},
            "c":{"v":null,"at":[3]},"a":{"v":"\n\"x\"","at":1}},"nm":"A\tB","nm":"é","p":{"uid":1,"l":[]},
            "f":1.5,"tp":1,"cnkb":{}}},{"i":4,"t":"u","d":{"pos":null,"lmsg":[1],"sens":{"1":5},"prms":[],"t":"9",
            "netconn":2,"cneh":true}}]})",
        R"( {"events":[],"tm":10} )",
        // What the quick reader's pieces leave to the library: a byte order mark, \u escapes in
        // names and texts, numbers past a 64-bit integer or a double's range.
        "\xEF\xBB\xBF{\"tm\":1,\"events\":[{\"i\":1,\"t\":\"u\"}]}",
        "\xEF\xBB{\"tm\":1,\"events\":[]}",
        " \xEF\xBB\xBF{\"tm\":1,\"events\":[]}",
        "\xEF\xBB\xBF",
        R"({"\u0074m":1,"\u0065vents":[{"\u0069":1,"\u0074":"u","\u0064":{"\u0070os":{"x":1,"y":2,"z":3,"s":4,
            "c":5,"sc":6},"n\u006d":"a","sens":{"\u0031":{"\u0069d":1,"n":"\ud83d\ude00","t":"b","c":"\u0000"}}}}]})",
        R"({"\u0065rror":3,"tm":1,"events":[]})",
        R"({"tm":1,"events":[{"i":1,"t":"\u0075","d":{"nm":"\udc00"}}]})",
        R"({"tm":1,"events":[{"i":1,"t":"u","d":{"nm":"\u12"}}]})",
        R"({"tm":1,"events":[{"i":1,"t":"u","d":{"nm":"\x"}}]})",
        R"({"tm":1e400,"events":[]})",
        R"({"tm":1,"events":[{"i":1,"t":"u","d":{"pos":{"x":-1e400,"y":2}}}]})",
        R"({"tm":1e-400,"events":[{"i":123456789012345678901234567890,"t":"u"},{"i":-9223372036854775809,"t":"u"},
            {"i":-0,"t":"u","d":{"cnm":1e-400,"pos":{"x":123456789012345678901234567890,"y":-0,"z":1,"s":1,"c":1,"sc":1}}}]})",
        // A list is JSON, but no reply; a list that is not JSON is neither.
        "[1]",
        "[1,]",
        " [ ] x",
        // Depth counts from the reply wherever a member comes, before the events or after them.
        afterEvents(NetworkRequestPerformer::maxReplyDepth - 1),
        afterEvents(NetworkRequestPerformer::maxReplyDepth),
        // A NUL byte after the reply ends the library's reading; bytes past it still count for
        // nesting, as the performer counts it over the whole body.
        withNul(R"({"tm":1,"events":[{"i":1,"t":"u"}]} )", "x{[\"'"),
        withNul("[1]", "x"),
        withNul("", "{}"),
        withNul(R"({"tm":1,"events":[{"i":1,"t":"u"})", "]}"),
        withNul(R"({"tm":1,"events":[{"i":1,"t":"u"}]})", std::string(600, '[')),
        // The bytes are read to their end before the shape is judged.
        R"({"events":[5,{"i":1,"t":"u"}],"tm":1,"error":2})",
        R"({"events":[5,{"i":1,"t":"u"}],"tm":1})",
        R"({"events":[5,{"i":1,"t":"u"}],"tm":1,"x":[1,]})",
        R"({"tm":1,"events":[{"i":1,"t":"u","d":{"a":1},"d":[1]}]})",
        // At the depth limit and one level past it.
        nestedData(NetworkRequestPerformer::maxReplyDepth - 4),
        nestedData(NetworkRequestPerformer::maxReplyDepth - 3),
        std::string(600, '['),
        // The moving state of a unit's data, read typed, beside other members kept as they are.
        R"({"tm":1,"events":[{"i":1,"t":"m","d":{"pos":{"x":37.5,"y":55,"z":1,"s":3,"c":90,"sc":8,"t":5,"f":1},
            "lmsg":{"t":7,"f":1,"tp":"ud","pos":{"x":1,"y":2,"z":3,"s":4,"c":5,"sc":6},"p":{"a":1,"b":[1,{"c":2}]}},
            "prms":{"b":{"v":"x","at":3},"a":{"v":1.5,"ct":2,"at":2},"c":{"v":18446744073709551615}},
            "sens":{"2":{"id":2,"n":"n","t":"t","c":"{}","v":"1"},"1":{"id":1,"n":"a","t":"b","c":"","v":5}},
            "cnm":10,"cneh":1.5,"cnkb":null,"netconn":1,"f":3,"tp":"ud","t":9,"nm":"Name","p":{"uid":1,"l":[]}}}]})",
        // Nulls, wrong types and containers where numbers or texts belong.
        R"({"tm":1,"events":[{"i":1,"t":"u","d":{"pos":null,"lmsg":[1],"t":"9","tp":1,"f":1.5,"cnm":"1",
            "cneh":true,"cnkb":{},"netconn":2,"sens":{"1":{"id":1,"n":"a","t":"b","c":""},"2":5},"prms":{"a":[1]}}},
            {"i":2,"t":"u","d":{"pos":{"x":[1],"y":{"a":1},"z":1,"s":1,"c":1,"sc":1},"lmsg":{"pos":[{"x":1}],"t":{"t":1}},
            "sens":[],"prms":{"a":{"v":{"x":1},"at":"2"},"b":{"v":true},"c":{"v":null,"at":[3]}},"tp":{"a":"ud"},"f":[]}},
            {"i":3,"t":"u","d":{"pos":{"x":1,"y":2,"z":3,"s":4.5,"c":5,"sc":6},"lmsg":5,"sens":{"1":{"id":"1","n":"a",
            "t":"b","c":""},"2":{"id":2,"n":"b","t":"c","c":{"a":1}},"3":{"id":3,"n":"c","t":"d","c":"","v":[1]}},
            "prms":5,"netconn":false,"cnm":-1e300}}]})",
        // Repeated members: the later one counts, within the data and within its members.
        R"({"tm":1,"events":[{"i":1,"t":"u","d":{"pos":{"x":1,"x":2,"y":3,"z":4,"s":5,"c":6,"sc":7},"f":1,"f":"x",
            "lmsg":{"pos":{"x":1,"y":2,"z":3,"s":4,"c":5,"sc":6},"pos":null,"t":1,"t":2},
            "sens":{"b":{"id":1,"n":"a","t":"b","c":""},"a":{"id":2,"n":"c","t":"d","c":""},"c":{"id":3,"n":"e",
            "t":"f","c":""},"c":{"id":"x"}},"prms":{"z":{"v":1},"y":{"v":2},"z":{"v":3}}}},
            {"i":2,"t":"u","d":{"pos":5,"pos":{"x":1,"y":2,"z":3,"s":4,"c":5,"sc":6}},"d":{"cnm":1,"nm":"later"}},
            {"i":3,"t":"u","d":{"sens":{"1":{"id":1,"n":"a","t":"b","c":""}},"sens":{"1":5}}}]})",
        // Texts the quick reader leaves to the library: the same data either way.
        R"({"tm":1,"events":[{"i":1,"t":"u","d":{"prms":{"\u00e9":{"v":"\u00e9","at":1}},"nm":"\u00e9",
            "pos":{"x":1,"y":2,"z":3,"s":4,"c":5,"sc":6}}}]})",
    };
    for (const auto& bytes : replies) {
        SCOPED_TRACE(bytes.substr(0, 200));
        const EventPollReading reading = readEventPoll(bytes);

        std::optional<Json> decoded = NetworkRequestPerformer::decodeReply(bytes);
        EXPECT_EQ(reading.isJson, decoded.has_value());
        EXPECT_EQ(reading.isObject, decoded && decoded->is_object());
        if (!decoded)
            continue;
        ErrorParser server;
        server.parse(*decoded);
        EXPECT_EQ(reading.serverCode.has_value(), server.error.has_value());
        if (reading.serverCode && server.error) {
            EXPECT_EQ(ReplyError(tolvarJsonError::fromCode(*reading.serverCode)), *server.error);
        }
        EventUpdatesParser tree;
        tree.parse(std::move(*decoded));
        // The tree's data as the store takes it: its moving state read out of it.
        for (auto& event : tree.events)
            if (event.data)
                event.moving = MovingStateData::take(*event.data);
        EXPECT_EQ(reading.error, tree.error);
        EXPECT_EQ(reading.timeServer, tree.timeServer);
        EXPECT_EQ(reading.events, tree.events);
    }
}

TEST(EventPollReader, ThePollCompletesFromTheBytesWithTheSameOutcomes)
{
    using Kind = NetworkServiceError::Kind;
    struct Case {
        std::string bytes;
        std::optional<Kind> failure;
        // What the performer is told of the body.
        bool isJson;
        std::optional<std::int64_t> serverCode;
        std::size_t events;
    };
    const std::vector<Case> cases = {
        {R"({"tm":17000,"events":[{"i":1,"t":"u","d":{"pos":{"x":1,"y":2}}},{"i":2,"t":"d"}]})",
         std::nullopt,
         true,
         {},
         2},
        {R"({"tm":17000,"events":[]})", std::nullopt, true, {}, 0},
        {R"({"error":1})", Kind::errorInResponse, true, 1, 0},
        {R"({"tm":17000})", Kind::errorInResponse, true, {}, 0},
        {"[]", Kind::unexpectedNetworkResponse, true, {}, 0},
        {"<html>busy</html>", Kind::unexpectedNetworkResponse, false, {}, 0},
        {"", Kind::unexpectedNetworkResponse, false, {}, 0},
        {R"({"tm": 17000, "ev)", Kind::unexpectedNetworkResponse, false, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        int calls = 0;
        std::optional<Result<EventUpdatesReply, NetworkServiceError>> outcome;
        const ReplyBytesReading read = handleEventPollBytes(c.bytes, [&](auto result) {
            ++calls;
            outcome = std::move(result);
        });
        EXPECT_EQ(read.isJson, c.isJson);
        EXPECT_EQ(read.serverCode, c.serverCode);
        ASSERT_EQ(calls, 1);
        if (c.failure) {
            ASSERT_FALSE(outcome->isSuccess());
            EXPECT_EQ(outcome->error().kind, *c.failure);
        } else {
            ASSERT_TRUE(outcome->isSuccess());
            EXPECT_EQ(outcome->value().serverTime, 17000);
            EXPECT_EQ(outcome->value().events.size(), c.events);
        }
    }
}
