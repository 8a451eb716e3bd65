#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

template <class Reader>
auto read(const Json& object, std::string_view key, Reader reader) -> decltype(reader(object))
{
    if (const Json* value = member(object, key))
        return reader(*value);
    return std::nullopt;
}

} // namespace json
} // namespace fleet
