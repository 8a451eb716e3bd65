#pragma once

// A quick reader of JSON text for the shapes that the app's own stores and the server write:
// it hands a handler of the JSON library's event interface the very events that the
// library's reader would, for a fraction of its cost, and leaves every text it does not take
// whole to that reader. The library reads each byte through its input adapter and gathers
// each token in a buffer before it converts it; this one walks the bytes once.

#include "Base/HexDigit.hpp"
#include "Base/Json.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fleet::json {

// Reads `text` as the library's strict event reader does and gives the handler the same
// events, with the same values. True when the whole text was read; false, having perhaps
// given some events, when the text is not JSON, when the handler stopped the reading, or
// when the text holds what this reader leaves to the library: a byte order mark, or a number
// that no 64-bit integer or finite double holds. The caller then reads the text with the
// library, with a fresh handler, and so gets the library's verdict.
template <class Handler>
bool scan(std::string_view text, Handler& handler);

// A handler that also has `valueStarts(const char*)` and `valueEnds(const char*)` is told
// where each value's text begins and where it ends (one past its last byte), in the order
// the values open and close: a member it does not take as a value can be kept as its text.
template <class Handler>
concept TakesValueTexts = requires(Handler& handler, const char* at)
{
    handler.valueStarts(at);
    handler.valueEnds(at);
};

// The value of a JSON text, as `Json::parse(text, nullptr, false)` gives it (a discarded value
// when the text is not JSON), read by `scan` when it can.
Json readDocument(std::string_view text);

// The value types of the reading events, which every handler of them names.
struct EventTypes {
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;
};

// Builds one value from reading events, as the library's own builder does: a later member of
// the same name replaces the earlier one. Members that come in name order, as the library and
// the stores write them, go in at the end of their object without a search, and texts are
// taken from the reader rather than copied.
class ValueBuilder : public EventTypes {
public:
    bool building() const { return !open_.empty(); }
    Json take() { return std::move(root_); }

    bool value(Json value)
    {
        place(std::move(value));
        return true;
    }
    bool null() { return value(nullptr); }
    bool boolean(bool flag) { return value(flag); }
    bool number_integer(number_integer_t number) { return value(number); }
    bool number_unsigned(number_unsigned_t number) { return value(number); }
    bool number_float(number_float_t number, const string_t&) { return value(number); }
    bool string(string_t& text) { return value(std::move(text)); }
    // JSON text holds no binary values.
    bool binary(binary_t&) { return value(nullptr); }
    bool start_object(std::size_t = 0)
    {
        open_.push_back(place(Json::object()));
        return true;
    }
    bool start_array(std::size_t = 0)
    {
        open_.push_back(place(Json::array()));
        return true;
    }
    bool key(string_t& name)
    {
        // The hint at the end costs one comparison with the last member; a name out of order
        // is searched for, and one already there keeps its place for the new value.
        auto& members = open_.back()->get_ref<Json::object_t&>();
        slot_ = &members.emplace_hint(members.end(), std::move(name), nullptr)->second;
        return true;
    }
    bool end_object() { return end(); }
    bool end_array() { return end(); }
    bool end()
    {
        open_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    // Pointers to open values stay valid: only the innermost open value grows.
    Json* place(Json value)
    {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& parent = *open_.back();
        if (parent.is_array()) {
            auto& elements = parent.get_ref<Json::array_t&>();
            elements.push_back(std::move(value));
            return &elements.back();
        }
        *slot_ = std::move(value);
        return slot_;
    }

    Json root_;
    std::vector<Json*> open_;
    Json* slot_ = nullptr;
};

namespace detail {

inline bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The end of the number in the JSON grammar, -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?,
// that starts at `p`; null when none starts there.
inline const char* numberEnd(const char* p, const char* end)
{
    auto digits = [&] {
        const char* start = p;
        while (p != end && *p >= '0' && *p <= '9')
            ++p;
        return p != start;
    };
    if (p != end && *p == '-')
        ++p;
    if (p == end || *p < '0' || *p > '9')
        return nullptr;
    if (*p == '0')
        ++p;
    else
        digits();
    if (p != end && *p == '.') {
        ++p;
        if (!digits())
            return nullptr;
    }
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p != end && (*p == '+' || *p == '-'))
            ++p;
        if (!digits())
            return nullptr;
    }
    return p;
}

inline bool isContinuation(unsigned char c)
{
    return c >= 0x80 && c <= 0xBF;
}

// The length of the well-formed UTF-8 sequence at `p` (its first byte at least 0x80), or 0;
// the ranges are those the library accepts.
inline std::size_t utf8Length(const unsigned char* p, const unsigned char* end)
{
    const unsigned char c = p[0];
    auto within = [&](std::size_t n) { return static_cast<std::size_t>(end - p) >= n; };
    if (c >= 0xC2 && c <= 0xDF)
        return within(2) && isContinuation(p[1]) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!within(3) || !isContinuation(p[2]))
            return 0;
        const unsigned char low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
        return p[1] >= low && p[1] <= high ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!within(4) || !isContinuation(p[2]) || !isContinuation(p[3]))
            return 0;
        const unsigned char low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
        return p[1] >= low && p[1] <= high ? 4 : 0;
    }
    return 0;
}

// The word `true`, `false` or `null` at `p`, and `p` past it.
inline bool readLiteral(const char*& p, const char* end, std::string_view word)
{
    if (static_cast<std::size_t>(end - p) < word.size() || std::string_view(p, word.size()) != word)
        return false;
    p += word.size();
    return true;
}

// The bytes that a JSON string holds as they are, one test each: neither quote, backslash,
// control byte nor the start of a multi-byte sequence.
constexpr std::array<bool, 256> plainInString = [] {
    std::array<bool, 256> table{};
    for (int c = 0x20; c < 0x80; ++c)
        table[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    return table;
}();

// The end of the run of plain bytes that starts at `p`.
inline const char* plainRun(const char* p, const char* end)
{
    while (p != end && plainInString[static_cast<unsigned char>(*p)])
        ++p;
    return p;
}

// The code unit that the four hexadecimal digits after the `u` at `p` spell, or -1 when
// four such digits (in either case) do not follow.
inline int escapedCodeUnit(const char* p, const char* end)
{
    if (end - p < 5)
        return -1;
    int unit = 0;
    for (int i = 1; i <= 4; ++i) {
        const int digit = hexDigitValue(p[i]);
        if (digit < 0)
            return -1;
        unit = (unit << 4) | digit;
    }
    return unit;
}

// The character of the \u escape whose `u` is at `p`, appended to `out` in UTF-8, and `p` at
// the escape's last digit. Servers that escape every non-ASCII character write one outside
// the basic plane as a pair of surrogates, which make one character. False where the library
// refuses the text: a digit that is no hexadecimal one, a high surrogate that no escaped low
// one follows, or a low one alone.
inline bool readEscape(const char*& p, const char* end, std::string& out)
{
    auto code = static_cast<std::uint32_t>(escapedCodeUnit(p, end));
    if (code > 0xFFFF || (code >= 0xDC00 && code <= 0xDFFF))
        return false;
    p += 4;
    if (code >= 0xD800 && code <= 0xDBFF) {
        if (end - p < 3 || p[1] != '\\' || p[2] != 'u')
            return false;
        const int low = escapedCodeUnit(p + 2, end);
        if (low < 0xDC00 || low > 0xDFFF)
            return false;
        code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<std::uint32_t>(low) - 0xDC00);
        p += 6;
    }
    auto put = [&out](std::uint32_t byte) { out += static_cast<char>(byte); };
    if (code < 0x80) {
        put(code);
    } else if (code < 0x800) {
        put(0xC0 | (code >> 6));
        put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        put(0xE0 | (code >> 12));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
    } else {
        put(0xF0 | (code >> 18));
        put(0x80 | ((code >> 12) & 0x3F));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
    }
    return true;
}

// A string from its opening quote at `p` on, into `out`, and `p` past its closing quote;
// false for a text that is no JSON string.
inline bool readString(const char*& p, const char* end, std::string& out)
{
    // Most texts are plain bytes up to their closing quote: copied in one piece.
    if (const char* stop = plainRun(p + 1, end); stop != end && *stop == '"') {
        out.assign(p + 1, stop);
        p = stop + 1;
        return true;
    }
    ++p;
    out.clear();
    const char* plain = p;
    while (true) {
        if (p == end)
            return false;
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"') {
            out.append(plain, p);
            ++p;
            return true;
        }
        if (c < 0x20)
            return false;
        if (c == '\\') {
            out.append(plain, p);
            if (++p == end)
                return false;
            switch (*p) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
                if (!readEscape(p, end, out))
                    return false;
                break;
            default:
                return false;
            }
            plain = ++p;
            continue;
        }
        if (c < 0x80) {
            ++p;
            continue;
        }
        const std::size_t length =
            utf8Length(reinterpret_cast<const unsigned char*>(p), reinterpret_cast<const unsigned char*>(end));
        if (length == 0)
            return false;
        p += length;
    }
}

// The same as a view: of the bytes themselves when the string is plain bytes, else of
// `buffer`, which holds it then.
inline bool readStringView(const char*& p, const char* end, std::string& buffer, std::string_view& out)
{
    if (const char* stop = plainRun(p + 1, end); stop != end && *stop == '"') {
        out = std::string_view(p + 1, static_cast<std::size_t>(stop - p - 1));
        p = stop + 1;
        return true;
    }
    if (!readString(p, end, buffer))
        return false;
    out = buffer;
    return true;
}

// A number's text in the JSON grammar, from `start` to `stop`, read as the library reads it:
// an integral one that fits as the library's integer (with a sign) or unsigned (without), any
// other as a double; none when no finite double holds it.
struct NumberValue {
    enum class Kind {
        integer,
        unsignedInteger,
        floating
    };
    Kind kind = Kind::floating;
    std::int64_t integer = 0;
    std::uint64_t unsignedInteger = 0;
    double floating = 0;
};

inline std::optional<NumberValue> readNumber(const char* start, const char* stop)
{
    auto whole = [stop](std::from_chars_result result) { return result.ec == std::errc() && result.ptr == stop; };
    NumberValue number;
    if (std::find_if(start, stop, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == stop) {
        if (*start == '-') {
            number.kind = NumberValue::Kind::integer;
            if (whole(std::from_chars(start, stop, number.integer)))
                return number;
        } else {
            number.kind = NumberValue::Kind::unsignedInteger;
            if (whole(std::from_chars(start, stop, number.unsignedInteger)))
                return number;
        }
    }
    number.kind = NumberValue::Kind::floating;
    if (!whole(std::from_chars(start, stop, number.floating)))
        return std::nullopt;
    return number;
}

template <class Handler>
class Scanner {
public:
    Scanner(std::string_view text, Handler& handler)
        : p_(text.data()), end_(text.data() + text.size()), handler_(handler)
    {
    }

    bool run()
    {
        // A byte order mark is the library's to skip.
        if (p_ != end_ && static_cast<unsigned char>(*p_) == 0xEF)
            return false;
        // Containers that are open, innermost last: true for an object.
        std::vector<bool> open;
        skipSpace();
        while (true) {
            // A value.
            if (p_ == end_)
                return false;
            if constexpr (TakesValueTexts<Handler>)
                handler_.valueStarts(p_);
            switch (*p_) {
            case '{':
                ++p_;
                if (!handler_.start_object(static_cast<std::size_t>(-1)))
                    return false;
                skipSpace();
                if (p_ != end_ && *p_ == '}') {
                    ++p_;
                    if (!handler_.end_object())
                        return false;
                    break;
                }
                open.push_back(true);
                if (!key())
                    return false;
                continue;
            case '[':
                ++p_;
                if (!handler_.start_array(static_cast<std::size_t>(-1)))
                    return false;
                skipSpace();
                if (p_ != end_ && *p_ == ']') {
                    ++p_;
                    if (!handler_.end_array())
                        return false;
                    break;
                }
                open.push_back(false);
                continue;
            case '"':
                if (!string() || !handler_.string(buffer_))
                    return false;
                break;
            case 't':
                if (!literal("true") || !handler_.boolean(true))
                    return false;
                break;
            case 'f':
                if (!literal("false") || !handler_.boolean(false))
                    return false;
                break;
            case 'n':
                if (!literal("null") || !handler_.null())
                    return false;
                break;
            default:
                if (!number())
                    return false;
                break;
            }
            // After a value: the next member or element, or the ends of containers.
            while (true) {
                if constexpr (TakesValueTexts<Handler>)
                    handler_.valueEnds(p_);
                skipSpace();
                if (open.empty())
                    return p_ == end_;
                if (p_ == end_)
                    return false;
                const char c = *p_++;
                if (c == ',') {
                    skipSpace();
                    if (open.back() && !key())
                        return false;
                    break;
                }
                if (c == (open.back() ? '}' : ']')) {
                    if (!(open.back() ? handler_.end_object() : handler_.end_array()))
                        return false;
                    open.pop_back();
                    continue;
                }
                return false;
            }
        }
    }

private:
    void skipSpace()
    {
        while (p_ != end_ && isSpace(*p_))
            ++p_;
    }

    // A member's name and its colon, leaving the reading at its value.
    bool key()
    {
        if (p_ == end_ || *p_ != '"' || !string() || !handler_.key(buffer_))
            return false;
        skipSpace();
        if (p_ == end_ || *p_ != ':')
            return false;
        ++p_;
        skipSpace();
        return true;
    }

    bool literal(std::string_view word) { return readLiteral(p_, end_, word); }

    // A string from its opening quote on, into `buffer_`.
    bool string() { return readString(p_, end_, buffer_); }

    // A number in the JSON grammar, as `readNumber` reads it.
    bool number()
    {
        const char* start = p_;
        const char* stop = numberEnd(p_, end_);
        if (!stop)
            return false;
        p_ = stop;
        const auto value = readNumber(start, stop);
        if (!value)
            return false;
        switch (value->kind) {
        case NumberValue::Kind::integer:
            return handler_.number_integer(value->integer);
        case NumberValue::Kind::unsignedInteger:
            return handler_.number_unsigned(value->unsignedInteger);
        case NumberValue::Kind::floating:
            break;
        }
        buffer_.assign(start, stop);
        return handler_.number_float(value->floating, buffer_);
    }

    const char* p_;
    const char* end_;
    Handler& handler_;
    // The string or number last read; handlers may take its contents.
    std::string buffer_;
};

} // namespace detail

template <class Handler>
bool scan(std::string_view text, Handler& handler)
{
    return detail::Scanner<Handler>(text, handler).run();
}

} // namespace fleet::json
