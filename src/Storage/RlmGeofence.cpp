/*
 * Turns a geofence into the JSON record the store keeps and back again. `init` sets the two fields
 * only a new record gets and leaves the rest to `update`, so new and refreshed copies share one
 * layout. `toGeofence` reverses that layout and supplies a default for required values it can't
 * read, and `asStored` runs both in memory, without touching a store.
 */
#include "Storage/RlmGeofence.hpp"

namespace fleet {

NewObject RlmGeofence::init(const Geofence& geofence, bool isRefersToResource)
{
    // Set here and not in `update`, which leaves both untouched when it refreshes an existing
    // record.
    Json stored{{"uniqueId", geofence.uniqueId}, {"isRefersToResource", isRefersToResource}};
    update(stored, geofence);
    return {className, std::move(stored), {}};
}

void RlmGeofence::update(Json& stored, const Geofence& geofence)
{
    stored["name"] = geofence.name;
    stored["zoneId"] = geofence.id;
    stored["resourceId"] = geofence.resourceId;
    stored["area"] = storedOptional(geofence.area);
    stored["color"] = geofence.color.value_or(0);
    stored["minZoom"] = geofence.minZoom;
    stored["maxZoom"] = geofence.maxZoom;
    stored["depiction"] = geofence.description.value_or("");
    stored["imagePath"] = geofence.imagePath.value_or("");
    stored["perimeter"] = storedOptional(geofence.perimeter);
    Boundary box = geofence.boundary.value_or(Boundary{});
    stored["boundary"] = {{"minX", box.minX}, {"minY", box.minY}, {"maxX", box.maxX},
                          {"maxY", box.maxY}, {"cenX", box.cenX}, {"cenY", box.cenY}};
    // Built afresh and assigned as a whole, so no point of an earlier outline survives; a shape
    // without points is stored as an empty array.
    Json points = Json::array();
    for (const auto& point : geofence.points)
        points.push_back({{"position", {{"x", point.position.x}, {"y", point.position.y}}},
                          {"radius", storedUnsigned(point.radius)}});
    stored["points"] = std::move(points);
    stored["typeValue"] = static_cast<int>(geofence.type);
    stored["libId"] = storedOptional(geofence.libId);
}

Geofence RlmGeofence::asStored(const Geofence& geofence)
{
    // An empty object is enough: `toGeofence` works out the unique id from the two ids and does
    // not read the resource flag.
    Json stored = Json::object();
    update(stored, geofence);
    return toGeofence(stored);
}

Geofence RlmGeofence::toGeofence(const Json& stored)
{
    auto integer = [&](const char* key, std::int64_t otherwise) {
        return json::read(stored, key, json::int64).value_or(otherwise);
    };
    Geofence geofence(json::read(stored, "name", json::text).value_or(""), integer("zoneId", 0),
                      integer("resourceId", 0));
    geofence.area = json::read(stored, "area", json::number);
    geofence.perimeter = json::read(stored, "perimeter", json::number);
    geofence.libId = json::read(stored, "libId", json::int64);
    // A record without zoom limits gets the range 1 to 19.
    geofence.minZoom = integer("minZoom", 1);
    geofence.maxZoom = integer("maxZoom", 19);
    geofence.color = json::read(stored, "color", json::uint32).value_or(0);
    geofence.description = json::read(stored, "depiction", json::text).value_or("");
    geofence.imagePath = json::read(stored, "imagePath", json::text).value_or("");
    if (const Json* box = json::member(stored, "boundary"); box && box->is_object()) {
        auto value = [&](const char* key) { return json::read(*box, key, json::number).value_or(0); };
        geofence.boundary =
            Boundary{value("minX"), value("minY"), value("maxX"), value("maxY"), value("cenX"), value("cenY")};
    }
    // Falls back twice: a missing type reads as 0, and a number `geofenceType` does not accept
    // becomes a circle.
    geofence.type = geofenceType(integer("typeValue", 0)).value_or(GeofenceType::circle);
    if (const Json* points = json::member(stored, "points"); points && points->is_array()) {
        for (const Json& point : *points) {
            // A point without a position object is still added, with the default position, so the
            // number and order of points stay as stored.
            GeofencePoint read;
            if (const Json* position = json::member(point, "position"); position && position->is_object())
                read.position = {json::read(*position, "x", json::number).value_or(0),
                                 json::read(*position, "y", json::number).value_or(0)};
            read.radius = json::read(point, "radius", json::uint64).value_or(0);
            geofence.points.push_back(read);
        }
    }
    return geofence;
}

} // namespace fleet
