#pragma once

#include "Base/Json.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

// A named group of geofences within a resource.
struct GeofenceGroup {
    std::string name;
    std::int64_t id = 0;
    std::int64_t resourceId = 0;
    std::int64_t uniqueId = 0;
    std::optional<std::string> description;
    std::vector<std::int64_t> geofenceIDs;

    // From a zones-group object: "n" and "id" required; "rid" (0 when missing), "d" and
    // "zns" (empty when missing) optional.
    static std::optional<GeofenceGroup> fromJson(const Json& json);

    friend bool operator==(const GeofenceGroup&, const GeofenceGroup&) = default;
};

} // namespace fleet
