#pragma once

#include "Base/Json.hpp"
#include "Models/Trip.hpp"
#include "Models/Unit.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

// The stored forms of the parts of items, kept inside their owner's document: each part
// converts to its stored value and back field by field. Unsigned values (flags, access
// levels) are kept bit for bit in the store's signed integers.

struct RlmItemImage {
    static Json init(const ItemImage& image);
    static ItemImage toImage(const Json& stored);
};

// The position's time is kept as "positionChangeTime".
struct RlmPosition {
    static Json init(const Position& position);
    static Position toPosition(const Json& stored);
    // Read straight from the stored text of an object of plain members; none for any other
    // text, which is then read as a tree.
    static std::optional<Position> read(std::string_view text);
};

// The counter's distance is kept as "mileage".
struct RlmCounter {
    static Json init(const Counter& counter);
    static Counter toCounter(const Json& stored);
    static std::optional<Counter> read(std::string_view text);
};

struct RlmSensor {
    static Json init(const Sensor& sensor);
    static Sensor toSensor(const Json& stored);
    // A stored list read straight from its text when it is a list of objects of plain members;
    // none for any other text, which is then read as a tree. Room is made for `expected`
    // entries first, as many as the list last held, say.
    static std::optional<std::vector<Sensor>> readList(std::string_view text, std::size_t expected = 0);
};

struct RlmMessageParam {
    static Json init(const MessageParam& param);
    static MessageParam toParam(const Json& stored);
    static std::optional<std::vector<MessageParam>> readList(std::string_view text, std::size_t expected = 0);
};

struct RlmVPProp {
    static Json init(const VPProp& prop);
    static VPProp toProp(const Json& stored);
};

struct RlmCommand {
    static Json init(const Command& command);
    static Command toCommand(const Json& stored);
};

struct RlmCustomField {
    static Json init(const CustomField& field);
    static CustomField toField(const Json& stored);
};

struct RlmDriver {
    static Json init(const Driver& driver);
    static Driver toDriver(const Json& stored);
};

struct RlmTrailer {
    static Json init(const Trailer& trailer);
    static Trailer toTrailer(const Json& stored);
};

// The stored current trip of a unit. The state is kept as its case number (an unknown
// number reads as `stop`); the unsigned distance as a signed value, the largest one for a
// distance beyond it.
struct RlmTrip {
    static Json init(const Trip& trip);
    static Trip toTrip(const Json& stored);
};

// A named value of a notification rule's parameters or a registration's maps, kept as the
// JSON text of the one-member object {key: value}; without a text when the value cannot be
// written as JSON.
struct RlmKeyValue {
    static Json init(const std::string& key, const Json& value);
    // Sets the target's entry of the stored key from the stored text; removes it when the
    // text's object lacks the key; leaves the target alone without a readable text.
    static void merge(const Json& stored, Json& target);
    // The stored values of every member of an object, in its order.
    static Json list(const Json& object);
    // An object rebuilt from stored values, in their order.
    static Json object(const Json& list);
};

// Stored lists of parts: `listOf` converts every element; `valuesOf` reads a stored list
// back (empty when there is none).
template <class T, class Convert>
Json listOf(const std::vector<T>& values, Convert convert)
{
    Json list = Json::array();
    for (const auto& value : values)
        list.push_back(convert(value));
    return list;
}

template <class Convert>
auto valuesOf(const Json& stored, Convert convert) -> std::vector<decltype(convert(stored))>
{
    std::vector<decltype(convert(stored))> values;
    if (stored.is_array()) {
        values.reserve(stored.size());
        for (const Json& element : stored)
            values.push_back(convert(element));
    }
    return values;
}

} // namespace fleet
