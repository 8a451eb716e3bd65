#include "EventPollReader.hpp"

#include "Base/JsonScan.hpp"
#include "Network/NetworkRequestPerformer.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace fleet {

namespace {

// A container met where a number or a text is read: it reads as neither, as in a tree.
Json containerValue(bool object)
{
    return object ? Json::object() : Json::array();
}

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
            if (name == names_[i]) {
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
    const std::array<std::string_view, N>& names_;
    std::array<Json, N> values_;
    std::array<bool, N> seen_{};
    std::size_t at_ = N;
};

// Reads one event's data object from its reading events: the moving-state members straight
// into their typed values, every other member into an object of its own. Depth counts the
// open objects and arrays of the data: 1 is the data itself, 2 a member's value, 3 an entry
// of "sens" or "prms" or the position of "lmsg".
class DataReader : public json::EventTypes {
public:
    bool reading() const { return depth_ > 0; }

    void start()
    {
        depth_ = 1;
        moving_ = {};
        rest_ = json::ValueBuilder();
        rest_.start_object();
        member_.reset();
        skipFrom_ = restFrom_ = 0;
        level2_ = Level2::none;
    }

    MovingStateData takeMoving() { return std::move(moving_); }
    Json takeRest() { return rest_.take(); }

    void key(string_t& name)
    {
        if (restFrom_) {
            rest_.key(name);
            return;
        }
        if (skipFrom_)
            return;
        if (depth_ == 1) {
            member_ = MovingStateData::memberOf(name);
            if (!member_)
                rest_.key(name);
        } else if (depth_ == 2) {
            switch (level2_) {
            case Level2::position:
                position_.key(name);
                break;
            case Level2::message:
                messageKey_ = name == "t" ? MessageKey::time : name == "pos" ? MessageKey::position : MessageKey::other;
                break;
            case Level2::entries:
                entryKey_ = name;
                break;
            case Level2::none:
                break;
            }
        } else if (depth_ == 3) {
            if (level2_ == Level2::message)
                position_.key(name);
            else if (*member_ == MovingStateData::sens)
                sensor_.key(name);
            else
                param_.key(name);
        }
    }

    void value(Json value)
    {
        if (restFrom_) {
            rest_.value(std::move(value));
            return;
        }
        if (skipFrom_)
            return;
        if (depth_ == 1) {
            if (member_)
                moving_.read(*member_, value);
            else
                rest_.value(std::move(value));
        } else if (depth_ == 2) {
            switch (level2_) {
            case Level2::position:
                position_.value(std::move(value));
                break;
            case Level2::message:
                if (messageKey_ == MessageKey::time)
                    messageTime_ = std::move(value);
                else if (messageKey_ == MessageKey::position)
                    messagePosition_.reset();
                break;
            case Level2::entries:
                allObjects_ = false;
                break;
            case Level2::none:
                break;
            }
        } else if (depth_ == 3) {
            if (level2_ == Level2::message)
                position_.value(std::move(value));
            else if (*member_ == MovingStateData::sens)
                sensor_.value(std::move(value));
            else
                param_.value(std::move(value));
        }
    }

    void open(bool object)
    {
        ++depth_;
        if (restFrom_) {
            object ? rest_.start_object() : rest_.start_array();
            return;
        }
        if (skipFrom_)
            return;
        if (depth_ == 2) {
            openMember(object);
        } else if (depth_ == 3) {
            switch (level2_) {
            case Level2::position:
                position_.value(containerValue(object));
                skipFrom_ = depth_;
                break;
            case Level2::message:
                if (messageKey_ == MessageKey::position && object) {
                    position_.reset();
                } else {
                    if (messageKey_ == MessageKey::time)
                        messageTime_ = containerValue(object);
                    else if (messageKey_ == MessageKey::position)
                        messagePosition_.reset();
                    skipFrom_ = depth_;
                }
                break;
            case Level2::entries:
                if (!object) {
                    allObjects_ = false;
                    skipFrom_ = depth_;
                } else if (*member_ == MovingStateData::sens) {
                    sensor_.reset();
                } else {
                    param_.reset();
                }
                break;
            case Level2::none:
                break;
            }
        } else {
            // A container inside an entry or a position: its member reads as nothing.
            if (level2_ == Level2::message)
                position_.value(containerValue(object));
            else if (*member_ == MovingStateData::sens)
                sensor_.value(containerValue(object));
            else
                param_.value(containerValue(object));
            skipFrom_ = depth_;
        }
    }

    void close()
    {
        if (restFrom_) {
            rest_.end();
            if (depth_ == restFrom_)
                restFrom_ = 0;
        } else if (skipFrom_) {
            if (depth_ == skipFrom_)
                skipFrom_ = 0;
        } else if (depth_ == 3) {
            if (level2_ == Level2::message)
                messagePosition_ = Position::fromMembers(position_.members());
            else if (*member_ == MovingStateData::sens)
                sensors_.emplace_back(entryKey_, Sensor::fromMembers(entryKey_, sensor_.members()));
            else
                params_.push_back(MessageParam::fromMembers(entryKey_, param_.members()));
        } else if (depth_ == 2) {
            closeMember();
        } else if (depth_ == 1) {
            rest_.end();
        }
        --depth_;
    }

private:
    enum class Level2 {
        none,
        position,
        message,
        entries
    };
    enum class MessageKey {
        other,
        time,
        position
    };

    void openMember(bool object)
    {
        level2_ = Level2::none;
        if (!member_) {
            object ? rest_.start_object() : rest_.start_array();
            restFrom_ = depth_;
            return;
        }
        const auto member = *member_;
        if (object && member == MovingStateData::pos) {
            level2_ = Level2::position;
            position_.reset();
        } else if (object && member == MovingStateData::lmsg) {
            level2_ = Level2::message;
            messageTime_ = Json();
            messageKey_ = MessageKey::other;
            messagePosition_.reset();
        } else if (object && (member == MovingStateData::sens || member == MovingStateData::prms)) {
            level2_ = Level2::entries;
            allObjects_ = true;
            sensors_.clear();
            params_.clear();
        } else {
            moving_.read(member, containerValue(object));
            skipFrom_ = depth_;
        }
    }

    void closeMember()
    {
        switch (level2_) {
        case Level2::position:
            moving_.present |= MovingStateData::pos;
            moving_.positionIsObject = true;
            moving_.position = Position::fromMembers(position_.members());
            break;
        case Level2::message:
            moving_.present |= MovingStateData::lmsg;
            moving_.messageTime = json::number(messageTime_);
            moving_.messagePosition = std::move(messagePosition_);
            break;
        case Level2::entries:
            if (!allObjects_)
                moving_.read(*member_, Json());
            else if (*member_ == MovingStateData::sens)
                moving_.setSensors(std::move(sensors_));
            else
                moving_.setMessageParams(std::move(params_));
            sensors_ = {};
            params_ = {};
            break;
        case Level2::none:
            break;
        }
        level2_ = Level2::none;
    }

    int depth_ = 0;
    MovingStateData moving_;
    json::ValueBuilder rest_;
    std::optional<MovingStateData::Member> member_;
    // The depth at which a container that is skipped, or that goes to the other members, opened.
    int skipFrom_ = 0, restFrom_ = 0;
    Level2 level2_ = Level2::none;
    Slots<8> position_{Position::memberNames};
    Json messageTime_;
    MessageKey messageKey_ = MessageKey::other;
    std::optional<Position> messagePosition_;
    bool allObjects_ = true;
    std::string entryKey_;
    Slots<5> sensor_{Sensor::memberNames};
    Slots<2> param_{MessageParam::memberNames};
    std::vector<std::pair<std::string, std::optional<Sensor>>> sensors_;
    std::vector<MessageParam> params_;
};

// The reply in the shape the server writes it, read in one pass with no reading events: an
// object of "tm" and "events", a list of events each with an object as its data. The moving
// state goes straight into its typed values, each member's value into a slot kept across
// objects, so that texts reuse their buffers. It gives none for any other reply (a server
// code, an event or an event list of another shape, what the quick reader leaves to the
// library), which `readEventPoll` then reads with reading events.
class UsualPollReader {
public:
    explicit UsualPollReader(std::string_view bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    std::optional<EventPollReading> read()
    {
        Json time;
        bool eventsSeen = false;
        EventPollReading reading;
        depth_ = 1;
        if (!open('{'))
            return std::nullopt;
        if (!close('}')) {
            do {
                if (!key())
                    return std::nullopt;
                if (key_ == "events") {
                    if (eventsSeen || !events(reading.events))
                        return std::nullopt;
                    eventsSeen = true;
                } else if (key_ == "tm") {
                    if (!scalar(&time))
                        return std::nullopt;
                } else if (key_ == "error" || !skip(2)) {
                    return std::nullopt;
                }
            } while (next('}'));
            if (failed_)
                return std::nullopt;
        }
        space();
        auto serverTime = json::number(time);
        if (p_ != end_ || !eventsSeen || !serverTime)
            return std::nullopt;
        reading.isJson = reading.isObject = true;
        reading.timeServer = *serverTime;
        return reading;
    }

private:
    void space()
    {
        while (p_ != end_ && json::detail::isSpace(*p_))
            ++p_;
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
    // A member's name into `key_`, and its colon.
    bool key()
    {
        if (!peek('"') || !json::detail::readStringView(p_, end_, keyBuffer_, key_))
            return false;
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
        if (!number)
            return false;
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
    // there reads as neither, as null does.
    bool scalar(Json* slot)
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
            return skip(depth_ + 1);
        case '"':
            // A slot that holds a text already keeps its buffer.
            if (!value.is_string())
                value = std::string();
            return json::detail::readString(p_, end_, value.get_ref<std::string&>());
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
    // Any value, checked and passed over; `depth` is the depth of a container that opens there.
    bool skip(int depth)
    {
        space();
        if (p_ == end_)
            return false;
        const char c = *p_;
        if (c != '{' && c != '[')
            return scalar(nullptr);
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
    // Any value as a tree: the library's reader reads its text.
    bool value(Json& value, int depth)
    {
        if (!peek('{') && !peek('['))
            return scalar(&value);
        const char* start = p_;
        if (!skip(depth))
            return false;
        value = json::readDocument(std::string_view(start, static_cast<std::size_t>(p_ - start)));
        return !value.is_discarded();
    }

    bool events(std::vector<EventUpdate>& events)
    {
        if (!open('['))
            return false;
        if (close(']'))
            return true;
        do {
            if (!event(events))
                return false;
        } while (next(']'));
        return !failed_;
    }

    bool event(std::vector<EventUpdate>& events)
    {
        if (!open('{'))
            return false;
        Json id, type;
        std::optional<Json> data;
        depth_ = 3;
        if (!close('}')) {
            do {
                if (!key())
                    return false;
                if (key_ == "i") {
                    if (!scalar(&id))
                        return false;
                } else if (key_ == "t") {
                    if (!scalar(&type))
                        return false;
                } else if (key_ == "d") {
                    if (data || !peek('{'))
                        return false;
                    data.emplace(Json::object());
                    if (!this->data(*data))
                        return false;
                } else if (!skip(4)) {
                    return false;
                }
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

    // An event's data, its moving state into `moving_`, its other members into `rest`.
    bool data(Json& rest)
    {
        moving_ = {};
        open('{');
        depth_ = 4;
        const bool read = members(rest);
        depth_ = 3;
        return read;
    }

    bool members(Json& rest)
    {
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
            depth_ = 5;
            const bool object = peek('{');
            bool read = false;
            if (object && *member == MovingStateData::pos) {
                read = position(moving_.position);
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
            depth_ = 4;
            if (!read)
                return false;
            moving_.present |= *member;
        } while (next('}'));
        return !failed_;
    }

    // An object of a position's members; `depth_` is the depth of its container.
    bool position(std::optional<Position>& position)
    {
        open('{');
        position_.reset();
        if (!close('}')) {
            do {
                if (!key() || !scalar(position_.at(key_)))
                    return false;
            } while (next('}'));
            if (failed_)
                return false;
        }
        position = Position::fromMembers(position_.members());
        return true;
    }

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
                    read = scalar(&time);
                } else if (key_ == "pos" && peek('{')) {
                    ++depth_;
                    read = this->position(position);
                    --depth_;
                } else {
                    if (key_ == "pos")
                        position.reset();
                    read = skip(depth_ + 1);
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

    // The entries of "sens" or "prms", each an object of plain members.
    bool entries(MovingStateData::Member member)
    {
        open('{');
        const bool sensors = member == MovingStateData::sens;
        // A unit's lists are as long as the unit's before, mostly.
        std::vector<std::pair<std::string, std::optional<Sensor>>> sensorEntries;
        std::vector<MessageParam> params;
        if (sensors)
            sensorEntries.reserve(entriesBefore_);
        else
            params.reserve(entriesBefore_);
        bool allObjects = true;
        if (!close('}')) {
            do {
                if (!key())
                    return false;
                if (!peek('{')) {
                    allObjects = false;
                    if (!skip(depth_ + 1))
                        return false;
                    continue;
                }
                // The entry's name, before its members' names are read.
                std::string name(key_);
                open('{');
                ++depth_;
                if (sensors)
                    sensor_.reset();
                else
                    param_.reset();
                if (!close('}')) {
                    do {
                        if (!key() || !scalar(sensors ? sensor_.at(key_) : param_.at(key_)))
                            return false;
                    } while (next('}'));
                    if (failed_)
                        return false;
                }
                --depth_;
                if (sensors) {
                    auto sensor = Sensor::fromMembers(name, sensor_.members());
                    sensorEntries.emplace_back(std::move(name), std::move(sensor));
                } else {
                    params.push_back(MessageParam::fromMembers(name, param_.members()));
                }
            } while (next('}'));
            if (failed_)
                return false;
        }
        entriesBefore_ = std::max(sensorEntries.size(), params.size());
        if (!allObjects)
            moving_.read(member, Json());
        else if (sensors)
            moving_.setSensors(std::move(sensorEntries));
        else
            moving_.setMessageParams(std::move(params));
        return true;
    }

    const char* p_;
    const char* end_;
    bool failed_ = false;
    // The depth of the container being read: 4 is an event's data.
    int depth_ = 4;
    std::size_t entriesBefore_ = 0;
    // The name last read: a view of the bytes, or of the buffer for a name with escapes.
    std::string_view key_;
    std::string keyBuffer_;
    MovingStateData moving_;
    Slots<8> position_{Position::memberNames};
    Slots<5> sensor_{Sensor::memberNames};
    Slots<2> param_{MessageParam::memberNames};
};

// Reading events of the whole reply. Depth counts open objects and arrays: 1 is the reply,
// 2 its "events" list, 3 an event, 4 and more an event's data.
class PollHandler : public json::EventTypes {
public:
    bool null() { return scalar(Json(nullptr)); }
    bool boolean(bool value) { return scalar(Json(value)); }
    bool number_integer(number_integer_t value) { return scalar(Json(value)); }
    bool number_unsigned(number_unsigned_t value) { return scalar(Json(value)); }
    bool number_float(number_float_t value, const string_t&) { return scalar(Json(value)); }
    bool string(string_t& value) { return scalar(Json(std::move(value))); }
    bool binary(binary_t&) { return scalar(Json(nullptr)); }

    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(string_t& name)
    {
        if (data_.reading()) {
            data_.key(name);
        } else if (depth_ == 1) {
            replyKey_ = keyOf(name, {"error", "tm", "events"});
        } else if (depth_ == 3 && inEvents_) {
            eventKey_ = keyOf(name, {"i", "t", "d"});
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    EventPollReading finish()
    {
        EventPollReading reading;
        // A lone number, text or null is no reply.
        reading.isJson = container_;
        reading.isObject = isObject_;
        if (!isObject_)
            return reading;
        if (auto code = json::int64(error_)) {
            reading.serverCode = *code;
            reading.error = tolvarJsonError::fromCode(*code);
            return reading;
        }
        auto time = json::number(time_);
        if (!time) {
            reading.error = ParsingError::unexpectedJson;
            return reading;
        }
        reading.timeServer = *time;
        if (!eventsList_ || !allObjects_) {
            reading.error = ParsingError::unexpectedJson;
            return reading;
        }
        reading.events = std::move(events_);
        return reading;
    }

private:
    enum class Key {
        other,
        first,
        second,
        third
    };

    static Key keyOf(const string_t& name, std::initializer_list<const char*> names)
    {
        int index = 1;
        for (const char* known : names) {
            if (name == known)
                return static_cast<Key>(index);
            ++index;
        }
        return Key::other;
    }

    bool scalar(Json value)
    {
        if (data_.reading()) {
            data_.value(std::move(value));
        } else if (depth_ == 1) {
            replyValue(std::move(value));
        } else if (depth_ == 2 && inEvents_) {
            allObjects_ = false;
        } else if (depth_ == 3 && inEvents_) {
            eventValue(std::move(value));
        }
        return true;
    }

    bool open(bool object)
    {
        if (++depth_ > NetworkRequestPerformer::maxReplyDepth)
            return false;
        if (data_.reading()) {
            data_.open(object);
        } else if (depth_ == 1) {
            container_ = true;
            isObject_ = object;
        } else if (depth_ == 2) {
            // A list or object as a value of the reply.
            replyValue(Json(nullptr));
            if (replyKey_ == Key::third && !object) {
                eventsList_ = inEvents_ = true;
            }
        } else if (depth_ == 3 && inEvents_) {
            if (!object)
                allObjects_ = false;
            inEvent_ = object;
            id_ = type_ = Json();
            hasData_ = false;
        } else if (depth_ == 4 && inEvent_) {
            eventValue(Json(nullptr));
            if (eventKey_ == Key::third && object) {
                data_.start();
                hasData_ = true;
            }
        }
        return true;
    }

    bool close()
    {
        if (data_.reading()) {
            data_.close();
        } else if (depth_ == 3 && inEvent_) {
            inEvent_ = false;
            auto id = json::int64(id_);
            auto text = json::text(type_);
            auto type = text ? eventUpdateType::fromRawValue(*text) : std::nullopt;
            if (id && type) {
                EventUpdate event{*id, *type, std::nullopt, {}};
                if (hasData_) {
                    event.data = data_.takeRest();
                    event.moving = data_.takeMoving();
                }
                events_.push_back(std::move(event));
            }
        } else if (depth_ == 2) {
            inEvents_ = false;
        }
        --depth_;
        return true;
    }

    // A member of the reply; a later one of the same name replaces the earlier.
    void replyValue(Json value)
    {
        switch (replyKey_) {
        case Key::first:
            error_ = std::move(value);
            break;
        case Key::second:
            time_ = std::move(value);
            break;
        case Key::third:
            eventsList_ = false;
            allObjects_ = true;
            events_.clear();
            break;
        case Key::other:
            break;
        }
    }

    void eventValue(Json value)
    {
        switch (eventKey_) {
        case Key::first:
            id_ = std::move(value);
            break;
        case Key::second:
            type_ = std::move(value);
            break;
        case Key::third:
            hasData_ = false;
            break;
        case Key::other:
            break;
        }
    }

    int depth_ = 0;
    bool container_ = false, isObject_ = false;
    Key replyKey_ = Key::other;
    Json error_, time_;
    bool eventsList_ = false, inEvents_ = false, allObjects_ = true;
    std::vector<EventUpdate> events_;
    bool inEvent_ = false;
    Key eventKey_ = Key::other;
    Json id_, type_;
    DataReader data_;
    bool hasData_ = false;
};

} // namespace

std::optional<EventPollReading> readUsualEventPoll(std::string_view bytes)
{
    return UsualPollReader(bytes).read();
}

EventPollReading readEventPoll(std::string_view bytes)
{
    if (auto reading = readUsualEventPoll(bytes))
        return std::move(*reading);
    PollHandler handler;
    if (json::scan(bytes, handler))
        return handler.finish();
    // What the quick reader leaves, the library reads from the start with a fresh handler.
    PollHandler again;
    if (!Json::sax_parse(bytes.begin(), bytes.end(), &again, nlohmann::detail::input_format_t::json, true))
        return {};
    return again.finish();
}

} // namespace fleet
