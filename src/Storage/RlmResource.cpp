#include "Storage/RlmResource.hpp"

#include "Storage/RlmChildren.hpp"
#include "Storage/RlmGeofence.hpp"
#include "Storage/RlmGeofenceGroup.hpp"
#include "Storage/RlmReportTemplate.hpp"
#include "Storage/RlmUnitNotification.hpp"
#include "Storage/StoredList.hpp"

namespace fleet {

NewObject RlmResource::init(const Resource& resource)
{
    NewObject stored{className,
                     {{"id", resource.id},
                      {"name", resource.name},
                      {"uacl", storedAccessRights(resource.uacl)},
                      {"customProps", storedCustomProps(resource.customProps)},
                      {"notifications", listOf(resource.notifications, RlmUnitNotification::init)},
                      {"measureValue", static_cast<int>(resource.measure)}},
                     {}};
    std::vector<NewObject> geofences, groups, templates;
    for (const auto& geofence : resource.geofences)
        geofences.push_back(RlmGeofence::init(geofence, true));
    for (const auto& group : resource.geofenceGroups)
        groups.push_back(RlmGeofenceGroup::init(group, true));
    for (const auto& reportTemplate : resource.reportTemplates)
        templates.push_back(RlmReportTemplate::init(reportTemplate));
    stored.links = {{"geofences", std::move(geofences)},
                    {"geofenceGroups", std::move(groups)},
                    {"reportTemplates", std::move(templates)}};
    return stored;
}

Resource RlmResource::toResource(const Object& object, const Store& store)
{
    Resource resource(json::int64(object["id"]).value_or(0));
    resource.name = json::text(object["name"]).value_or("");
    resource.uacl = accessRights(object["uacl"]);
    resource.measure = measureUnits(object["measureValue"]);
    resource.customProps = customPropsMap(object["customProps"]);
    for (const auto& geofence : store.linked(object, "geofences"))
        resource.geofences.push_back(RlmGeofence::toGeofence(geofence.props));
    for (const auto& group : store.linked(object, "geofenceGroups"))
        resource.geofenceGroups.push_back(RlmGeofenceGroup::toGroup(group.props));
    resource.notifications = valuesOf(object["notifications"], RlmUnitNotification::toNotification);
    for (const auto& reportTemplate : store.linked(object, "reportTemplates"))
        resource.reportTemplates.push_back(RlmReportTemplate::toTemplate(reportTemplate.props));
    return resource;
}

namespace {

// A zone or zones-group entry, read with the resource's id as its "rid".
std::optional<Json> entryOfResource(const Json& entry, std::int64_t resourceId)
{
    if (!entry.is_object())
        return std::nullopt;
    Json copy = entry;
    copy["rid"] = resourceId;
    return copy;
}

// The four keyed lists of a resource.
std::vector<StoredList> resourceLists(std::int64_t resourceId)
{
    return {
        {"zl", "geofences", RlmGeofence::className, "zoneId",
         [resourceId](const std::string&, const Json& entry) -> std::optional<NewObject> {
             auto zone = entryOfResource(entry, resourceId);
             auto geofence = zone ? Geofence::fromJson(*zone) : std::nullopt;
             if (!geofence)
                 return std::nullopt;
             return RlmGeofence::init(*geofence, true);
         }},
        {"zg", "geofenceGroups", RlmGeofenceGroup::className, "groupId",
         [resourceId](const std::string&, const Json& entry) -> std::optional<NewObject> {
             auto zones = entryOfResource(entry, resourceId);
             auto group = zones ? GeofenceGroup::fromJson(*zones) : std::nullopt;
             if (!group)
                 return std::nullopt;
             return RlmGeofenceGroup::init(*group, true);
         }},
        {"unf", "notifications", RlmUnitNotification::className, "id",
         [resourceId](const std::string& name, const Json& entry) -> std::optional<NewObject> {
             auto notification = UnitNotification::fromEntry(name, entry, resourceId);
             if (!notification)
                 return std::nullopt;
             return NewObject{RlmUnitNotification::className, RlmUnitNotification::init(*notification), {}};
         }},
        {"rep", "reportTemplates", RlmReportTemplate::className, "id",
         [resourceId](const std::string&, const Json& entry) -> std::optional<NewObject> {
             auto reportTemplate = ReportTemplate::fromEntry(entry, resourceId);
             if (!reportTemplate)
                 return std::nullopt;
             return RlmReportTemplate::init(*reportTemplate);
         }},
    };
}

} // namespace

ReplacedChildren RlmResource::update(Object& object, const Json* data, Transaction& transaction)
{
    ReplacedChildren replaced;
    if (!data)
        return replaced;
    Json& props = object.props;
    if (auto mu = json::read(*data, "mu", json::int64))
        props["measureValue"] = measureUnitsType(*mu) ? *mu : 0;
    if (auto name = json::read(*data, "nm", json::text))
        props["name"] = *name;
    if (const Json* uacl = json::member(*data, "uacl"))
        if (auto rights = storedAccessRightsUpdate(*uacl))
            props["uacl"] = *rights;
    if (const Json* prp = json::member(*data, "prp"); prp && prp->is_object())
        replaced = replaceCustomProps(props["customProps"], *prp);
    const auto id = json::read(props, "id", json::int64).value_or(0);
    for (const auto& list : resourceLists(id))
        appendReplaced(replaced, mergeStoredList(*data, list, object, transaction));
    return replaced;
}

} // namespace fleet
