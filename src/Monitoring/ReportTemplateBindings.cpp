#include "ReportTemplateBindings.hpp"

#include "LiveState.hpp"
#include "Models/ItemTypes.hpp"

#include <algorithm>

namespace fleet {

namespace {

std::vector<std::string> strings(const Json* list)
{
    if (!list)
        return {};
    return json::list(*list, json::text).value_or(std::vector<std::string>{});
}

std::vector<std::int64_t> decimals(const std::vector<std::string>& texts)
{
    std::vector<std::int64_t> ids;
    for (const auto& text : texts)
        if (auto id = decimalId(text))
            ids.push_back(*id);
    return ids;
}

// "<resource id>_<id>": the first and the last part; a text without "_" names one number twice.
std::vector<std::int64_t> storedZones(const std::vector<std::string>& keys, const StoredZoneLookup& lookup)
{
    std::vector<std::int64_t> uniqueIds;
    for (const auto& key : keys) {
        const auto first = key.find('_'), last = key.rfind('_');
        auto resourceId = decimalId(std::string_view(key).substr(0, first));
        auto id = decimalId(last == std::string::npos ? std::string_view(key) : std::string_view(key).substr(last + 1));
        if (!resourceId || !id || !lookup)
            continue;
        if (auto uniqueId = lookup(*resourceId, *id))
            uniqueIds.push_back(*uniqueId);
    }
    return uniqueIds;
}

} // namespace

std::optional<ReportTemplateBinding> reportTemplateBinding(const Json& reportData, std::int64_t resourceId,
                                                           const StoredZoneLookup& geofence,
                                                           const StoredZoneLookup& geofenceGroup)
{
    auto id = json::read(reportData, "id", json::int64);
    auto p = json::read(reportData, "p", json::text);
    auto ct = json::read(reportData, "ct", json::text);
    auto name = json::read(reportData, "n", json::text);
    if (!id || !p || !ct || !name)
        return std::nullopt;
    auto type = itemTypes::fromRawValue(*ct);
    if (!type)
        return std::nullopt;

    ReportTemplateBinding binding;
    binding.id = *id;
    binding.resourceId = resourceId;
    binding.type = *type;
    binding.name = *name;

    const std::optional<Json> parsed = json::parse(*p);
    const Json* object = parsed && parsed->is_object() ? &*parsed : nullptr;
    const Json* bind = object ? json::member(*object, "bind") : nullptr;
    const auto kindList = strings(bind && bind->is_object() ? json::member(*bind, *ct) : nullptr);
    switch (*type) {
    case ItemTypes::geofenceGroup:
        binding.bindGr = storedZones(kindList, geofenceGroup);
        break;
    case ItemTypes::geofence:
        binding.bindedIds = storedZones(kindList, geofence);
        break;
    default:
        binding.bindedIds = decimals(kindList);
        binding.bindGr = decimals(strings(object ? json::member(*object, "bindGr") : nullptr));
        break;
    }
    return binding;
}

std::vector<std::pair<std::int64_t, std::vector<std::int64_t>>>
reportTemplateIdsByResource(const std::vector<ReportTemplate>& templates)
{
    std::vector<std::pair<std::int64_t, std::vector<std::int64_t>>> grouped;
    for (const auto& reportTemplate : templates) {
        switch (reportTemplate.type) {
        case ItemTypes::unit:
        case ItemTypes::unitGroup:
        case ItemTypes::geofence:
        case ItemTypes::geofenceGroup:
            break;
        default:
            continue;
        }
        auto found = std::find_if(grouped.begin(), grouped.end(),
                                  [&](const auto& entry) { return entry.first == reportTemplate.resourceId; });
        if (found == grouped.end())
            grouped.push_back({reportTemplate.resourceId, {reportTemplate.id}});
        else
            found->second.push_back(reportTemplate.id);
    }
    return grouped;
}

} // namespace fleet
