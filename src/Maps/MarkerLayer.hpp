#pragma once

#include "Maps/ClusterAlgorithm.hpp"
#include "Maps/MapTypes.hpp"
#include "Maps/MarkerViewModel.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace fleet {

// The scale unit marker images are drawn at, shared by every marker layer of the app: the
// screen's scale at first, lowered for a large fleet and never raised again.
class MarkerImageScale {
public:
    explicit MarkerImageScale(double screenScale) : value_(screenScale) {}
    double value() const { return value_; }
    // Above 1,000 markers the images are drawn at 1, above 700 at 1.5 at most.
    void applyMarkerCount(std::size_t count);

private:
    double value_;
};

// A box on the map by its corners; empty until a place is added.
struct CoordinateBounds {
    Coordinate southWest;
    Coordinate northEast;
    bool valid = false;

    void include(const Coordinate& place);
    static CoordinateBounds of(const std::vector<Coordinate>& path);
};

// A marker standing for several units. Its id stays while a regrouping finds a cluster at
// exactly the same place, so the map keeps the marker object.
struct ClusterMarker {
    std::uint64_t id = 0;
    Coordinate position;
    std::vector<std::int64_t> unitIds;
    bool onMap = false;
};

// What a tap on a marker carries: a unit marker's id or a cluster's units.
struct MarkerTap {
    std::optional<std::int64_t> unitId;
    std::optional<std::vector<std::int64_t>> clusterUnitIds;
    Coordinate position;
};

// What the marker layer asks of the map widget that draws it.
class MarkerSurface {
public:
    virtual ~MarkerSurface() = default;
    virtual float currentZoom() const = 0;
    virtual void moveCamera(const Coordinate& target, std::optional<double> zoom, bool animated) = 0;
    virtual void fitBounds(const CoordinateBounds& bounds, double padding) = 0;

    // The unit markers, in the layer's order, shared with the layer and not copied: the layer
    // changes a model in place (or adds it last) and then tells of it by `updateUnitMarker`.
    // An image is drawn again only when its view model or caption says it looks different,
    // or when `force` asks for it.
    virtual void setUnitMarkers(std::shared_ptr<const std::vector<MarkerViewModel>> models) = 0;
    virtual void updateUnitMarker(const MarkerViewModel& model, bool force) = 0;
    // Units whose markers are off the map, hidden behind their cluster.
    virtual void setHiddenUnits(std::vector<std::int64_t> ids) = 0;
    virtual void setClusterMarkers(const std::vector<ClusterMarker>& clusters) = 0;
    // Single markers with an image of their own (track pins), in the order added.
    virtual void setExtraMarkers(const std::vector<MarkerViewModel>& markers) = 0;
    virtual void setTitlesVisible(bool visible) = 0;
    virtual void setIconsVisible(bool visible) = 0;
    virtual void setSelectedUnit(std::optional<std::int64_t> id) = 0;
    virtual void setUserMarker(std::optional<Coordinate> place) = 0;
    virtual void setNotificationMarker(std::optional<Coordinate> place) = 0;
};

class MarkerLayerDelegate {
public:
    virtual ~MarkerLayerDelegate() = default;
    virtual void didTapCluster(const std::vector<MarkerViewModel>& models) = 0;
    virtual void didTapUnit(const MarkerViewModel& model) = 0;
};

// The units on a map, their grouping, the selected unit and the single markers, over the
// widget that draws them. Markers of units that left the list are removed from the map.
// GUI thread.
class MarkerLayer {
public:
    // Clusters are hidden, and every unit drawn on its own, from this zoom on.
    static constexpr float clustersHiddenFromZoom = 15;
    static constexpr double selectedZoom = 15;
    static constexpr double fitUnitsPadding = 80;
    static constexpr Coordinate defaultLocation{51.509865, -0.118092};

    MarkerLayer(MarkerSurface& surface, MarkerImageScale& imageScale);

    void setDelegate(MarkerLayerDelegate* delegate) { delegate_ = delegate; }

    void setViewModels(std::vector<MarkerViewModel> models);
    void updateUnitMarker(const MarkerViewModel& model, bool force);
    // A single marker with its own image (a track's pin); the camera goes to it.
    void addMarker(const MarkerViewModel& model);
    void clear();

    void setGroupingEnabled(bool enabled);
    void regroup();
    void setTitlesVisible(bool visible);
    void setIconsVisible(bool visible);
    // The direction switch: while off the widget draws no unit's arrow, whatever its view model
    // holds; a change redraws the markers whose arrow it shows or hides.
    void setDirectionVisible(bool visible);

    void handleMarkerTap(const MarkerTap& tap);
    void selectMarker(const MarkerViewModel& model, bool animated);
    void fitCameraToUnits();
    void showUserMarker(const Coordinate& place);
    void hideUserMarker();
    // A notification's place, when it has one: the camera goes there and a pin shows it.
    void showNotificationMarker(std::optional<Coordinate> place);

    const std::vector<MarkerViewModel>& viewModels() const { return *viewModels_; }
    const std::vector<MarkerViewModel>& extraMarkers() const { return extraMarkers_; }
    const std::vector<ClusterMarker>& clusterMarkers() const { return clusterMarkers_; }
    std::optional<std::int64_t> selectedMarkerId() const { return selectedMarkerId_; }
    bool isGroupingEnabled() const { return isGroupingEnabled_; }
    bool isTitlesVisible() const { return isTitlesVisible_; }
    bool isIconsVisible() const { return isIconsVisible_; }
    bool isDirectionVisible() const { return isDirectionVisible_; }
    // The latest grouping, while grouping is on.
    const ClusterResults* clusterResults() const { return results_; }

private:
    void rebuildClusterItems();
    void drawClusters(const ClusterResults& results);
    void removeClusterMarkers();
    // Hands the widget the view models as it draws them under the direction switch.
    void drawUnitMarkers();
    MarkerViewModel drawnModel(const MarkerViewModel& model) const;

    MarkerSurface& surface_;
    MarkerImageScale& imageScale_;
    MarkerLayerDelegate* delegate_ = nullptr;
    NonHierarchicalDistanceBasedAlgorithm algorithm_;
    const ClusterResults* results_ = nullptr;
    bool itemsStale_ = true;

    // Shared with the surface, which draws them; while the direction switch is off it draws
    // `drawn_`, the same models without their arrows.
    std::shared_ptr<std::vector<MarkerViewModel>> viewModels_ = std::make_shared<std::vector<MarkerViewModel>>();
    std::shared_ptr<std::vector<MarkerViewModel>> drawn_;
    std::unordered_map<std::int64_t, std::size_t> indexOf_;
    std::vector<MarkerViewModel> extraMarkers_;
    std::vector<ClusterMarker> clusterMarkers_;
    std::uint64_t nextClusterId_ = 1;

    bool isGroupingInProgress_ = false;
    bool isNeedRegroup_ = false;
    bool isGroupingEnabled_ = false;
    bool isTitlesVisible_ = true;
    bool isIconsVisible_ = false;
    bool isDirectionVisible_ = true;
    std::optional<std::int64_t> selectedMarkerId_;
};

} // namespace fleet
