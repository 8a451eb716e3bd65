#pragma once

#include "Video/Views/FullScreenPlaybackViewController.hpp"
#include "Video/Views/MainVideoScreenViewController.hpp"
#include "Video/Views/VideoUnitsListViewController.hpp"

#include <functional>
#include <memory>

namespace fleet {

class NavigationController;

// What the video tab's list is assembled from.
struct VideoModuleAssembly {
    std::shared_ptr<VideoUnitsListInteractor> interactor;
    VideoUnitsListPresenterDependencies presenter;
    VideoUnitIconLoader iconLoader;
    // The stack a unit's video screen is pushed on.
    std::function<std::shared_ptr<NavigationController>()> navigation;
    // What a unit's recorded video is made with; none: not offered.
    std::function<PlaybackScreenServices()> playback;
    // What the unit's video screens are made with.
    VideoScreenServices screens;
};

struct VideoModule {
    std::shared_ptr<VideoUnitsListViewController> controller;
    std::shared_ptr<VideoUnitsListPresenter> presenter;
};

// The video units list: its screen, presenter and router. The screen holds the presenter; a
// unit opens its video screen on the navigation stack, and the camera screens' writes reach
// the list, whose fresh reading reaches the open video screen.
VideoModule makeVideoUnitsList(VideoModuleAssembly assembly);

} // namespace fleet
