#pragma once

#include "App/MainTabModule.hpp"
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
// geofence layer always on), the two lists, the item action sheet over the tab and the geofence
// editor (create, edit, copy). The group editor and the description screen are not part of the
// app yet: their routes stay unset, so their entries are not offered. `navigation` gives the
// stack the sheet is presented over and the editor is pushed on.
GeofencesTabScreen makeGeofencesTab(AppServices& services, MapsEnvironment& maps,
                                    std::function<std::shared_ptr<NavigationController>()> navigation);

} // namespace fleet
