/*
 * Feeds literal JSON replies to the reply parsers and checks what they keep, what they skip and
 * when they report an error. A parser is used once: it is built, given one reply through parse()
 * or read(), and then its public result fields are compared. Tables of cases cover the borders
 * between a skipped element, an empty result and a failed reply. Two further tests hold the faster
 * ways of reading, from a moved tree and from raw text, to the results of the plain reading.
 */
#include "Network/ReplyParsers.hpp"

#include <gtest/gtest.h>

using namespace fleet;

TEST(ReplyParsers, ServerErrorStopsEveryParser)
{
    // One reply carries valid content for several parsers next to the error, so a parser that
    // ignored the code would leave visible results. Code 7 must come out as accessDenied.
    const Json reply = {{"error", 7}, {"items", Json::array({{{"id", 1}}})},
                        {"tm", 5},    {"events", Json::array()},
                        {"n", "a"},   {"v", "b"}};
    ItemUpdateParser items;
    SearchParser search;
    PropertyUpdateParser property;
    EventUpdatesParser poll;
    EventsParser events;
    // The parsers are reached through their common base, so one loop checks that parse() and error
    // behave alike for the five of them.
    for (ErrorParser* parser : std::initializer_list<ErrorParser*>{&items, &search, &property, &poll, &events}) {
        parser->parse(reply);
        EXPECT_EQ(parser->error, ReplyError(TolvarJsonError::accessDenied));
    }
    EXPECT_TRUE(search.updates.empty());
    EXPECT_FALSE(property.updatedProperty);
    EXPECT_EQ(poll.timeServer, 0);

    // A numeric code 0 also ends the reading: the error is set to success and the item with id 1
    // is not taken. Callers therefore cannot treat a set error as a failure without looking at its
    // value.
    SearchParser zero;
    zero.parse({{"error", 0}, {"items", Json::array({{{"id", 1}}})}});
    EXPECT_EQ(zero.error, ReplyError(TolvarJsonError::success));
    EXPECT_TRUE(zero.updates.empty());

    // A code given as text is no code. The reply is read as if "error" were absent, and its one
    // item is kept.
    SearchParser textCode;
    textCode.parse({{"error", "7"}, {"items", Json::array({{{"id", 1}}})}});
    EXPECT_FALSE(textCode.error);
    EXPECT_EQ(textCode.updates.size(), 1u);
}

TEST(ReplyParsers, ItemUpdatesSkipMalformedElements)
{
    // Two of the eight elements survive. An element needs a whole-number "i" and an object "d":
    // 4.0 counts as 4, while 4.5, the text "3" and 9223372036854775808, one above the largest
    // signed 64-bit value, are dropped. A bad element does not affect its neighbours.
    ItemUpdateParser parser;
    parser.parse(Json::parse(R"([{"i":1,"d":{"nm":"a"}},{"i":2},{"i":"3","d":{}},{"i":4.0,"d":{}},{"i":4.5,"d":{}},5,
                                 {"i":9223372036854775808,"d":{}},{"i":6,"d":[]}])"));
    EXPECT_FALSE(parser.error);
    ASSERT_EQ(parser.updates.size(), 2u);
    EXPECT_EQ(parser.updates[0], (ItemUpdate{1, Json{{"nm", "a"}}}));
    EXPECT_EQ(parser.updates[1], (ItemUpdate{4, Json::object()}));

    // The updates must come in an array; a single record as the whole reply yields nothing.
    ItemUpdateParser object;
    object.parse({{"i", 1}, {"d", Json::object()}});
    EXPECT_TRUE(object.updates.empty());
}

TEST(ReplyParsers, SearchTakesEveryItemWithAnId)
{
    // An item is kept when it is an object with an "id", and negative ids count. Its info holds
    // the whole item, "id" included, so the first keeps both "id" and "nm".
    SearchParser parser;
    parser.parse(Json::parse(R"({"items":[{"id":3,"nm":"x"},{"nm":"no id"},[1],{"id":-4}]})"));
    ASSERT_EQ(parser.updates.size(), 2u);
    EXPECT_EQ(parser.updates[0].info, Json::parse(R"({"id":3,"nm":"x"})"));
    EXPECT_EQ(parser.updates[1].id, -4);

    // A reply without "items" is an empty result and not an error.
    SearchParser noItems;
    noItems.parse({{"totalItemsCount", 0}});
    EXPECT_FALSE(noItems.error);
    EXPECT_TRUE(noItems.updates.empty());
}

TEST(ReplyParsers, PropertyUpdateNeedsTextsOnly)
{
    // The property is expected when "n" and "v" are both texts and nothing else stands beside
    // them. The third case has two good texts and still gives nothing because of "extra".
    struct Case {
        Json reply;
        std::optional<std::pair<std::string, std::string>> property;
    };
    const std::vector<Case> cases = {
        {{{"n", "m_monu"}, {"v", "[1,2]"}}, std::make_pair(std::string("m_monu"), std::string("[1,2]"))},
        {{{"n", "m_monu"}, {"v", 5}}, std::nullopt},
        {{{"n", "m_monu"}, {"v", "x"}, {"extra", 1}}, std::nullopt},
        {{{"n", "m_monu"}}, std::nullopt},
        {Json::array({"n", "v"}), std::nullopt},
    };
    for (const auto& c : cases) {
        PropertyUpdateParser parser;
        parser.parse(c.reply);
        EXPECT_EQ(parser.updatedProperty, c.property) << c.reply;
    }
}

TEST(ReplyParsers, EventPollReadsTimeThenEvents)
{
    // Of the five events three remain: type "x" is unknown and the id "4" is a text. A missing "d"
    // (event 3) or one that is not an object (event 5) does not drop the event; it is kept without
    // data.
    EventUpdatesParser parser;
    parser.parse(Json::parse(R"({"tm":1700000000,"events":[
        {"i":1,"t":"m","d":{"pos":{}}},{"i":2,"t":"x","d":{}},{"i":3,"t":"d"},{"i":"4","t":"u","d":{}},
        {"i":5,"t":"u","d":[1]}]})"));
    EXPECT_FALSE(parser.error);
    EXPECT_EQ(parser.timeServer, 1700000000);
    ASSERT_EQ(parser.events.size(), 3u);
    EXPECT_EQ(parser.events[0], (EventUpdate{1, EventUpdateType::message, Json{{"pos", Json::object()}}}));
    EXPECT_EQ(parser.events[1], (EventUpdate{3, EventUpdateType::delete_, std::nullopt}));
    EXPECT_EQ(parser.events[2], (EventUpdate{5, EventUpdateType::update, std::nullopt}));

    // The time is read before the events, so a reply that fails on its events still leaves the
    // time it gave, as in the second case with 10. A text as "tm" fails earlier and leaves 0. A
    // number among the events fails the whole poll, unlike an unknown type, and no earlier events
    // remain.
    struct Case {
        Json reply;
        std::optional<ReplyError> error;
        double time;
    };
    const std::vector<Case> cases = {
        {{{"tm", 10.5}, {"events", Json::array()}}, std::nullopt, 10.5},
        {{{"tm", 10}}, ParsingError::unexpectedJson, 10},
        {{{"tm", "10"}, {"events", Json::array()}}, ParsingError::unexpectedJson, 0},
        {{{"tm", 10}, {"events", Json::array({Json::object(), 3})}}, ParsingError::unexpectedJson, 10},
        {{{"tm", 10}, {"events", Json::object()}}, ParsingError::unexpectedJson, 10},
        {Json::array(), std::nullopt, 0},
    };
    for (const auto& c : cases) {
        EventUpdatesParser each;
        each.parse(c.reply);
        EXPECT_EQ(each.error, c.error) << c.reply;
        EXPECT_EQ(each.timeServer, c.time) << c.reply;
        EXPECT_TRUE(each.events.empty());
    }
}

TEST(ReplyParsers, CheckUpdatesReadsIgnitionsAndTrips)
{
    // The keys are unit ids in decimal with an optional sign, so "+18" is 18 and "-19" is -19.
    // Keys with a letter, empty ones and ones too large for 64 bits are passed over, as is unit
    // 21, whose value is an object instead of an array.
    EventsParser parser;
    parser.parse(Json::parse(R"({
        "17": [{"ignition": {"5": {"state": 1}}, "other": 1},
               {"trips": {"state": 1, "from": {"t": 100, "x": 30.5, "y": 50.25}, "to": {"t": 200, "x": 31, "y": 51},
                          "distance": 1500, "format": {"distance": "1.5 km", "avg_speed": "45 km/h"}, "max_speed": 90}}],
        "+18": [{"ignition": {"a": {"state": -348201.3876}}}, {"trips": {"state": 3}}, {"trips": {"state": 2}}],
        "-19": [{"ignition": {"a": {"state": 0}}}],
        "x20": [{"ignition": {"a": {"state": 1}}}],
        "": [{"ignition": {"a": {"state": 1}}}],
        "21": {"ignition": {"a": {"state": 1}}},
        "22": [{"ignition": {}}, {"ignition": {"a": 5}}, {"ignition": {"a": {"state": "1"}}}, 7],
        "99999999999999999999": [{"ignition": {"a": {"state": 1}}}]
    })"));
    EXPECT_FALSE(parser.error);
    // Units come in the order the reply object yields them.
    const std::vector<Ignition> ignitions = {
        {18, std::nullopt}, {-19, IgnitionState::off}, {17, IgnitionState::on}, {22, std::nullopt}};
    EXPECT_EQ(parser.ignitions, ignitions);
    // Unit 18 sends two trips and one is kept. Its missing parts stay empty, apart from the
    // maximum speed, which falls back to 0.
    ASSERT_EQ(parser.trips.size(), 2u);
    EXPECT_EQ(parser.trips[0].unitId, 18);
    EXPECT_EQ(parser.trips[0].state, TripState::stop);
    EXPECT_EQ(parser.trips[0].maxSpeed, 0);
    EXPECT_FALSE(parser.trips[0].timeFrom);
    EXPECT_FALSE(parser.trips[0].distance);
    // The trip of unit 17 fills every field, so a mix-up of "from" and "to" or of x and y would
    // show here.
    const Trip full{17, TripState::trip, 100, 200, 30.5, 50.25, 31.0, 51.0, 1500u, "1.5 km", "45 km/h", 90};
    EXPECT_EQ(parser.trips[1], full);
}

// Replies of every shape the server could send, and some it should not: no parser throws,
// and an object or array in place of another never yields results.
TEST(ReplyParsers, NoShapeOfReplyThrows)
{
    // Besides wrong types the list holds numbers at the edges: the largest unsigned 64-bit value,
    // the smallest signed one, and doubles far outside any integer's range, which a plain
    // conversion to an integer could not represent.
    const char* replies[] = {
        "null",
        "true",
        "0",
        "-348201.3876",
        "1e308",
        "\"text\"",
        "[]",
        "{}",
        "[null]",
        "[[[]]]",
        R"({"error":null})",
        R"({"error":[7]})",
        R"({"error":18446744073709551615})",
        R"({"error":-9223372036854775808})",
        R"({"items":null})",
        R"({"items":{"id":1}})",
        R"({"items":[{"id":1.7e308}]})",
        R"({"n":["a"],"v":{"b":1}})",
        R"({"tm":null,"events":null})",
        R"({"tm":1e308,"events":[{"i":[],"t":{},"d":5}]})",
        R"({"tm":-1,"events":[{"i":1,"t":"m","d":{"a":[1,2,{"b":null}]}}]})",
        R"({"1":[{"ignition":[1]},{"trips":[1]},{"trips":{"state":"1"}},{"trips":{"state":1,"from":[],"to":5,"format":[]}}]})",
        R"({"1":[{"trips":{"state":1,"distance":-5,"max_speed":1e30,"from":{"t":1.5,"x":"a","y":null}}}]})",
        R"({"9223372036854775807":[{"ignition":{"s":{"state":1e308}}}],"-9223372036854775809":[]})",
        R"([{"i":1,"d":{}},{"i":-9223372036854775808,"d":{"nested":{"deep":[[[[{}]]]]}}}])",
    };
    for (const char* text : replies) {
        // Parsed outside the no-throw check, so a mistake in a literal is not blamed on a parser.
        const Json reply = Json::parse(text);
        EXPECT_NO_THROW({
            ItemUpdateParser items;
            items.parse(reply);
            SearchParser search;
            search.parse(reply);
            PropertyUpdateParser property;
            property.parse(reply);
            EventUpdatesParser poll;
            poll.parse(reply);
            EventsParser events;
            events.parse(reply);
            GeozonesInfoParser geofences(1);
            geofences.parse(reply);
        }) << text;
    }
}

TEST(ReplyParsers, GeozonesTakeTheResourceIdAndSkipRecordsThatAreNoGeofence)
{
    // The id given to the constructor wins over the record's own: "Depot" says "rid" 5 and ends up
    // with 77. The record {"id":2} has no name and is skipped, which leaves ids 1 and 3.
    GeozonesInfoParser parser(77);
    parser.parse(Json::parse(R"([{"n":"Depot","id":1,"rid":5,"t":3},{"id":2},{"n":"Yard","id":3}])"));
    EXPECT_FALSE(parser.error);
    ASSERT_TRUE(parser.geofences);
    ASSERT_EQ(parser.geofences->size(), 2u);
    EXPECT_EQ(parser.geofences->at(0).name, "Depot");
    EXPECT_EQ(parser.geofences->at(0).resourceId, 77);
    EXPECT_EQ(parser.geofences->at(1).id, 3);

    // An absent count means that no list may be set at all, which differs from an empty list. An
    // empty array gives a list of size 0. An object, an error reply, or an array with a bare
    // number in it gives no list, even though the record before that number is good.
    struct Case {
        Json reply;
        std::optional<std::size_t> count;
    };
    const std::vector<Case> cases = {
        {Json::array(), 0},
        {Json::object(), std::nullopt},
        {Json::array({{{"n", "a"}, {"id", 1}}, 5}), std::nullopt},
        {{{"error", 4}}, std::nullopt},
    };
    for (const auto& c : cases) {
        GeozonesInfoParser each(1);
        each.parse(c.reply);
        EXPECT_EQ(each.geofences.has_value(), c.count.has_value()) << c.reply;
        // The size is read behind this check because the optional must hold a list before it is
        // dereferenced.
        if (c.count) {
            EXPECT_EQ(each.geofences->size(), *c.count);
        }
    }
}

TEST(ReplyParsers, TheMovingPollReadKeepsTheRulesOfTheCopyingOne)
{
    const std::vector<const char*> replies = {
        R"({"tm": 5, "events": [{"i": 1, "t": "u", "d": {"pos": {"x": 1}}}, {"i": 2, "t": "x"}, {"i": 3, "t": "m"}, {"t": "d"}]})",
        R"({"tm": 5, "events": [{"i": 1, "t": "u"}, 7]})",
        R"({"events": []})",
        R"({"error": 1})",
        R"([1, 2])",
    };
    for (const char* text : replies) {
        SCOPED_TRACE(text);
        // The text is parsed once per reading: the moving one may take parts out of its tree, so
        // the two must not share it. Results, error and time must then agree, for failed replies
        // too.
        EventUpdatesParser copying, moving;
        const Json kept = Json::parse(text);
        copying.parse(kept);
        Json reply = Json::parse(text);
        moving.parse(std::move(reply));
        EXPECT_EQ(moving.events, copying.events);
        EXPECT_EQ(moving.error, copying.error);
        EXPECT_EQ(moving.timeServer, copying.timeServer);
    }
}

// The items read from the reply's text keep the rules of the tree's reading, for every shape,
// and hold their data as text until it is built; a text the quick reading leaves to the
// library reads nothing and says so.
TEST(ReplyParsers, ItemUpdatesReadFromTheTextAsFromItsTree)
{
    // The two readings store an update's data differently, as a tree or as text. data() brings
    // both to a tree, so the comparison is about content.
    const auto built = [](const std::vector<ItemUpdate>& updates) {
        std::vector<std::pair<std::int64_t, std::optional<Json>>> data;
        for (const auto& update : updates)
            data.emplace_back(update.id, update.data());
        return data;
    };
    // In the third reply record 1 is dropped because its last "d" is 7, while record 2 is kept
    // because its last "i" is a number. Records nested deeper, such as those under "f", must be
    // treated alike by both readings.
    const std::vector<const char*> replies = {
        R"([{"i":1,"d":{"nm":"a","pos":{"x":1.5,"y":-2}}},{"i":2},{"i":"3","d":{}},{"i":4.0,"d":{}},{"i":4.5,"d":{}},5])",
        R"([{"i":9223372036854775808,"d":{}},{"i":-9223372036854775808,"d":{"a":[1,{"b":[]}]}},{"i":6,"d":[]}])",
        // The last "i" and the last "d" of a record count, as the tree keeps them.
        R"([{"i":1,"d":{"a":1},"d":7},{"d":{"a":2},"i":"x","i":2},{"i":3,"d":{"a":1,"a":{"b":2}},"f":[{"i":9,"d":{}}]}])",
        R"([[{"i":1,"d":{}}],{"x":{"i":1,"d":{}}},{"i":{"i":1},"d":{}},{"i":8,"d":{"i":1,"d":{}}},null,true,"t"])",
        R"( [ ] )",
        "[{\"i\":1,\"d\":{\"nm\":\"tab\\tand \\\"quote\\\" \xc3\xa9\"}}]\n",
        // A server that escapes all but ASCII: names of every script, in member names too,
        // where an escaped "i" or "d" is that member.
        R"([{"i":1,"d":{"nm":"\u0413\u0440\u0443\u0437\u043e\u0432\u0438\u043a 7","c":"\u00c9t\u00e9 \ud83d\ude9a"}}])",
        R"([{"\u0069":2,"\u0064":{"n\u00e9":"\u6771\u4eac"}},{"i":3,"d":{"nm":"\u0416"},"\u0064":{"nm":"\u0417"}}])",
        "[{\"i\":4,\"d\":{\"nm\":\"\xd0\x96\\u0416\\\\u0416\\\"\\u0022\\u005c\\u0000\"}}]",
        R"({"error":7})",
        R"({"error":0,"i":1})",
        R"({"\u0065rror":1})",
        R"({"i":1,"d":{}})",
        R"("text")",
        "12",
        "null",
    };
    for (const char* text : replies) {
        SCOPED_TRACE(text);
        ItemUpdateParser tree, bytes;
        tree.parse(Json::parse(text));
        // A true result means that the text was read to its end, not that it held updates: replies
        // with an error code and bare values return true as well.
        ASSERT_TRUE(bytes.read(text));
        EXPECT_EQ(built(bytes.updates), built(tree.updates));
        // The tree must still be unset and the kept text must start an object, which shows that
        // nothing was built while reading.
        for (const auto& update : bytes.updates)
            EXPECT_TRUE(!update.info && update.infoText.front() == '{') << update.id;
        EXPECT_EQ(bytes.error, tree.error);
    }
    // These texts are cut short, have something before or after the array, break the number or
    // comma rules, overflow a double (1e999), or carry a broken escape: half of a surrogate pair,
    // or three hex digits where four are needed.
    for (const char* text :
         {"", "[", R"([{"i":1,"d":{}})", R"([{"i":1,"d":{}}] x)", "\xEF\xBB\xBF[]", R"([{"i":1e999,"d":{}}])", "[1,]",
          "[01]", R"([{"i":1,"d":{"a":"\ud83d"}}])", R"([{"i":1,"d":{"a":"\ude00"}}])",
          R"([{"i":1,"d":{"\ud83d\u0041":1}}])", R"([{"i":1,"d":{"a":"\u00e"}}])", R"({"error":"\uDC00"})"}) {
        SCOPED_TRACE(text);
        ItemUpdateParser bytes;
        EXPECT_FALSE(bytes.read(text));
        // Several of these texts hold a complete record before the fault, such as the array
        // without its closing bracket. That record must not stay behind, or a caller that then
        // turns to the library would meet a half-filled parser.
        EXPECT_TRUE(bytes.updates.empty());
        EXPECT_FALSE(bytes.error);
    }
}
