/*
 * Decodes a resource's JSON into a ResourceUpdate without changing any resource. Plain members are
 * read one by one, and each of the four lists hands KeyedListUpdate a reader that ties its records
 * to the given resource id.
 */
#include "Models/ResourceUpdate.hpp"

namespace fleet {
namespace {

// A zone or zones-group entry read with the resource's id as its "rid".
template <class Record>
std::optional<Record> recordOfResource(const Json& entry, std::int64_t resourceId)
{
    // Only an object can take the "rid" member set below, so any other value gives no record.
    if (!entry.is_object())
        return std::nullopt;
    // The entry belongs to the caller's data, so "rid" is set on a copy, replacing one the entry
    // already has.
    Json copy = entry;
    copy["rid"] = resourceId;
    return Record::fromJson(copy);
}

} // namespace

ResourceUpdate ResourceUpdate::decode(const Json& data, std::int64_t resourceId)
{
    ResourceUpdate update;
    if (!data.is_object())
        return update;
    update.measure = json::read(data, "mu", readMeasureUnits);
    update.name = json::read(data, "nm", json::text);
    update.accessRights = json::read(data, "uacl", readAccessRights);
    update.customProps = json::read(data, "prp", readCustomProps);
    update.geofences =
        KeyedListUpdate<Geofence>::decode(data, "zl", [resourceId](const std::string&, const Json& entry) {
            return recordOfResource<Geofence>(entry, resourceId);
        });
    update.geofenceGroups =
        KeyedListUpdate<GeofenceGroup>::decode(data, "zg", [resourceId](const std::string&, const Json& entry) {
            return recordOfResource<GeofenceGroup>(entry, resourceId);
        });
    // The only reader here that uses the name: the entry's key in "unf", or the id in decimal for
    // a single change under "unfu".
    update.notifications = KeyedListUpdate<UnitNotification>::decode(
        data, "unf", [resourceId](const std::string& name, const Json& entry) {
            return UnitNotification::fromEntry(name, entry, resourceId);
        });
    update.reportTemplates =
        KeyedListUpdate<ReportTemplate>::decode(data, "rep", [resourceId](const std::string&, const Json& entry) {
            return ReportTemplate::fromEntry(entry, resourceId);
        });
    return update;
}

} // namespace fleet
