#pragma once

#include "Maps/FakeMapSurface.hpp"
#include "Maps/MapsModule.hpp"
#include "Models/Unit.hpp"

#include <memory>
#include <string>
#include <vector>

namespace fleet::test {

// The map module's view as the presenter sees it: it records what it is told and draws on a
// real strategy over a fake widget once a map was made.
struct FakeMapsView : MapsViewInput {
    std::vector<std::string> calls;
    std::unique_ptr<FakeMapSurface> surface;
    std::unique_ptr<MapStrategy> map;
    MarkerImageScale scale{1};
    bool inWindow = true;
    bool showsControls = true;
    bool zoomVisible = true;
    std::string address;
    std::string look = "none";
    std::function<void()> acceptGrouping;
    std::optional<CameraPosition> madeWithCamera;
    std::optional<std::pair<double, double>> madeWithUserPosition;

    void addControls() override { calls.push_back("addControls"); }
    void createMap(MapType, std::optional<CameraPosition> camera,
                   std::optional<std::pair<double, double>> userMapPosition) override
    {
        calls.push_back("createMap");
        if (map)
            camera = CameraPosition{map->cameraTarget(), map->currentZoom(), map->bearing()};
        map.reset();
        surface = std::make_unique<FakeMapSurface>();
        if (camera)
            surface->position = *camera;
        map = std::make_unique<MapStrategy>(*surface, scale);
        madeWithCamera = camera;
        madeWithUserPosition = userMapPosition;
    }
    MapStrategy* strategy() override { return map.get(); }
    bool isInWindow() const override { return inWindow; }
    void showMyLocationOff() override { look = "off"; }
    void showMyLocationDecentered() override { look = "decentered"; }
    void showMyLocationActive() override { look = "active"; }
    void setMapViewPadding(const MapPadding&) override { calls.push_back("setMapViewPadding"); }
    void setMapPadding(const MapPadding&) override { calls.push_back("setMapPadding"); }
    void setControlsVisible(bool visible) override
    {
        showsControls = visible;
        calls.push_back(visible ? "showControls" : "hideControls");
    }
    bool isShowsControls() const override { return showsControls; }
    void setZoomVisible(bool visible) override { zoomVisible = visible; }
    void setAddressVisible(bool visible) override { calls.push_back(visible ? "showAddress" : "hideAddress"); }
    void setAddressText(const std::string& text) override { address = text; }
    void setLayerSelectionHidden(bool hidden) override { calls.push_back(hidden ? "hideLayers" : "showLayers"); }
    void clearDrawnObjects() override { calls.push_back("clearDrawnObjects"); }
    void invalidateTiles() override { calls.push_back("invalidateTiles"); }
    void showLocationPermissionAlert() override { calls.push_back("permissionAlert"); }
    void showLongTapActions(double, double, bool canCreateGeofence) override
    {
        calls.push_back(canCreateGeofence ? "longTapActions+geofence" : "longTapActions");
    }
    void showNavigatorChoice(double, double) override { calls.push_back("navigatorChoice"); }
    void showGroupingAlert(std::function<void()> accept) override
    {
        calls.push_back("groupingAlert");
        acceptGrouping = std::move(accept);
    }
};

// The interactor as the presenter sees it.
struct FakeMapsInteractor : MapsInteractorInput {
    std::vector<std::string> calls;
    bool right = false;
    bool geofencesOffered = false;
    std::size_t navigators = 0;
    MapLayerType layer = MapLayerType::nexolt;
    std::function<void()> onStart;

    void start() override
    {
        calls.push_back("start");
        if (onStart)
            onStart();
    }
    bool canCreateGeofences() const override { return geofencesOffered; }
    bool hasGeofenceRight() const override { return right; }
    MapLayerType currentMapLayer() const override { return layer; }
    void setMapLayer(MapLayerType chosen) override { calls.push_back("setMapLayer " + std::to_string(int(chosen))); }
    bool checkGrouping(const std::vector<MarkerViewModel>& models) override
    {
        calls.push_back("checkGrouping " + std::to_string(models.size()));
        return true;
    }
    void acceptGrouping() override { calls.push_back("acceptGrouping"); }
    void startLocationUpdates() override { calls.push_back("startLocation"); }
    void stopLocationUpdates() override { calls.push_back("stopLocation"); }
    void loadTappedUnit(std::int64_t id) override { calls.push_back("loadUnit " + std::to_string(id)); }
    std::size_t navigatorCount(double, double) const override { return navigators; }
    void showCreatedGeofence(std::int64_t resource, std::int64_t zone) override
    {
        calls.push_back("showGeofence " + std::to_string(resource) + "/" + std::to_string(zone));
    }
};

struct FakeMapsRouter : MapsRouterInput {
    std::vector<std::string> calls;
    std::function<void(MapLayerType)> select;
    std::function<void(std::int64_t, std::int64_t)> created;
    void showMapLayers(MapLayerType current, std::function<void(MapLayerType)> chosen) override
    {
        calls.push_back("layers " + std::to_string(int(current)));
        select = std::move(chosen);
    }
    void showAddGeofence(double latitude, double longitude, double zoom,
                         std::function<void(std::int64_t, std::int64_t)> done) override
    {
        calls.push_back("addGeofence " + std::to_string(int(latitude)) + "," + std::to_string(int(longitude)) + " z" +
                        std::to_string(int(zoom)));
        created = std::move(done);
    }
};

// A host that hears everything.
struct RecordingHost : MapsModuleOutput {
    std::vector<std::string> events;
    bool takesGeofences = false;
    void didSelect(const Unit& unit) override { events.push_back("select " + std::to_string(unit.id)); }
    void didTapCluster(const std::vector<MarkerViewModel>& models) override
    {
        events.push_back("cluster " + std::to_string(models.size()));
    }
    void mapWillMoveByGesture() override { events.push_back("gesture"); }
    void didCreateMap(MapType type) override { events.push_back("created " + std::to_string(int(type))); }
    void mapDidLoad(MapType type) override { events.push_back("loaded " + std::to_string(int(type))); }
    bool takeCreatedGeofence(std::int64_t, std::int64_t) override
    {
        events.push_back("geofence");
        return takesGeofences;
    }
};

} // namespace fleet::test
