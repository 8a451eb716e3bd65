/*
 * Gathers one settings snapshot from the user's custom properties, the device's defaults and the
 * environment passed in, and separately reads and writes the auto-lock choice. The snapshot is a
 * copy: later changes to the user or the defaults do not reach it.
 */
#include "Settings.hpp"

#include "Models/User.hpp"
#include "Platform/TextHelpers.hpp"
#include "Platform/UserDefaults.hpp"

namespace fleet {

namespace {

constexpr const char* autoLockKey = "AUTOLOCK_VALUE_KEY";
constexpr const char* zoomButtonsKey = "DEFAULTS_SHOW_ZOOM_BUTTONS_KEY";

// The fallback applies only when the key is absent; a stored value goes through boolValue whatever
// it holds.
bool propertyFlag(const User& user, const char* key, bool whenAbsent)
{
    auto it = user.customProps.find(key);
    return it == user.customProps.end() ? whenAbsent : boolValue(it->second);
}

} // namespace

Settings Settings::fromUser(const User& user, const Environment& environment)
{
    Settings settings;
    settings.id = user.id;
    settings.name = user.name;
    settings.mapLayer = user.mapLayer(environment.isGoogleMapByDefault, environment.isOpenStreetMapAvailable);
    settings.isTrafficJams = propertyFlag(user, "m_mt", false);
    // Icons and names are on until the user turns them off, unlike the initial values in the
    // struct.
    settings.isUnitIcons = propertyFlag(user, "m_ui", true);
    settings.isUnitNames = propertyFlag(user, "m_un", true);
    settings.isGroupUnits = propertyFlag(user, "m_gu", false);
    settings.isGeofences = propertyFlag(user, "m_ge", false);
    settings.isZoomButtons =
        environment.userDefaults && environment.userDefaults->boolean(zoomButtonsKey).value_or(false);
    settings.isNotifications = environment.isNotificationsEnabled;
    settings.ringtone = User::ringtone(environment.userDefaults, environment.sessionUserName);
    settings.isGeofencesAsAddresses = propertyFlag(user, "m_gia", false);
    settings.isShowDirection = user.isShowDirection();
    return settings;
}

AutoLockState Settings::autoLockState(const UserDefaults& defaults)
{
    // Text that matches no raw value is treated like a missing one.
    auto stored = defaults.string(autoLockKey);
    return stored ? fromRawValue<AutoLockState>(*stored).value_or(AutoLockState::disabledWhileCharging)
                  : AutoLockState::disabledWhileCharging;
}

void Settings::setAutoLockState(UserDefaults& defaults, AutoLockState state)
{
    // Stores the raw name, such as "off_charging", which autoLockState turns back into the state.
    defaults.set(autoLockKey, std::string(rawValue(state)));
}

} // namespace fleet
