/*
 * Stands in for the map so that a test can read back what was asked of it. State setters overwrite
 * a public field, so only the latest value shows, while camera moves, bounds fits and zoom
 * animations are appended in call order. Nothing feeds those recorded requests back into the
 * camera: a test that needs the camera elsewhere writes `position` itself.
 */
#pragma once

#include "Maps/MapStrategy.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace fleet::test {

// The map widget as the strategy sees it: it keeps what it is given and counts the moves.
struct FakeMapSurface : MapSurface {
    CameraPosition position{{52.5, 13.4}, 11, 0};
    double minimum = 2, maximum = 20;
    std::vector<MapPolyline> lines;
    std::vector<TileLayerSpec> tileLayers;
    std::vector<MarkerViewModel> units, extras;
    // Starts as an empty list rather than a null pointer, so an update arriving before the first
    // setUnitMarkers fails its assertion instead of dereferencing null.
    std::shared_ptr<const std::vector<MarkerViewModel>> shared = std::make_shared<std::vector<MarkerViewModel>>();
    std::vector<ClusterMarker> clusters;
    std::vector<std::int64_t> hidden;
    std::optional<std::int64_t> selected;
    std::optional<Coordinate> user, notification;
    struct Move {
        Coordinate target;
        // Empty when the caller gave no zoom, which keeps that case distinct from a move that
        // names the current zoom.
        std::optional<double> zoom;
        bool animated;
    };
    std::vector<Move> moves;
    std::vector<std::pair<CoordinateBounds, double>> fits;
    std::vector<double> zoomAnimations;
    int geofenceInvalidations = 0;
    bool gestures = true;
    bool titles = true, icons = false;

    CameraPosition camera() const override { return position; }
    double minZoom() const override { return minimum; }
    double maxZoom() const override { return maximum; }
    void setZoomRange(double low, double high) override
    {
        minimum = low;
        maximum = high;
    }
    // Leaves `position.zoom` alone, so camera() and currentZoom() still give the old zoom
    // afterwards; animateToBearing, by contrast, takes effect at once.
    void animateToZoom(double zoom) override { zoomAnimations.push_back(zoom); }
    void animateToBearing(double bearing) override { position.bearing = bearing; }
    std::optional<Coordinate> coordinateAt(const Point&) const override { return std::nullopt; }
    Point pointOf(const Coordinate&) const override { return {}; }
    void setPolylines(const std::vector<MapPolyline>& value) override { lines = value; }
    void setTileLayers(std::vector<TileLayerSpec> layers) override { tileLayers = std::move(layers); }
    void invalidateGeofenceTiles() override { ++geofenceInvalidations; }
    void setGesturesEnabled(bool enabled) override { gestures = enabled; }
    float currentZoom() const override { return position.zoom; }
    void moveCamera(const Coordinate& target, std::optional<double> zoom, bool animated) override
    {
        moves.push_back({target, zoom, animated});
    }
    void fitBounds(const CoordinateBounds& bounds, double padding) override { fits.emplace_back(bounds, padding); }
    // Keeps both the caller's list and a copy of it: later changes made through the shared list
    // show in `shared` at once, but reach `units` only through updateUnitMarker or another call
    // here. The pointer must not be null, as it is dereferenced for the copy.
    void setUnitMarkers(std::shared_ptr<const std::vector<MarkerViewModel>> models) override
    {
        shared = std::move(models);
        units = *shared;
    }
    // The layer has changed its shared models already: what it said must be among them.
    void updateUnitMarker(const MarkerViewModel& model, bool) override
    {
        const auto changed = std::find(shared->begin(), shared->end(), model);
        // A failed ASSERT returns from this function, so the end iterator is never dereferenced
        // below.
        ASSERT_TRUE(changed != shared->end()) << "unit " << model.id << " not among the shared models";
        EXPECT_TRUE(changed->latitude == model.latitude && changed->longitude == model.longitude &&
                    !changed->isImageDifferent(model));
        // A differing size means the indexes may no longer match, so everything is copied. With
        // equal sizes only the one slot is: if entries 1 and 2 of three changed and only entry 1
        // is announced, `units[2]` stays old, and a test can see the missing update.
        if (shared->size() != units.size())
            units = *shared;
        else
            units[std::size_t(changed - shared->begin())] = *changed;
    }
    void setHiddenUnits(std::vector<std::int64_t> ids) override { hidden = std::move(ids); }
    void setClusterMarkers(const std::vector<ClusterMarker>& value) override { clusters = value; }
    void setExtraMarkers(const std::vector<MarkerViewModel>& markers) override { extras = markers; }
    void setTitlesVisible(bool visible) override { titles = visible; }
    void setIconsVisible(bool visible) override { icons = visible; }
    void setSelectedUnit(std::optional<std::int64_t> id) override { selected = id; }
    void setUserMarker(std::optional<Coordinate> place) override { user = place; }
    void setNotificationMarker(std::optional<Coordinate> place) override { notification = place; }

    // Counts within the last list given, leaving out clusters whose `onMap` is false, so it can be
    // less than `clusters.size()`.
    std::size_t clustersOnMap() const
    {
        return static_cast<std::size_t>(
            std::count_if(clusters.begin(), clusters.end(), [](const ClusterMarker& c) { return c.onMap; }));
    }
};

} // namespace fleet::test
