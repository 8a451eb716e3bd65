#pragma once

#include "Models/MobileAppEntity.hpp"

#include <optional>
#include <string>

namespace fleet {

class ActionFactory;
class MobileAppsProvider;
class Session;
class UserDefaults;

// The push-token step of the app state: keeps the device's push token and registers this
// installation with the signed-in user when the token is new to the server.
class PushTokenRegistration {
public:
    PushTokenRegistration(UserDefaults& defaults, const Session& session, MobileAppsProvider& mobileApps,
                          const ActionFactory& actionFactory, AppInstallation installation);

    // Stores the token (a missing one removes it, and nothing is sent). When someone is signed in, this
    // installation is not registered with this token yet and notifications are allowed,
    // sends one batch that runs every call: the removal of this app's registrations on
    // this device, then the new registration. True when the batch was sent.
    bool setPushToken(const std::optional<std::string>& token, bool isAuthorizedNotifications,
                      bool isNotificationsEnabledInAppSettings);

private:
    UserDefaults& defaults_;
    const Session& session_;
    MobileAppsProvider& mobileApps_;
    const ActionFactory& actionFactory_;
    const AppInstallation installation_;
};

} // namespace fleet
