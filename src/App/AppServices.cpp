/*
 * Builds the app's long-lived services in one constructor, in the order in which they need each
 * other, and hands them to the screens' interactors through the make methods. Calls travel from
 * the action factory to the network performer. Poll results go to the store, the live fleet and
 * the message notifier. Many closures hold raw pointers or this, so they rely on the services
 * being alive, while others hold weak or shared pointers because they may outlast them. The
 * destructor therefore cuts off new work first, then runs the queues empty, and only then lets the
 * sign-in go.
 */
#include "AppServices.hpp"

#include "App/AutoLockService.hpp"
#include "App/LanguageManager.hpp"
#include "App/PollMessageNotifier.hpp"
#include "App/PushHandler.hpp"
#include "App/PushTokenRegistration.hpp"
#include "App/SettingsInteractor.hpp"
#include "App/StoredNotificationUnits.hpp"
#include "Geofences/AddGeofenceInteractor.hpp"
#include "Geofences/GeofenceRequests.hpp"
#include "Geofences/GeofenceVisibility.hpp"
#include "Help/HelpPrompts.hpp"
#include "History/DstTimeFacade.hpp"
#include "History/EventLoadingFacade.hpp"
#include "History/UnitInfoHistoryInteractor.hpp"
#include "Maps/MapProviders.hpp"
#include "Maps/MapRenderer.hpp"
#include "Monitoring/LiveFleet.hpp"
#include "Monitoring/MonitoringManager.hpp"
#include "Monitoring/MonitoringProvider.hpp"
#include "Monitoring/UnitInfoService.hpp"
#include "Monitoring/UnitPlaceLookup.hpp"
#include "Network/ActionFactory.hpp"
#include "Network/DisplayConnectionManager.hpp"
#include "Network/ImageManager.hpp"
#include "Network/NetworkRequestPerformer.hpp"
#include "Notifications/EditNotificationInteractor.hpp"
#include "Notifications/NotificationMessageLoading.hpp"
#include "Notifications/NotificationSettingsInteractor.hpp"
#include "Notifications/NotificationsInteractor.hpp"
#include "Notifications/NotificationsItemsListModule.hpp"
#include "Notifications/ParameterMessageListModule.hpp"
#include "Notifications/SoundManager.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/BundleInfo.hpp"
#include "Platform/CurlHttpClient.hpp"
#include "Platform/DesktopSession.hpp"
#include "Platform/DeviceCalendar.hpp"
#include "Platform/FreedMemory.hpp"
#include "Platform/LibsecretStore.hpp"
#include "Platform/Localization.hpp"
#include "Platform/LocationManager.hpp"
#include "Platform/PrivateFile.hpp"
#include "Platform/RouteReachabilityMonitor.hpp"
#include "Platform/SchemeHandlers.hpp"
#include "Platform/SerialQueue.hpp"
#include "Platform/UserDefaults.hpp"
#include "Reports/ReportFileStore.hpp"
#include "Session/AppInfo.hpp"
#include "Session/KeychainManager.hpp"
#include "Session/LoginManager.hpp"
#include "Session/LogoutFacade.hpp"
#include "Session/MonitoringSignInAdapter.hpp"
#include "Session/Session.hpp"
#include "Session/SessionRequestContext.hpp"
#include "Session/TabLists.hpp"
#include "Settings/CloudStoreService.hpp"
#include "Settings/FeaturesService.hpp"
#include "Settings/MobileAppsService.hpp"
#include "Settings/NavigationApps.hpp"
#include "Settings/RemoteConfigManager.hpp"
#include "Settings/SettingsService.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/MigratorToVersion2.hpp"
#include "Storage/PushStorage.hpp"
#include "Units/EditList/ItemsManager.hpp"
#include "Video/CameraVisibilityStore.hpp"
#include "Video/VideoServiceClient.hpp"
#include "Video/VideoToken.hpp"
#include "Video/VideoUnitsList.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <locale>
#include <sys/utsname.h>
#include <unistd.h>

namespace fleet {

namespace {

// Sign-in and logout start and stop the poll through this: the session's subscription batch
// and then the monitored lists, before the sign-in goes on.
class LiveMonitoringStart final : public MonitoringProvider {
public:
    // Shares the manager with the services, so the reference that the sign-in and logout services
    // receive to this adapter always leads to a live manager.
    explicit LiveMonitoringStart(std::shared_ptr<MonitoringManager> manager) : manager_(std::move(manager)) {}

    // Works in two stages: the manager's own session start first, then the initial monitoring from
    // its callback. The caller's completion belongs to the second stage, so a sign-in waiting on
    // it goes on only after both.
    void startSession(const User& user, std::function<void()> completion) override
    {
        // A first sign-in watches the units list until the user picks the groups.
        if (!manager_->type())
            manager_->setType(MonitoringListType::units);
        // The callback may come after the services are gone, so it must not keep the manager
        // alive. In that case the second stage is skipped, but the completion still runs, and a
        // waiting sign-in is not left hanging.
        std::weak_ptr<MonitoringManager> weak = manager_;
        manager_->startSession(user, [weak, completion = std::move(completion)]() mutable {
            if (auto manager = weak.lock())
                manager->startInitialMonitoring(std::move(completion));
            else if (completion)
                completion();
        });
    }
    void stopMonitoring() override { manager_->stopMonitoring(); }

private:
    std::shared_ptr<MonitoringManager> manager_;
};

// Stands in when the options bring no player. SoundManager takes a reference, so there must be an
// object even on a machine that plays nothing.
class SilentPlayer final : public SoundPlayer {
public:
    void play(const std::filesystem::path&) override {}
};

// Stands in when the options bring no inhibitor, as AutoLockService takes a reference too. It
// answers false whether asked to inhibit or to release.
class NoScreenSaver final : public ScreenSaverInhibitor {
public:
    bool setInhibited(bool) override { return false; }
};

// "de-DE" of "de_DE.UTF-8@euro"; empty for the C and POSIX locales.
std::string languageTag(std::string locale)
{
    // Without a dot or an at sign the search gives npos, and substr then keeps the whole text. The
    // cut comes before the comparison below, so "C.UTF-8" also counts as the C locale.
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale == "C" || locale == "POSIX")
        return {};
    // Replaces each underscore, not just the first, so "zh_Hant_TW" becomes "zh-Hant-TW".
    std::replace(locale.begin(), locale.end(), '_', '-');
    return locale;
}

// The strings folder itself is the list of languages: "de.json" offers "de". Adding a text file is
// enough to offer its language. The order is that of the directory, which is unspecified.
std::vector<std::string> offeredLanguages()
{
    std::vector<std::string> languages;
    std::error_code error;
    // With the error code given, a missing or unreadable folder yields an empty range instead of
    // an exception when it is opened, and the fallback to English below takes over.
    for (const auto& entry : std::filesystem::directory_iterator(Localization::defaultStringsFolder(), error))
        if (entry.path().extension() == ".json")
            languages.push_back(entry.path().stem().string());
    if (languages.empty())
        languages.push_back("en");
    return languages;
}

// The language of the process's locale ("de" of "de_DE.UTF-8"); none for the C locale.
std::optional<std::string> deviceLanguage()
{
    // The order is the precedence POSIX gives these variables, and one that is set but empty
    // counts as not set.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value)
            continue;
        std::string text(value);
        // Unlike languageTag, this drops the region too: "pt_BR.UTF-8" gives "pt".
        const auto end = text.find_first_of("_.@");
        text = text.substr(0, end);
        // The first variable with a value decides alone. With LC_ALL=C and LANG=de_DE.UTF-8 the
        // answer is none, not "de", because LC_ALL overrides the others.
        if (text.empty() || text == "C" || text == "POSIX")
            return std::nullopt;
        return text;
    }
    return std::nullopt;
}

// The session's values as a history load starts with them.
class SessionHistoryValues final : public HistorySessionSource {
public:
    // Keeps references to the session, the app info and the texts, so these must outlive the
    // object and each loader that holds it. The daylight-saving source is shared instead.
    SessionHistoryValues(const Session& session, const AppInfo& appInfo, std::shared_ptr<const DstOffsetSource> dst,
                         std::function<GeocoderSettings()> geocoder, const Localization& texts)
        : session_(session), appInfo_(appInfo), dst_(std::move(dst)), geocoder_(std::move(geocoder)), texts_(texts)
    {
    }
    // Reads everything anew on each call, so a load sees the server time, zone and geocoder
    // settings of its own start. A caller that needs matching values should take them from one
    // call.
    HistorySessionValues current() const override
    {
        HistorySessionValues values;
        values.context.serverTime = session_.serverTime();
        values.context.gmtOffset = Session::offset(session_.timeZoneValue());
        // With nobody signed in, the measure units keep the default of the context.
        if (const auto user = session_.user())
            values.context.measureUnits = user->measureUnits;
        values.context.dst = dst_;
        values.context.unknownName = texts_.text("UNKNOWN");
        values.wsdkVersion = session_.wsdkVersion();
        values.notificationsInHistory = appInfo_.isNotificationsInHistoryEnabled();
        values.geocoder = geocoder_();
        return values;
    }

private:
    const Session& session_;
    const AppInfo& appInfo_;
    std::shared_ptr<const DstOffsetSource> dst_;
    std::function<GeocoderSettings()> geocoder_;
    const Localization& texts_;
};

// The unit-info load a history loader runs for a unit whose sensors are not stored yet.
class HistoryUnitInfo final : public UnitInfoLoading {
public:
    explicit HistoryUnitInfo(std::shared_ptr<UnitInfoService> service) : service_(std::move(service)) {}
    // Reduces the service's answer to a signal: the unit and the two other results are dropped,
    // and done runs whatever they hold.
    void loadUnitInfo(const Unit& unit, int measure, std::function<void()> done) override
    {
        service_->loadUnitInfo(unit, std::nullopt, std::nullopt, measure,
                               [done = std::move(done)](Unit, auto, auto) { done(); });
    }

private:
    std::shared_ptr<UnitInfoService> service_;
};

// Tells an unset variable (no value) from one set to nothing (an empty string).
// preferredLanguages, which takes this function as its environment, therefore checks for both.
std::optional<std::string> processEnvironment(const std::string& name)
{
    if (const char* value = std::getenv(name.c_str()))
        return std::string(value);
    return std::nullopt;
}

} // namespace

// Groups the observations whose callbacks reach into the services, so that the destructor can drop
// them with a single reset before it takes the rest apart.
struct AppServices::Observations {
    ObservationToken pollHealth;
    ObservationToken videoSignIn;
    FleetSubscription fleetLoaded;
};

// Checks the file before a ConfigManager is made from it, so a missing, unreadable or malformed
// configuration ends the launch with a message that names the path. The parsed value serves the
// check alone, as the manager is given the path.
std::shared_ptr<ConfigManager> AppServices::loadConfiguration(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        throw ConfigurationError("The configuration file " + file.string() + " cannot be opened.");
    const std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (stream.bad())
        throw ConfigurationError("The configuration file " + file.string() + " cannot be read.");
    // The last argument turns exceptions off, so bad syntax comes back as a discarded value. Valid
    // JSON that is no object, such as a list or a bare number, has to be refused separately.
    const Json parsed = Json::parse(bytes, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        throw ConfigurationError("The configuration file " + file.string() + " is not a JSON object.");
    return std::make_shared<ConfigManager>(file);
}

// Takes the readable name from the os-release file, then the kernel's name from uname, then plain
// "Linux", so the result is not empty on a system without the file.
std::string AppServices::systemDescription()
{
    std::string system;
    // The second path is read only when the first gives no name.
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(file);
        // The test of system comes before getline, so reading stops at the first entry with a
        // value, and an entry with an empty value lets the search go on.
        for (std::string line; system.empty() && std::getline(in, line);)
            if (line.rfind("PRETTY_NAME=", 0) == 0) {
                // The prefix "PRETTY_NAME=" is 12 characters long. The line PRETTY_NAME="Debian
                // GNU/Linux 12" leaves the quoted name, and the erase below then removes the
                // quotes.
                system = line.substr(12);
                std::erase(system, '"');
            }
        if (!system.empty())
            break;
    }
    utsname names{};
    if (system.empty())
        system = ::uname(&names) == 0 ? names.sysname : "Linux";
    return system;
}

// Joins the host's name and the system's, for example "workshop (Debian GNU/Linux 12)". The
// constructor passes the result on as the installation's device name.
std::string AppServices::deviceName()
{
    const std::string system = systemDescription();
    utsname names{};
    const bool named = ::uname(&names) == 0;
    // The buffer starts as zeros and gethostname is told of one byte less, so the last byte stays
    // zero. A host name cut short without a terminator still ends there for strlen.
    std::string host(256, '\0');
    if (::gethostname(host.data(), host.size() - 1) == 0)
        host.resize(std::strlen(host.c_str()));
    else
        host.clear();
    // uname's node name is the second source, and "desktop" the last, so the text never starts
    // with the bracket.
    if (host.empty())
        host = named ? names.nodename : "desktop";
    return host + " (" + system + ")";
}

// Lists language tags from the most to the least wanted, without repeats. The environment comes in
// as a function, so the result depends on that function alone and not on the process's own
// variables.
std::vector<std::string>
AppServices::preferredLanguages(const std::function<std::optional<std::string>(const std::string&)>& environment)
{
    std::vector<std::string> languages;
    // Leaves out what languageTag turns into nothing (C, POSIX or an empty item) and keeps a
    // repeated tag at its first, more wanted place.
    const auto add = [&languages](const std::string& locale) {
        auto tag = languageTag(locale);
        if (!tag.empty() && std::find(languages.begin(), languages.end(), tag) == languages.end())
            languages.push_back(std::move(tag));
    };
    // LANGUAGE lists the user's choices in order; it counts only beside a locale that is not C.
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (auto value = environment(name); value && !value->empty()) {
            locale = *value;
            break;
        }
    // An empty tag means a C locale or none at all, and LANGUAGE is then ignored, as gettext does.
    if (!languageTag(locale).empty())
        if (auto list = environment("LANGUAGE"); list && !list->empty()) {
            std::size_t start = 0;
            // For "de:en", of length 5, the first round adds "de" and moves start to 3. The second
            // finds no colon, takes end as 5, adds "en" and moves start to 6, which ends the loop.
            // An empty item between two colons adds nothing.
            while (start <= list->size()) {
                const auto end = std::min(list->find(':', start), list->size());
                add(list->substr(start, end - start));
                start = end + 1;
            }
        }
    // The locale comes after the list: LANGUAGE=de:en with LANG=de_DE.UTF-8 gives "de", "en",
    // "de-DE". Without a list it is the only candidate.
    add(locale);
    if (languages.empty())
        languages.push_back("en");
    return languages;
}

// The order of the steps matters: several objects copy a shared pointer or take a reference when
// they are built, so what they use must exist by then. Only closures that run later may name a
// member assigned further down.
AppServices::AppServices(AppServicesOptions options)
    : options_(std::move(options)), background_(std::make_shared<WorkerPool>(backgroundLabel, backgroundThreads)),
      storeIO_(std::make_shared<WorkerPool>(storeIOLabel, 1, WorkerPool::keepsItsThreads)),
      observations_(std::make_unique<Observations>())
{
    if (!options_.mainQueue)
        throw std::invalid_argument("the services need the main queue");
    // Once a second has passed without an ask: the screens and replies that asked have let
    // their memory go by then, and asks in a row (tabs switched one after another) are one.
    memoryQueue_ = serialQueue("memory");
    freedMemory_ = std::make_unique<FreedMemoryGiveBack>(options_.freePages ? options_.freePages
                                                                            : std::make_shared<SystemFreePages>(),
                                                         memoryQueue_, std::chrono::seconds(1));
    config_ = loadConfiguration(options_.configFile);
    // The overrides are written to a second file and loaded from there, so the user's own
    // configuration file stays as it is.
    if (options_.serverUrl || !options_.configuration.empty()) {
        // The configuration with the server's address for the calls and the sign-in pages,
        // and the texts given instead of the file's.
        std::ifstream stream(options_.configFile, std::ios::binary);
        // loadConfiguration has just accepted this file as a JSON object, which is what allows
        // keys to be assigned below.
        Json configuration = Json::parse(stream, nullptr, false);
        if (options_.serverUrl) {
            configuration["sdk_url"] = *options_.serverUrl;
            configuration["login_url"] = *options_.serverUrl;
        }
        // Applied after the server's address, so an entry given here for "login_url" wins over the
        // one set above.
        for (const auto& [key, value] : options_.configuration)
            configuration[key] = value;
        const auto file = options_.paths.config / "server-configuration.json";
        // It holds the map key.
        if (!writePrivateFile(file, configuration.dump(2)))
            spdlog::error("The server configuration cannot be written to {}", file.string());
        // The copy passes the same checks as the first file, so if the failed write left no file
        // to open, the launch ends with a ConfigurationError.
        config_ = loadConfiguration(file);
        if (options_.serverUrl)
            config_->setSdkUrl(*options_.serverUrl);
    }
    defaults_ = std::make_shared<UserDefaults>(options_.paths.config / "user-defaults.json");

    language_ = std::make_unique<LanguageManager>(*defaults_, offeredLanguages());
    // Must come before the key is read below, so that a language the setup stores already counts
    // for this launch.
    language_->languageSetup(deviceLanguage());
    // Fixed for the run: the texts are loaded from it once, and the monitoring requests further
    // down capture this same value.
    const auto language = defaults_->string(Localization::languageKey).value_or("en");
    texts_ = std::make_unique<const Localization>(Localization::defaultStringsFolder(), language);

    analytics_ = std::make_shared<AnalyticsProviderImpl>(std::make_shared<LogAnalyticsClient>("analytics"),
                                                         std::make_shared<LogAnalyticsClient>("events"),
                                                         config_->analyticsKey());

    // One HTTP client serves the performer, the images, the remote configuration, the video
    // service and the cloud store's web variant, so the certificate file set here applies to each
    // of them.
    CurlHttpClientConfig http;
    http.caFile = options_.caFile;
    http_ = std::make_shared<CurlHttpClient>(http);
    performer_ =
        NetworkRequestPerformer::make(http_, analytics_, options_.paths.documents / "output.txt",
                                      NetworkReplyLimits{.maxCallSeconds = options_.maxCallSeconds}, background_);

    // Both stores get the same pair of pools. The one for store input and output has a single
    // thread, so the two stores' blocking work there takes turns and leaves the background threads
    // free.
    const StoreThreads storeThreads{storeIO_, background_};
    storage_ = DataStorage::create(options_.paths.data, storeThreads);
    pushStorage_ = std::make_shared<PushStorage>(PushStorage::makeConfiguration(options_.paths.data), storeThreads);
    reachability_ = std::make_shared<DisplayConnectionManager>(
        std::make_shared<RouteReachabilityMonitor>(options_.mainQueue), options_.mainQueue, *texts_);

    features_ = std::make_unique<FeaturesService>();
    mapProviders_ = std::make_shared<MapProviders>(
        *config_, *features_, TileSourceSettings::fromConfig(config_->configDict().value_or(Json::object())));

    // The configuration, the defaults and the analytics are lent as raw pointers, so they must
    // outlive the session. The two stores are shared.
    SessionServices sessionServices;
    sessionServices.config = config_.get();
    sessionServices.userDefaults = defaults_.get();
    sessionServices.storage = storage_;
    // The read marks of the user's messages live in the received-push store.
    sessionServices.pushStorage = pushStorage_;
    sessionServices.analytics = analytics_.get();
    // Each sign-in and each new time zone reloads the daylight-saving intervals around the
    // server's time; the facade is built below, before any sign-in can run.
    sessionServices.loadDstTimeIntervals = [this](double time, std::int64_t timeZone) {
        if (dst_)
            dst_->loadDstTimeIntervals(std::nullopt, std::nullopt, timeZone, time);
    };
    // The user's default layer and a stored OpenStreetMap layer follow the map providers,
    // which the sign-in sets up before the user is read.
    sessionServices.settingsEnvironment = [providers =
                                               std::weak_ptr<const MapProviders>(mapProviders_)](const User& user) {
        // When the map providers are gone, only the user's name is filled in and the two map
        // answers keep their defaults.
        Settings::Environment environment;
        environment.sessionUserName = user.name;
        if (auto current = providers.lock()) {
            environment.isGoogleMapByDefault = current->google().isGoogleMapByDefault();
            environment.isOpenStreetMapAvailable = current->openStreetMap().isAvailable();
        }
        return environment;
    };
    sessionServices.background = background_;
    noteUnset(sessionServices.missing());
    session_ = std::make_shared<Session>(sessionServices);
    // Every call goes to the configured server (each sign-in sets the one it used) with the
    // session's id.
    requestContext_ = std::make_shared<SessionRequestContext>(*session_, *config_);
    actions_ = std::make_shared<ActionFactory>(requestContext_, performer_);
    location_ = LocationManager::create(options_.locationSource);
    // Images are cached under the app's cache folder, their keys without any session id.
    imageManager_ = std::make_unique<ImageManager>(options_.paths.cache / "images", http_, background_);
    // The session is asked again at each call, since its id changes with a sign-in. The weak
    // pointer lets the cache outlast the session, which then counts as having no id.
    ImageCacheConfigurator::configure(*imageManager_, [session = std::weak_ptr<Session>(session_)] {
        auto current = session.lock();
        return current ? current->sessionId() : std::nullopt;
    });
    spdlog::debug("launch: the image cache is limited");
    imageCacheHandler_ = std::make_unique<ImageCacheHandler>(*imageManager_, options_.mainQueue);
    // The session was given this storage above, so a strong pointer here could make the two keep
    // each other alive. Once the session is gone, the map is empty.
    storage_->setClassCodeMap([session = std::weak_ptr<Session>(session_)] {
        if (auto current = session.lock())
            return current->classCodeMap();
        return std::map<std::int64_t, ItemTypes>{};
    });

    // A store given in the options comes first. Otherwise the system's secret service is used,
    // under the default schema or, when a name is given, under that schema, which keeps its
    // entries apart.
    secrets_ = options_.secretStore            ? options_.secretStore
               : options_.secretSchema.empty() ? std::make_shared<LibsecretStore>()
                                               : std::make_shared<LibsecretStore>(options_.secretSchema);
    keychainQueue_ = serialQueue("keychain");
    keychain_ = std::make_unique<KeychainManager>(*secrets_, *config_, options_.bundleIdentifier);
    // The scheme handlers are gathered once at launch and moved into the closure, which asks that
    // same object each time.
    navigationApps_ = std::make_unique<const NavigationApps>(
        NavigationApps::WebHosts{options_.build.appleMapsWebHost, options_.build.streetViewWebHost},
        [handlers = SchemeHandlers::fromProcessEnvironment()] { return handlers.handledSchemes(); });
    // Without an endpoint of the build, the documents stay on this machine.
    std::shared_ptr<CloudDocumentStore> documents;
    if (!options_.build.cloudStoreUrl.empty())
        documents = std::make_shared<HttpCloudDocumentStore>(http_, options_.build.cloudStoreUrl);
    else
        documents = std::make_shared<LocalCloudDocumentOutbox>(options_.paths.data / LocalCloudDocumentOutbox::fileName,
                                                               serialQueue("cloud.store.outbox"));
    cloudStore_ = std::make_unique<CloudStoreService>(std::move(documents));
    remoteConfig_ = std::make_shared<RemoteConfigManager>(http_, options_.build.remoteConfigUrl);
    settingsService_ = SettingsServiceImplementation::make(
        {actions_, storage_, [session = session_.get()] { return session->user(); }});

    MonitoringDependencies monitoring;
    monitoring.actions = actions_;
    monitoring.storage = storage_;
    serverTimeUpdated_ = std::make_shared<Signal<>>();
    // The time is set before the signal goes out, so a listener that reads the session's clock in
    // its slot finds the new value.
    monitoring.setServerTime = [session = session_.get(), updated = serverTimeUpdated_](double time) {
        session->setServerTime(time);
        updated->emit();
    };
    monitoring.timerQueue = serialQueue("monitoring.timer");
    monitoring.background = background_;
    monitoring.pollInterval = options_.pollInterval;
    monitoring.preferredLanguages = [language] { return std::vector<std::string>{language}; };
    monitoring.timeZoneValue = [session = session_.get()] { return session->timeZoneValue(); };
    monitoring.screenScale = options_.screenScale;
    // The message events of each poll become received messages of the signed-in user; those
    // stored for the first time show on the desktop.
    pollMessages_ = std::make_shared<PollMessageNotifier>(PollMessageNotifierDependencies{
        options_.mainQueue,
        [this] {
            // appInfo_ is assigned further down in this constructor. That works because the
            // notifier first hears of messages from a poll, and polls start after a sign-in. Both
            // settings are read at each call, so a change takes effect at once.
            return User::isNotificationsEnabled(appInfo_->isAuthorizedNotifications(),
                                                appInfo_->isNotificationsEnabledInAppSettings());
        },
        [session = session_.get()] { return session->user() ? session->user()->id : std::int64_t(0); },
        [this]() -> std::optional<std::filesystem::path> {
            // The ringtone is looked up under the signed-in user's name, so accounts on one
            // machine can each have their own. sounds_ is also built later than this closure.
            const auto user = session_->user();
            const auto ringtone = User::ringtone(defaults_.get(), user ? std::optional(user->name) : std::nullopt);
            return sounds_->librarySoundFile(ringtoneFileName(ringtone));
        }});
    monitoring.storeMessageEvents =
        [push = pushStorage_, session = session_.get(), config = config_.get(),
         shown = std::weak_ptr<PollMessageNotifier>(pollMessages_)](std::vector<EventUpdate> events) {
            // The account and server are taken when the events arrive, not when the closure is
            // made, so each record is stored under those of the moment. An id of 0 stands for
            // nobody signed in.
            PushRecordContext context;
            context.signedInUserId = session->user() ? session->user()->id : 0;
            context.isLocal = config->isLocal();
            context.sdkUrl = config->sdkUrl();
            // The store answers later, possibly when the notifier is gone. The messages are then
            // stored but not shown.
            push->saveEventMessages(std::move(events), context, [shown](std::vector<XJNotification> firstStored) {
                if (auto notifier = shown.lock())
                    notifier->didStore(std::move(firstStored));
            });
        };
    UnitPlaceLookupDependencies places;
    places.actions = actions_;
    places.storage = storage_;
    // Builds the settings anew at each call, because the address and the user change with the
    // sign-in. The place look-ups, the history and the geofence form share this one definition.
    auto geocoder = [session = session_.get(), config = config_.get()] {
        GeocoderSettings settings;
        settings.baseUrl = session->gisUrlHelper().url(GisServiceType::geocode, *config);
        if (auto user = session->user()) {
            settings.userId = user->id;
            if (auto format = user->customProps.find("us_addr_fmt"); format != user->customProps.end())
                settings.addressFormat = format->second;
        }
        return settings;
    };
    // Copied rather than moved, since the geofence form and the history values take the same
    // closure further down.
    places.geocoder = geocoder;
    places.background = background_;
    // Asked before the move below, which leaves this struct without its contents.
    noteUnset(places.missing());
    placeLookup_ = UnitPlaceLookup::make(std::move(places));
    monitoring.movedUnitsLookup = placeLookup_;
    renderer_ = MapRenderer::make(actions_, [session = session_.get()] { return session->user(); });
    renderer_->followStoredGeofences(storage_);
    // Weak, so a poll that ends late does not hold the renderer. Without it, the zones layer is
    // simply not drawn.
    monitoring.renderZonesLayer = [renderer = std::weak_ptr<MapRenderer>(renderer_)](const User& user) {
        if (auto current = renderer.lock())
            current->render(user);
    };
    noteUnset(monitoring.missing());
    monitoring_ = MonitoringManager::make(std::move(monitoring));
    liveFleet_ = LiveFleet::make({monitoring_, storage_, options_.mainQueue, serialQueue("fleet.release")});
    countingQueue_ = serialQueue("fleet.counting");
    // A session's first reading of the fleet follows the sign-in's largest transients (the
    // replies that subscribe the whole fleet, the store's first writes of it): what they freed
    // is given back.
    observations_->fleetLoaded =
        liveFleet_->subscribe([memory = freedMemory_.get()](const auto& snapshot, const FleetChange& change) {
            // Both conditions are needed. The change flag alone would also be true when the fleet
            // is unloaded, and the loaded state alone would ask again at every later change.
            if (change.loadChanged && snapshot->isLoaded())
                memory->ask();
        });
    geofenceRequests_ = std::make_shared<GeofenceRequests>(actions_, options_.mainQueue);
    const auto sessionUser = [session = session_.get()] { return session->user(); };
    GeofenceVisibilityDependencies visibility;
    visibility.actions = actions_;
    visibility.storage = storage_;
    visibility.mainQueue = options_.mainQueue;
    visibility.sessionUser = sessionUser;
    geofenceVisibility_ = GeofenceVisibility::make(std::move(visibility));
    // Kept as a filled-in set rather than an interactor, because makeAddGeofenceInteractor starts
    // a new interactor from it on each call.
    geofenceSave_ = std::make_unique<AddGeofenceDependencies>();
    geofenceSave_->requests = geofenceRequests_;
    geofenceSave_->storage = storage_;
    geofenceSave_->sessionUser = sessionUser;
    geofenceSave_->geocoder = geocoder;
    // While the polls fail the window's banner says so, quietly; a refused certificate says
    // that, with the TLS library's own text below it.
    observations_->pollHealth =
        monitoring_->observePollHealth([banner = std::weak_ptr<DisplayConnectionManager>(reachability_),
                                        queue = options_.mainQueue](const MonitoringManager::PollHealth& health) {
            // An empty value is passed on too: it is what removes the banner once the polls work
            // again.
            std::optional<ServerTrouble> trouble;
            if (health.failing) {
                trouble.emplace();
                // A failure need not carry an error, nor an error a transport part, so both are
                // checked before the kind is read. Any other failure shows the trouble without the
                // certificate text.
                if (const auto& error = health.error;
                    error && error->transport && error->transport->clientError == HttpErrorKind::tls) {
                    trouble->tls = true;
                    trouble->detail = error->transport->text;
                }
            }
            // The health arrives as a reference, so the trouble is copied into the block, which
            // runs on the main queue after this call has returned.
            queue->async([banner, trouble] {
                if (auto manager = banner.lock())
                    manager->setServerTrouble(trouble);
            });
        });
    // Two adapters lead to the one manager: this one is lent to the login and logout services
    // below, the next is kept as a member of its own.
    monitoringStart_ = std::make_unique<LiveMonitoringStart>(monitoring_);
    signInMonitoring_ = std::make_unique<MonitoringSignInAdapter>(monitoring_);

    appInfo_ = std::make_unique<AppInfo>(*defaults_, *session_, "HH:mm");
    // From here on the session's request for daylight-saving intervals has something to call. The
    // history values below copy this pointer, so it must be set before them.
    dst_ = std::make_shared<DstTimeFacade>(actions_, std::make_shared<IcuDeviceCalendar>());
    historyQueue_ = serialQueue(options_.bundleIdentifier + ".EventLoadingFacade.workQueue");
    historySession_ = std::make_shared<SessionHistoryValues>(*session_, *appInfo_, dst_, geocoder, *texts_);
    tabLists_ = std::make_unique<TabLists>(*defaults_, *appInfo_, *config_, *features_);
    tabBarMigration_ = std::make_unique<StoredTabBarMigration>(*defaults_, *tabLists_);

    AppInstallation installation;
    installation.displayName = appDisplayName();
    installation.bundleIdentifier = options_.bundleIdentifier;
    installation.deviceName = deviceName();
    installation.systemVersion = LoginManager::systemVersion();
    installation.isLocal = config_->isLocal();
    // A function, because the server's address can change with a sign-in. The other values of the
    // installation are read once, at launch.
    installation.sdkUrl = [config = config_.get()] { return config->sdkUrl(); };
    installation.pushPlatform = options_.build.pushPlatform;
    installation.pushServiceType = options_.build.pushServiceType;
    installation.userDefaults = defaults_.get();
    installation_ = std::make_shared<const AppInstallation>(installation);
    mobileApps_ = std::make_unique<MobileAppsService>([session = session_.get()] { return session->user(); }, *actions_,
                                                      storage_, installation);
    pushTokens_ = std::make_unique<PushTokenRegistration>(*defaults_, *session_, *mobileApps_, *actions_, installation);

    LogoutServices logout{*session_, *actions_,       *monitoringStart_, *keychain_,
                          storage_,  location_.get(), mobileApps_.get()};
    videoQueue_ = serialQueue("video.work");
    // The user is asked for at each call, and 0 stands for nobody signed in.
    videoToken_ = std::make_shared<VideoTokenSource>(actions_, [session = session_.get()] {
        const auto user = session->user();
        return user ? user->id : std::int64_t{0};
    });
    videoClient_ = std::make_shared<VideoServiceClient>(
        http_, VideoServiceAddresses{config_->videoServiceUrl(), config_->videoPlatformUrl()}, videoToken_,
        videoQueue_);
    cameraVisibility_ = std::make_shared<CameraVisibilityStore>();
    // The video token and the camera choices belong to one sign-in: another account's unit of
    // the same id starts afresh.
    const auto dropVideoState = [token = videoToken_, main = options_.mainQueue,
                                 visibility = std::weak_ptr<CameraVisibilityStore>(cameraVisibility_)] {
        // The token goes at once, on the calling thread, so the next request cannot reuse it. The
        // camera choices are cleared a little later, on the main queue.
        token->clear();
        main->async([visibility] {
            if (auto store = visibility.lock())
                store->clear();
        });
    };
    // The same closure runs at logout and, through the connection made below, at each sign-in, so
    // the state is also dropped when one account follows another without a logout between them.
    logout.clearSessionState = dropVideoState;
    logout.background = background_;
    noteUnset(logout.missing());
    logout_ = LogoutFacade::make(std::move(logout));

    // The login takes the logout by reference, so the logout must be built before it and go after
    // it. The destructor keeps to that.
    LoginServices login{*session_, *config_,   *keychain_,        *logout_,
                        *actions_, *defaults_, *monitoringStart_, *cloudStore_};
    login.analytics = analytics_.get();
    login.features = features_.get();
    login.mapProviders = mapProviders_->setUps();
    login.tabBarMigration = tabBarMigration_.get();
    login.background = background_;
    login.appName =
        LoginManager::appName(options_.bundleIdentifier, LoginManager::systemVersion(), options_.appVersion);
    // The login module starts the poll after every sign-in and answers its errors.
    noteUnset(login.missing());
    login_ = LoginManager::make(std::move(login));
    observations_->videoSignIn = login_->didLogin.connect([dropVideoState](const auto&) { dropVideoState(); });

    if (!options_.soundPlayer)
        options_.soundPlayer = std::make_shared<SilentPlayer>();
    if (!options_.screenSaver)
        options_.screenSaver = std::make_shared<NoScreenSaver>();
    const auto soundsFolder =
        options_.soundsFolder.empty() ? ConfigManager::resourceFolder() / "Config" / "Sounds" : options_.soundsFolder;
    sounds_ =
        std::make_unique<SoundManager>(soundsFolder, options_.paths.data / "Sounds", *defaults_, *options_.soundPlayer);
    autoLock_ = std::make_shared<AutoLockService>(*defaults_, *options_.screenSaver, options_.power.get());
    PushHandlerServices pushes{pushStorage_, *session_, *config_, *sounds_, options_.mainQueue};
    noteUnset(pushes.missing());
    pushHandler_ = std::make_shared<PushHandler>(std::move(pushes));
    unread_ = std::make_shared<StoredUnreadNotifications>(pushStorage_, *session_, *config_);

    notificationsQueue_ = serialQueue("notifications.work");
    reportFiles_ = std::make_shared<ReportFileStore>(options_.paths.documents / "Reports", *defaults_);
    reportsQueue_ = serialQueue("reports.work");
    // The units manager inside gets the session as a raw pointer, so these lists must not be asked
    // once the session is gone.
    notificationUnits_ = std::make_shared<StoredNotificationUnits>(
        storage_,
        std::make_shared<UnitsEditManager>(ItemsManagerDependencies{
            actions_, storage_, monitoring_, nullptr, [session = session_.get()] { return session->user(); }}));
    NotificationMessageLoaderDependencies messages;
    messages.actions = actions_;
    messages.store = pushStorage_;
    messages.accountNotificationIds =
        [storage = storage_](std::int64_t accountId) -> std::optional<std::vector<std::int64_t>> {
        // An account the store does not know gives no value, while a known account without
        // notifications gives an empty list. The two must stay distinct for the loader.
        const auto resource = storage->getResourceSync(accountId);
        if (!resource)
            return std::nullopt;
        std::vector<std::int64_t> ids;
        for (const auto& notification : resource->notifications)
            ids.push_back(notification.id);
        return ids;
    };
    messages.lastLoadTime = [appInfo = appInfo_.get()](std::int64_t user) {
        return appInfo->lastNotificationsLoadTime(user);
    };
    messages.setLastLoadTime = [appInfo = appInfo_.get()](std::int64_t user, double time) {
        appInfo->setLastNotificationsLoadTime(user, time);
    };
    messages.workQueue = notificationsQueue_;
    messageLoader_ = std::make_shared<NotificationMessageLoader>(std::move(messages));

    HelpPromptDependencies prompt;
    prompt.defaults = defaults_.get();
    prompt.config = config_.get();
    prompt.analytics = analytics_.get();
    prompt.texts = texts_.get();
    // The member function may be unset, as in a run without a desktop. The address is then not
    // opened, and the log says so without naming it.
    prompt.openUrl = [open = options_.openUrl](const std::string& url) {
        if (open)
            open(url);
        else
            spdlog::info("no desktop to open an address on");
    };
    AppRatingManager::Dependencies rating;
    // The prompt is copied here and again for the survey, so its fields must be filled in before
    // this line.
    rating.prompt = prompt;
    rating.cloudStore = cloudStore_.get();
    // An empty version counts as unknown, not as a version with an empty name.
    rating.appVersion = options_.appVersion.empty() ? std::nullopt : std::optional(options_.appVersion);
    rating.userName = [session = session_.get()]() -> std::optional<std::string> {
        auto user = session->user();
        return user ? std::optional(user->name) : std::nullopt;
    };
    rating.systemVersion = systemDescription();
    rating.reviewPageUrl = options_.build.reviewPageUrl;
    rating.localReviewPageUrl = options_.build.localReviewPageUrl;
    rating.survey.prompt = prompt;
    rating.survey.preferredLanguages = preferredLanguages(processEnvironment);
    rating.survey.formUrls = options_.build.surveyFormUrls;
    // The remote answer may come on the HTTP thread; the survey hears it on the main queue.
    rating.survey.fetchSurveyFlag = [config = remoteConfig_,
                                     main = options_.mainQueue](std::function<void(bool)> answer) {
        config->fetchConfig([main, answer = std::move(answer)](const RemoteConfig& values) {
            // Only the flag is copied out of the reply, which is a reference that need not last
            // until the main queue runs the block.
            main->async([answer, show = values.needToShowSurvey] { answer(show); });
        });
    };
    appRating_ = std::make_shared<AppRatingManager>(std::move(rating));
    spdlog::debug("services built");
}

// Each call gives a new interactor on the shared notifications queue, so its work lines up with
// that of the message loader and the other notification screens.
std::shared_ptr<NotificationSettingsInteractor> AppServices::makeNotificationSettingsInteractor() const
{
    NotificationSettingsDependencies dependencies;
    dependencies.actions = actions_;
    dependencies.storage = storage_;
    dependencies.mainQueue = options_.mainQueue;
    dependencies.workQueue = notificationsQueue_;
    // The account is read once, here. After a change of user a new interactor is needed, while the
    // service flag below is asked again at each use.
    const auto user = session_->user();
    dependencies.accountId = user ? user->bact : 0;
    dependencies.isNotificationsServiceEnabled = [features = features_.get()] {
        return features->isEnabled(FeatureServiceRepresentation::notifications);
    };
    return std::make_shared<NotificationSettingsInteractor>(std::move(dependencies));
}

std::string AppServices::appDisplayName()
{
    return BundleInfo::main().displayName().value_or("Nexolt Fleet");
}

// The session is captured as a shared pointer, unlike the raw one the constructor hands out, so
// the managers made from this can still ask for the user when a screen outlives the services.
ItemsManagerDependencies AppServices::ruleItemManagers() const
{
    return {actions_, storage_, monitoring_, nullptr, [session = session_] { return session->user(); }};
}

std::shared_ptr<EditNotificationInteractor> AppServices::makeEditNotificationInteractor() const
{
    EditNotificationDependencies dependencies;
    dependencies.actions = actions_;
    dependencies.analytics = analytics_;
    dependencies.storage = storage_;
    // Both managers start from one set of dependencies and copy it, so units and groups work on
    // the same store and session.
    const auto managers = ruleItemManagers();
    dependencies.unitsManager = std::make_shared<UnitsEditManager>(managers);
    dependencies.groupsManager = std::make_shared<GroupsEditManager>(managers);
    dependencies.mainQueue = options_.mainQueue;
    dependencies.workQueue = notificationsQueue_;
    return std::make_shared<EditNotificationInteractor>(std::move(dependencies));
}

std::shared_ptr<NotificationsItemsListInteractor> AppServices::makeNotificationItemsInteractor() const
{
    NotificationsItemsListDependencies dependencies;
    dependencies.storage = storage_;
    const auto managers = ruleItemManagers();
    dependencies.unitsManager = std::make_shared<UnitsEditManager>(managers);
    dependencies.groupsManager = std::make_shared<GroupsEditManager>(managers);
    dependencies.mainQueue = options_.mainQueue;
    dependencies.workQueue = notificationsQueue_;
    return std::make_shared<NotificationsItemsListInteractor>(std::move(dependencies));
}

std::shared_ptr<ParameterMessageListInteractor> AppServices::makeParameterMessageListInteractor() const
{
    ParameterMessageListDependencies dependencies;
    dependencies.actions = actions_;
    dependencies.storage = storage_;
    // Shared for the same reason as in the items' dependencies: a block still on the work queue
    // may read the clock late.
    dependencies.serverTime = [session = session_] { return session->serverTime(); };
    dependencies.mainQueue = options_.mainQueue;
    dependencies.workQueue = notificationsQueue_;
    return std::make_shared<ParameterMessageListInteractor>(std::move(dependencies));
}

// Lends most services as raw pointers, so the interactor must be released before these services
// are. It takes its own copy of the installation values.
std::shared_ptr<SettingsInteractor> AppServices::makeSettingsInteractor(bool hasWhatIsNew,
                                                                        bool hasQuestionsAndAnswers) const
{
    SettingsInteractorDependencies d;
    d.session = session_.get();
    d.storage = storage_;
    d.actions = actions_;
    d.appInfo = appInfo_.get();
    d.tabLists = tabLists_.get();
    d.features = features_.get();
    d.mobileApps = mobileApps_.get();
    d.autoLock = autoLock_.get();
    d.sounds = sounds_.get();
    d.defaults = defaults_.get();
    d.texts = texts_.get();
    d.config = config_.get();
    d.mainQueue = options_.mainQueue;
    d.installation = *installation_;
    d.appVersion = options_.appVersion;
    d.hasWhatIsNew = hasWhatIsNew;
    d.hasQuestionsAndAnswers = hasQuestionsAndAnswers;
    // A desktop asks nobody: its notification service answering is the permission.
    d.requestNotificationAuthorization = [info = appInfo_.get()] { return info->isAuthorizedNotifications(); };
    d.mapContext = [providers = mapProviders_.get()](SettingsRowsContext& context) {
        // The state is read once and used for both fields, so the offered layers and the answer
        // about the key describe the same moment.
        const auto state = providers->state();
        context.offeredLayers = offeredLayers(state);
        context.isGoogleKeyAccepted = state.isGoogleAcceptedKey;
    };
    // The address of a signal inside the connection manager, valid as long as that manager lives.
    d.networkStatus = &reachability_->didChangeNetworkStatus;
    return SettingsInteractor::make(std::move(d));
}

std::shared_ptr<NotificationsInteractor> AppServices::makeNotificationsInteractor() const
{
    NotificationsInteractorDependencies dependencies;
    dependencies.store = pushStorage_;
    dependencies.units = notificationUnits_;
    dependencies.loader = messageLoader_;
    // Shared, not borrowed: a load under way on the work queue may outlive these services.
    dependencies.session = [session = session_, config = config_] {
        NotificationsSession current;
        if (const auto user = session->user()) {
            current.userId = user->id;
            current.accountId = user->bact;
        }
        // The id is taken from the value just read, not from the session again, so the account and
        // the record context cannot belong to two different users.
        current.context.signedInUserId = current.userId;
        current.context.isLocal = config->isLocal();
        current.context.sdkUrl = config->sdkUrl();
        return current;
    };
    dependencies.serverTime = [session = session_] { return session->serverTime(); };
    // Adds the zone's offset and the daylight-saving offset that holds at that time: with 3600 for
    // each, 1700000000 becomes 1700007200. Both are looked up at each call, so times on either
    // side of a clock change come out differently.
    dependencies.localTime = [session = session_, dst = dst_](double time) {
        return time + session->timeZoneOffset() + dst->dstOffset(time);
    };
    // Weak, so an open list does not keep the login alive. If the login is already gone, the
    // caller gets an empty token and the slot never runs.
    dependencies.observeLogin = [login = std::weak_ptr<LoginManager>(login_)](std::function<void()> slot) {
        auto current = login.lock();
        return current ? current->didLogin.connect([slot = std::move(slot)](const auto&) { slot(); })
                       : ObservationToken();
    };
    dependencies.observeServerTime = [updated = serverTimeUpdated_](std::function<void()> slot) {
        return updated->connect(std::move(slot));
    };
    dependencies.allTitle = texts_->text("ALL");
    dependencies.workQueue = notificationsQueue_;
    return NotificationsInteractor::make(std::move(dependencies));
}

// Each call builds its own loader and unit-info service, but the loaders share the session values
// and the history queue, where their work is ordered. A caller can drop its loader without
// touching another's.
std::shared_ptr<EventLoadingFacade> AppServices::makeHistoryLoader() const
{
    UnitInfoServiceDependencies unitInfo;
    unitInfo.actions = actions_;
    unitInfo.storage = storage_;
    unitInfo.mainQueue = options_.mainQueue;
    unitInfo.background = background_;
    // Read from the defaults at each call rather than taken from the launch, so a new loader uses
    // the language stored by then.
    const auto language = defaults_->string(Localization::languageKey).value_or("en");
    unitInfo.preferredLanguages = [language] { return std::vector<std::string>{language}; };
    EventLoadingFacade::Dependencies dependencies;
    dependencies.actionFactory = actions_;
    dependencies.storage = storage_;
    dependencies.session = historySession_;
    dependencies.unitInfo = std::make_shared<HistoryUnitInfo>(UnitInfoService::make(std::move(unitInfo), *texts_));
    dependencies.mainQueue = options_.mainQueue;
    dependencies.bundleIdentifier = options_.bundleIdentifier;
    dependencies.workQueue = historyQueue_;
    return EventLoadingFacade::make(std::move(dependencies));
}

UnitInfoHistoryInteractorDependencies AppServices::historyScreenDependencies() const
{
    UnitInfoHistoryInteractorDependencies dependencies;
    // A new loader for each set of dependencies, so two history screens do not share a load.
    dependencies.loader = makeHistoryLoader();
    dependencies.actions = actions_;
    dependencies.storage = storage_;
    dependencies.mainQueue = options_.mainQueue;
    dependencies.user = [session = session_] { return session->user(); };
    dependencies.defaults = defaults_.get();
    dependencies.hourFormatDefault = "HH:mm";
    return dependencies;
}

std::shared_ptr<VideoUnitsListInteractor> AppServices::makeVideoUnitsInteractor() const
{
    VideoUnitsListDependencies dependencies;
    dependencies.actions = actions_;
    dependencies.storage = storage_;
    dependencies.fleet = liveFleet_;
    dependencies.mainQueue = options_.mainQueue;
    // The search closure below is what keeps this manager alive: it holds the shared pointer for
    // as long as the interactor keeps the closure.
    auto units = std::make_shared<UnitsEditManager>(ItemsManagerDependencies{
        actions_, storage_, monitoring_, nullptr, [session = session_.get()] { return session->user(); }});
    // The loaded items themselves are dropped and done is only the signal that the search has
    // ended.
    dependencies.searchVideoUnits = [units](std::function<void()> done) {
        units->loadExtendedItems([done = std::move(done)](const auto&) { done(); });
    };
    const auto language = defaults_->string(Localization::languageKey).value_or("en");
    dependencies.preferredLanguages = [language] { return std::vector<std::string>{language}; };
    dependencies.keepLive = keepOpenedUnitLive(actions_, monitoring_);
    dependencies.texts = texts_.get();
    return VideoUnitsListInteractor::make(std::move(dependencies));
}

std::shared_ptr<AddGeofenceInteractor> AppServices::makeAddGeofenceInteractor() const
{
    return AddGeofenceInteractor::make(*geofenceSave_);
}

// The reference is valid only while these services live.
LocationProvider& AppServices::location() const
{
    return *location_;
}

// Gives an ordered queue on top of the background pool, without a thread of its own. Work that
// must stay in order has to share one returned queue, which is why the services keep theirs as
// members.
std::shared_ptr<SerialQueue> AppServices::serialQueue(std::string label) const
{
    return SerialQueue::on(background_, std::move(label));
}

// Not part of the constructor, so the owner decides when it runs. The context names the server in
// use, including one that replaced the file's, and leaves the user's id at its default.
void AppServices::migrateOlderStore()
{
    PushRecordContext context;
    context.isLocal = config_->isLocal();
    context.sdkUrl = config_->sdkUrl();
    MigratorToVersion2::migrate(*defaults_, options_.paths, *pushStorage_, context);
}

// An empty block waits its turn behind the results already queued, so when this returns they have
// run. It must not be destroyed on the result thread, which would wait for itself.
AppServices::ResultThreadDrain::~ResultThreadDrain()
{
    DataStorage::resultThread()->sync([] {});
}

AppServices::~AppServices()
{
    // Replies still on their way reach the sign-in, the keychain and the store, which go with
    // this: they arrive, or are cancelled, while everything they reach is still here.
    performer_->close();
    // Its look-ups reach the session and the configuration, which go with this.
    placeLookup_->close();
    // Ends the fleet, poll and sign-in observations before their targets are taken apart below, so
    // stopping the polls does not reach the banner or the memory give-back.
    observations_.reset();
    pushHandler_.reset();
    autoLock_.reset();
    if (reachability_)
        reachability_->stop();
    if (monitoring_)
        monitoring_->stopMonitoring();
    // What the polls left for the store to write is not waited for: the store starts empty.
    if (storage_)
        storage_->dropPendingWrites();
    // An app closed while it signs in: a step of the sign-in or of the monitoring's start may
    // still run on the monitoring's queue, or wait on the store's queue for a write it asked
    // for, and it reaches the request context, the configuration and the keychain, which go
    // with this. It runs to its end now; what it hands on finds the monitoring stopped.
    // The same holds for the work the last replies handed to the services' queues on the
    // background pool, which waits there for a thread: it reaches the stores, the settings and
    // the session too.
    const std::vector<std::shared_ptr<DispatchQueue>> servicesQueues{
        notificationsQueue_, reportsQueue_, videoQueue_, keychainQueue_, countingQueue_, historyQueue_};
    // Two rounds, because a queue emptied early may get new work from one emptied later: a block
    // on the notifications queue that asks the store for something adds to the store's queue after
    // its turn. The second round waits for that.
    for (int round = 0; round < 2; ++round) {
        if (storage_) {
            std::promise<void> drained;
            // The promise lives on this stack and is captured by reference, which holds because
            // the next line waits until the block has set it.
            storage_->performOnIOQueue([&drained](auto) { drained.set_value(); });
            drained.get_future().wait();
        }
        if (monitoring_)
            monitoring_->workQueue()->sync([] {});
        // A null queue, or one that is not a SerialQueue, gives a null cast and is passed over.
        for (const auto& queue : servicesQueues)
            if (auto serial = std::dynamic_pointer_cast<SerialQueue>(queue))
                serial->sync([] {});
    }
    // The login refers to the logout, the keychain and the session, so it goes first, and the
    // logout follows while the services it refers to are still there.
    login_.reset();
    logout_.reset();
}

} // namespace fleet
