#pragma once

#include "Models/Geofence.hpp"
#include "Models/GeofenceGroup.hpp"
#include "Models/Item.hpp"
#include "Models/KeyedListUpdate.hpp"
#include "Models/ReportTemplate.hpp"
#include "Models/UnitNotification.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

// A resource's item data (full or partial) as the server sends it, read once. A snapshot
// (`Resource::apply`) and the stored resource (`RlmResource::apply`) both take their changes
// from it; every member is none when the data leaves it out or it does not read.
struct ResourceUpdate {
    std::optional<MeasureUnitsType> measure;            // "mu"; an unknown one is si
    std::optional<std::string> name;                    // "nm"
    std::optional<std::uint64_t> accessRights;          // "uacl"; -1 is every right
    std::optional<std::vector<CustomProp>> customProps; // "prp": the whole list
    // "zl", "zg", "unf" and "rep" with their single changes; every zone and zones group
    // belongs to the resource whatever its entry says.
    KeyedListUpdate<Geofence> geofences;
    KeyedListUpdate<GeofenceGroup> geofenceGroups;
    KeyedListUpdate<UnitNotification> notifications;
    KeyedListUpdate<ReportTemplate> reportTemplates;

    // The data of the resource with the id; nothing of a value that is not an object.
    static ResourceUpdate decode(const Json& data, std::int64_t resourceId);
};

} // namespace fleet
