/*
 * Passes fleet changes, search results and chosen units to a weakly held output. Observation has
 * to start first, since selections and searches read the subscription's snapshot; a later fleet
 * change does not run the kept term again.
 */
#include "Maps/MainMapScreenInteractor.hpp"

#include "Storage/StoredItemQueries.hpp"

namespace fleet {

std::shared_ptr<MainMapScreenInteractor> MainMapScreenInteractor::make(std::shared_ptr<LiveFleet> fleet)
{
    // `make_shared` could not reach the private constructor; shared ownership is what lets
    // `weak_from_this` work below.
    return std::shared_ptr<MainMapScreenInteractor>(new MainMapScreenInteractor(std::move(fleet)));
}

void MainMapScreenInteractor::startObservingUnits()
{
    // A repeated call keeps the existing subscription and does not report the starting fleet
    // twice.
    if (!fleet_ || subscription_)
        return;
    std::weak_ptr<MainMapScreenInteractor> weak = weak_from_this();
    subscription_ = fleet_->subscribe(
        [weak](const std::shared_ptr<const FleetSnapshot>& snapshot, const FleetChange& change) {
            auto self = weak.lock();
            if (!self)
                return;
            if (auto output = self->output_.lock())
                output->fleetDidChange(snapshot, change);
        },
        false);
    // What the fleet held already reaches the tab as the change from an empty fleet.
    const auto current = subscription_.snapshot();
    if (auto output = output_.lock(); output && current->isLoaded())
        output->fleetDidChange(current, fleetChange(FleetSnapshot(), *current));
    // `setShown(true)` may have come before there was a subscription; `shown_` carries it over to
    // here.
    if (shown_)
        subscription_.resume();
}

void MainMapScreenInteractor::setShown(bool shown)
{
    shown_ = shown;
    if (shown)
        subscription_.resume();
    else
        subscription_.pause();
}

void MainMapScreenInteractor::selectUnit(std::int64_t id)
{
    const auto snapshot = subscription_.snapshot();
    // An id absent from the current snapshot is ignored without telling the output.
    if (const Unit* unit = snapshot->unit(id))
        if (auto output = output_.lock())
            output->didSelect(*unit);
}

void MainMapScreenInteractor::search(const std::string& term)
{
    currentTerm_ = term;
    std::vector<FleetUnit> found;
    const NameSearchTerm folded(term);
    // A term that folds to nothing still sends an empty list, which replaces earlier results.
    if (!folded.isEmpty())
        found = subscription_.snapshot()->unitsMatching(folded);
    if (auto output = output_.lock())
        output->showSearchResults(std::move(found));
}

void MainMapScreenInteractor::clearSearch()
{
    currentTerm_.clear();
}

} // namespace fleet
