/*
 * Finds a notification's position by parsing its parameter text as JSON and trying two pairs of
 * member names in turn.
 */
#include "Notifications/NotificationInfo.hpp"

#include "Base/Json.hpp"

namespace fleet {

namespace {

std::optional<Point> pair(const Json& params, std::string_view x, std::string_view y)
{
    const auto first = json::read(params, x, json::number);
    const auto second = json::read(params, y, json::number);
    if (!first || !second)
        return std::nullopt;
    return Point{*first, *second};
}

} // namespace

std::optional<Point> position(const XJNotification& notification)
{
    if (!notification.params)
        return std::nullopt;
    const auto params = json::parse(*notification.params);
    if (!params || !params->is_object())
        return std::nullopt;
    // Half a pair counts as none and names are not mixed: "lon" 30 with "x" 1 and "y" 2 gives (1,
    // 2).
    if (auto point = pair(*params, "lon", "lat"))
        return point;
    return pair(*params, "x", "y");
}

} // namespace fleet
