#pragma once

#include "Models/Resource.hpp"
#include "Storage/StoredRecord.hpp"

namespace fleet {

// The stored binding of a resource's report template, primary key `uniqueId`: the unique id
// of the resource and template ids, so that saving a binding again replaces it.
struct RlmReportTemplateBinding {
    static constexpr const char* className = "RlmReportTemplateBinding";

    static NewObject init(const ReportTemplateBinding& binding);
    // A type that names no item class reads as `unit`.
    static ReportTemplateBinding toBinding(const Object& object);
};

} // namespace fleet
