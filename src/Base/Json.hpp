#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace fleet {

using Json = nlohmann::json;

// Exact reading of JSON values. A value that does not convert exactly gives nothing, and
// callers treat it as if the key were absent.
namespace json {

// Integers only from integral numbers within the type's range: 3.0 reads as 3; 3.5, a
// negative number for an unsigned type, a string or a Boolean do not read.
std::optional<std::int64_t> int64(const Json& value);
std::optional<std::uint64_t> uint64(const Json& value);
std::optional<std::int32_t> int32(const Json& value);
std::optional<std::uint32_t> uint32(const Json& value);
// Any number that a double holds exactly.
std::optional<double> number(const Json& value);
// JSON true and false, and the numbers 0 and 1.
std::optional<bool> boolean(const Json& value);
// Only a string.
std::optional<std::string> text(const Json& value);

// The member of an object, or null when the value is not an object or has no such key.
const Json* member(const Json& object, std::string_view key);

// A number as text: an integral value as its decimal digits (with a minus sign when
// negative), any other as the shortest decimal that reads back to the same double. Nothing
// for a value that is not a number.
std::optional<std::string> numberText(const Json& value);
// Any value as the text the server's untyped values are shown with: a string unchanged, a
// number as numberText, true and false as 1 and 0, anything else as its JSON text.
std::string textForm(const Json& value);

// Whether the JSON text opens more than `limit` arrays or objects inside each other; such
// texts are refused before they are read, since copying or writing deep values recurses.
bool nestsDeeperThan(std::string_view text, int limit);
inline constexpr int maxDepth = 512;

// A JSON text read into a value; nothing when the text is not JSON or nests deeper than
// maxDepth. Never throws.
std::optional<Json> parse(std::string_view text);

// An array whose every element reads; nothing when the value is not an array or any one
// element does not read.
template <class Reader>
auto list(const Json& value, Reader reader)
    -> std::optional<std::vector<typename decltype(reader(value))::value_type>>
{
    if (!value.is_array())
        return std::nullopt;
    std::vector<typename decltype(reader(value))::value_type> items;
    items.reserve(value.size());
    for (const Json& element : value) {
        auto item = reader(element);
        if (!item)
            return std::nullopt;
        items.push_back(std::move(*item));
    }
    return items;
}

// The member of an object that is itself an object whose every value passes `test`; null
// otherwise. The tests below serve the common cases.
template <class Test>
const Json* objectOf(const Json& object, std::string_view key, Test test)
{
    const Json* value = member(object, key);
    if (!value || !value->is_object())
        return nullptr;
    for (const Json& element : *value)
        if (!test(element))
            return nullptr;
    return value;
}
inline bool anyValue(const Json&) { return true; }
inline bool isObject(const Json& value) { return value.is_object(); }
inline bool isInteger(const Json& value) { return int64(value).has_value(); }

template <class Reader>
auto read(const Json& object, std::string_view key, Reader reader) -> decltype(reader(object))
{
    if (const Json* value = member(object, key))
        return reader(*value);
    return std::nullopt;
}

} // namespace json
} // namespace fleet
