#pragma once

#include "Maps/MapTypes.hpp"
#include "Models/Item.hpp"
#include "Models/XJNotification.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace fleet {

// The event position a message carries in its parameters: "lon" and "lat" when both are
// numbers, else "x" and "y"; none for parameters that are absent, not a JSON object or hold
// neither pair. x is the longitude, y the latitude.
std::optional<Point> position(const XJNotification& notification);

// One row of the notifications list: the message, with its unit's current name and icon.
struct NotificationInfo {
    XJNotification notification;
    std::string name;
    std::int64_t time = 0;
    std::string text;
    bool readed = false;
    // The unit's icon on the server; the screen makes its address (which carries the session
    // id) only to load it. None when the unit has no icon.
    std::optional<ItemImage> image;
    std::optional<Point> position;
    // The unit's current name; the name the message came with when the unit has none.
    std::optional<std::string> unitName;

    friend bool operator==(const NotificationInfo&, const NotificationInfo&) = default;
};

// One entry of the list's strip of notification (rule) names.
struct NotificationTypeInfo {
    std::string name;
    bool isSelected = false;
    bool hasUnread = false;
    // The entry that stands for every name.
    bool isAll = false;

    friend bool operator==(const NotificationTypeInfo&, const NotificationTypeInfo&) = default;
};

} // namespace fleet
