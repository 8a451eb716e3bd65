/*
 * Checks how the configuration and the account's list of services decide which map layers a user
 * may pick and which one is drawn. Each test writes a configuration, sets the services, builds a
 * provider manager and calls setUp(), which has to run before the answers are read and again after
 * the services change. The later tests join the managers' results in one state, from which the
 * offered layers, the drawn layer and the Google tile key are derived.
 */
#include "Maps/MapProviders.hpp"

#include "Platform/ConfigManager.hpp"
#include "Settings/FeaturesService.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace fleet {
namespace {

// Base of the provider tests. The features object lives here, so it outlasts every manager a test
// builds on it.
class MapProvidersTest : public ::testing::Test {
protected:
    // The file is removed as soon as the manager is built, so the tests rely on the constructor
    // reading all of it. The process id and the counter keep the names apart when several test
    // programs run at once.
    std::unique_ptr<ConfigManager> config(const Json& values)
    {
        const auto file = std::filesystem::temp_directory_path() /
                          ("map-providers-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++) + ".json");
        // The stream is a temporary and closes at the end of this statement, so the text is on
        // disk before the manager opens the file.
        std::ofstream(file) << values.dump();
        auto manager = std::make_unique<ConfigManager>(file);
        std::filesystem::remove(file);
        return manager;
    }
    // Replaces the whole list. A manager built earlier takes the new list into account at its next
    // setUp().
    void services(std::vector<FeatureService> list) { features_.setFeatures(Features{false, std::move(list)}); }
    // A fixed text in place of a generated key lets a test tell the stub from the configured key.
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

    // The service arrives after the stub key is already in use. The second setUp() makes Google
    // the default map, but the key stays the stub and so is still not accepted.
    services({{FeatureServiceRepresentation::google, true}});
    google.setUp();
    EXPECT_TRUE(google.isGoogleMapByDefault());
    EXPECT_FALSE(google.isAcceptedKey());
    EXPECT_EQ(google.providedKey(), "stub");
}

TEST_F(MapProvidersTest, WhiteLabelAndOnPremiseBuilds)
{
    // Both kinds of Google service are granted, so the results of the four blocks depend on the
    // configuration alone.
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
        // Being the default map and having an accepted key are separate answers: an on-premise
        // build gets the first without the second.
        const auto cfg = config({{"google_maps_key", "k-123"}, {"is_local", true}});
        GoogleMapsManager google(*cfg, features_, stub());
        google.setUp();
        EXPECT_TRUE(google.isGoogleMapByDefault());
        EXPECT_FALSE(google.isAcceptedKey());
    }
    {
        // Without a configured key Google is not the default, whatever the account grants.
        const auto cfg = config(Json::object());
        GoogleMapsManager google(*cfg, features_, stub());
        google.setUp();
        EXPECT_FALSE(google.isGoogleMapByDefault());
    }
}

TEST_F(MapProvidersTest, OnlyTheFirstEntryOfAServiceCounts)
{
    // The entry that is switched off comes first and decides; the later one for the same service
    // is not consulted.
    services(
        {{FeatureServiceRepresentation::yandexService, false}, {FeatureServiceRepresentation::yandexService, true}});
    YandexMapsManager yandex(features_);
    yandex.setUp();
    EXPECT_FALSE(yandex.isAccountGranted());
    EXPECT_FALSE(yandex.isAvailable());

    // Here the two entries are different services, so the second is the first of its own kind, and
    // either service is enough to grant the account.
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
    // OpenStreetMap goes away when both switches are on. The last row shows that outside a
    // white-label build the switch to disable it has no effect.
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

TEST_F(MapProvidersTest, TheSetUpAfterASignInDecidesTheLayersOnOffer)
{
    using L = MapLayerType;
    using F = FeatureServiceRepresentation;
    // The expected lists are compared as vectors, so they fix the order of the layers as well as
    // their choice.
    const std::vector<L> platformAndOsm{L::nexolt, L::osm};
    const std::vector<L> all{L::nexolt, L::osm, L::googleDefault, L::googleSatelite, L::googleTerrain, L::googleHybrid};
    const Json key = {{"google_maps_key", "k-123"}};
    // Copies the configuration that holds the key and lays the extra values over it, so every row
    // built this way has a key.
    auto with = [&key](Json more) {
        Json merged = key;
        merged.update(more);
        return merged;
    };
    struct Case {
        const char* name;
        Json config;
        std::vector<FeatureService> services;
        std::vector<L> offered;
        // Kept apart from the offered layers because the two can differ: in the on-premise row
        // Google is the default while none of its layers is offered.
        bool byDefault;
    };
    const Case cases[] = {
        {"key, service", key, {{F::google, true}}, all, true},
        {"key, no service", key, {}, platformAndOsm, false},
        {"key, service switched off", key, {{F::google, false}}, platformAndOsm, false},
        {"key, own service only", key, {{F::ownGoogleService, true}}, platformAndOsm, false},
        {"no key, service", Json::object(), {{F::google, true}}, platformAndOsm, false},
        {"key, service, OpenStreetMap off outside white-label",
         with({{"is_disabled_osm", true}}),
         {{F::google, true}},
         all,
         true},
        {"white-label with the keyed map and its own service",
         with({{"is_whitelabel", true}, {"use_google_maps", true}}),
         {{F::ownGoogleService, true}},
         all,
         true},
        {"white-label with the keyed map, the common service only",
         with({{"is_whitelabel", true}, {"use_google_maps", true}}),
         {{F::google, true}},
         platformAndOsm,
         false},
        {"white-label without the keyed map",
         with({{"is_whitelabel", true}, {"use_google_maps", false}}),
         {{F::ownGoogleService, true}},
         platformAndOsm,
         false},
        {"white-label without OpenStreetMap",
         with({{"is_whitelabel", true}, {"is_disabled_osm", true}}),
         {{F::ownGoogleService, true}},
         {L::nexolt},
         false},
        {"white-label without OpenStreetMap, with the keyed map",
         with({{"is_whitelabel", true}, {"is_disabled_osm", true}, {"use_google_maps", true}}),
         {{F::ownGoogleService, true}},
         {L::nexolt, L::googleDefault, L::googleSatelite, L::googleTerrain, L::googleHybrid},
         true},
        {"on-premise: the key is never accepted",
         with({{"is_local", true}}),
         {{F::google, true}},
         platformAndOsm,
         true},
    };
    // Both tile addresses are given for every row, so a layer missing from the list is missing
    // because of the configuration or the services.
    TileSourceSettings tiles;
    tiles.osmTileBase = "https://osm.example";
    tiles.googleTileBase = "https://raster.example";
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto cfg = config(test.config);
        services(test.services);
        // Built anew for each row, because a manager that has once taken the stub key keeps it and
        // would spoil the rows after it.
        MapProviders providers(*cfg, features_, tiles, stub());
        for (MapProviderSetUp* setUp : providers.setUps())
            setUp->setUp();
        EXPECT_EQ(offeredLayers(providers.state()), test.offered);
        EXPECT_EQ(providers.google().isGoogleMapByDefault(), test.byDefault);
        // Reading the last layer is enough: where a row offers Google's layers they close the list
        // with the hybrid one, and no row has an empty list.
        const bool keyed = test.offered.back() == L::googleHybrid;
        EXPECT_EQ(providers.googleTileKey(), keyed ? std::optional<std::string>("k-123") : std::nullopt)
            << "the tiles carry the configured key only while they are offered";
    }
}

TEST(MapLayers, LayersWithoutTilesAreDrawnWithThePlatformsOwn)
{
    // A fresh state has OpenStreetMap available and no accepted Google key, so an address is all
    // that OpenStreetMap still needs.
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

    // The two sides change places: Google now has both key and address, while OpenStreetMap keeps
    // its address but is unavailable and falls back to the platform's layer.
    state.isGoogleAcceptedKey = true;
    state.tiles.googleTileBase = "https://raster.example";
    state.isOpenStreetMapAvailable = false;
    EXPECT_EQ(drawnLayer(MapLayerType::googleSatelite, state), MapLayerType::googleSatelite);
    EXPECT_EQ(drawnLayer(MapLayerType::osm, state), MapLayerType::nexolt);
    // The platform's layer and the four Google ones.
    EXPECT_EQ(offeredLayers(state).size(), 5u);
}

} // namespace
} // namespace fleet
