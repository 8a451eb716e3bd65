#pragma once

#include <optional>
#include <string_view>

namespace fleet {

// The item classes of the server, by their server names.
enum class ItemTypes {
    unit,
    resource,
    user,
    unitGroup,
    geofence,
    geofenceGroup
};

namespace itemTypes {
std::string_view rawValue(ItemTypes type);
std::optional<ItemTypes> fromRawValue(std::string_view name);
} // namespace itemTypes

} // namespace fleet
