/*
 * Builds a report template from a server entry and packs it into a command under the same member
 * names, converting the item class by its server name each way.
 */
#include "Models/ReportTemplate.hpp"

namespace fleet {

std::optional<ReportTemplate> ReportTemplate::fromEntry(const Json& object, std::int64_t resourceId)
{
    auto id = json::read(object, "id", json::int64);
    // A missing "ct" and an unknown class name both refuse the entry below.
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

} // namespace fleet
