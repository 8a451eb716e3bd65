#include "EventPollReader.hpp"

#include "Base/JsonScan.hpp"
#include "Network/NetworkRequestPerformer.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace fleet {

namespace {

// The values of the named members of one object, as found; a later member of a name
// replaces the earlier one.
template <std::size_t N>
class Slots {
public:
    explicit Slots(const std::array<std::string_view, N>& names) : names_(names) {}

    void reset()
    {
        seen_ = {};
        at_ = N;
    }
    void key(std::string_view name)
    {
        at_ = N;
        for (std::size_t i = 0; i < N; ++i)
            if (same(name, names_[i])) {
                at_ = i;
                break;
            }
    }
    void value(Json value)
    {
        if (at_ == N)
            return;
        values_[at_] = std::move(value);
        seen_[at_] = true;
    }
    // The value of the member of that name, to be read in place; null for any other name.
    Json* at(std::string_view name)
    {
        key(name);
        if (at_ == N)
            return nullptr;
        seen_[at_] = true;
        return &values_[at_];
    }
    std::array<const Json*, N> members() const
    {
        std::array<const Json*, N> found{};
        for (std::size_t i = 0; i < N; ++i)
            if (seen_[i])
                found[i] = &values_[i];
        return found;
    }

private:
    // The names are a byte or two: compared in place, a library compare call costs more than
    // the comparison, for every member of every sensor and parameter.
    static bool same(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }

    const std::array<std::string_view, N>& names_;
    std::array<Json, N> values_;
    std::array<bool, N> seen_{};
    std::size_t at_ = N;
};

// The reply read in one pass with no reading events and no tree: the moving state of each
// event's data goes straight into its typed values, each member's value into a slot kept
// across objects, so that texts reuse their buffers; only the data's other members become
// values. The bytes are checked as the library's strict reader checks them, and what the
// quick reader's pieces do not convert themselves (a \u escape, a number past what they
// read) the library converts, token by token: the verdict is the library's for every reply.
class PollReader {
public:
    explicit PollReader(std::string_view bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    EventPollReading read()
    {
        // The library skips a byte order mark at the very start; a part of one is no JSON.
        if (p_ != end_ && static_cast<unsigned char>(*p_) == 0xEF) {
            if (end_ - p_ < 3 || static_cast<unsigned char>(p_[1]) != 0xBB || static_cast<unsigned char>(p_[2]) != 0xBF)
                return {};
            p_ += 3;
        }
        space();
        if (p_ == end_)
            return {};
        if (*p_ == '[') {
            // A list is JSON but no poll reply.
            EventPollReading reading;
            reading.isJson = skip(1) && atEnd();
            return reading;
        }
        // A lone number, text or null is no reply, whatever follows it.
        if (*p_ != '{')
            return {};
        EventPollReading reading;
        Json error, time;
        bool eventsList = false, allObjects = true;
        if (!reply(error, time, eventsList, allObjects, reading.events) || !atEnd())
            return {};
        reading.isJson = reading.isObject = true;
        if (auto code = json::int64(error)) {
            reading.serverCode = *code;
            reading.error = tolvarJsonError::fromCode(*code);
            reading.events.clear();
            return reading;
        }
        auto serverTime = json::number(time);
        if (!serverTime) {
            reading.error = ParsingError::unexpectedJson;
            reading.events.clear();
            return reading;
        }
        reading.timeServer = *serverTime;
        if (!eventsList || !allObjects) {
            reading.error = ParsingError::unexpectedJson;
            reading.events.clear();
        }
        return reading;
    }

private:
    void space()
    {
        while (p_ != end_ && json::detail::isSpace(*p_))
            ++p_;
    }
    // The end of the bytes after the reply. The library's reader takes a NUL byte there for the
    // end of its input and reads no further; the performer still refuses bytes past it that
    // nest deeper than a reply may, as it counts nesting over the whole body.
    bool atEnd()
    {
        space();
        if (p_ == end_)
            return true;
        return *p_ == '\0' && !json::nestsDeeperThan(std::string_view(p_, static_cast<std::size_t>(end_ - p_)),
                                                     NetworkRequestPerformer::maxReplyDepth);
    }
    bool peek(char c)
    {
        space();
        return p_ != end_ && *p_ == c;
    }
    bool open(char c)
    {
        if (!peek(c))
            return false;
        ++p_;
        return true;
    }
    // The end of a container right after it opened.
    bool close(char c) { return open(c); }
    // After a member or element: true when another follows; false at the container's end,
    // with `failed_` set when neither a comma nor the end is there.
    bool next(char end)
    {
        space();
        if (p_ != end_ && *p_ == ',') {
            ++p_;
            return true;
        }
        if (p_ != end_ && *p_ == end)
            ++p_;
        else
            failed_ = true;
        return false;
    }

    // The token of a string whose quick reading failed, from its opening quote to its closing
    // one, converted by the library, whose verdict on bytes that are no string stands.
    bool libraryString(const char* start, std::string& out)
    {
        const char* q = start + 1;
        while (q != end_ && *q != '"')
            q += *q == '\\' && q + 1 != end_ ? 2 : 1;
        if (q == end_)
            return false;
        p_ = q + 1;
        Json text = Json::parse(start, p_, nullptr, false);
        if (!text.is_string())
            return false;
        out = std::move(text.get_ref<std::string&>());
        return true;
    }
    bool string(std::string& out)
    {
        const char* start = p_;
        return json::detail::readString(p_, end_, out) || libraryString(start, out);
    }
    // A member's name into `key_`, and its colon.
    bool key()
    {
        if (!peek('"'))
            return false;
        const char* start = p_;
        if (!json::detail::readStringView(p_, end_, keyBuffer_, key_)) {
            if (!libraryString(start, keyBuffer_))
                return false;
            key_ = keyBuffer_;
        }
        return open(':');
    }
    bool number(Json& value)
    {
        const char* start = p_;
        const char* stop = json::detail::numberEnd(p_, end_);
        if (!stop)
            return false;
        p_ = stop;
        const auto number = json::detail::readNumber(start, stop);
        if (!number) {
            // A number no 64-bit integer or double read here holds: the library's to read, or
            // to refuse when no finite double holds it.
            value = Json::parse(start, stop, nullptr, false);
            return value.is_number();
        }
        switch (number->kind) {
        case json::detail::NumberValue::Kind::integer:
            value = number->integer;
            break;
        case json::detail::NumberValue::Kind::unsignedInteger:
            value = number->unsignedInteger;
            break;
        case json::detail::NumberValue::Kind::floating:
            value = number->floating;
            break;
        }
        return true;
    }
    bool literal(std::string_view word) { return json::detail::readLiteral(p_, end_, word); }
    // A value where a number or a text is read, into `slot` (dropped when null); a container
    // there, nested at `depth`, reads as neither, as null does.
    bool scalar(Json* slot, int depth)
    {
        space();
        if (p_ == end_)
            return false;
        Json dropped;
        Json& value = slot ? *slot : dropped;
        switch (*p_) {
        case '{':
        case '[':
            value = nullptr;
            return skip(depth);
        case '"':
            // A slot that holds a text already keeps its buffer.
            if (!value.is_string())
                value = std::string();
            return string(value.get_ref<std::string&>());
        case 't':
            value = true;
            return literal("true");
        case 'f':
            value = false;
            return literal("false");
        case 'n':
            value = nullptr;
            return literal("null");
        default:
            return number(value);
        }
    }
    // Any value, checked and passed over; `depth` is the depth of a container that opens there
    // (1 is the reply itself).
    bool skip(int depth)
    {
        space();
        if (p_ == end_)
            return false;
        const char c = *p_;
        if (c != '{' && c != '[')
            return scalar(nullptr, depth);
        if (depth > NetworkRequestPerformer::maxReplyDepth)
            return false;
        ++p_;
        const char end = c == '{' ? '}' : ']';
        if (close(end))
            return true;
        do {
            if ((c == '{' && !key()) || !skip(depth + 1))
                return false;
        } while (next(end));
        return !failed_;
    }
    // Any value as a value; a container, nested at `depth`, as the library reads its text.
    bool value(Json& value, int depth)
    {
        if (!peek('{') && !peek('['))
            return scalar(&value, depth);
        const char* start = p_;
        if (!skip(depth))
            return false;
        value = json::readDocument(std::string_view(start, static_cast<std::size_t>(p_ - start)));
        return !value.is_discarded();
    }

    // The reply's members, at depth 1; a later member of a name replaces the earlier one.
    bool reply(Json& error, Json& time, bool& eventsList, bool& allObjects, std::vector<EventUpdate>& events)
    {
        open('{');
        if (close('}'))
            return true;
        do {
            if (!key())
                return false;
            bool read = false;
            if (key_ == "events") {
                events.clear();
                allObjects = true;
                eventsList = peek('[');
                read = eventsList ? this->events(events, allObjects) : skip(2);
            } else if (key_ == "error") {
                read = scalar(&error, 2);
            } else if (key_ == "tm") {
                read = scalar(&time, 2);
            } else {
                read = skip(2);
            }
            if (!read)
                return false;
        } while (next('}'));
        return !failed_;
    }

    // The list of events, at depth 2: each an object, or the reply is of no use (but still
    // read to its end, since the verdict on the bytes comes first).
    bool events(std::vector<EventUpdate>& events, bool& allObjects)
    {
        open('[');
        if (close(']'))
            return true;
        do {
            if (allObjects && peek('{')) {
                if (!event(events))
                    return false;
            } else {
                allObjects = false;
                if (!skip(3))
                    return false;
            }
        } while (next(']'));
        return !failed_;
    }

    // One event, at depth 3; one without a known type or an integral id is passed over.
    bool event(std::vector<EventUpdate>& events)
    {
        open('{');
        Json id, type;
        std::optional<Json> data;
        if (!close('}')) {
            do {
                if (!key())
                    return false;
                bool read = false;
                if (key_ == "i") {
                    read = scalar(&id, 4);
                } else if (key_ == "t") {
                    read = scalar(&type, 4);
                } else if (key_ == "d") {
                    // Only data that is an object counts; the last "d" decides.
                    if (peek('{')) {
                        data.emplace(Json::object());
                        read = this->data(*data);
                    } else {
                        data.reset();
                        read = skip(4);
                    }
                } else {
                    read = skip(4);
                }
                if (!read)
                    return false;
            } while (next('}'));
            if (failed_)
                return false;
        }
        auto eventId = json::int64(id);
        auto text = json::text(type);
        auto eventType = text ? eventUpdateType::fromRawValue(*text) : std::nullopt;
        if (eventId && eventType) {
            events.push_back({*eventId, *eventType, std::nullopt, {}});
            if (data) {
                events.back().data = std::move(*data);
                events.back().moving = std::move(moving_);
            }
        }
        return true;
    }

    // An event's data, at depth 4: its moving state into `moving_`, its other members into `rest`.
    bool data(Json& rest)
    {
        moving_ = {};
        open('{');
        if (close('}'))
            return true;
        do {
            if (!key())
                return false;
            auto member = MovingStateData::memberOf(key_);
            if (!member) {
                // The name, before the names inside the value are read.
                std::string name(key_);
                Json value;
                if (!this->value(value, 5))
                    return false;
                rest[name] = std::move(value);
                continue;
            }
            const bool object = peek('{');
            bool read = false;
            if (object && *member == MovingStateData::pos) {
                read = position(moving_.position, 5);
                moving_.positionIsObject = true;
            } else if (object && *member == MovingStateData::lmsg) {
                read = message();
            } else if (object && (*member == MovingStateData::sens || *member == MovingStateData::prms)) {
                read = entries(*member);
            } else {
                Json value;
                read = this->value(value, 5);
                if (read)
                    moving_.read(*member, value);
            }
            if (!read)
                return false;
            moving_.present |= *member;
        } while (next('}'));
        return !failed_;
    }

    // An object of a position's members, at `depth`.
    bool position(std::optional<Position>& position, int depth)
    {
        open('{');
        position_.reset();
        if (!close('}')) {
            do {
                if (!key() || !scalar(position_.at(key_), depth + 1))
                    return false;
            } while (next('}'));
            if (failed_)
                return false;
        }
        position = Position::fromMembers(position_.members());
        return true;
    }

    // The last message, at depth 5.
    bool message()
    {
        open('{');
        Json time;
        std::optional<Position> position;
        if (!close('}')) {
            do {
                if (!key())
                    return false;
                bool read = false;
                if (key_ == "t") {
                    read = scalar(&time, 6);
                } else if (key_ == "pos" && peek('{')) {
                    read = this->position(position, 6);
                } else {
                    if (key_ == "pos")
                        position.reset();
                    read = skip(6);
                }
                if (!read)
                    return false;
            } while (next('}'));
            if (failed_)
                return false;
        }
        moving_.messageTime = json::number(time);
        moving_.messagePosition = std::move(position);
        return true;
    }

    // The entries of "sens" or "prms", at depth 5, each an object of plain members.
    bool entries(MovingStateData::Member member)
    {
        open('{');
        const bool isSensors = member == MovingStateData::sens;
        // A unit's lists are as long as the unit's before, mostly. Each entry is read where
        // the list keeps it.
        std::vector<Sensor> sensors;
        std::vector<std::size_t> unread;
        std::vector<MessageParam> params;
        if (isSensors)
            sensors.reserve(entriesBefore_);
        else
            params.reserve(entriesBefore_);
        bool allObjects = true;
        if (!close('}')) {
            do {
                if (!key())
                    return false;
                if (!peek('{')) {
                    allObjects = false;
                    if (!skip(6))
                        return false;
                    continue;
                }
                // The entry's name, before its members' names are read.
                if (isSensors) {
                    sensors.emplace_back().sequenceNumber = key_;
                    sensor_.reset();
                } else {
                    params.emplace_back().name = key_;
                    param_.reset();
                }
                open('{');
                if (!close('}')) {
                    do {
                        if (!key() || !scalar(isSensors ? sensor_.at(key_) : param_.at(key_), 7))
                            return false;
                    } while (next('}'));
                    if (failed_)
                        return false;
                }
                if (!isSensors)
                    MessageParam::readMembers(params.back(), param_.members());
                else if (!Sensor::readMembers(sensors.back(), sensor_.members()))
                    unread.push_back(sensors.size() - 1);
            } while (next('}'));
            if (failed_)
                return false;
        }
        entriesBefore_ = std::max(sensors.size(), params.size());
        if (!allObjects)
            moving_.read(member, Json());
        else if (isSensors)
            moving_.setSensors(std::move(sensors), unread);
        else
            moving_.setMessageParams(std::move(params));
        return true;
    }

    const char* p_;
    const char* end_;
    bool failed_ = false;
    std::size_t entriesBefore_ = 0;
    // The name last read: a view of the bytes, or of the buffer for a name with escapes.
    std::string_view key_;
    std::string keyBuffer_;
    MovingStateData moving_;
    Slots<8> position_{Position::memberNames};
    Slots<5> sensor_{Sensor::memberNames};
    Slots<2> param_{MessageParam::memberNames};
};

} // namespace

EventPollReading readEventPoll(std::string_view bytes)
{
    return PollReader(bytes).read();
}

} // namespace fleet
