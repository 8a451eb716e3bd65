#pragma once

#include "Models/Geofence.hpp"
#include "Storage/ObjectStore.hpp"
#include "Storage/StoredRecord.hpp"

namespace fleet {

// A stored copy of a geofence, without a primary key: found by its resource and zone ids or
// by its unique id. Copies of one zone live in its resource's list (`isRefersToResource`
// true) and in the lists of the units last found in it (false).
struct RlmGeofence {
    static constexpr const char* className = "RlmGeofence";

    // A new copy: the geofence's unique id, its fields, and whether it belongs to a resource.
    static NewObject init(const Geofence& geofence, bool isRefersToResource);
    // Copies the geofence into the stored fields, the shape's points included; leaves the
    // unique id and the resource flag as they are. A geofence without colour, box,
    // description or image path is stored with 0, a box of zeros and empty texts.
    static void update(Json& stored, const Geofence& geofence);
    // The geofence of a stored copy; its unique id is computed anew from its resource and id.
    static Geofence toGeofence(const Json& stored);
    // The geofence as its stored copy reads back: with the colour, box, description and image
    // path it lacked filled in as `update` stores them.
    static Geofence asStored(const Geofence& geofence);
};

} // namespace fleet
