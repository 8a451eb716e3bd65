#pragma once

#include "Base/ObservationToken.hpp"
#include "Base/Signal.hpp"
#include "Maps/CameraChangeTracker.hpp"
#include "Maps/MapTileType.hpp"
#include "Maps/MarkerLayer.hpp"
#include "Models/MapLayerType.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#pragma push_macro("emit")
#undef emit

namespace fleet {

struct Boundary;

// A line on the map, drawn in the order of its z-index.
struct MapPolyline {
    std::vector<Coordinate> path;
    int zIndex = 0;
    std::uint32_t argb = 0xFF000000; // alpha in the top byte, then red, green and blue
    double width = 2;                // in points
    friend bool operator==(const MapPolyline&, const MapPolyline&) = default;
};

// What the map strategy asks of the widget that draws the map, and what the widget tells it.
class MapSurface : public MarkerSurface {
public:
    virtual CameraPosition camera() const = 0;
    virtual double minZoom() const = 0;
    virtual double maxZoom() const = 0;
    virtual void setZoomRange(double minZoom, double maxZoom) = 0;
    virtual void animateToZoom(double zoom) = 0;
    virtual void animateToBearing(double bearing) = 0;
    virtual std::optional<Coordinate> coordinateAt(const Point& screen) const = 0;
    virtual Point pointOf(const Coordinate& place) const = 0;
    virtual void setPolylines(const std::vector<MapPolyline>& lines) = 0;
    // The tile sources, drawn in the order of their z-index.
    virtual void setTileLayers(std::vector<TileLayerSpec> layers) = 0;
    virtual void invalidateGeofenceTiles() = 0;
    virtual void setGesturesEnabled(bool enabled) = 0;

    Signal<> mapWillMoveByGesture;
    Signal<CameraChange> cameraDidChange;
    Signal<Coordinate> didLongPress;
    Signal<> mapDidLoad;
    Signal<MarkerTap> didTapMarker;
};

// The host of a map: what happens on it.
class MapStrategyDelegate {
public:
    virtual ~MapStrategyDelegate() = default;
    virtual void mapWillMoveByGesture() {}
    virtual void userLocationDidLeaveCenter() {}
    virtual void cameraDidChange() {}
    virtual void zoomLimitsDidChange(bool /*canZoomIn*/, bool /*canZoomOut*/) {}
    virtual void bearingDidChange(double /*bearing*/) {}
    virtual void didLongPress(const Coordinate& /*place*/) {}
    virtual void mapDidLoad(MapType /*type*/) {}
    virtual void didTapCluster(const std::vector<MarkerViewModel>& /*models*/) {}
    virtual void didTapUnit(const MarkerViewModel& /*model*/) {}
};

// The colours of tracks: the build's base colour, and "red_1" for a highlighted part.
struct TrackColors {
    std::uint32_t track = 0xFF4087FE;
    std::uint32_t highlight = 0xFFE5484D;
};

// Joins a day's trips into one line: a two-point connector from the end of each segment to
// the start of the next where the two differ, none where they meet.
std::vector<std::vector<Coordinate>> joinTrackSegments(const std::vector<std::vector<Coordinate>>& segments);

// Every map operation of a host: camera, zoom, tile layers, tracks and their pins, the user's
// position and the markers (through its marker layer). It is the one strategy of our own map
// widget; a stored layer of a provider that has no tiles here is drawn with the platform's
// tiles. GUI thread.
class MapStrategy : private MarkerLayerDelegate {
public:
    static constexpr double trackPadding = 45;
    static constexpr double ignitionMinimumMetres = 60;
    static constexpr int trackZIndex = 1000;
    static constexpr MarkerSize pinSize{28, 42};

    MapStrategy(MapSurface& surface, MarkerImageScale& imageScale, TrackColors colors = {});
    ~MapStrategy() override;
    MapStrategy(const MapStrategy&) = delete;
    MapStrategy& operator=(const MapStrategy&) = delete;

    void setDelegate(MapStrategyDelegate* delegate) { delegate_ = delegate; }
    MarkerLayer& markers() { return markers_; }
    const MarkerLayer& markers() const { return markers_; }

    Coordinate cameraTarget() const;
    double bearing() const { return bearing_; }
    float currentZoom() const;
    std::optional<Coordinate> coordinate(const Point& screen) const;
    // `place` carries the longitude in x and the latitude in y.
    Point point(const Point& place) const;
    static double distance(const Coordinate& from, const Coordinate& to);

    void moveCamera(const Coordinate& target, bool animated);
    void fitCamera(const Boundary& boundary, double padding);
    void zoomIn();
    void zoomOut();
    void zoomToMinimum();
    void rotateToNorth();
    void showDefaultLocation();
    void setMinLimitZoom(std::optional<float> zoom)
    {
        minLimitZoom_ = zoom;
        applyTileLayers();
    }
    void setGesturesEnabled(bool enabled);

    // The tiles of a layer; a layer without tiles here is drawn with the platform's. Tiles
    // are always used: the widget draws nothing else.
    void applyLayer(MapLayerType layer);
    MapLayerType appliedLayer() const { return layer_; }
    void setGeofencesVisible(bool visible);
    bool isGeofencesVisible() const { return geofencesVisible_; }
    void invalidateGeofences();
    void setTrafficVisible(bool) {} // no traffic source exists for our tiles

    // Tracks: undecodable or empty texts draw nothing and leave the camera where it is.
    void drawTrack(const std::string& encodedPath);
    void drawTrack(const std::vector<std::string>& encodedPaths);
    void drawTrack(const std::string& encodedPath, const std::string& highlightedPath);
    void drawHighlightedPath(const std::string& encodedPath);
    // An ignition interval from `from` to `to` (x longitude, y latitude).
    void drawIgnition(const Point& from, const Point& to);
    void clearDrawnObjects();
    const std::vector<MapPolyline>& polylines() const { return polylines_; }

    void updateUserLocation(std::optional<Coordinate> place, bool moveCamera);
    std::optional<Coordinate> userLocation() const { return userLocation_; }

private:
    void didTapCluster(const std::vector<MarkerViewModel>& models) override;
    void didTapUnit(const MarkerViewModel& model) override;
    void cameraChanged(const CameraChange& change);
    void addPolyline(const std::vector<Coordinate>& path, int zIndex, std::uint32_t color);
    void addPin(const Coordinate& place, bool start);
    void applyTileLayers();

    MapSurface& surface_;
    MarkerLayer markers_;
    TrackColors colors_;
    MapStrategyDelegate* delegate_ = nullptr;
    std::vector<MapPolyline> polylines_;
    std::optional<Coordinate> userLocation_;
    std::optional<float> minLimitZoom_;
    double bearing_ = 0;
    MapLayerType layer_ = MapLayerType::nexolt;
    bool geofencesVisible_ = false;
    std::vector<ObservationToken> tokens_;
};

} // namespace fleet

#pragma pop_macro("emit")
