#include "Resource.hpp"

#include "Platform/Localization.hpp"

#include <algorithm>

namespace fleet {

std::optional<ReportTemplate> ReportTemplate::fromEntry(const Json& object, std::int64_t resourceId)
{
    auto id = json::read(object, "id", json::int64);
    auto type = itemTypes::fromRawValue(json::read(object, "ct", json::text).value_or(""));
    auto name = json::read(object, "n", json::text);
    auto controlSum = json::read(object, "c", json::int64);
    if (!id || !type || !name || !controlSum)
        return std::nullopt;
    return ReportTemplate{*id, resourceId, *name, *type, *controlSum};
}

PropItem ReportTemplate::propItem() const
{
    Json params = {{"id", id}, {"n", name}, {"ct", itemTypes::rawValue(type)}, {"c", controlSum}};
    return PropItem{resourceId, "resource/update_report", std::move(params)};
}

Resource::Resource(std::int64_t id) : Item(id) {}

std::optional<Resource> Resource::fromJson(const Json& json)
{
    return build<Resource>(json);
}

namespace {

// A keyed list of sub-records: an object whose every member holds an object.
const Json* keyedObjects(const Json& json, std::string_view key)
{
    const Json* list = json::member(json, key);
    if (!list || !list->is_object())
        return nullptr;
    for (const Json& entry : *list)
        if (!entry.is_object())
            return nullptr;
    return list;
}

// The records of a keyed list, each read with the resource's id set as its "rid".
template <class Record, class Read>
std::vector<Record> recordsOfResource(const Json& list, std::int64_t resourceId, Read read)
{
    std::vector<Record> records;
    for (Json entry : list) {
        entry["rid"] = resourceId;
        if (auto record = read(entry))
            records.push_back(std::move(*record));
    }
    return records;
}

} // namespace

void Resource::update(const Json& json)
{
    if (auto mu = json::read(json, "mu", readMeasureUnits))
        measure = *mu;
    if (auto nm = json::read(json, "nm", json::text))
        name = *nm;
    if (auto rights = json::read(json, "uacl", readAccessRights))
        uacl = *rights;
    if (const Json* prp = json::member(json, "prp"); prp && prp->is_object()) {
        customProps.clear();
        for (const auto& [key, value] : prp->items())
            customProps[key] = json::textForm(value);
    }
    if (const Json* zl = keyedObjects(json, "zl"))
        geofences = recordsOfResource<Geofence>(*zl, id, Geofence::fromJson);
    if (const Json* zg = keyedObjects(json, "zg"))
        geofenceGroups = recordsOfResource<GeofenceGroup>(*zg, id, GeofenceGroup::fromJson);
    if (const Json* unf = keyedObjects(json, "unf")) {
        notifications.clear();
        for (const auto& [key, rule] : unf->items())
            if (auto notification = UnitNotification::fromEntry(key, rule, id))
                notifications.push_back(std::move(*notification));
    }
    if (const Json* rep = keyedObjects(json, "rep")) {
        reportTemplates.clear();
        for (const Json& entry : *rep)
            if (auto report = ReportTemplate::fromEntry(entry, id))
                reportTemplates.push_back(std::move(*report));
    }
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
