/*
 * Converts geofence groups to and from their stored records and keeps their zone lists in step
 * when a zone goes. `init` prepares an empty id list and lets `update` fill it, while `dropZone`
 * edits the stored records directly inside the caller's transaction.
 */
#include "Storage/RlmGeofenceGroup.hpp"

#include <algorithm>

namespace fleet {

NewObject RlmGeofenceGroup::init(const GeofenceGroup& group, bool isRefersToResource)
{
    Json stored{
        {"uniqueId", group.uniqueId}, {"geofenceIDs", Json::array()}, {"isRefersToResource", isRefersToResource}};
    update(stored, group, false);
    return {className, std::move(stored), {}};
}

void RlmGeofenceGroup::update(Json& stored, const GeofenceGroup& group, bool appending)
{
    stored["name"] = group.name;
    stored["groupId"] = group.id;
    stored["resourceId"] = group.resourceId;
    stored["depiction"] = group.description.value_or("");
    // Indexing creates the key as null when it is missing, so the array check below also covers a
    // record that never had a list.
    Json& ids = stored["geofenceIDs"];
    if (!appending || !ids.is_array())
        ids = Json::array();
    for (std::int64_t id : group.geofenceIDs)
        ids.push_back(id);
}

void RlmGeofenceGroup::dropZone(Transaction& transaction, std::int64_t resourceId, std::int64_t zoneId)
{
    for (auto& group : transaction.objects(className, Query().where("resourceId", Compare::equal, resourceId))) {
        if (!group.props.contains("geofenceIDs") || !group.props["geofenceIDs"].is_array())
            continue;
        Json* ids = &group.props["geofenceIDs"];
        const auto before = ids->size();
        // Takes out every occurrence: for zone 4, [4, 7, 4] becomes [7]. The size drops from 3 to
        // 1, so the group is written back; an unchanged group is not.
        ids->erase(std::remove(ids->begin(), ids->end(), Json(zoneId)), ids->end());
        if (ids->size() != before)
            transaction.update(group);
    }
}

GeofenceGroup RlmGeofenceGroup::toGroup(const Json& stored)
{
    GeofenceGroup group;
    group.name = json::read(stored, "name", json::text).value_or("");
    group.id = json::read(stored, "groupId", json::int64).value_or(0);
    group.resourceId = json::read(stored, "resourceId", json::int64).value_or(0);
    group.uniqueId = makeUniqueId(group.resourceId, group.id);
    group.description = json::read(stored, "depiction", json::text).value_or("");
    if (const Json* ids = json::member(stored, "geofenceIDs"))
        group.geofenceIDs = json::list(*ids, json::int64).value_or(std::vector<std::int64_t>{});
    return group;
}

} // namespace fleet
