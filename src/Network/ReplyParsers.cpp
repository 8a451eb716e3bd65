#include "ReplyParsers.hpp"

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
