#pragma once

#include "Base/Signal.hpp"
#include "Platform/AppPaths.hpp"
#include "Platform/BuildSettings.hpp"
#include "Platform/ConfigManager.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace fleet {

class ActionFactory;
class AddGeofenceInteractor;
struct AddGeofenceDependencies;
class AutoLockService;
class EditNotificationInteractor;
struct ItemsManagerDependencies;
class NotificationMessageLoader;
class NotificationUnitsSource;
class NotificationsItemsListInteractor;
class ParameterMessageListInteractor;
class NotificationSettingsInteractor;
class SettingsInteractor;
struct AppInstallation;
class NotificationsInteractor;
class PollMessageNotifier;
class PowerSource;
class PushHandler;
class ScreenSaverInhibitor;
class SoundManager;
class SoundPlayer;
class UnreadNotificationsSource;
class UnitPlaceLookup;
class AnalyticsProviderImpl;
class AppRatingManager;
class AppInfo;
class CloudStoreService;
class DataStorage;
class DisplayConnectionManager;
class DispatchQueue;
class FeaturesService;
class FreePages;
class FreedMemoryGiveBack;
class GeofenceRequests;
class GeofenceVisibility;
class HttpClient;
class ImageCacheHandler;
class ImageManager;
class KeychainManager;
class LanguageManager;
class MapProviders;
class LiveFleet;
class Localization;
class LibsecretStore;
class SecretStore;
class SerialQueue;
class WorkerPool;
class LocationManager;
class LocationProvider;
class LocationSource;
class LoginManager;
class LogoutFacade;
class MobileAppsService;
class PushTokenRegistration;
class NavigationApps;
class MapRenderer;
class MonitoringManager;
class MonitoringProvider;
class NetworkRequestPerformer;
class PushStorage;
class RemoteConfigManager;
class ReportFileStore;
class RequestContext;
class Session;
class SettingsService;
class SignInMonitoring;
class StoredTabBarMigration;
class TabLists;
class UserDefaults;
class DstTimeFacade;
class EventLoadingFacade;
class CameraVisibilityStore;
class VideoServiceClient;
class VideoTokenSource;
class VideoUnitsListInteractor;
class HistorySessionSource;
struct UnitInfoHistoryInteractorDependencies;

// What the composition root is built from: the folders, the white-label configuration and
// the server to trust.
struct AppServicesOptions {
    AppPaths paths;
    // The white-label configuration; it must read as a JSON object.
    std::filesystem::path configFile;
    // Certificates to trust instead of the system's (the simulated server's own authority).
    std::optional<std::filesystem::path> caFile;
    // The Remote API server to use instead of the configured one; it is the sign-in site too
    // (the simulated server serves its own sign-in pages).
    std::optional<std::string> serverUrl;
    // Texts of the configuration to use instead of the file's (the demo names the tile sources
    // of its own server and the key they answer to).
    std::map<std::string, std::string> configuration;
    // The Secret Service schema of the saved accounts; tests give each run its own.
    std::string secretSchema;
    // The Secret Service as the app reaches it; empty: the session bus's, under `secretSchema`.
    // Tests wrap the real one to watch its calls.
    std::shared_ptr<SecretStore> secretStore;
    // Where the memory the app frees is given back to the system; empty: the C library's own.
    // Tests count the give-backs instead.
    std::shared_ptr<FreePages> freePages;
    std::string bundleIdentifier = "com.nexolt.fleet";
    // The settings the build was made with; tests point the remote services at their own.
    BuildSettings build = BuildSettings::ofThisBuild();
    std::string appVersion = "0.1.0";
    double pollInterval = 10;
    // The longest a call of the Remote API waits for its reply, seconds; none: each call's own
    // (a minute mostly). Tests shorten it to meet a time-out.
    std::optional<double> maxCallSeconds;
    // The screen's scale (device pixels per point): the map's tiles and the server's renderer
    // are asked for the same density.
    double screenScale = 1;
    // The main queue the screens run on; services hop to it for their views.
    std::shared_ptr<DispatchQueue> mainQueue;
    // The device's positions; none where the machine has no positioning (every start of the
    // location service then fails).
    std::shared_ptr<LocationSource> locationSource;
    // The desktop's parts; without them sounds stay silent, the screen saver is left alone
    // and the power source is unknown.
    std::shared_ptr<SoundPlayer> soundPlayer;
    std::shared_ptr<ScreenSaverInhibitor> screenSaver;
    std::shared_ptr<PowerSource> power;
    // The bundled notification sounds.
    std::filesystem::path soundsFolder;
    // Hands a web or "mailto:" address to the desktop (the browser, the mail program); empty:
    // nothing opens.
    std::function<void(const std::string&)> openUrl;
};

// A configuration file that cannot be used: the app does not start half-configured.
class ConfigurationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The app's one composition root: it builds every service once, in dependency order, hands
// each its collaborators through its constructor, and gives them out through the accessors
// below. Nothing else in the app creates a service. Built and destroyed on the main thread;
// the accessors may be read from any thread once it is built.
//
// Threads: the services share a fixed set of executors rather than a thread each. The main
// queue (`mainQueue`) runs the screens; the stores' one input/output thread
// (`DataStorage::performOnIOQueue`, the received-push store's queue) their reads and writes,
// and the result thread
// (`DataStorage::resultThread`) its observations; the HTTP client's one thread (`httpClient`)
// the transfers; and the background pool (`background`, `backgroundThreads` threads) every
// other piece of work, each service's on a serial queue of its own over the pool, which keeps
// that service's order.
class AppServices {
public:
    // Reads the configuration (ConfigurationError when it does not read as a JSON object)
    // and builds the services. Nothing is sent before a sign-in is asked for.
    explicit AppServices(AppServicesOptions options);
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // The configuration as a file holds it; ConfigurationError when it is not a JSON object.
    static std::shared_ptr<ConfigManager> loadConfiguration(const std::filesystem::path& file);

    // The device as the web sign-in page and the push registration both name it: "<host name>
    // (<system>)", from the host name and the system's release file.
    static std::string deviceName();
    // The system as its release file names it ("Debian GNU/Linux 12 (bookworm)").
    static std::string systemDescription();
    // The device's languages in the user's order ("es-ES"), from LANGUAGE's list and then the
    // locale of messages; a C or POSIX locale speaks English, so the list is never empty.
    static std::vector<std::string>
    preferredLanguages(const std::function<std::optional<std::string>(const std::string&)>& environment);

    static constexpr const char* backgroundLabel = "background";
    static constexpr std::size_t backgroundThreads = 3;
    static constexpr const char* storeIOLabel = "store.io";

    const AppServicesOptions& options() const { return options_; }
    // The pool that runs the services' work off the main queue and the store's threads.
    const std::shared_ptr<WorkerPool>& background() const { return background_; }
    // A serial queue of its own over the background pool, for a service or a screen's work.
    std::shared_ptr<SerialQueue> serialQueue(std::string label) const;
    // The push-token step: keeps the token the push service hands over and registers this
    // installation with the signed-in user. Main queue.
    PushTokenRegistration& pushTokenRegistration() const { return *pushTokens_; }
    const std::shared_ptr<DispatchQueue>& mainQueue() const { return options_.mainQueue; }
    ConfigManager& config() const { return *config_; }
    UserDefaults& userDefaults() const { return *defaults_; }
    Session& session() const { return *session_; }
    const std::shared_ptr<DataStorage>& dataStorage() const { return storage_; }
    const ActionFactory& actionFactory() const { return *actions_; }
    KeychainManager& keychain() const { return *keychain_; }
    // The one queue on which the app calls the Secret Service (the saved accounts): a call
    // may wait for D-Bus or for the user to unlock the keyring, never on the main queue.
    const std::shared_ptr<SerialQueue>& keychainQueue() const { return keychainQueue_; }
    LoginManager& loginManager() const { return *login_; }
    LogoutFacade& logoutFacade() const { return *logout_; }
    MonitoringManager& monitoring() const { return *monitoring_; }
    // The monitored lists the units and groups screens follow (the monitoring service).
    std::shared_ptr<MonitoringManager> monitoredLists() const { return monitoring_; }
    // Gives the allocator's free pages back to the system, off the main queue, once a screen or
    // a sign-in has just let a large share of memory go. Any thread.
    FreedMemoryGiveBack& freedMemory() const { return *freedMemory_; }
    // The session's one live fleet: every screen that shows units reads its snapshot.
    const std::shared_ptr<LiveFleet>& liveFleet() const { return liveFleet_; }
    // Where screens work over the live fleet off the main queue: the dashboard's counts, the
    // map tab's markers.
    const std::shared_ptr<SerialQueue>& countingQueue() const { return countingQueue_; }
    // The session's geofence render layer.
    const std::shared_ptr<MapRenderer>& renderer() const { return renderer_; }
    // Which map layers the signed-in account may use, decided at each sign-in.
    const MapProviders& mapProviders() const { return *mapProviders_; }
    // The geofence and geofence-group calls; their completions run on the main queue.
    const std::shared_ptr<GeofenceRequests>& geofenceRequests() const { return geofenceRequests_; }
    // Which geofences the user shows ("znsvlist"), read and changed by the geofence screens.
    const std::shared_ptr<GeofenceVisibility>& geofenceVisibility() const { return geofenceVisibility_; }
    // A save service of its own for each geofence editor.
    std::shared_ptr<AddGeofenceInteractor> makeAddGeofenceInteractor() const;
    // The poll as the login module starts, suspends and stops it and hears its errors.
    SignInMonitoring& signInMonitoring() const { return *signInMonitoring_; }
    const std::shared_ptr<HttpClient>& httpClient() const { return http_; }
    AppInfo& appInfo() const { return *appInfo_; }
    TabLists& tabLists() const { return *tabLists_; }
    FeaturesService& features() const { return *features_; }
    // The cloud store's documents: the on-premise server report, the rating prompt's feedback.
    CloudStoreService& cloudStore() const { return *cloudStore_; }
    // The two remotely decided switches, fetched once per process.
    const std::shared_ptr<RemoteConfigManager>& remoteConfig() const { return remoteConfig_; }
    // The app-rating prompt and, after it, the survey: started by the settings, asked on each
    // tab switch. Main queue.
    const std::shared_ptr<AppRatingManager>& appRating() const { return appRating_; }
    // Writes the map's own setting changes to the server and the store.
    const std::shared_ptr<SettingsService>& settingsService() const { return settingsService_; }
    // The navigation apps the desktop can hand a destination to.
    const NavigationApps& navigationApps() const { return *navigationApps_; }
    LanguageManager& languageManager() const { return *language_; }
    // The texts of the app language, decided at launch; whatever shows or returns text is
    // given this one.
    const Localization& texts() const { return *texts_; }
    AnalyticsProviderImpl& analytics() const { return *analytics_; }
    std::shared_ptr<AnalyticsProviderImpl> sharedAnalytics() const { return analytics_; }
    std::shared_ptr<const ActionFactory> sharedActionFactory() const { return actions_; }
    const std::shared_ptr<PushStorage>& pushStorage() const { return pushStorage_; }
    DisplayConnectionManager& reachability() const { return *reachability_; }
    LocationProvider& location() const;
    ImageManager& imageManager() const { return *imageManager_; }
    ImageCacheHandler& imageCacheHandler() const { return *imageCacheHandler_; }
    SoundManager& sounds() const { return *sounds_; }
    AutoLockService& autoLock() const { return *autoLock_; }
    PushHandler& pushHandler() const { return *pushHandler_; }
    const std::shared_ptr<UnreadNotificationsSource>& unreadNotifications() const { return unread_; }
    // A notifications list's interactor over the session's stores, units and message loads;
    // its work runs on the one notifications queue.
    std::shared_ptr<NotificationsInteractor> makeNotificationsInteractor() const;
    // The rules screen's data side over the signed-in user's account, on the same queue.
    std::shared_ptr<NotificationSettingsInteractor> makeNotificationSettingsInteractor() const;
    // The one report file (in the app's data folder) and the queue that writes it and builds
    // the report objects' rows.
    const std::shared_ptr<ReportFileStore>& reportFiles() const { return reportFiles_; }
    const std::shared_ptr<SerialQueue>& reportsQueue() const { return reportsQueue_; }
    // Whether the reports tab builds a report now (the item sheets' report row waits); false
    // until the tab tells.
    bool isReportRunning() const { return reportRunning_ && reportRunning_(); }
    void setReportRunning(std::function<bool()> running) { reportRunning_ = std::move(running); }
    // The rule editor's requests and unit look-up, on the same queue.
    std::shared_ptr<EditNotificationInteractor> makeEditNotificationInteractor() const;
    // Where the rule screens prepare their lists (sorting, folding names) off the main queue.
    const std::shared_ptr<DispatchQueue>& notificationsQueue() const { return notificationsQueue_; }
    // The units and groups step of a rule, on the same queue.
    std::shared_ptr<NotificationsItemsListInteractor> makeNotificationItemsInteractor() const;
    // The message parameters' step of a rule: its own subscription of the rule's units.
    std::shared_ptr<ParameterMessageListInteractor> makeParameterMessageListInteractor() const;
    // The name this installation registers for pushes under, which a rule's push action names.
    static std::string appDisplayName();
    // The settings tab's interactor over the session, its stores and this installation's
    // registration; `hasWhatIsNew` and `hasQuestionsAndAnswers` say which help screens exist.
    std::shared_ptr<SettingsInteractor> makeSettingsInteractor(bool hasWhatIsNew, bool hasQuestionsAndAnswers) const;
    // Where the messages that a poll stores for the first time show on the desktop.
    PollMessageNotifier& pollMessages() const { return *pollMessages_; }
    // The session's daylight-saving answers, reloaded at each sign-in and time-zone change.
    const std::shared_ptr<DstTimeFacade>& dstTimeFacade() const { return dst_; }
    // What a history load reads of the session, taken at the start of each load.
    const std::shared_ptr<const HistorySessionSource>& historySession() const { return historySession_; }
    // A history loader of its own for each history screen: one load at a time per screen.
    std::shared_ptr<EventLoadingFacade> makeHistoryLoader() const;
    // What a history screen is built from: a loader of its own and the session's services
    // (the screens add the device's clock style).
    UnitInfoHistoryInteractorDependencies historyScreenDependencies() const;

    // The video service of the build: its client (completions on the video queue) and the
    // sign-in's video token it waits for, dropped at every sign-in and logout.
    const std::shared_ptr<VideoServiceClient>& videoClient() const { return videoClient_; }
    const std::shared_ptr<VideoTokenSource>& videoToken() const { return videoToken_; }
    const std::shared_ptr<DispatchQueue>& videoQueue() const { return videoQueue_; }
    // The cameras the user chose to show, per unit, for this sign-in: cleared at every sign-in
    // and logout. Main queue.
    const std::shared_ptr<CameraVisibilityStore>& cameraVisibility() const { return cameraVisibility_; }
    // The video tab list's data side over the live fleet and the session's calls.
    std::shared_ptr<VideoUnitsListInteractor> makeVideoUnitsInteractor() const;

    // The one-time move of the older store's received messages into the push store; at
    // launch, before the first window.
    void migrateOlderStore();

    // The dependencies a service was built without, "SessionServices.pushStorage": empty, or a
    // service of the app misses something it needs.
    const std::vector<std::string>& unsetDependencies() const { return unset_; }

private:
    // What the unit and group managers of a rule's screens need.
    ItemsManagerDependencies ruleItemManagers() const;
    void noteUnset(const std::vector<std::string>& names) { unset_.insert(unset_.end(), names.begin(), names.end()); }

    // First, so it goes last: the stores' result thread lives as long as the process, and what
    // the services left on it finishes before they count as gone, not while the process ends.
    struct ResultThreadDrain {
        ResultThreadDrain() = default;
        ResultThreadDrain(const ResultThreadDrain&) = delete;
        ResultThreadDrain& operator=(const ResultThreadDrain&) = delete;
        ~ResultThreadDrain();
    };
    ResultThreadDrain resultThreadDrain_;
    AppServicesOptions options_;
    // Before the services, so that it goes after them.
    std::shared_ptr<WorkerPool> background_;
    // The one thread of both stores' reads and writes.
    std::shared_ptr<WorkerPool> storeIO_;
    std::shared_ptr<SerialQueue> memoryQueue_;
    std::unique_ptr<FreedMemoryGiveBack> freedMemory_;
    std::shared_ptr<ConfigManager> config_;
    std::shared_ptr<UserDefaults> defaults_;
    std::unique_ptr<LanguageManager> language_;
    std::unique_ptr<const Localization> texts_;
    std::shared_ptr<AnalyticsProviderImpl> analytics_;
    std::shared_ptr<HttpClient> http_;
    std::shared_ptr<NetworkRequestPerformer> performer_;
    std::shared_ptr<ActionFactory> actions_;
    std::shared_ptr<DataStorage> storage_;
    std::shared_ptr<PushStorage> pushStorage_;
    std::shared_ptr<DisplayConnectionManager> reachability_;
    std::shared_ptr<LocationManager> location_;
    std::unique_ptr<ImageManager> imageManager_;
    std::unique_ptr<ImageCacheHandler> imageCacheHandler_;
    std::shared_ptr<Session> session_;
    std::shared_ptr<RequestContext> requestContext_;
    std::shared_ptr<SecretStore> secrets_;
    std::shared_ptr<SerialQueue> keychainQueue_;
    std::unique_ptr<KeychainManager> keychain_;
    std::unique_ptr<FeaturesService> features_;
    std::shared_ptr<MapProviders> mapProviders_;
    std::unique_ptr<const NavigationApps> navigationApps_;
    std::unique_ptr<CloudStoreService> cloudStore_;
    std::shared_ptr<RemoteConfigManager> remoteConfig_;
    std::shared_ptr<AppRatingManager> appRating_;
    std::shared_ptr<SettingsService> settingsService_;
    std::shared_ptr<MonitoringManager> monitoring_;
    std::shared_ptr<LiveFleet> liveFleet_;
    std::shared_ptr<SerialQueue> countingQueue_;
    // Closed first at the end: its replies and queued look-ups outlive the services.
    std::shared_ptr<UnitPlaceLookup> placeLookup_;
    std::shared_ptr<MapRenderer> renderer_;
    std::shared_ptr<GeofenceRequests> geofenceRequests_;
    std::shared_ptr<GeofenceVisibility> geofenceVisibility_;
    std::unique_ptr<AddGeofenceDependencies> geofenceSave_;
    std::unique_ptr<MonitoringProvider> monitoringStart_;
    std::unique_ptr<SignInMonitoring> signInMonitoring_;
    std::unique_ptr<AppInfo> appInfo_;
    std::unique_ptr<TabLists> tabLists_;
    std::unique_ptr<StoredTabBarMigration> tabBarMigration_;
    std::unique_ptr<MobileAppsService> mobileApps_;
    std::shared_ptr<const AppInstallation> installation_;
    std::unique_ptr<PushTokenRegistration> pushTokens_;
    std::shared_ptr<LogoutFacade> logout_;
    std::shared_ptr<LoginManager> login_;
    std::unique_ptr<SoundManager> sounds_;
    std::shared_ptr<AutoLockService> autoLock_;
    std::shared_ptr<PushHandler> pushHandler_;
    std::shared_ptr<UnreadNotificationsSource> unread_;
    std::shared_ptr<DispatchQueue> notificationsQueue_;
    std::shared_ptr<ReportFileStore> reportFiles_;
    std::shared_ptr<SerialQueue> reportsQueue_;
    std::function<bool()> reportRunning_;
    // Told after each poll has set the session's server time; it outlives every session.
    std::shared_ptr<Signal<>> serverTimeUpdated_;
    std::shared_ptr<NotificationUnitsSource> notificationUnits_;
    std::shared_ptr<NotificationMessageLoader> messageLoader_;
    std::shared_ptr<PollMessageNotifier> pollMessages_;
    std::shared_ptr<DstTimeFacade> dst_;
    std::shared_ptr<const HistorySessionSource> historySession_;
    // Where every history screen's loads run, one after another.
    std::shared_ptr<SerialQueue> historyQueue_;
    std::shared_ptr<DispatchQueue> videoQueue_;
    std::shared_ptr<VideoTokenSource> videoToken_;
    std::shared_ptr<VideoServiceClient> videoClient_;
    std::shared_ptr<CameraVisibilityStore> cameraVisibility_;
    struct Observations;
    std::unique_ptr<Observations> observations_;
    std::vector<std::string> unset_;
};

} // namespace fleet
