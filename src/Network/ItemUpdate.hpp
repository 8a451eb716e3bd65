#pragma once

#include "Platform/Json.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace fleet {

// An item's new data as the server sent it.
struct ItemUpdate {
    std::int64_t id = 0;
    std::optional<Json> info; // an object

    bool operator==(const ItemUpdate&) const = default;
};

enum class EventUpdateType { message, update, delete_ };
namespace eventUpdateType {
// "m", "u" and "d".
std::string_view rawValue(EventUpdateType type);
std::optional<EventUpdateType> fromRawValue(std::string_view text);
} // namespace eventUpdateType

// One event of the event poll.
struct EventUpdate {
    std::int64_t id = 0;
    EventUpdateType type = EventUpdateType::update;
    std::optional<Json> data; // an object

    bool operator==(const EventUpdate&) const = default;
};

enum class IgnitionState { off = 0, on = 1 };

struct Ignition {
    std::int64_t unitId = 0;
    std::optional<IgnitionState> state; // none: the server reported no value

    bool operator==(const Ignition&) const = default;
};

enum class TripState { parking = 0, trip = 1, stop = 2 };

// A unit's current trip as "events/check_updates" reports it.
struct Trip {
    std::int64_t unitId = 0;
    TripState state = TripState::parking;
    std::optional<std::int64_t> timeFrom;
    std::optional<std::int64_t> timeTo;
    std::optional<double> fromX;
    std::optional<double> fromY;
    std::optional<double> toX;
    std::optional<double> toY;
    std::optional<std::uint64_t> distance;
    std::optional<std::string> formatDistance;
    std::optional<std::string> formatAvgSpeed;
    std::int64_t maxSpeed = 0;

    bool operator==(const Trip&) const = default;
};

} // namespace fleet
