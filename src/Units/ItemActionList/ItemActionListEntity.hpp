#pragma once

#include "Commons/TagModel.hpp"
#include "Models/Geofence.hpp"
#include "Models/GeofenceGroup.hpp"
#include "Models/Group.hpp"
#include "Models/MapLayerType.hpp"
#include "Models/Unit.hpp"
#include "Models/VideoSettings.hpp"

#include <cstddef>
#include <string_view>
#include <variant>
#include <vector>

namespace fleet {

// What the item action sheet is opened for; the caller chooses, the sheet keeps it.
struct GroupActionItem {
    Group group;
    std::vector<Unit> units; // the member units the caller shows for the group
};
struct CamerasActionItem {
    std::vector<CameraModel> cameras;
    std::size_t selectedIndex = 0;
};
struct TagsActionItem {
    std::vector<TagModel> tags;
    std::size_t selectedIndex = 0;
};
struct OrientationActionItem {};

using ItemActionListEntity = std::variant<GroupActionItem, Unit, Geofence, GeofenceGroup, MapLayerType,
                                          CamerasActionItem, TagsActionItem, OrientationActionItem>;

// The analytics event of a choice on the sheet; none for cameras and tags.
std::optional<std::string_view> analyticsEventName(const ItemActionListEntity& item);

// The units the sheet acts on: a group's members, the one unit, none for other items.
std::vector<Unit> actionUnits(const ItemActionListEntity& item);

// "53.9,27.0": the shortest decimal that reads back to the same double, always with a
// fractional part.
std::string coordinatesText(double latitude, double longitude);

} // namespace fleet
