#include "Storage/StoredText.hpp"

#include "Storage/StoredRecord.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace fleet {

void JsonText::separate()
{
    if (!first_)
        out_ += ',';
    first_ = false;
}

JsonText& JsonText::beginObject()
{
    separate();
    out_ += '{';
    first_ = true;
    return *this;
}

JsonText& JsonText::endObject()
{
    out_ += '}';
    first_ = false;
    return *this;
}

JsonText& JsonText::beginArray()
{
    separate();
    out_ += '[';
    first_ = true;
    return *this;
}

JsonText& JsonText::endArray()
{
    out_ += ']';
    first_ = false;
    return *this;
}

JsonText& JsonText::key(std::string_view name)
{
    if (!quoted(name, ':'))
        out_ += ':';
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
    // Nearly every text (and every member name) needs no escape: it is written with one
    // copy, its separator, quotes and `after` with it, rather than byte by byte.
    for (char c : text)
        if (mustEscape[static_cast<unsigned char>(c)]) {
            escaped(text);
            return false;
        }
    const bool comma = !first_;
    first_ = false;
    const std::size_t start = out_.size();
    out_.resize(start + comma + text.size() + 2 + (after != 0));
    char* at = out_.data() + start;
    if (comma)
        *at++ = ',';
    *at++ = '"';
    std::memcpy(at, text.data(), text.size());
    at += text.size();
    *at++ = '"';
    if (after != 0)
        *at = after;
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
    out_ += '"';
    // The escapes of the JSON library's writer: texts here come from parsed JSON and are
    // valid UTF-8, which is written as it is.
    static constexpr char hex[] = "0123456789abcdef";
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20)
            continue;
        out_.append(text.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
        case '"':
            out_ += "\\\"";
            break;
        case '\\':
            out_ += "\\\\";
            break;
        case '\b':
            out_ += "\\b";
            break;
        case '\f':
            out_ += "\\f";
            break;
        case '\n':
            out_ += "\\n";
            break;
        case '\r':
            out_ += "\\r";
            break;
        case '\t':
            out_ += "\\t";
            break;
        default:
            out_ += "\\u00";
            out_ += hex[(static_cast<unsigned char>(c) >> 4) & 0xf];
            out_ += hex[static_cast<unsigned char>(c) & 0xf];
        }
    }
    out_.append(text.data() + plain, text.size() - plain);
    out_ += '"';
}

JsonText& JsonText::value(double number)
{
    separate();
    if (!std::isfinite(number)) {
        out_ += "null";
        return *this;
    }
    std::array<char, 64> buffer{};
    char* end = nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
    out_.append(buffer.data(), end);
    return *this;
}

JsonText& JsonText::value(std::int64_t number)
{
    separate();
    std::array<char, 24> buffer{};
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
    out_.append(buffer.data(), result.ptr);
    return *this;
}

JsonText& JsonText::value(bool flag)
{
    separate();
    out_ += flag ? "true" : "false";
    return *this;
}

JsonText& JsonText::null()
{
    separate();
    out_ += "null";
    return *this;
}

std::string storedPositionText(const Position& position)
{
    std::string out;
    out.reserve(192);
    JsonText text(out);
    std::optional<std::int64_t> flags;
    if (position.flags)
        flags = storedUnsigned(*position.flags);
    text.beginObject()
        .key("altitude")
        .value(position.altitude)
        .key("course")
        .value(position.course)
        .key("flags")
        .value(flags)
        .key("latitude")
        .value(position.latitude)
        .key("longitude")
        .value(position.longitude)
        .key("positionChangeTime")
        .value(position.time)
        .key("satellitesCount")
        .value(position.satellitesCount)
        .key("speed")
        .value(position.speed)
        .endObject();
    return out;
}

std::string storedSensorsText(const std::vector<Sensor>& sensors)
{
    std::string out;
    out.reserve(sensors.size() * 128 + 2);
    JsonText text(out);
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
    return out;
}

std::string storedMessageParamsText(const std::vector<MessageParam>& params)
{
    std::string out;
    out.reserve(params.size() * 64 + 2);
    JsonText text(out);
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
    return out;
}

std::string storedCounterPatchText(const Counter& counter)
{
    std::string out;
    JsonText text(out);
    text.beginObject();
    if (counter.engineHours)
        text.key("engineHours").value(*counter.engineHours);
    if (counter.gprsTrafficKBs)
        text.key("gprsTrafficKBs").value(*counter.gprsTrafficKBs);
    if (counter.distance)
        text.key("mileage").value(*counter.distance);
    text.endObject();
    return out;
}

} // namespace fleet
