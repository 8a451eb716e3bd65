#pragma once

#include "Models/Item.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fleet {

class UserDefaults;

class User;

// What this installation says about itself in its push registration; filled at start-up
// from the build and the system.
struct AppInstallation {
    std::optional<std::string> displayName;
    std::optional<std::string> bundleIdentifier;
    // The device's name, a blank and the model in parentheses.
    std::string deviceName;
    std::string systemVersion;
    // The push platform ("pl") and push service ("type") the registration names: settings of
    // the build.
    std::string pushPlatform;
    std::string pushServiceType;
    // The configuration's on-premise switch, and its server address as it is when a
    // registration is made (each sign-in sets it): an on-premise registration names its server
    // by `serverUrlHash` of it.
    bool isLocal = false;
    std::function<std::string()> sdkUrl;
    // Where the push token and the user's notification sound are kept; without it there is
    // no token and the sound is the default one.
    const UserDefaults* userDefaults = nullptr;
};

// The user-defaults keys of the push token and of the user's notification sound.
inline constexpr std::string_view pushTokenDefaultsKey = "FCM_PUSH_NOTIFICATIONS_TOKEN_KEY";
std::string notificationSoundDefaultsKey(const std::optional<std::string>& sessionUserName);

// The hash of a server address by which on-premise registrations and received push
// messages name their server: the low 32 bits, signed, of a hash that is the same in every
// run (the received-push store keeps the value across launches).
std::int32_t serverUrlHash(std::string_view sdkUrl);

// A registration of a mobile app that receives the user's push messages.
struct MobileAppEntity {
    std::string name;
    std::int64_t id = 0;
    // The device's push token.
    std::string uid;
    std::string e;
    // The delivery parameters and the app and device description, kept as they come.
    Json cp = Json::object();
    Json as = Json::object();
    // The user who owns the registration.
    std::int64_t itemId = 0;

    // One entry of the user's "mapps" object. Nothing when the value is not an object or
    // "id", "uid", "n", "cp" or "as" is missing or of another type.
    static std::optional<MobileAppEntity> fromEntry(const Json& object, std::int64_t itemId);

    // "user/update_mobile_app" with the seven members; "itemId" as decimal text.
    PropItem propItem() const;

    // This app on this device: the app's name and identifier (an absent one as an empty
    // text) and the device's description.
    bool isCurrentDevice(const AppInstallation& installation) const;
    // This installation with its current push token, for that user.
    bool isCurrentInstallation(const User& user, const AppInstallation& installation) const;

    friend bool operator==(const MobileAppEntity&, const MobileAppEntity&) = default;
};

} // namespace fleet
