#pragma once

#include <cstdint>
#include <functional>

namespace fleet {

// A place on the globe in degrees.
struct Coordinate {
    double latitude = 0;
    double longitude = 0;
    friend bool operator==(const Coordinate&, const Coordinate&) = default;
};

// The map views a layer can be drawn on; the numbers are the ones the app has always stored.
enum class MapType : int {
    apple = 0,
    google = 1,
    yandex = 2
};

// Where the camera looks: its target, its zoom level and its bearing in degrees clockwise
// from north.
struct CameraPosition {
    Coordinate center;
    float zoom = 0;
    double bearing = 0;
    friend bool operator==(const CameraPosition&, const CameraPosition&) = default;
};

// A point on the screen in logical pixels, or a map position with x the longitude and y the
// latitude where the callers say so.
struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// One tile of the square tile pyramid: column x and row y at zoom z, row 0 at the north.
struct TileId {
    int z = 0;
    int x = 0;
    int y = 0;
    friend bool operator==(const TileId&, const TileId&) = default;
    friend auto operator<=>(const TileId&, const TileId&) = default;

    // The tile one level up that holds this one; the same tile at zoom 0.
    TileId parent() const { return z == 0 ? *this : TileId{z - 1, x >> 1, y >> 1}; }
};

struct TileIdHash {
    std::size_t operator()(const TileId& id) const noexcept
    {
        return std::hash<std::uint64_t>{}((std::uint64_t(std::uint32_t(id.x)) << 32) ^
                                          (std::uint64_t(std::uint32_t(id.y)) << 5) ^ std::uint64_t(id.z));
    }
};

} // namespace fleet
