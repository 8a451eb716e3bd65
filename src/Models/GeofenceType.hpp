#pragma once

#include <cstdint>
#include <optional>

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

} // namespace fleet
