#pragma once

#include "Maps/MapTypes.hpp"

namespace fleet::mercator {

// The latitude beyond which the square projection has no map.
inline constexpr double maxLatitude = 85.05112877980659;
// The globe's radius for ground distances, in metres.
inline constexpr double earthRadius = 6'371'009.0;

// A coordinate as a point of the unit square: x from 0 (180° W) to 1 (180° E), y from 0 (north
// edge) to 1 (south edge). Latitudes beyond the map's edge are clamped to it.
Point project(const Coordinate& coordinate);
// The coordinate of a unit-square point; x outside 0…1 gives longitudes outside ±180.
Coordinate unproject(const Point& point);

// The great-circle distance in metres.
double distance(const Coordinate& from, const Coordinate& to);

// A longitude brought into −180…180.
double wrapLongitude(double longitude);

} // namespace fleet::mercator
