#pragma once

#include "Maps/MapProviderSetUp.hpp"
#include "Maps/TileSourceSettings.hpp"
#include "Models/MapLayerType.hpp"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class ConfigProvider;
class FeaturesService;

// Decides after each sign-in whether the account may use the Google layers. The sign-in
// calls `setUp()` on its own queue once the account's features are stored; nothing here
// touches a view, so the decision runs there, before the session's items are subscribed,
// and readers on any thread see the flags of the last finished set-up.
class GoogleMapsManager final : public MapProviderSetUp {
public:
    using StubMaker = std::function<std::string()>;
    GoogleMapsManager(const ConfigProvider& config, const FeaturesService& features, StubMaker makeStub = {});

    void setUp() override;

    bool isAcceptedKey() const { return isAcceptedKey_; }
    bool isGoogleMapByDefault() const { return isGoogleMapByDefault_; }
    bool isAlreadyInitialized() const { return isAlreadyInitialized_; }
    bool isInitializedWithStub() const { return isInitializedWithStub_; }
    // The text the tile requests were given as the key: the configured key, or a stub that
    // no service accepts. It is handed over once per process and never logged.
    std::optional<std::string> providedKey() const;

private:
    const ConfigProvider& config_;
    const FeaturesService& features_;
    StubMaker makeStub_;
    mutable std::mutex mutex_;
    std::optional<std::string> providedKey_;
    std::atomic<bool> isAlreadyInitialized_{false};
    std::atomic<bool> isInitializedWithStub_{true};
    std::atomic<bool> isAcceptedKey_{false};
    std::atomic<bool> isGoogleMapByDefault_{false};
};

// Whether the account's services grant the Yandex map. Nothing here draws that map (there
// is no tile source for it), so the layer is never offered; the grant is kept for callers
// that show why.
class YandexMapsManager final : public MapProviderSetUp {
public:
    explicit YandexMapsManager(const FeaturesService& features);

    void setUp() override;

    bool isAvailable() const { return false; }
    bool isAccountGranted() const { return isAccountGranted_; }
    bool isAlreadyInitialized() const { return isAlreadyInitialized_; }

private:
    const FeaturesService& features_;
    std::atomic<bool> isAccountGranted_{false};
    std::atomic<bool> isAlreadyInitialized_{false};
};

// Whether the OpenStreetMap layer may be offered: as configured in a white-label build,
// always otherwise. Decided again at every set-up.
class OpenStreetMapsManager final : public MapProviderSetUp {
public:
    explicit OpenStreetMapsManager(const ConfigProvider& config);

    void setUp() override;
    bool isAvailable() const { return isAvailable_; }

private:
    const ConfigProvider& config_;
    std::atomic<bool> isAvailable_{true};
};

// What the map can draw now: the providers' decisions and the configured tile addresses.
struct MapProviderState {
    bool isGoogleAcceptedKey = false;
    bool isOpenStreetMapAvailable = true;
    TileSourceSettings tiles;
};

// The layer the map draws for the user's setting. A layer without tiles here (Yandex,
// Apple, Google without an accepted key or address, OpenStreetMap switched off or without
// an address) is drawn with the platform's tiles; the setting itself stays as it is.
MapLayerType drawnLayer(MapLayerType setting, const MapProviderState& state);
// The layers a settings screen may offer, in the order of the layer list.
std::vector<MapLayerType> offeredLayers(const MapProviderState& state);

// The app's three providers, set up together after each sign-in, and what the map can draw
// with their decisions and the configured tile addresses. Any thread may read it.
class MapProviders {
public:
    MapProviders(const ConfigProvider& config, const FeaturesService& features, TileSourceSettings tiles,
                 GoogleMapsManager::StubMaker makeStub = {});

    // In the order the sign-in sets them up: Google, Yandex, OpenStreetMap.
    std::vector<MapProviderSetUp*> setUps() { return {&google_, &yandex_, &openStreetMap_}; }
    const GoogleMapsManager& google() const { return google_; }
    const OpenStreetMapsManager& openStreetMap() const { return openStreetMap_; }

    MapProviderState state() const;
    // The key the keyed raster tiles are asked for with: the configured key while the Google
    // provider accepts it, none otherwise (and then those tiles have no address).
    std::optional<std::string> googleTileKey() const;

private:
    GoogleMapsManager google_;
    YandexMapsManager yandex_;
    OpenStreetMapsManager openStreetMap_;
    const TileSourceSettings tiles_;
};

} // namespace fleet
