#include "Video/Views/VideoModuleConfigurator.hpp"

#include "Commons/Views/NavigationController.hpp"

namespace fleet {
namespace {

class VideoUnitsListRouter final : public VideoUnitsListRouterInput {
public:
    VideoUnitsListRouter(const Localization& texts, std::function<std::shared_ptr<NavigationController>()> navigation)
        : texts_(texts), navigation_(std::move(navigation))
    {
    }
    void openVideoScreen(const VideoUnit& unit, bool) override
    {
        auto navigation = navigation_ ? navigation_() : nullptr;
        if (!navigation)
            return;
        auto screen = std::make_shared<VideoUnitPlaceholderViewController>(texts_, unit.unit->name,
                                                                           unit.enabledChannels().size());
        screen->onClose = [stack = std::weak_ptr<NavigationController>(navigation),
                           shown = std::weak_ptr<ViewController>(screen)] {
            auto current = stack.lock();
            if (current && current->topViewController() == shown.lock())
                current->popViewController(true);
        };
        navigation->pushViewController(std::move(screen), true);
    }

private:
    const Localization& texts_;
    std::function<std::shared_ptr<NavigationController>()> navigation_;
};

} // namespace

VideoModule makeVideoUnitsList(VideoModuleAssembly assembly)
{
    const Localization& texts = *assembly.presenter.texts;
    auto router = std::make_shared<VideoUnitsListRouter>(texts, std::move(assembly.navigation));
    auto presenter = std::make_shared<VideoUnitsListPresenter>(std::move(assembly.interactor), std::move(router),
                                                               std::move(assembly.presenter));
    auto controller = std::make_shared<VideoUnitsListViewController>(texts, std::move(assembly.iconLoader));
    controller->output = presenter;
    presenter->view = controller;
    return {std::move(controller), std::move(presenter)};
}

} // namespace fleet
