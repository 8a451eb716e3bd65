/*
 * Matches the entries of a server reply to a unit's sensors by sequence number and builds one text
 * row for each sensor that may be shown and has data. It then feeds the server's formatted values
 * back through Unit::update. Rows come first because the sorted list points into the unit's
 * sensors, which the update replaces. Nothing is kept between calls.
 */
#include "SensorsParser.hpp"

#include "Platform/Localization.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <map>

namespace fleet {

namespace {

// The platform's mark of a value that has none.
constexpr double invalidValue = -348201.3876;

// Sensors of these types show a state rather than a measurement, so valueText gives them no
// separate unit.
constexpr std::array<std::string_view, 4> onOffTypes{"digital", "engine efficiency", "engine operation",
                                                     "private mode"};

// Borrows the sensor from the unit's list, so it must not be used after the unit is updated.
struct ShownSensor {
    const Sensor* sensor;
    std::int64_t position;
};

// The configuration's JSON; none (after a debug line) when it is not JSON.
std::optional<Json> configurationOf(const Sensor& sensor)
{
    auto parsed = json::parse(sensor.configuration);
    if (!parsed)
        spdlog::debug("sensor {} has a configuration that is not JSON", sensor.id);
    return parsed;
}

// A state has data when its "from" object holds a nonzero time "t", or when it has a "filled" key,
// whatever that key's value. Other states produce no row.
bool carriesData(const Json& state)
{
    if (const Json* from = json::member(state, "from"); from && from->is_object())
        if (auto t = json::read(*from, "t", json::int64); t && *t != 0)
            return true;
    return state.contains("filled");
}

// Booleans become 1 and 0, so the later comparison with 1 covers both ways of reporting an on/off
// state.
std::optional<double> rawValueOf(const Json& state)
{
    const Json* value = json::member(state, "value");
    if (!value)
        return std::nullopt;
    if (value->is_boolean())
        return value->get<bool>() ? 1.0 : 0.0;
    return json::number(*value);
}

// The pieces are views into the given text, which must outlive them. Two spaces in a row give an
// empty piece between them, and an empty text gives one empty piece, so the result is never empty.
std::vector<std::string_view> splitAtSpaces(std::string_view text)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t space = text.find(' ', start);
        pieces.push_back(text.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
        if (space == std::string_view::npos)
            return pieces;
        start = space + 1;
    }
}

// Works out the plain text first, then lets the server's own wording override it: "text_val"
// replaces it whole, while "custom_value" is put in front of it.
std::string valueText(const Sensor& sensor, const Json& state, const Localization& texts)
{
    const Json* format = json::member(state, "format");
    std::string formatValue;
    if (format && format->is_object())
        formatValue = json::read(*format, "value", json::text).value_or("");
    std::string number;
    std::string unit;
    if (!formatValue.empty()) {
        auto pieces = splitAtSpaces(formatValue);
        // The first piece is the number and the second the unit: "54 km/h" gives "54" and "km/h".
        if (pieces.size() >= 2) {
            number = pieces[0];
            unit = pieces[1];
        }
    }

    std::string text;
    auto value = rawValueOf(state);
    // A value that is missing, does not read as a number or equals the platform's mark shows the
    // UNKNOWN text without a unit.
    if (value && *value != invalidValue) {
        if (std::find(onOffTypes.begin(), onOffTypes.end(), sensor.type) != onOffTypes.end()) {
            // The server's formatted text is used whole, so the unit is cleared to keep it from
            // being added twice. Without one, exactly 1 means on and any other value off.
            text = !formatValue.empty() ? formatValue : texts.text(*value == 1 ? "ON" : "OFF");
            unit.clear();
        } else {
            text = number;
        }
    } else {
        text = texts.text("UNKNOWN");
        unit.clear();
    }
    if (!text.empty() && !unit.empty())
        text += " " + unit;

    if (auto whole = json::read(state, "text_val", json::text))
        return *whole;
    // A custom value of "Half full" with the text "40 l" gives "Half full (40 l)".
    if (format && format->is_object())
        if (auto custom = json::read(*format, "custom_value", json::text); custom && !custom->empty() && !text.empty())
            return *custom + " (" + text + ")";
    return text;
}

} // namespace

std::vector<std::pair<std::string, std::string>> SensorsParser::parse(const Json& reply, Unit& unit,
                                                                      const Localization& texts)
{
    // Holds pointers into the reply, keyed by sequence number. Later sections overwrite earlier
    // ones, so a key in both "lls" and "sensors" takes its state from "sensors".
    std::map<std::string, const Json*, std::less<>> states;
    for (const char* section : {"lls", "ignition", "sensors"})
        if (const Json* entries = json::member(reply, section); entries && entries->is_object())
            for (const auto& [key, state] : entries->items())
                states[key] = &state;

    std::vector<ShownSensor> shown;
    if (unit.sensors) {
        for (const Sensor& sensor : *unit.sensors) {
            auto configuration = configurationOf(sensor);
            std::int64_t position = 0;
            if (configuration && configuration->is_object()) {
                // Only a flag that reads as false hides the sensor; an empty result does not equal
                // false. A configuration that is not a JSON object also leaves the sensor shown,
                // at position 0.
                if (json::read(*configuration, "appear_in_popup", json::boolean) == false)
                    continue;
                position = json::read(*configuration, "pos", json::int64).value_or(0);
            }
            shown.push_back({&sensor, position});
        }
    }
    // The stable sort keeps the unit's own order among equal positions, which matters because
    // every sensor without "pos" has 0.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const ShownSensor& a, const ShownSensor& b) { return a.position < b.position; });

    std::vector<std::pair<std::string, std::string>> rows;
    for (const ShownSensor& entry : shown) {
        const Sensor& sensor = *entry.sensor;
        if (sensor.name.empty())
            continue;
        auto found = states.find(sensor.sequenceNumber);
        if (found == states.end() || !found->second->is_object() || !carriesData(*found->second))
            continue;
        rows.emplace_back(sensor.name, valueText(sensor, *found->second, texts));
    }

    // A sensor without a formatted value in the reply keeps its current value, so that no
    // sensor drops out of the unit's list.
    if (!unit.sensors)
        return rows;
    Json sens = Json::object();
    const Json* reported = json::member(reply, "sensors");
    // A "sensors" entry of another type counts as no report, so all sensors keep their values.
    if (reported && !reported->is_object())
        reported = nullptr;
    for (const Sensor& sensor : *unit.sensors) {
        Json value = sensor.value;
        if (const Json* state = reported ? json::member(*reported, sensor.sequenceNumber) : nullptr)
            if (const Json* format = json::member(*state, "format"); format && format->is_object())
                if (const Json* formatted = json::member(*format, "value"))
                    value = *formatted;
        sens[sensor.sequenceNumber] = {
            {"id", sensor.id}, {"n", sensor.name}, {"t", sensor.type}, {"c", sensor.configuration}, {"v", value}};
    }
    unit.update(Json{{"sens", std::move(sens)}});
    return rows;
}

} // namespace fleet
