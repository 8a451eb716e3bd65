#pragma once

#include "Models/Item.hpp"
#include "Models/ItemTypes.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace fleet {

// One report template of a resource.
struct ReportTemplate {
    std::int64_t id = 0;
    std::int64_t resourceId = 0;
    std::string name;
    // The class of item the report is run for.
    ItemTypes type = ItemTypes::unit;
    std::int64_t controlSum = 0;

    // One entry of the resource's "rep" object: "id", "n", "ct" (an item class name) and
    // "c" are required.
    static std::optional<ReportTemplate> fromEntry(const Json& object, std::int64_t resourceId);

    // The template's fields under its resource. The app never sends it; `svc` names the
    // resource's report update for completeness.
    PropItem propItem() const;

    friend bool operator==(const ReportTemplate&, const ReportTemplate&) = default;
};

} // namespace fleet
