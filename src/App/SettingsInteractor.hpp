#pragma once

#include "Base/ObservationToken.hpp"
#include "Base/Signal.hpp"
#include "Models/MobileAppEntity.hpp"
#include "Network/Actions.hpp"
#include "Settings/SettingsModule.hpp"
#include "Storage/StoreChanges.hpp"
#include "Storage/UserObservation.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class ActionFactory;
class AppInfo;
class AutoLockService;
class ConfigProvider;
class DataStorage;
class DispatchQueue;
class FeaturesService;
class Localization;
class MobileAppsProvider;
class Session;
class SoundManager;
class TabLists;
class UserDefaults;

struct SettingsInteractorDependencies {
    Session* session = nullptr;
    std::shared_ptr<DataStorage> storage;
    std::shared_ptr<const ActionFactory> actions;
    AppInfo* appInfo = nullptr;
    const TabLists* tabLists = nullptr;
    const FeaturesService* features = nullptr;
    MobileAppsProvider* mobileApps = nullptr;
    AutoLockService* autoLock = nullptr;
    SoundManager* sounds = nullptr;
    UserDefaults* defaults = nullptr;
    const Localization* texts = nullptr;
    const ConfigProvider* config = nullptr;
    std::shared_ptr<DispatchQueue> mainQueue;
    AppInstallation installation;
    // The app's version text, the key of its what's-new record.
    std::string appVersion;
    // Whether the what's-new screen exists: without it the check is passed over.
    bool hasWhatIsNew = false;
    // Whether the questions-and-answers screen exists.
    bool hasQuestionsAndAnswers = false;
    // The desktop's answer to a request for the notification permission.
    std::function<bool()> requestNotificationAuthorization;
    // The map's side of the rows: the layers that draw, the keyed layers' key.
    std::function<void(SettingsRowsContext&)> mapContext;
    // Told of each change of the network state.
    Signal<>* networkStatus = nullptr;
};

// The settings tab's data and what its changes do: server-side settings become custom
// properties of the user on the server (one batch) and in the store, device-side ones go to
// the user defaults and the app's services, and the push switch registers or removes this
// installation. A call the server refuses gives its stored property back its old value.
//
// Threads: called on the main queue; store observations arrive on the store's result thread
// and hop to the main queue (`didReceiveNewUserNotifications` is told there); batches complete
// on the performer's queue.
class SettingsInteractor final : public SettingsInteractorInput,
                                 public UserObserver,
                                 public std::enable_shared_from_this<SettingsInteractor> {
public:
    static constexpr const char* successLine = "Success update settings via core/batch request!";
    static constexpr const char* failureLine = "Failure update settings via core/batch request!";
    static constexpr const char* soundKeyPrefix = "NOTIFICATIONS_SOUND_KEY_";

    static std::shared_ptr<SettingsInteractor> make(SettingsInteractorDependencies dependencies);
    ~SettingsInteractor() override;

    void setOutput(std::weak_ptr<SettingsInteractorOutput> output) { output_ = std::move(output); }

    // SettingsInteractorInput
    void loadSettings() override;
    void reloadUserNotifications() override;
    void loadAccountInfo() override;
    void saveSettings(const std::vector<std::pair<std::string, std::string>>& changes) override;
    void previewRingtone(const std::string& fileName) override;
    void stopRingtonePreview() override {}
    void removeRegistrations() override;
    std::optional<User> user() const override;
    std::vector<UserNotification> userNotifications() const override;
    std::optional<Settings> settings() const override;
    bool hasMultipleUserNotification() const override;
    bool isNotificationsAvailable() const override;
    bool isCurrentDeviceRegistered() const override;
    bool isAuthorizedNotifications() const override;
    void setNotificationsEnabledInAppSettings(bool enabled) override;
    SettingsRowsContext rowsContext() const override;

    // The push registration change of a push switch value ("1" on); none when nothing is to
    // be sent with the batch.
    std::shared_ptr<NetworkRequestAction> pushNotificationsAction(const std::string& value);
    // Keeps the chosen sound and builds the update of this device's registration.
    std::shared_ptr<NetworkRequestAction> ringtoneAction(const std::string& value);

    void userDidChange(const ItemChange<User>& change) override;

    // Whether the last registration change after the notifications tab failed.
    bool isNetworkProblemOnChangeNotificationSettings() const;

private:
    explicit SettingsInteractor(SettingsInteractorDependencies dependencies);
    void connect();
    void startUpPrompts();
    void permissionDidChange();
    void notificationTabDidChange(bool tellOutput);
    void settingsDidChange(const Settings& settings);
    std::optional<MobileAppEntity> currentMobileApp() const;

    SettingsInteractorDependencies d_;
    std::weak_ptr<SettingsInteractorOutput> output_;
    mutable std::mutex mutex_;
    std::optional<User> user_;
    std::optional<Settings> settings_;
    std::vector<UserNotification> userNotifications_;
    bool networkProblem_ = false;
    bool retryPending_ = false; // main queue
    // The account's data on its way, and whether it was asked for again meanwhile (main queue).
    bool accountInfoOnItsWay_ = false;
    bool accountInfoAskedAgain_ = false;
    DataStorageUpdateToken settingsToken_;
    std::vector<ObservationToken> subscriptions_;
};

} // namespace fleet
