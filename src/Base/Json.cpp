/*
 * Converts JSON values to C++ types and yields nothing where a value does not fit the type asked
 * for. The lenient readers build on each other: the 32-bit ones narrow what int64 gives, boolean
 * goes through number, and textForm through numberText. parse measures the nesting of the text
 * before the library builds a tree from it. StrictDecoder reuses the 64-bit integer readers but
 * turns a refusal into a thrown DecodingFailure that carries the path of the steps open at that
 * moment.
 */
#include "Json.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace fleet::json {

namespace {

// Both powers are exact doubles, while 2^63 - 1 and 2^64 - 1 are not, so upper bounds are tested
// with >= against these.
constexpr double twoTo63 = 9223372036854775808.0;
constexpr double twoTo64 = 18446744073709551616.0;

// Int must have a maximum that fits in int64, as int32 and uint32 do. Comparisons are made in 64
// signed bits, so -1 is below the uint32 minimum of 0 and gives nothing.
template <class Int>
std::optional<Int> narrow(const Json& value)
{
    if (auto wide = int64(value); wide && *wide >= std::numeric_limits<Int>::min() &&
                                  *wide <= static_cast<std::int64_t>(std::numeric_limits<Int>::max()))
        return static_cast<Int>(*wide);
    return std::nullopt;
}

} // namespace

std::optional<std::int64_t> int64(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::number_integer:
        return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
        auto u = value.get<std::uint64_t>();
        // A larger value, such as 2^63, would come out negative from the cast.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    case Json::value_t::number_float: {
        double d = value.get<double>();
        // Must precede the cast, which is undefined for NaN and for values out of range. -2^63
        // itself is allowed, being the smallest int64.
        if (!std::isfinite(d) || std::trunc(d) != d || d < -twoTo63 || d >= twoTo63)
            return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    default:
        return std::nullopt;
    }
}

std::optional<std::uint64_t> uint64(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::number_integer: {
        auto i = value.get<std::int64_t>();
        if (i < 0)
            return std::nullopt;
        return static_cast<std::uint64_t>(i);
    }
    case Json::value_t::number_unsigned:
        return value.get<std::uint64_t>();
    case Json::value_t::number_float: {
        double d = value.get<double>();
        // -0.0 is not below 0, so it passes and reads as 0.
        if (!std::isfinite(d) || std::trunc(d) != d || d < 0 || d >= twoTo64)
            return std::nullopt;
        return static_cast<std::uint64_t>(d);
    }
    default:
        return std::nullopt;
    }
}

std::optional<std::int32_t> int32(const Json& value)
{
    return narrow<std::int32_t>(value);
}

std::optional<std::uint32_t> uint32(const Json& value)
{
    return narrow<std::uint32_t>(value);
}

std::optional<double> number(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::number_integer: {
        auto i = value.get<std::int64_t>();
        // Above 2^53 this may round: 2^53 + 1 becomes 2^53, and the cast back then differs from i.
        double d = static_cast<double>(i);
        // 2^63 itself is out of range for the check back.
        if (d >= twoTo63 || static_cast<std::int64_t>(d) != i)
            return std::nullopt;
        return d;
    }
    case Json::value_t::number_unsigned: {
        auto u = value.get<std::uint64_t>();
        double d = static_cast<double>(u);
        // 2^64 - 1 rounds up to 2^64, which has no defined cast back, so the range is tested
        // first.
        if (d >= twoTo64 || static_cast<std::uint64_t>(d) != u)
            return std::nullopt;
        return d;
    }
    default:
        return std::nullopt;
    }
}

std::optional<bool> boolean(const Json& value)
{
    if (value.is_boolean())
        return value.get<bool>();
    // 1.0 reads as true and -0.0 as false; 2 falls through to nothing.
    if (auto d = number(value)) {
        if (*d == 0)
            return false;
        if (*d == 1)
            return true;
    }
    return std::nullopt;
}

std::optional<std::string> text(const Json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    return std::nullopt;
}

std::optional<std::string> numberText(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::number_integer:
        return std::to_string(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return std::to_string(value.get<std::uint64_t>());
    case Json::value_t::number_float: {
        double d = value.get<double>();
        if (!std::isfinite(d))
            return std::nullopt;
        // Catches -0.0 too, which would otherwise print as "-0".
        if (d == 0)
            return std::string("0");
        // Fixed notation writes every digit of an integral value (1e20 as 21 digits); the
        // general form is the shortest text that reads back.
        char buffer[400];
        // The largest finite double has 309 digits in fixed notation, so it fits the buffer even
        // with a sign.
        auto format = std::trunc(d) == d ? std::chars_format::fixed : std::chars_format::general;
        auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, d, format);
        if (error != std::errc())
            return std::nullopt;
        return std::string(buffer, end);
    }
    default:
        return std::nullopt;
    }
}

std::string textForm(const Json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_boolean())
        return value.get<bool>() ? "1" : "0";
    if (auto number = numberText(value))
        return *number;
    // Invalid UTF-8 is replaced, where the default handler would make dump throw.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Counts opening brackets outside strings without matching their kinds, which is left to the
// parser. With limit 2, "[[" passes and the third "[" returns true.
bool nestsDeeperThan(std::string_view text, int limit)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            // An escaped character never ends the string: in "a\"[" the inner quote is skipped, so
            // the bracket is not counted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

std::optional<Json> parse(std::string_view text)
{
    if (nestsDeeperThan(text, maxDepth))
        return std::nullopt;
    // With exceptions off, malformed text comes back as a discarded value.
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

const Json* member(const Json& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    if (it == object.end())
        return nullptr;
    // Points into the object, so it is valid only while that member exists.
    return &*it;
}

std::string DecodingFailure::description() const
{
    // Indexed by Kind, so the order must match the enum's.
    static constexpr const char* kinds[] = {"missing key", "null value", "wrong type", "invalid value"};
    return std::string(kinds[static_cast<int>(kind)]) + " at " + (path.empty() ? std::string("the top") : path);
}

const Json& StrictDecoder::object(const Json& value)
{
    if (!value.is_object())
        fail(DecodingFailure::Kind::wrongType);
    return value;
}

// The string "12" fails as wrongType, the number 12.5 as invalidValue.
std::int64_t StrictDecoder::int64(const Json& value)
{
    if (!value.is_number())
        fail(DecodingFailure::Kind::wrongType);
    if (auto read = json::int64(value))
        return *read;
    fail(DecodingFailure::Kind::invalidValue);
}

std::uint64_t StrictDecoder::uint64(const Json& value)
{
    if (!value.is_number())
        fail(DecodingFailure::Kind::wrongType);
    if (auto read = json::uint64(value))
        return *read;
    fail(DecodingFailure::Kind::invalidValue);
}

// Unlike json::number, accepts integers that a double must round.
double StrictDecoder::number(const Json& value)
{
    if (!value.is_number())
        fail(DecodingFailure::Kind::wrongType);
    return value.get<double>();
}

std::string StrictDecoder::text(const Json& value)
{
    if (!value.is_string())
        fail(DecodingFailure::Kind::wrongType);
    return value.get<std::string>();
}

// Joins the open steps, so "trips", "2" and "odometer" give "trips.2.odometer". The path is built
// before the throw because unwinding destroys the Steps, which empties path_.
void StrictDecoder::fail(DecodingFailure::Kind kind) const
{
    std::string path;
    for (const auto& step : path_) {
        if (!path.empty())
            path += '.';
        path += step;
    }
    throw DecodingFailure{kind, std::move(path)};
}

} // namespace fleet::json
