#include "Maps/MapTileType.hpp"
#include "Maps/TileSourceSettings.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

TileUrlContext context()
{
    TileUrlContext c;
    c.renderBase = "https://render.example/host.example";
    c.userId = 77;
    c.sessionId = "a+b/c=d e-f.g_h";
    c.screenScale = 2;
    c.osmTileBase = "https://osm.example";
    c.googleTileBase = "https://raster.example";
    c.googleKey = "key+1/x";
    c.language = "pt-BR";
    c.serverAddress = "https://fleet.example";
    c.rendererCount = 3;
    return c;
}

TEST(MapTileType, AddressesOfEverySource)
{
    const auto c = context();
    const std::string sid = "a%2Bb%2Fc%3Dd%20e-f.g_h";
    struct Case {
        MapTileType type;
        int zoom;
        std::string url;
    };
    const Case cases[] = {
        {MapTileType::nexolt, 10,
         "https://render.example/host.example/gis_render/5_6_7/77/tile.png?density=3&sid=" + sid},
        {MapTileType::nexolt, 17,
         "https://render.example/host.example/gis_render/5_6_0/77/tile.png?density=3&sid=" + sid},
        {MapTileType::nexolt, 19,
         "https://render.example/host.example/gis_render/5_6_-2/77/tile.png?density=3&sid=" + sid},
        {MapTileType::osm, 10, "https://osm.example/10/5/6.png"},
        {MapTileType::googleDefault, 10, "https://raster.example/vt/lyrs=m&hl=pt&x=5&y=6&z=10&key=key%2B1%2Fx"},
        {MapTileType::googleSatelite, 10, "https://raster.example/vt/lyrs=s&hl=pt&x=5&y=6&z=10&key=key%2B1%2Fx"},
        {MapTileType::googleTerrain, 10, "https://raster.example/vt/lyrs=p&hl=pt&x=5&y=6&z=10&key=key%2B1%2Fx"},
        {MapTileType::googleHybrid, 10, "https://raster.example/vt/lyrs=y&hl=pt&x=5&y=6&z=10&key=key%2B1%2Fx"},
        {MapTileType::geofences, 18, "https://fleet.example/adfurl3/avl_render/5_6_-1/" + sid + ".png"},
        {MapTileType::apple, 10, ""},
        {MapTileType::yandex, 10, ""},
    };
    for (const Case& test : cases)
        EXPECT_EQ(tileUrl(test.type, 5, 6, test.zoom, c), test.url) << static_cast<int>(test.type);
}

TEST(MapTileType, DensityFollowsTheScreenScale)
{
    auto c = context();
    for (auto [scale, density] : {std::pair{1.0, "1"}, {2.0, "3"}, {3.0, "5"}, {1.5, "5"}}) {
        c.screenScale = scale;
        EXPECT_NE(tileUrl(MapTileType::nexolt, 0, 0, 3, c).find(std::string("density=") + density + "&"),
                  std::string::npos)
            << scale;
    }
    EXPECT_EQ(wholeScreenScale(2.5), 2);
    EXPECT_EQ(wholeScreenScale(0.5), 1);
}

TEST(MapTileType, NoUserAndNoSessionIdKeepTheirPlaces)
{
    auto c = context();
    c.userId.reset();
    c.sessionId.reset();
    EXPECT_EQ(tileUrl(MapTileType::nexolt, 1, 2, 3, c),
              "https://render.example/host.example/gis_render/1_2_14/0/tile.png?density=3&sid=");
    EXPECT_EQ(tileUrl(MapTileType::geofences, 1, 2, 3, c), "https://fleet.example/adfurl3/avl_render/1_2_14/.png");
    c.language = "en";
    EXPECT_EQ(tileUrl(MapTileType::googleDefault, 1, 2, 3, c),
              "https://raster.example/vt/lyrs=m&hl=en&x=1&y=2&z=3&key=key%2B1%2Fx");
}

TEST(MapTileType, ASourceWithoutAConfiguredAddressHasNoTiles)
{
    TileUrlContext c;
    for (auto type : {MapTileType::nexolt, MapTileType::osm, MapTileType::googleDefault, MapTileType::geofences})
        EXPECT_EQ(tileUrl(type, 1, 2, 3, c), "") << static_cast<int>(type);
    // The keyed raster tiles have no address without the account's key.
    auto keyless = context();
    for (std::optional<std::string> key : {std::optional<std::string>(), std::optional<std::string>("")}) {
        keyless.googleKey = key;
        EXPECT_EQ(tileUrl(MapTileType::googleSatelite, 1, 2, 3, keyless), "");
    }
}

TEST(MapTileType, CacheKeysNeverHoldTheSessionId)
{
    const auto c = context();
    for (auto type : {MapTileType::nexolt, MapTileType::osm, MapTileType::googleHybrid}) {
        const auto key = tileCacheKey(type, {10, 5, 6}, c);
        ASSERT_TRUE(key);
        EXPECT_EQ(key->find("a+b"), std::string::npos);
        EXPECT_EQ(key->find("a%2Bb"), std::string::npos);
        EXPECT_EQ(key->find("key"), std::string::npos) << "nor the map key";
    }
    EXPECT_FALSE(tileCacheKey(MapTileType::geofences, {10, 5, 6}, c));
    auto other = c;
    other.userId = 78;
    EXPECT_NE(tileCacheKey(MapTileType::nexolt, {10, 5, 6}, c), tileCacheKey(MapTileType::nexolt, {10, 5, 6}, other));
    other.sessionId = "another";
    other.userId = 77;
    EXPECT_EQ(tileCacheKey(MapTileType::nexolt, {10, 5, 6}, c), tileCacheKey(MapTileType::nexolt, {10, 5, 6}, other));
}

TEST(MapTileType, LayersRawValuesAndTheirViews)
{
    EXPECT_EQ(mapLayerType(123321), MapLayerType::apple);
    EXPECT_EQ(mapLayerType(5), std::nullopt);
    EXPECT_EQ(mapTileType(8), MapTileType::geofences);
    EXPECT_EQ(mapTileType(9), std::nullopt);
    EXPECT_EQ(mapType(MapLayerType::osm), MapType::google);
    EXPECT_EQ(mapType(MapLayerType::yandex), MapType::yandex);
    EXPECT_EQ(mapType(MapLayerType::apple), MapType::apple);
    EXPECT_EQ(tileType(MapLayerType::googleHybrid), MapTileType::googleHybrid);
    EXPECT_EQ(tileLayerSpec(MapTileType::nexolt).maxZoom, 17);
    EXPECT_EQ(tileLayerSpec(MapTileType::osm).maxZoom, 19);
    EXPECT_EQ(tileLayerSpec(MapTileType::googleDefault).maxZoom, 20);
    EXPECT_EQ(tileLayerSpec(MapTileType::geofences).zIndex, 20);
    EXPECT_EQ(tileLayerSpec(MapTileType::geofences).tilePixels, 512);
    EXPECT_FALSE(tileLayerSpec(MapTileType::geofences).usesCache);
}

TEST(TileSourceSettings, OnlyHttpsAddressesAreTaken)
{
    const auto settings = TileSourceSettings::fromConfig(Json{{"osm_tile_url", "http://tiles.example"},
                                                              {"google_tile_url", "https://raster.example/"},
                                                              {"osm_tile_attribution", "© contributors"}});
    EXPECT_EQ(settings.osmTileBase, "");
    EXPECT_EQ(settings.googleTileBase, "https://raster.example");
    EXPECT_EQ(settings.osmAttribution, "© contributors");
    EXPECT_EQ(TileSourceSettings::fromConfig(Json::array()).osmTileBase, "");
    EXPECT_EQ(TileSourceSettings::fromConfig(Json{{"osm_tile_url", 5}}).osmTileBase, "");
    EXPECT_FALSE(isHttpsAddress("https://"));
    EXPECT_FALSE(isHttpsAddress("https:///x"));
    EXPECT_FALSE(isHttpsAddress("https://a b"));
    EXPECT_TRUE(isHttpsAddress("https://a.example:8443/tiles"));
}

} // namespace
} // namespace fleet
