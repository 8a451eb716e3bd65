#include "Video/Views/VideoModuleConfigurator.hpp"

#include "Commons/Views/NavigationController.hpp"
#include "Video/Views/PlaybackRequestViewController.hpp"

namespace fleet {
namespace {

class VideoUnitsListRouter final : public VideoUnitsListRouterInput {
public:
    VideoUnitsListRouter(const Localization& texts, std::function<std::shared_ptr<NavigationController>()> navigation,
                         std::function<PlaybackScreenServices()> playback)
        : texts_(texts), navigation_(std::move(navigation)), playback_(std::move(playback))
    {
    }
    void openVideoScreen(const VideoUnit& unit, bool) override
    {
        auto navigation = navigation_ ? navigation_() : nullptr;
        if (!navigation)
            return;
        auto screen = std::make_shared<VideoUnitPlaceholderViewController>(texts_, unit.unit->name,
                                                                           unit.enabledChannels().size());
        screen->onClose = closing(navigation, screen);
        if (playback_)
            screen->onPlayback = [stack = std::weak_ptr<NavigationController>(navigation), playback = playback_, unit] {
                auto current = stack.lock();
                if (!current)
                    return;
                auto request = std::make_shared<PlaybackRequestViewController>(playback(), unit, true);
                request->onClose = closing(current, request);
                current->pushViewController(std::move(request), true);
            };
        navigation->pushViewController(std::move(screen), true);
    }

private:
    // Takes the screen off the stack when it is on top.
    static std::function<void()> closing(const std::shared_ptr<NavigationController>& navigation,
                                         const std::shared_ptr<ViewController>& screen)
    {
        return
            [stack = std::weak_ptr<NavigationController>(navigation), shown = std::weak_ptr<ViewController>(screen)] {
                auto current = stack.lock();
                if (current && current->topViewController() == shown.lock())
                    current->popViewController(true);
            };
    }

    const Localization& texts_;
    std::function<std::shared_ptr<NavigationController>()> navigation_;
    std::function<PlaybackScreenServices()> playback_;
};

} // namespace

VideoModule makeVideoUnitsList(VideoModuleAssembly assembly)
{
    const Localization& texts = *assembly.presenter.texts;
    auto router =
        std::make_shared<VideoUnitsListRouter>(texts, std::move(assembly.navigation), std::move(assembly.playback));
    auto presenter = std::make_shared<VideoUnitsListPresenter>(std::move(assembly.interactor), std::move(router),
                                                               std::move(assembly.presenter));
    auto controller = std::make_shared<VideoUnitsListViewController>(texts, std::move(assembly.iconLoader));
    controller->output = presenter;
    presenter->view = controller;
    return {std::move(controller), std::move(presenter)};
}

} // namespace fleet
