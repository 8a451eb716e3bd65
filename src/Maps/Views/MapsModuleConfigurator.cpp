/*
 * Builds the objects of one map module, wires them to each other and puts the result into a host.
 * The static entry point derives the set-up from the host and creates the view controller; the
 * configuring step then makes presenter, router and interactor and links them. After that the
 * container receives the view controller, and the host's settings are applied to the module last.
 * The router only passes a request on to the app's route, together with the callback that takes
 * the answer.
 */
#include "Maps/Views/MapsModuleConfigurator.hpp"

#include "Maps/MapsPresenter.hpp"

namespace fleet {

void MapsRouter::showMapLayers(MapLayerType current, std::function<void(MapLayerType)> select)
{
    // Calling an empty std::function throws, so the route is tested first; without a route the
    // callback is dropped uncalled.
    if (routes_.showMapLayers)
        routes_.showMapLayers(current, std::move(select));
}

void MapsRouter::showAddGeofence(double latitude, double longitude, double zoom,
                                 std::function<void(std::int64_t, std::int64_t)> created)
{
    // Latitude comes first here, while the view's long-press calls pass longitude first.
    if (routes_.showAddGeofence)
        routes_.showAddGeofence(latitude, longitude, zoom, std::move(created));
}

std::shared_ptr<MapsModuleInput> MapsModuleConfigurator::configure(MapsViewController& view,
                                                                   std::weak_ptr<MapsModuleOutput> moduleOutput,
                                                                   std::optional<float> minZoom,
                                                                   std::optional<CameraPosition> initialCameraPosition,
                                                                   MapPadding mapPadding) const
{
    auto router = std::make_shared<MapsRouter>(factory_.routes);
    MapsPresenter::Setup setup;
    setup.shouldHideControls = shouldHideControls_;
    setup.minZoom = minZoom;
    setup.initialCameraPosition = initialCameraPosition;
    setup.mapPadding = mapPadding;
    auto presenter =
        std::make_shared<MapsPresenter>(setup, factory_.services.sessionUser, factory_.services.makeMarker);
    presenter->setView(view.weakAs<MapsViewInput>());
    presenter->setRouter(router);
    presenter->setModuleOutput(std::move(moduleOutput));
    auto interactor = MapsInteractor::make(factory_.services);
    interactor->setOutput(presenter);
    presenter->setInteractor(interactor);
    // The view controller stores the presenter as a shared pointer, so the module lives on after
    // the returned pointer is gone.
    view.setOutput(presenter);
    return presenter;
}

std::shared_ptr<MapsModuleInput> MapsModuleConfigurator::embed(const MapsModuleFactory& factory, MapsHost host,
                                                               MapsContainer& container,
                                                               std::weak_ptr<MapsModuleOutput> moduleOutput,
                                                               std::optional<CameraPosition> camera)
{
    const MapsPresenter::Setup setup = mapsSetup(host, camera);
    auto view = std::make_shared<MapsViewController>(factory.view);
    // The configurator keeps only a reference to the factory, which is enough because it does not
    // outlive this call.
    MapsModuleConfigurator configurator(factory, setup.shouldHideControls);
    auto module = configurator.configure(*view, std::move(moduleOutput), setup.minZoom, setup.initialCameraPosition,
                                         setup.mapPadding);
    container.addMapsView(view);
    applyHostSettings(host, *module);
    return module;
}

} // namespace fleet
