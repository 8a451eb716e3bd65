#include "Units/ItemActionList/ItemActionListEntity.hpp"

#include <charconv>
#include <cmath>
#include <string>

namespace fleet {
namespace {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

std::string shortestDecimal(double value)
{
    if (!std::isfinite(value))
        return "0.0";
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (text.find_first_of(".eE") == std::string::npos)
        text += ".0";
    return text;
}

} // namespace

std::optional<std::string_view> analyticsEventName(const ItemActionListEntity& item)
{
    return std::visit(
        Overloaded{
            [](const GroupActionItem&) -> std::optional<std::string_view> { return "group_menu"; },
            [](const Unit&) -> std::optional<std::string_view> { return "unit_menu"; },
            [](const Geofence&) -> std::optional<std::string_view> { return "geofence_menu"; },
            [](const GeofenceGroup&) -> std::optional<std::string_view> { return "geofences_group_menu"; },
            [](MapLayerType) -> std::optional<std::string_view> { return "map_layer"; },
            [](const OrientationActionItem&) -> std::optional<std::string_view> { return "report_orientation_menu"; },
            [](const auto&) -> std::optional<std::string_view> { return std::nullopt; },
        },
        item);
}

std::vector<Unit> actionUnits(const ItemActionListEntity& item)
{
    if (const auto* group = std::get_if<GroupActionItem>(&item))
        return group->units;
    if (const auto* unit = std::get_if<Unit>(&item))
        return {*unit};
    return {};
}

std::string coordinatesText(double latitude, double longitude)
{
    return shortestDecimal(latitude) + "," + shortestDecimal(longitude);
}

} // namespace fleet
