// First: its header names a member `emit`, which the Qt headers below would define away.
#include "Maps/MapStrategy.hpp"

#include "App/Views/VideoTab.hpp"

#include "App/AppServices.hpp"
#include "App/Views/MapsEnvironment.hpp"
#include "History/DstTimeFacade.hpp"
#include "History/Views/HistoryDatesStripView.hpp"
#include "Maps/Views/FloatingMapView.hpp"
#include "Maps/Views/TileMapView.hpp"
#include "Monitoring/GeocodeRequest.hpp"
#include "Monitoring/LiveFleet.hpp"
#include "Monitoring/UnitDataMessagesService.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/Qt/MediaCertificates.hpp"
#include "Session/Session.hpp"
#include "Settings/RemoteConfigManager.hpp"
#include "Video/CameraVisibilityStore.hpp"
#include "Video/VideoServiceClient.hpp"
#include "Video/Views/ArchiveMainViewController.hpp"

#include <QDateTime>

#include <chrono>

namespace fleet {
namespace {

class VideoTabModule final : public TabModuleInput {
public:
    std::shared_ptr<VideoUnitsListPresenter> presenter;
};

// Keeps the map module's controller for the video screen that places its view.
class VideoMapsContainer final : public MapsContainer {
public:
    // The parameter hides the member of the same name, so `this->` is needed for the controller to
    // be kept. A second call would replace the first controller.
    void addMapsView(std::shared_ptr<ViewController> controller) override { this->controller = std::move(controller); }
    // A details view offered by the map module is dropped: the container keeps a controller and
    // nothing else.
    void addDetailsView(QWidget*) override {}
    std::shared_ptr<ViewController> controller;
};

// The video screens' unit maps over the app's map module; the factory is copied, so that a
// screen may outlive the environment that built it.
VideoMapServices videoMaps(AppServices& services, const MapsEnvironment& maps)
{
    VideoMapServices made;
    made.fleet = services.liveFleet();
    // One copy on the heap, shared by the closures below. Each holds it by shared pointer, so the
    // factory lives as long as the last of them and none refers back to `maps`.
    auto factory = std::make_shared<const MapsModuleFactory>(maps.factory());
    made.makeMarker = factory->services.makeMarker;
    made.makeMap = [factory](VideoMapPlace place, std::weak_ptr<MapsModuleOutput> output) {
        // The container lives only for this call. `embed` fills it in while it builds the module,
        // and the controller is moved out of it into the result.
        VideoMapsContainer container;
        // The place picks the host, and the host picks the settings: a floating map is set up as
        // the full-screen player's, and every other place as the recorded files'.
        const MapsHost host = place == VideoMapPlace::floating ? MapsHost::fullScreenPlayer : MapsHost::videoFiles;
        auto module = MapsModuleConfigurator::embed(*factory, host, container, std::move(output));
        // The host's settings that need the view (the address label, the controls) are applied
        // again once it is loaded.
        if (container.controller && module) {
            // Called for its effect, not its result: asking for the view loads it, and the
            // settings on the next line need it loaded. Swapping the two lines would leave the
            // label and controls unset.
            container.controller->view();
            applyHostSettings(host, *module);
        }
        return VideoMapModule{std::move(container.controller), module};
    };
    // Returns the widget the player should place: a frame around the map, or the bare map view
    // when the factory has no icons to draw the frame with. In that second case `close` is never
    // called, as there is no frame to ask for it.
    made.makeFloatingFrame = [factory](QWidget* mapView, std::function<void()> close) -> QWidget* {
        if (!factory->view.icons)
            return mapView;
        auto* frame = new FloatingMapView(mapView, *factory->view.icons);
        // The frame is both sender and context, so the connection and the `close` it owns go away
        // with the frame.
        QObject::connect(frame, &FloatingMapView::closeRequested, frame, [close = std::move(close)] {
            if (close)
                close();
        });
        return frame;
    };
    return made;
}

// The unit's past for the maps of the recorded-video players: Unix seconds both ways (the
// period is asked as it is, and looked up with played moments), the addresses from the geocoder.
PlaybackMapSources recordedMapSources(AppServices& services)
{
    auto* app = &services;
    PlaybackMapSources made;
    // Holds the action factory itself rather than the services, so that a request can be made
    // without going back to them.
    made.messages = [actions = services.sharedActionFactory()](std::int64_t unitId, double from, double to) {
        return UnitDataMessagesService::make({actions, nullptr, 0}, unitId, from, to);
    };
    // The address and the user are read from the session at each look-up, not when the sources are
    // made, so a later sign-in is followed. `app` is a plain pointer, so the services must outlive
    // every copy of this closure.
    made.lookUpAddress = [app](double latitude, double longitude,
                               std::function<void(std::optional<std::string>)> done) {
        GeocoderSettings settings;
        settings.baseUrl = app->session().gisUrlHelper().url(GisServiceType::geocode, app->config());
        // Without a signed-in user the request still goes out, with the default user and address
        // format.
        if (auto user = app->session().user()) {
            settings.userId = user->id;
            if (auto format = user->customProps.find("us_addr_fmt"); format != user->customProps.end())
                settings.addressFormat = format->second;
        }
        makeGisGeocodeRequest(*app->sharedActionFactory(), {{latitude, longitude}}, settings,
                              [done = std::move(done)](const std::optional<std::vector<std::string>>& texts) {
                                  // One coordinate was asked for, so the first text is its
                                  // address. A failed request and an empty list both reach `done`
                                  // as no value, so the caller has one case to handle.
                                  done(texts && !texts->empty() ? std::optional(texts->front()) : std::nullopt);
                              })
            ->execute();
    };
    return made;
}

// Unix seconds with their fraction, from the device's clock.
double deviceNow()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// `now` moved back by whole days on the device's calendar, the same wall time.
double deviceDaysBefore(double now, int days)
{
    const auto moment = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(now * 1000));
    // Going through the calendar rather than taking off 86400 seconds a day keeps the wall time
    // when the clocks change. One day back over a 23-hour day takes off 82800 seconds, so 10:00
    // stays 10:00. The moment is held in whole milliseconds, and dividing by 1000.0 keeps them as
    // a fraction.
    return moment.addDays(-days).toMSecsSinceEpoch() / 1000.0;
}

// What the saved-files screens are made with.
ArchiveScreenServices archiveScreenServices(AppServices& services)
{
    auto* app = &services;
    ArchiveScreenServices made;
    made.archive.client = services.videoClient();
    made.archive.mainQueue = services.mainQueue();
    // The clock and the zone are closures so that each use reads the session afresh; values taken
    // here would stay as they were when the tab was built.
    made.archive.now = [app] {
        // Before the first poll tells the server's time, the device's serves.
        const double server = app->session().serverTimeNow();
        // Zero or less stands for a server time not known yet.
        return server > 0 ? server : deviceNow();
    };
    made.archive.zone = [app] {
        return ServerZone{Session::offset(app->session().timeZoneValue()), app->dstTimeFacade()};
    };
    made.archive.daysBefore = deviceDaysBefore;
    made.archive.texts = &services.texts();
    made.visibility = services.cameraVisibility();
    made.mapSources = recordedMapSources(services);
    made.reportWatch = [analytics = services.sharedAnalytics()] { analytics->logEvent("watch_video_files", {}); };
    // The order matters. The manager is made for a given strip, so the strip comes first; it must
    // be set before scrolling, since the position to centre on is the manager's own. The scroll is
    // not animated, so the strip appears already in place.
    made.makeDatesStrip = [](QWidget* parent, const auto& makeManager) -> QWidget* {
        auto* strip = new UnitInfoHistoryDatesScrollView(parent);
        auto* manager = makeManager(strip);
        strip->setManager(manager);
        strip->scrollToCentre(manager->displayIndexPath(), false);
        return strip;
    };
    made.datesClock.serverTime = [app] { return app->session().serverTime(); };
    made.datesClock.gmtOffset = [app] { return Session::offset(app->session().timeZoneValue()); };
    made.datesClock.dst = services.dstTimeFacade();
    // The dates use the same device clock and day arithmetic as the archive above, so both agree
    // on which day a moment falls.
    made.datesClock.deviceNow = deviceNow;
    made.datesClock.daysBefore = deviceDaysBefore;
    made.datesClock.logEvent = [app](AnalyticsPathEvent event) { app->analytics().log(event); };
    return made;
}

} // namespace

// Fills in one assembly and hands it over whole to `makeVideoUnitsList`. Many closures keep a
// plain pointer to `services`, which must therefore outlive the tab; `maps` is read during this
// call only, its factory being copied.
VideoTabScreen makeVideoTab(AppServices& services, const MapsEnvironment& maps,
                            std::function<std::shared_ptr<NavigationController>()> navigation)
{
    auto* app = &services;
    // The players reach the video service as the app's own client does.
    if (services.options().caFile)
        trustMediaCertificateAuthority(*services.options().caFile);
    VideoModuleAssembly assembly;
    assembly.interactor = services.makeVideoUnitsInteractor();
    assembly.presenter.mainQueue = services.mainQueue();
    assembly.presenter.texts = &services.texts();
    assembly.presenter.analytics = services.sharedAnalytics();
    // An empty string means no icon, both for a unit without image data and for one whose address
    // cannot be built. The session id is read at each call, so the address carries the current
    // one.
    assembly.presenter.iconAddress = [app](const Unit& unit) {
        if (!unit.imageInfo)
            return std::string();
        return makeIconURLString(*unit.imageInfo, app->config().sdkUrl(), app->session().sessionId(),
                                 app->options().screenScale)
            .value_or(std::string());
    };
    // `done` is called from the fetch's own callback, with the flag of the configuration it
    // delivers. The closure shares ownership of the remote configuration, so it can be used for as
    // long as the presenter keeps it.
    assembly.presenter.camerasSettingsSwitch = [remote = services.remoteConfig()](std::function<void(bool)> done) {
        remote->fetchConfig(
            [done = std::move(done)](const RemoteConfig& config) { done(config.needToShowCamerasVisibilitySettings); });
    };
    auto loader = TileMapView::iconLoaderOver(services.imageManager(), services.mainQueue());
    assembly.iconLoader = [loader](const std::string& url, std::function<void(QImage)> done) {
        loader(url, std::move(done));
    };
    assembly.navigation = std::move(navigation);
    // Made once and copied into both the playback and the screens below. The copies share one map
    // factory, so the environment is not copied again for each screen.
    const VideoMapServices unitMaps = videoMaps(services, maps);
    const PlaybackMapSources mapSources = recordedMapSources(services);
    // Runs each time a player needs its services, so the client, the storage and the rest are
    // those the app has at that moment. Only the maps and their sources are fixed now.
    assembly.playback = [app, unitMaps, mapSources] {
        PlaybackScreenServices playback;
        playback.texts = &app->texts();
        playback.mainQueue = app->mainQueue();
        playback.client = app->videoClient();
        playback.actions = app->sharedActionFactory();
        playback.storage = app->dataStorage();
        playback.now = [app] {
            // Before the first poll tells the server's time, the device's serves.
            const double server = app->session().serverTimeNow();
            return server > 0
                       ? server
                       : std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        };
        playback.zone = [app] {
            return ServerZone{Session::offset(app->session().timeZoneValue()), app->dstTimeFacade()};
        };
        playback.maps = unitMaps;
        playback.mapSources = mapSources;
        playback.logEvent = [analytics = app->sharedAnalytics()](const std::string& event, const std::string& parameter,
                                                                 bool value) {
            // Every event carries exactly one parameter, with a true or false value.
            analytics->logEvent(event, {{parameter, value}});
        };
        return playback;
    };
    assembly.screens.texts = &services.texts();
    assembly.screens.mainQueue = services.mainQueue();
    assembly.screens.client = services.videoClient();
    assembly.screens.visibility = services.cameraVisibility();
    assembly.screens.analytics = services.sharedAnalytics();
    assembly.screens.actions = services.sharedActionFactory();
    assembly.screens.storage = services.dataStorage();
    assembly.screens.maps = unitMaps;
    // The archive's services are built once, here, and each files screen gets them from this
    // closure. The main screen is passed by reference, so it must outlive what the files screen
    // does with it.
    assembly.screens.makeFiles = [archive = archiveScreenServices(services)](MainVideoScreenViewController& screen) {
        return std::make_shared<ArchiveMainViewController>(archive, screen);
    };
    auto made = makeVideoUnitsList(std::move(assembly));
    auto module = std::make_shared<VideoTabModule>();
    // Copied here, before the presenter is moved into the result below. The other way round, the
    // module would hold an empty pointer and keep nothing alive.
    module->presenter = made.presenter;
    return {std::move(made.controller), std::move(module), std::move(made.presenter)};
}

} // namespace fleet
