#include "GeocodeRequest.hpp"

#include "Base/PercentEncoding.hpp"
#include "Network/ActionFactory.hpp"
#include "Network/ReplyParsers.hpp"

#include <charconv>
#include <sstream>

namespace fleet {

namespace {

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    return parts;
}

} // namespace

std::optional<std::array<std::int64_t, 3>> addressFormat(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    const auto parts = split(*text, '_');
    if (parts.size() < 3)
        return std::nullopt;
    // Only numbers reach the query: a property that reads otherwise could add parameters.
    std::array<std::int64_t, 3> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto& part = parts[i];
        auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), values[i], 10);
        if (part.empty() || error != std::errc() || end != part.data() + part.size())
            return std::nullopt;
    }
    return values;
}

std::string geocodeQuery(const std::vector<GeocodePoint>& points, const GeocoderSettings& settings)
{
    // Filled in place: a list written as nested initialisers copies each point's object again.
    Json coordinates = Json::array();
    coordinates.get_ref<Json::array_t&>().reserve(points.size());
    for (const auto& point : points) {
        auto& coordinate = coordinates.emplace_back(Json::object());
        coordinate["lat"] = point.latitude;
        coordinate["lon"] = point.longitude;
    }
    std::string query = percentEncoded("coords=" + coordinates.dump(), "-._~!$&'()*+,;=:@/?");
    query += "&uid=" + std::to_string(settings.userId) + "&";
    if (auto format = addressFormat(settings.addressFormat))
        query += "flags=" + std::to_string((*format)[0]) + "&city_radius=" + std::to_string((*format)[1]) +
                 "&dist_from_unit=" + std::to_string((*format)[2]);
    else
        query += "flags=" + std::to_string(defaultGeocodeFlags);
    return query;
}

std::optional<std::vector<std::string>> parseStringArrayResult(const NetworkResult& result)
{
    if (result.errorIf())
        return std::nullopt;
    return json::list(result.value(), json::text);
}

std::shared_ptr<NetworkRequestAction>
makeGisGeocodeRequest(const ActionFactory& factory, const std::vector<GeocodePoint>& points,
                      const GeocoderSettings& settings,
                      std::function<void(const std::optional<std::vector<std::string>>&)> completion)
{
    auto request = std::make_shared<NetworkRequest>(URLRequestType::default_, settings.baseUrl + "/gis_geocode?",
                                                    geocodeQuery(points, settings), std::nullopt, std::nullopt,
                                                    std::nullopt, NetworkRequest::defaultTimeout,
                                                    [completion = std::move(completion)](const NetworkResult& result) {
                                                        if (completion)
                                                            completion(parseStringArrayResult(result));
                                                    });
    return factory.makeAction(std::move(request));
}

std::shared_ptr<NetworkRequestAction> makeZonesByPointAction(const ActionFactory& factory, double latitude,
                                                             double longitude,
                                                             const std::vector<std::int64_t>& resourceIds,
                                                             NetworkCompletionHandler completion)
{
    // Built in place, as a day asks this for every one of its events.
    Json params = Json::object();
    auto& spec = params["spec"];
    spec["lat"] = latitude;
    spec["lon"] = longitude;
    auto& zones = spec["zoneId"] = Json::object();
    for (auto id : resourceIds)
        zones[std::to_string(id)] = Json::array();
    return factory.makeAction("resource/get_zones_by_point", std::move(params), std::move(completion));
}

std::shared_ptr<NetworkRequestAction> makeZoneDataAction(const ActionFactory& factory, std::int64_t resourceId,
                                                         const std::vector<std::int64_t>& zoneIds,
                                                         NetworkCompletionHandler completion)
{
    Json params = {{"itemId", resourceId}, {"col", zoneIds}, {"flags", 31}};
    return factory.makeAction("resource/get_zone_data", std::move(params), std::move(completion));
}

std::optional<std::vector<std::pair<std::int64_t, std::vector<std::int64_t>>>> zonesOfPoint(const NetworkResult& result)
{
    if (result.errorIf() || !result.value().is_object())
        return std::nullopt;
    std::vector<std::pair<std::int64_t, std::vector<std::int64_t>>> pairs;
    for (const auto& [name, list] : result.value().items()) {
        std::int64_t resource = 0;
        auto [stop, error] = std::from_chars(name.data(), name.data() + name.size(), resource, 10);
        if (!list.is_array())
            return std::nullopt;
        // A member not named by a resource id says nothing about the others.
        if (name.empty() || error != std::errc() || stop != name.data() + name.size())
            continue;
        std::vector<std::int64_t> ids;
        ids.reserve(list.size());
        for (const auto& id : list) {
            auto value = json::int64(id);
            if (!value)
                return std::nullopt;
            ids.push_back(*value);
        }
        if (!ids.empty())
            pairs.emplace_back(resource, std::move(ids));
    }
    return pairs;
}

std::optional<std::vector<Geofence>> zoneData(const NetworkResult& result, std::int64_t resourceId)
{
    if (result.errorIf())
        return std::nullopt;
    GeozonesInfoParser parser(resourceId);
    parser.parse(result.value());
    return std::move(parser.geofences);
}

} // namespace fleet
