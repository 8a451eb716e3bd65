/*
 * Stands between the settings screen and the storage, the server, the device's defaults and the
 * app's announcements. Loading reads the stored record, shows it and then observes it and the
 * user; saving splits the changes between server requests and the device, writes the new values at
 * once and puts back those the server refuses. The user, the settings, the messages and the
 * network flag are shared between threads under one mutex, which is released before the output is
 * called. Callbacks hold the interactor weakly, and optional dependencies are tested before use.
 */
#include "SettingsInteractor.hpp"

#include "App/AutoLockService.hpp"
#include "Network/AccountDataRequest.hpp"
#include "Network/ActionFactory.hpp"
#include "Network/CustomPropertyRequest.hpp"
#include "Notifications/SoundManager.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/Localization.hpp"
#include "Platform/TextHelpers.hpp"
#include "Platform/UserDefaults.hpp"
#include "Session/AppInfo.hpp"
#include "Session/LocalVersion.hpp"
#include "Session/Session.hpp"
#include "Session/TabLists.hpp"
#include "Settings/FeaturesService.hpp"
#include "Settings/MobileAppsService.hpp"
#include "Settings/PropItemActions.hpp"
#include "Storage/DataStorage.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>

namespace fleet {

namespace {

// The keys a save writes as custom properties of the user: the server's own.
bool isServerKey(const std::string& key)
{
    // Searching backwards from position 0 can match only at the start: "m_x" passes, "am_x" does
    // not.
    return key.rfind("m_", 0) == 0;
}

} // namespace

std::shared_ptr<SettingsInteractor> SettingsInteractor::make(SettingsInteractorDependencies dependencies)
{
    auto interactor = std::shared_ptr<SettingsInteractor>(new SettingsInteractor(std::move(dependencies)));
    // Connecting is a step of its own because weak_from_this is empty until a shared_ptr owns the
    // object; done in the constructor, the handlers would never find the interactor.
    interactor->connect();
    return interactor;
}

SettingsInteractor::SettingsInteractor(SettingsInteractorDependencies dependencies) : d_(std::move(dependencies)) {}

SettingsInteractor::~SettingsInteractor() = default;

void SettingsInteractor::connect()
{
    // Each announcement may come from any thread: the work runs on the main queue.
    auto onMain = [weak = weak_from_this()](void (SettingsInteractor::*member)()) {
        return [weak, member] {
            // The interactor is held here just long enough to reach its queue. The queued task
            // takes the weak reference again, so waiting work does not keep the interactor alive.
            auto self = weak.lock();
            if (!self || !self->d_.mainQueue)
                return;
            self->d_.mainQueue->async([weak, member] {
                if (auto held = weak.lock())
                    ((*held).*member)();
            });
        };
    };
    if (d_.appInfo) {
        subscriptions_.push_back(
            d_.appInfo->didUpdateNotificationPermission.connect(onMain(&SettingsInteractor::permissionDidChange)));
        // Written out rather than made by onMain, because the member called takes an argument.
        subscriptions_.push_back(d_.appInfo->didChangeNotificationTabVisibility.connect([weak = weak_from_this()] {
            auto self = weak.lock();
            if (self && self->d_.mainQueue)
                self->d_.mainQueue->async([weak] {
                    if (auto held = weak.lock())
                        held->notificationTabDidChange(true);
                });
        }));
        subscriptions_.push_back(d_.appInfo->didCompleteWhatIsNew.connect(onMain(&SettingsInteractor::startUpPrompts)));
    }
    if (d_.networkStatus)
        subscriptions_.push_back(d_.networkStatus->connect([weak = weak_from_this()] {
            auto self = weak.lock();
            if (self && self->d_.mainQueue)
                self->d_.mainQueue->async([weak] {
                    auto held = weak.lock();
                    // A change of the network matters only after a registration batch has failed,
                    // which is then sent again. The output is not told, as the tab itself has not
                    // changed.
                    if (held && held->isNetworkProblemOnChangeNotificationSettings())
                        held->notificationTabDidChange(false);
                });
        }));
}

void SettingsInteractor::loadSettings()
{
    const auto user = d_.session ? d_.session->user() : std::nullopt;
    if (!user || !d_.storage)
        return;
    auto settings = d_.storage->getSettingsSync(user->id);
    {
        std::lock_guard lock(mutex_);
        // The user is kept even when the record is still missing, so that user() already answers
        // while the load is being retried.
        user_ = user;
        if (settings)
            settings_ = settings;
    }
    if (!settings) {
        // The session stores the record once it has read the user, which may come after the
        // screen first asks: the load is tried again until it comes or nobody is signed in.
        if (d_.mainQueue && !retryPending_) {
            // One timer at a time, however often the screen asks. The flag is cleared before the
            // next load, so that another miss can set a new timer.
            retryPending_ = true;
            d_.mainQueue->asyncAfter(std::chrono::milliseconds(250), [weak = weak_from_this()] {
                if (auto self = weak.lock()) {
                    self->retryPending_ = false;
                    if (!self->settings())
                        self->loadSettings();
                }
            });
        }
        return;
    }
    // The record read now is shown at once, so that the account's and the messages' rows that
    // follow find the table; the observation then brings only what differs.
    if (auto output = output_.lock())
        output->didUpdateSettings(*settings, d_.appInfo && d_.appInfo->isNotificationsInHistoryEnabled());
    using Key = Settings::Observed;
    d_.storage->observeSettingsObject(
        user->id,
        {Key::mapLayer, Key::isUnitIcons, Key::isUnitNames, Key::isGroupUnits, Key::isZoomButtons, Key::isGeofences,
         Key::isGeofencesAsAddresses, Key::isTrafficJams, Key::isNotifications},
        [weak = weak_from_this()](const ItemChange<Settings>& change) {
            // Only the first value and later changes carry a record to show; other kinds, and a
            // change without a value, are passed over.
            if ((change.kind != ItemChange<Settings>::Kind::initial &&
                 change.kind != ItemChange<Settings>::Kind::change) ||
                !change.value)
                return;
            auto self = weak.lock();
            if (!self || !self->d_.mainQueue)
                return;
            const bool initial = change.kind == ItemChange<Settings>::Kind::initial;
            // The record is copied into the task, since the change is only lent for this call. A
            // first value equal to the settings already held is dropped, because the screen was
            // given it above; if the record changed between the read and the observation, it
            // differs and is shown.
            self->d_.mainQueue->async([weak, settings = *change.value, initial] {
                auto held = weak.lock();
                if (held && !(initial && held->settings() == settings))
                    held->settingsDidChange(settings);
            });
        },
        [weak = weak_from_this()](DataStorageUpdateToken token) {
            // The token arrives through a callback, so it is stored under the mutex. A later load
            // puts its own token in place of this one.
            if (auto self = weak.lock()) {
                std::lock_guard lock(self->mutex_);
                self->settingsToken_ = std::move(token);
            }
        });
    // The interactor itself is the observer; the changes come to userDidChange.
    observeOnDataStorageThread(*d_.storage, user->id, {User::Observed::usnf},
                               std::static_pointer_cast<UserObserver>(shared_from_this()));
    // Reached only when the record was found, so the prompts wait for the retries too.
    startUpPrompts();
}

void SettingsInteractor::settingsDidChange(const Settings& settings)
{
    {
        std::lock_guard lock(mutex_);
        settings_ = settings;
    }
    if (auto output = output_.lock())
        output->didUpdateSettings(settings, d_.appInfo && d_.appInfo->isNotificationsInHistoryEnabled());
}

void SettingsInteractor::userDidChange(const ItemChange<User>& change)
{
    using Kind = ItemChange<User>::Kind;
    if ((change.kind != Kind::initial && change.kind != Kind::change) || !change.value)
        return;
    // What arrived is worked out against the list held before it is replaced: with A and B held, a
    // change to A, B, C reports C alone. Messages are compared by their body, so one that repeats
    // a held body does not count as new.
    std::vector<UserNotification> arrived;
    std::vector<UserNotification> all = change.value->userNotifications;
    {
        std::lock_guard lock(mutex_);
        // The first value is what was stored already. Without this test the whole list would be
        // announced as new at the start.
        if (change.kind == Kind::change)
            for (const auto& message : all) {
                const auto body = message.body();
                if (std::none_of(userNotifications_.begin(), userNotifications_.end(),
                                 [&](const UserNotification& held) { return held.body() == body; }))
                    arrived.push_back(message);
            }
        user_ = change.value;
        userNotifications_ = all;
    }
    auto output = output_.lock();
    if (output && !arrived.empty())
        output->didReceiveNewUserNotifications(arrived);
    // The full list goes out on any first value or change, also when nothing arrived, so that
    // removed messages leave the screen. It can be moved here because the member above took a
    // copy.
    if (d_.mainQueue)
        d_.mainQueue->async([weak = weak_from_this(), all = std::move(all)] {
            auto self = weak.lock();
            if (auto held = self ? self->output_.lock() : nullptr)
                held->didUpdateUserNotifications(all);
        });
}

void SettingsInteractor::startUpPrompts()
{
    // The defaults keep a flag under the version's own name. While it is not true, What is new is
    // shown and the permission is not asked for; this method only reads the flag. When What is new
    // is completed, the method runs again and can get past this point if the flag has been set.
    if (d_.hasWhatIsNew && !d_.appVersion.empty() && d_.defaults &&
        !d_.defaults->boolean(d_.appVersion).value_or(false)) {
        if (auto output = output_.lock())
            output->showWhatIsNew();
        return;
    }
    if (isNotificationsAvailable() && d_.appInfo && d_.requestNotificationAuthorization)
        d_.appInfo->setRemoteNotificationsEnabled(d_.requestNotificationAuthorization());
}

void SettingsInteractor::reloadUserNotifications()
{
    const auto held = user();
    if (!held || !d_.storage)
        return;
    // A failed read leaves the held list as it is, while an empty list that was read replaces it.
    // Nothing is announced as new on this path.
    auto stored = d_.storage->getUserNotificationsSync(held->id);
    if (!stored)
        return;
    {
        std::lock_guard lock(mutex_);
        userNotifications_ = *stored;
    }
    if (auto output = output_.lock())
        output->didUpdateUserNotifications(*stored);
}

void SettingsInteractor::loadAccountInfo()
{
    if (!d_.actions)
        return;
    // Asked again while a reply is on its way (the screen shown and its table rebuilt in one
    // turn), the reply serves both; only a failed one is followed by the ask that waited.
    if (accountInfoOnItsWay_) {
        accountInfoAskedAgain_ = true;
        return;
    }
    // Set before the request starts, so that the reply is what clears it.
    accountInfoOnItsWay_ = true;
    // A reply carrying "error" is no account information: nothing is reported, and the
    // notice shown stays.
    getAccountData(*d_.actions, 2, d_.mainQueue, [weak = weak_from_this()](const AccountDataResult& result) {
        auto self = weak.lock();
        if (!self)
            return;
        self->accountInfoOnItsWay_ = false;
        // Both flags are cleared before a new ask, or loadAccountInfo would take the finished
        // request for a running one. Three asks during one request that fails lead to one more
        // request, and if that fails too with no ask in between, it ends there.
        const bool askedAgain = std::exchange(self->accountInfoAskedAgain_, false);
        if (!result.isSuccess()) {
            if (askedAgain)
                self->loadAccountInfo();
            return;
        }
        if (auto output = self->output_.lock())
            output->didLoadAccountInfo(result.value());
    })->execute();
}

void SettingsInteractor::saveSettings(const std::vector<std::pair<std::string, std::string>>& changes)
{
    // A copy of the user as it is before the save; the old values put back on a refusal are taken
    // from it.
    const auto held = user();
    if (!held || !d_.actions) {
        spdlog::debug("The settings were not saved: nobody is signed in");
        return;
    }
    // Shared by the callbacks of the single requests and that of the batch, which may run after
    // this method has returned.
    struct Outcome {
        std::mutex mutex;
        std::set<std::string> refused;
    };
    auto outcome = std::make_shared<Outcome>();
    std::vector<std::shared_ptr<NetworkRequestAction>> actions;
    std::map<std::string, std::string> properties, previous;

    for (const auto& [key, value] : changes) {
        if (key == settingsKey::notifications) {
            // No action is a normal answer here: the change is then settled in another way or
            // waits for a token.
            if (auto action = pushNotificationsAction(value))
                actions.push_back(std::move(action));
        } else if (key == settingsKey::ringtone) {
            if (auto action = ringtoneAction(value))
                actions.push_back(std::move(action));
        } else if (key == settingsKey::zoomButtons) {
            if (d_.defaults)
                d_.defaults->set(AppInfo::zoomButtonsKey, value == "1");
        } else if (isServerKey(key)) {
            actions.push_back(updateCustomProperty(*d_.actions, held->id, key, value,
                                                   [outcome, key = key](const CustomPropertyResult& result) {
                                                       if (result.isSuccess())
                                                           return;
                                                       std::lock_guard lock(outcome->mutex);
                                                       outcome->refused.insert(key);
                                                   }));
            properties[key] = value;
            const auto found = held->customProps.find(key);
            // A property the user never had is remembered as an empty string, and that is what a
            // refusal writes back. Both maps get their keys together, which the lookup by at()
            // below relies on.
            previous[key] = found == held->customProps.end() ? std::string() : found->second;
        }
    }

    for (const auto& [key, value] : changes) {
        if (key == settingsKey::autoLock) {
            // The value is matched against the app's texts, so without them, or when none matches,
            // the lock stays as it was.
            const auto state = d_.texts ? autoLockState(value, *d_.texts) : std::nullopt;
            if (state && d_.autoLock)
                d_.autoLock->apply(*state);
        } else if (key == settingsKey::notificationsInHistory) {
            // Kept per user through the id at the end of the key. A value that is no number counts
            // as 0, which is off.
            if (d_.defaults)
                d_.defaults->set(AppInfo::notificationsInHistoryKeyPrefix + std::to_string(held->id),
                                 intValue(value).value_or(0) != 0);
        }
    }
    // Only the server's keys become properties of the stored user; the device's stay on the device.
    if (!properties.empty() && d_.storage)
        d_.storage->updateItem(held->id, properties);

    // Only device settings were changed, or the push and ringtone steps gave no request, so there
    // is no reply to wait for.
    if (actions.empty()) {
        spdlog::debug(successLine);
        return;
    }
    // The callback holds the storage and the user's id apart from the interactor, so the old
    // values are put back for the user who saved them even when the interactor has gone or someone
    // else has signed in.
    d_.actions
        ->makeBatchAction(std::move(actions), BatchRequest::BatchRequestFlag::executeAll,
                          [weak = weak_from_this(), outcome, previous, properties,
                           storage = std::weak_ptr<DataStorage>(d_.storage),
                           userId = held->id](const std::optional<NetworkRequestError>& failure) {
                              std::map<std::string, std::string> restore;
                              {
                                  // A failed batch takes back all the server's keys, otherwise
                                  // just the refused ones. If "m_a" went from 1 to 0 and was
                                  // refused while "m_b" was accepted, restore holds "m_a" with 1
                                  // and unsaved holds it with 0.
                                  std::lock_guard lock(outcome->mutex);
                                  for (const auto& [key, value] : previous)
                                      if (failure || outcome->refused.count(key))
                                          restore[key] = value;
                              }
                              // A batch that fails with only push or ringtone requests in it gets
                              // past this test with nothing to restore; it is logged, but the user
                              // is not told.
                              if (!failure && restore.empty()) {
                                  spdlog::debug(successLine);
                                  return;
                              }
                              spdlog::warn(failureLine);
                              // What the server did not take is given its old value back, and
                              // the user is told, with the choice to send it again.
                              std::vector<std::pair<std::string, std::string>> unsaved;
                              // Built before the next step moves restore away. It carries the
                              // values the user chose, which are the ones to send again.
                              for (const auto& [key, value] : restore)
                                  unsaved.emplace_back(key, properties.at(key));
                              if (auto held = storage.lock(); held && !restore.empty())
                                  held->updateItem(userId, std::move(restore));
                              auto self = weak.lock();
                              if (!self || !self->d_.mainQueue || unsaved.empty())
                                  return;
                              self->d_.mainQueue->async([weak, unsaved = std::move(unsaved)] {
                                  auto self = weak.lock();
                                  if (!self)
                                      return;
                                  if (auto output = self->output_.lock())
                                      output->didFailToSaveSettings(unsaved);
                              });
                          })
        ->execute();
}

std::optional<MobileAppEntity> SettingsInteractor::currentMobileApp() const
{
    // The session's user has the registrations of this moment.
    auto held = d_.session ? d_.session->user() : std::nullopt;
    // With no user in the session, the one last held here is used.
    if (!held)
        held = user();
    return held ? held->currentMobileApp(d_.installation) : std::nullopt;
}

std::shared_ptr<NetworkRequestAction> SettingsInteractor::pushNotificationsAction(const std::string& value)
{
    const bool on = value == "1";
    // Applies to switching on only; switching off goes ahead without a token.
    if (on && (!d_.appInfo || !d_.appInfo->fcmToken())) {
        // Without a token the registration follows when the push service hands one over.
        if (d_.appInfo && d_.requestNotificationAuthorization)
            d_.appInfo->setRemoteNotificationsEnabled(d_.requestNotificationAuthorization());
        return nullptr;
    }
    if (!d_.mobileApps)
        return nullptr;
    // This installation is registered already, so the output is asked first. The new registration
    // is then sent from its answer, on its own, and the caller gets no action for its batch.
    if (on && currentMobileApp()) {
        if (auto output = output_.lock())
            output->askToRemoveDeviceRegistrations([weak = weak_from_this()] {
                auto self = weak.lock();
                if (!self || !self->d_.mobileApps)
                    return;
                if (auto action = self->d_.mobileApps->mobileAppAction(true))
                    action->execute();
            });
        return nullptr;
    }
    return d_.mobileApps->mobileAppAction(on);
}

std::shared_ptr<NetworkRequestAction> SettingsInteractor::ringtoneAction(const std::string& value)
{
    const auto ringtone = fromRawValue<Ringtone>(value);
    // A value that names no known ringtone gives an empty file name, which is stored and sent like
    // any other.
    const std::string fileName(ringtone ? ringtoneFileName(*ringtone) : std::string_view());
    const auto held = user();
    // The choice is kept on the device under the user's name before the registration is looked up,
    // so it holds even when there is none to update.
    if (d_.defaults && held)
        d_.defaults->set(notificationSoundDefaultsKey(held->name), fileName);
    auto entity = currentMobileApp();
    if (!entity || !d_.actions)
        return nullptr;
    const std::string version = d_.session ? d_.session->wsdkVersion() : std::string();
    // The name is put into this copy of the registration only when the server's version is at
    // least the one that supports it; for an older server the update is sent with "sn" as it was.
    if (compareVersion(version, ConfigManager::notificationSoundLocalSupportVersion) >= 0)
        entity->cp["sn"] = fileName;
    return makePropItemAction(*d_.actions, entity->propItem(), PropItemCallMode::update, MobileAppsService::updateKey,
                              d_.storage, {});
}

void SettingsInteractor::previewRingtone(const std::string& fileName)
{
    // What is stored is the known ringtone's file name, or an empty one when the name is not
    // recognised, while the sound played is the name as given.
    const auto ringtone = ringtoneFromFileName(fileName);
    const std::string stored(ringtone ? ringtoneFileName(*ringtone) : std::string_view());
    if (const auto held = user(); held && d_.defaults)
        d_.defaults->set(notificationSoundDefaultsKey(held->name), stored);
    if (d_.sounds && !fileName.empty())
        d_.sounds->playSound(fileName);
}

void SettingsInteractor::permissionDidChange()
{
    std::optional<Settings> record = settings();
    if (!record || !d_.appInfo || !d_.storage)
        return;
    // Both must hold: with the system's permission given and the app's switch off, the record says
    // off.
    record->isNotifications =
        d_.appInfo->isAuthorizedNotifications() && d_.appInfo->isNotificationsEnabledInAppSettings();
    {
        std::lock_guard lock(mutex_);
        settings_ = record;
    }
    d_.storage->saveSettings(*record);
    // The record above covers the screen and the storage; this call brings the server's
    // registration in line with it.
    saveSettings({{settingsKey::notifications, record->isNotifications ? "1" : "0"}});
    if (auto output = output_.lock())
        output->didUpdateSettings(*record, d_.appInfo->isNotificationsInHistoryEnabled());
    // The sound the server keeps for this device wins on it.
    d_.storage->getUser(record->id, [weak = weak_from_this()](std::optional<User> stored) {
        auto self = weak.lock();
        if (!self || !stored || !self->d_.defaults)
            return;
        if (auto entity = stored->currentMobileApp(self->d_.installation)) {
            // A missing "sn", or one that is not a string, is stored as an empty name, so an
            // earlier local choice does not survive. Without a registration for this installation
            // the defaults are left alone.
            const auto sound = entity->cp.is_object() && entity->cp.contains("sn") && entity->cp["sn"].is_string()
                                   ? entity->cp["sn"].get<std::string>()
                                   : std::string();
            self->d_.defaults->set(notificationSoundDefaultsKey(stored->name), sound);
        }
    });
}

void SettingsInteractor::notificationTabDidChange(bool tellOutput)
{
    if (tellOutput)
        if (auto output = output_.lock())
            output->didChangeNotificationTabVisibility();
    // Availability is worked out afresh here, so the same call registers the device when the tab
    // has appeared and removes it when the tab has gone. When no action comes back, the network
    // flag keeps its last value.
    auto action = pushNotificationsAction(isNotificationsAvailable() ? "1" : "0");
    if (!action || !d_.actions)
        return;
    // A batch of one, used for its callback: a failure sets the flag that makes the next change of
    // the network try again, and a success clears it.
    d_.actions
        ->makeBatchAction({action}, BatchRequest::BatchRequestFlag::executeAll,
                          [weak = weak_from_this()](const std::optional<NetworkRequestError>& failure) {
                              if (auto self = weak.lock()) {
                                  std::lock_guard lock(self->mutex_);
                                  self->networkProblem_ = failure.has_value();
                              }
                          })
        ->execute();
}

bool SettingsInteractor::isNetworkProblemOnChangeNotificationSettings() const
{
    std::lock_guard lock(mutex_);
    return networkProblem_;
}

void SettingsInteractor::removeRegistrations()
{
    if (d_.mobileApps)
        d_.mobileApps->removeRegistrations();
}

// Returns a copy taken under the mutex, so the caller can read it at leisure while another thread
// replaces the user. The methods here call it and its two siblings below only when they do not
// hold the mutex.
std::optional<User> SettingsInteractor::user() const
{
    std::lock_guard lock(mutex_);
    return user_;
}

std::vector<UserNotification> SettingsInteractor::userNotifications() const
{
    std::lock_guard lock(mutex_);
    return userNotifications_;
}

std::optional<Settings> SettingsInteractor::settings() const
{
    std::lock_guard lock(mutex_);
    return settings_;
}

bool SettingsInteractor::hasMultipleUserNotification() const
{
    for (const auto& message : userNotifications()) {
        // The description is expected to be JSON text. One that is not an object is skipped and
        // the search goes on, and a missing "multiple" compares unequal to 1.
        const auto object = jsonDictionary(message.description);
        if (!object) {
            spdlog::debug("A user notification's description is not a JSON object");
            continue;
        }
        if (json::read(*object, "multiple", json::int64) == 1)
            return true;
    }
    return false;
}

bool SettingsInteractor::isNotificationsAvailable() const
{
    // Until the features have been loaded the answer is no, whatever the tab list says.
    if (!d_.features || !d_.features->features())
        return false;
    // Either service will do here, where the tab list asks for both.
    const bool service = d_.features->isEnabled(FeatureServiceRepresentation::notifications) ||
                         d_.features->isEnabled(FeatureServiceRepresentation::pushNotifications);
    if (!service || !d_.tabLists)
        return false;
    // An enabled service is not enough: the notifications tab must also be among the tabs in use.
    const auto tabs = d_.tabLists->tabBarItems();
    return std::find(tabs.begin(), tabs.end(), TabContentType::notifications) != tabs.end();
}

bool SettingsInteractor::isCurrentDeviceRegistered() const
{
    return d_.mobileApps && d_.mobileApps->isCurrentDeviceRegistered();
}

bool SettingsInteractor::isAuthorizedNotifications() const
{
    return d_.appInfo && d_.appInfo->isAuthorizedNotifications();
}

void SettingsInteractor::setNotificationsEnabledInAppSettings(bool enabled)
{
    if (d_.appInfo)
        d_.appInfo->setNotificationsEnabledInAppSettings(enabled);
}

SettingsRowsContext SettingsInteractor::rowsContext() const
{
    // Each part whose dependency is missing keeps the context's own default.
    SettingsRowsContext context;
    context.texts = d_.texts;
    if (d_.config) {
        context.isLocal = d_.config->isLocal();
        context.isWhitelabel = d_.config->isWhitelabel();
    }
    // Handed the context once the texts and build flags are in it; the fields set after this call
    // overwrite whatever it put there.
    if (d_.mapContext)
        d_.mapContext(context);
    if (d_.session) {
        context.wsdkVersion = d_.session->wsdkVersion();
        // The number is filled in only when the session has a local version.
        if (const auto local = d_.session->localVersion())
            context.localVersionNumber = local->versionNumber();
    }
    context.isNotificationsAvailable = isNotificationsAvailable();
    context.hasQuestionsAndAnswers = d_.hasQuestionsAndAnswers;
    if (d_.autoLock)
        context.autoLock = d_.autoLock->saved();
    return context;
}

} // namespace fleet
