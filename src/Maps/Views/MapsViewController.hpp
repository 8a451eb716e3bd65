#pragma once

// First: its header names a member `emit`, which the Qt headers below would define away.
#include "Maps/MapStrategy.hpp"

#include "Commons/Views/ViewController.hpp"
#include "Maps/MapsModule.hpp"
#include "Maps/Views/TileMapView.hpp"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QWidget;
class QVariantAnimation;

namespace fleet {

class IconFontProvider;
class Localization;
class MarkerImageScale;
class OutlinedLabel;

// A navigator that can show a route to a place.
struct NavigatorAction {
    QString title;
    std::function<void()> open;
};

// What every map view needs of the app: where tiles and icons come from, the icon font, the
// colours and the process-wide marker scale.
struct MapsViewDependencies {
    std::shared_ptr<TileLoader> tileLoader;
    TileMapView::ContextProvider tileContext;
    const IconFontProvider* icons = nullptr;
    const Localization* texts = nullptr; // outlives the view
    TileMapView::Style style;
    MarkerImageScale* imageScale = nullptr;
    TileMapView::IconLoader iconLoader;
    // Frees the image cache's memory when a map leaves the screen.
    std::function<void()> clearImageMemory;
    // The navigation apps for a place (longitude, latitude), in the order they are offered.
    std::function<std::vector<NavigatorAction>(double, double)> navigators;
    // Opens the desktop's settings for location access; none hides the alert's button.
    std::function<void()> openLocationSettings;
    // Keeps what `icons` and `imageScale` point to alive while a map lives: a screen may
    // outlive the one that built these parts.
    std::shared_ptr<const void> owner;
};

// The view of the embeddable map: it owns the map widget and its strategy, lays the map
// controls over the map (layer button, compass, my-location button, zoom buttons, address
// label, scale ruler), turns their clicks into calls of its presenter or of the strategy,
// hears the strategy's events and shows the module's alerts and sheets. Main queue only.
//
// Keyboard: the controls are buttons in Tab order with accessible names; the map itself takes
// arrows, + and −, and a right click (the long press).
class MapsViewController final : public ViewController, public MapsViewInput, public MapStrategyDelegate {
public:
    static constexpr int controlSize = 45;
    static constexpr int controlMargin = 16;
    static constexpr int controlBorder = 12;
    static constexpr int addressOffset = 35;
    static constexpr int compassFadeMs = 2000;

    explicit MapsViewController(MapsViewDependencies dependencies);
    ~MapsViewController() override;

    void setOutput(std::shared_ptr<MapsViewOutput> output) { output_ = std::move(output); }
    const std::shared_ptr<MapsViewOutput>& output() const { return output_; }

    // MapsViewInput
    void addControls() override;
    void createMap(MapType type, std::optional<CameraPosition> camera,
                   std::optional<std::pair<double, double>> userMapPosition) override;
    MapStrategy* strategy() override { return strategy_.get(); }
    bool isInWindow() const override;
    void showMyLocationOff() override;
    void showMyLocationDecentered() override;
    void showMyLocationActive() override;
    void setMapViewPadding(const MapPadding& padding) override;
    void setMapPadding(const MapPadding& padding) override;
    void setControlsVisible(bool visible) override;
    bool isShowsControls() const override { return isShowsControls_; }
    void setZoomVisible(bool visible) override;
    void setAddressVisible(bool visible) override;
    void setAddressText(const std::string& text) override;
    void setLayerSelectionHidden(bool hidden) override;
    void clearDrawnObjects() override;
    void invalidateTiles() override;
    void showLocationPermissionAlert() override;
    void showLongTapActions(double longitude, double latitude, bool canCreateGeofence) override;
    void showNavigatorChoice(double longitude, double latitude) override;
    void showGroupingAlert(std::function<void()> accept) override;

    // MapStrategyDelegate
    void mapWillMoveByGesture() override;
    void userLocationDidLeaveCenter() override;
    void zoomLimitsDidChange(bool canZoomIn, bool canZoomOut) override;
    void bearingDidChange(double bearing) override;
    void didLongPress(const Coordinate& place) override;
    void mapDidLoad(MapType type) override;
    void didTapCluster(const std::vector<MarkerViewModel>& models) override;
    void didTapUnit(const MarkerViewModel& model) override;

    void viewWillAppear() override;
    void viewDidDisappear() override;

    // For the host and the tests.
    TileMapView* mapView() const { return mapView_; }
    QAbstractButton* layerSelectionButton() const { return layerButton_; }
    QAbstractButton* compassButton() const { return compassButton_; }
    QAbstractButton* myLocationButton() const { return myLocationButton_; }
    QAbstractButton* zoomInButton() const { return zoomInButton_; }
    QAbstractButton* zoomOutButton() const { return zoomOutButton_; }
    QWidget* zoomButtonsView() const { return zoomButtons_; }
    OutlinedLabel* addressLabel() const { return addressLabel_; }
    bool isZoomVisible() const { return isZoomVisible_; }
    // How far the map reaches beyond the view's top and bottom edges.
    int mapTopOffset() const { return mapTopOffset_; }
    int mapBottomOffset() const { return mapBottomOffset_; }
    enum class LocationLook {
        off,
        decentered,
        active
    };
    LocationLook locationLook() const { return locationLook_; }
    // The sheet or alert shown last, for the tests.
    std::shared_ptr<ViewController> shownSheet() const { return shownSheet_.lock(); }
    // The compass' transparency (0 while the map points north).
    double compassOpacity() const { return compassOpacity_; }

    void layOut();

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void compassTapped();
    void rotateCompass(double bearing);
    void presentSheet(QStringList titles, std::vector<std::function<void()>> actions, const QString& message);
    void updateLocationButton();

    MapsViewDependencies dependencies_;
    std::shared_ptr<MapsViewOutput> output_;
    std::unique_ptr<MapStrategy> strategy_;
    QPointer<TileMapView> mapView_;
    QAbstractButton* layerButton_ = nullptr;
    QAbstractButton* compassButton_ = nullptr;
    QAbstractButton* myLocationButton_ = nullptr;
    QAbstractButton* zoomInButton_ = nullptr;
    QAbstractButton* zoomOutButton_ = nullptr;
    QWidget* zoomButtons_ = nullptr;
    OutlinedLabel* addressLabel_ = nullptr;
    QVariantAnimation* compassFade_ = nullptr;
    double compassOpacity_ = 0;
    bool controlsAdded_ = false;
    bool isShowsControls_ = true;
    bool isZoomVisible_ = true;
    bool layerHidden_ = false;
    bool myLocationOverlaps_ = false;
    int mapTopOffset_ = 0;
    int mapBottomOffset_ = 0;
    MapPadding controlsPadding_;
    LocationLook locationLook_ = LocationLook::off;
    std::weak_ptr<ViewController> shownSheet_;
    std::unique_ptr<MarkerImageScale> ownScale_;
};

} // namespace fleet
