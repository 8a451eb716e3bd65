#include "GeofenceGroup.hpp"

namespace fleet {

GeofenceGroup GeofenceGroup::make(std::string name, std::int64_t id, std::int64_t resourceId,
                                  std::optional<std::string> description, std::vector<std::int64_t> geofenceIDs)
{
    return GeofenceGroup{std::move(name),       id, resourceId, makeUniqueId(resourceId, id), std::move(description),
                         std::move(geofenceIDs)};
}

std::optional<GeofenceGroup> GeofenceGroup::fromJson(const Json& json)
{
    auto name = json::read(json, "n", json::text);
    auto id = json::read(json, "id", json::int64);
    if (!name || !id)
        return std::nullopt;
    std::vector<std::int64_t> members;
    if (const Json* zones = json::member(json, "zns"))
        members = json::list(*zones, json::int64).value_or(std::vector<std::int64_t>{});
    return make(std::move(*name), *id, json::read(json, "rid", json::int64).value_or(0),
                json::read(json, "d", json::text), std::move(members));
}

Json GeofenceGroup::encoded() const
{
    Json json = {{"n", name}, {"id", id}, {"resourceId", resourceId}, {"uniqueId", uniqueId}, {"zns", geofenceIDs}};
    if (description)
        json["d"] = *description;
    return json;
}

std::optional<GeofenceGroup> GeofenceGroup::decoded(const Json& json)
{
    auto name = json::read(json, "n", json::text);
    auto id = json::read(json, "id", json::int64);
    auto resourceId = json::read(json, "resourceId", json::int64);
    auto uniqueId = json::read(json, "uniqueId", json::int64);
    const Json* zones = json::member(json, "zns");
    auto members = zones ? json::list(*zones, json::int64) : std::nullopt;
    const Json* description = json::member(json, "d");
    if (!name || !id || !resourceId || !uniqueId || !members || (description && !description->is_string()))
        return std::nullopt;
    return GeofenceGroup{std::move(*name),
                         *id,
                         *resourceId,
                         *uniqueId,
                         description ? std::optional(description->get<std::string>()) : std::nullopt,
                         std::move(*members)};
}

PropItem GeofenceGroup::propItem() const
{
    Json params = {
        {"n", name}, {"id", id}, {"itemId", resourceId}, {"d", description.value_or("")}, {"zns", geofenceIDs}};
    return PropItem{resourceId, "resource/update_zones_group", std::move(params)};
}

} // namespace fleet
