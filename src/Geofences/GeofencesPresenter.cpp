/*
 * Feeds the geofences list: updates from the interactor become rows_, and redraw passes them to
 * the view and then to the module output. Taps and item actions go the other way, into interactor
 * calls or into routes, which may be empty and are tested before use. Copy and delete show the
 * loading state first, and a later call from the interactor takes it down. The selection is kept
 * as a geofence, not an index, so it can be found again after the rows are rebuilt.
 */
#include "Geofences/GeofencesPresenter.hpp"

#include "Platform/Analytics/AnalyticsProvider.hpp"

namespace fleet {

GeofencesPresenter::GeofencesPresenter(std::shared_ptr<GeofencesInteractor> interactor, GeofencesRoutes routes,
                                       GeofenceImageAddress imageAddress, std::shared_ptr<AnalyticsProvider> analytics)
    : interactor_(std::move(interactor)), routes_(std::move(routes)), imageAddress_(std::move(imageAddress)),
      analytics_(std::move(analytics))
{
}

// The view is held weakly, so a call made after the screen has gone is dropped. While the call
// runs, the locked pointer keeps the screen alive.
template <class F>
void GeofencesPresenter::onView(F&& call)
{
    if (auto shown = view.lock())
        call(*shown);
}

void GeofencesPresenter::viewIsReady()
{
    onView([](GeofencesViewInput& screen) { screen.showLoading(); });
    // Activated after showLoading: if the interactor answers at once, the hideLoading in redraw
    // still comes last.
    interactor_->setActive(true);
}

void GeofencesPresenter::viewWillAppear()
{
    if (analytics_)
        analytics_->log(AnalyticsPathEvent::path_geofences);
}

void GeofencesPresenter::didUpdateGeofences(const ShownGeofences& shown)
{
    rows_ = GeofenceRows(shown, interactor_->visibilityFlags(), imageAddress_);
    redraw();
}

void GeofencesPresenter::visibilityDidChange()
{
    // The geofences themselves are unchanged, so the list already held is paired with fresh flags.
    // The new rows are complete before the assignment replaces the ones being read.
    rows_ = GeofenceRows(rows_.shown(), interactor_->visibilityFlags(), imageAddress_);
    redraw();
}

void GeofencesPresenter::redraw()
{
    std::optional<std::size_t> selectedIndex;
    // A selected geofence missing from the shown list stays in selected_ but gets no index: the
    // view then marks no row, while the output is still told of the selection.
    if (selected_)
        if ((selectedIndex = rows_.shown().indexOf(*selected_)))
            selected_ = rows_.geofence(*selectedIndex); // as the store now has it
    onView([&](GeofencesViewInput& screen) {
        screen.reload(rows_, selectedIndex);
        screen.showEmpty(rows_.size() == 0);
        screen.hideLoading();
    });
    if (auto output = moduleOutput.lock())
        output->didShowGeofences(rows_.size(), selected_);
}

void GeofencesPresenter::didSelectGeofence(std::size_t index)
{
    if (index >= rows_.size())
        return;
    // A copy, because setGeofenceVisible below may lead to visibilityDidChange, which replaces
    // rows_.
    const Geofence geofence = rows_.geofence(index);
    // Worked out before selected_ is overwritten. Going from A to B animates; tapping B again does
    // not.
    const bool animated = !selected_ || !(*selected_ == geofence);
    selected_ = geofence;
    // Selecting a hidden geofence shows it.
    setGeofenceVisible(geofence, true);
    // Follows the visibility change, so that a reload it causes cannot come after the row is
    // selected.
    onView([&](GeofencesViewInput& screen) { screen.selectRow(index, animated); });
    if (auto output = moduleOutput.lock())
        output->didSelectGeofence(geofence);
}

void GeofencesPresenter::didLongPressGeofence(std::size_t index)
{
    if (index >= rows_.size() || !routes_.openItemActions)
        return;
    routes_.openItemActions(rows_.geofence(index), weak_from_this(), {});
}

void GeofencesPresenter::didCopyGeofence(const Geofence& copy)
{
    onView([](GeofencesViewInput& screen) { screen.hideLoading(); });
    if (routes_.openGeofenceEditor)
        routes_.openGeofenceEditor(copy, GeofencesRoutes::EditorMode::copy);
}

void GeofencesPresenter::didDeleteGeofence(const Geofence& geofence)
{
    // Deleting a geofence other than the selected one leaves the selection alone.
    if (!selected_ || !(*selected_ == geofence))
        return;
    selected_.reset();
    if (auto output = moduleOutput.lock())
        output->didSelectGeofence(std::nullopt);
}

void GeofencesPresenter::didFinishRequest()
{
    onView([](GeofencesViewInput& screen) { screen.hideLoading(); });
}

void GeofencesPresenter::didFailRequest(const std::string& message)
{
    onView([&](GeofencesViewInput& screen) {
        screen.hideLoading();
        screen.showError(message);
    });
}

void GeofencesPresenter::search(const std::string& text)
{
    // Cleared before filtering, so a redraw caused by the filter finds nothing selected.
    selected_.reset();
    interactor_->filterGeofences(text);
}

void GeofencesPresenter::setBottomInset(double height, bool scrollToSelection)
{
    onView([&](GeofencesViewInput& screen) { screen.setBottomInset(height, scrollToSelection); });
}

void GeofencesPresenter::didSaveGeofence(const Geofence& geofence)
{
    // Set before the interactor is updated, so a redraw during that call looks for the saved
    // geofence. The output then gets selected_, which such a redraw may have refreshed.
    selected_ = geofence;
    interactor_->updateGeofence(geofence);
    if (auto output = moduleOutput.lock())
        output->didSelectGeofence(selected_);
}

bool GeofencesPresenter::offers(ItemActionListType type) const
{
    switch (type) {
    case ItemActionListType::editGeofence:
        return static_cast<bool>(routes_.openGeofenceEditor);
    case ItemActionListType::description:
        return static_cast<bool>(routes_.openGeofenceDescription);
    case ItemActionListType::createGeofenceNotification:
        return static_cast<bool>(routes_.createGeofenceNotification);
    // The remaining actions need no route.
    default:
        return true;
    }
}

void GeofencesPresenter::editGeofence(const Geofence& geofence)
{
    if (routes_.openGeofenceEditor)
        routes_.openGeofenceEditor(geofence, GeofencesRoutes::EditorMode::edit);
}

void GeofencesPresenter::setGeofenceVisible(const Geofence& geofence, bool isVisible)
{
    // Asking for the state already in force does nothing, so selecting a visible geofence logs no
    // event.
    if (interactor_->isGeofenceVisible(geofence) == isVisible)
        return;
    if (analytics_)
        analytics_->log(AnalyticsPathEvent::path_geofences_visibility);
    interactor_->setGeofenceVisible(geofence, isVisible);
}

void GeofencesPresenter::createNotification(const Geofence& geofence)
{
    if (routes_.createGeofenceNotification)
        routes_.createGeofenceNotification(geofence);
}

void GeofencesPresenter::copyGeofence(const Geofence& geofence)
{
    onView([](GeofencesViewInput& screen) { screen.showLoading(); });
    interactor_->copyGeofence(geofence);
}

void GeofencesPresenter::deleteGeofence(const Geofence& geofence)
{
    onView([](GeofencesViewInput& screen) { screen.showLoading(); });
    interactor_->deleteGeofence(geofence);
}

void GeofencesPresenter::openDescription(const Geofence& geofence)
{
    if (!routes_.openGeofenceDescription)
        return;
    // Weak, so a description page left open does not keep the presenter alive.
    std::weak_ptr<GeofencesPresenter> weak = weak_from_this();
    // The page shows the save under way and its failure; the list hears only a success.
    routes_.openGeofenceDescription(geofence, [weak, geofence](std::string description, auto finished) {
        if (auto self = weak.lock())
            self->interactor_->updateDescription(geofence, description, std::move(finished));
    });
}

} // namespace fleet
