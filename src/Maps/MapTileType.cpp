/*
 * Turns a map layer setting into the map view that draws it and the raster source of its tiles,
 * then makes each tile's address, cache key and drawing limits. The functions keep no state: what
 * varies by session, screen or configuration comes in through TileUrlContext, so the same
 * arguments give the same text. tileUrl and tileCacheKey share the helpers for density, language
 * and the Google layer letter, so anything new in an address that changes a tile's pixels belongs
 * in the key as well.
 */
#include "Maps/MapTileType.hpp"

#include "Base/PercentEncoding.hpp"

#include <algorithm>
#include <cmath>

namespace fleet {

std::optional<MapTileType> mapTileType(std::int64_t rawValue)
{
    // The bounds are the first and last numbers of MapTileType, nexolt 0 and geofences 8. A source
    // added after geofences is refused here until the upper bound grows with it.
    if (rawValue < 0 || rawValue > 8)
        return std::nullopt;
    return static_cast<MapTileType>(rawValue);
}

MapType mapType(MapLayerType layer)
{
    switch (layer) {
    case MapLayerType::yandex:
        return MapType::yandex;
    case MapLayerType::apple:
        return MapType::apple;
    // The platform's tiles, OSM and the four Google layers all lie on the Google view.
    default:
        return MapType::google;
    }
}

MapTileType tileType(MapLayerType layer)
{
    switch (layer) {
    case MapLayerType::nexolt:
        return MapTileType::nexolt;
    case MapLayerType::osm:
        return MapTileType::osm;
    case MapLayerType::googleDefault:
        return MapTileType::googleDefault;
    case MapLayerType::googleSatelite:
        return MapTileType::googleSatelite;
    case MapLayerType::googleTerrain:
        return MapTileType::googleTerrain;
    case MapLayerType::googleHybrid:
        return MapTileType::googleHybrid;
    case MapLayerType::yandex:
        return MapTileType::yandex;
    case MapLayerType::apple:
        return MapTileType::apple;
    }
    // Reached only by a number outside the listed layers, such as one cast from a stored value.
    return MapTileType::nexolt;
}

int tileDensity(double screenScale)
{
    if (screenScale == 1)
        return 1;
    if (screenScale == 2)
        return 3;
    // The comparisons are exact, so 1.5 and 3 both give 5.
    return 5;
}

int wholeScreenScale(double screenScale)
{
    // This test comes before the cast because converting NaN or infinity to int is undefined.
    if (!std::isfinite(screenScale))
        return 1;
    // The cast cuts toward zero: 2.75 gives 2, and 0.5 gives 0, which max lifts to 1.
    return std::max(1, static_cast<int>(screenScale));
}

std::string encodedTileSessionId(std::string_view sessionId)
{
    return percentEncoded(sessionId, "!'()*-._~");
}

namespace {

const char* googleLetter(MapTileType type)
{
    switch (type) {
    case MapTileType::googleSatelite:
        return "s";
    case MapTileType::googleTerrain:
        return "p";
    case MapTileType::googleHybrid:
        return "y";
    default:
        return "m";
    }
}

std::string languagePart(const std::string& language)
{
    // "pt-BR" gives "pt"; an empty language gives an empty part and does not throw.
    return language.substr(0, 2);
}

std::string zoomPart(int zoom)
{
    // The platform's render addresses count zoom downwards: zoom 17 becomes 0 and zoom 3 becomes
    // 14.
    return std::to_string(17 - zoom);
}

} // namespace

std::string tileUrl(MapTileType type, int x, int y, int zoom, const TileUrlContext& context)
{
    const std::string xs = std::to_string(x);
    const std::string ys = std::to_string(y);
    // Without a session the address is still made, with an empty session part.
    const std::string sid = encodedTileSessionId(context.sessionId.value_or(""));
    switch (type) {
    case MapTileType::nexolt:
        if (context.renderBase.empty())
            return {};
        // Tile 5, 3 at zoom 15 for user 7 on a screen of scale 2 ends in
        // /gis_render/5_3_2/7/tile.png?density=3&sid= and the encoded session id.
        return context.renderBase + "/gis_render/" + xs + "_" + ys + "_" + zoomPart(zoom) + "/" +
               std::to_string(context.userId.value_or(0)) +
               "/tile.png?density=" + std::to_string(tileDensity(context.screenScale)) + "&sid=" + sid;
    case MapTileType::osm:
        if (context.osmTileBase.empty())
            return {};
        return context.osmTileBase + "/" + std::to_string(zoom) + "/" + xs + "/" + ys + ".png";
    case MapTileType::googleDefault:
    case MapTileType::googleSatelite:
    case MapTileType::googleTerrain:
    case MapTileType::googleHybrid:
        // The service answers only a keyed address.
        if (context.googleTileBase.empty() || !context.googleKey || context.googleKey->empty())
            return {};
        return context.googleTileBase + "/vt/lyrs=" + googleLetter(type) + "&hl=" + languagePart(context.language) +
               "&x=" + xs + "&y=" + ys + "&z=" + std::to_string(zoom) + "&key=" + percentEncoded(*context.googleKey);
    case MapTileType::geofences:
        if (context.serverAddress.empty())
            return {};
        // The rebuild counter is part of the path, so a rebuilt layer gets addresses that differ
        // from the earlier ones.
        return context.serverAddress + "/adfurl" + std::to_string(context.rendererCount) + "/avl_render/" + xs + "_" +
               ys + "_" + zoomPart(zoom) + "/" + sid + ".png";
    case MapTileType::apple:
    case MapTileType::yandex:
        return {};
    }
    return {};
}

std::optional<std::string> tileCacheKey(MapTileType type, const TileId& tile, const TileUrlContext& context)
{
    const std::string place = std::to_string(tile.z) + "/" + std::to_string(tile.x) + "/" + std::to_string(tile.y);
    switch (type) {
    case MapTileType::nexolt:
        // The key holds the density, not the scale, so screens of scale 1.5 and 3 share tiles.
        return "nexolt/" + context.renderBase + "/" + std::to_string(context.userId.value_or(0)) + "/" +
               std::to_string(tileDensity(context.screenScale)) + "/" + place;
    case MapTileType::osm:
        return "osm/" + context.osmTileBase + "/" + place;
    case MapTileType::googleDefault:
    case MapTileType::googleSatelite:
    case MapTileType::googleTerrain:
    case MapTileType::googleHybrid:
        // Neither the base address nor the access key is in here, so a change of either leaves the
        // cache keys as they were.
        return std::string("google/") + googleLetter(type) + "/" + languagePart(context.language) + "/" + place;
    case MapTileType::geofences:
    case MapTileType::apple:
    case MapTileType::yandex:
        return std::nullopt;
    }
    return std::nullopt;
}

TileLayerSpec tileLayerSpec(MapTileType type)
{
    TileLayerSpec spec;
    spec.type = type;
    switch (type) {
    case MapTileType::nexolt:
        // Keeps zoomPart from going below 0 for this source.
        spec.maxZoom = 17;
        break;
    case MapTileType::osm:
        spec.maxZoom = 19;
        spec.scalesWithScreen = false;
        break;
    case MapTileType::geofences:
        spec.zIndex = 20;
        spec.tilePixels = 512;
        // Agrees with tileCacheKey, which has no key for this source; change the two together.
        spec.usesCache = false;
        break;
    default:
        spec.scalesWithScreen = false;
        break;
    }
    return spec;
}

} // namespace fleet
