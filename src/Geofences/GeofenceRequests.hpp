#pragma once

#include "Base/Result.hpp"
#include "Models/Geofence.hpp"
#include "Models/GeofenceGroup.hpp"
#include "Models/GeofenceType.hpp"
#include "Network/Actions.hpp"
#include "Network/NetworkServiceError.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class ActionFactory;
class DispatchQueue;

// The centre and radius of a circle zone: its one point {"x", "y", "r"} and its width "w".
struct ZoneCircle {
    double longitude = 0;
    double latitude = 0;
    std::uint64_t radius = 0; // metres
};

// A zone to create in a resource.
struct NewZone {
    std::int64_t resourceId = 0;
    std::string name;
    std::optional<std::string> description; // sent as "" when there is none
    std::uint32_t color = 0;                // 0xAARRGGBB
    std::int64_t minZoom = 0;
    std::int64_t maxZoom = 18;
    GeofenceType type = GeofenceType::circle;
    ZoneCircle circle;
};

// What an update sets over a zone's current data.
struct ZoneChange {
    std::int64_t id = 0;
    std::int64_t resourceId = 0;
    std::string name;
    std::optional<std::string> description; // none removes "d"
    std::uint32_t color = 0;
    std::int64_t minZoom = 0;
    std::int64_t maxZoom = 18;
    GeofenceType type = GeofenceType::circle;
    // A circle's new point and width; none keeps the zone's own points and width, as a line's or
    // a polygon's shape is never drawn anew.
    std::optional<ZoneCircle> circle;
};

// The params of the geofence calls, built over nothing or over a zone's data as
// "resource/get_zone_data" gave it; the keys these set replace those of the zone data.
namespace zoneParams {
// "resource/update_zone" create: exactly "itemId", "id" 0, "callMode", "n", "d", "c", "min",
// "max", "t", "tc" 0xFF5500, "w", "f" 112, "ts" 12, "libId" "", "path" "" and "p" of one point.
Json create(const NewZone& zone);
// The zone data with "id", "itemId", "callMode" "update", "oldItemId", "oldZoneId", "n", "d"
// (removed without a description), "c", "min", "max", "t", and for a circle "p" and "w".
Json update(Json zoneData, const ZoneChange& change);
// The zone data with "itemId", "id" 0, "callMode" "create", "oldItemId", "oldZoneId" and, when
// given, the copy's name "n": the server makes a new zone of the old one's shape.
Json copy(Json zoneData, std::int64_t zoneId, std::int64_t resourceId, const std::optional<std::string>& name);
// The zone data with "id", "itemId", "callMode" "update" and "d", the text as it was written.
Json description(Json zoneData, std::int64_t zoneId, std::int64_t resourceId, const std::string& text);
// "resource/update_zones_group" update: "itemId", "id", "callMode", and "n", "d", "zns", each the
// given value or else the group's own ("" without a description).
Json groupUpdate(const GeofenceGroup& group, const std::optional<std::string>& name,
                 const std::optional<std::string>& description,
                 const std::optional<std::vector<std::int64_t>>& zoneIds);
} // namespace zoneParams

using GeofenceResult = Result<Geofence, NetworkServiceError>;
using GeofenceGroupResult = Result<GeofenceGroup, NetworkServiceError>;
using ZoneDataResult = Result<Json, NetworkServiceError>;

struct GeofenceSearchResult {
    std::optional<std::vector<Geofence>> geofences;
    std::optional<NetworkServiceError> error;
};

// The rules that turn the replies into values. Everywhere a transport failure is `networkError`
// and a reply carrying "error" is `errorInResponse` with the server's code.
namespace zoneReplies {
// [zone id, …, zone object]: the geofence of that object in the resource; another shape is
// `unexpectedNetworkResponse`, an object that makes no geofence `responseConvertingFailed`.
GeofenceResult zone(const NetworkResult& result, std::int64_t resourceId);
// [zone id, …, null] of the deleted zone is success; anything else is a parsing error
// (`errorInResponse` with `ParsingError::unexpectedJson`).
std::optional<NetworkServiceError> zoneDeleted(const NetworkResult& result, std::int64_t zoneId);
// [… , {"id", "n", "d", "zns"}] with all four: the group in the resource; else
// `unexpectedNetworkResponse`.
GeofenceGroupResult group(const NetworkResult& result, std::int64_t resourceId);
// Anything but a failure or an error reply.
std::optional<NetworkServiceError> groupDeleted(const NetworkResult& result);
// The first zone object of a "resource/get_zone_data" reply; an empty list or one holding
// anything but objects is `noDataInResponse`, another shape `unexpectedNetworkResponse`.
ZoneDataResult zoneData(const NetworkResult& result);
// The geofence search: {"items": [resource, …]}, each resource's "zl" zones taking its "id" as
// their "rid"; resources without both give nothing, zone entries that are not objects are
// dropped. A reply of another shape gives neither a list nor an error.
GeofenceSearchResult search(const NetworkResult& result);
} // namespace zoneReplies

// The geofence and geofence-group calls of the Remote API. Each builds an action and sends
// nothing: the caller executes it or puts it into a batch. Every completion runs on the main
// queue given here, whatever queue the reply arrived on; inside a batch they run in the order of
// the batch's calls, before the batch's own completion when that hops to the main queue too.
class GeofenceRequests {
public:
    // Both required (std::invalid_argument).
    GeofenceRequests(std::shared_ptr<const ActionFactory> actions, std::shared_ptr<DispatchQueue> mainQueue);

    const std::shared_ptr<const ActionFactory>& actions() const { return actions_; }
    const std::shared_ptr<DispatchQueue>& mainQueue() const { return mainQueue_; }

    // "resource/update_zone".
    std::shared_ptr<NetworkRequestAction> createZone(const NewZone& zone,
                                                     std::function<void(const GeofenceResult&)> completion) const;
    std::shared_ptr<NetworkRequestAction> updateZone(Json params, std::int64_t resourceId,
                                                     std::function<void(const GeofenceResult&)> completion) const;
    std::shared_ptr<NetworkRequestAction> copyZone(std::int64_t zoneId, std::int64_t resourceId,
                                                   const std::optional<std::string>& name, Json zoneData,
                                                   std::function<void(const GeofenceResult&)> completion) const;
    std::shared_ptr<NetworkRequestAction>
    updateZoneDescription(Json zoneData, std::int64_t zoneId, std::int64_t resourceId, const std::string& text,
                          std::function<void(const GeofenceResult&)> completion) const;
    std::shared_ptr<NetworkRequestAction>
    deleteZone(std::int64_t resourceId, std::int64_t zoneId,
               std::function<void(const std::optional<NetworkServiceError>&)> completion) const;

    // "resource/update_zones_group".
    std::shared_ptr<NetworkRequestAction>
    createZonesGroup(std::int64_t resourceId, const std::string& name, const std::optional<std::string>& description,
                     const std::optional<std::vector<std::int64_t>>& zoneIds,
                     std::function<void(const GeofenceGroupResult&)> completion) const;
    std::shared_ptr<NetworkRequestAction>
    updateZonesGroup(const GeofenceGroup& group, const std::optional<std::string>& name,
                     const std::optional<std::string>& description,
                     const std::optional<std::vector<std::int64_t>>& zoneIds,
                     std::function<void(const GeofenceGroupResult&)> completion) const;
    std::shared_ptr<NetworkRequestAction>
    deleteZonesGroup(const GeofenceGroup& group,
                     std::function<void(const std::optional<NetworkServiceError>&)> completion) const;

    // "resource/get_zone_data" {"itemId", "col", "flags": 31}: one zone's data as the server keeps
    // it, to send back under an update or a copy; the geofences of some zones of a resource; and
    // those of several resources in one batch, every resource's call counting on its own (the
    // geofences of those that answered, possibly none).
    std::shared_ptr<NetworkRequestAction> zoneData(std::int64_t zoneId, std::int64_t resourceId,
                                                   std::function<void(const ZoneDataResult&)> completion) const;
    std::shared_ptr<NetworkRequestAction>
    zoneGeofences(std::int64_t resourceId, const std::vector<std::int64_t>& zoneIds,
                  std::function<void(const std::optional<std::vector<Geofence>>&)> completion) const;
    std::shared_ptr<NetworkRequestAction>
    zoneGeofences(const std::map<std::int64_t, std::vector<std::int64_t>>& zoneIdsByResource,
                  std::function<void(const std::vector<Geofence>&)> completion) const;

    // "core/search_items" of every resource with geofences (flags 0x1001), their geofences.
    std::shared_ptr<NetworkRequestAction>
    searchResourceGeofences(std::function<void(const GeofenceSearchResult&)> completion) const;

private:
    template <class Value>
    NetworkCompletionHandler onMain(std::function<Value(const NetworkResult&)> read,
                                    std::function<void(const Value&)> completion) const;

    std::shared_ptr<const ActionFactory> actions_;
    std::shared_ptr<DispatchQueue> mainQueue_;
};

} // namespace fleet
