#pragma once

#include "Models/Unit.hpp"
#include "Platform/SerialQueue.hpp"
#include "Storage/StoreChanges.hpp"
#include "Units/UnitsList/UnitsListModule.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class DataStorage;
class MonitoredListsProvider;

// What the units list presenter hears; every call is made on the interactor's work queue.
class UnitsListInteractorOutput {
public:
    virtual ~UnitsListInteractorOutput() = default;
    // A load asked for the ids and term already observed: only the loading state ends.
    virtual void unitsDidNotChange() = 0;
    // The whole list to show, in name order (possibly empty).
    virtual void didLoad(const std::vector<Unit>& units) = 0;
    // The number of units after a store update (after its didLoad).
    virtual void didUpdateUnitsCount(std::size_t count) = 0;
};

// The data side of the units list: makes the units list the active monitoring list, then
// observes the stored units that monitoring subscribes, narrowed by the search term, and
// hands them on in name order. It follows the announcements of new monitored units and of
// the end of monitoring.
//
// Threads: `loadUnits` may be called from any thread (the screen calls it on main). All state
// lives on the interactor's own serial work queue; store deliveries and announcements hop
// there, and a delivery of an observation that a newer one replaced is dropped.
class UnitsListInteractor : public UnitsListInteractorInput, public std::enable_shared_from_this<UnitsListInteractor> {
public:
    struct Options {
        // An empty term lists every monitored unit; when false it lists none.
        bool isEmptyFitsAny = true;
        // Always make the units list active; when false a groups list in force stays.
        bool isUnitsOnly = true;
    };

    static std::shared_ptr<UnitsListInteractor> make(std::shared_ptr<MonitoredListsProvider> lists,
                                                     std::weak_ptr<const DataStorage> storage, Options options);
    ~UnitsListInteractor() override;

    std::weak_ptr<UnitsListInteractorOutput> output;

    void loadUnits(std::string term) override;

    const std::shared_ptr<SerialQueue>& workQueue() const { return workQueue_; }

private:
    UnitsListInteractor(std::shared_ptr<MonitoredListsProvider> lists, std::weak_ptr<const DataStorage> storage,
                        Options options);
    void connect();
    void fetchUnits(const std::string& term);
    void observeUnits(std::vector<std::int64_t> ids, std::optional<std::string> term);
    void handleUnitsChange(std::uint64_t generation, QueryCollectionChange<Unit> change);
    void stopObserving();

    const std::shared_ptr<MonitoredListsProvider> lists_;
    const std::weak_ptr<const DataStorage> storage_;
    const Options options_;
    const std::shared_ptr<SerialQueue> workQueue_;
    ObservationToken unitsListToken_;
    ObservationToken stopToken_;

    // On the work queue only.
    DataStorageUpdateToken unitsToken_;
    std::vector<Unit> units_;
    std::optional<std::string> currentTerm_;
    std::uint64_t generation_ = 0; // of the observation whose deliveries count
};

} // namespace fleet
