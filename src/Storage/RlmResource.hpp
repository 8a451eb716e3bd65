#pragma once

#include "Models/Resource.hpp"
#include "Models/ResourceUpdate.hpp"
#include "Storage/StoredRecord.hpp"

namespace fleet {

// The stored resource, primary key `id`. Its custom properties and notification rules are
// kept inside its document; its geofences, geofence groups and report templates are objects
// of their own in the link lists `geofences`, `geofenceGroups` and `reportTemplates`.
struct RlmResource {
    static constexpr const char* className = "RlmResource";

    // A new stored resource with its children; access rights above the largest stored value
    // (all rights among them) are kept as that value.
    static NewObject init(const Resource& resource);
    static Resource toResource(const Object& object, const Store& store);
    // Applies a resource's item data (full or partial) in place and gives the children it
    // replaced or removed. New geofences, groups and templates are stored at once; the caller
    // writes the object and deletes what is given back (`commitUpdate`).
    static ReplacedChildren update(Object& object, const Json* data, Transaction& transaction);
    static ReplacedChildren apply(Object& object, const ResourceUpdate& update, Transaction& transaction);
};

} // namespace fleet
