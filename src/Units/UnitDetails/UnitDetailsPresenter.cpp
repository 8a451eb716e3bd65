/*
 * Draws the card by reading the interactor's current snapshot and clock, passing them through the
 * unitCard functions and handing the results to the view one part at a time. A full draw goes
 * through updateView(); later snapshots come back from the interactor as didUpdate(), which
 * compares old and new and redraws selected parts. Server-time ticks and settings changes take
 * shorter paths to the same update methods. The presenter owns the interactor, while the view, the
 * container and the interactor's link back are weak, so each is locked before use and a missing
 * one makes the call do nothing.
 */
#include "Units/UnitDetails/UnitDetailsPresenter.hpp"

namespace fleet {

namespace {

// Two missing trips count as equal, a missing and a present one as different. Only the unit id and
// the state are compared here; the start and the distance are left to sameTripInputs().
bool sameTripState(const SharedOptional<Trip>& a, const SharedOptional<Trip>& b)
{
    if (!a || !b)
        return !a && !b;
    return a->unitId == b->unitId && a->state == b->state;
}

bool sameTripInputs(const Unit& a, const Unit& b)
{
    if (!sameTripState(a.trip, b.trip))
        return false;
    // Past the check above both snapshots have a trip or neither has, so testing one of them is
    // enough for the dereferences below.
    if (!a.trip)
        return true;
    return a.trip->timeFrom == b.trip->timeFrom && a.trip->formatDistance == b.trip->formatDistance;
}

// Keeps "no position" apart from a speed of 0, so a unit that gains a position while standing
// still counts as changed.
std::optional<std::int64_t> positionSpeed(const Unit& unit)
{
    return unit.position ? std::optional(unit.position->speed) : std::nullopt;
}

} // namespace

UnitDetailsPresenter::UnitDetailsPresenter(std::shared_ptr<UnitDetailsInteractor> interactor, const Localization& texts)
    : interactor_(std::move(interactor)), texts_(texts)
{
}

// The caller must keep the returned presenter: the interactor refers to it only weakly, so nothing
// set up here would hold it alive.
std::shared_ptr<UnitDetailsPresenter> makeUnitDetailsModule(std::weak_ptr<UnitDetailsViewInput> view, Unit unit,
                                                            std::weak_ptr<UnitDetailsContainer> container,
                                                            UnitDetailsDependencies dependencies,
                                                            const Localization& texts)
{
    auto interactor = UnitDetailsInteractor::make(std::move(unit), std::move(dependencies));
    auto presenter = std::make_shared<UnitDetailsPresenter>(interactor, texts);
    presenter->view = std::move(view);
    presenter->container = std::move(container);
    interactor->output = presenter;
    return presenter;
}

// Gives an empty string when the unit has no image, no resolver was supplied or the resolver finds
// no address. The view shows its placeholder for that.
std::string UnitDetailsPresenter::iconUrl(const Unit& unit) const
{
    const auto& iconUrl = interactor_->dependencies().iconUrl;
    if (!unit.imageInfo || !iconUrl)
        return {};
    return iconUrl(*unit.imageInfo).value_or("");
}

// The state is filtered by the age of the last message: a unit parked with its last message 8 days
// old yields none, so the parking mark hides as well.
std::optional<TripState> UnitDetailsPresenter::displayTripState() const
{
    const Unit& unit = interactor_->unit();
    return unitCard::displayTripState(unitCard::tripState(unit), unitCard::lastMessageAge(unit, interactor_->clock()));
}

void UnitDetailsPresenter::updateHasInfo(UnitDetailsViewInput& view)
{
    view.setHasInfo(interactor_->unit().hasData());
}

void UnitDetailsPresenter::updateLastMessageAge(UnitDetailsViewInput& view)
{
    // One reading of the age feeds both the colour and the text, so the badge cannot pair values
    // from two different clock readings.
    const auto age = unitCard::lastMessageAge(interactor_->unit(), interactor_->clock());
    view.setLastMessageAge(unitCard::lastMessageAgeColorName(age), unitCard::lastMessageAgeText(age, texts_));
}

void UnitDetailsPresenter::updateParking(UnitDetailsViewInput& view)
{
    view.setParkingVisible(displayTripState() == TripState::parking && interactor_->unit().hasData());
}

void UnitDetailsPresenter::updateSpeed(UnitDetailsViewInput& view)
{
    const Unit& unit = interactor_->unit();
    // The number and its measure word are derived from the same units, so a speed converted to mph
    // is not labelled with another measure.
    const auto units = interactor_->userMeasureUnits();
    // The badge shows only on a card with data.
    auto speed = unit.hasData() ? unitCard::speedText(unit, unitCard::speed(unit, units), texts_) : std::nullopt;
    view.setSpeed(speed, unitCard::speedMeasure(units, texts_));
}

void UnitDetailsPresenter::updateStartInfo(UnitDetailsViewInput& view)
{
    const Unit& unit = interactor_->unit();
    // The start and the test for today share one clock, so both are judged against the same server
    // time and offsets.
    const UnitCardClock clock = interactor_->clock();
    const auto start = unitCard::tripStartDate(unit, clock);
    if (!start) {
        view.setStartInfo(std::nullopt);
        return;
    }
    const auto& dependencies = interactor_->dependencies();
    const bool uses12Hour = dependencies.uses12HourClock && dependencies.uses12HourClock();
    const std::string language = dependencies.languageCode ? dependencies.languageCode() : std::string("en");
    view.setStartInfo(unitCard::startText(*start, unitCard::isTripStartToday(unit, clock), uses12Hour, language));
}

void UnitDetailsPresenter::updateDuration(UnitDetailsViewInput& view)
{
    const auto duration = unitCard::tripDuration(interactor_->unit(), interactor_->clock());
    view.setDuration(duration ? std::optional(unitCard::durationText(*duration, texts_)) : std::nullopt);
}

void UnitDetailsPresenter::updateDistance(UnitDetailsViewInput& view)
{
    // Only the number is taken from the trip's formatted distance, for example "12.3" from "12.3
    // km"; the measure word is added separately below, from the user's units.
    const auto text = unitCard::distanceText(displayTripState(), unitCard::tripDistance(interactor_->unit(), texts_));
    // A trip without a readable distance shows no part rather than a bare measure word.
    if (!text || text->empty()) {
        view.setDistance(std::nullopt);
        return;
    }
    view.setDistance(
        unitCard::distanceDisplayText(*text, unitCard::distanceMeasure(interactor_->userMeasureUnits(), texts_)));
}

// Redraws every part that depends on the trip. Parking belongs here because its mark follows the
// trip's state.
void UnitDetailsPresenter::updateTripInfo(UnitDetailsViewInput& view)
{
    updateSpeed(view);
    updateStartInfo(view);
    updateDuration(view);
    updateDistance(view);
    updateParking(view);
}

void UnitDetailsPresenter::updateName(UnitDetailsViewInput& view)
{
    view.setName(interactor_->unit().name);
}

void UnitDetailsPresenter::updateIcon(UnitDetailsViewInput& view)
{
    view.setIcon(iconUrl(interactor_->unit()));
}

void UnitDetailsPresenter::updateIgnition(UnitDetailsViewInput& view)
{
    const auto& state = interactor_->unit().ignitionState;
    // Any reported state other than on is drawn as off; only a missing one hides the mark.
    view.setIgnition(state ? std::optional(*state == IgnitionState::on) : std::nullopt);
}

// Geofences need both the setting and a non-empty list. Otherwise the last address is drawn, as an
// empty text when the unit has none.
void UnitDetailsPresenter::updateAddress(UnitDetailsViewInput& view, bool isGeofencesAsAddresses)
{
    const Unit& unit = interactor_->unit();
    if (isGeofencesAsAddresses && unit.lastGeofences && !unit.lastGeofences->empty()) {
        view.setGeofences(*unitCard::geofencesInfo(unit));
        return;
    }
    view.setAddress(unit.lastAddress.value_or(""));
}

// Draws the whole card without comparing anything, so it suits the first draw and any case where
// what the view now shows cannot be relied on.
void UnitDetailsPresenter::updateView()
{
    auto view = this->view.lock();
    if (!view)
        return;
    const Unit& unit = interactor_->unit();
    updateHasInfo(*view);
    updateLastMessageAge(*view);
    updateParking(*view);
    updateSpeed(*view);
    updateStartInfo(*view);
    if (unit.hasData()) {
        updateDuration(*view);
        updateDistance(*view);
        updateAddress(*view, interactor_->isGeofencesAsAddresses());
        updateIgnition(*view);
    } else {
        // The parts are cleared explicitly, since the view may still show values from an earlier
        // snapshot that had data.
        view->setDuration(std::nullopt);
        view->setDistance(std::nullopt);
        updateAddress(*view, interactor_->isGeofencesAsAddresses());
        view->setIgnition(std::nullopt);
    }
    updateIcon(*view);
    view->setRingVisible(isDisplayRing);
    updateName(*view);
}

void UnitDetailsPresenter::updateWithoutData()
{
    auto view = this->view.lock();
    if (!view)
        return;
    updateHasInfo(*view);
    updateLastMessageAge(*view);
    updateParking(*view);
    updateSpeed(*view);
    updateStartInfo(*view);
    updateDuration(*view);
    updateDistance(*view);
    updateAddress(*view, interactor_->isGeofencesAsAddresses());
    // Cleared without looking at the snapshot, so a state it may still carry is not shown on a
    // card without data.
    view->setIgnition(std::nullopt);
    view->setRingVisible(isDisplayRing);
    updateIcon(*view);
    updateName(*view);
}

void UnitDetailsPresenter::observeSettings()
{
    interactor_->observeSettings();
}

// Nothing is drawn during this call. The interactor swaps the snapshot in on the main queue and
// answers through didUpdate(), where the comparison happens.
void UnitDetailsPresenter::update(const Unit& unit)
{
    interactor_->update(unit);
}

void UnitDetailsPresenter::didUpdate(const Unit& previous)
{
    const Unit& unit = interactor_->unit();
    // A different unit makes a comparison of parts meaningless, so this check comes before the
    // others.
    if (previous.id != unit.id) {
        updateView();
        return;
    }
    if (!unit.hasData()) {
        updateWithoutData();
        return;
    }
    // A card drawn in its no-data form hides parts whose inputs may not have changed since
    // (the ignition, the speed badge): it is drawn again as a whole.
    if (!previous.hasData()) {
        updateView();
        return;
    }
    auto view = this->view.lock();
    if (!view)
        return;
    updateHasInfo(*view);
    if (!sameTripInputs(previous, unit) || previous.measureUnits != unit.measureUnits)
        updateTripInfo(*view);
    if (previous.name != unit.name)
        updateName(*view);
    // Compares the resolved addresses, not the image records, so a changed record that leads to
    // the same address does not reload the icon.
    if (iconUrl(previous) != iconUrl(unit))
        updateIcon(*view);
    if (previous.ignitionState != unit.ignitionState)
        updateIgnition(*view);
    // Drawn for every snapshot, even an identical one, because the age and the duration also
    // depend on the server time, which may have moved on.
    updateLastMessageAge(*view);
    updateDuration(*view);
    if (positionSpeed(previous) != positionSpeed(unit))
        updateSpeed(*view);
    if (interactor_->isGeofencesAsAddresses()) {
        if (previous.lastGeofences || unit.lastGeofences) {
            if (!unitCard::sameGeofences(previous.lastGeofences, unit.lastGeofences))
                updateAddress(*view, true);
        } else if (previous.lastAddress != unit.lastAddress) {
            updateAddress(*view, true);
        }
    } else if (previous.lastAddress != unit.lastAddress) {
        updateAddress(*view, false);
    }
}

// Redraws the two parts that count up to the server time. A message 299 seconds old has a green
// badge; a tick that brings it to 300 turns it orange.
void UnitDetailsPresenter::didUpdateServerTime()
{
    auto view = this->view.lock();
    if (!view)
        return;
    updateLastMessageAge(*view);
    updateDuration(*view);
}

// The interactor stores the new settings before calling this, so the flag passed in agrees with
// what isGeofencesAsAddresses() returns to later redraws.
void UnitDetailsPresenter::didChangeGeofencesAsAddresses(bool isGeofencesAsAddresses)
{
    if (auto view = this->view.lock())
        updateAddress(*view, isGeofencesAsAddresses);
}

void UnitDetailsPresenter::expendedUpButtonPressed()
{
    auto container = this->container.lock();
    if (!container)
        return;
    // Moves up one step: min goes to midl and every other state to max, so pressing at max asks
    // for max again. The last argument requests animation.
    const DraggableViewState state = container->currentUnitDetailsViewState();
    container->setUnitDetailsViewState(
        state == DraggableViewState::min ? DraggableViewState::midl : DraggableViewState::max, true);
}

void UnitDetailsPresenter::expendedOutButtonPressed()
{
    auto container = this->container.lock();
    if (!container)
        return;
    // The mirror of the step up: max goes to midl and every other state to min.
    const DraggableViewState state = container->currentUnitDetailsViewState();
    container->setUnitDetailsViewState(
        state == DraggableViewState::max ? DraggableViewState::midl : DraggableViewState::min, true);
}

void UnitDetailsPresenter::unitIconPressed()
{
    if (auto container = this->container.lock())
        container->didTapUnitIcon();
}

} // namespace fleet
