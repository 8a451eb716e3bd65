#pragma once

#include "Maps/MapCamera.hpp"

#include <optional>

namespace fleet {

// What one camera change means for the host, after the map's rules: an animated move has
// arrived once its target lies within one point of the camera target, and until then the
// user's position is not checked; otherwise the position has left the centre when it lies
// more than a sixth of the usable width or height from the target.
struct CameraChange {
    bool arrived = false;
    bool userLocationLeftCenter = false;
    bool canZoomIn = true;
    bool canZoomOut = true;
    std::optional<double> newBearing; // when the bearing changed
    bool zoomChanged = false;         // the markers regroup
};

class CameraChangeTracker {
public:
    // An animated move towards `target` begins; a move without animation does not call this.
    void beginAnimatedMove(const Coordinate& target);
    bool isAnimating() const { return target_.has_value(); }

    void setUserLocation(std::optional<Coordinate> location) { userLocation_ = location; }
    std::optional<Coordinate> userLocation() const { return userLocation_; }

    // Reads the camera as it now stands and updates the tracked bearing and zoom.
    CameraChange cameraDidChange(const MapCamera& camera);

private:
    std::optional<Coordinate> target_;
    std::optional<Coordinate> userLocation_;
    double bearing_ = 0;
    double previousZoom_ = 0;
};

} // namespace fleet
