#pragma once

#include "Models/Resource.hpp"
#include "Storage/StoredRecord.hpp"

namespace fleet {

// A stored report template, an object of its own in its resource's `reportTemplates` list.
// The kind of item it reports on is kept as the item class name.
struct RlmReportTemplate {
    static constexpr const char* className = "RlmReportTemplate";

    static NewObject init(const ReportTemplate& reportTemplate);
    // A type that names no item class reads as `unit`.
    static ReportTemplate toTemplate(const Json& stored);
};

// The kind of item a stored `type` names; `unit` for any other text.
ItemTypes storedItemType(const Json& stored);

} // namespace fleet
