/*
 * Wires the dashboard to the app's services and returns its screen together with a module that
 * owns the presenter. User, session and configuration values go in as closures that read them when
 * asked, so they stay current; these closures keep the address of the services, which must outlive
 * the tab.
 */
#include "App/Views/DashboardTab.hpp"

#include "App/AppServices.hpp"
#include "Maps/Views/TileMapView.hpp"
#include "Models/Item.hpp"
#include "Network/GisUrlHelper.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/SerialQueue.hpp"
#include "Session/Session.hpp"

namespace fleet {

namespace {

// Holds the presenter strongly; whoever keeps the module keeps the presenter alive.
struct DashboardTabModule final : TabModuleInput {
    std::shared_ptr<DashboardPresenter> presenter;
};

} // namespace

DashboardTabScreen makeDashboardTab(AppServices& services,
                                    std::function<std::shared_ptr<NavigationController>()> navigation,
                                    std::function<void(const Unit&)> openUnit,
                                    std::function<void(const FleetUnit&)> openItemActions, double screenScale)
{
    auto* app = &services;
    DashboardScreensDependencies d;
    d.counting.fleet = services.liveFleet();
    d.counting.mainQueue = services.mainQueue();
    d.counting.countingQueue = services.countingQueue();
    d.counting.thresholds = [app] { return DashboardThresholds::of(app->session().user()); };
    d.counting.serverTime = [app] { return app->session().serverTime(); };
    d.analytics = services.sharedAnalytics();
    // A throwaway geofence carries the image path, so the address comes from the same rule as for
    // real geofences.
    d.images.geofenceAddress = [app](const std::string& imagePath) -> std::optional<std::string> {
        Geofence geofence("", 0, 0);
        geofence.imagePath = imagePath;
        return geofence.imageURLString(app->config().sdkUrl(), app->session().sessionId());
    };
    d.images.unitIconAddress = [app, screenScale](const Unit& unit) -> std::optional<std::string> {
        // Without image information there is no address to build, and the caller gets an empty
        // answer.
        if (!unit.imageInfo)
            return std::nullopt;
        return makeIconURLString(*unit.imageInfo, app->config().sdkUrl(), app->session().sessionId(), screenScale);
    };
    // The closure below holds its own copy of the loader, so pictures can load after this function
    // returns.
    auto loader = TileMapView::iconLoaderOver(services.imageManager(), services.mainQueue());
    d.images.load = [loader](const std::string& url, std::function<void(QImage)> done) {
        loader(url, std::move(done));
    };
    d.navigation = std::move(navigation);
    d.openUnit = std::move(openUnit);
    d.openItemActions = std::move(openItemActions);
    auto dashboard = assembleDashboard(std::move(d), services.texts());
    auto module = std::make_shared<DashboardTabModule>();
    module->presenter = dashboard.presenter;
    return {dashboard.controller, module};
}

} // namespace fleet
