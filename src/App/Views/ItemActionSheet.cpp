/*
 * Fills the dependency set of an item action sheet from the app's services. Shared objects are
 * handed over once, while features, tabs, the user and similar state become lambdas that ask the
 * services at each call, so an open sheet reads current values.
 */
#include "App/Views/ItemActionSheet.hpp"

#include "App/AppServices.hpp"
#include "Maps/MapProviders.hpp"
#include "Platform/UserDefaults.hpp"
#include "Session/Session.hpp"
#include "Session/TabLists.hpp"
#include "Settings/FeaturesService.hpp"
#include "Settings/NavigationApps.hpp"

#include <algorithm>

namespace fleet {

ItemActionListDependencies itemActionListDependencies(AppServices& services)
{
    // The lambdas copy this pointer, so the services must outlive whatever holds the returned set.
    auto* app = &services;
    ItemActionListDependencies sheet;
    sheet.mainQueue = services.mainQueue();
    sheet.actions = services.sharedActionFactory();
    sheet.storage = services.dataStorage();
    sheet.config = &services.config();
    sheet.features = [app] { return app->features().features(); };
    sheet.tabBarItems = [app] { return app->tabLists().tabBarItems(); };
    sheet.sessionUser = [app] { return app->session().user(); };
    sheet.storedBaseUrl = [app] { return app->userDefaults().string(Session::localBaseUrlKey); };
    sheet.isReportRunning = [app] { return app->isReportRunning(); };
    sheet.isOpenStreetMapAvailable = [app] {
        // Worked out afresh from the providers' state at each call; a list without osm gives
        // false.
        const auto offered = offeredLayers(app->mapProviders().state());
        return std::find(offered.begin(), offered.end(), MapLayerType::osm) != offered.end();
    };
    sheet.isYandexAvailable = [] { return false; };
    sheet.analytics = services.sharedAnalytics();
    sheet.navigationApps = [app](double latitude, double longitude) {
        return app->navigationApps().navigationURLs(latitude, longitude);
    };
    return sheet;
}

} // namespace fleet
