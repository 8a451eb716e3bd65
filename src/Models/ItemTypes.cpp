/*
 * Translates between item classes and the server's names for them by scanning one table in both
 * directions, so a pair is written down only once.
 */
#include "ItemTypes.hpp"

#include <array>
#include <utility>

namespace fleet::itemTypes {

namespace {
constexpr std::array<std::pair<ItemTypes, std::string_view>, 6> names = {{
    {ItemTypes::unit, "avl_unit"},
    {ItemTypes::resource, "avl_resource"},
    {ItemTypes::user, "user"},
    {ItemTypes::unitGroup, "avl_unit_group"},
    {ItemTypes::geofence, "avl_geozone"},
    {ItemTypes::geofenceGroup, "avl_geozones_group"},
}};
} // namespace

std::string_view rawValue(ItemTypes type)
{
    for (const auto& [candidate, name] : names)
        if (candidate == type)
            return name;
    // Reached only when no row holds the type; the caller then gets an empty view.
    return {};
}

std::optional<ItemTypes> fromRawValue(std::string_view name)
{
    for (const auto& [type, candidate] : names)
        if (candidate == name)
            return type;
    return std::nullopt;
}

} // namespace fleet::itemTypes
