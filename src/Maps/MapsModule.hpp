#pragma once

#include "Maps/MapCamera.hpp"
#include "Maps/MapTypes.hpp"
#include "Maps/MarkerViewModel.hpp"
#include "Models/MapLayerType.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

class MapStrategy;
class Unit;
struct Boundary;

// The embeddable map: every map the user sees is one module of a view (the map widget and its
// controls), a presenter (the module's state and decisions), an interactor (the user's map
// settings, the store, the position, the geofence layer) and a router. A host screen places
// the view in its layout, drives the module through `MapsModuleInput` and hears from it
// through `MapsModuleOutput`. Everything here runs on the main queue.

// Follow-my-location: off, the camera following the user, or the position shown while the
// camera no longer follows it.
enum class UserMonitoringState {
    off,
    centeredOn,
    decenteredOn
};
std::string_view caseName(UserMonitoringState state);

// What a long press on the map does.
enum class LongTapAction {
    none,
    showAlert,
    createGeofence
};

// What a host hears. Every event has an empty default, so a host overrides only what it
// needs.
class MapsModuleOutput {
public:
    virtual ~MapsModuleOutput() = default;
    // A unit marker was clicked and the unit is still stored.
    virtual void didSelect(const Unit& /*unit*/) {}
    // A cluster was clicked; the module has already hidden its controls.
    virtual void didTapCluster(const std::vector<MarkerViewModel>& /*models*/) {}
    virtual void mapWillMoveByGesture() {}
    // A new map view of the type was just made (at start and after a change of map type).
    virtual void didCreateMap(MapType /*type*/) {}
    virtual void mapDidLoad(MapType /*type*/) {}
    // A geofence (resource, zone) created from the map's long press; a host that takes it
    // answers true, otherwise the module shows it on the map.
    virtual bool takeCreatedGeofence(std::int64_t /*resourceId*/, std::int64_t /*zoneId*/) { return false; }
};

// How a host drives its map. Calls that need the map view or its strategy do nothing while
// there is none (before the view loaded, or after it went).
class MapsModuleInput {
public:
    virtual ~MapsModuleInput() = default;

    // Replaces the unit markers.
    virtual void update(std::vector<MarkerViewModel> viewModels) = 0;
    // Selects the unit's marker and writes its address into the address label.
    virtual void show(const Unit& unit, bool animated) = 0;
    virtual void fitCamera(const Boundary& boundary, double padding) = 0;
    // The my-location button's action.
    virtual void toggleUserLocationTracking() = 0;
    virtual UserMonitoringState userMonitoringState() const = 0;
    virtual void setUserMonitoringState(UserMonitoringState state) = 0;
    // Read when the view loads; afterwards only `setControlsVisible` moves the controls.
    virtual void setShouldHideControls(bool hide) = 0;
    // Shows the geofence layer whatever the user's setting says.
    virtual void setGeofenceForceVisible(bool visible) = 0;
    virtual void setLongTapAction(LongTapAction action) = 0;
    // Once set (to any value) the user's traffic setting is no longer applied to this map.
    virtual void setShouldDisableTrafficJams(bool disable) = 0;

    // The view's side, forwarded.
    virtual void setControlsVisible(bool visible) = 0;
    virtual void setAddressVisible(bool visible) = 0;
    virtual void setMapPadding(const MapPadding& padding) = 0;
    virtual void clearDrawnObjects() = 0;
    virtual void setLayerSelectionHidden(bool hidden) = 0;
    // Runs `body` with the map's strategy (tracks, pins, camera, markers), when there is one.
    // True when it ran.
    virtual bool withStrategy(const std::function<void(MapStrategy&)>& body) = 0;
};

// Presenter to view.
class MapsViewInput {
public:
    virtual ~MapsViewInput() = default;
    virtual void addControls() = 0;
    // A new map view of the type, its camera kept from the map it replaces, else the given
    // one, else the user's stored map position (latitude, longitude).
    virtual void createMap(MapType type, std::optional<CameraPosition> camera,
                           std::optional<std::pair<double, double>> userMapPosition) = 0;
    virtual MapStrategy* strategy() = 0;
    virtual bool isInWindow() const = 0;
    virtual void showMyLocationOff() = 0;
    virtual void showMyLocationDecentered() = 0;
    virtual void showMyLocationActive() = 0;
    virtual void setMapViewPadding(const MapPadding& padding) = 0;
    virtual void setMapPadding(const MapPadding& padding) = 0;
    virtual void setControlsVisible(bool visible) = 0;
    virtual bool isShowsControls() const = 0;
    // The user's zoom-buttons setting; the buttons show only with the controls.
    virtual void setZoomVisible(bool visible) = 0;
    virtual void setAddressVisible(bool visible) = 0;
    virtual void setAddressText(const std::string& text) = 0;
    virtual void setLayerSelectionHidden(bool hidden) = 0;
    virtual void clearDrawnObjects() = 0;
    virtual void invalidateTiles() = 0;
    virtual void showLocationPermissionAlert() = 0;
    // The long-press sheet: create a geofence (when allowed) and navigate (when a navigator
    // exists) at the place.
    virtual void showLongTapActions(double longitude, double latitude, bool canCreateGeofence) = 0;
    virtual void showNavigatorChoice(double longitude, double latitude) = 0;
    // The one-button alert "GROUPING_WILL_BE_TURNED_ON"; its button calls `accept`.
    virtual void showGroupingAlert(std::function<void()> accept) = 0;
};

// View to presenter.
class MapsViewOutput {
public:
    virtual ~MapsViewOutput() = default;
    virtual void viewIsReady() = 0;
    // The map came on screen: the grouping rule is checked again.
    virtual void viewWillAppear() = 0;
    virtual void layerSelectionTapped() = 0;
    virtual void toggleUserLocationTracking() = 0;
    virtual void didLongPress(double longitude, double latitude) = 0;
    virtual void createGeofence(double longitude, double latitude, double zoom) = 0;
    // The strategy's events the presenter decides on.
    virtual void mapWillMoveByGesture() = 0;
    virtual void mapDidLoad(MapType type) = 0;
    virtual void userLocationDidLeaveCenter() = 0;
    virtual void didTapCluster(const std::vector<MarkerViewModel>& models) = 0;
    virtual void didTapUnit(const MarkerViewModel& model) = 0;
};

// Interactor to presenter; every call arrives on the main queue.
class MapsInteractorOutput {
public:
    virtual ~MapsInteractorOutput() = default;
    virtual void didChangeMapType(MapType type) = 0;
    virtual void applyLayer(MapLayerType layer) = 0;
    virtual void applyTraffic(bool visible) = 0;
    virtual void applyZoomButtons(bool visible) = 0;
    virtual void setGroupingEnabled(bool enabled) = 0;
    virtual void applyUnitIcons(bool visible) = 0;
    virtual void applyUnitNames(bool visible) = 0;
    virtual void applyGeofences(bool visible) = 0;
    virtual void applyDirection(bool visible) = 0;
    virtual void invalidateTiles() = 0;
    virtual void showGroupingAlert() = 0;
    virtual void didUpdateUserLocation(double latitude, double longitude) = 0;
    // Access to the position was refused; the follow state is already off.
    virtual void locationAccessDenied() = 0;
    // A clicked unit read from the store; none when it is no longer stored.
    virtual void didLoadTappedUnit(const std::optional<Unit>& unit) = 0;
};

// Presenter to interactor.
class MapsInteractorInput {
public:
    virtual ~MapsInteractorInput() = default;
    virtual void start() = 0;
    virtual bool canCreateGeofences() const = 0;
    // The signed-in user may create geofences in the account's resource.
    virtual bool hasGeofenceRight() const = 0;
    // The layer the map draws for the settings last applied; the platform's tiles without any.
    virtual MapLayerType currentMapLayer() const = 0;
    virtual void setMapLayer(MapLayerType layer) = 0;
    // False when the grouping alert is due (it was shown).
    virtual bool checkGrouping(const std::vector<MarkerViewModel>& viewModels) = 0;
    virtual void acceptGrouping() = 0;
    virtual void startLocationUpdates() = 0;
    virtual void stopLocationUpdates() = 0;
    virtual void loadTappedUnit(std::int64_t id) = 0;
    // How many navigator apps can show a route to the place.
    virtual std::size_t navigatorCount(double longitude, double latitude) const = 0;
    // Makes the geofence visible for the user (when it is not) and the layer rebuilt.
    virtual void showCreatedGeofence(std::int64_t resourceId, std::int64_t zoneId) = 0;
};

// Presenter to router.
class MapsRouterInput {
public:
    virtual ~MapsRouterInput() = default;
    // The layer sheet; the chosen layer goes to `select`.
    virtual void showMapLayers(MapLayerType current, std::function<void(MapLayerType)> select) = 0;
    // The add-geofence screen at the place; a created geofence (resource, zone) goes to
    // `created`.
    virtual void showAddGeofence(double latitude, double longitude, double zoom,
                                 std::function<void(std::int64_t, std::int64_t)> created) = 0;
};

} // namespace fleet
