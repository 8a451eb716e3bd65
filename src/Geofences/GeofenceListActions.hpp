#pragma once

#include "Base/Result.hpp"
#include "Geofences/GeofenceRequests.hpp"
#include "Geofences/GeofenceServiceError.hpp"
#include "Maps/MapTypes.hpp"
#include "Platform/DispatchQueue.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fleet {

class DataStorage;
class Localization;

using GeofenceActionResult = Result<Geofence, GeofenceServiceError>;

// The requests the geofence lists make for the item action sheet. Each reads the zone's data as
// the server keeps it first, so that nothing of the zone is lost, and completes once, on the
// requests' main queue.

// A copy of the zone in its resource, named "<name> <COPY>". Without the zone's data within
// `deadline` it gives up with a time-out; an answer that comes later is dropped. The copy is read
// back and stored in its resource's list, as the server's poll would bring it (the session does
// not follow the resource's zones), so that it stays listed.
void copyGeofence(std::shared_ptr<const GeofenceRequests> requests, std::weak_ptr<DataStorage> storage,
                  Clock::duration deadline, const Localization& texts, const Geofence& geofence,
                  std::function<void(const GeofenceActionResult&)> completion);

// The zone sent back with the new description; the server's zone on success.
void updateGeofenceDescription(std::shared_ptr<const GeofenceRequests> requests, const Geofence& geofence,
                               const std::string& description,
                               std::function<void(const GeofenceActionResult&)> completion);

// The zone's usable box: none without one or for the all-zero box the store keeps for a zone
// that had none.
std::optional<Boundary> usableBoundary(const Geofence& geofence);

// The box around the usable boxes of the geofences; none when none has one.
std::optional<Boundary> boxAround(const std::vector<Geofence>& geofences);
// The box around the places, at least `minimumSpan` degrees across each way so that one place
// or a few close together are shown at a street's scale; none without a place.
std::optional<Boundary> boxAround(const std::vector<Coordinate>& places, double minimumSpan = 0.01);

} // namespace fleet
