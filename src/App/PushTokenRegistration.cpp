/*
 * Keeps the device's push token in the defaults and, when the signed-in user has no registration
 * for this installation and notifications are allowed, sends one batch that replaces the old
 * registrations with a new one. The installation is tied to the same defaults, so the token must
 * be stored before the user's registrations are searched.
 */
#include "PushTokenRegistration.hpp"

#include "Network/ActionFactory.hpp"
#include "Platform/UserDefaults.hpp"
#include "Session/Session.hpp"
#include "Settings/MobileAppsService.hpp"

namespace fleet {

PushTokenRegistration::PushTokenRegistration(UserDefaults& defaults, const Session& session,
                                             MobileAppsProvider& mobileApps, const ActionFactory& actionFactory,
                                             AppInstallation installation)
    : defaults_(defaults), session_(session), mobileApps_(mobileApps), actionFactory_(actionFactory),
      installation_([&] {
          // This installation's token is the one these defaults keep.
          installation.userDefaults = &defaults;
          return std::move(installation);
      }())
{
}

bool PushTokenRegistration::setPushToken(const std::optional<std::string>& token, bool isAuthorizedNotifications,
                                         bool isNotificationsEnabledInAppSettings)
{
    const std::string key(pushTokenDefaultsKey);
    if (!token) {
        // A device without a token has nothing to register.
        defaults_.remove(key);
        return false;
    }
    // Stored before the checks below, so the token is kept even when nobody is signed in or
    // notifications are off.
    defaults_.set(key, *token);
    const auto user = session_.user();
    if (!user || user->currentMobileApp(installation_))
        return false;
    if (!isAuthorizedNotifications || !isNotificationsEnabledInAppSettings)
        return false;
    // Removals come first in the list and the new registration last. The batch gets no completion,
    // so true says that it was started, not that the server accepted it.
    auto actions = mobileApps_.removeRegistrationActions();
    if (auto registration = mobileApps_.mobileAppAction(true))
        actions.push_back(std::move(registration));
    if (actions.empty())
        return false;
    actionFactory_.makeBatchAction(std::move(actions), BatchRequest::BatchRequestFlag::executeAll, {})->execute();
    return true;
}

} // namespace fleet
