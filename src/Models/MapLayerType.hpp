#pragma once

#include <cstdint>
#include <optional>

namespace fleet {

// The base map layers, with the numbers that the settings and the user's "m_ml" carry.
enum class MapLayerType : int {
    nexolt = 11,
    osm = 12,
    googleDefault = 1,
    googleSatelite = 2,
    googleTerrain = 3,
    googleHybrid = 4,
    yandex = 13,
    apple = 123321,
};

inline std::optional<MapLayerType> mapLayerType(std::int64_t rawValue)
{
    switch (rawValue) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 11:
    case 12:
    case 13:
    case 123321:
        return static_cast<MapLayerType>(rawValue);
    default:
        return std::nullopt;
    }
}

} // namespace fleet
