/*
 * Runs sensor replies through the parser and checks its two results: the rows it returns for
 * display and the values it writes into the unit passed to it. Rows are pairs of sensor name and
 * text, filtered and ordered by the configuration text of each sensor. The unit keeps its sensors
 * whether or not they get a row. A state in the reply is matched to a sensor by its key in the
 * "sens" object, which the sensor holds as its sequence number, and not by the inner "id".
 */
#include "Models/SensorsParser.hpp"
#include "Platform/Localization.hpp"

#include "AppTexts.hpp"

#include <gtest/gtest.h>

using namespace fleet;

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// The result is dereferenced without a check, so the text must be one from which a unit can be
// built.
Unit unitWithSensors(const char* sens)
{
    return *Unit::fromJson(Json{{"id", 1}, {"sens", Json::parse(sens)}});
}

// The unit must have a sensor list. The marker text keeps a lost sensor apart from one whose value
// is empty.
std::string sensorValue(const Unit& unit, const std::string& key)
{
    for (const Sensor& sensor : *unit.sensors)
        if (sensor.sequenceNumber == key)
            return sensor.value;
    return "<missing>";
}

// The keys 1 to 3 differ from the ids 11 to 13, so matching by the wrong one would show. "c" is
// JSON inside a JSON string, hence the escaped quotes, and each "v" is distinct so that a value
// left alone can be recognised.
const char* threeSensors = R"({
    "1": {"id": 11, "n": "Fuel", "t": "fuel level", "c": "{\"pos\": 2}", "v": "old fuel"},
    "2": {"id": 12, "n": "Engine", "t": "digital", "c": "{\"pos\": -1}", "v": "old engine"},
    "3": {"id": 13, "n": "Hidden", "t": "temperature", "c": "{\"appear_in_popup\": 0}", "v": "old temp"}
})";

} // namespace

TEST(SensorsParser, MergesOrdersAndHides)
{
    const Localization texts = test::appTexts();
    Unit unit = unitWithSensors(threeSensors);
    // Sensor 1 appears in both groups, and the "40 l" from "sensors" has to win over the "5 l"
    // from "lls". Sensor 2 has no "filled", but a "from" with time 100 makes its state count as
    // well.
    const Json reply = Json::parse(R"({
        "lls": {"1": {"filled": 1, "value": 5, "format": {"value": "5 l"}}},
        "sensors": {"1": {"filled": 1, "value": 40, "format": {"value": "40 l"}},
                    "2": {"from": {"t": 100}, "value": 1, "format": {"value": ""}},
                    "3": {"filled": 1, "value": 20, "format": {"value": "20 C"}}}
    })");
    Rows rows = SensorsParser::parse(reply, unit, texts);
    // Engine comes first because its position -1 is below Fuel's 2. Its format text is empty, so
    // the digital value 1 is shown as the text for on.
    EXPECT_EQ(rows, (Rows{{"Engine", texts.text("ON")}, {"Fuel", "40 l"}}));
    EXPECT_EQ(sensorValue(unit, "1"), "40 l");
    EXPECT_EQ(sensorValue(unit, "3"), "20 C") << "a hidden sensor still takes its value";
}

TEST(SensorsParser, ValueTexts)
{
    const Localization texts = test::appTexts();
    struct Case {
        const char* name;
        const char* type;
        const char* state;
        // No text means that no row is expected, whereas an empty text means a row with nothing in
        // its second half.
        std::optional<std::string> text;
    };
    const std::string on = texts.text("ON");
    const std::string off = texts.text("OFF");
    const std::string unknown = texts.text("UNKNOWN");
    // A digital value is on just for 1 or true, so 0.5 and 2 are off, unless a format text
    // replaces the word. Other sensors keep the first two words of the format text: "5 l left"
    // gives "5 l", and a lone "5" gives an empty text. A custom value is put in front, as in "Half
    // (5 l)", but cannot fill an empty text. "text_val" overrides all of this, even when it is
    // empty. A null "filled" still counts as present, while a "from" time of 0 gives no row.
    const Case cases[] = {
        {"digital 1", "digital", R"({"filled": 1, "value": 1})", on},
        {"digital true", "digital", R"({"filled": 1, "value": true})", on},
        {"digital 0.5", "digital", R"({"filled": 1, "value": 0.5})", off},
        {"digital 2", "digital", R"({"filled": 1, "value": 2})", off},
        {"digital formatted", "engine operation", R"({"filled": 1, "value": 1, "format": {"value": "Working hard"}})",
         "Working hard"},
        {"invalid mark", "fuel level", R"({"filled": 1, "value": -348201.3876, "format": {"value": "5 l"}})", unknown},
        {"no value", "fuel level", R"({"filled": 1})", unknown},
        {"text value", "fuel level", R"({"filled": 1, "value": "5"})", unknown},
        {"invalid with text_val", "fuel level", R"({"filled": 1, "value": -348201.3876, "text_val": "n/a"})", "n/a"},
        {"empty text_val wins", "fuel level",
         R"({"filled": 1, "value": 5, "format": {"value": "5 l"}, "text_val": ""})", ""},
        {"single word", "fuel level", R"({"filled": 1, "value": 5, "format": {"value": "5"}})", ""},
        {"three words", "fuel level", R"({"filled": 1, "value": 5, "format": {"value": "5 l left"}})", "5 l"},
        {"custom value", "fuel level",
         R"({"filled": 1, "value": 5, "format": {"value": "5 l", "custom_value": "Half"}})", "Half (5 l)"},
        {"custom value, empty text", "fuel level",
         R"({"filled": 1, "value": 5, "format": {"value": "5", "custom_value": "Half"}})", ""},
        {"filled null", "fuel level", R"({"filled": null, "value": 5, "format": {"value": "5 l"}})", "5 l"},
        {"from t 0", "fuel level", R"({"from": {"t": 0}, "value": 5, "format": {"value": "5 l"}})", std::nullopt},
        {"not an object", "fuel level", R"(5)", std::nullopt},
    };
    for (const auto& c : cases) {
        // The empty configuration keeps position and hiding out of these cases, so the state alone
        // decides the row.
        Json sens = {{"1", {{"id", 1}, {"n", "S"}, {"t", c.type}, {"c", "{}"}}}};
        Unit unit = *Unit::fromJson(Json{{"id", 1}, {"sens", sens}});
        Rows rows = SensorsParser::parse(Json{{"sensors", {{"1", Json::parse(c.state)}}}}, unit, texts);
        if (c.text)
            EXPECT_EQ(rows, (Rows{{"S", *c.text}})) << c.name;
        else
            EXPECT_TRUE(rows.empty()) << c.name;
    }
}

TEST(SensorsParser, PositionsSortStablyAndBadConfigurationsShow)
{
    const Localization texts = test::appTexts();
    // Sensor "b" has a configuration that is not JSON and "c" has 2 for "appear_in_popup", yet
    // both are shown. Sensor "e" has an empty name and gets no row.
    Unit unit = unitWithSensors(R"({
        "a": {"id": 1, "n": "Two", "t": "x", "c": "{\"pos\": 2}"},
        "b": {"id": 2, "n": "None", "t": "x", "c": "not json"},
        "c": {"id": 3, "n": "Minus", "t": "x", "c": "{\"pos\": -1, \"appear_in_popup\": 2}"},
        "d": {"id": 4, "n": "Zero", "t": "x", "c": "{\"pos\": 0}"},
        "e": {"id": 5, "n": "", "t": "x", "c": "{}"}
    })");
    Json states = Json::object();
    for (const char* key : {"a", "b", "c", "d", "e"})
        states[key] = {{"filled", 1}, {"value", 3}, {"format", {{"value", "3 u"}}}};
    // The states arrive under "ignition" here, so "sensors" is not the sole group that yields
    // rows.
    Rows rows = SensorsParser::parse(Json{{"ignition", states}}, unit, texts);
    // Minus has position -1 and Two has 2. None has no readable position and ranks as 0, level
    // with Zero, and stays ahead of it because "b" comes before "d".
    EXPECT_EQ(rows, (Rows{{"Minus", "3 u"}, {"None", "3 u"}, {"Zero", "3 u"}, {"Two", "3 u"}}));
}

TEST(SensorsParser, EverySensorStaysInTheUnit)
{
    const Localization texts = test::appTexts();
    Unit unit = unitWithSensors(threeSensors);
    // None of the three states brings a new text: the first has a value but no format, the second
    // is not an object and the third is absent. Each sensor therefore keeps its stored value.
    SensorsParser::parse(Json::parse(R"({"sensors": {"1": {"filled": 1, "value": 1}, "2": 5}})"), unit, texts);
    ASSERT_EQ(unit.sensors->size(), 3u);
    EXPECT_EQ(sensorValue(unit, "1"), "old fuel");
    EXPECT_EQ(sensorValue(unit, "2"), "old engine");
    EXPECT_EQ(sensorValue(unit, "3"), "old temp");

    SensorsParser::parse(Json::parse(R"({"lls": {}})"), unit, texts);
    EXPECT_EQ(unit.sensors->size(), 3u) << "a reply without \"sensors\" loses no sensor";

    // A unit without a sensor list yields no rows, and parsing must not create an empty list for
    // it.
    Unit bare(1);
    EXPECT_TRUE(SensorsParser::parse(Json::parse(R"({"sensors": {}})"), bare, texts).empty());
    EXPECT_FALSE(bare.sensors);
}
