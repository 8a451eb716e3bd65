#pragma once

#include "Base/RawValue.hpp"
#include "Models/MapLayerType.hpp"
#include "Platform/IconFontCode.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace fleet {

class ConfigProvider;

// The actions of the item action sheet, in the order rows always stand in.
enum class ItemActionListType {
    edit,
    sendCommand,
    shareLocation,
    openLocation,
    copyCoordinates,
    performReport,
    description,
    descriptionGeofencesGroup,
    editGeofence,
    copyGeofence,
    makeGeofenceVisible,
    makeGeofencesGroupVisible,
    makeGeofenceInvisible,
    makeGeofencesGroupInvisible,
    createGeofenceNotification,
    createGeofencesGroupNotification,
    deleteGeofence,
    deleteGeofencesGroup,
    portraitOrientation,
    landscapeOrientation,
    nexoltMapsLayer,
    openStreetMapLayer,
    googleDefaults,
    googleSatellite,
    googleTerrain,
    googleHybrid,
    yandex,
    playbackCamera,
    tags,
};

// The raw values are the title keys, compared letter case included.
template <>
struct RawValues<ItemActionListType> {
    static constexpr std::array<std::string_view, 29> names{
        "EDIT",
        "SEND_COMMAND",
        "SHARE_LOCATION",
        "OPEN_MAPS_APP",
        "COPY_COORDINATES",
        "REPORT_FROM_MENU",
        "DESCRIPTION",
        "DESCRIPTION_GEOFENCES_GROUP",
        "EDIT_GEOFENCE",
        "COPY_GEOFENCE",
        "MAKE_GEOFENCE_VISIBLE",
        "MAKE_GEOFENCES_GROUP_VISIBLE",
        "MAKE_GEOFENCE_INVISIBLE",
        "MAKE_GEOFENCES_GROUP_INVISIBLE",
        "CREATE_GEOFENCE_NOTIFICATION",
        "CREATE_GEOFENCES_GROUP_NOTIFICATION",
        "DELETE_GEOFENCE",
        "DELETE",
        "PORTRAIT_ORIENTATION",
        "LANDSCAPE_ORIENTATION",
        "NEXOLT_MAPS",
        "OPEN_STREET_MAP",
        "GOOGLE_DEFAULTS",
        "GOOGLE_SATELLITE",
        "GOOGLE_TERRAIN",
        "GOOGLE_HYBRID",
        "YANDEX",
        "CAMERA",
        "Tags",
    };
};

namespace itemActionListType {

// The raw value, except for the map layers: the layer's own title, for the main layer the
// on-premise and white-label one or the hosted one by the configuration.
std::string description(ItemActionListType type, const ConfigProvider& config);
// The glyph of the row icon; none for orientations, layers, cameras and tags.
std::optional<IconFontCode> icon(ItemActionListType type);
// The two delete actions are drawn in "red_1" (title and icon); the others have
// "dark_gray_5" titles and icons in the configured base colour.
bool isDestructive(ItemActionListType type);
std::string_view titleColorName(ItemActionListType type);
// The layer a layer row stands for; none for other rows.
std::optional<MapLayerType> mapLayer(ItemActionListType type);

} // namespace itemActionListType

// One row of the sheet.
struct ItemActionListViewModel {
    ItemActionListType type = ItemActionListType::edit;
    std::string title; // localised
    std::optional<IconFontCode> icon;
    bool isEnabled = true;
    bool isSelected = false;

    friend bool operator==(const ItemActionListViewModel&, const ItemActionListViewModel&) = default;
};

} // namespace fleet
