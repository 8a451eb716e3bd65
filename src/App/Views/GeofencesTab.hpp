#pragma once

#include "App/MainTabModule.hpp"
#include "App/Views/GeofenceEditorScreens.hpp"
#include "Geofences/Views/GeofenceListViewController.hpp"

#include <functional>
#include <memory>

namespace fleet {

class AppServices;
class MapsEnvironment;
class NavigationController;
class ViewController;

// The geofences tab as the main tabs hold it: its screen, and a module that keeps the tab's
// presenter alive as long as the screen is one of the tabs.
struct GeofencesTabScreen {
    std::shared_ptr<GeofenceListViewController> controller;
    std::shared_ptr<TabModuleInput> module;
    std::shared_ptr<GeofenceListPresenter> presenter;
};

// Builds the geofences tab over the app's services: the map module of the geofence lists (the
// geofence layer always on), the two lists, the item action sheet over the tab, the geofence and
// group editors, the description pages and, through `rules`, the rule editor of a geofence or a
// group. `navigation` gives the stack the sheet is presented over and the screens are pushed on.
GeofencesTabScreen makeGeofencesTab(AppServices& services, MapsEnvironment& maps,
                                    std::function<std::shared_ptr<NavigationController>()> navigation,
                                    GeofenceRuleWizards rules);

} // namespace fleet
