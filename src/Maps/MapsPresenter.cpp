/*
 * Passes calls between a map view, an interactor, a router and a host, and keeps the follow state,
 * the long-press action and the markers that wait for a map. viewIsReady starts the interactor,
 * whose didChangeMapType call makes the map; the apply calls then go to whatever strategy the view
 * has at that moment. The view and the host are held weakly and locked at each use, so a call that
 * comes after they are gone is dropped. The interactor and the router are shared and may be unset,
 * hence the null tests. Callbacks handed out capture a weak pointer, so an open sheet or alert
 * does not keep the presenter alive.
 */
#include "Maps/MapsPresenter.hpp"

#include "Maps/MapStrategy.hpp"
#include "Models/Geofence.hpp"
#include "Models/Unit.hpp"

#include <spdlog/spdlog.h>

namespace fleet {

std::string_view caseName(UserMonitoringState state)
{
    switch (state) {
    case UserMonitoringState::off:
        return "off";
    case UserMonitoringState::centeredOn:
        return "centeredOn";
    case UserMonitoringState::decenteredOn:
        return "decenteredOn";
    }
    // The switch has no default, so a value outside the enumerators ends here and reads as off.
    return "off";
}

// shouldHideControls_ reads the member setup_, because the parameter has been moved from by then.
// This relies on setup_ being declared before shouldHideControls_ in the class.
MapsPresenter::MapsPresenter(Setup setup, SessionUser sessionUser, MarkerMaker makeMarker)
    : setup_(std::move(setup)), sessionUser_(std::move(sessionUser)), makeMarker_(std::move(makeMarker)),
      shouldHideControls_(setup_.shouldHideControls)
{
}

// The raw pointer outlives the lock taken here, so it holds only while the view and its current
// map do. Ask for it again in each method instead of storing it: createMap puts another map in its
// place.
MapStrategy* MapsPresenter::strategy() const
{
    auto view = view_.lock();
    return view ? view->strategy() : nullptr;
}

// The markers live in one of two places: viewModels_ before there is a map, the map's marker layer
// afterwards. The returned reference should be used at once, since update or a change of map type
// replaces the list behind it.
const std::vector<MarkerViewModel>& MapsPresenter::viewModels() const
{
    auto* map = strategy();
    return map ? map->markers().viewModels() : viewModels_;
}

// Skips the check while the map is off screen; viewWillAppear makes it when the map is shown.
void MapsPresenter::checkGroupingWhenShown()
{
    auto view = view_.lock();
    if (view && view->isInWindow() && interactor_)
        interactor_->checkGrouping(viewModels());
}

// The host's side.

void MapsPresenter::update(std::vector<MarkerViewModel> viewModels)
{
    // The map's marker layer keeps them once it is made: a fleet's markers are not copied.
    if (auto* map = strategy()) {
        viewModels_.clear();
        map->markers().setViewModels(std::move(viewModels));
    } else {
        // They wait here until didChangeMapType hands them to the new map.
        viewModels_ = std::move(viewModels);
    }
    // Comes after the list is stored, because the check reads it back through viewModels().
    checkGroupingWhenShown();
}

void MapsPresenter::show(const Unit& unit, bool animated)
{
    auto view = view_.lock();
    if (!view)
        return;
    // makeMarker_ may be empty, and calling an empty std::function throws. The address below is
    // written even when there is no map to select on.
    if (auto* map = view->strategy(); map && makeMarker_)
        map->markers().selectMarker(makeMarker_(unit), animated);
    // A unit without an address blanks the label, so the address of the unit shown before does not
    // stay.
    view->setAddressText(unit.lastAddress.value_or(""));
}

void MapsPresenter::fitCamera(const Boundary& boundary, double padding)
{
    if (auto* map = strategy())
        map->fitCamera(boundary, padding);
    // The camera no longer follows the user, so the next position must not pull it back.
    if (userMonitoringState_ == UserMonitoringState::centeredOn) {
        setUserMonitoringState(UserMonitoringState::decenteredOn);
        if (auto view = view_.lock())
            view->showMyLocationDecentered();
    }
}

// Stores and logs the state, nothing more. The my-location button, the location updates and the
// map's position are changed by the callers, so a new transition has to handle those itself.
void MapsPresenter::setUserMonitoringState(UserMonitoringState state)
{
    userMonitoringState_ = state;
    spdlog::debug("MapsPresenter userMonitoringState={}", caseName(state));
}

void MapsPresenter::toggleUserLocationTracking()
{
    // A tap leads from off to centeredOn (through didUpdateUserLocation), from centeredOn to off,
    // and from decenteredOn back to centeredOn.
    switch (userMonitoringState_) {
    case UserMonitoringState::off:
        // The state moves on with the first position.
        if (interactor_)
            interactor_->startLocationUpdates();
        break;
    case UserMonitoringState::decenteredOn:
        // The camera is not moved here; it follows from the next position, which
        // didUpdateUserLocation passes on with following turned on.
        setUserMonitoringState(UserMonitoringState::centeredOn);
        if (auto view = view_.lock())
            view->showMyLocationActive();
        if (interactor_)
            interactor_->startLocationUpdates();
        break;
    case UserMonitoringState::centeredOn:
        // Updates stop before the state becomes off: a position that arrives in the off state is
        // taken as the first one and turns following on again.
        if (interactor_)
            interactor_->stopLocationUpdates();
        setUserMonitoringState(UserMonitoringState::off);
        lastUserLocation_.reset();
        if (auto* map = strategy())
            map->updateUserLocation(std::nullopt, false);
        if (auto view = view_.lock())
            view->showMyLocationOff();
        break;
    }
}

void MapsPresenter::setControlsVisible(bool visible)
{
    if (auto view = view_.lock())
        view->setControlsVisible(visible);
}

void MapsPresenter::setAddressVisible(bool visible)
{
    if (auto view = view_.lock())
        view->setAddressVisible(visible);
}

void MapsPresenter::setMapPadding(const MapPadding& padding)
{
    if (auto view = view_.lock())
        view->setMapPadding(padding);
}

void MapsPresenter::clearDrawnObjects()
{
    if (auto view = view_.lock())
        view->clearDrawnObjects();
}

void MapsPresenter::setLayerSelectionHidden(bool hidden)
{
    if (auto view = view_.lock())
        view->setLayerSelectionHidden(hidden);
}

bool MapsPresenter::withStrategy(const std::function<void(MapStrategy&)>& body)
{
    auto* map = strategy();
    // An empty body counts as not run, since calling it would throw.
    if (!map || !body)
        return false;
    body(*map);
    return true;
}

// The view's side.

void MapsPresenter::viewIsReady()
{
    auto view = view_.lock();
    if (!view)
        return;
    // The controls are added before start(), which may already make the map and apply settings to
    // the view. The padding and the visibility come after it, when such a map exists.
    view->addControls();
    // With stored settings this makes the map (didChangeMapType) before it returns.
    if (interactor_)
        interactor_->start();
    view->showMyLocationOff();
    view->setMapViewPadding(setup_.mapPadding);
    // Reads the member and not setup_, so a setShouldHideControls call made after construction
    // still counts.
    view->setControlsVisible(!shouldHideControls_);
}

void MapsPresenter::viewWillAppear()
{
    if (interactor_)
        interactor_->checkGrouping(viewModels());
}

void MapsPresenter::layerSelectionTapped()
{
    if (!router_ || !interactor_)
        return;
    // The sheet can outlive this object, so the choice is dropped when the presenter is gone.
    // weak_from_this works only while a shared_ptr owns the presenter; otherwise the pointer is
    // empty and the choice does nothing.
    router_->showMapLayers(interactor_->currentMapLayer(), [weak = weak_from_this()](MapLayerType layer) {
        if (auto self = weak.lock(); self && self->interactor_)
            self->interactor_->setMapLayer(layer);
    });
}

void MapsPresenter::didLongPress(double longitude, double latitude)
{
    if (longTapAction_ == LongTapAction::none || !interactor_)
        return;
    const bool right = interactor_->hasGeofenceRight();
    // Without a map the zoom is passed on as 0.
    const double zoom = [this] {
        auto* map = strategy();
        return map ? double(map->currentZoom()) : 0.0;
    }();
    // This action goes straight to the add-geofence screen, without asking for navigators. A user
    // without the right gets no reaction.
    if (longTapAction_ == LongTapAction::createGeofence) {
        if (right)
            createGeofence(longitude, latitude, zoom);
        return;
    }
    // For showAlert the right and the navigators decide together. With the right and 2 navigators
    // the sheet opens; with 2 navigators alone, the navigator choice; with the right alone, the
    // add-geofence screen; with neither, nothing happens.
    const bool navigators = interactor_->navigatorCount(longitude, latitude) > 0;
    auto view = view_.lock();
    if (right && navigators) {
        if (view)
            view->showLongTapActions(longitude, latitude, interactor_->canCreateGeofences());
    } else if (navigators) {
        if (view)
            view->showNavigatorChoice(longitude, latitude);
    } else if (right) {
        createGeofence(longitude, latitude, zoom);
    }
}

void MapsPresenter::createGeofence(double longitude, double latitude, double zoom)
{
    if (!router_)
        return;
    // The router takes latitude first while this method takes longitude first. Both are doubles,
    // so the compiler would not notice a swap.
    router_->showAddGeofence(latitude, longitude, zoom,
                             [weak = weak_from_this()](std::int64_t resourceId, std::int64_t zoneId) {
                                 auto self = weak.lock();
                                 if (!self)
                                     return;
                                 // The host is asked first. The interactor shows the geofence when
                                 // there is no host or it answers false.
                                 auto host = self->moduleOutput_.lock();
                                 if (host && host->takeCreatedGeofence(resourceId, zoneId))
                                     return;
                                 if (self->interactor_)
                                     self->interactor_->showCreatedGeofence(resourceId, zoneId);
                             });
}

void MapsPresenter::mapWillMoveByGesture()
{
    if (auto host = moduleOutput_.lock())
        host->mapWillMoveByGesture();
}

void MapsPresenter::mapDidLoad(MapType type)
{
    if (auto host = moduleOutput_.lock())
        host->mapDidLoad(type);
}

void MapsPresenter::userLocationDidLeaveCenter()
{
    // Only centeredOn becomes decenteredOn; off stays off. Later positions still reach the map,
    // but with following turned off.
    if (userMonitoringState_ == UserMonitoringState::centeredOn)
        setUserMonitoringState(UserMonitoringState::decenteredOn);
    if (auto view = view_.lock())
        view->showMyLocationDecentered();
}

void MapsPresenter::didTapCluster(const std::vector<MarkerViewModel>& models)
{
    if (auto host = moduleOutput_.lock())
        host->didTapCluster(models);
    shouldHideControls_ = true;
    setControlsVisible(false);
}

void MapsPresenter::didTapUnit(const MarkerViewModel& model)
{
    // Only the id goes on. The unit is read from the store and comes back through
    // didLoadTappedUnit, so the host receives a stored unit and not the marker's data.
    if (interactor_)
        interactor_->loadTappedUnit(model.id);
}

// The interactor's side.

void MapsPresenter::didChangeMapType(MapType type)
{
    if (auto view = view_.lock()) {
        // Stays empty when no session function is set or when it returns no user.
        std::optional<std::pair<double, double>> stored;
        if (sessionUser_)
            if (auto user = sessionUser_())
                stored = user->umspValues();
        // The markers of the map this one replaces, as they were last drawn.
        if (auto* old = view->strategy())
            viewModels_ = old->markers().viewModels();
        // The old markers are copied before this call, because it replaces the strategy they
        // belong to. The pointer to the old strategy must not be used after it, so the new one is
        // fetched below.
        view->createMap(type, setup_.initialCameraPosition, stored);
        if (auto* map = view->strategy()) {
            map->setMinLimitZoom(setup_.minZoom);
            // On the first map these are the markers update() kept; on a later one, the copy from
            // the old map. If the view has no strategy after createMap, they stay in viewModels_
            // for the next attempt.
            map->markers().setViewModels(std::move(viewModels_));
            viewModels_.clear();
        }
    }
    // The host hears of the map after its markers and zoom limit are set, so it can work with the
    // strategy inside didCreateMap.
    if (auto host = moduleOutput_.lock())
        host->didCreateMap(type);
}

void MapsPresenter::applyLayer(MapLayerType layer)
{
    if (auto* map = strategy())
        map->applyLayer(layer);
}

void MapsPresenter::applyTraffic(bool visible)
{
    // Tests whether a value is present, not what it is: after setShouldDisableTrafficJams(false)
    // the user's setting is ignored too.
    if (shouldDisableTrafficJams_)
        return;
    if (auto* map = strategy())
        map->setTrafficVisible(visible);
}

void MapsPresenter::applyZoomButtons(bool visible)
{
    shouldShowZoom_ = visible;
    if (auto view = view_.lock())
        view->setZoomVisible(visible);
}

void MapsPresenter::setGroupingEnabled(bool enabled)
{
    if (auto* map = strategy())
        map->markers().setGroupingEnabled(enabled);
    checkGroupingWhenShown();
}

void MapsPresenter::applyUnitIcons(bool visible)
{
    if (auto* map = strategy())
        map->markers().setIconsVisible(visible);
}

void MapsPresenter::applyUnitNames(bool visible)
{
    if (auto* map = strategy())
        map->markers().setTitlesVisible(visible);
}

void MapsPresenter::applyGeofences(bool visible)
{
    // The force flag is read here alone, so a change to it shows with the next applyGeofences
    // call.
    if (auto* map = strategy())
        map->setGeofencesVisible(visible || isGeofenceForceVisible_);
}

void MapsPresenter::applyDirection(bool visible)
{
    if (auto* map = strategy())
        map->markers().setDirectionVisible(visible);
}

void MapsPresenter::invalidateTiles()
{
    if (auto view = view_.lock())
        view->invalidateTiles();
}

void MapsPresenter::showGroupingAlert()
{
    auto view = view_.lock();
    if (!view)
        return;
    // This closes the loop that checkGrouping opens: the alert's button leads back to the
    // interactor through acceptGrouping.
    view->showGroupingAlert([weak = weak_from_this()] {
        if (auto self = weak.lock(); self && self->interactor_)
            self->interactor_->acceptGrouping();
    });
}

void MapsPresenter::didUpdateUserLocation(double latitude, double longitude)
{
    // The first position after off starts following. The state changes before the map is updated,
    // so this same position already centres the camera. In decenteredOn the state stays, and the
    // position is passed with false.
    if (userMonitoringState_ == UserMonitoringState::off) {
        setUserMonitoringState(UserMonitoringState::centeredOn);
        if (auto view = view_.lock())
            view->showMyLocationActive();
    }
    lastUserLocation_ = Coordinate{latitude, longitude};
    if (auto* map = strategy())
        map->updateUserLocation(lastUserLocation_, userMonitoringState_ == UserMonitoringState::centeredOn);
}

void MapsPresenter::locationAccessDenied()
{
    // With the state off, the next tap on the button calls startLocationUpdates again.
    setUserMonitoringState(UserMonitoringState::off);
    if (auto* map = strategy())
        map->updateUserLocation(std::nullopt, false);
    if (auto view = view_.lock()) {
        view->showLocationPermissionAlert();
        view->showMyLocationOff();
    }
}

void MapsPresenter::didLoadTappedUnit(const std::optional<Unit>& unit)
{
    // The unit may have left the store between the click and the read; the host is then not told.
    if (!unit)
        return;
    if (auto host = moduleOutput_.lock())
        host->didSelect(*unit);
}

} // namespace fleet
