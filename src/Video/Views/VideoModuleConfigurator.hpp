#pragma once

#include "Video/Views/FullScreenPlaybackViewController.hpp"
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
};

struct VideoModule {
    std::shared_ptr<VideoUnitsListViewController> controller;
    std::shared_ptr<VideoUnitsListPresenter> presenter;
};

// The video units list: its screen, presenter and router. The screen holds the presenter; a
// unit opens its video screen (a placeholder for now) on the navigation stack.
VideoModule makeVideoUnitsList(VideoModuleAssembly assembly);

} // namespace fleet
