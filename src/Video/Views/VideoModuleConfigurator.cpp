#include "Video/Views/VideoModuleConfigurator.hpp"

#include "Commons/Views/NavigationController.hpp"
#include "Video/Views/PlaybackRequestViewController.hpp"

namespace fleet {
namespace {

class VideoUnitsListRouter final : public VideoUnitsListRouterInput {
public:
    VideoUnitsListRouter(VideoScreenServices services,
                         std::function<std::shared_ptr<NavigationController>()> navigation,
                         std::function<PlaybackScreenServices()> playback)
        : services_(std::move(services)), navigation_(std::move(navigation)), playback_(std::move(playback))
    {
    }
    void openVideoScreen(const VideoUnit& unit, bool isEditSettingsAvailable) override
    {
        auto navigation = navigation_ ? navigation_() : nullptr;
        if (!navigation)
            return;
        auto screen = std::make_shared<MainVideoScreenViewController>(services_, unit, isEditSettingsAvailable);
        screen->onClose = [stack = std::weak_ptr<NavigationController>(navigation),
                           shown = std::weak_ptr<ViewController>(screen)] {
            auto current = stack.lock();
            if (current && current->topViewController() == shown.lock())
                current->popViewController(true);
        };
        if (playback_)
            screen->openPlayback = [stack = std::weak_ptr<NavigationController>(navigation), playback = playback_,
                                    unit] {
                auto current = stack.lock();
                if (!current)
                    return;
                auto request = std::make_shared<PlaybackRequestViewController>(playback(), unit, true);
                request->onClose = [stack, shown = std::weak_ptr<ViewController>(request)] {
                    auto top = stack.lock();
                    if (top && top->topViewController() == shown.lock())
                        top->popViewController(true);
                };
                current->pushViewController(std::move(request), true);
            };
        screen->didChangeVideoSettings = [presenter = presenter] {
            if (auto current = presenter.lock())
                current->didChangeVideoSettings();
        };
        shown_ = screen;
        navigation->pushViewController(std::move(screen), true);
    }
    // The list read the opened unit's settings again.
    void videoSettingsUpdated(const VideoSettings& settings)
    {
        if (auto screen = shown_.lock())
            screen->videoSettingsUpdated(settings);
    }

    std::weak_ptr<VideoUnitsListPresenter> presenter;

private:
    const VideoScreenServices services_;
    std::function<std::shared_ptr<NavigationController>()> navigation_;
    std::function<PlaybackScreenServices()> playback_;
    std::weak_ptr<MainVideoScreenViewController> shown_;
};

} // namespace

VideoModule makeVideoUnitsList(VideoModuleAssembly assembly)
{
    const Localization& texts = *assembly.presenter.texts;
    if (!assembly.screens.texts)
        assembly.screens.texts = &texts;
    if (!assembly.screens.mainQueue)
        assembly.screens.mainQueue = assembly.presenter.mainQueue;
    auto router = std::make_shared<VideoUnitsListRouter>(std::move(assembly.screens), std::move(assembly.navigation),
                                                         std::move(assembly.playback));
    auto presenter = std::make_shared<VideoUnitsListPresenter>(std::move(assembly.interactor), router,
                                                               std::move(assembly.presenter));
    router->presenter = presenter;
    presenter->didUpdateVideoSettings = [weak = std::weak_ptr(router)](const VideoSettings& settings) {
        if (auto current = weak.lock())
            current->videoSettingsUpdated(settings);
    };
    auto controller = std::make_shared<VideoUnitsListViewController>(texts, std::move(assembly.iconLoader));
    controller->output = presenter;
    presenter->view = controller;
    return {std::move(controller), std::move(presenter)};
}

} // namespace fleet
