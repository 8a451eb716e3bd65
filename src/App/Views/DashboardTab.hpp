#pragma once

#include "App/MainTabModule.hpp"
#include "Dashboard/Views/DashboardModuleConfigurator.hpp"

#include <functional>
#include <memory>

namespace fleet {

class AppServices;
class NavigationController;

// The status tab as the main tabs hold it: its screen, and a module that keeps the dashboard's
// presenter as long as the screen is one of the tabs.
struct DashboardTabScreen {
    std::shared_ptr<DashboardViewController> controller;
    std::shared_ptr<TabModuleInput> module;
};

// Builds the status tab over the app's services: the live fleet counted on the counting queue
// with the signed-in user's thresholds and the session's server time; the geofence pictures and
// unit icons through the image cache (the session id goes only to the signed-in server, never
// into a cache key). `navigation` gives the stack the drill-downs are pushed on.
DashboardTabScreen makeDashboardTab(AppServices& services,
                                    std::function<std::shared_ptr<NavigationController>()> navigation,
                                    std::function<void(const Unit&)> openUnit,
                                    std::function<void(const FleetUnit&)> openItemActions, double screenScale);

} // namespace fleet
