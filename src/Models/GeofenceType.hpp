#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace fleet {

enum class GeofenceType : int {
    line = 1,
    polygon = 2,
    circle = 3
};

inline std::optional<GeofenceType> geofenceType(std::int64_t rawValue)
{
    if (rawValue < 1 || rawValue > 3)
        return std::nullopt;
    return static_cast<GeofenceType>(rawValue);
}

// The picture of a geofence's type among the app's images, shown where it has none of its own.
inline std::string_view geofenceTypeIcon(GeofenceType type)
{
    switch (type) {
    case GeofenceType::line:
        return "ic_line";
    case GeofenceType::polygon:
        return "ic_poly";
    case GeofenceType::circle:
        return "ic_circle";
    }
    return "ic_poly";
}

} // namespace fleet
