/*
 * Converts a report template binding to and from its stored record, keyed by an id made from the
 * resource and template ids.
 */
#include "Storage/RlmReportTemplateBinding.hpp"

#include "Storage/RlmReportTemplate.hpp"

namespace fleet {

NewObject RlmReportTemplateBinding::init(const ReportTemplateBinding& binding)
{
    // The key is computed from the two ids stored beside it, so it agrees with them from the
    // start; `toBinding` has no need to read it.
    Json stored{{"id", binding.id},
                {"resourceId", binding.resourceId},
                {"bindedIds", binding.bindedIds},
                {"bindGr", binding.bindGr},
                {"type", itemTypes::rawValue(binding.type)},
                {"name", binding.name},
                {"uniqueId", makeUniqueId(binding.resourceId, binding.id)}};
    return {className, std::move(stored), {}};
}

ReportTemplateBinding RlmReportTemplateBinding::toBinding(const Object& object)
{
    const Json& stored = object.props;
    ReportTemplateBinding binding;
    binding.id = json::read(stored, "id", json::int64).value_or(0);
    binding.resourceId = json::read(stored, "resourceId", json::int64).value_or(0);
    binding.bindedIds = object.ids("bindedIds");
    binding.bindGr = object.ids("bindGr");
    // Shares the fallback of report templates, so both read an unknown type the same way.
    binding.type = storedItemType(stored);
    binding.name = json::read(stored, "name", json::text).value_or("");
    return binding;
}

} // namespace fleet
