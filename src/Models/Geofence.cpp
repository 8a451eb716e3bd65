#include "Geofence.hpp"

#include "Platform/UrlParts.hpp"

namespace fleet {

Geofence::Geofence(std::string name, std::int64_t id, std::int64_t resourceId)
    : name(std::move(name)), id(id), resourceId(resourceId), uniqueId(makeUniqueId(resourceId, id))
{
}

std::optional<GeofencePoint> GeofencePoint::fromJson(const Json& json)
{
    auto x = json::read(json, "x", json::number);
    auto y = json::read(json, "y", json::number);
    auto r = json::read(json, "r", json::uint64);
    if (!x || !y || !r)
        return std::nullopt;
    return GeofencePoint{{*x, *y}, *r};
}

namespace {

std::optional<Boundary> readBoundary(const Json* box)
{
    if (!box || !box->is_object())
        return std::nullopt;
    for (const Json& value : *box)
        if (!value.is_number())
            return std::nullopt;
    auto at = [box](const char* key) { return json::read(*box, key, json::number).value_or(0); };
    return Boundary{at("min_x"), at("min_y"), at("max_x"), at("max_y"), at("cen_x"), at("cen_y")};
}

std::vector<GeofencePoint> readPoints(const Json* points)
{
    std::vector<GeofencePoint> read;
    if (!points || !points->is_array())
        return read;
    for (const Json& point : *points)
        if (!point.is_object())
            return {};
    for (const Json& point : *points)
        if (auto p = GeofencePoint::fromJson(point))
            read.push_back(*p);
    return read;
}

} // namespace

std::optional<Geofence> Geofence::fromJson(const Json& json)
{
    auto name = json::read(json, "n", json::text);
    auto id = json::read(json, "id", json::int64);
    if (!name || !id)
        return std::nullopt;
    Geofence geofence(*name, *id, json::read(json, "rid", json::int64).value_or(0));
    geofence.boundary = readBoundary(json::member(json, "b"));
    geofence.points = readPoints(json::member(json, "p"));
    geofence.area = json::read(json, "ar", json::number);
    geofence.color = json::read(json, "c", json::uint32);
    geofence.description = json::read(json, "d", json::text);
    geofence.imagePath = json::read(json, "icon", json::text);
    geofence.perimeter = json::read(json, "pr", json::number);
    geofence.minZoom = json::read(json, "min", json::int64).value_or(0);
    geofence.maxZoom = json::read(json, "max", json::int64).value_or(18);
    if (auto type = json::read(json, "t", json::int64))
        geofence.type = geofenceType(*type).value_or(GeofenceType::circle);
    geofence.libId = json::read(json, "libId", json::int64);
    return geofence;
}

std::optional<Geofence> Geofence::fromKeyedZone(const Json& keyedZone, std::int64_t resourceId)
{
    if (!keyedZone.is_object() || keyedZone.empty() || !keyedZone.begin()->is_object())
        return std::nullopt;
    Json zone = *keyedZone.begin();
    zone["rid"] = resourceId;
    return fromJson(zone);
}

PropItem Geofence::propItem() const
{
    Json box = Json::object();
    if (boundary)
        box = {{"minX", boundary->minX}, {"minY", boundary->minY}, {"maxX", boundary->maxX},
               {"maxY", boundary->maxY}, {"cenX", boundary->cenX}, {"cenY", boundary->cenY}};
    Json params = {
        {"n", name},
        {"id", id},
        {"itemId", resourceId},
        {"ar", area.value_or(0)},
        {"c", color.value_or(0)},
        {"d", description.value_or("")},
        {"icon", imagePath.value_or("")},
        {"pr", perimeter.value_or(0)},
        {"min", minZoom},
        {"max", maxZoom},
        {"b", box},
        {"libId", libId.value_or(0)},
        {"t", static_cast<int>(type)},
    };
    return PropItem{resourceId, "resource/update_zone", std::move(params)};
}

std::optional<std::string> Geofence::imageURLString(std::string_view sdkUrl,
                                                    const std::optional<std::string>& sessionId) const
{
    if (!imagePath || imagePath->empty())
        return std::nullopt;
    return serverResourceUrl(std::string(sdkUrl), serverPathEncoded(*imagePath), {}, sessionId);
}

std::vector<TitleRun> Geofence::attributedTitle() const
{
    std::vector<TitleRun> runs;
    if (color)
        runs.push_back({IconFontCode::myLocation, {}, *color | 0xFF000000u});
    runs.push_back({std::nullopt, name, std::nullopt});
    return runs;
}

std::optional<std::vector<TitleRun>> Geofence::attributedNames(const std::vector<Geofence>& geofences)
{
    if (geofences.empty())
        return std::nullopt;
    std::vector<TitleRun> runs;
    for (const Geofence& geofence : geofences) {
        if (!runs.empty())
            runs.push_back({std::nullopt, ", ", namedColor("dark_gray_2")});
        auto title = geofence.attributedTitle();
        runs.insert(runs.end(), title.begin(), title.end());
    }
    return runs;
}

} // namespace fleet
