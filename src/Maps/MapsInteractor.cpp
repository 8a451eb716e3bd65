/*
 * Carries the user's stored settings to the map's presenter and the presenter's requests back to
 * the services. start reads the settings once, announces the map type and layer, then observes the
 * store; the first delivery applies every switch and later ones only what differs from
 * lastSettings_. Deliveries arrive on the store's thread, so the settings, the started layer and
 * the store's tokens are guarded by mutex_, and effects reach the presenter through onMain.
 * Callbacks hold the interactor weakly, so a pending one does not keep a closed map alive.
 */
#include "Maps/MapsInteractor.hpp"

#include "Maps/MapRenderer.hpp"
#include "Maps/MapTileType.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/LocationManager.hpp"
#include "Storage/DataStorage.hpp"

#include <spdlog/spdlog.h>

namespace fleet {

namespace {
// Bit of a resource's access rights that allows creating and editing its geofences.
constexpr std::uint64_t geofenceEditRight = 0x2000000;

const char* text(bool value)
{
    return value ? "true" : "false";
}
} // namespace

// The renderer is connected here and not in the constructor, because a weak pointer to the
// interactor exists only once a shared pointer owns it.
std::shared_ptr<MapsInteractor> MapsInteractor::make(MapsModuleServices services)
{
    auto interactor = std::shared_ptr<MapsInteractor>(new MapsInteractor(std::move(services)));
    if (interactor->services_.renderer)
        interactor->rendererToken_ =
            interactor->services_.renderer->didUpdateRenderer.connect([weak = std::weak_ptr(interactor)] {
                auto self = weak.lock();
                if (!self || !self->services_.mainQueue)
                    return;
                // The new layer's tiles are asked for a moment later, when the server has them.
                self->services_.mainQueue->asyncAfter(self->services_.tileReloadDelay, [weak] {
                    // The interactor or the presenter may have gone during the delay, so both are
                    // looked up again.
                    if (auto self = weak.lock())
                        if (auto output = self->output_.lock())
                            output->invalidateTiles();
                });
            });
    return interactor;
}

MapsInteractor::MapsInteractor(MapsModuleServices services) : services_(std::move(services))
{
    if (services_.makeLocationProvider)
        location_ = services_.makeLocationProvider();
}

MapsInteractor::~MapsInteractor()
{
    // The tokens are set only between startLocationUpdates and stopLocationUpdates, so a provider
    // that is not running gets no extra stop.
    if (location_ && (locationTokens_[0] || locationTokens_[1]))
        location_->stopUpdating();
}

std::vector<Settings::Observed> MapsInteractor::observedSettings()
{
    using O = Settings::Observed;
    // The layer is handled by handleSettingsChange itself and the switches by applySwitches. A
    // change of isGeofencesAsAddresses has no effect of its own on the presenter and only
    // refreshes lastSettings_.
    return {O::mapLayer,
            O::isUnitIcons,
            O::isUnitNames,
            O::isGroupUnits,
            O::isZoomButtons,
            O::isGeofences,
            O::isGeofencesAsAddresses,
            O::isTrafficJams,
            O::isShowDirection};
}

// Runs an effect on the presenter, or drops it when the presenter is gone. On the main queue, or
// without one, the effect runs before this returns. Do not call it with mutex_ held: an effect
// that asks for currentMapLayer would lock the same mutex again and hang.
void MapsInteractor::onMain(std::function<void(MapsInteractorOutput&)> effect) const
{
    // The closure holds the output and not the interactor, so an effect already queued still
    // reaches a living presenter after the interactor is destroyed.
    auto run = [output = output_, effect = std::move(effect)] {
        if (auto presenter = output.lock())
            effect(*presenter);
    };
    if (!services_.mainQueue || services_.mainQueue->isCurrent())
        run();
    else
        services_.mainQueue->async(std::move(run));
}

void MapsInteractor::start()
{
    observeSettings();
}

// Runs at the start, again when awaited settings arrive, and again when the map type changes.
// Without a user or a store it does nothing.
void MapsInteractor::observeSettings()
{
    const auto user = services_.sessionUser ? services_.sessionUser() : std::nullopt;
    auto storage = services_.storage.lock();
    if (!user || !storage)
        return;
    std::weak_ptr<MapsInteractor> weak = weak_from_this();
    const auto settings = storage->getSettingsSync(user->id);
    if (!settings) {
        // A user's first start: the settings are stored a moment after the map opens, and the
        // map is made when they are.
        storage->whenSettingsStored(
            user->id,
            [weak, queue = services_.mainQueue] {
                // The second attempt goes through the main queue, where the first one ran, and
                // reads the settings afresh.
                auto again = [weak] {
                    if (auto self = weak.lock())
                        self->observeSettings();
                };
                queue ? queue->async(std::move(again)) : again();
            },
            [weak](DataStorageUpdateToken token) {
                if (auto self = weak.lock()) {
                    // Declared before the lock so that it is destroyed after it: the replaced
                    // token is released once the mutex is free. The other token swaps follow the
                    // same order.
                    DataStorageUpdateToken old;
                    std::lock_guard lock(self->mutex_);
                    old = std::exchange(self->settingsWaitToken_, std::move(token));
                }
            });
        return;
    }
    {
        // The settings are there, so a wait left from an earlier attempt ends here.
        DataStorageUpdateToken old;
        std::lock_guard lock(mutex_);
        old = std::exchange(settingsWaitToken_, {});
    }
    const MapLayerType layer = drawn(settings->mapLayer);
    {
        std::lock_guard lock(mutex_);
        // Saved before the observation begins, since its first delivery compares against this
        // layer.
        startedLayer_ = layer;
    }
    spdlog::debug("initialSettings.mapLayer = {}", static_cast<int>(settings->mapLayer));
    // The type goes first because the layer is applied to the map view that the type calls for.
    onMain([type = mapType(layer)](MapsInteractorOutput& output) { output.didChangeMapType(type); });
    onMain([layer](MapsInteractorOutput& output) { output.applyLayer(layer); });
    storage->observeSettingsObject(
        user->id, observedSettings(),
        [weak](const ItemChange<Settings>& change) {
            if (auto self = weak.lock())
                self->handleSettingsChange(change);
        },
        [weak](DataStorageUpdateToken token) {
            if (auto self = weak.lock()) {
                DataStorageUpdateToken old;
                std::lock_guard lock(self->mutex_);
                // Replacing the token lets go of the previous observation when the map type has
                // changed.
                old = std::exchange(self->settingsToken_, std::move(token));
            }
        });
}

// Sends the switches to the presenter: all of them when there is no previous value, otherwise only
// those that differ. A new switch needs a row in the table, its index in both order arrays and an
// entry in observedSettings.
void MapsInteractor::applySwitches(const Settings& s, const std::optional<Settings>& previous)
{
    struct Switch {
        const char* field;
        bool Settings::*value;
        void (MapsInteractorOutput::*apply)(bool);
    };
    using O = MapsInteractorOutput;
    // In the order a change applies them.
    static const Switch switches[] = {
        {"isZoomButtons", &Settings::isZoomButtons, &O::applyZoomButtons},
        {"isGroupUnits", &Settings::isGroupUnits, &O::setGroupingEnabled},
        {"isUnitIcons", &Settings::isUnitIcons, &O::applyUnitIcons},
        {"isUnitNames", &Settings::isUnitNames, &O::applyUnitNames},
        {"isGeofences", &Settings::isGeofences, &O::applyGeofences},
        {"isShowDirection", &Settings::isShowDirection, &O::applyDirection},
        {"isTrafficJams", &Settings::isTrafficJams, &O::applyTraffic},
    };
    // The first delivery applies the names before the icons.
    static const int initialOrder[] = {0, 1, 3, 2, 4, 5, 6};
    // These numbers are positions in the table above, so moving a row changes both orders.
    static const int changeOrder[] = {0, 1, 2, 3, 4, 5, 6};
    const char* prefix = previous ? "newSettings." : "initialSettings.";
    for (int index : previous ? changeOrder : initialOrder) {
        const Switch& entry = switches[index];
        const bool value = s.*entry.value;
        if (previous && value == (*previous).*entry.value)
            continue;
        spdlog::debug("{}{} = {}", prefix, entry.field, text(value));
        onMain([operation = entry.apply, value](MapsInteractorOutput& output) { (output.*operation)(value); });
    }
}

void MapsInteractor::handleSettingsChange(const ItemChange<Settings>& change)
{
    using Kind = ItemChange<Settings>::Kind;
    // Other kinds of change, and deliveries without a value, leave the map as it is.
    if (!change.value || (change.kind != Kind::initial && change.kind != Kind::change))
        return;
    const Settings& settings = *change.value;
    if (change.kind == Kind::initial) {
        const MapLayerType layer = drawn(settings.mapLayer);
        std::optional<MapLayerType> started;
        {
            std::lock_guard lock(mutex_);
            // Stored before the switches go out, so that the grouping check they set off finds
            // settings to read.
            lastSettings_ = settings;
            started = std::exchange(startedLayer_, layer);
        }
        // Settings stored between the start's read and the observation's first read bring no
        // change of their own: their layer is shown here, on a new map if it is another type.
        if (started && layer != *started) {
            spdlog::debug("initialSettings.mapLayer = {} (stored meanwhile)", static_cast<int>(settings.mapLayer));
            // From osm to googleDefault the Google view stays and only the layer is sent; from osm
            // to yandex the new type is sent first, then the layer.
            if (const MapType type = mapType(layer); type != mapType(*started))
                onMain([type](MapsInteractorOutput& output) { output.didChangeMapType(type); });
            onMain([layer](MapsInteractorOutput& output) { output.applyLayer(layer); });
        }
        applySwitches(settings, std::nullopt);
        return;
    }
    std::optional<Settings> last;
    {
        std::lock_guard lock(mutex_);
        last = lastSettings_;
    }
    // A change that comes before any first delivery has nothing to be compared with; the first
    // delivery brings the full settings.
    if (!last)
        return;
    // Drawn layers are compared, not stored ones. If two settings both fall back to the platform's
    // tiles, switching between them sends no layer.
    if (const MapLayerType layer = drawn(settings.mapLayer); layer != drawn(last->mapLayer)) {
        const MapType newType = mapType(layer);
        if (newType != mapType(drawn(last->mapLayer))) {
            // Another map view: the new observation's first delivery applies every switch again.
            spdlog::debug("newMapType = {}", static_cast<int>(newType));
            // lastSettings_ keeps the old values here; the first delivery of the new observation
            // replaces them.
            start();
            return;
        }
        spdlog::debug("newSettings.mapLayer = {}", static_cast<int>(settings.mapLayer));
        onMain([layer](MapsInteractorOutput& output) { output.applyLayer(layer); });
    }
    applySwitches(settings, last);
    std::lock_guard lock(mutex_);
    lastSettings_ = settings;
}

// Returns a copy, so the caller can read it without the lock while the store's thread writes a
// newer one.
std::optional<Settings> MapsInteractor::lastSettings() const
{
    std::lock_guard lock(mutex_);
    return lastSettings_;
}

bool MapsInteractor::canCreateGeofences() const
{
    // An empty service counts as no here, whereas in checkGrouping an empty permission service
    // does not hold the alert back.
    return services_.canCreateGeofences && services_.canCreateGeofences();
}

bool MapsInteractor::hasGeofenceRight() const
{
    const auto user = services_.sessionUser ? services_.sessionUser() : std::nullopt;
    auto storage = services_.storage.lock();
    if (!user || !storage)
        return false;
    const auto account = storage->getResourceSync(user->bact);
    // A resource missing from the store gives no right. Otherwise one bit decides: 0x2000001
    // passes, 0x1 does not.
    return account && (account->uacl & geofenceEditRight) != 0;
}

MapLayerType MapsInteractor::drawn(MapLayerType setting) const
{
    return services_.drawnLayer ? services_.drawnLayer(setting) : setting;
}

MapLayerType MapsInteractor::currentMapLayer() const
{
    const auto last = lastSettings();
    // Until the first delivery has come, the platform's layer is reported.
    return last ? drawn(last->mapLayer) : MapLayerType::nexolt;
}

void MapsInteractor::setMapLayer(MapLayerType layer)
{
    // The map follows when the stored settings change, not here.
    if (services_.settingsService)
        services_.settingsService->updateSettings(
            SettingsUpdateBuilder().set(std::to_string(static_cast<int>(layer)), "m_ml").settingsDict());
}

// True means the markers can be shown as they are; false means the grouping alert has been sent to
// the presenter.
bool MapsInteractor::checkGrouping(const std::vector<MarkerViewModel>& viewModels)
{
    // Settings not read yet ask nothing: the user may group already. Their arrival applies the
    // grouping switch, which checks again.
    const auto last = lastSettings();
    if (!last)
        return true;
    if (services_.canAutomaticallyChangeSettings && !services_.canAutomaticallyChangeSettings())
        return true;
    // Only both together skip the alert: with grouping on but icons still on, the count below
    // decides.
    if (!last->isUnitIcons && last->isGroupUnits)
        return true;
    // 100 markers pass, 101 raise the alert.
    if (viewModels.size() <= groupingThreshold)
        return true;
    onMain([](MapsInteractorOutput& output) { output.showGroupingAlert(); });
    return false;
}

// Both settings go out in one update. The permission is then cleared, which makes checkGrouping
// return true before it counts markers.
void MapsInteractor::acceptGrouping()
{
    if (services_.settingsService)
        services_.settingsService->updateSettings(
            SettingsUpdateBuilder().set("1", "m_gu").set("0", "m_ui").settingsDict());
    if (services_.setCanAutomaticallyChangeSettings)
        services_.setCanAutomaticallyChangeSettings(false);
}

void MapsInteractor::startLocationUpdates()
{
    if (!location_) {
        // No position on this machine: the same as a refused access.
        onMain([](MapsInteractorOutput& output) { output.locationAccessDenied(); });
        return;
    }
    // A repeated start keeps the existing connections, so each position is reported once.
    if (!locationTokens_[0]) {
        std::weak_ptr<MapsInteractor> weak = weak_from_this();
        locationTokens_[0] = location_->didUpdateLocation.connect([weak](const Location& place) {
            if (auto self = weak.lock())
                self->onMain([place](MapsInteractorOutput& output) {
                    output.didUpdateUserLocation(place.latitude, place.longitude);
                });
        });
        locationTokens_[1] = location_->didFailUpdatingLocation.connect([weak] {
            if (auto self = weak.lock())
                self->onMain([](MapsInteractorOutput& output) { output.locationAccessDenied(); });
        });
    }
    // Comes after the connections, so that a position or a failure reported at once is not missed.
    location_->startUpdating();
}

void MapsInteractor::stopLocationUpdates()
{
    if (!location_)
        return;
    location_->stopUpdating();
    // With the tokens cleared, the next start connects anew and the destructor does not stop the
    // provider again.
    locationTokens_[0] = {};
    locationTokens_[1] = {};
}

void MapsInteractor::loadTappedUnit(std::int64_t id)
{
    // The live unit is taken now, at the tap, and delivered in a later turn. When the fleet does
    // not hold it, the presenter gets an empty unit and the store is not asked.
    if (services_.liveUnit && services_.mainQueue) {
        // In a turn of its own, as from the store: the tap's handling ends before a card opens.
        services_.mainQueue->async([weak = weak_from_this(), live = services_.liveUnit(id)] {
            if (auto self = weak.lock())
                self->onMain([unit = live ? std::optional<Unit>(*live) : std::nullopt](MapsInteractorOutput& output) {
                    output.didLoadTappedUnit(unit);
                });
        });
        return;
    }
    auto storage = services_.storage.lock();
    // With neither a live fleet nor a store, the presenter gets no answer at all.
    if (!storage)
        return;
    storage->getUnit(id, [weak = weak_from_this()](std::optional<Unit> unit) {
        if (auto self = weak.lock())
            self->onMain([unit = std::move(unit)](MapsInteractorOutput& output) { output.didLoadTappedUnit(unit); });
    });
}

// Longitude comes first here, while didUpdateUserLocation takes latitude first; both are plain
// doubles, so a swap would compile.
std::size_t MapsInteractor::navigatorCount(double longitude, double latitude) const
{
    return services_.navigatorCount ? services_.navigatorCount(longitude, latitude) : 0;
}

void MapsInteractor::showCreatedGeofence(std::int64_t resourceId, std::int64_t zoneId)
{
    if (services_.showGeofence)
        services_.showGeofence(resourceId, zoneId);
}

} // namespace fleet
