#pragma once

#include "Models/Geofence.hpp"
#include "Network/Actions.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class ActionFactory;

struct GeocodePoint {
    double latitude = 0;
    double longitude = 0;
};

// What the geocoder request needs of the session: the geocoder's base address (the GIS
// helper's geocode address), the user's id (0 without a user) and the user's custom
// property "us_addr_fmt" when set.
struct GeocoderSettings {
    std::string baseUrl;
    std::int64_t userId = 0;
    std::optional<std::string> addressFormat;
};

inline constexpr std::int64_t defaultGeocodeFlags = 1254621184;

// The three numbers of "us_addr_fmt" ("<flags>_<city radius>_<distance from unit>", further
// parts ignored); none unless the first three parts are decimal integers.
std::optional<std::array<std::int64_t, 3>> addressFormat(const std::optional<std::string>& text);

// The query of a geocoder request: the points as coords=[{"lat":…,"lon":…}] (shortest exact
// numbers), "&uid=", and the address format: "flags=1254621184", or the three numbers of
// "us_addr_fmt" as flags, city_radius and dist_from_unit when it reads.
std::string geocodeQuery(const std::vector<GeocodePoint>& points, const GeocoderSettings& settings);

// Address texts, one per point: the reply must be a list of texts; a failure, a server
// "error" or any other shape gives none.
std::optional<std::vector<std::string>> parseStringArrayResult(const NetworkResult& result);

// "<base>/gis_geocode?<query>", no session id and no operation, time-out 60 s; the reply's
// texts (or none) reach `completion` on the performer's queue.
std::shared_ptr<NetworkRequestAction>
makeGisGeocodeRequest(const ActionFactory& factory, const std::vector<GeocodePoint>& points,
                      const GeocoderSettings& settings,
                      std::function<void(const std::optional<std::vector<std::string>>&)> completion);

// "resource/get_zones_by_point" {"spec": {"lat", "lon", "zoneId": {"<resource>": []}}}.
std::shared_ptr<NetworkRequestAction> makeZonesByPointAction(const ActionFactory& factory, double latitude,
                                                             double longitude,
                                                             const std::vector<std::int64_t>& resourceIds,
                                                             NetworkCompletionHandler completion);
// "resource/get_zone_data" {"itemId", "col", "flags": 31}.
std::shared_ptr<NetworkRequestAction> makeZoneDataAction(const ActionFactory& factory, std::int64_t resourceId,
                                                         const std::vector<std::int64_t>& zoneIds,
                                                         NetworkCompletionHandler completion);

// Every (resource, zone ids) member of one "get_zones_by_point" reply element, in the
// element's order; a member whose name is not a decimal id is skipped. None when the element
// is not an object of lists of integers.
std::optional<std::vector<std::pair<std::int64_t, std::vector<std::int64_t>>>>
zonesOfPoint(const NetworkResult& result);
// The geofences of one "get_zone_data" reply, read by `GeozonesInfoParser`: the zones that read,
// in reply order, each of the given resource; none when the call failed, the server reported an
// error or the reply is not a list of objects.
std::optional<std::vector<Geofence>> zoneData(const NetworkResult& result, std::int64_t resourceId);

} // namespace fleet
