#include "Maps/MapProviders.hpp"

#include "Platform/ConfigManager.hpp"
#include "Settings/FeaturesService.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace fleet {
namespace {

class MapProvidersTest : public ::testing::Test {
protected:
    std::unique_ptr<ConfigManager> config(const Json& values)
    {
        const auto file = std::filesystem::temp_directory_path() /
                          ("map-providers-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++) + ".json");
        std::ofstream(file) << values.dump();
        auto manager = std::make_unique<ConfigManager>(file);
        std::filesystem::remove(file);
        return manager;
    }
    void services(std::vector<FeatureService> list) { features_.setFeatures(Features{false, std::move(list)}); }
    static GoogleMapsManager::StubMaker stub()
    {
        return [] { return std::string("stub"); };
    }

    FeaturesService features_;
    int counter_ = 0;
};

TEST_F(MapProvidersTest, GoogleKeyIsAcceptedWithTheAccountsService)
{
    const auto cfg = config({{"google_maps_key", "configured-key"}});
    services({{FeatureServiceRepresentation::google, true}});
    GoogleMapsManager google(*cfg, features_, stub());
    google.setUp();
    EXPECT_TRUE(google.isGoogleMapByDefault());
    EXPECT_TRUE(google.isAcceptedKey());
    EXPECT_FALSE(google.isInitializedWithStub());
    EXPECT_EQ(google.providedKey(), "configured-key");
}

TEST_F(MapProvidersTest, AStubKeyStaysForTheProcess)
{
    const auto cfg = config({{"google_maps_key", "configured-key"}});
    services({});
    GoogleMapsManager google(*cfg, features_, stub());
    google.setUp();
    EXPECT_FALSE(google.isGoogleMapByDefault());
    EXPECT_TRUE(google.isInitializedWithStub());
    EXPECT_FALSE(google.isAcceptedKey());
    EXPECT_EQ(google.providedKey(), "stub");

    services({{FeatureServiceRepresentation::google, true}});
    google.setUp();
    EXPECT_TRUE(google.isGoogleMapByDefault());
    EXPECT_FALSE(google.isAcceptedKey());
    EXPECT_EQ(google.providedKey(), "stub");
}

TEST_F(MapProvidersTest, WhiteLabelAndOnPremiseBuilds)
{
    services({{FeatureServiceRepresentation::google, true}, {FeatureServiceRepresentation::ownGoogleService, true}});
    {
        const auto cfg = config({{"google_maps_key", "k-123"}, {"is_whitelabel", true}, {"use_google_maps", false}});
        GoogleMapsManager google(*cfg, features_, stub());
        google.setUp();
        EXPECT_FALSE(google.isGoogleMapByDefault());
    }
    {
        const auto cfg = config({{"google_maps_key", "k-123"}, {"is_whitelabel", true}, {"use_google_maps", true}});
        GoogleMapsManager google(*cfg, features_, stub());
        google.setUp();
        EXPECT_TRUE(google.isGoogleMapByDefault());
        EXPECT_TRUE(google.isAcceptedKey());
    }
    {
        const auto cfg = config({{"google_maps_key", "k-123"}, {"is_local", true}});
        GoogleMapsManager google(*cfg, features_, stub());
        google.setUp();
        EXPECT_TRUE(google.isGoogleMapByDefault());
        EXPECT_FALSE(google.isAcceptedKey());
    }
    {
        const auto cfg = config(Json::object());
        GoogleMapsManager google(*cfg, features_, stub());
        google.setUp();
        EXPECT_FALSE(google.isGoogleMapByDefault());
    }
}

TEST_F(MapProvidersTest, OnlyTheFirstEntryOfAServiceCounts)
{
    services(
        {{FeatureServiceRepresentation::yandexService, false}, {FeatureServiceRepresentation::yandexService, true}});
    YandexMapsManager yandex(features_);
    yandex.setUp();
    EXPECT_FALSE(yandex.isAccountGranted());
    EXPECT_FALSE(yandex.isAvailable());

    services(
        {{FeatureServiceRepresentation::yandexService, false}, {FeatureServiceRepresentation::ownYandexService, true}});
    YandexMapsManager own(features_);
    own.setUp();
    EXPECT_TRUE(own.isAccountGranted());
    EXPECT_FALSE(own.isAvailable()); // no tile source draws it
}

TEST_F(MapProvidersTest, OpenStreetMapFollowsTheWhiteLabelSwitch)
{
    struct Case {
        Json values;
        bool available;
    };
    const Case cases[] = {
        {{{"is_whitelabel", true}, {"is_disabled_osm", true}}, false},
        {{{"is_whitelabel", true}, {"is_disabled_osm", false}}, true},
        {{{"is_whitelabel", false}, {"is_disabled_osm", true}}, true},
    };
    for (const Case& test : cases) {
        const auto cfg = config(test.values);
        OpenStreetMapsManager osm(*cfg);
        osm.setUp();
        EXPECT_EQ(osm.isAvailable(), test.available) << test.values.dump();
    }
}

TEST(MapLayers, LayersWithoutTilesAreDrawnWithThePlatformsOwn)
{
    MapProviderState state;
    state.tiles.osmTileBase = "https://osm.example";
    struct Case {
        MapLayerType setting;
        MapLayerType drawn;
    };
    const Case cases[] = {
        {MapLayerType::yandex, MapLayerType::nexolt},        {MapLayerType::apple, MapLayerType::nexolt},
        {MapLayerType::googleDefault, MapLayerType::nexolt}, {MapLayerType::osm, MapLayerType::osm},
        {MapLayerType::nexolt, MapLayerType::nexolt},
    };
    for (const Case& test : cases)
        EXPECT_EQ(drawnLayer(test.setting, state), test.drawn) << static_cast<int>(test.setting);
    EXPECT_EQ(offeredLayers(state), (std::vector<MapLayerType>{MapLayerType::nexolt, MapLayerType::osm}));

    state.isGoogleAcceptedKey = true;
    state.tiles.googleTileBase = "https://raster.example";
    state.isOpenStreetMapAvailable = false;
    EXPECT_EQ(drawnLayer(MapLayerType::googleSatelite, state), MapLayerType::googleSatelite);
    EXPECT_EQ(drawnLayer(MapLayerType::osm, state), MapLayerType::nexolt);
    EXPECT_EQ(offeredLayers(state).size(), 5u);
}

} // namespace
} // namespace fleet
