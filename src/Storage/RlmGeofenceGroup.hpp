#pragma once

#include "Models/GeofenceGroup.hpp"
#include "Storage/StoredRecord.hpp"

namespace fleet {

// A stored geofence group, without a primary key: found by its resource and group ids or by
// its unique id.
struct RlmGeofenceGroup {
    static constexpr const char* className = "RlmGeofenceGroup";

    // A new stored group; a group without a description is stored with the empty text.
    static NewObject init(const GeofenceGroup& group, bool isRefersToResource = false);
    // Overwrites the name, ids and description; the geofence ids are replaced, or appended
    // after the stored ones. The unique id and the resource flag stay.
    static void update(Json& stored, const GeofenceGroup& group, bool appending);
    // The group of a stored one; its unique id is computed anew from its resource and id.
    static GeofenceGroup toGroup(const Json& stored);
    // A zone deleted from its resource leaves every stored group of that resource, as the
    // server takes it out of their zones.
    static void dropZone(Transaction& transaction, std::int64_t resourceId, std::int64_t zoneId);
};

} // namespace fleet
