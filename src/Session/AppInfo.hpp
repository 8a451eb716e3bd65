#pragma once

#include "Base/Signal.hpp"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace fleet {

class Session;
class UserDefaults;

// The notification permission as the system reports it.
enum class NotificationAuthorization {
    notDetermined = 0,
    denied = 1,
    authorized = 2,
    provisional = 3,
    ephemeral = 4
};

// The device-side app state: small values in the user defaults (some per signed-in user,
// one per server) and the notification permission as last read. Per-user keys end in the
// decimal id of the user signed in at the moment of the access ("0" when nobody is).
// Values of another type than expected read as absent.
class AppInfo {
public:
    // `hourTimeFormatDefault` is the platform's hour pattern for the app language, used
    // while nothing is stored. `registerForRemoteNotifications` asks the platform to
    // register for push messages; it may be empty.
    AppInfo(UserDefaults& defaults, const Session& session, std::string hourTimeFormatDefault,
            std::function<void()> registerForRemoteNotifications = {});
    AppInfo(const AppInfo&) = delete;
    AppInfo& operator=(const AppInfo&) = delete;

    std::string hourTimeFormat() const;
    const std::string& hourTimeFormatDefault() const { return hourTimeFormatDefault_; }
    void setHourTimeFormat(const std::string& pattern);

    bool isAuthorizedNotifications() const;
    // Stores the flag, announces a change and, when enabled, registers for push messages
    // every time.
    void setRemoteNotificationsEnabled(bool enabled);
    // The result of a permission reading: only full authorisation counts.
    void applyNotificationAuthorization(NotificationAuthorization status);

    bool canAutomaticallyChangeSettingsOnMap() const;
    void setCanAutomaticallyChangeSettingsOnMap(bool value);
    bool isNotificationsEnabledInAppSettings() const;
    void setNotificationsEnabledInAppSettings(bool value);
    // The device's push token, as the push-token step stored it.
    std::optional<std::string> fcmToken() const;
    bool isNotificationsInHistoryEnabled() const;
    void setNotificationsInHistoryEnabled(bool value);
    std::int64_t lastInfoTabState() const;
    void setLastInfoTabState(std::int64_t value);
    // Unix seconds of the current user's last notifications load.
    std::optional<double> lastNotificationsLoadTime() const;
    void setLastNotificationsLoadTime(std::optional<double> time);
    // The same for the given user, whoever is signed in when the load ends.
    std::optional<double> lastNotificationsLoadTime(std::int64_t userId) const;
    void setLastNotificationsLoadTime(std::int64_t userId, std::optional<double> time);
    std::optional<std::string> localBaseUrl() const;
    void setLocalBaseUrl(const std::optional<std::string>& url);
    std::int64_t workingListTabIndex() const;
    void setWorkingListTabIndex(std::int64_t value);
    std::int64_t lastInfoTabIndex() const;
    void setLastInfoTabIndex(std::int64_t value);
    bool isZoomButtonsShown() const;
    void setZoomButtonsShown(bool value);

    void markUnsupportedSoonShown(const std::string& server);
    bool isUnsupportedSoonShown(const std::string& server) const;

    // The decimal id of the signed-in user, "0" when nobody is signed in.
    std::string userIdText() const;

    // When `isAuthorizedNotifications` changed.
    Signal<> didUpdateNotificationPermission;
    // Channels that other parts announce on.
    Signal<> didChangeTabBarOrder;
    Signal<> didChangeNotificationTabVisibility;
    Signal<> didCompleteWhatIsNew;

    static constexpr const char* hourTimeFormatKey = "HOUR_TIME_FORMAT";
    static constexpr const char* mapSettingsKeyPrefix = "canAutomaticallyChangeSettingsOnMap_";
    static constexpr const char* notificationsInAppSettingsKey = "isNotificationsEnabledInAppSettings";
    static constexpr const char* notificationsInHistoryKeyPrefix = "notificationsInHistoryKey_";
    static constexpr const char* unsupportedSoonKeyPrefix = "UnsupportedSoon_";
    static constexpr const char* lastInfoTabStateKey = "lastInfoTabState";
    static constexpr const char* lastNotificationsLoadTimeKey = "LAST_NOTIFICATIONS_LOAD_TIME";
    static constexpr const char* localBaseUrlKey = "Local_base_url_key";
    static constexpr const char* workingListTabIndexKey = "workingListTabIndex";
    static constexpr const char* lastInfoTabIndexKey = "lastInfoTabIndex";
    static constexpr const char* zoomButtonsKey = "DEFAULTS_SHOW_ZOOM_BUTTONS_KEY";

private:
    void storeAuthorization(bool authorized);

    UserDefaults& defaults_;
    const Session& session_;
    const std::string hourTimeFormatDefault_;
    std::function<void()> registerForRemoteNotifications_;
    mutable std::mutex mutex_;
    bool isAuthorizedNotifications_ = false;
};

} // namespace fleet
