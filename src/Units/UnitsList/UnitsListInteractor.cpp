/*
 * Supplies the unit rows for the current search term and keeps them up to date. A load first
 * switches the monitoring list, then hops to the main queue, where the first fetch also subscribes
 * to the fleet. From then on both new terms and fleet changes end in deliver, which remembers what
 * was sent last and holds back repeats.
 */
#include "Units/UnitsList/UnitsListInteractor.hpp"

#include "Monitoring/MonitoredListsProvider.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Storage/StoredItemQueries.hpp"

namespace fleet {

std::shared_ptr<UnitsListInteractor> UnitsListInteractor::make(std::shared_ptr<MonitoredListsProvider> lists,
                                                               std::shared_ptr<LiveFleet> fleet,
                                                               std::shared_ptr<DispatchQueue> mainQueue,
                                                               Options options)
{
    // The constructor is private, so make_shared cannot reach it. The object must be owned by a
    // shared_ptr, because weak_from_this is used for the callbacks.
    return std::shared_ptr<UnitsListInteractor>(
        new UnitsListInteractor(std::move(lists), std::move(fleet), std::move(mainQueue), options));
}

UnitsListInteractor::UnitsListInteractor(std::shared_ptr<MonitoredListsProvider> lists,
                                         std::shared_ptr<LiveFleet> fleet, std::shared_ptr<DispatchQueue> mainQueue,
                                         Options options)
    : lists_(std::move(lists)), fleet_(std::move(fleet)), mainQueue_(std::move(mainQueue)), options_(options)
{
}

UnitsListInteractor::~UnitsListInteractor() = default;

void UnitsListInteractor::loadUnits(std::string term)
{
    const bool keepsGroups = !options_.isUnitsOnly && lists_->type() == MonitoringListType::groups;
    std::weak_ptr<UnitsListInteractor> weak = weak_from_this();
    lists_->switchListType(keepsGroups ? MonitoringListType::groups : MonitoringListType::units,
                           [weak, mainQueue = mainQueue_, term = std::move(term)] {
                               // fetch touches state that belongs to the main queue, hence the
                               // hop. Both closures hold the interactor weakly, so a pending load
                               // does not keep it alive, and the queue is captured by itself so
                               // that it can be used without the interactor.
                               mainQueue->async([weak, term] {
                                   if (auto self = weak.lock())
                                       self->fetch(term);
                               });
                           });
}

void UnitsListInteractor::setShown(bool shown)
{
    // Kept as well as passed on, because a subscription created later by fetch starts out in this
    // state.
    shown_ = shown;
    if (shown)
        subscription_.resume();
    else
        subscription_.pause();
}

void UnitsListInteractor::fetch(const std::string& term)
{
    // Made once and kept for later terms, since the callback reads the current term from term_.
    if (!subscription_ && fleet_) {
        std::weak_ptr<UnitsListInteractor> weak = weak_from_this();
        subscription_ = fleet_->subscribe(
            [weak](const std::shared_ptr<const FleetSnapshot>& snapshot, const FleetChange& change) {
                if (auto self = weak.lock())
                    self->fleetDidChange(snapshot, change);
            },
            shown_);
    }
    // The rows of this term are already followed through the subscription, so only the loading
    // state needs to end.
    if (term_ == term && delivered_) {
        if (auto out = output.lock())
            out->unitsDidNotChange();
        return;
    }
    // Must be set before rowsOf, which reads the term from here.
    term_ = term;
    deliver(rowsOf(subscription_.snapshot()));
}

void UnitsListInteractor::fleetDidChange(const std::shared_ptr<const FleetSnapshot>& snapshot,
                                         const FleetChange& change)
{
    // Before the first load there is no term to select rows by. Nothing is lost, as fetch reads
    // the snapshot itself.
    if (!term_)
        return;
    const bool unitsChanged = !change.addedUnits.empty() || !change.removedUnits.empty() ||
                              !change.changedUnits.empty() || change.unitsReordered || change.loadChanged;
    if (!unitsChanged && delivered_)
        return;
    // Found units that only moved stay the found ones: they are looked up again, not searched for.
    const bool sameNames = change.addedUnits.empty() && change.removedUnits.empty() && !change.unitsReordered &&
                           !change.unitKeys.contains(Unit::Observed::name) && !change.loadChanged;
    // A rename, an addition or a removal can change which units match, so those go to a new search
    // below. An empty term goes there too, as it needs no search.
    if (delivered_ && sameNames && !term_->empty() && rows_) {
        std::vector<FleetUnit> found;
        found.reserve(rows_->size());
        // Keeps the order of the last rows, which is still right because a reordering was ruled
        // out above.
        for (const auto& unit : *rows_)
            if (auto now = snapshot->sharedUnit(unit->id))
                found.push_back(std::move(now));
        return deliver(std::make_shared<const std::vector<FleetUnit>>(std::move(found)));
    }
    deliver(rowsOf(snapshot));
}

// Needs term_ to be set: fetch assigns it first and fleetDidChange returns without it.
UnitRows UnitsListInteractor::rowsOf(const std::shared_ptr<const FleetSnapshot>& snapshot) const
{
    if (term_ && term_->empty()) {
        if (!options_.isEmptyFitsAny)
            return std::make_shared<const std::vector<FleetUnit>>();
        // The fleet's own list, kept alive by the rows: nothing is copied.
        return UnitRows(snapshot, &snapshot->units());
    }
    return std::make_shared<const std::vector<FleetUnit>>(snapshot->unitsMatching(NameSearchTerm(*term_)));
}

void UnitsListInteractor::deliver(UnitRows rows)
{
    // The same units as delivered last (the end of monitoring after an emptied list): nothing new.
    if (delivered_ && rows_ && *rows_ == *rows && term_ == deliveredTerm_)
        return;
    delivered_ = true;
    // The term belongs to the comparison above: if a new search finds the same units, the output
    // must still hear of it, or its loading state would not end.
    deliveredTerm_ = term_;
    rows_ = rows;
    // Called last, so a call back into the interactor from here meets the updated state.
    if (auto out = output.lock())
        out->didLoad(std::move(rows));
}

} // namespace fleet
