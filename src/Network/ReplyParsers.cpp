#include "ReplyParsers.hpp"

#include "Base/JsonScan.hpp"

#include <algorithm>
#include <charconv>

namespace fleet {

namespace eventUpdateType {

std::string_view rawValue(EventUpdateType type)
{
    switch (type) {
    case EventUpdateType::message:
        return "m";
    case EventUpdateType::update:
        return "u";
    case EventUpdateType::delete_:
        return "d";
    }
    return {};
}

std::optional<EventUpdateType> fromRawValue(std::string_view text)
{
    for (auto type : {EventUpdateType::message, EventUpdateType::update, EventUpdateType::delete_})
        if (text == rawValue(type))
            return type;
    return std::nullopt;
}

} // namespace eventUpdateType

namespace {

const Json* objectMember(const Json& object, std::string_view key)
{
    const Json* value = json::member(object, key);
    return value && value->is_object() ? value : nullptr;
}

// A unit id written in decimal, with an optional sign, and nothing else.
std::optional<std::int64_t> decimalId(std::string_view key)
{
    if (!key.empty() && key.front() == '+') {
        key.remove_prefix(1);
        if (!key.empty() && (key.front() == '+' || key.front() == '-'))
            return std::nullopt;
    }
    if (key.empty())
        return std::nullopt;
    std::int64_t id = 0;
    auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), id, 10);
    if (error != std::errc() || end != key.data() + key.size())
        return std::nullopt;
    return id;
}

std::optional<Ignition> readIgnition(std::int64_t unitId, const Json& sensors)
{
    if (!sensors.is_object() || sensors.empty())
        return std::nullopt;
    const Json& first = sensors.begin().value();
    if (!first.is_object())
        return std::nullopt;
    Ignition ignition{unitId, std::nullopt};
    if (auto state = json::read(first, "state", json::number); state && *state != invalidValueMark)
        ignition.state = *state == 0 ? IgnitionState::off : IgnitionState::on;
    return ignition;
}

std::optional<Trip> readTrip(std::int64_t unitId, const Json& record)
{
    if (!record.is_object())
        return std::nullopt;
    const auto state = json::read(record, "state", json::int64);
    if (!state || *state < 0 || *state > 2)
        return std::nullopt;
    Trip trip;
    trip.unitId = unitId;
    trip.state = static_cast<TripState>(*state);
    if (const Json* from = objectMember(record, "from")) {
        trip.timeFrom = json::read(*from, "t", json::int64);
        trip.fromX = json::read(*from, "x", json::number);
        trip.fromY = json::read(*from, "y", json::number);
    }
    if (const Json* to = objectMember(record, "to")) {
        trip.timeTo = json::read(*to, "t", json::int64);
        trip.toX = json::read(*to, "x", json::number);
        trip.toY = json::read(*to, "y", json::number);
    }
    trip.distance = json::read(record, "distance", json::uint64);
    if (const Json* format = objectMember(record, "format")) {
        trip.formatDistance = json::read(*format, "distance", json::text);
        trip.formatAvgSpeed = json::read(*format, "avg_speed", json::text);
    }
    trip.maxSpeed = json::read(record, "max_speed", json::int64).value_or(0);
    return trip;
}

} // namespace

namespace {

// `Reply` is a const tree, whose items' data are copied, or one of the caller's, moved out.
template <class Reply>
void readItemUpdates(ItemUpdateParser& parser, Reply& reply)
{
    parser.ErrorParser::parse(reply);
    if (parser.error || !reply.is_array())
        return;
    parser.updates.reserve(reply.size());
    for (auto& element : reply) {
        auto id = json::read(element, "i", json::int64);
        auto data = element.is_object() ? element.find("d") : element.end();
        if (id && data != element.end() && data->is_object())
            parser.updates.push_back({*id, std::move(*data)});
    }
}

} // namespace

void ItemUpdateParser::parse(const Json& reply)
{
    readItemUpdates(*this, reply);
}

void ItemUpdateParser::parse(Json&& reply)
{
    readItemUpdates(*this, reply);
}

namespace {

// The reading events of a list of item records, taken as `readItemUpdates` takes the list's
// tree: the last "i" of each record is built as a value and the text of its last "d" kept,
// the rest of the list is passed over, and a record with an integral id and data that is an
// object becomes an update as soon as it ends.
class ItemRecordsReader : public json::EventTypes {
public:
    explicit ItemRecordsReader(std::vector<ItemUpdate>& updates) : updates_(updates) {}

    bool null() { return scalar(nullptr); }
    bool boolean(bool flag) { return scalar(flag); }
    bool number_integer(number_integer_t number) { return scalar(number); }
    bool number_unsigned(number_unsigned_t number) { return scalar(number); }
    bool number_float(number_float_t number, const string_t& text)
    {
        if (building_)
            return done(building_->number_float(number, text));
        return scalar(number);
    }
    bool string(string_t& text)
    {
        if (building_)
            return done(building_->string(text));
        return scalar(nullptr); // only its place counts: no text is kept outside a member read
    }
    bool start_object(std::size_t size = 0)
    {
        if (dataStart_)
            return true;
        if (building_)
            return building_->start_object(size);
        // The list opens first, so an object is an element of it or lies inside one.
        if (depth_++ == 1 && skipped_ == 0) {
            inRecord_ = true;
            id_ = nullptr;
            data_ = {};
        } else {
            ++skipped_;
        }
        return true;
    }
    bool start_array(std::size_t size = 0)
    {
        if (dataStart_)
            return true;
        if (building_)
            return building_->start_array(size);
        // The list itself opens at depth 0; anything inside that is no record is passed over.
        if (depth_++ > 0)
            ++skipped_;
        return true;
    }
    bool key(string_t& name)
    {
        if (dataStart_)
            return true;
        if (building_)
            return building_->key(name);
        if (skipped_ == 0 && inRecord_ && depth_ == 2) {
            if (name == "i")
                building_.emplace();
            // The data's text is kept from where its value starts to where it ends.
            takingData_ = name == "d";
        }
        return true;
    }
    bool end_object() { return end(); }
    bool end_array() { return end(); }

    void valueStarts(const char* at)
    {
        if (takingData_ && !dataStart_)
            dataStart_ = at;
        if (dataStart_)
            ++dataOpen_;
    }
    void valueEnds(const char* at)
    {
        if (!dataStart_ || --dataOpen_ > 0)
            return;
        data_ = std::string_view(dataStart_, static_cast<std::size_t>(at - dataStart_));
        dataStart_ = nullptr;
        takingData_ = false;
    }

private:
    bool scalar(Json value)
    {
        if (dataStart_)
            return true;
        if (building_)
            return done(building_->value(std::move(value)));
        return true;
    }
    bool end()
    {
        if (dataStart_)
            return true;
        if (building_)
            return done(building_->end());
        --depth_;
        if (skipped_ > 0) {
            --skipped_;
            return true;
        }
        if (depth_ == 1 && inRecord_) {
            inRecord_ = false;
            auto id = json::int64(id_);
            if (id && !data_.empty() && data_.front() == '{')
                updates_.push_back({*id, std::nullopt, std::string(data_)});
        }
        return true;
    }
    // The id's value is complete once its builder holds no open container.
    bool done(bool read)
    {
        if (!building_->building()) {
            id_ = building_->take();
            building_.reset();
        }
        return read;
    }

    std::vector<ItemUpdate>& updates_;
    // The containers open around the reading, the list being the first; those inside an
    // element that is no record, or inside a record's members that are not read, are skipped.
    int depth_ = 0;
    int skipped_ = 0;
    bool inRecord_ = false;
    Json id_;
    std::optional<json::ValueBuilder> building_;
    // The record's data: its text once read; while it is read, where it starts and how many
    // values are open inside it (its own included).
    std::string_view data_;
    bool takingData_ = false;
    const char* dataStart_ = nullptr;
    int dataOpen_ = 0;
};

} // namespace

std::optional<Json> ItemUpdate::data() const
{
    if (info)
        return info;
    if (infoText.empty())
        return std::nullopt;
    return json::readDocument(infoText);
}

bool ItemUpdateParser::read(std::string_view text)
{
    const auto first = std::find_if_not(text.begin(), text.end(), json::detail::isSpace);
    if (first == text.end() || *first != '[') {
        // An error, another object or a single value: small, read as the tree it is.
        json::ValueBuilder builder;
        if (!json::scan(text, builder))
            return false;
        parse(builder.take());
        return true;
    }
    std::vector<ItemUpdate> read;
    ItemRecordsReader reader(read);
    if (!json::scan(text, reader))
        return false;
    updates = std::move(read);
    return true;
}

void SearchParser::parse(const Json& reply)
{
    ErrorParser::parse(reply);
    if (error)
        return;
    const Json* items = json::member(reply, "items");
    if (!items || !items->is_array())
        return;
    for (const Json& element : *items)
        if (auto id = json::read(element, "id", json::int64))
            updates.push_back({*id, element});
}

void PropertyUpdateParser::parse(const Json& reply)
{
    ErrorParser::parse(reply);
    if (error || !reply.is_object())
        return;
    for (const auto& value : reply)
        if (!value.is_string())
            return;
    auto name = json::read(reply, "n", json::text);
    auto value = json::read(reply, "v", json::text);
    if (name && value)
        updatedProperty = std::make_pair(*name, *value);
}

namespace {

// The poll's rules over a const reply (data copied) or a reply given up (data moved).
template <class Reply>
void readEventUpdates(EventUpdatesParser& parser, Reply& reply)
{
    parser.ErrorParser::parse(reply);
    if (parser.error || !reply.is_object())
        return;
    auto time = json::read(reply, "tm", json::number);
    if (!time) {
        parser.error = ParsingError::unexpectedJson;
        return;
    }
    parser.timeServer = *time;
    auto list = reply.find("events");
    if (list == reply.end() || !list->is_array()) {
        parser.error = ParsingError::unexpectedJson;
        return;
    }
    for (const Json& element : *list) {
        if (!element.is_object()) {
            parser.error = ParsingError::unexpectedJson;
            return;
        }
    }
    parser.events.reserve(list->size());
    for (auto& element : *list) {
        auto id = json::read(element, "i", json::int64);
        auto typeText = json::read(element, "t", json::text);
        auto type = typeText ? eventUpdateType::fromRawValue(*typeText) : std::nullopt;
        if (!id || !type)
            continue;
        EventUpdate event{*id, *type, std::nullopt, {}};
        if (auto data = element.find("d"); data != element.end() && data->is_object())
            event.data = std::move(*data);
        parser.events.push_back(std::move(event));
    }
}

} // namespace

void EventUpdatesParser::parse(const Json& reply)
{
    readEventUpdates(*this, reply);
}

void EventUpdatesParser::parse(Json&& reply)
{
    readEventUpdates(*this, reply);
}

void EventsParser::parse(const Json& reply)
{
    ErrorParser::parse(reply);
    if (error || !reply.is_object())
        return;
    for (const auto& [key, records] : reply.items()) {
        auto unitId = decimalId(key);
        if (!unitId || !records.is_array())
            continue;
        for (const Json& record : records) {
            if (!record.is_object())
                continue;
            for (const auto& [name, value] : record.items()) {
                if (name == "ignition") {
                    if (auto ignition = readIgnition(*unitId, value))
                        ignitions.push_back(*ignition);
                } else if (name == "trips") {
                    if (auto trip = readTrip(*unitId, value))
                        trips.push_back(std::move(*trip));
                }
            }
        }
    }
}

void GeozonesInfoParser::parse(const Json& reply)
{
    ErrorParser::parse(reply);
    if (error || !reply.is_array())
        return;
    for (const Json& element : reply)
        if (!element.is_object())
            return;
    std::vector<Geofence> read;
    for (Json record : reply) {
        record["rid"] = resourceId;
        if (auto geofence = Geofence::fromJson(record))
            read.push_back(std::move(*geofence));
    }
    geofences = std::move(read);
}

} // namespace fleet
