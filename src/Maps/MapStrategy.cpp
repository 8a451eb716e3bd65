/*
 * Carries out a host's map commands on the drawing surface and hands the surface's signals back to
 * the host's delegate. Tiles and lines are kept as state here and sent to the surface as whole
 * lists after a change, while pins and the user's position go through the marker layer. Track
 * drawing decodes the text, adds lines, places pins and then fits the camera to the valid points.
 * Signals are connected in the constructor, before a delegate can be set, so each forward checks
 * for null.
 */
#include "Maps/MapStrategy.hpp"

#include "Maps/PolylineDecoder.hpp"
#include "Maps/WebMercator.hpp"
#include "Models/Geofence.hpp"

#include <algorithm>
#include <cmath>

#undef emit

namespace fleet {

namespace {

// The points of an encoded path; none for a text that does not decode or holds no point.
std::optional<std::vector<Coordinate>> decoded(const std::string& encoded)
{
    auto path = decodePolyline(encoded);
    if (!path || path->empty())
        return std::nullopt;
    return path;
}

bool isValid(const Coordinate& place)
{
    // NaN and infinity are refused first; the limits themselves, 90 and 180, are accepted.
    return std::isfinite(place.latitude) && std::isfinite(place.longitude) && std::abs(place.latitude) <= 90 &&
           std::abs(place.longitude) <= 180;
}

CoordinateBounds boundsOf(const std::vector<Coordinate>& path)
{
    // Points out of range are skipped so that one bad point cannot stretch the camera's view.
    // Callers check bounds.valid before using the result, as there may be no usable point at all.
    CoordinateBounds bounds;
    for (const Coordinate& place : path)
        if (isValid(place))
            bounds.include(place);
    return bounds;
}

} // namespace

std::vector<std::vector<Coordinate>> joinTrackSegments(const std::vector<std::vector<Coordinate>>& segments)
{
    std::vector<std::vector<Coordinate>> joined;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        // The connector goes in just before its segment: [A,B], [C,D] becomes [A,B], [B,C], [C,D].
        // An empty segment is copied as it is and gets no connector on either side.
        if (i > 0 && !segments[i - 1].empty() && !segments[i].empty()) {
            const Coordinate& end = segments[i - 1].back();
            const Coordinate& start = segments[i].front();
            if (isValid(end) && isValid(start) && end != start)
                joined.push_back({end, start});
        }
        joined.push_back(segments[i]);
    }
    return joined;
}

MapStrategy::MapStrategy(MapSurface& surface, MarkerImageScale& imageScale, TrackColors colors)
    : surface_(surface), markers_(surface, imageScale), colors_(colors), bearing_(surface.camera().bearing)
{
    markers_.setDelegate(this);
    // The tokens are held in the last member, so they are destroyed before the members these
    // handlers reach through this.
    tokens_.push_back(surface_.mapWillMoveByGesture.connect([this] {
        if (delegate_)
            delegate_->mapWillMoveByGesture();
    }));
    tokens_.push_back(surface_.cameraDidChange.connect([this](const CameraChange& change) { cameraChanged(change); }));
    tokens_.push_back(surface_.didLongPress.connect([this](const Coordinate& place) {
        if (delegate_)
            delegate_->didLongPress(place);
    }));
    tokens_.push_back(surface_.mapDidLoad.connect([this] {
        if (delegate_)
            delegate_->mapDidLoad(MapType::google);
    }));
    tokens_.push_back(surface_.didTapMarker.connect([this](const MarkerTap& tap) { markers_.handleMarkerTap(tap); }));
    // Gives the surface its first tile layers and zoom range.
    applyLayer(MapLayerType::nexolt);
}

MapStrategy::~MapStrategy() = default;

void MapStrategy::cameraChanged(const CameraChange& change)
{
    if (change.userLocationLeftCenter && delegate_)
        delegate_->userLocationDidLeaveCenter();
    if (delegate_) {
        delegate_->cameraDidChange();
        delegate_->zoomLimitsDidChange(change.canZoomIn, change.canZoomOut);
    }
    if (change.newBearing) {
        // Stored before the delegate is told, so a host that calls bearing() from the callback
        // reads the new value.
        bearing_ = *change.newBearing;
        if (delegate_)
            delegate_->bearingDidChange(bearing_);
    }
    // Markers are regrouped only on a zoom change, and with or without a delegate.
    if (change.zoomChanged)
        markers_.regroup();
}

void MapStrategy::didTapCluster(const std::vector<MarkerViewModel>& models)
{
    if (delegate_)
        delegate_->didTapCluster(models);
}

void MapStrategy::didTapUnit(const MarkerViewModel& model)
{
    if (delegate_)
        delegate_->didTapUnit(model);
}

Coordinate MapStrategy::cameraTarget() const
{
    return surface_.camera().center;
}

float MapStrategy::currentZoom() const
{
    return surface_.camera().zoom;
}

std::optional<Coordinate> MapStrategy::coordinate(const Point& screen) const
{
    return surface_.coordinateAt(screen);
}

Point MapStrategy::point(const Point& place) const
{
    // Coordinate takes the latitude first, so x and y swap: x 37.6, y 55.7 becomes {55.7, 37.6}.
    return surface_.pointOf({place.y, place.x});
}

double MapStrategy::distance(const Coordinate& from, const Coordinate& to)
{
    return mercator::distance(from, to);
}

void MapStrategy::moveCamera(const Coordinate& target, bool animated)
{
    surface_.moveCamera(target, std::nullopt, animated);
}

void MapStrategy::fitCamera(const Boundary& boundary, double padding)
{
    CoordinateBounds bounds;
    bounds.include({boundary.minY, boundary.minX});
    bounds.include({boundary.maxY, boundary.maxX});
    // A centre of exactly 0, 0 counts as not given; including it would stretch the view to that
    // point.
    if (boundary.cenX != 0 || boundary.cenY != 0)
        bounds.include({boundary.cenY, boundary.cenX});
    // Corners out of range leave the camera where it is.
    if (isValid(bounds.southWest) && isValid(bounds.northEast))
        surface_.fitBounds(bounds, padding);
}

void MapStrategy::zoomIn()
{
    // Clamped to the surface's limit: from 17.5 with a maximum of 18 the target is 18, not 18.5.
    // The explicit double is needed because the zoom is a float and the limit a double.
    surface_.animateToZoom(std::min<double>(currentZoom() + 1, surface_.maxZoom()));
}

void MapStrategy::zoomOut()
{
    surface_.animateToZoom(std::max<double>(currentZoom() - 1, surface_.minZoom()));
}

void MapStrategy::zoomToMinimum()
{
    surface_.animateToZoom(surface_.minZoom());
}

void MapStrategy::rotateToNorth()
{
    surface_.animateToBearing(0);
}

void MapStrategy::showDefaultLocation()
{
    surface_.moveCamera(MarkerLayer::defaultLocation, currentZoom(), true);
}

void MapStrategy::setGesturesEnabled(bool enabled)
{
    surface_.setGesturesEnabled(enabled);
}

void MapStrategy::applyLayer(MapLayerType layer)
{
    // Yandex and Apple have no tiles here: their layer is drawn with the platform's tiles,
    // and the stored setting is left as it is.
    if (layer == MapLayerType::yandex || layer == MapLayerType::apple)
        layer = MapLayerType::nexolt;
    // Holds the layer really drawn, so appliedLayer() returns the substitute and not the layer
    // asked for.
    layer_ = layer;
    applyTileLayers();
}

void MapStrategy::applyTileLayers()
{
    // The list is built anew from the current state on each call, so a change of layer, geofence
    // visibility or minimum zoom has to end here.
    const TileLayerSpec base = tileLayerSpec(tileType(layer_));
    std::vector<TileLayerSpec> layers{base};
    if (geofencesVisible_)
        layers.push_back(tileLayerSpec(MapTileType::geofences));
    surface_.setTileLayers(std::move(layers));
    // Without a limit from the host the minimum is 2. The maximum comes from the base layer alone,
    // whether or not geofences are shown.
    surface_.setZoomRange(minLimitZoom_.value_or(2.0f), base.maxZoom);
}

void MapStrategy::setGeofencesVisible(bool visible)
{
    // An unchanged value returns early, which spares the surface a new set of tile layers.
    if (visible == geofencesVisible_)
        return;
    geofencesVisible_ = visible;
    applyTileLayers();
}

void MapStrategy::invalidateGeofences()
{
    // While geofences are hidden their source is not in the layer list, so there is nothing to
    // invalidate.
    if (geofencesVisible_)
        surface_.invalidateGeofenceTiles();
}

void MapStrategy::addPolyline(const std::vector<Coordinate>& path, int zIndex, std::uint32_t color)
{
    // The line over a white twin twice as wide, one z-index below: a white border.
    polylines_.push_back({path, zIndex, color, 2});
    polylines_.push_back({path, zIndex - 1, 0xFFFFFFFF, 4});
    // The surface takes the complete set of lines, so the earlier ones are sent again with the new
    // pair.
    surface_.setPolylines(polylines_);
}

void MapStrategy::addPin(const Coordinate& place, bool start)
{
    markers_.addMarker(MarkerViewModel::atCoordinate(place.latitude, place.longitude,
                                                     MarkerImage::resource(start ? "pin_start" : "pin_finish"), pinSize,
                                                     MarkerType::track));
}

void MapStrategy::drawTrack(const std::string& encodedPath)
{
    const auto path = decoded(encodedPath);
    if (!path)
        return;
    addPolyline(*path, trackZIndex, colors_.track);
    const CoordinateBounds bounds = boundsOf(*path);
    if (!bounds.valid)
        return;
    addPin(path->front(), true);
    addPin(path->back(), false);
    surface_.fitBounds(bounds, trackPadding);
}

void MapStrategy::drawTrack(const std::vector<std::string>& encodedPaths)
{
    std::vector<std::vector<Coordinate>> kept;
    // A text that does not decode is dropped, and its neighbours then become adjacent: if the
    // second of three fails, a connector joins the first to the third.
    for (const std::string& encoded : encodedPaths)
        if (auto path = decoded(encoded))
            kept.push_back(std::move(*path));
    if (kept.empty())
        return;
    // The bounds span all the segments and are checked before anything is added, so a set without
    // one valid point changes neither lines, pins nor camera.
    CoordinateBounds bounds;
    for (const auto& path : kept)
        for (const Coordinate& place : path)
            if (isValid(place))
                bounds.include(place);
    if (!bounds.valid)
        return;
    for (const auto& path : joinTrackSegments(kept)) {
        // Added directly and not through addPolyline, so the surface is updated once for the whole
        // set and not once per segment.
        polylines_.push_back({path, trackZIndex, colors_.track, 2});
        polylines_.push_back({path, trackZIndex - 1, 0xFFFFFFFF, 4});
    }
    surface_.setPolylines(polylines_);
    // One pair of pins serves the whole set: the first point of the first kept segment and the
    // last point of the last.
    addPin(kept.front().front(), true);
    addPin(kept.back().back(), false);
    surface_.fitBounds(bounds, trackPadding);
}

void MapStrategy::drawTrack(const std::string& encodedPath, const std::string& highlightedPath)
{
    const auto path = decoded(encodedPath);
    if (!path)
        return;
    // Both texts must decode before anything is drawn; a bad highlight also leaves out the track.
    const auto highlight = decoded(highlightedPath);
    if (!highlight)
        return;
    // The z-indexes interleave with the borders: track border 899, track 900, highlight border
    // 901, highlight 902. A gap of only one would put the highlight's border level with the track.
    addPolyline(*path, 900, colors_.track);
    addPolyline(*highlight, 902, colors_.highlight);
    // The camera frames the highlighted part only, while the pins mark the ends of the whole
    // track.
    const CoordinateBounds bounds = boundsOf(*highlight);
    if (!bounds.valid)
        return;
    addPin(path->front(), true);
    addPin(path->back(), false);
    surface_.fitBounds(bounds, trackPadding);
}

void MapStrategy::drawHighlightedPath(const std::string& encodedPath)
{
    const auto path = decoded(encodedPath);
    if (!path)
        return;
    // Its border falls on 1001, just above a track drawn at trackZIndex, 1000. No pins are added.
    addPolyline(*path, 1002, colors_.highlight);
    const CoordinateBounds bounds = boundsOf(*path);
    if (bounds.valid)
        surface_.fitBounds(bounds, trackPadding);
}

void MapStrategy::drawIgnition(const Point& from, const Point& to)
{
    const Coordinate start{from.y, from.x};
    const Coordinate finish{to.y, to.x};
    std::vector<Coordinate> path{start, finish};
    // Under 60 metres the interval is shown as a single place: the finish is dropped from the
    // path, so there is one pin, no line, and the camera is fitted to the start alone. At exactly
    // 60 both pins and the line are drawn.
    if (distance(start, finish) < ignitionMinimumMetres) {
        path.pop_back();
        addPin(start, true);
    } else {
        addPin(start, true);
        addPin(finish, false);
        addPolyline(path, trackZIndex, colors_.track);
    }
    surface_.fitBounds(CoordinateBounds::of(path), trackPadding);
}

void MapStrategy::clearDrawnObjects()
{
    markers_.clear();
    polylines_.clear();
    // The surface has its own set of lines, so the empty list must be sent for them to disappear.
    // Tile layers and the stored user location are not touched.
    surface_.setPolylines(polylines_);
}

void MapStrategy::updateUserLocation(std::optional<Coordinate> place, bool moveCamera)
{
    userLocation_ = place;
    // Without a place the marker is hidden and moveCamera is ignored, as there is nowhere to move
    // to.
    if (!place) {
        markers_.hideUserMarker();
        return;
    }
    markers_.showUserMarker(*place);
    // The parameter hides the method of the same name, which is why the call below goes through
    // this.
    if (moveCamera)
        this->moveCamera(*place, true);
}

} // namespace fleet
