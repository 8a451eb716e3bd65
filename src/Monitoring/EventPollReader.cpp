#include "EventPollReader.hpp"

#include "Base/JsonScan.hpp"
#include "Network/NetworkRequestPerformer.hpp"

#include <string>
#include <utility>

namespace fleet {

namespace {

// Parse events of the whole reply. Depth counts open objects and arrays: 1 is the reply,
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
        if (data_.building()) {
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
        if (data_.building()) {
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
        if (data_.building()) {
            object ? data_.start_object() : data_.start_array();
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
            data_ = json::ValueBuilder();
            hasData_ = false;
        } else if (depth_ == 4 && inEvent_) {
            eventValue(Json(nullptr));
            if (eventKey_ == Key::third && object) {
                data_.start_object();
                hasData_ = true;
            }
        }
        return true;
    }

    bool close()
    {
        if (data_.building()) {
            data_.end();
        } else if (depth_ == 3 && inEvent_) {
            inEvent_ = false;
            auto id = json::int64(id_);
            auto text = json::text(type_);
            auto type = text ? eventUpdateType::fromRawValue(*text) : std::nullopt;
            if (id && type) {
                EventUpdate event{*id, *type, std::nullopt};
                if (hasData_)
                    event.data = data_.take();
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
    json::ValueBuilder data_;
    bool hasData_ = false;
};

} // namespace

EventPollReading readEventPoll(std::string_view bytes)
{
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
