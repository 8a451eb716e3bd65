/*
 * Checks how command templates are read from JSON, stored and compared by name, which of a unit's
 * commands are offered, how parameters are written for sending, and how server replies turn into
 * templates or errors. The tests call the functions directly on literal input and share no state;
 * the one that needs a store creates it in a temporary folder of its own. Several walk a table of
 * cases and print the failing case's input or name, so a new rule is usually one more row. Two
 * small helpers turn JSON text into a template and a template into the ids of the parameters it
 * kept.
 */
#include "Commands/CommandFacade.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/StoreTestSupport.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

using Template = CommandTemplateModel;

Template read(const char* text)
{
    return Template::fromJson(Json::parse(text));
}

// Absent and empty parameters both give an empty list here, so a test that must tell them apart
// has to look at props itself.
std::vector<std::string> propIds(const Template& commandTemplate)
{
    std::vector<std::string> ids;
    // value_or returns a vector of its own, which the range-for keeps alive until the loop ends.
    for (const auto& prop : commandTemplate.props.value_or(std::vector<Template::CommandProp>{}))
        ids.push_back(prop.id);
    return ids;
}

TEST(CommandTemplateReading, ParametersNeedAnIdAKnownTypeAndALabel)
{
    // Three parameters are dropped, each for one reason: b has a type that is not known, c has no
    // label, and the fourth has a number for its id. The others keep their order, and a bad
    // parameter does not spoil its neighbours.
    const auto commandTemplate = read(R"({"type": "custom_msg", "icon": "m", "name": "Message", "hw_format": 3,
        "props": [
            {"id": "a", "type": "text", "label": "A"},
            {"id": "b", "type": "date", "label": "B"},
            {"id": "c", "type": "text"},
            {"id": 4, "type": "text", "label": "D"},
            {"id": "e", "type": "radios", "label": "E", "label2": "second", "require": 1, "title": "T",
             "maxLength": 10, "validate": "integer", "default": 5,
             "value": [{"n": "On", "v": 1}, {"v": "0"}, {"n": 2, "v": 3.5}]},
            {"id": "f", "type": "text", "label": "F", "maxLength": "10", "validate": "Integer", "default": 1.5}]})");
    EXPECT_EQ(commandTemplate.typeName, "custom_msg");
    EXPECT_EQ(commandTemplate.icon, "m");
    EXPECT_EQ(commandTemplate.hw_format, 3);
    EXPECT_EQ(propIds(commandTemplate), (std::vector<std::string>{"a", "e", "f"}));

    const auto& bare = commandTemplate.props->at(0);
    // Parameter a carries just the three required fields, so each optional one must read as absent
    // rather than as zero or an empty text.
    EXPECT_FALSE(bare.label2 || bare.require || bare.title || bare.maxLength || bare.validate || bare.defaultValue ||
                 bare.value);
    const auto& full = commandTemplate.props->at(1);
    EXPECT_EQ(full.label2, "second");
    EXPECT_EQ(full.require, 1);
    EXPECT_EQ(full.maxLength, 10);
    EXPECT_EQ(full.validate, CommandValidationType::integer);
    // An integer default is turned into text, 5 into "5", while the fractional 1.5 of parameter f
    // is dropped.
    EXPECT_EQ(full.defaultValue, "5");
    // The same conversion holds for the choices, but a choice is never dropped: a missing name or
    // an unusable value becomes an empty text. So {"v": "0"} reads as {"", "0"}, and {"n": 2, "v":
    // 3.5} as {"2", ""}.
    EXPECT_EQ(full.value, (std::vector<Template::Value>{{"On", "1"}, {"", "0"}, {"2", ""}}));
    const auto& loose = commandTemplate.props->at(2);
    // Optional fields of the wrong form are ignored without losing the parameter: "10" in quotes
    // is not taken as a length, and "Integer" fails because the validation name is case sensitive.
    EXPECT_FALSE(loose.maxLength);
    EXPECT_FALSE(loose.validate);
    EXPECT_FALSE(loose.defaultValue);
}

TEST(CommandTemplateReading, PropsAreAbsentUnlessEveryElementIsAnObject)
{
    // A stray 5 among the elements discards the whole list, unlike an object that merely lacks a
    // field, which is skipped alone. The last case counts 1 because the word "unknown" is itself
    // an accepted type, whereas "date" in the test above is not.
    struct Case {
        const char* json;
        std::optional<std::size_t> props;
    } cases[] = {
        {R"({"name": "X"})", std::nullopt},
        {R"({"props": []})", 0},
        {R"({"props": [{"id": "a", "type": "text", "label": "A"}, 5]})", std::nullopt},
        {R"({"props": {"id": "a"}})", std::nullopt},
        {R"({"props": [{"id": "a", "type": "unknown", "label": "A"}]})", 1},
    };
    for (const auto& c : cases) {
        const auto props = read(c.json).props;
        EXPECT_EQ(props ? std::optional(props->size()) : std::nullopt, c.props) << c.json;
    }
    // Scalars of the wrong JSON type fall back to their defaults instead of failing the read: a
    // numeric type gives an empty name of the type, a quoted hw_format gives 0.
    const auto bare = read(R"({"type": 5, "hw_format": "2"})");
    EXPECT_EQ(bare.typeName, "");
    EXPECT_EQ(bare.name, "");
    EXPECT_EQ(bare.hw_format, 0);
}

// The store keeps a template by its type; an empty list of parameters reads back as none, so
// after a round trip "no props" and "empty props" are the same.
TEST(CommandTemplateReading, TheStoreKeepsATemplatePerTypeAndReadsEmptyParametersAsNone)
{
    // Declared before the storage, so it is destroyed after it and the folder outlives whatever
    // the storage keeps open there.
    test::TemporaryFolder folder;
    auto storage = DataStorage::create(folder.path());
    const auto withProps = read(R"({"type": "output_on", "name": "Output on", "hw_format": 2, "props": [
        {"id": "o", "type": "list", "label": "Output", "require": 1, "default": "2",
         "value": [{"n": "One", "v": "1"}, {"n": "Two", "v": "2"}]}]})");
    const auto empty = read(R"({"type": "query_pos", "name": "Query", "props": []})");
    const auto none = read(R"({"type": "block_engine", "name": "Block"})");
    ASSERT_TRUE(storage->saveCommandTemplates({withProps, empty, none}));
    auto renamed = none;
    renamed.name = "Block now";
    // Saves one template alone. The two others must survive this, which shows that saving merges
    // by type instead of replacing the stored set; the count stays 3 because block_engine is
    // overwritten.
    ASSERT_TRUE(storage->saveCommandTemplates({renamed}));

    const auto stored = storage->getCommandTemplatesSync();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 3u);
    // Looked up by type because the test does not rely on the order in which the store returns
    // templates.
    std::map<std::string, Template> byType;
    for (const auto& commandTemplate : *stored)
        byType.emplace(commandTemplate.typeName, commandTemplate);
    EXPECT_EQ(byType.at("output_on"), withProps);
    EXPECT_FALSE(byType.at("query_pos").props);
    EXPECT_FALSE(byType.at("block_engine").props);
    EXPECT_EQ(byType.at("block_engine").name, "Block now");
}

TEST(CommandTemplateNames, EqualIgnoringCaseWhateverTheRestHolds)
{
    // Folding has to cover more than single letters: "ß" equals "SS" and "Ö" equals "ö". The two
    // also differ in type, hw_format and props, none of which may count.
    const auto a = read(R"({"type": "a", "name": "Straße Öl", "hw_format": 1})");
    const auto b = read(R"({"type": "b", "name": "STRASSE öL", "props": []})");
    const auto c = read(R"({"type": "a", "name": "Strasse Oil"})");
    EXPECT_TRUE(Template::sameName(a, b));
    EXPECT_EQ(Template::compareNames(a, b), 0);
    EXPECT_EQ(Template::nameKey(a.name), Template::nameKey(b.name));
    EXPECT_FALSE(Template::sameName(a, c));
    // Both names fold to "strasse " and then differ at "o" against "ö". Plain "o" has the lower
    // code point, so c comes first, and swapping the arguments must swap the sign.
    EXPECT_LT(Template::compareNames(c, a), 0);
    EXPECT_GT(Template::compareNames(a, c), 0);
    EXPECT_EQ(fromRawValue<CommandType>("block_engine"), CommandType::block_engine);
    // Unlike template names, raw command types are matched with their letter case.
    EXPECT_EQ(fromRawValue<CommandType>("Block_engine"), std::nullopt);
    EXPECT_EQ(rawValue(CommandType::video_timeline), "_video_timeline");
}

TEST(CommandOffers, TheAppsOwnCommandsMissingRightsAndFiveTypesAreNeverOffered)
{
    struct Case {
        const char* name;
        std::uint64_t accessLevel;
        const char* type;
        bool offered;
    } cases[] = {
        {"Block", 0x10, "block_engine", true},
        {"__app__video", 0, "query_pos", false},
        {"app__ok", 0, "query_pos", true},
        {"Needs more", 0x30, "block_engine", false},
        {"Any device", 0, "my_device_special", true},
        {"Position", 0, "send_position", false},
        {"Software", 0, "upload_sw", false},
        {"Messages", 0, "download_msgs", false},
        {"Route", 0, "send_route", false},
        {"Waypoints", 0, "send_waypoints", false},
    };
    for (const auto& c : cases) {
        const Command command{c.name, c.accessLevel, "", c.type, ""};
        // The unit's rights are 0x1F. A command needs all the bits of its access level: 0x10 is
        // contained in them, but 0x30 also asks for 0x20 and is refused. The prefix must be the
        // full "__app__", so "app__ok" passes, and a type the app does not know is still offered.
        EXPECT_EQ(isOfferedCommand(command, 0x1F), c.offered) << c.name;
    }

    Unit unit(1);
    EXPECT_TRUE(availableCommands(unit).empty());
    unit.uacl = 0x1F;
    // Three of the seven drop out: "__app__a" by its prefix, "C" because 0x20 lies outside 0x1F,
    // and the second "b" by its type. The folded "Ä" has a higher code point than "b" and
    // therefore ends the list.
    unit.commands = std::vector<Command>{{"b", 0, "", "x", ""},        {"__app__a", 0, "", "x", ""}, {"A", 0, "", "x", ""},
                     {"a", 0, "", "y", ""},        {"Ä", 0, "", "x", ""},        {"C", 0x20, "", "x", ""},
                     {"b", 0, "", "upload_sw", ""}};
    std::vector<std::string> names;
    for (const auto& command : availableCommands(unit))
        names.push_back(command.name + "/" + command.commandType);
    // Case folded, no locale: names that differ in case only keep the unit's order.
    EXPECT_EQ(names, (std::vector<std::string>{"A/x", "a/y", "b/x", "Ä/x"}));
}

TEST(CommandWireTexts, ParametersJoinWithBarsTheWayDevicesReceiveThem)
{
    // A bar is written once there is text before it. For {"a", "", "c"} the text grows from "a" to
    // "a|" to "a||c", so a gap in the middle keeps its place, while leading empty values shift the
    // rest forward.
    struct Case {
        std::vector<std::string> values;
        std::string param;
    } cases[] = {
        {{"one", "two"}, "one|two"},  {{}, ""},
        {{"one", ""}, "one|"},        {{"", "two"}, "two"}, // an empty first value drops out with its separator
        {{"", "", "three"}, "three"}, {{"a", "", "c"}, "a||c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(commandParamText(c.values), c.param) << c.param;

    EXPECT_EQ(uploadEventHash(1767268800), "eventHash1767268800.0");
    EXPECT_EQ(uploadEventHash(1767268800.25), "eventHash1767268800.25");
    // A round time has few digits; it is still written out, not as 1.8e+09.
    EXPECT_EQ(uploadEventHash(1800000000), "eventHash1800000000.0");
    EXPECT_EQ(configFileCommandParam(3001), R"({"type":1,"path":"cmd_files/ios_file.cfg","itemId":3001})");
    // The first preferred language decides, cut before its region, so "ru-RU" gives "ru". No list
    // or an empty first entry falls back to "en".
    EXPECT_EQ(commandLanguage({}), "en");
    EXPECT_EQ(commandLanguage({""}), "en");
    EXPECT_EQ(commandLanguage({"ru-RU", "en"}), "ru");
    EXPECT_EQ(commandLanguage({"de"}), "de");
}

TEST(CommandReplies, TheTemplatesReplyListsTemplatesUnderTheirTypes)
{
    auto reply = [](const char* text) { return NetworkResult::success(Json::parse(text)); };
    struct Case {
        NetworkResult result;
        std::optional<NetworkServiceError::Kind> error;
        std::vector<std::string> types;
    };
    // In the first case the types come from the keys, so the inner "type": "wrong" is overruled,
    // and the result is in key order although b_type was sent first. Members that are not objects
    // are skipped. With no template left, as in {"error": 4} or {}, the reply counts as a failed
    // conversion; a reply that is not an object at all is unexpected.
    const std::vector<Case> cases = {
        {reply(R"({"b_type": {"name": "B", "type": "wrong"}, "a_type": {"name": "A"}, "error": 0, "x": [1]})"),
         std::nullopt,
         {"a_type", "b_type"}},
        {reply(R"({"error": 4})"), NetworkServiceError::Kind::responseConvertingFailed, {}},
        {reply(R"({})"), NetworkServiceError::Kind::responseConvertingFailed, {}},
        {reply(R"([{"name": "A"}])"), NetworkServiceError::Kind::unexpectedNetworkResponse, {}},
        {NetworkResult::success(Json::binary({'<', 'h'})), NetworkServiceError::Kind::unexpectedNetworkResponse, {}},
        {NetworkResult::failure(NetworkRequestError::networkProblem("down")),
         NetworkServiceError::Kind::networkError,
         {}},
    };
    for (const auto& c : cases) {
        const auto read = readHardwareCommands(c.result);
        // A failed result has no value to print, hence the check before dump().
        SCOPED_TRACE(c.result.valueIf() ? c.result.value().dump() : "failed");
        if (c.error) {
            ASSERT_FALSE(read.isSuccess());
            EXPECT_EQ(read.error().kind, *c.error);
            continue;
        }
        ASSERT_TRUE(read.isSuccess());
        std::vector<std::string> types;
        for (const auto& commandTemplate : read.value())
            types.push_back(commandTemplate.typeName);
        EXPECT_EQ(types, c.types);
    }

    struct CallCase {
        NetworkResult result;
        std::string outcome;
    };
    // For a plain call, an empty object or array is a success, though the templates reader above
    // rejects both. An error of 0 is a success too, and a code that is not known, such as 9999, is
    // reported as -1.
    const std::vector<CallCase> calls = {
        {reply("{}"), "ok"},
        {reply(R"({"error": 0})"), "ok"},
        {reply("[]"), "ok"},
        {reply(R"({"error": 7})"), "server 7"},
        {reply(R"({"error": 9999})"), "server -1"},
        {NetworkResult::success(Json::binary({'x'})), "unexpected"},
        {NetworkResult::failure(NetworkRequestError::networkProblem("down")), "network"},
    };
    for (const auto& c : calls) {
        const auto error = CommandFacade::readCallReply(c.result);
        std::string outcome = "ok";
        // The kind is checked first because std::get throws if underlying holds something other
        // than a server error.
        if (error && error->kind == NetworkServiceError::Kind::errorInResponse)
            outcome = "server " +
                      std::to_string(tolvarJsonError::errorCode(std::get<TolvarJsonError>(error->underlying.value())));
        else if (error)
            outcome = error->kind == NetworkServiceError::Kind::networkError ? "network" : "unexpected";
        EXPECT_EQ(outcome, c.outcome) << (c.result.valueIf() ? c.result.value().dump() : "failed");
    }
}

} // namespace
} // namespace fleet
