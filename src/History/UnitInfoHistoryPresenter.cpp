/*
 * Turns the interactor's days into rows for the view's display managers and draws the selected
 * event on the card's map. A selection goes from `didSelect` to `showOnMap`, which draws at once
 * or first asks for a track that is not there yet. The dates strip's requested date is committed
 * when a day arrives and withdrawn when an older or newer day fails or is dropped, which keeps
 * strip and list in step. View, map host and card container are weak and locked at each use, while
 * `interactor` must be set before the first call that needs it.
 */
#include "UnitInfoHistoryPresenter.hpp"

#include "UnitInfoHistoryDatesDisplayManager.hpp"
#include "UnitInfoHistoryDisplayManager.hpp"

#include "Platform/Localization.hpp"

#include <spdlog/spdlog.h>

namespace fleet {

namespace {
using HistoryTrip = HistoryModel::Trip;

std::string describe(const EventProtocol& event)
{
    if (event.as<TotalEvent>())
        return "TotalEvent";
    if (event.as<HistoryModel::Counter>())
        return "Counter";
    return "event " + std::to_string(event.eventId());
}
} // namespace

UnitInfoHistoryPresenter::UnitInfoHistoryPresenter(const Localization& texts, UnitInfoHistoryPresenterSettings settings)
    : texts_(texts), settings_(std::move(settings))
{
}

// User and row settings are read anew for every day, so days shown again after a clock style
// change are built with the settings of that moment. Without a user the units are SI.
HistoryViewModel UnitInfoHistoryPresenter::viewModel(const HistoryTransferModel& day) const
{
    const auto user = interactor->user();
    const auto measureUnits = user ? user->measureUnits : MeasureUnitsType::si;
    return HistoryViewModel(day, measureUnits,
                            settings_.rowSettings ? settings_.rowSettings() : HistoryRowSettings(texts_));
}

// Asked for at each use and not stored, because the host can have another map later or none;
// callers must handle null.
HistoryMap* UnitInfoHistoryPresenter::map() const
{
    auto host = mapsModuleInput.lock();
    return host ? host->currentMap() : nullptr;
}

void UnitInfoHistoryPresenter::viewIsReady()
{
    if (auto v = view.lock()) {
        v->setupView();
        // Shown before the sensors are asked for: when the unit already has them, `loadInitialDay`
        // comes back within that very call.
        v->showLoading();
    }
    interactor->loadSensorsIfNeeded();
}

void UnitInfoHistoryPresenter::applicationDidBecomeActive()
{
    interactor->checkHourFormat();
}

void UnitInfoHistoryPresenter::load(bool reset, double from, double to, HistoryLoadIndicator indicator)
{
    interactor->load(reset, from, to, indicator);
}

void UnitInfoHistoryPresenter::update(const Unit& unit)
{
    // The unit must change first, since resetting the strip starts a load, and that load reads the
    // interactor's unit.
    interactor->setUnit(unit);
    if (auto v = view.lock()) {
        v->historyDisplayManager().clear();
        // Picks today, which loads it anew through the view.
        v->datesDisplayManager().resetSelection();
    }
}

void UnitInfoHistoryPresenter::show(const HistoryTransferModel& transferModel)
{
    auto day = viewModel(transferModel);
    if (auto v = view.lock()) {
        v->historyDisplayManager().add(std::move(day));
        // The requested date is confirmed only once its day is in the list. A failed or dropped
        // request takes the other way, `withdrawRequestedDate`.
        v->datesDisplayManager().commitRequestedDate();
        v->stopLoading();
    }
}

// Hands over the whole list at once. No indicator is ended, because this answers a clock style
// change and not a load.
void UnitInfoHistoryPresenter::show(const std::vector<HistoryTransferModel>& transferModels)
{
    std::vector<HistoryViewModel> days;
    days.reserve(transferModels.size());
    for (const auto& day : transferModels)
        days.push_back(viewModel(day));
    if (auto v = view.lock())
        v->historyDisplayManager().update(std::move(days));
}

void UnitInfoHistoryPresenter::loadInitialDay()
{
    if (auto v = view.lock())
        v->loadInitialDay();
}

void UnitInfoHistoryPresenter::loadDidEnd()
{
    if (auto v = view.lock())
        v->stopLoading();
}

void UnitInfoHistoryPresenter::loadDidFail(HistoryLoadIndicator indicator,
                                           const std::optional<NetworkServiceError>& error)
{
    auto v = view.lock();
    if (!v)
        return;
    // The older or newer day was not loaded: asked again, it is the same day.
    if (indicator != HistoryLoadIndicator::loadingView)
        v->datesDisplayManager().withdrawRequestedDate();
    v->stopLoading();
    // The message has two lines, first that the day was not loaded and then the cause. An unknown
    // cause is given as an unreachable server.
    const std::string cause = error ? error->localizedDescription(texts_) : texts_.text("ERROR_SERVER_UNREACHABLE");
    v->showLoadFailure(indicator, texts_.text("HISTORY_DAY_NOT_LOADED") + "\n" + cause);
}

void UnitInfoHistoryPresenter::loadWasDropped(HistoryLoadIndicator indicator)
{
    auto v = view.lock();
    if (!v)
        return;
    // An older or newer day asked of the strip was never loaded: the running load's day must
    // not confirm it, or that day would be skipped.
    if (indicator != HistoryLoadIndicator::loadingView)
        v->datesDisplayManager().withdrawRequestedDate();
    // Only this indicator ends; the load that caused the drop is still running and ends its own.
    v->stopLoading(indicator);
}

void UnitInfoHistoryPresenter::didSelect(const HistoryViewModel& history, const EventViewModel& event)
{
    // The pair comes parent first. When the event is not found nothing changes, and the earlier
    // selection stays the one that `showLastSelectedEvent` draws.
    auto [parent, found] = interactor->event(history.id, event.id, event.type);
    if (!found)
        return;
    lastSelectedEvent_ = SelectedEvent{parent, *found};
    showSelectedEvent(*found, parent, interactor->unit());
    if (auto v = view.lock())
        v->scrollToSelectedRow();
    if (settings_.logEvent)
        settings_.logEvent(AnalyticsPathEvent::path_unit_select_event);
}

void UnitInfoHistoryPresenter::showSelectedEvent(const EventProtocol& event, const std::optional<EventProtocol>& parent,
                                                 const Unit& unit)
{
    // Comes before drawing because event mode may redraw the map; `showOnMap` then fetches the map
    // as it is afterwards.
    if (auto container = unitInfoModuleInput.lock())
        container->showEventMode();
    showOnMap(event, parent, unit);
}

// Repeats the drawing alone, without event mode, scrolling or analytics.
void UnitInfoHistoryPresenter::showLastSelectedEvent()
{
    if (lastSelectedEvent_)
        showOnMap(lastSelectedEvent_->second, lastSelectedEvent_->first, interactor->unit());
}

void UnitInfoHistoryPresenter::reloadLastSelectedEventRow()
{
    if (auto v = view.lock())
        v->reloadLastSelectedEventRow();
}

// Returns false while the interactor is loading, and the caller must then make no request. The
// flag records that the loading view was shown for a track, which `endTrackLoading` needs to know.
bool UnitInfoHistoryPresenter::beginTrackLoading()
{
    if (interactor->isLoading())
        return false;
    if (auto v = view.lock())
        v->showLoading();
    trackLoadingShown_ = true;
    return true;
}

void UnitInfoHistoryPresenter::endTrackLoading()
{
    // The flag is cleared as it is read, so a second call does nothing. `didLoadTrack` also runs
    // for tracks already at hand, and without this check it would hide a loading view that a day
    // load had shown.
    if (!std::exchange(trackLoadingShown_, false))
        return;
    if (auto v = view.lock())
        v->hideLoading();
}

// Picks the drawing by event type. Each branch clears the map before it draws or waits, so the
// former event does not linger during a track load. An event that no branch takes, such as a
// counter or a total without the track state, is only logged and leaves the map untouched.
void UnitInfoHistoryPresenter::showOnMap(const EventProtocol& event, const std::optional<EventProtocol>& parent,
                                         const Unit& unit)
{
    auto* map = this->map();
    auto clear = [map] {
        if (map)
            map->clearDrawnObjects();
    };
    auto pin = [map](const EventProtocol& at, std::string image, HistoryPinKind kind) {
        if (map)
            map->showEventMarker({at.pointLatitude(), at.pointLongitude(), std::move(image), kind});
    };
    if (const auto* trip = event.as<HistoryTrip>()) {
        clear();
        // Stops and parkings have a place but no route to draw, so both get the parking pin.
        if (trip->state != TripState::trip)
            return pin(event, "pin_parking", HistoryPinKind::parking);
        if (trip->track && !trip->track->empty()) {
            if (map)
                map->drawTrack(*trip->track);
        } else if (beginTrackLoading()) {
            interactor->loadTrack(unit.id, event.fromTime(), event.toTime());
        }
        return;
    }
    if (const auto* lls = event.as<HistoryModel::Lls>()) {
        clear();
        // The sign of `filled` decides: 40 gives the filling pin, while -15 and also 0 give the
        // theft pin.
        return pin(event, lls->filled > 0 ? "pin_fuel_filling" : "pin_fuel_theft", HistoryPinKind::fuel);
    }
    if (const auto* total = event.as<TotalEvent>(); total && total->state == TotalEvent::State::track) {
        clear();
        // The list holds one track per trip that has one. When it is empty, a single track over
        // the total's whole time span is requested instead and arrives through `didLoadTrack`.
        if (total->trackMessages && !total->trackMessages->empty()) {
            if (map)
                map->drawTracks(*total->trackMessages);
        } else if (beginTrackLoading()) {
            interactor->loadTrack(unit.id, event.fromTime(), event.toTime());
        }
        return;
    }
    if (const auto* speeding = event.as<HistoryModel::Speeding>()) {
        clear();
        const auto* trip = parent ? parent->as<HistoryTrip>() : nullptr;
        // Without a trip there is no route to set the stretch against, so only the stretch itself
        // is drawn.
        if (!trip) {
            if (speeding->track && map)
                map->drawHighlightedPath(*speeding->track);
            return;
        }
        if (speeding->track && trip->track) {
            didLoadTrack(*trip->track, *speeding->track);
            return;
        }
        if (!beginTrackLoading())
            return;
        std::weak_ptr<UnitInfoHistoryPresenter> weak = weak_from_this();
        // The order matters: the answer is read by position, 0 for the whole trip and 1 for the
        // speeding stretch. Both are requested even if one of them is already known.
        interactor->loadTracks({{unit.id, trip->from.t, trip->to.t}, {unit.id, event.fromTime(), event.toTime()}},
                               [weak](std::vector<std::optional<std::string>> tracks, bool failed) {
                                   auto self = weak.lock();
                                   if (!self)
                                       return;
                                   // The size is tested before indexing. The trip's track must
                                   // have content, as the stretch is drawn upon it; otherwise only
                                   // the loading view ends and the map stays cleared.
                                   if (!failed && tracks.size() >= 2 && tracks[0] && !tracks[0]->empty() && tracks[1])
                                       return self->didLoadTrack(*tracks[0], *tracks[1]);
                                   self->endTrackLoading();
                               });
        return;
    }
    if (const auto* ignition = event.as<HistoryModel::Ignition>()) {
        clear();
        if (map)
            map->drawIgnitionInterval(*ignition);
        return;
    }
    if (const auto* notification = event.as<HistoryModel::NotificationEvent>()) {
        clear();
        // Comes from the same source as the settings in `viewModel`, so the pin's image is looked
        // up with the same `hasImage` as the rows.
        const auto settings = settings_.rowSettings ? settings_.rowSettings() : HistoryRowSettings(texts_);
        const auto image = notification->iconName(HistoryModel::NotificationEvent::ImageForm::pin, settings.hasImage);
        if (map)
            map->showEventMarker(
                {notification->latitude.value_or(0), notification->longitude.value_or(0), image, HistoryPinKind::fuel});
        return;
    }
    spdlog::debug("Action for {} not specified!", describe(event));
}

void UnitInfoHistoryPresenter::didLoadTrack(const std::string& track)
{
    // Ends the loading view even when there is no map to draw on. The map is fetched afresh
    // because the one from the time of the request may have been replaced.
    endTrackLoading();
    if (auto* map = this->map())
        map->drawTrack(track);
}

void UnitInfoHistoryPresenter::trackLoadDidFail()
{
    endTrackLoading();
}

void UnitInfoHistoryPresenter::didLoadTracks(const std::vector<std::string>& tracks)
{
    endTrackLoading();
    if (auto* map = this->map())
        map->drawTracks(tracks);
}

// Reached directly from `showOnMap` when both tracks are known, and from the `loadTracks` answer
// otherwise.
void UnitInfoHistoryPresenter::didLoadTrack(const std::string& track, const std::string& highlighted)
{
    endTrackLoading();
    if (auto* map = this->map())
        map->drawTrack(track, highlighted);
}

} // namespace fleet
