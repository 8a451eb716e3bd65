#pragma once

#include "App/MainTabModule.hpp"
#include "Video/Views/VideoModuleConfigurator.hpp"

#include <functional>
#include <memory>

namespace fleet {

class AppServices;
class MapsEnvironment;
class NavigationController;

// The video tab as the main tabs hold it: the units list, and a module that keeps its
// presenter alive as long as the screen is one of the tabs.
struct VideoTabScreen {
    std::shared_ptr<VideoUnitsListViewController> controller;
    std::shared_ptr<TabModuleInput> module;
    std::shared_ptr<VideoUnitsListPresenter> presenter;
};

// Builds the video tab over the app's services: the live fleet's units with cameras, their
// icons, the remote switch of the camera settings, the unit's map over `maps`' module; a unit
// opens on `navigation`'s stack.
VideoTabScreen makeVideoTab(AppServices& services, const MapsEnvironment& maps,
                            std::function<std::shared_ptr<NavigationController>()> navigation);

} // namespace fleet
