/*
 * Converts the parts of items to JSON values for the store and back. Reading goes through small
 * helpers overloaded for a parsed tree and for a flat record, so that one template, such as
 * positionOf, serves both sources. Positions, sensors and message parameters are read from text in
 * two tries: first a strict scanner of the writers' exact layout, then the flat reader, which
 * starts again from the beginning of the text; counters go directly to the flat reader. An empty
 * optional from these tells the caller that no form fitted.
 */
#include "Storage/RlmChildren.hpp"

#include "Base/JsonFlat.hpp"
#include "Storage/StoredRecord.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace fleet {
namespace {

// A member that gives no text reads as empty; where the two must be told apart, optionalText is
// used instead.
std::string text(const Json& stored, std::string_view key)
{
    return json::read(stored, key, json::text).value_or("");
}

std::int64_t integer(const Json& stored, std::string_view key)
{
    return json::read(stored, key, json::int64).value_or(0);
}

double number(const Json& stored, std::string_view key)
{
    return json::read(stored, key, json::number).value_or(0);
}

// The store holds these as signed integers, so the value has to pass through unsignedValue: a
// number with all 64 bits set is stored as -1.
std::optional<std::uint64_t> unsignedMember(const Json& stored, std::string_view key)
{
    const Json* value = json::member(stored, key);
    return value ? unsignedValue(*value) : std::nullopt;
}

// The same readers over a part read straight from its text: each member reads as the same
// value of a tree would.
std::string text(const json::FlatRecord& stored, std::string_view key)
{
    const std::string* value = stored.text(key);
    return value ? *value : std::string();
}

// The reader is given a Json made from the flat value, so the conversion rules of a type stay in
// one place for both sources. Json() in the return type names the reader's result type and is not
// evaluated.
template <class Reader>
auto read(const json::FlatRecord& stored, std::string_view key, Reader reader) -> decltype(reader(Json()))
{
    const json::FlatRecord::Value* value = stored.find(key);
    if (!value)
        return std::nullopt;
    return reader(value->json());
}

std::optional<std::string> optionalText(const json::FlatRecord& stored, std::string_view key)
{
    if (const std::string* value = stored.text(key))
        return *value;
    return std::nullopt;
}

std::optional<std::string> optionalText(const Json& stored, std::string_view key)
{
    return json::read(stored, key, json::text);
}

// Gives json::read the same shape as the flat overload, since the templates below call read()
// without knowing which source they have.
template <class Reader>
auto read(const Json& stored, std::string_view key, Reader reader) -> decltype(reader(stored))
{
    return json::read(stored, key, reader);
}

std::int64_t integer(const json::FlatRecord& stored, std::string_view key)
{
    return read(stored, key, json::int64).value_or(0);
}

double number(const json::FlatRecord& stored, std::string_view key)
{
    return read(stored, key, json::number).value_or(0);
}

std::optional<std::uint64_t> unsignedMember(const json::FlatRecord& stored, std::string_view key)
{
    return read(stored, key, unsignedValue);
}

// The values are matched to Position by place, not by name, so their order must follow its
// declaration: latitude and longitude both arrive as doubles, and a swap would still compile. The
// time stays optional, while the coordinates fall back to 0.
template <class Stored>
Position positionOf(const Stored& stored)
{
    return {read(stored, "positionChangeTime", json::number),
            number(stored, "latitude"),
            number(stored, "longitude"),
            number(stored, "altitude"),
            integer(stored, "speed"),
            integer(stored, "course"),
            integer(stored, "satellitesCount"),
            unsignedMember(stored, "flags")};
}

template <class Stored>
Counter counterOf(const Stored& stored)
{
    return {read(stored, "mileage", json::number), read(stored, "engineHours", json::number),
            read(stored, "gprsTrafficKBs", json::number)};
}

// Configuration comes before value here, although RlmSensor::init writes value first; both are
// texts, so the compiler would not notice an exchange.
template <class Stored>
Sensor sensorOf(const Stored& stored)
{
    return {text(stored, "sequenceNumber"), integer(stored, "id"),         text(stored, "name"),
            text(stored, "type"),           text(stored, "configuration"), text(stored, "value")};
}

template <class Stored>
MessageParam paramOf(const Stored& stored)
{
    return {text(stored, "name"), optionalText(stored, "value"), read(stored, "time", json::number)};
}

// A reader of the very text that the store's writers give a list of parts: members in name
// order, no spaces, texts without escapes. It gives up at anything else, which the general
// readers then take, so that what it reads is what they would.
class WrittenText {
public:
    explicit WrittenText(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    // Needed besides a matching last brace or bracket: without it, a text with something after its
    // end would be accepted.
    bool done() const { return p_ == end_; }
    // Moves on only when the whole word matches, so callers can try one word after another from
    // the same place, as with "null" and then a number. The length is compared first so that
    // memcmp stays inside the text.
    bool literal(std::string_view word)
    {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0)
            return false;
        p_ += word.size();
        return true;
    }
    // A text's characters up to its closing quote, its opening quote read.
    bool text(std::string& out)
    {
        const char* start = p_;
        while (p_ != end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                // With no escapes to undo, the bytes between the quotes are the value itself and
                // can be copied in one go.
                out.assign(start, p_);
                ++p_;
                return true;
            }
            // An escape would need decoding, and JSON allows no raw control character inside a
            // string, so both are left to the general readers.
            if (c == '\\' || c < 0x20)
                return false;
            if (c < 0x80) {
                ++p_;
                continue;
            }
            // A multi-byte character is stepped over whole; a length of 0 means that the bytes
            // here were not accepted as one, and the scan gives up.
            const std::size_t length = json::detail::utf8Length(reinterpret_cast<const unsigned char*>(p_),
                                                                reinterpret_cast<const unsigned char*>(end_));
            if (length == 0)
                return false;
            p_ += length;
        }
        return false;
    }
    bool quotedText(std::string& out) { return literal("\"") && text(out); }
    bool optionalText(std::optional<std::string>& out)
    {
        if (literal("null")) {
            out.reset();
            return true;
        }
        // emplace() makes the optional hold a value before the read is known to succeed, so after
        // a false return its content means nothing.
        return quotedText(out.emplace());
    }
    // A JSON number that is an integer: an int64 as the tree holds it; anything else gives up.
    bool integer(std::int64_t& out)
    {
        std::string_view token;
        // from_chars reports a number beyond int64, such as 9223372036854775808, as an error. The
        // scanner has passed the token by then and does not go back, so a failed read ends the
        // whole attempt.
        return numberToken(token) && isIntegral(token) &&
               std::from_chars(token.data(), token.data() + token.size(), out).ec == std::errc();
    }
    bool optionalInteger(std::optional<std::int64_t>& out)
    {
        if (literal("null")) {
            out.reset();
            return true;
        }
        return integer(out.emplace());
    }
    // Any number, or null, as `json::number` reads its value.
    bool optionalNumber(std::optional<double>& out)
    {
        if (literal("null")) {
            out.reset();
            return true;
        }
        std::string_view token;
        if (!numberToken(token))
            return false;
        const char* last = token.data() + token.size();
        if (isIntegral(token)) {
            std::int64_t value = 0;
            if (std::from_chars(token.data(), last, value).ec != std::errc())
                return false;
            // Converting through json::number gives an integer token the same double as the tree
            // reading, above 2^53 too, where rounding sets in.
            out = json::number(Json(value));
            return true;
        }
        // A whole number that the writer gave a fraction of zeros (times are) is that integer:
        // below 2^53 every integer is a double exactly. Zero keeps its sign only in the
        // general reading.
        if (auto whole = wholeWithZeroFraction(token); whole && *whole != 0) {
            out = static_cast<double>(*whole);
            return true;
        }
        double value = 0;
        auto [end, error] = std::from_chars(token.data(), last, value);
        // Refuses a token read in part and one outside the range of a double, such as 1e999.
        if (error != std::errc() || end != last || !std::isfinite(value))
            return false;
        out = value;
        return true;
    }

private:
    // The exponent letters count as well: "1e3" has no dot, yet it is not read as an integer.
    static bool isIntegral(std::string_view token) { return token.find_first_of(".eE") == std::string_view::npos; }
    // The integer of a number token such as "1700000000.0", of at most 15 digits; none for any other.
    static std::optional<std::int64_t> wholeWithZeroFraction(std::string_view token)
    {
        // For "-12.00" the dot is at 3 and the sign is taken off, which leaves 2 digits. Without a
        // dot the subtraction works on npos and means nothing, so the npos test has to stand
        // first. An exponent is refused too: in "1.0e3" the "e" is a character other than '0'
        // after the dot. Fifteen digits stay below 10^15, well under 2^53 (about 9.007 * 10^15).
        const std::size_t dot = token.find('.');
        const std::size_t digits = dot - (token.front() == '-' ? 1 : 0);
        if (dot == std::string_view::npos || digits > 15 ||
            token.find_first_not_of('0', dot + 1) != std::string_view::npos)
            return std::nullopt;
        std::int64_t whole = 0;
        if (std::from_chars(token.data(), token.data() + dot, whole).ec != std::errc())
            return std::nullopt;
        return whole;
    }
    // The characters of a number as JSON writes it.
    bool numberToken(std::string_view& token)
    {
        const char* stop = json::detail::numberEnd(p_, end_);
        if (!stop)
            return false;
        token = std::string_view(p_, static_cast<std::size_t>(stop - p_));
        p_ = stop;
        return true;
    }

    // The next unread character. Both pointers lead into the caller's text, which has to outlive
    // the scanner.
    const char* p_;
    const char* end_;
};

// A list of parts in the written form, each read by `read(text, part)`.
template <class T, class Read>
std::optional<std::vector<T>> writtenList(std::string_view stored, Read read, std::size_t expected)
{
    WrittenText text(stored);
    std::vector<T> values;
    values.reserve(expected);
    if (!text.literal("["))
        return std::nullopt;
    // The empty list is settled before the loop, which expects a part right after "[" and after
    // each comma; for the same reason a list with a trailing comma is refused.
    if (text.literal("]"))
        return text.done() ? std::optional(std::move(values)) : std::nullopt;
    while (true) {
        // The part is filled in place at the end of the vector; on failure a half-read one is
        // dropped together with the whole vector.
        if (!read(text, values.emplace_back()))
            return std::nullopt;
        if (text.literal(","))
            continue;
        if (text.literal("]") && text.done())
            return values;
        return std::nullopt;
    }
}

// The literals must match the text of what RlmPosition::init builds, with the members in name
// order. A member added there needs its place here, or this path stops matching and positions go
// to the flat reader instead. The chain stops at the first mismatch and may leave the position
// partly filled, so it is to be used only after a true return.
bool writtenPosition(WrittenText& text, Position& position)
{
    std::optional<double> altitude, latitude, longitude;
    std::optional<std::int64_t> flags;
    const bool read = text.literal("{\"altitude\":") && text.optionalNumber(altitude) && text.literal(",\"course\":") &&
                      text.integer(position.course) && text.literal(",\"flags\":") && text.optionalInteger(flags) &&
                      text.literal(",\"latitude\":") && text.optionalNumber(latitude) &&
                      text.literal(",\"longitude\":") && text.optionalNumber(longitude) &&
                      text.literal(",\"positionChangeTime\":") && text.optionalNumber(position.time) &&
                      text.literal(",\"satellitesCount\":") && text.integer(position.satellitesCount) &&
                      text.literal(",\"speed\":") && text.integer(position.speed) && text.literal("}") && text.done();
    // Null coordinates become 0, the same fallback that number() gives in the general reading.
    position.altitude = altitude.value_or(0);
    position.latitude = latitude.value_or(0);
    position.longitude = longitude.value_or(0);
    // The signed value is wrapped in a Json again so that unsignedValue restores the bits just as
    // it does for a tree; null leaves the flags as they were.
    if (flags)
        position.flags = unsignedValue(Json(*flags));
    return read;
}

// Stops at the closing brace without asking for done(), because writtenList still has a comma or
// bracket to read. A null in any of these members makes the scan give up.
bool writtenSensor(WrittenText& text, Sensor& sensor)
{
    return text.literal("{\"configuration\":") && text.quotedText(sensor.configuration) && text.literal(",\"id\":") &&
           text.integer(sensor.id) && text.literal(",\"name\":") && text.quotedText(sensor.name) &&
           text.literal(",\"sequenceNumber\":") && text.quotedText(sensor.sequenceNumber) &&
           text.literal(",\"type\":") && text.quotedText(sensor.type) && text.literal(",\"value\":") &&
           text.quotedText(sensor.value) && text.literal("}");
}

// Time and value may be null here, unlike the name, to match the two optional fields that
// RlmMessageParam::init writes.
bool writtenParam(WrittenText& text, MessageParam& param)
{
    return text.literal("{\"name\":") && text.quotedText(param.name) && text.literal(",\"time\":") &&
           text.optionalNumber(param.time) && text.literal(",\"value\":") && text.optionalText(param.value) &&
           text.literal("}");
}

// Parts are converted as the reader hands out its records. When it reports failure, those already
// gathered are dropped, so the caller gets a whole list or none.
template <class Convert>
auto flatList(std::string_view text, Convert convert)
    -> std::optional<std::vector<decltype(convert(std::declval<const json::FlatRecord&>()))>>
{
    std::vector<decltype(convert(std::declval<const json::FlatRecord&>()))> values;
    if (!json::readFlatList(text, [&](const json::FlatRecord& record) {
            values.push_back(convert(record));
            return true;
        }))
        return std::nullopt;
    return values;
}

template <class Convert>
auto flatObject(std::string_view text, Convert convert)
    -> std::optional<decltype(convert(std::declval<const json::FlatRecord&>()))>
{
    std::optional<decltype(convert(std::declval<const json::FlatRecord&>()))> value;
    if (!json::readFlatObject(text, [&](const json::FlatRecord& record) {
            value = convert(record);
            return true;
        }))
        return std::nullopt;
    return value;
}

} // namespace

Json RlmItemImage::init(const ItemImage& image)
{
    return {{"uri", storedOptional(image.uri)}, {"ugi", storedOptional(image.ugi)}};
}

ItemImage RlmItemImage::toImage(const Json& stored)
{
    return {json::read(stored, "uri", json::text), json::read(stored, "ugi", json::int64)};
}

Json RlmPosition::init(const Position& position)
{
    std::optional<std::int64_t> flags;
    // Absent flags stay absent instead of turning into 0, so the two can be told apart when read
    // back.
    if (position.flags)
        flags = storedUnsigned(*position.flags);
    return {{"positionChangeTime", storedOptional(position.time)},
            {"latitude", position.latitude},
            {"longitude", position.longitude},
            {"altitude", position.altitude},
            {"speed", position.speed},
            {"course", position.course},
            {"satellitesCount", position.satellitesCount},
            {"flags", storedOptional(flags)}};
}

Position RlmPosition::toPosition(const Json& stored)
{
    return positionOf(stored);
}

std::optional<Position> RlmPosition::read(std::string_view text)
{
    WrittenText written(text);
    // The position lives only within this if, so a partly filled one cannot reach the flat reading
    // below.
    if (Position position; writtenPosition(written, position))
        return position;
    return flatObject(text, positionOf<json::FlatRecord>);
}

Json RlmCounter::init(const Counter& counter)
{
    return {{"mileage", storedOptional(counter.distance)},
            {"engineHours", storedOptional(counter.engineHours)},
            {"gprsTrafficKBs", storedOptional(counter.gprsTrafficKBs)}};
}

Counter RlmCounter::toCounter(const Json& stored)
{
    return counterOf(stored);
}

std::optional<Counter> RlmCounter::read(std::string_view text)
{
    return flatObject(text, counterOf<json::FlatRecord>);
}

Json RlmSensor::init(const Sensor& sensor)
{
    return {{"sequenceNumber", sensor.sequenceNumber},
            {"id", sensor.id},
            {"name", sensor.name},
            {"type", sensor.type},
            {"value", sensor.value},
            {"configuration", sensor.configuration}};
}

Sensor RlmSensor::toSensor(const Json& stored)
{
    return sensorOf(stored);
}

std::optional<std::vector<Sensor>> RlmSensor::readList(std::string_view text, std::size_t expected)
{
    // An empty stored list counts as read: the optional then holds an empty vector and tests true,
    // so the flat reader is not tried.
    if (auto written = writtenList<Sensor>(text, writtenSensor, expected))
        return written;
    return flatList(text, sensorOf<json::FlatRecord>);
}

Json RlmMessageParam::init(const MessageParam& param)
{
    return {{"name", param.name}, {"value", storedOptional(param.value)}, {"time", storedOptional(param.time)}};
}

MessageParam RlmMessageParam::toParam(const Json& stored)
{
    return paramOf(stored);
}

std::optional<std::vector<MessageParam>> RlmMessageParam::readList(std::string_view text, std::size_t expected)
{
    if (auto written = writtenList<MessageParam>(text, writtenParam, expected))
        return written;
    return flatList(text, paramOf<json::FlatRecord>);
}

Json RlmVPProp::init(const VPProp& prop)
{
    return {{"name", prop.name}, {"value", prop.value}};
}

VPProp RlmVPProp::toProp(const Json& stored)
{
    return {text(stored, "name"), integer(stored, "value")};
}

Json RlmCommand::init(const Command& command)
{
    return {{"name", command.name},
            {"accessLevel", storedUnsigned(command.accessLevel)},
            {"linkType", command.linkType},
            {"commandType", command.commandType},
            {"params", command.params}};
}

Command RlmCommand::toCommand(const Json& stored)
{
    return {text(stored, "name"), unsignedMember(stored, "accessLevel").value_or(0), text(stored, "linkType"),
            text(stored, "commandType"), text(stored, "params")};
}

Json RlmCustomField::init(const CustomField& field)
{
    return {{"name", field.name}, {"value", field.value}};
}

CustomField RlmCustomField::toField(const Json& stored)
{
    return {text(stored, "name"), text(stored, "value")};
}

Json RlmDriver::init(const Driver& driver)
{
    return {{"id", driver.id}, {"name", driver.name}, {"phone", driver.phone}};
}

// Driver takes the phone before the name, the reverse of the order in init above. All three are
// texts, so a mix-up would compile and quietly exchange the two.
Driver RlmDriver::toDriver(const Json& stored)
{
    return {text(stored, "id"), text(stored, "phone"), text(stored, "name")};
}

Json RlmTrailer::init(const Trailer& trailer)
{
    return {{"id", trailer.id}, {"name", trailer.name}};
}

Trailer RlmTrailer::toTrailer(const Json& stored)
{
    return {text(stored, "id"), text(stored, "name")};
}

Json RlmTrip::init(const Trip& trip)
{
    std::optional<std::int64_t> distance;
    // Unlike flags, a distance is not stored bit for bit: a huge one would turn negative, and
    // toTrip reads a negative distance as none.
    if (trip.distance)
        distance = storedAccessRights(*trip.distance);
    return {{"unitId", trip.unitId},
            {"state", static_cast<int>(trip.state)},
            {"maxSpeed", trip.maxSpeed},
            {"timeFrom", storedOptional(trip.timeFrom)},
            {"timeTo", storedOptional(trip.timeTo)},
            {"fromX", storedOptional(trip.fromX)},
            {"fromY", storedOptional(trip.fromY)},
            {"toX", storedOptional(trip.toX)},
            {"toY", storedOptional(trip.toY)},
            {"distance", storedOptional(distance)},
            {"formatDistance", storedOptional(trip.formatDistance)},
            {"formatAvgSpeed", storedOptional(trip.formatAvgSpeed)}};
}

Trip RlmTrip::toTrip(const Json& stored)
{
    Trip trip;
    trip.unitId = integer(stored, "unitId");
    auto state = integer(stored, "state");
    // The range is checked before the cast so that a stored 7 or -1 gives `stop` and not a value
    // outside the cases. A new case needs the upper bound raised. A missing state reads as 0 and
    // passes the check.
    trip.state = state >= 0 && state <= 2 ? static_cast<TripState>(state) : TripState::stop;
    trip.maxSpeed = integer(stored, "maxSpeed");
    trip.timeFrom = json::read(stored, "timeFrom", json::int64);
    trip.timeTo = json::read(stored, "timeTo", json::int64);
    trip.fromX = json::read(stored, "fromX", json::number);
    trip.fromY = json::read(stored, "fromY", json::number);
    trip.toX = json::read(stored, "toX", json::number);
    trip.toY = json::read(stored, "toY", json::number);
    if (auto distance = json::read(stored, "distance", json::int64); distance && *distance >= 0)
        trip.distance = static_cast<std::uint64_t>(*distance);
    trip.formatDistance = json::read(stored, "formatDistance", json::text);
    trip.formatAvgSpeed = json::read(stored, "formatAvgSpeed", json::text);
    return trip;
}

Json RlmKeyValue::init(const std::string& key, const Json& value)
{
    // The value starts as null, so when the dump below throws, the entry still has its key and
    // just lacks a text.
    Json stored{{"key", key}, {"value", nullptr}};
    try {
        // For key "a" and value 5 the text is {"a":5}. Having the key inside the text lets merge
        // tell an entry that sets a value from one that removes it, such as {}.
        stored["value"] = Json{{key, value}}.dump();
    } catch (const Json::exception&) {
        // A value that is no JSON text (invalid UTF-8, raw bytes) is kept without one.
    }
    return stored;
}

void RlmKeyValue::merge(const Json& stored, Json& target)
{
    auto text = json::read(stored, "value", json::text);
    auto object = text ? json::parse(*text) : std::nullopt;
    // These checks come before the target is touched, so a value that is null, no text or not the
    // JSON of an object changes nothing.
    if (!object || !object->is_object())
        return;
    std::string key = json::read(stored, "key", json::text).value_or("");
    // Members can be set only on an object, so a target of another kind is replaced and its former
    // value lost.
    if (!target.is_object())
        target = Json::object();
    if (const Json* value = json::member(*object, key))
        target[key] = *value;
    else
        target.erase(key);
}

// Anything but an object gives an empty list. A member whose value could not be written still gets
// an entry, which object() later passes over, so that member is missing after a round trip.
Json RlmKeyValue::list(const Json& object)
{
    Json list = Json::array();
    if (object.is_object())
        for (const auto& [key, value] : object.items())
            list.push_back(init(key, value));
    return list;
}

// Entries are applied in turn, so the last one for a repeated key wins: under key "a", {"a":1} and
// then {"a":2} leaves 2, and a further {} removes the member again.
Json RlmKeyValue::object(const Json& list)
{
    Json object = Json::object();
    if (list.is_array())
        for (const Json& stored : list)
            merge(stored, object);
    return object;
}

} // namespace fleet
