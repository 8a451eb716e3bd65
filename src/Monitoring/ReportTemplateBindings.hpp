#pragma once

#include "Base/Json.hpp"
#include "Models/Resource.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace fleet {

// The unique id of the stored geofence (or geofence group) of a resource, or none.
using StoredZoneLookup = std::function<std::optional<std::int64_t>(std::int64_t resourceId, std::int64_t id)>;

// One binding from a template object of a "report/get_report_data" reply ({"id", "n", "ct", "p"}
// where "p" is JSON text with "bind" {kind: [ids as text]} and "bindGr" [ids as text]); none when
// a field is missing or the kind unknown. Geofences and geofence groups are named as
// "<resource id>_<id>" and bound by the unique id of their stored copy; those not stored are
// left out.
std::optional<ReportTemplateBinding> reportTemplateBinding(const Json& reportData, std::int64_t resourceId,
                                                           const StoredZoneLookup& geofence,
                                                           const StoredZoneLookup& geofenceGroup);

// The template ids to ask for, by resource in the order met: templates for units, unit groups,
// geofences and geofence groups only.
std::vector<std::pair<std::int64_t, std::vector<std::int64_t>>>
reportTemplateIdsByResource(const std::vector<ReportTemplate>& templates);

} // namespace fleet
