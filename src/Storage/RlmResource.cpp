/*
 * Stores a resource as one document plus three lists of linked objects, and reads the two back
 * together. `update` decodes item data and passes it to `apply`, which writes plain fields in
 * place and merges each child list through `mergeStoredList`. Both return the children that were
 * displaced, collected in a single list for the caller.
 */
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
    // These three kinds go into `links`, not the properties, because each child is stored as an
    // object of its own; `true` marks the geofences and groups as the resource's own copies.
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
    // Linked children have to be fetched from the store, while the notifications below come
    // straight out of the document.
    for (const auto& geofence : store.linked(object, "geofences"))
        resource.geofences.push_back(RlmGeofence::toGeofence(geofence.props));
    for (const auto& group : store.linked(object, "geofenceGroups"))
        resource.geofenceGroups.push_back(RlmGeofenceGroup::toGroup(group.props));
    resource.notifications = valuesOf(object["notifications"], RlmUnitNotification::toNotification);
    for (const auto& reportTemplate : store.linked(object, "reportTemplates"))
        resource.reportTemplates.push_back(RlmReportTemplate::toTemplate(reportTemplate.props));
    return resource;
}

ReplacedChildren RlmResource::update(Object& object, const Json* data, Transaction& transaction)
{
    if (!data)
        return {};
    // The decoder is given the stored id, or 0 when there is none, and not an id from the data.
    return apply(object, ResourceUpdate::decode(*data, json::read(object.props, "id", json::int64).value_or(0)),
                 transaction);
}

ReplacedChildren RlmResource::apply(Object& object, const ResourceUpdate& update, Transaction& transaction)
{
    ReplacedChildren replaced;
    Json& props = object.props;
    if (update.measure)
        props["measureValue"] = static_cast<int>(*update.measure);
    if (update.name)
        props["name"] = *update.name;
    if (update.accessRights)
        props["uacl"] = storedAccessRights(*update.accessRights);
    // Plain assignment is enough while `replaced` is still empty; the later steps must append or
    // they would lose what is already collected.
    if (update.customProps)
        replaced = replaceCustomProps(props["customProps"], *update.customProps);
    // The braces name the list, the class of its children and the field that identifies a child
    // within it.
    appendReplaced(replaced, mergeStoredList(
                                 update.geofences, {"geofences", RlmGeofence::className, "zoneId"},
                                 [](const Geofence& geofence) { return RlmGeofence::init(geofence, true); }, object,
                                 transaction));
    appendReplaced(replaced, mergeStoredList(
                                 update.geofenceGroups, {"geofenceGroups", RlmGeofenceGroup::className, "groupId"},
                                 [](const GeofenceGroup& group) { return RlmGeofenceGroup::init(group, true); }, object,
                                 transaction));
    // Groups refer to zones by id alone, so removing a geofence has to be followed by taking its
    // id out of them. This comes after the group merge, so that groups stored by the same update
    // are searched too.
    if (update.geofences.removedId)
        RlmGeofenceGroup::dropZone(transaction, json::read(props, "id", json::int64).value_or(0),
                                   *update.geofences.removedId);
    appendReplaced(
        replaced, mergeStoredList(
                      update.notifications, {"notifications", RlmUnitNotification::className, "id"},
                      [](const UnitNotification& notification) {
                          // Notifications live in the document as plain JSON; the wrapper gives
                          // them the `NewObject` form the shared merge works with.
                          return NewObject{RlmUnitNotification::className, RlmUnitNotification::init(notification), {}};
                      },
                      object, transaction));
    appendReplaced(replaced,
                   mergeStoredList(update.reportTemplates, {"reportTemplates", RlmReportTemplate::className, "id"},
                                   RlmReportTemplate::init, object, transaction));
    return replaced;
}

} // namespace fleet
