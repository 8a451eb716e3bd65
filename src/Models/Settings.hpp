#pragma once

#include "Base/RawValue.hpp"
#include "Models/MapLayerType.hpp"
#include "Models/Ringtone.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace fleet {

class UserDefaults;

class User;

// Whether the device may lock the screen while the app runs.
enum class AutoLockState {
    enabled,
    disabled,
    disabledWhileCharging
};

template <>
struct RawValues<AutoLockState> {
    static constexpr std::array<std::string_view, 3> names{"on", "off", "off_charging"};
};

// The signed-in user's display settings. Most come from the user's custom properties on
// the server, a few from the device.
struct Settings {
    enum class Observed {
        mapLayer,
        isGoogleTraffic,
        isUnitIcons,
        isUnitNames,
        isGroupUnits,
        isGeofences,
        isZoomButtons,
        isNotifications,
        ringtone,
        isGeofencesAsAddresses,
        isShowDirection,
        isTrafficJams,
        isClearCache,
    };

    // What the settings take from outside the user: the map managers' choices, the app's
    // notification state and the name of the session's user (which names the sound key).
    struct Environment {
        bool isGoogleMapByDefault = false;
        bool isOpenStreetMapAvailable = true;
        bool isNotificationsEnabled = false;
        std::optional<std::string> sessionUserName;
        // The device's settings (zoom buttons, the notification sound); their defaults
        // without them.
        const UserDefaults* userDefaults = nullptr;
    };

    std::int64_t id = 0;
    std::string name;
    std::string email = "Here will be an email";
    MapLayerType mapLayer = MapLayerType::nexolt;
    bool isTrafficJams = false;
    bool isUnitIcons = false;
    bool isUnitNames = false;
    bool isGroupUnits = false;
    bool isGeofences = false;
    bool isZoomButtons = false;
    bool isNotifications = false;
    Ringtone ringtone = Ringtone::arpeggio;
    bool isGeofencesAsAddresses = false;
    bool isShowDirection = false;
    bool isClearCache = false;

    static Settings fromUser(const User& user, const Environment& environment);

    // The auto-lock choice in the user defaults ("AUTOLOCK_VALUE_KEY"); while nothing
    // readable is stored, `disabledWhileCharging`.
    static AutoLockState autoLockState(const UserDefaults& defaults);
    static void setAutoLockState(UserDefaults& defaults, AutoLockState state);

    friend bool operator==(const Settings&, const Settings&) = default;
};

template <>
struct RawValues<Settings::Observed> {
    static constexpr std::array<std::string_view, 13> names{
        "mapLayer",        "isGoogleTraffic", "isUnitIcons",     "isUnitNames", "isGroupUnits",
        "isGeofences",     "isZoomButtons",   "isNotifications", "ringtone",    "isGeofencesAsAddresses",
        "isShowDirection", "isTrafficJams",   "isClearCache",
    };
};

} // namespace fleet
