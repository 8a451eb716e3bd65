/*
 * Turns successive camera states into change flags, measuring on screen against a stored target or
 * else the user's location, then comparing bearing and zoom with the values kept from earlier
 * calls.
 */
#include "Maps/CameraChangeTracker.hpp"

#include <cmath>

namespace fleet {

void CameraChangeTracker::beginAnimatedMove(const Coordinate& target)
{
    target_ = target;
}

CameraChange CameraChangeTracker::cameraDidChange(const MapCamera& camera)
{
    CameraChange change;
    const Point c = camera.screenPoint(camera.center());
    if (target_) {
        const Point t = camera.screenPoint(*target_);
        if (std::abs(t.x - c.x) < 1 && std::abs(t.y - c.y) < 1) {
            // Ends the move, so the user's position is checked from the next call on, not in this
            // one.
            target_.reset();
            change.arrived = true;
        }
    } else if (userLocation_) {
        const Point u = camera.screenPoint(*userLocation_);
        const auto& padding = camera.padding();
        const double usableWidth = camera.width() - padding.left - padding.right;
        const double usableHeight = camera.height() - padding.top - padding.bottom;
        // With 360 usable points of width, 61 sideways counts as left and 60 does not.
        change.userLocationLeftCenter = std::abs(u.x - c.x) > usableWidth / 6 || std::abs(u.y - c.y) > usableHeight / 6;
    }
    const double zoom = static_cast<float>(camera.zoom());
    change.canZoomIn = zoom != static_cast<float>(camera.maxZoom());
    // If minimum and maximum zoom are equal, this stays true there while canZoomIn is false.
    change.canZoomOut = !(zoom == static_cast<float>(camera.minZoom()) && zoom != static_cast<float>(camera.maxZoom()));
    if (camera.bearing() != bearing_) {
        bearing_ = camera.bearing();
        change.newBearing = bearing_;
    }
    if (zoom != previousZoom_) {
        change.zoomChanged = true;
        previousZoom_ = zoom;
    }
    return change;
}

} // namespace fleet
