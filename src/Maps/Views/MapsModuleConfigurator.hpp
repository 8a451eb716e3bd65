#pragma once

// First: its header names a member `emit`, which the Qt headers below would define away.
#include "Maps/MapStrategy.hpp"

#include "Maps/MapsHosts.hpp"
#include "Maps/MapsInteractor.hpp"
#include "Maps/Views/MapsContainer.hpp"
#include "Maps/Views/MapsViewController.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace fleet {

// Where the map module leads: the layer sheet (the chosen layer goes to the callback) and the
// add-geofence screen (a created geofence, by resource and zone, goes to the callback). The
// app fills them in; a route that is not set does nothing.
struct MapsRoutes {
    std::function<void(MapLayerType current, std::function<void(MapLayerType)> select)> showMapLayers;
    std::function<void(double latitude, double longitude, double zoom,
                       std::function<void(std::int64_t, std::int64_t)> created)>
        showAddGeofence;
};

// Everything a host needs to make map modules: the app builds it once and hands it to every
// screen that embeds a map.
struct MapsModuleFactory {
    MapsModuleServices services;
    MapsViewDependencies view;
    MapsRoutes routes;
};

class MapsRouter final : public MapsRouterInput {
public:
    explicit MapsRouter(MapsRoutes routes) : routes_(std::move(routes)) {}
    void showMapLayers(MapLayerType current, std::function<void(MapLayerType)> select) override;
    void showAddGeofence(double latitude, double longitude, double zoom,
                         std::function<void(std::int64_t, std::int64_t)> created) override;

private:
    MapsRoutes routes_;
};

// Assembles one map module for a host: router, presenter, interactor and the given view
// controller, wired to each other. Nothing shows until the view loads.
class MapsModuleConfigurator {
public:
    MapsModuleConfigurator(const MapsModuleFactory& factory, bool shouldHideControls)
        : factory_(factory), shouldHideControls_(shouldHideControls)
    {
    }

    // The module's input (the presenter); the host keeps it weakly, the view controller holds
    // the module.
    std::shared_ptr<MapsModuleInput> configure(MapsViewController& view, std::weak_ptr<MapsModuleOutput> moduleOutput,
                                               std::optional<float> minZoom,
                                               std::optional<CameraPosition> initialCameraPosition,
                                               MapPadding mapPadding) const;

    // Embedding as every host does it: a new view controller configured with the host's
    // set-up, placed in the container, and the host's settings applied. The container keeps
    // the view controller; keep the returned input weakly.
    static std::shared_ptr<MapsModuleInput> embed(const MapsModuleFactory& factory, MapsHost host,
                                                  MapsContainer& container,
                                                  std::weak_ptr<MapsModuleOutput> moduleOutput,
                                                  std::optional<CameraPosition> camera = std::nullopt);

private:
    const MapsModuleFactory& factory_;
    bool shouldHideControls_;
};

} // namespace fleet
