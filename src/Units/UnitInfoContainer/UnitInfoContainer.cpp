/*
 * Drives the unit card screen: it remembers the tab and panel position, keeps one unit and the
 * list of followed units current, and passes each change to the map, header, small card and tabs.
 * Data enters the interactor from the user's properties, then from the live fleet or the store,
 * and reaches the presenter through a weak output. The presenter hops to the main queue before it
 * draws, and it checks the mode there, because a history event may have taken over the map
 * meanwhile. The interactor's mutex guards the unit and the list, and callbacks out of the
 * interactor run with it released. Selections on the map travel the other way, through the
 * presenter into the interactor.
 */
#include "Units/UnitInfoContainer/UnitInfoContainerModule.hpp"

#include "Monitoring/MonitoringRequests.hpp"
#include "Network/ItemEventsManagementSpec.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/UserDefaults.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/StoredItemQueries.hpp"
#include "Storage/UserObservation.hpp"

#include <algorithm>
#include <unordered_map>

namespace fleet {

// Counts below 2, zero included, pop one screen. With 2 cards the answer depends on the tabs:
// popToMainTabs when they exist, otherwise none, so the caller must handle a result that asks for
// no move.
UnitCardCloseAction unitCardCloseAction(int unitCardsOnStack, bool hasMainTabs)
{
    if (unitCardsOnStack < 2)
        return UnitCardCloseAction::popOne;
    return hasMainTabs ? UnitCardCloseAction::popToMainTabs : UnitCardCloseAction::none;
}

namespace unitCardMemory {

// A null `defaults`, a missing value and every number but 1 all give the info tab, since an empty
// optional compares unequal to 1. Storing 1 through storeTab therefore brings back history on the
// next opening.
UnitInfoSegment lastTab(const UserDefaults* defaults)
{
    const auto value = defaults ? defaults->integer(lastInfoTabIndexKey) : std::nullopt;
    return value == 1 ? UnitInfoSegment::history : UnitInfoSegment::info;
}

// Reads the number that the two setExpend...ButtonEnabled methods store as the enum's integer
// value, so renumbering DraggableViewState would change the meaning of values already saved. 0
// gives min and 2 gives max; a null `defaults`, a missing value or any other number, such as 7,
// gives midl.
DraggableViewState lastPanelState(const UserDefaults* defaults)
{
    const auto value = defaults ? defaults->integer(lastInfoTabStateKey) : std::nullopt;
    if (value == 0)
        return DraggableViewState::min;
    if (value == 2)
        return DraggableViewState::max;
    return DraggableViewState::midl;
}

} // namespace unitCardMemory

// ---- interactor --------------------------------------------------------------------------

UnitInfoContainerInteractor::UnitInfoContainerInteractor(Unit unit, UnitInfoContainerDependencies dependencies)
    : dependencies_(std::move(dependencies)), unit_(std::move(unit))
{
}

// Returns a copy made under the lock, so the caller can go on using it while an update on another
// thread replaces unit_.
Unit UnitInfoContainerInteractor::unit() const
{
    std::lock_guard lock(mutex_);
    return unit_;
}

// From here on, live updates that carry this unit's id are treated as the card's own in
// changedMarkers.
void UnitInfoContainerInteractor::setUnit(Unit unit)
{
    std::lock_guard lock(mutex_);
    unit_ = std::move(unit);
}

// The lock covers just the copy of the pointer. The list behind it is const and gets replaced as a
// whole, so callers may walk it without the lock.
CardUnits UnitInfoContainerInteractor::units() const
{
    std::lock_guard lock(mutex_);
    return units_;
}

void UnitInfoContainerInteractor::observeUser()
{
    if (!dependencies_.storage || !dependencies_.currentUser)
        return;
    const auto user = dependencies_.currentUser();
    if (!user)
        return;
    std::shared_ptr<UserObserver> observer;
    {
        std::lock_guard lock(mutex_);
        // The observer is made once and reused by later calls. It holds the interactor weakly, so
        // observing does not keep a closed card alive.
        if (!userObserver_)
            userObserver_ = makeUserObserver([weak = weak_from_this()](const ItemChange<User>& change) {
                auto self = weak.lock();
                // Other kinds of change, and changes without a value, leave the followed units as
                // they are.
                if (self && change.value &&
                    (change.kind == ItemChange<User>::Kind::initial || change.kind == ItemChange<User>::Kind::change))
                    self->didUpdateUser(*change.value);
            });
        observer = userObserver_;
    }
    // Called after the lock is released: a delivery can lead to observeUnits, which takes the same
    // non-recursive mutex.
    observeOnDataStorageThread(*dependencies_.storage, user->id, {User::Observed::customProps}, observer);
}

// Picks the source of the followed units each time the user's properties arrive, so it must bear
// repeated calls: followFleet returns early when already subscribed, and observeUnits makes the
// newer request win by its generation.
void UnitInfoContainerInteractor::didUpdateUser(const User& user)
{
    const char* key = [&] {
        auto it = user.customProps.find("m_mm");
        return it != user.customProps.end() && it->second == "1" ? "monu" : "m_monu";
    }();
    // With a saved list the card shows the units the user monitors: the live fleet's.
    if (user.ids(key) && dependencies_.fleet && dependencies_.mainQueue) {
        // The hop is needed because fleetSubscription_ has no lock and belongs to the main queue,
        // while this method may run on another thread.
        dependencies_.mainQueue->async([weak = weak_from_this()] {
            if (auto self = weak.lock())
                self->followFleet();
        });
        return;
    }
    if (!dependencies_.actions)
        return;
    ItemEventsManagementSpec spec{UpdateDataFlagsRequestInfo::type(ItemTypes::unit),
                                  UpdateDataFlagsRequestMode::redefine, 0x200633, 100};
    updateDataFlags(
        *dependencies_.actions, dependencies_.storage, spec,
        [weak = weak_from_this()](std::optional<std::vector<std::int64_t>> ids) {
            // No ids means there is no result to follow, so the current observation stays
            // untouched.
            if (!ids)
                return;
            if (auto self = weak.lock())
                self->observeUnits(std::move(*ids));
        },
        "UnitInfoContainerInteractor")
        ->execute();
}

// Replaces the observed set of ids. Setup finishes asynchronously, so each call takes a new
// generation and both callbacks compare theirs with the current one. If call 1 is still being set
// up when call 2 raises the generation to 2, the late changes and the late token of call 1 are
// dropped.
void UnitInfoContainerInteractor::observeUnits(std::vector<std::int64_t> ids)
{
    if (!dependencies_.storage)
        return;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        generation = ++unitsGeneration_;
    }
    auto weak = weak_from_this();
    observeUnitsOnStorageQueue(
        dependencies_.storage, std::move(ids), std::string(),
        [weak, generation](const QueryCollectionChange<Unit>& change) {
            auto self = weak.lock();
            if (!self)
                return;
            {
                // The check has its own scope because handleUnitsChange locks the same mutex again
                // and would deadlock if it were still held.
                std::lock_guard lock(self->mutex_);
                if (generation != self->unitsGeneration_)
                    return;
            }
            self->handleUnitsChange(change);
        },
        [weak, generation](DataStorageUpdateToken token) {
            auto self = weak.lock();
            if (!self)
                return;
            std::unique_lock lock(self->mutex_);
            if (generation != self->unitsGeneration_)
                return;
            // The old token is moved into a local and the lock released before that local is
            // destroyed, so whatever ending the old observation runs does not happen under mutex_.
            ObservationToken previous = std::exchange(self->unitsToken_, std::move(token));
            lock.unlock();
        });
}

// Subscribes once, then loads the current snapshot by hand so the card has units without waiting
// for the first change. It expects a non-null fleet, which didUpdateUser checks before queuing the
// call.
void UnitInfoContainerInteractor::followFleet()
{
    if (fleetSubscription_)
        return;
    std::weak_ptr<UnitInfoContainerInteractor> weak = weak_from_this();
    fleetSubscription_ = dependencies_.fleet->subscribe(
        [weak](const std::shared_ptr<const FleetSnapshot>& snapshot, const FleetChange& change) {
            if (auto self = weak.lock())
                self->fleetDidChange(snapshot, change);
        });
    const auto snapshot = fleetSubscription_.snapshot();
    // This shared pointer points at the list inside the snapshot but owns the whole snapshot. No
    // units are copied, and the list lives as long as someone holds `units`.
    CardUnits units(snapshot, &snapshot->units());
    {
        std::lock_guard lock(mutex_);
        units_ = units;
        // A unit missing from the snapshot keeps the value the card already has.
        if (auto own = snapshot->unit(unit_.id))
            unit_ = *own;
    }
    if (auto out = output.lock())
        out->didLoadUnits(units);
}

// Chooses between a full reload and a marker update. Any added or removed unit makes the presenter
// replace all markers; otherwise just the units whose markers differ are reported, so a change
// that alters no marker and not the card's own unit causes no drawing.
void UnitInfoContainerInteractor::fleetDidChange(const std::shared_ptr<const FleetSnapshot>& snapshot,
                                                 const FleetChange& change)
{
    CardUnits before;
    {
        std::lock_guard lock(mutex_);
        before = units_;
    }
    CardUnits units(snapshot, &snapshot->units());
    auto out = output.lock();
    if (!change.addedUnits.empty() || !change.removedUnits.empty()) {
        {
            std::lock_guard lock(mutex_);
            units_ = units;
            if (auto own = snapshot->unit(unit_.id))
                unit_ = *own;
        }
        if (out)
            out->didLoadUnits(units);
        return;
    }
    std::vector<FleetUnit> modified;
    modified.reserve(change.changedUnits.size());
    for (const auto& changed : change.changedUnits)
        if (auto unit = snapshot->sharedUnit(changed.id))
            modified.push_back(std::move(unit));
    // The snapshot the card held before: its units are those the markers were drawn for.
    std::unordered_map<std::int64_t, const Unit*> held;
    // The map stores raw pointers into the old snapshot. They stay valid because `before` keeps
    // that snapshot alive until the method ends.
    if (before)
        for (const auto& unit : *before)
            held.emplace(unit->id, unit.get());
    auto changed = changedMarkers(modified, [&](std::int64_t id) -> const Unit* {
        auto found = held.find(id);
        return found == held.end() ? nullptr : found->second;
    });
    {
        // The list is replaced after the comparison. The lock is taken anew because changedMarkers
        // takes and releases it itself.
        std::lock_guard lock(mutex_);
        units_ = units;
    }
    if (out && !changed.empty())
        out->didUpdateUnits(changed);
}

// Also updates unit_, so it is more than a filter. The card's own unit skips the marker
// comparison, since the header and small card show more than the marker, and it goes last. With
// modified ids 5, 7 and 9, card unit 7, and a marker difference in 5 alone, the result is 5, 7.
// Call it without mutex_ held.
std::vector<FleetUnit>
UnitInfoContainerInteractor::changedMarkers(const std::vector<FleetUnit>& modified,
                                            const std::function<const Unit*(std::int64_t)>& before)
{
    const double serverTime = dependencies_.serverTime ? dependencies_.serverTime() : 0;
    std::vector<FleetUnit> changed;
    FleetUnit cardUnit;
    // Held through the whole loop, so `before` must not lock mutex_. Both callers meet this by
    // searching a local copy of the earlier list.
    std::lock_guard lock(mutex_);
    for (const auto& unit : modified) {
        if (unit->id == unit_.id) {
            cardUnit = unit;
            continue;
        }
        // A unit with no earlier value is left out, as there is nothing to compare it with.
        if (const Unit* old = before(unit->id); old && unit->markerDiffers(*old, serverTime))
            changed.push_back(unit);
    }
    if (cardUnit) {
        unit_ = *cardUnit;
        changed.push_back(std::move(cardUnit));
    }
    return changed;
}

// Turns a store result into the same form the fleet gives: shared units in name order. An initial
// result loads the full list, a later one reports changes, and an error ends the observation while
// the last units stay in place.
void UnitInfoContainerInteractor::handleUnitsChange(const QueryCollectionChange<Unit>& change)
{
    auto output = this->output.lock();
    using Kind = QueryCollectionChange<Unit>::Kind;
    if (change.kind == Kind::error) {
        std::unique_lock lock(mutex_);
        // Taken out under the lock but destroyed on return, after the unlock, for the same reason
        // as in observeUnits.
        ObservationToken previous = std::move(unitsToken_);
        lock.unlock();
        return;
    }
    std::vector<FleetUnit> sorted;
    sorted.reserve(change.values.size());
    for (const auto& unit : change.values)
        sorted.push_back(std::make_shared<const Unit>(unit));
    sortSharedUnitsByName(sorted);
    auto units = std::make_shared<const std::vector<FleetUnit>>(std::move(sorted));
    if (change.kind == Kind::initial) {
        {
            std::lock_guard lock(mutex_);
            units_ = units;
        }
        if (output)
            output->didLoadUnits(units);
        return;
    }
    CardUnits before;
    {
        std::lock_guard lock(mutex_);
        before = units_;
    }
    std::vector<FleetUnit> modified;
    // The indices refer to change.values, not to the sorted list, so each one is translated
    // through the unit's id. If the values are Zed (id 4) and Ann (id 9), index 0 means id 4,
    // which sorting has moved to position 1. Indices out of range are skipped.
    for (int index : change.modifications)
        if (index >= 0 && index < static_cast<int>(change.values.size()))
            if (auto found = std::find_if(units->begin(), units->end(),
                                          [&](const FleetUnit& unit) {
                                              return unit->id == change.values[static_cast<std::size_t>(index)].id;
                                          });
                found != units->end())
                modified.push_back(*found);
    auto changed = changedMarkers(modified, [&](std::int64_t id) -> const Unit* {
        if (!before)
            return nullptr;
        auto old = std::find_if(before->begin(), before->end(), [&](const FleetUnit& unit) { return unit->id == id; });
        return old == before->end() ? nullptr : old->get();
    });
    {
        std::lock_guard lock(mutex_);
        // Runs after changedMarkers, so it works on the newest unit_. Without a position,
        // showMarkers can tell that there is no place to show for this unit.
        if (std::none_of(units->begin(), units->end(), [&](const FleetUnit& unit) { return unit->id == unit_.id; })) {
            // The unit left the followed set: its place and image are no longer known here.
            unit_.position.reset();
            unit_.imageInfo.reset();
        }
        units_ = units;
    }
    // Sent even when `changed` is empty; in monitoring mode the presenter then just regroups the
    // markers.
    if (output)
        output->didUpdateUnits(changed);
}

// ---- presenter ---------------------------------------------------------------------------

UnitInfoContainerPresenter::UnitInfoContainerPresenter(std::shared_ptr<UnitInfoContainerInteractor> interactor,
                                                       std::shared_ptr<UnitInfoContainerRouterInput> router,
                                                       UnitInfoContainerDependencies dependencies)
    : interactor_(std::move(interactor)), router_(std::move(router)), dependencies_(std::move(dependencies))
{
}

// The caller must keep the returned presenter. It owns the interactor, while the interactor points
// back weakly, so there is no ownership cycle. The interactor is built first from a copy of the
// dependencies, because the presenter's construction moves them away.
std::shared_ptr<UnitInfoContainerPresenter>
makeUnitInfoContainerModule(std::weak_ptr<UnitInfoContainerViewInput> view, Unit unit,
                            std::shared_ptr<UnitInfoContainerRouterInput> router,
                            UnitInfoContainerDependencies dependencies)
{
    auto interactor = std::make_shared<UnitInfoContainerInteractor>(std::move(unit), dependencies);
    auto presenter =
        std::make_shared<UnitInfoContainerPresenter>(interactor, std::move(router), std::move(dependencies));
    presenter->view = std::move(view);
    interactor->output = presenter;
    return presenter;
}

void UnitInfoContainerPresenter::setMode(UnitInfoMode mode)
{
    // The new mode is stored before the redraw is requested, since the task queued by didLoadUnits
    // draws only when it finds monitoring mode. A change from event to event updates canUpdateMap
    // and nothing else.
    const UnitInfoMode old = std::exchange(mode_, mode);
    if (old.kind == UnitInfoMode::Kind::event && mode.kind == UnitInfoMode::Kind::monitoring) {
        if (auto map = map_.lock())
            map->clearDrawnObjects();
        didLoadUnits(interactor_->units());
    }
}

// Sets the screen up in a fixed order: initial state before the views are built, the map and small
// card before the panel is placed, and the live data before the tab is shown.
void UnitInfoContainerPresenter::viewIsReady()
{
    auto view = this->view.lock();
    if (!view)
        return;
    // Both remembered values are read up front, because later steps can overwrite them: showing a
    // tab stores its index, and the step-button calls store the panel state.
    const UnitInfoSegment tab = unitCardMemory::lastTab(dependencies_.userDefaults);
    const DraggableViewState position = unitCardMemory::lastPanelState(dependencies_.userDefaults);
    view->setInitialState(position, tab);
    view->setupViews();
    const Unit unit = interactor_->unit();
    view->setTitle(unit.name);
    if (router_) {
        map_ = router_->embedMapsModule(weak_from_this());
        if (auto map = map_.lock()) {
            map->setControlsVisible(true);
            map->show(unit, false);
        }
        unitDetails_ = router_->embedUnitDetailsModule(unit, weak_from_this());
    }
    view->setUnitDetailsViewState(position, false);
    interactor_->observeUser();
    if (tab == UnitInfoSegment::history)
        showHistoryTab();
    else
        showInfoTab();
}

void UnitInfoContainerPresenter::storeTab(UnitInfoSegment segment)
{
    if (dependencies_.userDefaults)
        dependencies_.userDefaults->set(unitCardMemory::lastInfoTabIndexKey, static_cast<int>(segment));
}

void UnitInfoContainerPresenter::showInfoTab()
{
    // Comes first so that an event's drawing is cleared before the unit is shown on the map.
    setMode(UnitInfoMode::monitoring());
    const Unit unit = interactor_->unit();
    if (auto map = map_.lock()) {
        map->show(unit, false);
        map->updateMarker(unit, true);
    }
    if (auto details = unitDetails_.lock())
        details->update(unit);
    if (router_)
        infoTab_ = router_->showInfoTab(unit, weak_from_this());
    storeTab(UnitInfoSegment::info);
}

// Leaves the mode alone: opening this tab does not by itself stop live updates on the map.
void UnitInfoContainerPresenter::showHistoryTab()
{
    if (router_)
        historyTab_ = router_->showHistoryTab(interactor_->unit());
    if (auto history = historyTab_.lock())
        history->reloadLastSelectedEventRow();
    storeTab(UnitInfoSegment::history);
}

void UnitInfoContainerPresenter::didTapMoreButton()
{
    if (router_)
        router_->showActions(interactor_->unit());
}

// The panel state is saved even if the view is gone. The method for the other button writes the
// same key, so whichever reports last decides the position restored by viewIsReady and
// didReloadMap.
void UnitInfoContainerPresenter::setExpendUpButtonEnabled(bool isEnabled, DraggableViewState state)
{
    if (dependencies_.userDefaults)
        dependencies_.userDefaults->set(unitCardMemory::lastInfoTabStateKey, static_cast<int>(state));
    if (auto view = this->view.lock())
        view->setExpendUpButtonEnabled(isEnabled);
}

void UnitInfoContainerPresenter::setExpendOutButtonEnabled(bool isEnabled, DraggableViewState state)
{
    if (dependencies_.userDefaults)
        dependencies_.userDefaults->set(unitCardMemory::lastInfoTabStateKey, static_cast<int>(state));
    if (auto view = this->view.lock())
        view->setExpendOutButtonEnabled(isEnabled);
}

void UnitInfoContainerPresenter::didChangeMapPadding(double top, double left, double bottom, double right)
{
    if (auto map = map_.lock())
        map->setMapPadding(top, left, bottom, right);
    // The event is shown again after the new padding is set, so it is framed for the changed
    // space. Once the user has dragged the map, canUpdateMap is false and moving the panel no
    // longer pulls the camera back.
    if (mode_.kind == UnitInfoMode::Kind::event && mode_.canUpdateMap)
        if (auto history = historyTab_.lock())
            history->showLastSelectedEvent();
}

void UnitInfoContainerPresenter::back()
{
    if (router_)
        router_->close();
}

void UnitInfoContainerPresenter::viewWillClose()
{
    if (auto map = map_.lock())
        map->clearDrawnObjects();
}

// Replaces the map's markers, then updates the card's own unit last, because setMarkers drops
// every marker that is not in `units` and the card's unit may not be listed.
void UnitInfoContainerPresenter::showMarkers(const std::vector<FleetUnit>& units)
{
    auto map = map_.lock();
    if (!map)
        return;
    const Unit unit = interactor_->unit();
    const bool listed = std::any_of(units.begin(), units.end(), [&](const FleetUnit& u) { return u->id == unit.id; });
    // With the unit neither in the list nor holding a position, there is no place to aim the
    // camera at.
    if (!listed && !unit.position)
        map->zoomOutToMinimum();
    map->setMarkers(units);
    map->regroupMarkers();
    map->updateMarker(unit, true);
}

void UnitInfoContainerPresenter::didLoadUnits(const CardUnits& units)
{
    if (!dependencies_.mainQueue)
        return;
    // The mode is tested when the task runs, not when it is queued. A list that arrives during an
    // event is not drawn, but the interactor holds it and setMode draws it on the return to
    // monitoring. A null list clears the markers.
    dependencies_.mainQueue->async([weak = weak_from_this(), units] {
        auto self = weak.lock();
        if (self && self->mode_.kind == UnitInfoMode::Kind::monitoring)
            self->showMarkers(units ? *units : std::vector<FleetUnit>{});
    });
}

// The title and small card follow the card's unit in both modes, while the map is touched in
// monitoring mode alone, so live data does not disturb a shown event.
void UnitInfoContainerPresenter::didUpdateUnits(const std::vector<FleetUnit>& changed)
{
    if (!dependencies_.mainQueue)
        return;
    dependencies_.mainQueue->async([weak = weak_from_this(), changed] {
        auto self = weak.lock();
        if (!self)
            return;
        // Read when the task runs: if another unit was selected meanwhile, an update for the
        // earlier one no longer reaches the title or the small card.
        const Unit unit = self->interactor_->unit();
        const bool monitoring = self->mode_.kind == UnitInfoMode::Kind::monitoring;
        auto own = std::find_if(changed.begin(), changed.end(), [&](const FleetUnit& u) { return u->id == unit.id; });
        if (own != changed.end()) {
            if (auto view = self->view.lock())
                view->setTitle((*own)->name);
            if (auto details = self->unitDetails_.lock())
                details->update(**own);
            // While the camera follows the user's own position, the unit's marker still gets
            // updated below, but the camera is not moved to the unit.
            if (monitoring)
                if (auto map = self->map_.lock(); map && !map->isFollowingUser()) {
                    map->show(**own, true);
                    map->updateMarker(**own, true);
                }
        }
        if (!monitoring)
            return;
        if (auto map = self->map_.lock()) {
            for (const FleetUnit& u : changed)
                map->updateMarker(*u, false);
            // Grouping runs once after all the updates, not once per marker.
            map->regroupMarkers();
        }
    });
}

// Switches the whole card to another unit without changing the tab. A redraw queued by setMode
// reads the interactor's unit when it runs, so it picks up the one set on the next line. Tabs that
// have not been opened are skipped and get the unit when first shown.
void UnitInfoContainerPresenter::didSelectUnit(const Unit& unit)
{
    setMode(UnitInfoMode::monitoring());
    interactor_->setUnit(unit);
    if (auto map = map_.lock()) {
        map->show(unit, false);
        map->updateMarker(unit, true);
        if (map->isFollowingUser())
            map->stopFollowingUser();
    }
    if (auto details = unitDetails_.lock())
        details->update(unit);
    if (auto view = this->view.lock())
        view->setTitle(unit.name);
    if (auto info = infoTab_.lock())
        info->update(unit);
    if (auto history = historyTab_.lock())
        history->update(unit);
}

void UnitInfoContainerPresenter::didSelectUnit(std::int64_t unitId)
{
    // This local pointer keeps the list alive while the other overload works on a reference into
    // it. Before the first result, or for an id not in the list, nothing happens.
    const auto units = interactor_->units();
    if (!units)
        return;
    auto it = std::find_if(units->begin(), units->end(), [&](const FleetUnit& u) { return u->id == unitId; });
    if (it != units->end())
        didSelectUnit(**it);
}

// Members come out in the order of the held list, not of `unitIds`. With Ann (9) and Zed (4) held,
// ids 4, 9 and 12 give Ann, Zed; 12 is unknown and skipped. The router is called even when no
// member is found.
void UnitInfoContainerPresenter::didSelectCluster(const std::vector<std::int64_t>& unitIds)
{
    std::vector<Unit> members;
    if (const auto units = interactor_->units())
        for (const FleetUnit& u : *units)
            if (std::find(unitIds.begin(), unitIds.end(), u->id) != unitIds.end())
                members.push_back(*u);
    if (router_)
        router_->showClusterList(members);
}

// Turns event(true) into event(false), so didChangeMapPadding stops framing the event again.
// Monitoring mode stays as it was.
void UnitInfoContainerPresenter::didMoveMapByGesture()
{
    setMode(mode_.kind == UnitInfoMode::Kind::monitoring ? UnitInfoMode::monitoring() : UnitInfoMode::event(false));
}

// Puts the panel back at its saved position without animation, then asks the history tab, if it
// has been opened, to show its event again.
void UnitInfoContainerPresenter::didReloadMap()
{
    if (auto view = this->view.lock())
        view->setUnitDetailsViewState(unitCardMemory::lastPanelState(dependencies_.userDefaults), false);
    if (auto history = historyTab_.lock())
        history->showLastSelectedEvent();
}

DraggableViewState UnitInfoContainerPresenter::currentUnitDetailsViewState() const
{
    auto view = this->view.lock();
    // Without a view the answer is midl, the same fallback lastPanelState uses.
    return view ? view->currentUnitDetailsViewState() : DraggableViewState::midl;
}

void UnitInfoContainerPresenter::setUnitDetailsViewState(DraggableViewState state, bool animated)
{
    if (auto view = this->view.lock())
        view->setUnitDetailsViewState(state, animated);
}

// Brings the camera back to the card's unit from an event or from the user's own position.
// Following must stop here, since didUpdateUnits does not move the camera to the unit while it is
// on.
void UnitInfoContainerPresenter::didTapUnitIcon()
{
    setMode(UnitInfoMode::monitoring());
    const Unit unit = interactor_->unit();
    if (auto map = map_.lock()) {
        map->show(unit, false);
        map->updateMarker(unit, true);
        if (map->isFollowingUser())
            map->stopFollowingUser();
    }
    if (auto history = historyTab_.lock())
        history->reloadLastSelectedEventRow();
}

void UnitInfoContainerPresenter::showResultBanner(const std::string& text, bool isSuccess)
{
    if (auto view = this->view.lock())
        view->showResultBanner(text, isSuccess);
}

} // namespace fleet
