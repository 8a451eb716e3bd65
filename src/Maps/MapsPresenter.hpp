#pragma once

#include "Maps/MapsModule.hpp"
#include "Models/User.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace fleet {

// The state and the decisions of the embeddable map: it makes the map when the interactor
// names the map type of the user's layer, hands the host's markers to the strategy, runs the
// follow-my-location states, decides what a long press does, opens the layer sheet and the
// add-geofence screen, shows the grouping alert and reports the map's events to the host.
// Main queue only.
class MapsPresenter final : public MapsViewOutput,
                            public MapsInteractorOutput,
                            public MapsModuleInput,
                            public std::enable_shared_from_this<MapsPresenter> {
public:
    // What the host sets up once, before the view loads.
    struct Setup {
        bool shouldHideControls = false;
        std::optional<float> minZoom;
        std::optional<CameraPosition> initialCameraPosition;
        MapPadding mapPadding;
    };
    using SessionUser = std::function<std::optional<User>()>;
    using MarkerMaker = std::function<MarkerViewModel(const Unit&)>;

    MapsPresenter(Setup setup, SessionUser sessionUser, MarkerMaker makeMarker);

    void setView(std::weak_ptr<MapsViewInput> view) { view_ = std::move(view); }
    void setInteractor(std::shared_ptr<MapsInteractorInput> interactor) { interactor_ = std::move(interactor); }
    void setRouter(std::shared_ptr<MapsRouterInput> router) { router_ = std::move(router); }
    void setModuleOutput(std::weak_ptr<MapsModuleOutput> output) { moduleOutput_ = std::move(output); }

    // MapsModuleInput
    void update(std::vector<MarkerViewModel> viewModels) override;
    void show(const Unit& unit, bool animated) override;
    void fitCamera(const Boundary& boundary, double padding) override;
    void toggleUserLocationTracking() override;
    UserMonitoringState userMonitoringState() const override { return userMonitoringState_; }
    void setUserMonitoringState(UserMonitoringState state) override;
    void setShouldHideControls(bool hide) override { shouldHideControls_ = hide; }
    void setGeofenceForceVisible(bool visible) override { isGeofenceForceVisible_ = visible; }
    void setLongTapAction(LongTapAction action) override { longTapAction_ = action; }
    void setShouldDisableTrafficJams(bool disable) override { shouldDisableTrafficJams_ = disable; }
    void setControlsVisible(bool visible) override;
    void setAddressVisible(bool visible) override;
    void setMapPadding(const MapPadding& padding) override;
    void clearDrawnObjects() override;
    void setLayerSelectionHidden(bool hidden) override;
    bool withStrategy(const std::function<void(MapStrategy&)>& body) override;

    // MapsViewOutput
    void viewIsReady() override;
    void viewWillAppear() override;
    void layerSelectionTapped() override;
    void didLongPress(double longitude, double latitude) override;
    void createGeofence(double longitude, double latitude, double zoom) override;
    void mapWillMoveByGesture() override;
    void mapDidLoad(MapType type) override;
    void userLocationDidLeaveCenter() override;
    void didTapCluster(const std::vector<MarkerViewModel>& models) override;
    void didTapUnit(const MarkerViewModel& model) override;

    // MapsInteractorOutput
    void didChangeMapType(MapType type) override;
    void applyLayer(MapLayerType layer) override;
    void applyTraffic(bool visible) override;
    void applyZoomButtons(bool visible) override;
    void setGroupingEnabled(bool enabled) override;
    void applyUnitIcons(bool visible) override;
    void applyUnitNames(bool visible) override;
    void applyGeofences(bool visible) override;
    void applyDirection(bool visible) override;
    void invalidateTiles() override;
    void showGroupingAlert() override;
    void didUpdateUserLocation(double latitude, double longitude) override;
    void locationAccessDenied() override;
    void didLoadTappedUnit(const std::optional<Unit>& unit) override;

    // The markers the map shows, or will show once it is made.
    const std::vector<MarkerViewModel>& viewModels() const;
    bool shouldHideControls() const { return shouldHideControls_; }
    std::optional<bool> shouldDisableTrafficJams() const { return shouldDisableTrafficJams_; }
    bool shouldShowZoom() const { return shouldShowZoom_; }
    std::optional<Coordinate> lastUserLocation() const { return lastUserLocation_; }
    const Setup& setup() const { return setup_; }

private:
    MapStrategy* strategy() const;
    void checkGroupingWhenShown();

    Setup setup_;
    SessionUser sessionUser_;
    MarkerMaker makeMarker_;
    std::weak_ptr<MapsViewInput> view_;
    std::shared_ptr<MapsInteractorInput> interactor_;
    std::shared_ptr<MapsRouterInput> router_;
    std::weak_ptr<MapsModuleOutput> moduleOutput_;

    std::optional<Coordinate> lastUserLocation_;
    std::optional<bool> shouldDisableTrafficJams_;
    std::vector<MarkerViewModel> viewModels_; // until the map is made
    bool isGeofenceForceVisible_ = false;
    LongTapAction longTapAction_ = LongTapAction::showAlert;
    UserMonitoringState userMonitoringState_ = UserMonitoringState::off;
    bool shouldHideControls_ = false;
    bool shouldShowZoom_ = false;
};

} // namespace fleet
