#pragma once

#include "Base/Json.hpp"
#include "Models/Trip.hpp"
#include "Models/UnitUpdate.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fleet {

// An item's new data as the server sent it.
struct ItemUpdate {
    std::int64_t id = 0;
    std::optional<Json> info; // an object
    // In place of `info`, the JSON text of the object, from a reply read from its bytes: the
    // store builds it as it applies the item, so that a whole fleet's items (some 200 MB of
    // trees for 20,000 units) are never trees all at once.
    std::string infoText;

    bool hasInfo() const { return info || !infoText.empty(); }
    // The data as a tree, built from the text when it came as one; none when there is none.
    std::optional<Json> data() const;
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
    // The data, an object, when the event has one. The poll reader reads its moving-state
    // members into `moving` and leaves the others here; data read as a tree holds them all.
    std::optional<Json> data;
    MovingStateData moving;

    // Whether the data holds that member of the moving state, read either way.
    bool holds(MovingStateData::Member member, std::string_view name) const
    {
        return moving.has(member) || (data && data->contains(name));
    }

    bool operator==(const EventUpdate&) const = default;
};

} // namespace fleet
