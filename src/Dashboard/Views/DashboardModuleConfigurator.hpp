#pragma once

#include "Dashboard/DashboardInteractor.hpp"
#include "Dashboard/DashboardPresenter.hpp"
#include "Dashboard/Views/DashboardViewController.hpp"

#include <functional>
#include <memory>

namespace fleet {

class AnalyticsProvider;
class Localization;
class NavigationController;

// What the dashboard's screens are made with, given by the composition root.
struct DashboardScreensDependencies {
    // The live fleet, the main and counting queues, the thresholds and the server time.
    DashboardInteractorDependencies counting;
    std::shared_ptr<AnalyticsProvider> analytics;
    DashboardImages images;
    // The app's one navigation stack, which the units list and the breakdown are pushed on.
    std::function<std::shared_ptr<NavigationController>()> navigation;
    // The unit's card, and its item actions over the screen on top.
    std::function<void(const Unit&)> openUnit;
    std::function<void(const FleetUnit&)> openItemActions;
};

struct DashboardModule {
    std::shared_ptr<DashboardViewController> controller;
    std::shared_ptr<DashboardPresenter> presenter;
};

// The status tab, wired: its presenter, the interactor over the live fleet and the router that
// pushes the category units list and the geofences breakdown. `texts` outlives the screens.
DashboardModule assembleDashboard(DashboardScreensDependencies dependencies, const Localization& texts);

} // namespace fleet
