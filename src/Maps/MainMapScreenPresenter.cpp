#include "Maps/MainMapScreenPresenter.hpp"

#include "Maps/MapStrategy.hpp"
#include "Platform/DispatchQueue.hpp"

namespace fleet {

std::vector<std::size_t> markerBatchSizes(std::size_t count)
{
    std::vector<std::size_t> sizes;
    if (count == 0)
        return sizes;
    const std::size_t size = (count + 9) / 10;
    for (std::size_t done = 0; done < count; done += size)
        sizes.push_back(std::min(size, count - done));
    return sizes;
}

MainMapScreenPresenter::MainMapScreenPresenter(std::shared_ptr<DispatchQueue> mainQueue, MarkerMaker makeMarker,
                                               std::function<void(const std::string&)> logScreen)
    : mainQueue_(std::move(mainQueue)), makeMarker_(std::move(makeMarker)), logScreen_(std::move(logScreen))
{
}

std::vector<MarkerViewModel> MainMapScreenPresenter::markers(const std::vector<Unit>& units) const
{
    if (!makeMarker_)
        return {};
    std::vector<const Unit*> all;
    all.reserve(units.size());
    for (const Unit& unit : units)
        all.push_back(&unit);
    return makeMarker_(all);
}

void MainMapScreenPresenter::viewIsReady()
{
    if (router_) {
        auto self = shared_from_this();
        mapsModule_ = router_->embedMap(std::weak_ptr<MapsModuleOutput>(self));
        search_ = router_->embedSearch(std::weak_ptr<MapSearchModuleOutput>(self));
        searchList_ = router_->embedSearchList(std::weak_ptr<UnitsListModuleOutput>(self));
    }
    if (interactor_)
        interactor_->startObservingUnits();
}

void MainMapScreenPresenter::viewWillAppear()
{
    isScreenAppear_ = true;
    mainQueue_->async([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self)
            return;
        if (self->logScreen_)
            self->logScreen_("path_map");
        auto map = self->mapsModule_.lock();
        if (!map)
            return;
        auto models = self->markers(self->units_);
        if (self->wasMapCleared_) {
            map->update(std::move(models));
        } else {
            map->withStrategy([&models](MapStrategy& strategy) {
                for (const auto& model : models)
                    strategy.markers().updateUnitMarker(model, true);
            });
        }
        map->withStrategy([](MapStrategy& strategy) { strategy.markers().regroup(); });
    });
}

void MainMapScreenPresenter::viewDidDisappear()
{
    isScreenAppear_ = false;
    cleanUp(true);
}

void MainMapScreenPresenter::didUpdate(std::vector<Unit> units)
{
    units_ = std::move(units);
    indexOf_.clear();
    for (std::size_t i = 0; i < units_.size(); ++i)
        indexOf_.emplace(units_[i].id, i);
    auto map = mapsModule_.lock();
    if (!map)
        return;
    map->update(markers(units_));
    const bool follow = map->userMonitoringState() != UserMonitoringState::off;
    map->withStrategy([follow](MapStrategy& strategy) {
        strategy.markers().regroup();
        if (!follow)
            strategy.markers().fitCameraToUnits();
    });
}

void MainMapScreenPresenter::didUpdateChanged(std::vector<Unit> changedUnits)
{
    if (changedUnits.empty())
        return;
    // A unit is large: each changed one is swapped into place rather than copied, and the
    // batches read it there. The values it replaced are let go by the batches, a share each,
    // as freeing them all takes a turn of its own.
    auto changed = std::make_shared<ChangedUnits>();
    changed->ids.reserve(changedUnits.size());
    std::size_t kept = 0;
    for (auto& unit : changedUnits) {
        auto at = indexOf_.find(unit.id);
        if (at == indexOf_.end())
            continue; // a unit the map does not hold
        changed->ids.push_back(unit.id);
        std::swap(units_[at->second], unit);
        if (kept != std::size_t(&unit - changedUnits.data()))
            changedUnits[kept] = std::move(unit);
        ++kept;
    }
    changedUnits.erase(changedUnits.begin() + std::ptrdiff_t(kept), changedUnits.end());
    changed->replaced = std::move(changedUnits);
    if (!isScreenAppear_ || changed->ids.empty())
        return;
    // Spread over at most ten turns of the main queue, 0.1 s apart, so that no turn holds it
    // long; the clusters are rebuilt once, after the last batch.
    const auto sizes = markerBatchSizes(changed->ids.size());
    changed->remaining = sizes.size();
    std::size_t begin = 0;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        const std::size_t end = begin + sizes[k];
        auto run = [weak = weak_from_this(), changed, begin, end] {
            if (auto self = weak.lock())
                self->runBatch(*changed, begin, end);
        };
        if (k == 0)
            mainQueue_->async(std::move(run));
        else
            mainQueue_->asyncAfter(batchInterval * k, std::move(run));
        begin = end;
    }
}

void MainMapScreenPresenter::runBatch(ChangedUnits& changed, std::size_t begin, std::size_t end)
{
    // The units as they are now: a list that came meanwhile may have moved or dropped them.
    std::vector<const Unit*> units;
    units.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i)
        if (auto at = indexOf_.find(changed.ids[i]); at != indexOf_.end())
            units.push_back(&units_[at->second]);
    if (auto map = mapsModule_.lock())
        map->withStrategy([&](MapStrategy& strategy) {
            for (const auto& model : makeMarker_(units))
                strategy.markers().updateUnitMarker(model, false);
        });
    for (std::size_t i = begin; i < end; ++i) {
        Unit released = std::move(changed.replaced[i]); // freed here, leaving an empty shell
    }
    if (--changed.remaining > 0)
        return;
    // The regrouping takes a turn of its own.
    mainQueue_->async([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self)
            return;
        if (auto map = self->mapsModule_.lock())
            map->withStrategy([](MapStrategy& strategy) { strategy.markers().regroup(); });
    });
}

void MainMapScreenPresenter::showSearchResults(std::vector<Unit> units)
{
    if (auto list = searchList_.lock())
        list->setViewModels(markers(units));
}

void MainMapScreenPresenter::didSelect(const Unit& unit)
{
    if (auto search = search_.lock())
        search->resetSearch();
    if (router_)
        router_->openUnitCard(unit);
}

void MainMapScreenPresenter::didTapCluster(const std::vector<MarkerViewModel>& models)
{
    if (router_)
        router_->showClusterList(models, std::weak_ptr<UnitsListModuleOutput>(shared_from_this()));
}

void MainMapScreenPresenter::setMapControlsVisible(bool visible)
{
    if (auto map = mapsModule_.lock()) {
        map->setShouldHideControls(!visible);
        map->setControlsVisible(visible);
    }
}

void MainMapScreenPresenter::didSelectUnit(std::int64_t id)
{
    if (interactor_)
        interactor_->selectUnit(id);
    setMapControlsVisible(true);
}

void MainMapScreenPresenter::didCloseUnitsList()
{
    cleanUp(false);
}

void MainMapScreenPresenter::cleanUp(bool disappearing)
{
    if (router_)
        router_->removeClusterList();
    if (auto list = searchList_.lock())
        list->setHidden(true);
    setMapControlsVisible(true);
    if (auto view = view_.lock())
        view->endEditing();
    if (!disappearing)
        return;
    // A large fleet's markers are dropped while the tab is hidden and made again in one go.
    if (units_.size() > clearingThreshold) {
        if (auto map = mapsModule_.lock())
            map->clearDrawnObjects();
        wasMapCleared_ = true;
    } else {
        wasMapCleared_ = false;
    }
}

void MainMapScreenPresenter::searchDidBegin()
{
    if (auto list = searchList_.lock())
        list->setHidden(false);
    setMapControlsVisible(false);
}

void MainMapScreenPresenter::search(const std::string& term)
{
    if (interactor_)
        interactor_->search(term);
}

void MainMapScreenPresenter::searchDidEnd()
{
    if (auto list = searchList_.lock())
        list->setHidden(true);
    setMapControlsVisible(true);
    if (interactor_)
        interactor_->clearSearch();
}

} // namespace fleet
