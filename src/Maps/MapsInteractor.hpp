#pragma once

#include "Base/ObservationToken.hpp"
#include "Maps/MapsModule.hpp"
#include "Models/Settings.hpp"
#include "Models/User.hpp"
#include "Settings/SettingsService.hpp"
#include "Storage/StoreChanges.hpp"

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

namespace fleet {

class DataStorage;
class DispatchQueue;
class LocationProvider;
class MapRenderer;

// What every map module needs of the app, handed to each module by its host. The app fills it
// in once (the composition root).
struct MapsModuleServices {
    std::weak_ptr<const DataStorage> storage;
    // The unit as the session's live fleet holds it now (any thread), none when it is not in
    // the fleet: a tapped marker opens its unit from it at once, whatever the store is busy
    // with. The store is asked when it is empty.
    std::function<std::shared_ptr<const Unit>(std::int64_t)> liveUnit;
    std::shared_ptr<DispatchQueue> mainQueue;
    std::function<std::optional<User>()> sessionUser;
    // Writes the map's own setting changes (the layer, grouping) to the server and the store.
    std::shared_ptr<SettingsService> settingsService;
    // A new location service, one per module; none where the device has no position.
    std::function<std::shared_ptr<LocationProvider>()> makeLocationProvider;
    std::shared_ptr<MapRenderer> renderer;
    // The layer the map draws for the user's setting: a layer that cannot draw here (no tile
    // source, no key, switched off for the account) draws the platform's tiles, and the
    // setting stays as it is. The setting itself when empty.
    std::function<MapLayerType(MapLayerType)> drawnLayer;
    // The account offers the geofence library and the app shows the geofences tab.
    std::function<bool()> canCreateGeofences;
    // The user's stored permission to switch the map's settings for a large fleet.
    std::function<bool()> canAutomaticallyChangeSettings;
    std::function<void(bool)> setCanAutomaticallyChangeSettings;
    // The marker of a unit, for the session's user and server time.
    std::function<MarkerViewModel(const Unit&)> makeMarker;
    // The same for many units, the session read once.
    std::function<std::vector<MarkerViewModel>(std::span<const std::shared_ptr<const Unit>>)> makeMarkers;
    // Called on the main queue, a maker of the same that may run on any thread.
    std::function<std::function<std::vector<MarkerViewModel>(std::span<const std::shared_ptr<const Unit>>)>()>
        markerMaker;
    // Where the map tab makes the markers of a whole fleet, off the main queue.
    std::shared_ptr<DispatchQueue> workQueue;
    // The navigator apps that can show a route to a place (longitude, latitude).
    std::function<std::size_t(double, double)> navigatorCount;
    // Makes a geofence (resource, zone) visible for the user, then rebuilds the layer.
    std::function<void(std::int64_t, std::int64_t)> showGeofence;
    // After the renderer announces a new geofence layer, the tiles are reloaded this late.
    std::chrono::milliseconds tileReloadDelay{1000};
};

// Connects the map module to the user's display settings and to the services around the map:
// it tells the presenter which map type to build, applies every change of the stored settings
// (the map view is made again only when the map type changes), writes the layer choice and the
// grouping switch to the server, decides when the grouping alert is due, reloads the geofence
// layer's tiles when the renderer has made it anew, and follows the module's location service.
//
// Threads: `start` and the presenter's calls on the main queue; the store delivers on its
// result thread, where `handleSettingsChange` runs. Every effect reaches the presenter on the
// main queue (at once when already there). The settings last applied are kept under a lock.
class MapsInteractor final : public MapsInteractorInput, public std::enable_shared_from_this<MapsInteractor> {
public:
    static std::shared_ptr<MapsInteractor> make(MapsModuleServices services);
    ~MapsInteractor() override;

    void setOutput(std::weak_ptr<MapsInteractorOutput> output) { output_ = std::move(output); }

    void start() override;
    bool canCreateGeofences() const override;
    bool hasGeofenceRight() const override;
    MapLayerType currentMapLayer() const override;
    void setMapLayer(MapLayerType layer) override;
    bool checkGrouping(const std::vector<MarkerViewModel>& viewModels) override;
    void acceptGrouping() override;
    void startLocationUpdates() override;
    void stopLocationUpdates() override;
    void loadTappedUnit(std::int64_t id) override;
    std::size_t navigatorCount(double longitude, double latitude) const override;
    void showCreatedGeofence(std::int64_t resourceId, std::int64_t zoneId) override;

    // A delivery of the settings observation (the store's result thread).
    void handleSettingsChange(const ItemChange<Settings>& change);

    std::optional<Settings> lastSettings() const;
    // The settings changes the map follows; the direction switch among them, so that a change
    // of it alone reaches the map.
    static std::vector<Settings::Observed> observedSettings();
    // More markers than this ask for grouping.
    static constexpr std::size_t groupingThreshold = 100;

private:
    explicit MapsInteractor(MapsModuleServices services);
    // Makes the map for the stored settings and follows them; waits for them first when the
    // store has none yet.
    void observeSettings();
    void onMain(std::function<void(MapsInteractorOutput&)> effect) const;
    void applySwitches(const Settings& settings, const std::optional<Settings>& previous);
    MapLayerType drawn(MapLayerType setting) const;

    MapsModuleServices services_;
    std::weak_ptr<MapsInteractorOutput> output_;
    std::shared_ptr<LocationProvider> location_;
    ObservationToken rendererToken_;
    ObservationToken locationTokens_[2];

    mutable std::mutex mutex_;
    DataStorageUpdateToken settingsToken_;
    DataStorageUpdateToken settingsWaitToken_;
    std::optional<Settings> lastSettings_;
    // The layer the last start showed, read before its observation began: the observation's
    // first delivery may bring a newer one.
    std::optional<MapLayerType> startedLayer_;
};

} // namespace fleet
