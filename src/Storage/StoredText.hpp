#pragma once

#include "Models/Item.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

// Writes JSON text exactly as `Json::dump()` writes the same document (keys in the order the
// caller gives them, which must be the sorted order a dumped object has), without building
// the document first. The poll writes a unit's moving state this way, thousands of times per
// reply, so that an unchanged value gives the very text that is stored and is not written.
class JsonText {
public:
    explicit JsonText(std::string& out) : out_(out) {}

    JsonText& beginObject();
    JsonText& endObject();
    JsonText& beginArray();
    JsonText& endArray();
    // The member name of the next value.
    JsonText& key(std::string_view name);

    JsonText& value(std::string_view text);
    JsonText& value(const std::string& text) { return value(std::string_view(text)); }
    JsonText& value(const char* text) { return value(std::string_view(text)); }
    JsonText& value(double number);
    JsonText& value(std::int64_t number);
    JsonText& value(bool flag);
    JsonText& null();
    template <class T>
    JsonText& value(const std::optional<T>& optional)
    {
        return optional ? value(*optional) : null();
    }

private:
    void separate();
    // Writes the text as a JSON string, then `after` when it is not 0; false when the text
    // needed escapes, and `after` is then left to the caller.
    bool quoted(std::string_view text, char after);
    void escaped(std::string_view text);

    std::string& out_;
    bool first_ = true;
};

// The stored text of a unit's moving state, the same as the dump of the stored parts
// (`RlmPosition::init`, `RlmSensor::init`, `RlmMessageParam::init`).
std::string storedPositionText(const Position& position);
std::string storedSensorsText(const std::vector<Sensor>& sensors);
std::string storedMessageParamsText(const std::vector<MessageParam>& params);
// Only the counters that are given: the stored counter keeps the others.
std::string storedCounterPatchText(const Counter& counter);

// The merge patch of a JSON object by another, written as SQLite's json_patch writes it
// (members in the target's order, new ones after them, a null in the patch removing one,
// every value's text as it was), for objects whose values are all plain: none for anything
// else, which the caller leaves to json_patch. Merging a poll's counters this way takes a
// fraction of the time the general patch takes.
std::optional<std::string> patchedFlatObject(std::string_view target, std::string_view patch);

} // namespace fleet
