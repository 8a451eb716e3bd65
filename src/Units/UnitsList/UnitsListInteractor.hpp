#pragma once

#include "Monitoring/LiveFleet.hpp"
#include "Units/UnitsList/UnitsListModule.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace fleet {

class DispatchQueue;
class MonitoredListsProvider;

// What the units list presenter hears; every call is made on the main queue.
class UnitsListInteractorOutput {
public:
    virtual ~UnitsListInteractorOutput() = default;
    // A load asked for the term already shown: only the loading state ends.
    virtual void unitsDidNotChange() = 0;
    // The whole list to show, in name order (possibly empty).
    virtual void didLoad(UnitRows rows) = 0;
};

// The data side of the units list: makes the units list the active monitoring list, then
// hands on the live fleet's units, narrowed by the search term, in the fleet's name order. It
// follows the fleet while the list is shown; a hidden list does no work and, shown again,
// hears at once what changed meanwhile.
//
// Threads: `loadUnits` may be called from any thread (the screen calls it on main). All state
// lives on the main queue, where the fleet calls back and the output is called.
class UnitsListInteractor : public UnitsListInteractorInput, public std::enable_shared_from_this<UnitsListInteractor> {
public:
    struct Options {
        // An empty term lists every monitored unit; when false it lists none.
        bool isEmptyFitsAny = true;
        // Always make the units list active; when false a groups list in force stays.
        bool isUnitsOnly = true;
    };

    static std::shared_ptr<UnitsListInteractor> make(std::shared_ptr<MonitoredListsProvider> lists,
                                                     std::shared_ptr<LiveFleet> fleet,
                                                     std::shared_ptr<DispatchQueue> mainQueue, Options options);
    ~UnitsListInteractor() override;

    std::weak_ptr<UnitsListInteractorOutput> output;

    void loadUnits(std::string term) override;
    void setShown(bool shown) override;

private:
    UnitsListInteractor(std::shared_ptr<MonitoredListsProvider> lists, std::shared_ptr<LiveFleet> fleet,
                        std::shared_ptr<DispatchQueue> mainQueue, Options options);
    void fetch(const std::string& term);
    void fleetDidChange(const std::shared_ptr<const FleetSnapshot>& snapshot, const FleetChange& change);
    // The rows of the term in the snapshot: the fleet's own list without a term.
    UnitRows rowsOf(const std::shared_ptr<const FleetSnapshot>& snapshot) const;
    void deliver(UnitRows rows);

    const std::shared_ptr<MonitoredListsProvider> lists_;
    const std::shared_ptr<LiveFleet> fleet_;
    const std::shared_ptr<DispatchQueue> mainQueue_;
    const Options options_;

    // On the main queue only.
    FleetSubscription subscription_;
    bool shown_ = true;
    std::optional<std::string> term_; // of the rows delivered; none before the first load
    bool delivered_ = false;
    UnitRows rows_; // the rows delivered last, and their term
    std::optional<std::string> deliveredTerm_;
};

} // namespace fleet
