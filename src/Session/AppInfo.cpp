/*
 * Keeps small app settings in the shared UserDefaults and the notification permission in memory. A
 * getter supplies its fallback when it reads and does not write it back, so a setting nobody has
 * changed stays absent from the store. Keys for per-user settings are built from the session at
 * each call, while the notification load times of all users share one JSON object under a single
 * key. The mutex covers the permission flag and the read-change-write of that object; the plain
 * settings go to the defaults without it.
 */
#include "Session/AppInfo.hpp"

#include "Models/MobileAppEntity.hpp"
#include "Platform/UserDefaults.hpp"
#include "Session/Session.hpp"

namespace fleet {

// The defaults and the session are held by reference, so both must outlive this object.
AppInfo::AppInfo(UserDefaults& defaults, const Session& session, std::string hourTimeFormatDefault,
                 std::function<void()> registerForRemoteNotifications)
    : defaults_(defaults), session_(session), hourTimeFormatDefault_(std::move(hourTimeFormatDefault)),
      registerForRemoteNotifications_(std::move(registerForRemoteNotifications))
{
}

std::string AppInfo::userIdText() const
{
    const auto user = session_.user();
    return user ? std::to_string(user->id) : std::string("0");
}

std::string AppInfo::hourTimeFormat() const
{
    // The fallback applies only while the key is absent.
    return defaults_.string(hourTimeFormatKey).value_or(hourTimeFormatDefault_);
}

void AppInfo::setHourTimeFormat(const std::string& pattern)
{
    defaults_.set(hourTimeFormatKey, pattern);
}

bool AppInfo::isAuthorizedNotifications() const
{
    std::lock_guard lock(mutex_);
    return isAuthorizedNotifications_;
}

void AppInfo::storeAuthorization(bool authorized)
{
    bool changed = false;
    {
        // The comparison and the store share one lock, so two threads reporting the same new value
        // cannot both see a change.
        std::lock_guard lock(mutex_);
        changed = isAuthorizedNotifications_ != authorized;
        isAuthorizedNotifications_ = authorized;
    }
    // Emitted after the lock is released: the mutex is not recursive, and a handler that calls
    // isAuthorizedNotifications would otherwise block on it.
    if (changed)
        didUpdateNotificationPermission.emit();
}

void AppInfo::setRemoteNotificationsEnabled(bool enabled)
{
    // The flag is stored and announced before the platform is asked to register, so the
    // registration callback already sees the new value.
    storeAuthorization(enabled);
    if (enabled && registerForRemoteNotifications_)
        registerForRemoteNotifications_();
}

void AppInfo::applyNotificationAuthorization(NotificationAuthorization status)
{
    // Provisional and ephemeral permissions store false, just as denied does. Unlike
    // setRemoteNotificationsEnabled, this path never starts a registration.
    storeAuthorization(status == NotificationAuthorization::authorized);
}

// The key follows the user signed in now, so that one user's choice never carries over
// to the next user of the same run.
bool AppInfo::canAutomaticallyChangeSettingsOnMap() const
{
    return defaults_.boolean(mapSettingsKeyPrefix + userIdText()).value_or(true);
}

void AppInfo::setCanAutomaticallyChangeSettingsOnMap(bool value)
{
    defaults_.set(mapSettingsKeyPrefix + userIdText(), value);
}

bool AppInfo::isNotificationsEnabledInAppSettings() const
{
    return defaults_.boolean(notificationsInAppSettingsKey).value_or(true);
}

void AppInfo::setNotificationsEnabledInAppSettings(bool value)
{
    defaults_.set(notificationsInAppSettingsKey, value);
}

std::optional<std::string> AppInfo::fcmToken() const
{
    return defaults_.string(std::string(pushTokenDefaultsKey));
}

bool AppInfo::isNotificationsInHistoryEnabled() const
{
    return defaults_.boolean(notificationsInHistoryKeyPrefix + userIdText()).value_or(false);
}

void AppInfo::setNotificationsInHistoryEnabled(bool value)
{
    defaults_.set(notificationsInHistoryKeyPrefix + userIdText(), value);
}

std::int64_t AppInfo::lastInfoTabState() const
{
    return defaults_.integer(lastInfoTabStateKey).value_or(1);
}
void AppInfo::setLastInfoTabState(std::int64_t value)
{
    defaults_.set(lastInfoTabStateKey, value);
}

namespace {

// The per-user load times; anything but an object of numbers counts as empty.
Json loadTimes(const UserDefaults& defaults)
{
    const auto stored = defaults.object(AppInfo::lastNotificationsLoadTimeKey);
    if (!stored || !stored->is_object())
        return Json::object();
    // One value of another type discards the whole object: {"7": 100, "8": "x"} reads as {}, and
    // the next store then writes only its own entry.
    for (const auto& [key, value] : stored->items())
        if (!value.is_number())
            return Json::object();
    return *stored;
}

} // namespace

std::optional<double> AppInfo::lastNotificationsLoadTime() const
{
    const auto user = session_.user();
    // No lock is taken here, because the overload locks the same non-recursive mutex itself. With
    // nobody signed in the time is filed under user 0.
    return lastNotificationsLoadTime(user ? user->id : 0);
}

void AppInfo::setLastNotificationsLoadTime(std::optional<double> time)
{
    const auto user = session_.user();
    setLastNotificationsLoadTime(user ? user->id : 0, time);
}

std::optional<double> AppInfo::lastNotificationsLoadTime(std::int64_t userId) const
{
    std::lock_guard lock(mutex_);
    const Json times = loadTimes(defaults_);
    const auto it = times.find(std::to_string(userId));
    if (it == times.end())
        return std::nullopt;
    // The conversion cannot meet a wrong type, since loadTimes lets only numbers through.
    return it->get<double>();
}

void AppInfo::setLastNotificationsLoadTime(std::int64_t userId, std::optional<double> time)
{
    // Read and written as one: loads of two users may end at once.
    std::lock_guard lock(mutex_);
    Json times = loadTimes(defaults_);
    // An absent time erases the user's entry, so the next read gives none rather than 0; erasing
    // an id that is not there changes nothing.
    if (time)
        times[std::to_string(userId)] = *time;
    else
        times.erase(std::to_string(userId));
    defaults_.set(lastNotificationsLoadTimeKey, std::move(times));
}

std::optional<std::string> AppInfo::localBaseUrl() const
{
    return defaults_.string(localBaseUrlKey);
}

void AppInfo::setLocalBaseUrl(const std::optional<std::string>& url)
{
    // Clearing removes the key, which lets localBaseUrl return none again.
    if (url)
        defaults_.set(localBaseUrlKey, *url);
    else
        defaults_.remove(localBaseUrlKey);
}

std::int64_t AppInfo::workingListTabIndex() const
{
    return defaults_.integer(workingListTabIndexKey).value_or(0);
}
void AppInfo::setWorkingListTabIndex(std::int64_t value)
{
    defaults_.set(workingListTabIndexKey, value);
}
std::int64_t AppInfo::lastInfoTabIndex() const
{
    return defaults_.integer(lastInfoTabIndexKey).value_or(0);
}
void AppInfo::setLastInfoTabIndex(std::int64_t value)
{
    defaults_.set(lastInfoTabIndexKey, value);
}
bool AppInfo::isZoomButtonsShown() const
{
    return defaults_.boolean(zoomButtonsKey).value_or(false);
}
void AppInfo::setZoomButtonsShown(bool value)
{
    defaults_.set(zoomButtonsKey, value);
}

void AppInfo::markUnsupportedSoonShown(const std::string& server)
{
    // The server text is part of the key exactly as given, so two spellings of one server keep
    // separate marks.
    defaults_.set(unsupportedSoonKeyPrefix + server, true);
}

bool AppInfo::isUnsupportedSoonShown(const std::string& server) const
{
    return defaults_.boolean(unsupportedSoonKeyPrefix + server).value_or(false);
}

} // namespace fleet
