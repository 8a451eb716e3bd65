#pragma once

#include "Models/Settings.hpp"
#include "Storage/StoreChanges.hpp"
#include "Units/UnitDetails/UnitCardValues.hpp"
#include "Units/UnitDetails/UnitDetailsModule.hpp"

#include <memory>
#include <mutex>
#include <optional>

namespace fleet {

// What the interactor tells its presenter; always on the main queue.
class UnitDetailsInteractorOutput {
public:
    virtual ~UnitDetailsInteractorOutput() = default;
    // A new snapshot replaced `previous` (the held unit is already the new one).
    virtual void didUpdate(const Unit& previous) = 0;
    virtual void didUpdateServerTime() = 0;
    // The first delivery of the user's display settings, and every later change of whether
    // geofences show in place of addresses.
    virtual void didChangeGeofencesAsAddresses(bool isGeofencesAsAddresses) = 0;
};

// The small card's data: the snapshot on screen, the user's display settings as last
// delivered, and the poll's server-time ticks.
//
// Threads: the held unit and settings are read and written on the main queue only; the
// settings observation (storage result thread) and the ticks (the poll's thread) hop there
// first. Made with make_shared: late callbacks hold it weakly and do nothing once it is gone.
class UnitDetailsInteractor final : public std::enable_shared_from_this<UnitDetailsInteractor> {
public:
    static std::shared_ptr<UnitDetailsInteractor> make(Unit unit, UnitDetailsDependencies dependencies);
    UnitDetailsInteractor(Unit unit, UnitDetailsDependencies dependencies);

    std::weak_ptr<UnitDetailsInteractorOutput> output;

    const Unit& unit() const { return unit_; }
    const UnitDetailsDependencies& dependencies() const { return dependencies_; }
    std::optional<MeasureUnitsType> userMeasureUnits() const;
    UnitCardClock clock() const;
    // False until the settings are first delivered.
    bool isGeofencesAsAddresses() const { return lastSettings_ && lastSettings_->isGeofencesAsAddresses; }

    // Follows the signed-in user's display settings, replacing the observation held before;
    // without a user or a store nothing happens.
    void observeSettings();
    // Schedules the snapshot on the main queue (also when called there).
    void update(Unit unit);

private:
    void startTicks();
    void didReceive(const ItemChange<Settings>& change);

    Unit unit_;
    const UnitDetailsDependencies dependencies_;
    std::optional<Settings> lastSettings_;
    ObservationToken ticks_;
    std::mutex tokenMutex_;
    ObservationToken settingsToken_;
    // Counts the settings observations, so that a late token of a replaced one is dropped.
    std::uint64_t settingsGeneration_ = 0;
};

} // namespace fleet
