// First: its header names a member `emit`, which the Qt headers below would define away.
#include "Maps/MapStrategy.hpp"

#include "App/Views/VideoTab.hpp"

#include "App/AppServices.hpp"
#include "Maps/Views/TileMapView.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Session/Session.hpp"
#include "Settings/RemoteConfigManager.hpp"

namespace fleet {
namespace {

class VideoTabModule final : public TabModuleInput {
public:
    std::shared_ptr<VideoUnitsListPresenter> presenter;
};

} // namespace

VideoTabScreen makeVideoTab(AppServices& services, std::function<std::shared_ptr<NavigationController>()> navigation)
{
    auto* app = &services;
    VideoModuleAssembly assembly;
    assembly.interactor = services.makeVideoUnitsInteractor();
    assembly.presenter.mainQueue = services.mainQueue();
    assembly.presenter.texts = &services.texts();
    assembly.presenter.analytics = services.sharedAnalytics();
    assembly.presenter.iconAddress = [app](const Unit& unit) {
        if (!unit.imageInfo)
            return std::string();
        return makeIconURLString(*unit.imageInfo, app->config().sdkUrl(), app->session().sessionId(),
                                 app->options().screenScale)
            .value_or(std::string());
    };
    assembly.presenter.camerasSettingsSwitch = [remote = services.remoteConfig()](std::function<void(bool)> done) {
        remote->fetchConfig(
            [done = std::move(done)](const RemoteConfig& config) { done(config.needToShowCamerasVisibilitySettings); });
    };
    auto loader = TileMapView::iconLoaderOver(services.imageManager(), services.mainQueue());
    assembly.iconLoader = [loader](const std::string& url, std::function<void(QImage)> done) {
        loader(url, std::move(done));
    };
    assembly.navigation = std::move(navigation);
    auto made = makeVideoUnitsList(std::move(assembly));
    auto module = std::make_shared<VideoTabModule>();
    module->presenter = made.presenter;
    return {std::move(made.controller), std::move(module), std::move(made.presenter)};
}

} // namespace fleet
