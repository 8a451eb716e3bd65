/*
 * Converts a report template to and from its stored record and resolves stored item type names, a
 * lookup the template bindings use too.
 */
#include "Storage/RlmReportTemplate.hpp"

namespace fleet {

NewObject RlmReportTemplate::init(const ReportTemplate& reportTemplate)
{
    Json stored{{"id", reportTemplate.id},
                {"resourceId", reportTemplate.resourceId},
                {"name", reportTemplate.name},
                {"type", itemTypes::rawValue(reportTemplate.type)},
                {"controlSum", reportTemplate.controlSum}};
    return {className, std::move(stored), {}};
}

ReportTemplate RlmReportTemplate::toTemplate(const Json& stored)
{
    // Filled by position, so the order here must follow that of `ReportTemplate`.
    return {json::read(stored, "id", json::int64).value_or(0),
            json::read(stored, "resourceId", json::int64).value_or(0),
            json::read(stored, "name", json::text).value_or(""), storedItemType(stored),
            json::read(stored, "controlSum", json::int64).value_or(0)};
}

ItemTypes storedItemType(const Json& stored)
{
    // Two fallbacks in a row: one for a type that is missing or not text, one for a name that no
    // item class has.
    return itemTypes::fromRawValue(json::read(stored, "type", json::text).value_or("")).value_or(ItemTypes::unit);
}

} // namespace fleet
