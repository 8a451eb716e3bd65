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
    if (auto customProps = json::read(*data, "prp", readCustomProps))
        replaced = replaceCustomProps(props["customProps"], *customProps);
    const auto id = json::read(props, "id", json::int64).value_or(0);
    auto geofences = KeyedListUpdate<Geofence>::decode(*data, "zl", [id](const std::string&, const Json& entry) {
        auto zone = entryOfResource(entry, id);
        return zone ? Geofence::fromJson(*zone) : std::nullopt;
    });
    auto groups = KeyedListUpdate<GeofenceGroup>::decode(*data, "zg", [id](const std::string&, const Json& entry) {
        auto zones = entryOfResource(entry, id);
        return zones ? GeofenceGroup::fromJson(*zones) : std::nullopt;
    });
    auto notifications = KeyedListUpdate<UnitNotification>::decode(
        *data, "unf", [id](const std::string& name, const Json& entry) { return UnitNotification::fromEntry(name, entry, id); });
    auto templates = KeyedListUpdate<ReportTemplate>::decode(
        *data, "rep", [id](const std::string&, const Json& entry) { return ReportTemplate::fromEntry(entry, id); });
    appendReplaced(replaced, mergeStoredList(
                                 geofences, {"geofences", RlmGeofence::className, "zoneId"},
                                 [](const Geofence& geofence) { return RlmGeofence::init(geofence, true); }, object, transaction));
    appendReplaced(replaced, mergeStoredList(
                                 groups, {"geofenceGroups", RlmGeofenceGroup::className, "groupId"},
                                 [](const GeofenceGroup& group) { return RlmGeofenceGroup::init(group, true); }, object, transaction));
    appendReplaced(replaced, mergeStoredList(
                                 notifications, {"notifications", RlmUnitNotification::className, "id"},
                                 [](const UnitNotification& notification) {
                                     return NewObject{RlmUnitNotification::className, RlmUnitNotification::init(notification), {}};
                                 },
                                 object, transaction));
    appendReplaced(replaced, mergeStoredList(templates, {"reportTemplates", RlmReportTemplate::className, "id"},
                                             RlmReportTemplate::init, object, transaction));
    return replaced;
}

} // namespace fleet
