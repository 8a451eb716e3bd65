/*
 * Turns units, groups, geofences and geofence groups into one common model for the object choice,
 * and holds the rules for what a template offers. List conversions build one icon address builder
 * and fill each model in place, either in the given order or directly in name order. The remaining
 * functions work only on their arguments: they filter templates by kind, find the template bound
 * to an object, and choose which ids to offer.
 */
#include "Reports/ReportObjects.hpp"

#include <algorithm>

namespace fleet {

namespace {

// A value outside the three shapes gets no image.
ReportObjectImage shapeImage(GeofenceType type)
{
    switch (type) {
    case GeofenceType::line:
        return ReportObjectImage::line;
    case GeofenceType::polygon:
        return ReportObjectImage::polygon;
    case GeofenceType::circle:
        return ReportObjectImage::circle;
    }
    return ReportObjectImage::none;
}

// An item's icon address, or the default image without one.
void setItemIcon(ReportObjectModel& model, const ItemImage* image, const IconURLBuilder& address)
{
    if (image)
        model.iconImagePath = address(*image);
    // Checked after the address is built, so the default image covers both an item without an
    // image and an image for which no address came back.
    if (!model.iconImagePath)
        model.icon = ReportObjectImage::unitDefault;
}

IconURLBuilder builderOf(const ReportIconAddresses& icons)
{
    return IconURLBuilder(icons.sdkUrl, icons.sessionId, icons.screenScale);
}

// The itemOf overloads let modelsOf read lists of plain items and lists of shared pointers with
// the same loop. The pointers are dereferenced unchecked, so a list must not hold null.
const Unit& itemOf(const Unit& unit)
{
    return unit;
}
const Unit& itemOf(const std::shared_ptr<const Unit>& unit)
{
    return *unit;
}
const Group& itemOf(const Group& group)
{
    return group;
}
const Group& itemOf(const std::shared_ptr<const Group>& group)
{
    return *group;
}

// Models are filled where they stay: a delivery of thousands makes each one once.
void fill(ReportObjectModel& model, const Unit& unit, const IconURLBuilder& address)
{
    model.id = unit.id;
    model.name = unit.name;
    model.type = ItemTypes::unit;
    setItemIcon(model, unit.imageInfo ? &*unit.imageInfo : nullptr, address);
}

void fill(ReportObjectModel& model, const Group& group, const IconURLBuilder& address)
{
    model.id = group.id;
    model.name = group.name;
    model.type = ItemTypes::unitGroup;
    // The unit ids are copied into the model, which is why followFleet rebuilds its rows when a
    // group's units change.
    model.ids = group.unitIds;
    setItemIcon(model, group.imageInfo ? &*group.imageInfo : nullptr, address);
}

template <class Item>
ReportObjectModel modelOf(const Item& item, const IconURLBuilder& address)
{
    ReportObjectModel model;
    fill(model, item, address);
    return model;
}

// Keeps the order of `items`, so it suits lists that are already sorted, such as those of a fleet
// snapshot.
template <class List>
std::vector<ReportObjectModel> modelsOf(const List& items, const ReportIconAddresses& icons)
{
    const IconURLBuilder address = builderOf(icons);
    std::vector<ReportObjectModel> models(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        fill(models[i], itemOf(items[i]), address);
    return models;
}

// The items are read in their own order and each model is made once, in its sorted place:
// reading thousands of items out of order would wait on memory at each one, writing does not.
template <class T>
std::vector<ReportObjectModel> sortedModelsOf(const std::vector<T>& items, const ReportIconAddresses& icons)
{
    // order[i] is the index of the item that belongs at sorted position i, and `place` is its
    // inverse. For items C, A, B the order is 1, 2, 0 and place becomes 2, 0, 1, so C, read first,
    // is written to models[2].
    const std::vector<std::size_t> order = nameOrderOf(items, [](const T& item) -> const T& { return item; });
    std::vector<std::size_t> place(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        place[order[i]] = i;
    const IconURLBuilder address = builderOf(icons);
    std::vector<ReportObjectModel> models(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        fill(models[place[i]], items[i], address);
    return models;
}

} // namespace

ReportObjectModel reportObjectModel(const Unit& unit, const ReportIconAddresses& icons)
{
    return modelOf(unit, builderOf(icons));
}

ReportObjectModel reportObjectModel(const Group& group, const ReportIconAddresses& icons)
{
    return modelOf(group, builderOf(icons));
}

std::vector<ReportObjectModel> reportObjectModels(const std::vector<std::shared_ptr<const Unit>>& units,
                                                  const ReportIconAddresses& icons)
{
    return modelsOf(units, icons);
}

std::vector<ReportObjectModel> reportObjectModels(const std::vector<std::shared_ptr<const Group>>& groups,
                                                  const ReportIconAddresses& icons)
{
    return modelsOf(groups, icons);
}

std::vector<ReportObjectModel> reportObjectModels(const std::vector<Unit>& units, const ReportIconAddresses& icons)
{
    return modelsOf(units, icons);
}

std::vector<ReportObjectModel> reportObjectModels(const std::vector<Group>& groups, const ReportIconAddresses& icons)
{
    return modelsOf(groups, icons);
}

std::vector<ReportObjectModel> sortedReportObjectModels(const std::vector<Unit>& units,
                                                        const ReportIconAddresses& icons)
{
    return sortedModelsOf(units, icons);
}

std::vector<ReportObjectModel> sortedReportObjectModels(const std::vector<Group>& groups,
                                                        const ReportIconAddresses& icons)
{
    return sortedModelsOf(groups, icons);
}

// Gets either an icon address or a shape image, never both. An empty address counts as none, so
// the row still shows the geofence's shape.
ReportObjectModel reportObjectModel(const Geofence& geofence, const ReportIconAddresses& icons)
{
    ReportObjectModel model;
    model.id = geofence.id;
    model.uniqueId = geofence.uniqueId;
    model.resourceId = geofence.resourceId;
    model.name = geofence.name;
    model.type = ItemTypes::geofence;
    auto address = geofence.imageURLString(icons.sdkUrl, icons.sessionId);
    if (address && !address->empty())
        model.iconImagePath = std::move(address);
    else
        model.icon = shapeImage(geofence.type);
    return model;
}

// Takes no icon addresses and sets no icon, so the icon fields keep their defaults.
ReportObjectModel reportObjectModel(const GeofenceGroup& group)
{
    ReportObjectModel model;
    model.id = group.id;
    model.uniqueId = group.uniqueId;
    model.resourceId = group.resourceId;
    model.name = group.name;
    model.type = ItemTypes::geofenceGroup;
    return model;
}

ReportObjectModel reportObjectModel(const ReportObject& object, const ReportIconAddresses& icons)
{
    return std::visit(
        [&](const auto& item) {
            // The choice is made at compile time because the geofence group overload takes one
            // argument; a plain `if` would have to compile both calls for each type.
            if constexpr (std::is_same_v<std::decay_t<decltype(item)>, GeofenceGroup>)
                return reportObjectModel(item);
            else
                return reportObjectModel(item, icons);
        },
        object);
}

// The gate for the whole choice: templates of other kinds are not offered, and loadObjects follows
// nothing for them.
bool isReportKind(ItemTypes type)
{
    return type == ItemTypes::unit || type == ItemTypes::unitGroup || type == ItemTypes::geofence ||
           type == ItemTypes::geofenceGroup;
}

void sortReportTemplates(std::vector<ReportTemplate>& templates)
{
    sortInNameOrder(templates, [](const ReportTemplate& item) -> const ReportTemplate& { return item; });
}

void sortReportObjects(std::vector<ReportObjectModel>& objects)
{
    sortInNameOrder(objects, [](const ReportObjectModel& item) -> const ReportObjectModel& { return item; });
}

// Takes the list by value, so a caller can move its own in and have it filtered and sorted without
// a copy.
std::vector<ReportTemplate> offeredReportTemplates(std::vector<ReportTemplate> templates)
{
    std::erase_if(templates, [](const ReportTemplate& item) { return !isReportKind(item.type); });
    sortReportTemplates(templates);
    return templates;
}

// Sorts the bindings by name first, so when several cover the object the first in name order wins,
// whatever order they came in.
std::optional<ReportTemplate>
reportTemplateFor(std::int64_t objectId, ItemTypes type, std::vector<ReportTemplateBinding> bindings,
                  const std::vector<Group>& groups,
                  const std::function<std::optional<ReportTemplate>(std::int64_t resourceId, std::int64_t templateId)>&
                      storedTemplate)
{
    sortInNameOrder(bindings, [](const ReportTemplateBinding& item) -> const ReportTemplateBinding& { return item; });
    // Maps each group to its units for the coverage check. If a group id appears twice, the later
    // entry replaces the earlier one.
    std::map<std::int64_t, std::vector<std::int64_t>> groupUnitIds;
    for (const auto& group : groups)
        groupUnitIds[group.id] = group.unitIds;
    for (const auto& binding : bindings)
        if (reportBindingCovers(binding, objectId, type, groupUnitIds))
            return storedTemplate ? storedTemplate(binding.resourceId, binding.id) : std::nullopt;
    return std::nullopt;
}

// An empty key tells the presenter to show no text over an empty list.
std::string_view emptyReportObjectsKey(ItemTypes type)
{
    switch (type) {
    case ItemTypes::unit:
        return "NO_OBJECTS";
    case ItemTypes::unitGroup:
        return "NO_GROUPS";
    case ItemTypes::geofence:
        return "NO_GEOFENCES_AVAILABLE";
    case ItemTypes::geofenceGroup:
        return "NO_GEOFENCE_GROUPS_AVAILABLE";
    default:
        return {};
    }
}

// The order of the checks is the priority. With bound ids 5 and 7 of which only 5 is stored, both
// are returned; with neither stored and 8 monitored, the result is 8. No value means no limit,
// which observe reads as every stored item, unlike an empty list.
std::optional<std::vector<std::int64_t>> offeredReportObjectIds(const std::vector<std::int64_t>& boundIds,
                                                                bool anyBoundStored,
                                                                const std::vector<std::int64_t>& monitoredIds)
{
    if (anyBoundStored)
        return boundIds;
    if (!monitoredIds.empty())
        return monitoredIds;
    return std::nullopt;
}

} // namespace fleet
