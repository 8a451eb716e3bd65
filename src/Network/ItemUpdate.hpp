#pragma once

#include "Base/Json.hpp"
#include "Models/Trip.hpp"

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

enum class EventUpdateType {
    message,
    update,
    delete_
};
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

} // namespace fleet
