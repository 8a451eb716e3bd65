// The simulated server's geofence writes ("resource/update_zone", "resource/update_zones_group")
// and the account data. Every write changes the account resource's zones and groups at once, so
// the resource search, the zone data and the geofence layer's tiles follow it, and sessions that
// watch the resource's zones or groups hear of it in their next poll, as "zlu" or "zgu".
#include "FleetServer.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fleet::sim {

using nlohmann::json;

namespace {

// A degree of longitude is this length times the cosine of the latitude, which is why each
// east-west conversion below carries a cosine and the north-south ones do not.
constexpr double metresPerDegreeOfLatitude = 111320.0;

json failure(int code)
{
    return {{"error", code}};
}

// Text such as "5" and a fraction such as 5.0 both count as missing. The presence test has to come
// before the read, because operator[] on a const json has no defined result for a key that is not
// there.
std::optional<std::int64_t> integerMember(const json& object, const char* key)
{
    if (!object.is_object() || !object.contains(key) || !object[key].is_number_integer())
        return std::nullopt;
    return object[key].get<std::int64_t>();
}

// A missing member and one of another type both come back empty, so a caller's single test for
// empty text covers both.
std::string textMember(const json& object, const char* key)
{
    return object.is_object() && object.contains(key) && object[key].is_string() ? object[key].get<std::string>()
                                                                                 : std::string();
}

// A zone's points as the server keeps them: objects of numbers "x", "y" and "r".
bool readablePoints(const json& points)
{
    // An empty list is refused because deriveShape reads points[0] of a circle without looking at
    // the size.
    if (!points.is_array() || points.empty())
        return false;
    for (const auto& point : points)
        if (!point.is_object() || !point.contains("x") || !point["x"].is_number() || !point.contains("y") ||
            !point["y"].is_number() || !point.contains("r") || !point["r"].is_number())
            return false;
    return true;
}

double rounded6(double value)
{
    // Six decimals of a degree are about 0.11 m of latitude.
    return std::round(value * 1e6) / 1e6;
}

// What the server works out of a zone's points: its box, area and perimeter.
void deriveShape(json& zone)
{
    // Run this only on a zone that has passed the checks in updateZone. The reference stays good
    // while "ar", "pr" and "b" are added, since json keeps an object's members in a map whose
    // nodes do not move.
    const auto& points = zone["p"];
    // The box starts inside out, so that the first point replaces all four edges.
    double minX = 180, minY = 90, maxX = -180, maxY = -90;
    if (zone["t"] == 3) {
        const double radius = points[0]["r"].get<double>();
        const double lat = points[0]["y"].get<double>(), lon = points[0]["x"].get<double>();
        const double dLat = radius / metresPerDegreeOfLatitude;
        // Meridians draw together away from the equator, so the same radius spans more longitude:
        // 1113.2 m at latitude 60 is 0.01 degrees north but 0.02 degrees east.
        const double dLon = radius / (metresPerDegreeOfLatitude * std::cos(lat * std::numbers::pi / 180));
        minX = lon - dLon, maxX = lon + dLon, minY = lat - dLat, maxY = lat + dLat;
        zone["ar"] = std::round(std::numbers::pi * radius * radius);
        zone["pr"] = std::round(2 * std::numbers::pi * radius);
    } else {
        double perimeter = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double x = points[i]["x"], y = points[i]["y"];
            minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
            if (i > 0) {
                const double dy = (y - points[i - 1]["y"].get<double>()) * metresPerDegreeOfLatitude;
                const double dx = (x - points[i - 1]["x"].get<double>()) * metresPerDegreeOfLatitude *
                                  std::cos(y * std::numbers::pi / 180);
                perimeter += std::hypot(dx, dy);
            }
        }
        zone["pr"] = std::round(perimeter);
        zone["ar"] = std::round((maxX - minX) * (maxY - minY) * metresPerDegreeOfLatitude * metresPerDegreeOfLatitude);
    }
    // The centre is that of the box, not the mean of the points, and is taken from the unrounded
    // edges.
    zone["b"] = {{"min_x", rounded6(minX)},
                 {"min_y", rounded6(minY)},
                 {"max_x", rounded6(maxX)},
                 {"max_y", rounded6(maxY)},
                 {"cen_x", rounded6((minX + maxX) / 2)},
                 {"cen_y", rounded6((minY + maxY) / 2)}};
}

// What a write asks of one of the account's lists: create (id 0), update or delete an entry that
// is there; anything else is refused.
struct Write {
    std::string mode;
    std::int64_t id = 0;
    // When set, this is the whole reply, and the caller returns it before it touches any list.
    std::optional<json> refusal;
};

// The resource is checked first, so a wrong "itemId" gives error 7 whatever else is wrong; a bad
// mode or id gives error 4.
Write readWrite(const json& params, const json& entries)
{
    if (integerMember(params, "itemId") != FleetModel::resourceId)
        return {{}, 0, failure(7)};
    // A missing id becomes -1 and not 0, or a create without an id would pass for one that sent
    // the required 0.
    Write call{textMember(params, "callMode"), integerMember(params, "id").value_or(-1), std::nullopt};
    const bool known = entries.contains(std::to_string(call.id));
    const bool valid = call.mode == "create" ? call.id == 0 : (call.mode == "update" || call.mode == "delete") && known;
    if (!valid)
        call.refusal = failure(4);
    return call;
}

// The whole list is read because the keys are text and "10" sorts before "2". Ids 1, 2 and 5 give
// 6; once 5 is deleted the next is 3, so the highest id can be used again.
std::int64_t nextId(const json& entries)
{
    std::int64_t next = 1;
    for (const auto& [key, entry] : entries.items())
        next = std::max(next, entry["id"].get<std::int64_t>() + 1);
    return next;
}

} // namespace

// An empty optional means the call is not a geofence write; a refused write is still an answer and
// comes back as a json error.
std::optional<json> FleetServer::geofenceCall(const std::string& svc, const json& params)
{
    if (svc == "resource/update_zone")
        return updateZone(params);
    if (svc == "resource/update_zones_group")
        return updateZonesGroup(params);
    return std::nullopt;
}

json FleetServer::updateZone(const json& params)
{
    auto& zones = model_.geofences();
    const auto call = readWrite(params, zones);
    if (call.refusal)
        return *call.refusal;
    const auto key = std::to_string(call.id);
    if (call.mode == "delete") {
        zones.erase(key);
        for (auto& [name, group] : model_.geofenceGroups().items()) {
            // The id is taken out of every group along with the zone, so that no group goes on
            // naming a zone that is gone.
            auto& members = group["zns"];
            members.erase(std::remove(members.begin(), members.end(), json(call.id)), members.end());
        }
        broadcast(FleetModel::resourceId, flags::sensors, {{"zlu", {call.id, nullptr}}});
        return json::array({call.id, nullptr});
    }
    json zone;
    if (call.mode == "create") {
        // A copy starts from the zone it copies; the params then say what differs.
        if (const auto old = integerMember(params, "oldZoneId"); old && zones.contains(std::to_string(*old)))
            zone = zones[std::to_string(*old)];
        // The id is set after the copy, otherwise the new zone would carry its source's id and
        // overwrite it. Copying zone 3 when the highest id is 8 gives zone 9.
        zone["id"] = nextId(zones);
    } else {
        zone = zones[key];
    }
    // Members the call leaves out keep their stored or copied values. The excluded names steer the
    // call itself, and "id" among them keeps a zone from moving to another key.
    for (const auto& [name, value] : params.items())
        if (name != "itemId" && name != "callMode" && name != "oldItemId" && name != "oldZoneId" && name != "id")
            zone[name] = value;
    zone["rid"] = FleetModel::resourceId;
    // The checks read the merged zone, so an update may send just what changed. Until they pass,
    // only the local copy has been altered and a refusal leaves the stored zone as it was. Type 3
    // is the circle and needs exactly one point.
    const auto type = integerMember(zone, "t");
    if (textMember(zone, "n").empty() || !type || *type < 1 || *type > 3 || !zone.contains("p") ||
        !readablePoints(zone["p"]) || (*type == 3 && zone["p"].size() != 1) || !integerMember(zone, "c"))
        return failure(4);
    // This comes after the merge, so a box, area or perimeter sent by the client is overwritten.
    deriveShape(zone);
    // The id is read from the zone because call.id is still 0 for a create.
    const auto zoneId = zone["id"].get<std::int64_t>();
    zones[std::to_string(zoneId)] = zone;
    broadcast(FleetModel::resourceId, flags::sensors, {{"zlu", {zoneId, zone}}});
    return json::array({zoneId, zone});
}

json FleetServer::updateZonesGroup(const json& params)
{
    auto& groups = model_.geofenceGroups();
    const auto call = readWrite(params, groups);
    if (call.refusal)
        return *call.refusal;
    const auto key = std::to_string(call.id);
    if (call.mode == "delete") {
        groups.erase(key);
        broadcast(FleetModel::resourceId, flags::counters, {{"zgu", {call.id, nullptr}}});
        return json::array({call.id, nullptr});
    }
    // A new group starts with "d" and "zns" filled in, so the checks below can read both; only the
    // name must come from the call. Unlike a zone, a group takes no members from the params but
    // these three.
    json group = call.mode == "create" ? json{{"id", nextId(groups)}, {"d", ""}, {"zns", json::array()}} : groups[key];
    if (params.contains("n"))
        group["n"] = params["n"];
    if (params.contains("d"))
        group["d"] = params["d"];
    if (params.contains("zns"))
        group["zns"] = params["zns"];
    if (textMember(group, "n").empty() || !group["d"].is_string() || !group["zns"].is_array())
        return failure(4);
    // Like the tests above, this looks at the copy, so one bad member refuses the write with the
    // stored group untouched.
    for (const auto& member : group["zns"])
        if (!member.is_number_integer())
            return failure(4);
    const auto groupId = group["id"].get<std::int64_t>();
    groups[std::to_string(groupId)] = group;
    broadcast(FleetModel::resourceId, flags::counters, {{"zgu", {groupId, group}}});
    return json::array({groupId, group});
}

} // namespace fleet::sim
