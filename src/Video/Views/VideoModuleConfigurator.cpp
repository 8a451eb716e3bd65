/*
 * Assembles the video tab's list from a VideoModuleAssembly and routes from a row of it to the
 * unit's video screen and on to the recorded-video request. Control goes down through the router,
 * which pushes screens on the navigation stack it asks for at each opening. Changed settings come
 * back the other way: a pushed screen tells the presenter, and the presenter's reading is handed
 * by the router to the screens still open. The links back are weak, so a popped screen simply
 * stops hearing.
 */
#include "Video/Views/VideoModuleConfigurator.hpp"

#include "Commons/Views/NavigationController.hpp"
#include "Video/Views/PlaybackRequestViewController.hpp"

namespace fleet {
namespace {

class VideoUnitsListRouter final : public VideoUnitsListRouterInput,
                                   public std::enable_shared_from_this<VideoUnitsListRouter> {
public:
    VideoUnitsListRouter(VideoScreenServices services,
                         std::function<std::shared_ptr<NavigationController>()> navigation,
                         std::function<PlaybackScreenServices()> playback)
        : services_(std::move(services)), navigation_(std::move(navigation)), playback_(std::move(playback))
    {
    }
    void openVideoScreen(const VideoUnit& unit, bool isEditSettingsAvailable) override
    {
        // Asked for at each opening, not kept. An empty function or a null stack makes the opening
        // do nothing.
        auto navigation = navigation_ ? navigation_() : nullptr;
        if (!navigation)
            return;
        auto screen = std::make_shared<MainVideoScreenViewController>(services_, unit, isEditSettingsAvailable);
        // The screen owns this callback, so a strong pointer to itself in it would be a cycle that
        // never frees. It pops only while the screen is on top, so a late or second close can't
        // take another screen off the stack.
        screen->onClose = [stack = std::weak_ptr<NavigationController>(navigation),
                           shown = std::weak_ptr<ViewController>(screen)] {
            auto current = stack.lock();
            if (current && current->topViewController() == shown.lock())
                current->popViewController(true);
        };
        if (playback_)
            // The request takes the unit's cameras as the video screen has them now: camera
            // screens may have changed them since the unit was opened.
            screen->openPlayback = [router = weak_from_this(), stack = std::weak_ptr<NavigationController>(navigation),
                                    playback = playback_, shown = std::weak_ptr(screen)] {
                auto self = router.lock();
                auto current = stack.lock();
                auto opener = shown.lock();
                if (!self || !current || !opener)
                    return;
                // playback() runs at each request, so the services are made for that request
                // alone.
                auto request = std::make_shared<PlaybackRequestViewController>(playback(), opener->unit(), true);
                request->onClose = [stack, request = std::weak_ptr<ViewController>(request)] {
                    auto top = stack.lock();
                    if (top && top->topViewController() == request.lock())
                        top->popViewController(true);
                };
                self->request_ = request;
                current->pushViewController(std::move(request), true);
            };
        screen->didChangeVideoSettings = [presenter = presenter] {
            if (auto current = presenter.lock())
                current->didChangeVideoSettings();
        };
        // Kept before the push, which moves `screen` away. Being weak, it lets a closed screen go,
        // and videoSettingsUpdated() then returns early.
        shown_ = screen;
        navigation->pushViewController(std::move(screen), true);
    }
    // The list read the opened unit's settings again.
    void videoSettingsUpdated(const VideoSettings& settings)
    {
        auto screen = shown_.lock();
        if (!screen)
            return;
        // The screen takes the settings first, because the request below is given the unit as the
        // screen then holds it.
        screen->videoSettingsUpdated(settings);
        // The recorded-video request pushed over it hears them too.
        if (auto request = request_.lock())
            request->videoSettingsUpdated(screen->unit());
    }

    std::weak_ptr<VideoUnitsListPresenter> presenter;

private:
    const VideoScreenServices services_;
    std::function<std::shared_ptr<NavigationController>()> navigation_;
    std::function<PlaybackScreenServices()> playback_;
    std::weak_ptr<MainVideoScreenViewController> shown_;
    std::weak_ptr<PlaybackRequestViewController> request_;
};

} // namespace

VideoModule makeVideoUnitsList(VideoModuleAssembly assembly)
{
    // Bound before assembly.presenter is moved from below. The screens may get its plain address,
    // so the texts must outlive the whole module.
    const Localization& texts = *assembly.presenter.texts;
    if (!assembly.screens.texts)
        assembly.screens.texts = &texts;
    if (!assembly.screens.mainQueue)
        assembly.screens.mainQueue = assembly.presenter.mainQueue;
    auto router = std::make_shared<VideoUnitsListRouter>(std::move(assembly.screens), std::move(assembly.navigation),
                                                         std::move(assembly.playback));
    auto presenter = std::make_shared<VideoUnitsListPresenter>(std::move(assembly.interactor), router,
                                                               std::move(assembly.presenter));
    // Set after both exist, as the presenter needs the router to be made. openVideoScreen() copies
    // this pointer into each screen, so it must be in place before the first row is opened.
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
