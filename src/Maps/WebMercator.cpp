#include "Maps/WebMercator.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fleet::mercator {

Point project(const Coordinate& coordinate)
{
    const double latitude = std::clamp(coordinate.latitude, -maxLatitude, maxLatitude) * std::numbers::pi / 180;
    const double x = (coordinate.longitude + 180) / 360;
    const double y = 0.5 - std::log(std::tan(std::numbers::pi / 4 + latitude / 2)) / (2 * std::numbers::pi);
    return {x, y};
}

Coordinate unproject(const Point& point)
{
    const double n = std::numbers::pi * (1 - 2 * point.y);
    const double latitude = std::atan(std::sinh(n)) * 180 / std::numbers::pi;
    return {latitude, point.x * 360 - 180};
}

double distance(const Coordinate& from, const Coordinate& to)
{
    constexpr double radians = std::numbers::pi / 180;
    const double dLat = (to.latitude - from.latitude) * radians;
    const double dLon = (to.longitude - from.longitude) * radians;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) + std::cos(from.latitude * radians) *
                                                                   std::cos(to.latitude * radians) *
                                                                   std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * earthRadius * std::atan2(std::sqrt(a), std::sqrt(std::max(0.0, 1 - a)));
}

double wrapLongitude(double longitude)
{
    if (longitude >= -180 && longitude <= 180)
        return longitude;
    double wrapped = std::fmod(longitude + 180, 360);
    if (wrapped < 0)
        wrapped += 360;
    return wrapped - 180;
}

} // namespace fleet::mercator
