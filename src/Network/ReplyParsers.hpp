#pragma once

#include "ErrorParser.hpp"
#include "ItemUpdate.hpp"
#include "Models/Geofence.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fleet {

// The reply parsers: each runs the error step first and reads nothing when the reply
// carries a server error. Malformed elements are skipped one by one; none of them throws on
// any shape of reply.

// An array of item records {"i": id, "d": data}, as "core/update_data_flags" returns.
class ItemUpdateParser final : public ErrorParser {
public:
    void parse(const Json& reply) override;
    // The same, moving each item's data out of the reply instead of copying it.
    void parse(Json&& reply);
    // The same from the JSON text of the reply, any value, in one pass: each item's data is
    // kept as its text (`ItemUpdate::infoText`) and no tree is made. False, having read nothing,
    // when the text is no JSON value or holds what only the library reads (a byte order mark,
    // a number that no 64-bit integer or finite double holds): the caller then decodes it and
    // parses the tree.
    bool read(std::string_view text);
    std::vector<ItemUpdate> updates;
};

// A "core/search_items" reply: {"items": [item, …]}, each item with its "id".
class SearchParser final : public ErrorParser {
public:
    void parse(const Json& reply) override;
    std::vector<ItemUpdate> updates;
};

// An "item/update_custom_property" reply: {"n": name, "v": value}, all texts.
class PropertyUpdateParser final : public ErrorParser {
public:
    void parse(const Json& reply) override;
    std::optional<std::pair<std::string, std::string>> updatedProperty;
};

// The event poll: {"tm": server time, "events": [{"i", "t", "d"}, …]}. The only parser
// that reports a bad shape, as `ParsingError::unexpectedJson`.
class EventUpdatesParser final : public ErrorParser {
public:
    void parse(const Json& reply) override;
    // The same, moving each event's data out of the reply instead of copying it.
    void parse(Json&& reply);
    std::vector<EventUpdate> events;
    double timeServer = 0;
};

// An "events/check_updates" reply: unit ids in decimal, each with a list of "ignition" and
// "trips" records.
class EventsParser final : public ErrorParser {
public:
    void parse(const Json& reply) override;
    std::vector<Ignition> ignitions;
    std::vector<Trip> trips;
};

// An array of the zone records of one resource. Each record gets the resource's id as its
// "rid"; records that do not read as a geofence are skipped. `geofences` stays none when the
// reply is not an array of objects.
class GeozonesInfoParser final : public ErrorParser {
public:
    explicit GeozonesInfoParser(std::int64_t resourceId) : resourceId(resourceId) {}
    void parse(const Json& reply) override;

    const std::int64_t resourceId;
    std::optional<std::vector<Geofence>> geofences;
};

// The platform's mark of a value that is not known, compared for exact equality.
constexpr double invalidValueMark = -348201.3876;

} // namespace fleet
