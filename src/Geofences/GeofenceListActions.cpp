/*
 * Chains server requests for the item action sheet and computes the boxes the map is framed on.
 * Both actions read the zone's data first and start the changing request from inside that reply,
 * so the steps run strictly one after another. The closures hold the shared requests object and
 * copies of the geofence, which keeps them usable until the last reply. The box functions are
 * pure: they fold geofences or places into one optional box, where none means there is nothing to
 * frame.
 */
#include "Geofences/GeofenceListActions.hpp"

#include "Network/ItemUpdate.hpp"
#include "Platform/Localization.hpp"
#include "Storage/DataStorage.hpp"

#include <algorithm>
#include <memory>

namespace fleet {

namespace {

// The zone's data as the server keeps it, into its resource's stored list.
void storeZone(const GeofenceRequests& requests, std::weak_ptr<DataStorage> storage, const Geofence& zone)
{
    // The copied zone is read again by the id the server gave it. Nobody waits for this request: a
    // failure only leaves the stored list as it was.
    requests
        .zoneData(
            zone.id, zone.resourceId,
            [storage, id = zone.id, resourceId = zone.resourceId](const ZoneDataResult& data) {
                // The storage is held weakly and may be gone by the time the reply comes; the
                // update is then dropped.
                auto current = storage.lock();
                if (!current || !data.isSuccess())
                    return;
                current->applyItemUpdates({ItemUpdate{resourceId, Json{{"zlu", Json::array({id, data.value()})}}}});
            })
        ->execute();
}

} // namespace

void copyGeofence(std::shared_ptr<const GeofenceRequests> requests, std::weak_ptr<DataStorage> storage,
                  Clock::duration deadline, const Localization& texts, const Geofence& geofence,
                  std::function<void(const GeofenceActionResult&)> completion)
{
    // One answer per copy: the zone's data, or the deadline, whichever comes first.
    auto answered = std::make_shared<bool>(false);
    // Shared because the timer and the reply both need the one completion, and only the first of
    // them may use it.
    auto finish = std::make_shared<std::function<void(const GeofenceActionResult&)>>(std::move(completion));
    // The timer and the replies run on the same main queue, so a plain bool is enough to decide
    // between them. The deadline covers the first read only: once the data has come, the copy
    // itself may take longer.
    requests->mainQueue()->asyncAfter(deadline, [answered, finish] {
        if (!std::exchange(*answered, true) && *finish)
            (*finish)(GeofenceActionResult::failure(GeofenceServiceError::timedOut()));
    });
    // Built before the request, since texts is a reference that the closures do not keep.
    const std::string name = geofence.name + " " + texts.text("COPY_NAME_SUFFIX");
    requests
        ->zoneData(geofence.id, geofence.resourceId,
                   [answered, finish, geofence, name, requests, storage](const ZoneDataResult& data) {
                       // Without a completion the chain ends here and no copy is made.
                       if (std::exchange(*answered, true) || !*finish)
                           return;
                       if (const auto* error = data.errorIf())
                           return (*finish)(GeofenceActionResult::failure(GeofenceServiceError::of(*error)));
                       requests
                           ->copyZone(geofence.id, geofence.resourceId, name, data.value(),
                                      [finish, requests, storage](const GeofenceResult& copied) {
                                          if (const auto* error = copied.errorIf())
                                              return (*finish)(
                                                  GeofenceActionResult::failure(GeofenceServiceError::of(*error)));
                                          // Started before the completion but not awaited, so the
                                          // caller may hear of success before the stored list has
                                          // the zone.
                                          storeZone(*requests, storage, copied.value());
                                          (*finish)(GeofenceActionResult::success(copied.value()));
                                      })
                           ->execute();
                   })
        ->execute();
}

// The completion must be set, as it is called without a test. No deadline applies here; the answer
// comes when the requests reply.
void updateGeofenceDescription(std::shared_ptr<const GeofenceRequests> requests, const Geofence& geofence,
                               const std::string& description,
                               std::function<void(const GeofenceActionResult&)> completion)
{
    requests
        ->zoneData(geofence.id, geofence.resourceId,
                   [geofence, description, requests, completion](const ZoneDataResult& data) {
                       if (const auto* error = data.errorIf())
                           return completion(GeofenceActionResult::failure(GeofenceServiceError::of(*error)));
                       requests
                           ->updateZoneDescription(
                               data.value(), geofence.id, geofence.resourceId, description,
                               [completion](const GeofenceResult& updated) {
                                   if (const auto* error = updated.errorIf())
                                       completion(GeofenceActionResult::failure(GeofenceServiceError::of(*error)));
                                   else
                                       completion(GeofenceActionResult::success(updated.value()));
                               })
                           ->execute();
                   })
        ->execute();
}

std::optional<Boundary> usableBoundary(const Geofence& geofence)
{
    if (!geofence.boundary || *geofence.boundary == Boundary{})
        return std::nullopt;
    return geofence.boundary;
}

namespace {

void widen(std::optional<Boundary>& box, double minX, double minY, double maxX, double maxY)
{
    // The first box is taken as it is; starting from zeros instead would stretch every result to
    // the origin. Later ones only grow it: (10, 50, 12, 51) widened by (11, 49, 15, 50) gives (10,
    // 49, 15, 51).
    if (!box) {
        box = Boundary{minX, minY, maxX, maxY, 0, 0};
        return;
    }
    box->minX = std::min(box->minX, minX);
    box->minY = std::min(box->minY, minY);
    box->maxX = std::max(box->maxX, maxX);
    box->maxY = std::max(box->maxY, maxY);
}

} // namespace

std::optional<Boundary> boxAround(const std::vector<Geofence>& geofences)
{
    std::optional<Boundary> box;
    for (const auto& geofence : geofences)
        if (const auto own = usableBoundary(geofence))
            widen(box, own->minX, own->minY, own->maxX, own->maxY);
    return box;
}

std::optional<Boundary> boxAround(const std::vector<Coordinate>& places, double minimumSpan)
{
    std::optional<Boundary> box;
    for (const auto& place : places)
        widen(box, place.longitude, place.latitude, place.longitude, place.latitude);
    if (!box)
        return box;
    const auto atLeast = [minimumSpan](double& low, double& high) {
        // Half of what is missing goes to each side, so the centre stays. A single place at
        // longitude 30 with a span of 0.01 becomes 29.995 to 30.005; a side already wide enough is
        // left alone.
        const double missing = minimumSpan - (high - low);
        if (missing > 0) {
            low -= missing / 2;
            high += missing / 2;
        }
    };
    atLeast(box->minX, box->maxX);
    atLeast(box->minY, box->maxY);
    return box;
}

} // namespace fleet
