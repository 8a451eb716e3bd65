#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fleet {

// The flags of one geofence in the user's zones visibility list ("znsvlist", entry "e"): bit 0
// when the geofence is shown by itself (the geofences list), bit 1 when it is shown through its
// groups (the groups list). An absent entry sets neither.
namespace zoneVisibility {

inline constexpr std::int64_t shownAlone = 1;
inline constexpr std::int64_t shownInGroups = 2;

// "<resource id>_<zone id>", the key of a geofence's entry and of its place in the map's layer.
std::string key(std::int64_t resourceId, std::int64_t zoneId);

// Exactly 1 or 3, and exactly 2 or 3: any other value (5 among them) is shown by neither list.
bool isShownAlone(std::optional<std::int64_t> flags);
bool isShownInGroups(std::optional<std::int64_t> flags);

// The entry after showing or hiding the geofence by itself; none removes the entry. Showing
// makes an absent entry 3 (both lists then show it) and sets bit 0 of a present one; hiding
// clears bit 0, and an entry left at 0 goes.
std::optional<std::int64_t> settingAlone(std::optional<std::int64_t> flags, bool isVisible);
// The entry after showing or hiding the geofence through its groups, written also for an
// absent entry: showing gives 2 for an absent entry, 0 or 2, else 3; hiding gives 0 for those,
// else 1.
std::int64_t settingInGroups(std::optional<std::int64_t> flags, bool isVisible);

} // namespace zoneVisibility

} // namespace fleet
