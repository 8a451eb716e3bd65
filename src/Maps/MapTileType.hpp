#pragma once

#include "Maps/MapTypes.hpp"
#include "Models/MapLayerType.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fleet {

// Where a raster tile comes from; the number is the source's position in the list.
enum class MapTileType : int {
    nexolt = 0, // rendered by the platform's GIS render service
    osm = 1,
    googleDefault = 2,
    googleSatelite = 3,
    googleTerrain = 4,
    googleHybrid = 5,
    apple = 6,     // no tile address
    yandex = 7,    // no tile address
    geofences = 8, // the session's geofence layer, rendered by the platform
};

std::optional<MapTileType> mapTileType(std::int64_t rawValue);

// The map view that draws a layer, and the tiles that lie on it.
MapType mapType(MapLayerType layer);
MapTileType tileType(MapLayerType layer);

// What the app knows at the moment a tile address is made. Callers take a copy under their
// own lock, so tile threads never read shared state.
struct TileUrlContext {
    std::string renderBase;               // the session's GIS render address
    std::optional<std::int64_t> userId;   // the session's user; 0 in the address without one
    std::optional<std::string> sessionId; // never logged, never part of a cache key
    double screenScale = 1;               // the screen's device-pixel ratio
    std::string osmTileBase;              // from configuration, https only
    std::string googleTileBase;           // from configuration, https only
    std::optional<std::string> googleKey; // while the account may use those tiles; never logged
    std::string language;                 // the first preferred language, any form ("pt-BR")
    std::string serverAddress;            // the configured server (sdkUrl)
    std::int64_t rendererCount = 1;       // grows with each rebuild of the geofence layer
};

// The "density" of the platform's tiles: 1 for a scale of exactly 1, 3 for exactly 2, else 5.
int tileDensity(double screenScale);
// A screen scale cut to a whole number, at least 1.
int wholeScreenScale(double screenScale);
// The session id as it goes into tile addresses: letters, digits and ! ' ( ) * - . _ ~ as
// they are, every other byte percent-encoded.
std::string encodedTileSessionId(std::string_view sessionId);

// The address of one tile, or an empty text when the source has none (Apple, Yandex, a source
// whose base address is not configured, or the keyed raster tiles without a key).
std::string tileUrl(MapTileType type, int x, int y, int zoom, const TileUrlContext& context);

// The key a tile is kept under in the caches. It names the source, the tile and what makes
// its pixels differ (user, density, language), never the session id; none for tiles that
// are not cached (the geofence layer changes with every rebuild).
std::optional<std::string> tileCacheKey(MapTileType type, const TileId& tile, const TileUrlContext& context);

// How the map draws one source.
struct TileLayerSpec {
    MapTileType type = MapTileType::nexolt;
    int zIndex = 10;
    int minZoom = 0;
    int maxZoom = 20;
    // The tile image's edge in pixels on a screen of scale 1 (times the whole screen scale on
    // others); every source's tiles lie on the same 256-point grid of the map.
    int tilePixels = 256;
    bool usesCache = true;
    bool scalesWithScreen = true; // the source renders tiles for the screen's density
};

TileLayerSpec tileLayerSpec(MapTileType type);

} // namespace fleet
