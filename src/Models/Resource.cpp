/*
 * Applies item data to a resource snapshot and answers which objects a report binding covers and
 * how they are shown. An update is decoded first and then applied, and members it does not hold
 * keep their old values. The report functions work on their arguments alone and touch no resource.
 */
#include "Resource.hpp"

#include "Platform/Localization.hpp"

#include <algorithm>

namespace fleet {

Resource::Resource(std::int64_t id) : Item(id) {}

std::optional<Resource> Resource::fromJson(const Json& json)
{
    return build<Resource>(json);
}

void Resource::update(const Json& json)
{
    apply(ResourceUpdate::decode(json, id));
}

namespace {

// A snapshot's list takes an object of entries only when every entry is an object; the
// single changes are the store's.
template <class Record>
void replaceWhole(std::vector<Record>& records, const KeyedListUpdate<Record>& update)
{
    // An object that does not read is merely missing from the new list, whereas a single null
    // entry keeps the whole old list. An empty object passes the test and clears the list.
    if (update.entries && update.onlyObjects)
        records = *update.entries;
}

} // namespace

void Resource::apply(const ResourceUpdate& update)
{
    if (update.measure)
        measure = *update.measure;
    if (update.name)
        name = *update.name;
    if (update.accessRights)
        uacl = *update.accessRights;
    if (update.customProps) {
        // The update carries the whole list, so names it no longer has must go. Of two props with
        // one name the later wins.
        customProps.clear();
        for (const auto& prop : *update.customProps)
            customProps[prop.name] = prop.value;
    }
    replaceWhole(geofences, update.geofences);
    replaceWhole(geofenceGroups, update.geofenceGroups);
    replaceWhole(notifications, update.notifications);
    replaceWhole(reportTemplates, update.reportTemplates);
}

bool reportBindingCovers(const ReportTemplateBinding& binding, std::int64_t objectId, ItemTypes type,
                         const std::map<std::int64_t, std::vector<std::int64_t>>& groupUnitIds)
{
    if (binding.type != type)
        return false;
    // A geofence group binding lists its groups in the second list.
    const auto& listed = type == ItemTypes::geofenceGroup ? binding.bindGr : binding.bindedIds;
    if (listed.empty() || std::find(listed.begin(), listed.end(), objectId) != listed.end())
        return true;
    // For a geofence group, bindGr holds geofence groups, so its ids must not reach the unit group
    // lookup below.
    if (type != ItemTypes::unit)
        return false;
    // With bindedIds {7}, bindGr {5} and groupUnitIds {5: {8, 9}}, unit 8 is covered through group
    // 5 and unit 10 is not. A group that the map lacks covers nothing.
    return std::any_of(binding.bindGr.begin(), binding.bindGr.end(), [&](std::int64_t groupId) {
        auto group = groupUnitIds.find(groupId);
        return group != groupUnitIds.end() &&
               std::find(group->second.begin(), group->second.end(), objectId) != group->second.end();
    });
}

std::optional<std::string> reportObjectTitle(ItemTypes type, const Localization& texts)
{
    switch (type) {
    case ItemTypes::unit:
        return texts.text("OBJECT");
    case ItemTypes::unitGroup:
        return texts.text("GROUP");
    case ItemTypes::geofence:
        return texts.text("GEOFENCE");
    case ItemTypes::geofenceGroup:
        return texts.text("GEOFENCES_GROUPS");
    default:
        return std::nullopt;
    }
}

std::optional<char32_t> reportObjectIcon(ItemTypes type)
{
    switch (type) {
    case ItemTypes::unit:
    case ItemTypes::unitGroup:
        return U'\uE8C0';
    case ItemTypes::geofence:
    case ItemTypes::geofenceGroup:
        return U'\uE8EA';
    default:
        return std::nullopt;
    }
}

} // namespace fleet
