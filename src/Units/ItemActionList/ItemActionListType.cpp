/*
 * Turns an action of the sheet into what its row shows and, for a layer row, into the map layer it
 * picks. The functions keep no state and switch on the enum alone; the title lookup also asks the
 * configuration, for one layer's name. Each switch ends in a default, so an enumerator without a
 * case here gets its raw value, no icon or no layer.
 */
#include "Units/ItemActionList/ItemActionListType.hpp"

#include "Platform/ConfigManager.hpp"

namespace fleet::itemActionListType {

using T = ItemActionListType;

std::string description(ItemActionListType type, const ConfigProvider& config)
{
    switch (type) {
    case T::nexoltMapsLayer:
        // The || binds tighter than the ?:, so either flag alone is enough for the first title.
        return config.isLocal() || config.isWhitelabel() ? "RidAZO" : "Nexolt Maps";
    case T::openStreetMapLayer:
        return "Open Street Map";
    case T::googleDefaults:
        return "Google Defaults";
    case T::googleSatellite:
        return "Google Satellite";
    case T::googleTerrain:
        return "Google Terrain";
    case T::googleHybrid:
        return "Google Hybrid";
    case T::yandex:
        return "Yandex";
    default:
        // The raw value can differ from the enumerator's name: openLocation gives "OPEN_MAPS_APP"
        // and deleteGeofencesGroup gives "DELETE".
        return std::string(rawValue(type));
    }
}

std::optional<IconFontCode> icon(ItemActionListType type)
{
    switch (type) {
    case T::edit:
    case T::editGeofence:
        return IconFontCode::editIcon;
    case T::sendCommand:
        return IconFontCode::send;
    case T::shareLocation:
        return IconFontCode::shareLocation;
    case T::openLocation:
        return IconFontCode::streetView;
    case T::copyCoordinates:
        return IconFontCode::locationOffScreen;
    case T::performReport:
        return IconFontCode::reports;
    case T::description:
    case T::descriptionGeofencesGroup:
        return IconFontCode::description;
    case T::copyGeofence:
        return IconFontCode::copy;
    case T::makeGeofenceVisible:
    case T::makeGeofencesGroupVisible:
        return IconFontCode::edit;
    case T::makeGeofenceInvisible:
    case T::makeGeofencesGroupInvisible:
        return IconFontCode::unvisible;
    case T::createGeofenceNotification:
    case T::createGeofencesGroupNotification:
        return IconFontCode::notification;
    case T::deleteGeofence:
    case T::deleteGeofencesGroup:
        return IconFontCode::trash;
    default:
        return std::nullopt;
    }
}

bool isDestructive(ItemActionListType type)
{
    return type == T::deleteGeofence || type == T::deleteGeofencesGroup;
}

// Built on isDestructive, so an action added there gets the red title with no change here.
std::string_view titleColorName(ItemActionListType type)
{
    return isDestructive(type) ? "red_1" : "dark_gray_5";
}

// A row without a layer gives nullopt and not some default layer, so a caller can tell layer rows
// from the rest by this result.
std::optional<MapLayerType> mapLayer(ItemActionListType type)
{
    switch (type) {
    case T::nexoltMapsLayer:
        return MapLayerType::nexolt;
    case T::openStreetMapLayer:
        return MapLayerType::osm;
    case T::googleDefaults:
        return MapLayerType::googleDefault;
    case T::googleSatellite:
        return MapLayerType::googleSatelite;
    case T::googleTerrain:
        return MapLayerType::googleTerrain;
    case T::googleHybrid:
        return MapLayerType::googleHybrid;
    case T::yandex:
        return MapLayerType::yandex;
    default:
        return std::nullopt;
    }
}

} // namespace fleet::itemActionListType
