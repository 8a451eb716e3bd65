#pragma once

#include "Base/Json.hpp"
#include "Base/RawValue.hpp"
#include "Models/Item.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

// A named group of geofences within a resource.
struct GeofenceGroup {
    enum class Observed {
        name,
        imagePath
    };

    std::string name;
    std::int64_t id = 0;
    std::int64_t resourceId = 0;
    std::int64_t uniqueId = 0;
    std::optional<std::string> description;
    std::vector<std::int64_t> geofenceIDs;

    // A group of these values, its `uniqueId` made from the resource and the id.
    static GeofenceGroup make(std::string name, std::int64_t id, std::int64_t resourceId,
                              std::optional<std::string> description, std::vector<std::int64_t> geofenceIDs);

    // From a zones-group object: "n" (a text) and "id" (an integer) required; "rid" (0 when
    // missing), "d" and "zns" (empty unless every member is an integer) optional.
    static std::optional<GeofenceGroup> fromJson(const Json& json);

    // The group's own encoded form, not the server's: "n", "id", "resourceId", "uniqueId", "d"
    // (only with a description) and "zns". Decoding takes `uniqueId` as it is written and gives
    // nothing when a required key is missing or of another type.
    Json encoded() const;
    static std::optional<GeofenceGroup> decoded(const Json& json);

    // "resource/update_zones_group" with "n", "id", "itemId", "d" ("" without a description)
    // and "zns".
    PropItem propItem() const;

    // One group of one resource, whatever its name, description and members.
    friend bool operator==(const GeofenceGroup& a, const GeofenceGroup& b)
    {
        return a.id == b.id && a.resourceId == b.resourceId;
    }
};

template <>
struct RawValues<GeofenceGroup::Observed> {
    static constexpr std::array<std::string_view, 2> names{"name", "imagePath"};
};

} // namespace fleet
