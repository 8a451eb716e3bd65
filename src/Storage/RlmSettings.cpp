/*
 * Converts a user's display settings to and from their stored record. Plain values pass straight
 * through; enumerations are kept as a number or a raw name and need a fallback when read.
 */
#include "Storage/RlmSettings.hpp"

namespace fleet {

Json RlmSettings::init(const Settings& settings)
{
    // The e-mail, `isClearCache` and `autoLock` are fixed starting values, so what `init` writes
    // for them does not depend on the settings passed in.
    return {{"id", settings.id},
            {"name", settings.name},
            {"email", "Here will be an email"},
            {"mapLayer", static_cast<int>(settings.mapLayer)},
            {"isTrafficJams", settings.isTrafficJams},
            {"isUnitIcons", settings.isUnitIcons},
            {"isUnitNames", settings.isUnitNames},
            {"isGroupUnits", settings.isGroupUnits},
            {"isGeofences", settings.isGeofences},
            {"isZoomButtons", settings.isZoomButtons},
            {"isNotifications", settings.isNotifications},
            {"ringtone", rawValue(settings.ringtone)},
            {"isGeofencesAsAddresses", settings.isGeofencesAsAddresses},
            {"isShowDirection", settings.isShowDirection},
            {"isClearCache", false},
            {"autoLock", "disabledWhileCharging"}};
}

Settings RlmSettings::toSettings(const Json& stored)
{
    // A switch that is missing or not a boolean reads as off.
    auto flag = [&](const char* key) { return json::read(stored, key, json::boolean).value_or(false); };
    Settings settings;
    settings.id = json::read(stored, "id", json::int64).value_or(0);
    settings.name = json::read(stored, "name", json::text).value_or("");
    settings.email = json::read(stored, "email", json::text).value_or("");
    // The first fallback, 0, covers a missing number and the second a number that `mapLayerType`
    // does not know.
    settings.mapLayer =
        mapLayerType(json::read(stored, "mapLayer", json::int64).value_or(0)).value_or(MapLayerType::nexolt);
    settings.isTrafficJams = flag("isTrafficJams");
    settings.isUnitIcons = flag("isUnitIcons");
    settings.isUnitNames = flag("isUnitNames");
    settings.isGroupUnits = flag("isGroupUnits");
    settings.isGeofences = flag("isGeofences");
    settings.isZoomButtons = flag("isZoomButtons");
    settings.isNotifications = flag("isNotifications");
    // The sound is kept by name, so it goes through the same two steps: read the text, then look
    // up the name.
    settings.ringtone =
        fromRawValue<Ringtone>(json::read(stored, "ringtone", json::text).value_or("")).value_or(Ringtone::arpeggio);
    settings.isGeofencesAsAddresses = flag("isGeofencesAsAddresses");
    settings.isShowDirection = flag("isShowDirection");
    settings.isClearCache = flag("isClearCache");
    return settings;
}

} // namespace fleet
