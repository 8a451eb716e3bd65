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
                                               MarkerDiffers differs, std::function<void(const std::string&)> logScreen)
    : mainQueue_(std::move(mainQueue)), makeMarker_(std::move(makeMarker)), differs_(std::move(differs)),
      logScreen_(std::move(logScreen))
{
}

std::vector<MarkerViewModel> MainMapScreenPresenter::markers(std::span<const FleetUnit> units) const
{
    return makeMarker_ ? makeMarker_(units) : std::vector<MarkerViewModel>{};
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
        if (!self || !self->isScreenAppear_)
            return;
        if (self->logScreen_)
            self->logScreen_("path_map");
        // Shown again, the tab hears at once what changed while it was hidden.
        if (self->interactor_)
            self->interactor_->setShown(true);
        if (self->drawn_ != self->snapshot_ || self->wasMapCleared_)
            self->redraw(nullptr);
        if (auto map = self->mapsModule_.lock())
            self->placeMarkers(*map);
    });
}

void MainMapScreenPresenter::viewDidDisappear()
{
    isScreenAppear_ = false;
    // A hidden tab does no work: the fleet is not followed until it is shown again.
    if (interactor_)
        interactor_->setShown(false);
    cleanUp(true);
}

void MainMapScreenPresenter::fleetDidChange(const std::shared_ptr<const FleetSnapshot>& snapshot,
                                            const FleetChange& change)
{
    const bool fromDrawn = snapshot_ == drawn_;
    snapshot_ = snapshot;
    if (isScreenAppear_)
        redraw(fromDrawn ? &change : nullptr);
}

void MainMapScreenPresenter::redraw(const FleetChange* change)
{
    if (!mapsModule_.lock() || (!drawn_ && !snapshot_->isLoaded()))
        return;
    if (!drawn_ || wasMapCleared_)
        return drawAll(!drawn_);
    // The changes are drawn once the whole drawing on its way is.
    if (!drawingMade_)
        return;
    std::optional<FleetChange> computed;
    if (!change) {
        computed = fleetChange(*drawn_, *snapshot_);
        change = &*computed;
    }
    // Units that joined or left change the list itself. The camera fits them only for another
    // monitored list (a full reload): a unit the store gained or lost leaves the user's view.
    if (!change->addedUnits.empty() || !change->removedUnits.empty())
        return drawAll(drawn_->monitoredUnitIds() != snapshot_->monitoredUnitIds());
    std::vector<FleetUnit> changed;
    for (const auto& unit : change->changedUnits) {
        const Unit* before = drawn_->unit(unit.id);
        auto now = snapshot_->sharedUnit(unit.id);
        if (before && now && (now->name != before->name || !differs_ || differs_(*now, *before)))
            changed.push_back(std::move(now));
    }
    drawn_ = snapshot_;
    drawChanged(std::move(changed));
}

void MainMapScreenPresenter::drawAll(bool fitCamera)
{
    auto map = mapsModule_.lock();
    if (!map)
        return;
    drawn_ = snapshot_;
    wasMapCleared_ = false;
    // The fit waits for the markers to be on a made map, which a drawing dropped on its way
    // or a map made after it (on a first start, once the settings are stored) delays.
    fitPending_ = fitPending_ || fitCamera;
    const std::uint64_t drawing = ++drawing_;
    if (!workQueue_ || !makers_) {
        showAll(markers(snapshot_->units()));
        return;
    }
    drawingMade_ = false;
    workQueue_->async([weak = weak_from_this(), make = makers_(), snapshot = snapshot_, main = mainQueue_, drawing] {
        auto models = make(snapshot->units());
        main->async([weak, models = std::move(models), drawing]() mutable {
            auto self = weak.lock();
            if (!self || self->drawing_ != drawing)
                return;
            self->drawingMade_ = true;
            self->showAll(std::move(models));
            if (self->isScreenAppear_ && self->drawn_ != self->snapshot_)
                self->redraw(nullptr);
        });
    });
}

void MainMapScreenPresenter::showAll(std::vector<MarkerViewModel> models)
{
    auto map = mapsModule_.lock();
    if (!map)
        return;
    map->update(std::move(models));
    placeMarkers(*map);
}

void MainMapScreenPresenter::placeMarkers(MapsModuleInput& map)
{
    // Only the markers of the last whole drawing are fitted: a map cleared while the tab was
    // hidden, or whose drawing is still on its way, holds none or older ones.
    const bool settled = fitPending_ && drawingMade_ && !wasMapCleared_;
    const bool fit = settled && map.userMonitoringState() == UserMonitoringState::off;
    const bool made = map.withStrategy([fit](MapStrategy& strategy) {
        strategy.markers().regroup();
        if (fit)
            strategy.markers().fitCameraToUnits();
    });
    // While the camera follows the user's position the fit is dropped, not kept for later.
    if (made && settled)
        fitPending_ = false;
}

void MainMapScreenPresenter::didCreateMap(MapType)
{
    // The markers drawn before the map was made are on it now; their fit was waiting for it.
    if (!fitPending_)
        return;
    if (auto map = mapsModule_.lock())
        placeMarkers(*map);
}

void MainMapScreenPresenter::drawChanged(std::vector<FleetUnit> changedUnits)
{
    if (changedUnits.empty())
        return;
    auto changed = std::make_shared<const std::vector<FleetUnit>>(std::move(changedUnits));
    // Spread over at most ten turns of the main queue, 0.1 s apart, so that no turn holds it
    // long; the clusters are rebuilt once, after the last batch.
    const auto sizes = markerBatchSizes(changed->size());
    auto remaining = std::make_shared<std::size_t>(sizes.size());
    std::size_t begin = 0;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        const std::size_t end = begin + sizes[k];
        auto run = [weak = weak_from_this(), changed, begin, end, remaining, drawing = drawing_] {
            if (auto self = weak.lock())
                self->runBatch(changed, begin, end, remaining, drawing);
        };
        if (k == 0)
            mainQueue_->async(std::move(run));
        else
            mainQueue_->asyncAfter(batchInterval * k, std::move(run));
        begin = end;
    }
}

void MainMapScreenPresenter::runBatch(std::shared_ptr<const std::vector<FleetUnit>> changed, std::size_t begin,
                                      std::size_t end, std::shared_ptr<std::size_t> remaining, std::uint64_t drawing)
{
    // A whole drawing since holds these changes.
    if (drawing != drawing_)
        return;
    if (auto map = mapsModule_.lock())
        map->withStrategy([&](MapStrategy& strategy) {
            for (const auto& model : markers(std::span<const FleetUnit>(changed->data() + begin, end - begin)))
                strategy.markers().updateUnitMarker(model, false);
        });
    if (--*remaining > 0)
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

void MainMapScreenPresenter::showSearchResults(std::vector<FleetUnit> units)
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
    // Escape in the search's results ends the search, its text with it.
    if (auto search = search_.lock(); search && searching_)
        search->resetSearch();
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
    if (snapshot_->unitCount() > clearingThreshold) {
        if (auto map = mapsModule_.lock())
            map->clearDrawnObjects();
        wasMapCleared_ = true;
        // A drawing still on its way would fill the hidden map again.
        ++drawing_;
        drawingMade_ = true;
    } else {
        wasMapCleared_ = false;
    }
}

void MainMapScreenPresenter::searchDidBegin()
{
    searching_ = true;
    // The results cover the map only once there is something to look for: a field that has
    // just taken the focus leaves the map in view, with no empty list to Tab through.
}

void MainMapScreenPresenter::search(const std::string& term)
{
    const bool looking = term.find_first_not_of(" \t") != std::string::npos;
    if (auto list = searchList_.lock())
        list->setHidden(!looking);
    setMapControlsVisible(!looking);
    if (interactor_)
        interactor_->search(term);
}

void MainMapScreenPresenter::searchDidEnd()
{
    searching_ = false;
    if (auto view = view_.lock())
        view->endEditing();
    if (auto list = searchList_.lock())
        list->setHidden(true);
    setMapControlsVisible(true);
    if (interactor_)
        interactor_->clearSearch();
}

} // namespace fleet
