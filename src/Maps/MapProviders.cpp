#include "Maps/MapProviders.hpp"

#include "Platform/ConfigManager.hpp"
#include "Platform/Uuid.hpp"
#include "Settings/FeaturesService.hpp"

namespace fleet {

GoogleMapsManager::GoogleMapsManager(const ConfigProvider& config, const FeaturesService& features, StubMaker makeStub)
    : config_(config), features_(features), makeStub_(makeStub ? std::move(makeStub) : StubMaker(makeUuidString))
{
}

void GoogleMapsManager::setUp()
{
    const bool google = features_.isEnabled(FeatureServiceRepresentation::google);
    const bool ownGoogle = features_.isEnabled(FeatureServiceRepresentation::ownGoogleService);
    bool byDefault = false;
    if (!config_.isGoogleMapsKeyExist())
        byDefault = false;
    else if (!config_.isWhitelabel())
        byDefault = google;
    else
        byDefault = config_.isUseGoogleMaps() && ownGoogle;
    isGoogleMapByDefault_ = byDefault;

    if (!isAlreadyInitialized_) {
        std::lock_guard lock(mutex_);
        isAlreadyInitialized_ = true;
        isInitializedWithStub_ = !byDefault;
        providedKey_ = byDefault ? config_.googleMapsKey() : makeStub_();
    }
    if (!config_.isLocal())
        isAcceptedKey_ = byDefault && !isInitializedWithStub_;
}

std::optional<std::string> GoogleMapsManager::providedKey() const
{
    std::lock_guard lock(mutex_);
    return providedKey_;
}

YandexMapsManager::YandexMapsManager(const FeaturesService& features) : features_(features) {}

void YandexMapsManager::setUp()
{
    if (isAlreadyInitialized_)
        return;
    isAccountGranted_ = features_.isEnabled(FeatureServiceRepresentation::yandexService) ||
                        features_.isEnabled(FeatureServiceRepresentation::ownYandexService);
    isAlreadyInitialized_ = true;
}

OpenStreetMapsManager::OpenStreetMapsManager(const ConfigProvider& config) : config_(config) {}

void OpenStreetMapsManager::setUp()
{
    isAvailable_ = config_.isWhitelabel() ? config_.isUseOpenStreetMaps() : true;
}

namespace {

bool canDraw(MapLayerType layer, const MapProviderState& state)
{
    switch (layer) {
    case MapLayerType::nexolt:
        return true;
    case MapLayerType::osm:
        return state.isOpenStreetMapAvailable && !state.tiles.osmTileBase.empty();
    case MapLayerType::googleDefault:
    case MapLayerType::googleSatelite:
    case MapLayerType::googleTerrain:
    case MapLayerType::googleHybrid:
        return state.isGoogleAcceptedKey && !state.tiles.googleTileBase.empty();
    case MapLayerType::yandex:
    case MapLayerType::apple:
        return false;
    }
    return false;
}

} // namespace

MapLayerType drawnLayer(MapLayerType setting, const MapProviderState& state)
{
    return canDraw(setting, state) ? setting : MapLayerType::nexolt;
}

std::vector<MapLayerType> offeredLayers(const MapProviderState& state)
{
    std::vector<MapLayerType> layers;
    for (MapLayerType layer :
         {MapLayerType::nexolt, MapLayerType::osm, MapLayerType::googleDefault, MapLayerType::googleSatelite,
          MapLayerType::googleTerrain, MapLayerType::googleHybrid, MapLayerType::yandex, MapLayerType::apple})
        if (canDraw(layer, state))
            layers.push_back(layer);
    return layers;
}

MapProviders::MapProviders(const ConfigProvider& config, const FeaturesService& features, TileSourceSettings tiles,
                           GoogleMapsManager::StubMaker makeStub)
    : google_(config, features, std::move(makeStub)), yandex_(features), openStreetMap_(config),
      tiles_(std::move(tiles))
{
}

MapProviderState MapProviders::state() const
{
    return {google_.isAcceptedKey(), openStreetMap_.isAvailable(), tiles_};
}

std::optional<std::string> MapProviders::googleTileKey() const
{
    return google_.isAcceptedKey() ? google_.providedKey() : std::nullopt;
}

} // namespace fleet
