#include "GeofenceGroup.hpp"

#include "Models/Item.hpp"

namespace fleet {

std::optional<GeofenceGroup> GeofenceGroup::fromJson(const Json& json)
{
    auto name = json::read(json, "n", json::text);
    auto id = json::read(json, "id", json::int64);
    if (!name || !id)
        return std::nullopt;
    GeofenceGroup group;
    group.name = *name;
    group.id = *id;
    group.resourceId = json::read(json, "rid", json::int64).value_or(0);
    group.uniqueId = makeUniqueId(group.resourceId, group.id);
    group.description = json::read(json, "d", json::text);
    if (const Json* zones = json::member(json, "zns"))
        group.geofenceIDs = json::list(*zones, json::int64).value_or(std::vector<std::int64_t>{});
    return group;
}

} // namespace fleet
