#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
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
auto list(const Json& value, Reader reader) -> std::optional<std::vector<typename decltype(reader(value))::value_type>>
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
const Json* objectOf(const Json* value, Test test)
{
    if (!value || !value->is_object())
        return nullptr;
    for (const Json& element : *value)
        if (!test(element))
            return nullptr;
    return value;
}
template <class Test>
const Json* objectOf(const Json& object, std::string_view key, Test test)
{
    return objectOf(member(object, key), test);
}
inline bool anyValue(const Json&)
{
    return true;
}
inline bool isObject(const Json& value)
{
    return value.is_object();
}
inline bool isInteger(const Json& value)
{
    return int64(value).has_value();
}

template <class Reader>
auto read(const Json& object, std::string_view key, Reader reader) -> decltype(reader(object))
{
    if (const Json* value = member(object, key))
        return reader(*value);
    return std::nullopt;
}

// The members of an object named by `keys`, found in one pass over the object rather than
// with a search for each, which pays when most of the keys are read: the value of keys[i]
// at [i], null where the object has none (everywhere when the value is not an object).
template <std::size_t N>
std::array<const Json*, N> members(const Json& object, const std::array<std::string_view, N>& keys)
{
    std::array<const Json*, N> found{};
    if (!object.is_object())
        return found;
    for (const auto& [name, value] : object.get_ref<const Json::object_t&>())
        for (std::size_t i = 0; i < N; ++i)
            if (name == keys[i]) {
                found[i] = &value;
                break;
            }
    return found;
}

// A value found with `members`, read; nothing when there is none.
template <class Reader>
auto read(const Json* value, Reader reader) -> decltype(reader(*value))
{
    if (value)
        return reader(*value);
    return std::nullopt;
}

// Strict decoding of records, for formats where the first value that does not read fails
// the whole record and the failure must say why and where. No conversion between kinds: a
// numeric string is no number, a Boolean no integer, 12.0 an integer and 12.5 none.
struct DecodingFailure {
    enum class Kind {
        missingKey,
        nullValue,
        wrongType,
        invalidValue
    };
    Kind kind;
    // The keys and list positions down to the offending value ("trips.2.odometer").
    std::string path;

    std::string description() const;
};

// Reads one record's members with its own path; every read returns the value or throws
// DecodingFailure, which `decode` catches once at the top, so a record is never partly read.
class StrictDecoder {
public:
    // The record `read(decoder, value)` makes of the value, or the first failure.
    template <class Read>
    static auto decode(const Json& value, Read read)
        -> std::variant<decltype(read(std::declval<StrictDecoder&>(), value)), DecodingFailure>
    {
        StrictDecoder decoder;
        try {
            return read(decoder, value);
        } catch (DecodingFailure& failure) {
            return std::move(failure);
        }
    }

    // The value must be an object.
    const Json& object(const Json& value);

    // A required member: missing or null fails.
    template <class Read>
    auto required(const Json& object, std::string_view key, Read read) -> decltype(read(object))
    {
        const Json* value = member(object, key);
        Step step(*this, key);
        if (!value)
            fail(DecodingFailure::Kind::missingKey);
        if (value->is_null())
            fail(DecodingFailure::Kind::nullValue);
        return read(*value);
    }

    // An optional member: missing or null leaves it absent.
    template <class Read>
    auto optional(const Json& object, std::string_view key, Read read) -> std::optional<decltype(read(object))>
    {
        const Json* value = member(object, key);
        if (!value || value->is_null())
            return std::nullopt;
        Step step(*this, key);
        return read(*value);
    }

    // An array read element by element; an empty array gives an empty list.
    template <class Read>
    auto list(const Json& value, Read read) -> std::vector<decltype(read(value))>
    {
        if (!value.is_array())
            fail(DecodingFailure::Kind::wrongType);
        std::vector<decltype(read(value))> items;
        items.reserve(value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
            Step step(*this, std::to_string(i));
            items.push_back(read(value[i]));
        }
        return items;
    }

    // A value that is no member of one object (a record gathered from several places), read
    // under a name of its own in the path.
    template <class Read>
    auto under(std::string_view name, Read read) -> decltype(read())
    {
        Step step(*this, name);
        return read();
    }

    // The kinds: an integral number within the range; any number; a string.
    std::int64_t int64(const Json& value);
    std::uint64_t uint64(const Json& value);
    double number(const Json& value);
    std::string text(const Json& value);

    [[noreturn]] void fail(DecodingFailure::Kind kind) const;

private:
    StrictDecoder() = default;

    struct Step {
        Step(StrictDecoder& decoder, std::string_view key) : decoder(decoder) { decoder.path_.emplace_back(key); }
        ~Step() { decoder.path_.pop_back(); }
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;
        StrictDecoder& decoder;
    };

    std::vector<std::string> path_;
};

} // namespace json
} // namespace fleet
