#include "Storage/StoredText.hpp"

#include "Base/JsonScan.hpp"
#include "Storage/StoredRecord.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace fleet {

void JsonText::separate()
{
    if (!first_)
        put(',');
    first_ = false;
}

JsonText& JsonText::beginObject()
{
    separate();
    put('{');
    first_ = true;
    return *this;
}

JsonText& JsonText::endObject()
{
    put('}');
    first_ = false;
    return *this;
}

JsonText& JsonText::beginArray()
{
    separate();
    put('[');
    first_ = true;
    return *this;
}

JsonText& JsonText::endArray()
{
    put(']');
    first_ = false;
    return *this;
}

JsonText& JsonText::key(const Name& name)
{
    // The separator is the name's first byte.
    const std::size_t skipped = first_ ? 1 : 0;
    put(name.text_.data() + skipped, name.length_ - skipped);
    first_ = true;
    return *this;
}

JsonText& JsonText::anyKey(std::string_view name)
{
    if (!quoted(name, ':'))
        put(':');
    first_ = true;
    return *this;
}

namespace {

// The bytes that a JSON string cannot hold as they are.
constexpr std::array<bool, 256> mustEscape = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[static_cast<std::size_t>(c)] = true;
    table['"'] = table['\\'] = true;
    return table;
}();

} // namespace

bool JsonText::quoted(std::string_view text, char after)
{
    // Nearly every text (and every member name) needs no escape: it is written in one piece
    // with its separator, quotes and `after`, rather than byte by byte, and without first
    // filling the room it takes.
    for (char c : text)
        if (mustEscape[static_cast<unsigned char>(c)]) {
            escaped(text);
            return false;
        }
    const char head[2] = {',', '"'};
    put(first_ ? head + 1 : head, first_ ? 1 : 2);
    first_ = false;
    put(text.data(), text.size());
    const char tail[2] = {'"', after};
    put(tail, after != 0 ? 2 : 1);
    return true;
}

JsonText& JsonText::value(std::string_view text)
{
    quoted(text, 0);
    return *this;
}

void JsonText::escaped(std::string_view text)
{
    separate();
    put('"');
    // The escapes of the JSON library's writer: texts here come from parsed JSON and are
    // valid UTF-8, which is written as it is.
    static constexpr char hex[] = "0123456789abcdef";
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20)
            continue;
        put(text.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
        case '"':
            put("\\\"");
            break;
        case '\\':
            put("\\\\");
            break;
        case '\b':
            put("\\b");
            break;
        case '\f':
            put("\\f");
            break;
        case '\n':
            put("\\n");
            break;
        case '\r':
            put("\\r");
            break;
        case '\t':
            put("\\t");
            break;
        default:
            put("\\u00");
            put(hex[(static_cast<unsigned char>(c) >> 4) & 0xf]);
            put(hex[static_cast<unsigned char>(c) & 0xf]);
        }
    }
    put(text.data() + plain, text.size() - plain);
    put('"');
}

namespace {

// The longest finite number either writer writes is well under this.
constexpr std::size_t longestNumber = 64;

// Writes a finite number at `start`, which has room for `longestNumber` bytes, as the JSON
// library's writer writes it; gives the end of its text.
char* writeFiniteNumber(char* start, double number)
{
    // Times and many readings are whole: below 1e15 the writer writes those as the integer and
    // ".0", which takes a fraction of the search for the shortest digits. Zero keeps its sign there.
    if (number != 0 && std::abs(number) < 1e15 && std::trunc(number) == number) {
        char* end = std::to_chars(start, start + longestNumber, static_cast<std::int64_t>(number)).ptr;
        *end++ = '.';
        *end++ = '0';
        return end;
    }
    return nlohmann::detail::to_chars(start, start + longestNumber, number);
}

} // namespace

JsonText& JsonText::value(double number)
{
    separate();
    if (!std::isfinite(number)) {
        put("null");
        return *this;
    }
    char* start = room(longestNumber);
    used_ += static_cast<std::size_t>(writeFiniteNumber(start, number) - start);
    return *this;
}

JsonText& JsonText::value(std::int64_t number)
{
    separate();
    constexpr std::size_t longest = 24;
    char* start = room(longest);
    used_ += static_cast<std::size_t>(std::to_chars(start, start + longest, number).ptr - start);
    return *this;
}

JsonText& JsonText::value(bool flag)
{
    separate();
    put(flag ? "true" : "false");
    return *this;
}

JsonText& JsonText::null()
{
    separate();
    put("null");
    return *this;
}

namespace {

// The text that `write` writes, with room for `size` bytes made first.
template <class Write>
std::string writtenText(std::size_t size, Write write)
{
    std::string out;
    out.reserve(size);
    {
        JsonText text(out);
        write(text);
    }
    return out;
}

} // namespace

namespace {

// The room a sensor's stored text takes when none of its texts needs an escape: its members'
// names and punctuation with the separator, its texts and its id's digits. A poll's writes
// hold these texts until they are written; room to spare would be a few MB at 10,000 units.
constexpr std::string_view sensorFrame =
    R"({"configuration":"","id":,"name":"","sequenceNumber":"","type":"","value":""},)";

std::size_t digitsOf(std::int64_t number)
{
    std::size_t digits = number < 0 ? 2 : 1;
    for (auto rest = number; rest <= -10 || rest >= 10; rest /= 10)
        ++digits;
    return digits;
}

std::size_t storedSensorBytes(const Sensor& sensor)
{
    return sensorFrame.size() + digitsOf(sensor.id) + sensor.configuration.size() + sensor.name.size() +
           sensor.sequenceNumber.size() + sensor.type.size() + sensor.value.size();
}

// Whether the text goes into a JSON string as it is.
bool needsNoEscape(std::string_view text)
{
    bool plain = true;
    for (char c : text)
        plain &= !mustEscape[static_cast<unsigned char>(c)];
    return plain;
}

// Puts pieces one after another into room made for them beforehand.
class Cursor {
public:
    explicit Cursor(char* at) : at_(at) {}
    template <std::size_t size>
    Cursor& operator<<(const char (&literal)[size])
    {
        std::memcpy(at_, literal, size - 1);
        at_ += size - 1;
        return *this;
    }
    Cursor& operator<<(std::string_view text)
    {
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
        return *this;
    }
    Cursor& operator<<(std::int64_t number)
    {
        at_ = std::to_chars(at_, at_ + 24, number).ptr;
        return *this;
    }
    // A number as the JSON writer writes it, null when it is none or not finite.
    Cursor& operator<<(const std::optional<double>& number)
    {
        if (number && std::isfinite(*number))
            at_ = writeFiniteNumber(at_, *number);
        else
            *this << "null";
        return *this;
    }
    char* at() const { return at_; }

private:
    char* at_;
};

// A JSON array of the items, each written by `put`.
template <class Item, class Put>
void putList(Cursor& text, const std::vector<Item>& items, Put put)
{
    text << "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0)
            text << ",";
        put(items[i]);
    }
    text << "]";
}

} // namespace

std::string storedPositionText(const Position& position)
{
    // A position is numbers only, never escaped: its text is put together on the stack, where
    // the longest one fits, and copied at its exact size.
    std::array<char, 512> room;
    Cursor text(room.data());
    text << R"({"altitude":)" << std::optional(position.altitude) << R"(,"course":)" << position.course
         << R"(,"flags":)";
    if (position.flags)
        text << storedUnsigned(*position.flags);
    else
        text << "null";
    text << R"(,"latitude":)" << std::optional(position.latitude) << R"(,"longitude":)"
         << std::optional(position.longitude) << R"(,"positionChangeTime":)" << position.time
         << R"(,"satellitesCount":)" << position.satellitesCount << R"(,"speed":)" << position.speed << "}";
    return std::string(room.data(), text.at());
}

std::string storedSensorsText(const std::vector<Sensor>& sensors)
{
    std::size_t bytes = 2;
    bool plain = true;
    for (const auto& sensor : sensors) {
        bytes += storedSensorBytes(sensor);
        plain = plain && needsNoEscape(sensor.configuration) && needsNoEscape(sensor.name) &&
                needsNoEscape(sensor.sequenceNumber) && needsNoEscape(sensor.type) && needsNoEscape(sensor.value);
    }
    // Nearly every poll's sensors need no escape: their text is put together piece by piece in
    // room of its exact size, which takes a fraction of the writer's member-by-member work.
    if (plain) {
        std::string out(bytes - (sensors.empty() ? 0 : 1), '\0');
        Cursor text(out.data());
        putList(text, sensors, [&](const Sensor& sensor) {
            text << R"({"configuration":")" << sensor.configuration << R"(","id":)" << sensor.id << R"(,"name":")"
                 << sensor.name << R"(","sequenceNumber":")" << sensor.sequenceNumber << R"(","type":")" << sensor.type
                 << R"(","value":")" << sensor.value << R"("})";
        });
        return out;
    }
    return writtenText(bytes, [&](JsonText& text) {
        text.beginArray();
        for (const auto& sensor : sensors) {
            text.beginObject()
                .key("configuration")
                .value(sensor.configuration)
                .key("id")
                .value(sensor.id)
                .key("name")
                .value(sensor.name)
                .key("sequenceNumber")
                .value(sensor.sequenceNumber)
                .key("type")
                .value(sensor.type)
                .key("value")
                .value(sensor.value)
                .endObject();
        }
        text.endArray();
    });
}

std::string storedMessageParamsText(const std::vector<MessageParam>& params)
{
    // The same for parameters whose texts need no escape; their numbers' lengths are known once
    // written, so that the text is put together on the stack and then copied at its exact size.
    constexpr std::string_view frame = R"({"name":"","time":,"value":""},)";
    std::size_t most = 2;
    bool plain = true;
    for (const auto& param : params) {
        most += frame.size() + longestNumber + param.name.size() + (param.value ? param.value->size() : 0);
        plain = plain && needsNoEscape(param.name) && (!param.value || needsNoEscape(*param.value));
    }
    std::array<char, 4096> room;
    if (plain && most <= room.size()) {
        Cursor text(room.data());
        putList(text, params, [&](const MessageParam& param) {
            text << R"({"name":")" << param.name << R"(","time":)" << param.time << R"(,"value":)";
            if (param.value)
                text << "\"" << *param.value << "\"}";
            else
                text << "null}";
        });
        return std::string(room.data(), text.at());
    }
    return writtenText(params.size() * 64 + 2, [&](JsonText& text) {
        text.beginArray();
        for (const auto& param : params)
            text.beginObject()
                .key("name")
                .value(param.name)
                .key("time")
                .value(param.time)
                .key("value")
                .value(param.value)
                .endObject();
        text.endArray();
    });
}

std::string storedCounterPatchText(const Counter& counter)
{
    return writtenText(0, [&](JsonText& text) {
        text.beginObject();
        if (counter.engineHours)
            text.key("engineHours").value(*counter.engineHours);
        if (counter.gprsTrafficKBs)
            text.key("gprsTrafficKBs").value(*counter.gprsTrafficKBs);
        if (counter.distance)
            text.key("mileage").value(*counter.distance);
        text.endObject();
    });
}

namespace {

// A member of a flat object: its name's text with the quotes and its value's text, both as written.
struct FlatMember {
    std::string_view name;
    std::string_view value;
};

class FlatObjectReader {
public:
    explicit FlatObjectReader(std::string_view text) : text_(text) {}

    // The members in their order; none when the text is not a flat object as a whole.
    std::optional<std::vector<FlatMember>> members()
    {
        std::vector<FlatMember> members;
        // Room for a poll's counters, which would otherwise take several growths each time.
        members.reserve(4);
        skipSpace();
        if (!take('{'))
            return std::nullopt;
        skipSpace();
        if (!take('}')) {
            do {
                skipSpace();
                auto name = string();
                skipSpace();
                if (!name || !take(':'))
                    return std::nullopt;
                skipSpace();
                auto value = scalar();
                if (!value)
                    return std::nullopt;
                members.push_back({*name, *value});
                skipSpace();
            } while (take(','));
            if (!take('}'))
                return std::nullopt;
        }
        skipSpace();
        if (at_ != text_.size())
            return std::nullopt;
        return members;
    }

private:
    bool take(char c)
    {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    void skipSpace()
    {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    // A string with its quotes; escapes are checked, not read.
    std::optional<std::string_view> string()
    {
        const std::size_t start = at_;
        if (!take('"'))
            return std::nullopt;
        while (at_ < text_.size()) {
            const unsigned char c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"')
                return text_.substr(start, at_ - start);
            if (c < 0x20)
                return std::nullopt;
            if (c == '\\') {
                if (at_ >= text_.size())
                    return std::nullopt;
                const char escape = text_[at_++];
                if (escape == 'u') {
                    for (int i = 0; i < 4; ++i, ++at_)
                        if (at_ >= text_.size() || !std::isxdigit(static_cast<unsigned char>(text_[at_])))
                            return std::nullopt;
                } else if (std::strchr("\"\\/bfnrt", escape) == nullptr || escape == 0) {
                    return std::nullopt;
                }
            }
        }
        return std::nullopt;
    }
    std::optional<std::string_view> scalar()
    {
        const std::size_t start = at_;
        if (at_ >= text_.size())
            return std::nullopt;
        const char c = text_[at_];
        if (c == '"')
            return string();
        for (std::string_view word : {"true", "false", "null"})
            if (text_.substr(at_, word.size()) == word) {
                at_ += word.size();
                return text_.substr(start, word.size());
            }
        const char* begin = text_.data() + at_;
        const char* stop = json::detail::numberEnd(begin, text_.data() + text_.size());
        if (!stop)
            return std::nullopt;
        at_ += static_cast<std::size_t>(stop - begin);
        return text_.substr(start, at_ - start);
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

bool hasDuplicateNames(const std::vector<FlatMember>& members)
{
    for (std::size_t i = 0; i < members.size(); ++i)
        for (std::size_t j = i + 1; j < members.size(); ++j)
            if (members[i].name == members[j].name)
                return true;
    return false;
}

} // namespace

std::optional<std::string> patchedFlatObject(std::string_view target, std::string_view patch)
{
    auto stored = FlatObjectReader(target).members();
    auto changes = FlatObjectReader(patch).members();
    // Names with escapes may name one member in two ways; they are left to the general patch.
    auto plain = [](const std::vector<FlatMember>& members) {
        return std::none_of(members.begin(), members.end(),
                            [](const FlatMember& member) { return member.name.find('\\') != std::string_view::npos; });
    };
    if (!stored || !changes || !plain(*stored) || !plain(*changes) || hasDuplicateNames(*stored) ||
        hasDuplicateNames(*changes))
        return std::nullopt;
    std::vector<FlatMember> merged = std::move(*stored);
    for (const auto& change : *changes) {
        auto found = std::find_if(merged.begin(), merged.end(),
                                  [&](const FlatMember& member) { return member.name == change.name; });
        if (change.value == "null") {
            if (found != merged.end())
                merged.erase(found);
        } else if (found != merged.end()) {
            found->value = change.value;
        } else {
            merged.push_back(change);
        }
    }
    std::string out;
    out.reserve(target.size() + patch.size());
    out += '{';
    for (const auto& member : merged) {
        if (out.size() > 1)
            out += ',';
        out += member.name;
        out += ':';
        out += member.value;
    }
    out += '}';
    return out;
}

} // namespace fleet
