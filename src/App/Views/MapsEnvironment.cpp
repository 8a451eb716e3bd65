// First: its header names a member `emit`, which the Qt headers would define away.
#include "Monitoring/LiveFleet.hpp"
#include "Monitoring/MonitoringManager.hpp"

#include "App/Views/MapsEnvironment.hpp"

#include "App/AppServices.hpp"
#include "Commons/Views/Theme.hpp"
#include "Maps/MapProviders.hpp"
#include "Maps/MapRenderer.hpp"
#include "Models/Features.hpp"
#include "Models/Item.hpp"
#include "Network/ImageCache.hpp"
#include "Network/ImageManager.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/Localization.hpp"
#include "Platform/LocationManager.hpp"
#include "Platform/SerialQueue.hpp"
#include "Platform/UserDefaults.hpp"
#include "Session/AppInfo.hpp"
#include "Session/Session.hpp"
#include "Session/TabLists.hpp"
#include "Settings/FeaturesService.hpp"
#include "Settings/NavigationApps.hpp"

#include <QDesktopServices>
#include <QUrl>

#include <algorithm>

namespace fleet {

// Fills factory_ with what maps need from the services, then mapTab_ on top of it. Many of the
// functions stored here hold references to the session, the configuration and other services, so
// the services must outlive this object and whatever still calls those functions.
MapsEnvironment::MapsEnvironment(AppServices& services) : diskQueue_(services.serialQueue("maps.tiles.disk"))
{
    // The density the session's renderer was told at sign-in.
    const double screenScale = services.options().screenScale;
    shared_ = std::make_shared<Shared>();
    shared_->imageScale = MarkerImageScale(screenScale);

    auto& s = factory_.services;
    Session& session = services.session();
    s.storage = services.dataStorage();
    // Takes a snapshot on each call, so the unit is the one known at that moment rather than at
    // construction.
    s.liveUnit = [fleet = services.liveFleet()](std::int64_t id) { return fleet->snapshot()->sharedUnit(id); };
    s.mainQueue = services.mainQueue();
    s.sessionUser = [&session] { return session.user(); };
    s.settingsService = services.settingsService();
    // Copied out so that the function below holds the value itself and not a reference to the
    // options.
    const auto source = services.options().locationSource;
    s.makeLocationProvider = [source]() -> std::shared_ptr<LocationProvider> {
        return LocationManager::create(source);
    };
    s.renderer = services.renderer();
    const MapProviders& providers = services.mapProviders();
    s.drawnLayer = [&providers](MapLayerType setting) { return drawnLayer(setting, providers.state()); };
    const NavigationApps& navigation = services.navigationApps();
    // The order of the coordinates turns round here: callers give longitude first, navigationURLs
    // takes latitude first. A call with (27.5, 53.9) becomes navigationURLs(53.9, 27.5).
    s.navigatorCount = [&navigation](double longitude, double latitude) {
        return navigation.navigationURLs(latitude, longitude).size();
    };
    // Needs both the feature and a geofences tab in the tab bar. Both are read on each call, so a
    // change in either counts at once.
    s.canCreateGeofences = [&services] {
        const auto tabs = services.tabLists().tabBarItems();
        return services.features().isEnabled(FeatureServiceRepresentation::geofences) &&
               std::find(tabs.begin(), tabs.end(), TabContentType::geofences) != tabs.end();
    };
    AppInfo& info = services.appInfo();
    s.canAutomaticallyChangeSettings = [&info] { return info.canAutomaticallyChangeSettingsOnMap(); };
    s.setCanAutomaticallyChangeSettings = [&info](bool value) { info.setCanAutomaticallyChangeSettingsOnMap(value); };
    ConfigManager& config = services.config();
    // The session as markers show it, read once for every marker of a call.
    auto markerContext = [&session, &config, screenScale] {
        MarkerContext context;
        context.serverTime = session.serverTime();
        context.sdkUrl = config.sdkUrl();
        context.sessionId = session.sessionId();
        context.screenScale = screenScale;
        return context;
    };
    // Works in two steps. The outer call reads the session and the configuration; the function it
    // returns has its own context and icon builder and reads neither again, so all markers it
    // makes share one server time and session id.
    s.markerMaker = [markerContext] {
        auto context = markerContext();
        // Built before context is moved into the lambda below, as it reads three of its fields.
        IconURLBuilder icons(context.sdkUrl, context.sessionId, context.screenScale);
        return [context = std::move(context), icons = std::move(icons)](std::span<const FleetUnit> units) {
            std::vector<MarkerViewModel> models;
            models.reserve(units.size());
            for (const auto& unit : units)
                models.push_back(MarkerViewModel::fromUnit(*unit, context, icons));
            return models;
        };
    };
    // Does both steps at once: for 500 units the context is read once, not 500 times. markerMaker
    // is copied at this point, so it must already be assigned.
    s.makeMarkers = [maker = s.markerMaker](std::span<const FleetUnit> units) { return maker()(units); };
    s.workQueue = services.countingQueue();
    // A single marker reads a fresh context on each call.
    s.makeMarker = [markerContext](const Unit& unit) { return MarkerViewModel::fromUnit(unit, markerContext()); };

    auto& v = factory_.view;
    TileLoaderOptions options;
    options.userAgent = "nexolt-fleet/" + services.options().appVersion;
    // Tiles get an image cache of their own in the tile loader's folder, and diskQueue_ is ready
    // because the initializer list has set it.
    v.tileLoader = std::make_shared<TileLoader>(
        *services.httpClient(), std::make_shared<ImageCache>(TileLoader::cacheFolder(services.options().paths)),
        diskQueue_, options);
    auto renderer = services.renderer();
    UserDefaults& defaults = services.userDefaults();
    // Run anew for each context, so a new session id, language or tile provider is picked up
    // without rebuilding the loader. The renderer itself is the one held since construction.
    v.tileContext = [&session, &config, &defaults, &providers, renderer, screenScale] {
        // Read once, so both tile bases below come from the same state.
        const MapProviderState state = providers.state();
        TileUrlContext c;
        c.renderBase = session.gisUrlHelper().url(GisServiceType::render, config);
        // Without a user the id keeps its default value.
        if (const auto user = session.user())
            c.userId = user->id;
        c.sessionId = session.sessionId();
        c.screenScale = screenScale;
        c.osmTileBase = state.tiles.osmTileBase;
        c.googleTileBase = state.tiles.googleTileBase;
        c.googleKey = providers.googleTileKey();
        // English is used until a language has been stored.
        c.language = defaults.string(Localization::languageKey).value_or("en");
        c.serverAddress = config.sdkUrl();
        // The count is 1 when there is no renderer.
        c.rendererCount = renderer ? renderer->rendererCount() : 1;
        return c;
    };
    // The view settings hold plain pointers to the icons and the image scale inside shared_.
    // Handing over shared ownership as well keeps those two alive for as long as the owner is
    // held, even after this object is gone.
    v.owner = shared_;
    v.icons = &shared_->icons;
    v.texts = &services.texts();
    TileMapView::Style style;
    style.baseColor = themeOf(config).base;
    v.style = style;
    v.imageScale = &shared_->imageScale;
    v.iconLoader = TileMapView::iconLoaderOver(services.imageManager(), services.mainQueue());
    ImageCacheHandler& images = services.imageCacheHandler();
    v.clearImageMemory = [&images] { images.clearMemory(); };
    // Takes longitude first and swaps the order, like navigatorCount, so the two agree on the same
    // point. Each action keeps its own copy of the address, because the list of links ends with
    // this call.
    v.navigators = [&navigation](double longitude, double latitude) {
        std::vector<NavigatorAction> actions;
        for (auto& link : navigation.navigationURLs(latitude, longitude))
            actions.push_back({QString::fromStdString(link.title),
                               [url = QString::fromStdString(link.url)] { QDesktopServices::openUrl(QUrl(url)); }});
        return actions;
    };

    // Points at a member of this object, so the map tab's settings are valid only while this
    // object stays alive and in place.
    mapTab_.maps = &factory_;
    mapTab_.texts = &services.texts();
    mapTab_.fleet = services.liveFleet();
    mapTab_.lists = services.monitoredLists();
    mapTab_.mainQueue = services.mainQueue();
    // Compares at the session's current server time, so the answer can depend on when it is asked
    // as well as on the two units.
    mapTab_.markerDiffers = [&session](const Unit& now, const Unit& held) {
        return now.markerDiffers(held, session.serverTime());
    };
    AnalyticsProviderImpl& analytics = services.analytics();
    // The name passed in is ignored: whichever screen reports, the map path is logged.
    mapTab_.logScreen = [&analytics](const std::string&) { analytics.log(AnalyticsPathEvent::path_map); };
    // The same loader as the map view's, so markers on the map and icons in the tab load through
    // one path.
    mapTab_.icons = v.iconLoader;
}

// The callback is stored in mapTab_ before the screen is made from it; a later call overwrites the
// stored one.
MainMapScreen MapsEnvironment::makeMapTab(std::function<void(const Unit&)> openUnitCard)
{
    mapTab_.openUnitCard = std::move(openUnitCard);
    return makeMainMapScreen(mapTab_);
}

MapsEnvironment::~MapsEnvironment() = default;

} // namespace fleet
