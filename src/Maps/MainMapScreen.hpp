#pragma once

#include "Maps/MapsModule.hpp"
#include "Models/Unit.hpp"
#include "Models/UnitsListModuleOutput.hpp"
#include "Monitoring/LiveFleet.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fleet {

// The map tab: a full-screen map of the monitored units under a header with a search bar,
// with a list of search results and, for a clicked cluster, a list of its units. Its
// presenter and interactor are Qt-free; the screen and the embedded modules are the views.

// The search bar of the header, as the tab hears it.
class MapSearchModuleOutput {
public:
    virtual ~MapSearchModuleOutput() = default;
    virtual void searchDidBegin() = 0;
    // Every new text, at once.
    virtual void search(const std::string& term) = 0;
    virtual void searchDidEnd() = 0;
};

class MapSearchModuleInput {
public:
    virtual ~MapSearchModuleInput() = default;
    // Ends the search: the text is emptied (no search follows), the keyboard goes away.
    virtual void resetSearch() = 0;
};

// A short list of units (search results or a cluster's units).
class UnitsShortListModuleInput {
public:
    virtual ~UnitsShortListModuleInput() = default;
    virtual void setViewModels(std::vector<MarkerViewModel> models) = 0;
    virtual void setHidden(bool hidden) = 0;
};

class MainMapScreenViewInput {
public:
    virtual ~MainMapScreenViewInput() = default;
    // The keyboard goes away.
    virtual void endEditing() = 0;
};

class MainMapScreenRouterInput {
public:
    virtual ~MainMapScreenRouterInput() = default;
    virtual std::weak_ptr<MapsModuleInput> embedMap(std::weak_ptr<MapsModuleOutput> output) = 0;
    virtual std::weak_ptr<MapSearchModuleInput> embedSearch(std::weak_ptr<MapSearchModuleOutput> output) = 0;
    // The search results list, hidden.
    virtual std::weak_ptr<UnitsShortListModuleInput> embedSearchList(std::weak_ptr<UnitsListModuleOutput> output) = 0;
    // A new list of a cluster's units over the whole screen, replacing one shown before.
    virtual void showClusterList(std::vector<MarkerViewModel> models, std::weak_ptr<UnitsListModuleOutput> output) = 0;
    virtual void removeClusterList() = 0;
    virtual void openUnitCard(const Unit& unit) = 0;
};

// Interactor to presenter; every call arrives on the main queue.
class MainMapScreenInteractorOutput {
public:
    virtual ~MainMapScreenInteractorOutput() = default;
    // The live fleet changed (or, shown again, changed while the tab was hidden).
    virtual void fleetDidChange(const std::shared_ptr<const FleetSnapshot>& snapshot, const FleetChange& change) = 0;
    // The units whose names hold the term, in name order.
    virtual void showSearchResults(std::vector<FleetUnit> units) = 0;
    virtual void didSelect(const Unit& unit) = 0;
};

class MainMapScreenInteractorInput {
public:
    virtual ~MainMapScreenInteractorInput() = default;
    virtual void startObservingUnits() = 0;
    // Only a shown tab follows the fleet; shown again, it hears at once what changed meanwhile.
    virtual void setShown(bool shown) = 0;
    virtual void selectUnit(std::int64_t id) = 0;
    virtual void search(const std::string& term) = 0;
    // The search ended: the term is forgotten.
    virtual void clearSearch() = 0;
};

// The sizes of the batches that the markers of `count` changed units are redrawn in, one
// batch per main-queue turn: ⌈count ÷ 10⌉ each, the last one the rest, never more than ten.
std::vector<std::size_t> markerBatchSizes(std::size_t count);

} // namespace fleet

namespace fleet {

// A pull on a short list from its very top asks to hide it: a drag whose scroll events go
// below offset 0 straight from a rest at exactly 0 arms it, and lifting the finger (the mouse
// button) sends one request.
class PullDownDetector {
public:
    // The list's new vertical content offset.
    void scrolled(double offset)
    {
        if (lastOffset_ == 0 && offset < 0)
            armed_ = true;
        lastOffset_ = offset;
    }
    // True when this drag asks to hide the list.
    bool dragEnded() { return std::exchange(armed_, false); }
    double lastOffset() const { return lastOffset_; }

private:
    double lastOffset_ = 0;
    bool armed_ = false;
};

} // namespace fleet
