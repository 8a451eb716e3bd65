/*
 * Coordinates the geofences tab: it passes events between the view, the map, the router and
 * whichever list is shown, and decides who controls the camera. Router, view, map and lists are
 * held weakly and locked at each use, so a call to one that is gone does nothing. Showing a list
 * drops the reference to the other, which is how searches, insets and saves find the right one.
 * Until a selection or a gesture takes the camera, the opening frame is applied again whenever the
 * data or the layout changes. The view and the map are assigned from outside after construction.
 */
#include "Geofences/GeofenceListPresenter.hpp"

#include "Geofences/GeofenceListActions.hpp"
#include "Platform/Localization.hpp"
#include "Platform/TextHelpers.hpp"
#include "Units/ItemActionList/ItemActionListInteractor.hpp"

namespace fleet {

GeofenceListPresenter::GeofenceListPresenter(GeofenceListDependencies dependencies,
                                             std::weak_ptr<GeofenceListRouterInput> router, GeofencesRoutes routes)
    : dependencies_(std::move(dependencies)), router_(std::move(router)), routes_(std::move(routes))
{
}

template <class F>
void GeofenceListPresenter::onView(F&& call)
{
    if (auto shown = view.lock())
        call(*shown);
}

GeofencesListContent GeofenceListPresenter::content() const
{
    return dependencies_.visibility->mode() == 0 ? GeofencesListContent::geofencesGroups
                                                 : GeofencesListContent::geofences;
}

void GeofenceListPresenter::setContent(GeofencesListContent content)
{
    // Shown at once; the server keeps the old choice when it refuses the new one.
    dependencies_.visibility->setMode(content == GeofencesListContent::geofencesGroups ? 0 : 1);
}

void GeofenceListPresenter::viewIsReady()
{
    // Read once, so that the segment, the stored choice and the list agree. A stored mode of 5,
    // for instance, reads as geofences and is written back as 1.
    const auto chosen = content();
    onView([&](GeofenceListViewInput& screen) { screen.selectSegment(chosen); });
    setContent(chosen);
    showList(chosen);
}

void GeofenceListPresenter::frameOpeningMap()
{
    if (cameraTaken_)
        return;
    // Replaces the box even with none, so the frame follows what is known now.
    if (dependencies_.openingFrame)
        openingBox_ = dependencies_.openingFrame();
    applyOpeningFrame();
}

void GeofenceListPresenter::applyOpeningFrame()
{
    // Without a map nothing is marked as placed, so the default place is still due once the map
    // exists.
    auto shown = map.lock();
    if (cameraTaken_ || !shown)
        return;
    // Set for a real box too: if the box is lost later, the map stays where it is and does not
    // jump to the default place.
    if (openingBox_) {
        placed_ = true;
        shown->fitCamera(*openingBox_, openingPadding);
        return;
    }
    // Nothing known yet: anywhere but the world's origin, until something is.
    if (!placed_) {
        placed_ = true;
        shown->showDefaultLocation();
    }
}

void GeofenceListPresenter::setActive(bool active)
{
    // Becoming visible is another chance to frame the map, as more may have been loaded while the
    // tab was hidden.
    if (active)
        frameOpeningMap();
    active_ = active;
    if (auto list = geofences_.lock())
        list->setActive(active);
    if (auto list = groups_.lock())
        list->setActive(active);
}

void GeofenceListPresenter::showList(GeofencesListContent content)
{
    // Set before the router is tested, because the add button's action depends on it even when no
    // list could be shown.
    shown_ = content;
    // The list gets a weak reference back to this presenter, which must therefore be owned by a
    // shared_ptr by now.
    std::weak_ptr<GeofenceListPresenter> self = weak_from_this();
    auto router = router_.lock();
    if (!router)
        return;
    // The other reference is dropped first, so its lock() gives null even if the module itself
    // lives on.
    if (content == GeofencesListContent::geofencesGroups) {
        geofences_.reset();
        groups_ = router->showGroupsList(self);
    } else {
        groups_.reset();
        geofences_ = router->showGeofencesList(self);
    }
    updateAddButton();
}

void GeofenceListPresenter::updateAddButton()
{
    // Without a session user the button stays hidden. The route looked at is the one for the
    // segment shown, so this runs again at each change of list.
    const auto user = dependencies_.sessionUser();
    const bool allowed = user && grants(dependencies_.resource(user->bact), editGeofencesRight);
    const bool built = shown_ == GeofencesListContent::geofencesGroups ? static_cast<bool>(routes_.openGroupEditor)
                                                                       : static_cast<bool>(routes_.openGeofenceEditor);
    onView([&](GeofenceListViewInput& screen) { screen.setAddButtonHidden(!allowed || !built); });
}

void GeofenceListPresenter::addButtonPressed()
{
    // Calling an empty std::function throws, so each route is tested before use.
    if (shown_ == GeofencesListContent::geofencesGroups) {
        if (routes_.openGroupEditor)
            routes_.openGroupEditor(std::nullopt, std::nullopt);
    } else if (routes_.openGeofenceEditor) {
        routes_.openGeofenceEditor(std::nullopt, GeofencesRoutes::EditorMode::create);
    }
}

void GeofenceListPresenter::didChangeContent(GeofencesListContent content)
{
    setContent(content);
    showList(content);
    // Cleared after the lists were swapped, so that a text change arising from it reaches the new
    // list.
    onView([](GeofenceListViewInput& screen) { screen.clearSearch(); });
}

void GeofenceListPresenter::searchTextChanged(const std::string& text)
{
    if (auto list = groups_.lock())
        list->search(text);
    if (auto list = geofences_.lock())
        list->search(text);
    // Hides the info bar but keeps the selection, which didShowGeofences can show again. The
    // padding is updated after the bar changes, here and elsewhere, because the bar takes room
    // from the map.
    onView([](GeofenceListViewInput& screen) {
        screen.hideInfo();
        screen.updateMapPadding();
    });
}

void GeofenceListPresenter::panelDidMove(double offset)
{
    // The map's room changed (its first layout among them).
    applyOpeningFrame();
    if (auto list = geofences_.lock())
        list->setBottomInset(offset, true);
    if (auto list = groups_.lock())
        list->setBottomInset(offset, true);
}

void GeofenceListPresenter::showInfo(const Geofence& geofence)
{
    const auto resource = dependencies_.resource(geofence.resourceId);
    // Without the resource no measure is passed on, and the texts are made without one.
    const auto texts = geofenceMeasurementTexts(geofence, resource ? std::optional(resource->measure) : std::nullopt,
                                                *dependencies_.texts);
    onView([&](GeofenceListViewInput& screen) {
        screen.showInfo(texts);
        screen.updateMapPadding();
    });
}

void GeofenceListPresenter::didSelectGeofence(const std::optional<Geofence>& geofence)
{
    if (!geofence) {
        // The selected geofence was deleted.
        selected_.reset();
        onView([](GeofenceListViewInput& screen) {
            screen.hideInfo();
            screen.updateMapPadding();
        });
        return;
    }
    selected_ = geofence;
    // Set before the panel moves: panelDidMove would otherwise frame the opening box again during
    // the slide.
    cameraTaken_ = true;
    std::weak_ptr<GeofenceListPresenter> weak = weak_from_this();
    onView([&](GeofenceListViewInput& screen) {
        // The callback keeps its own copy of the geofence and a weak presenter, since both the
        // selection and the tab may change before it runs. The info bar and its padding come
        // before the fit, so the box is fitted into the room that is left. A geofence without a
        // usable box leaves the camera alone.
        screen.movePanel(FloatingPanelState::half, true, [weak, geofence = *geofence] {
            auto self = weak.lock();
            if (!self)
                return;
            self->showInfo(geofence);
            if (auto box = usableBoundary(geofence))
                if (auto shown = self->map.lock())
                    shown->fitCamera(*box, geofencePadding);
        });
    });
}

void GeofenceListPresenter::didShowGeofences(std::size_t count, const std::optional<Geofence>& selected)
{
    // A list without a selection of its own does not clear the earlier one; only didSelectGeofence
    // with none does.
    if (selected)
        selected_ = selected;
    if (selected_)
        showInfo(*selected_);
    frameOpeningMap();
    const auto placeholder = withCount(dependencies_.texts->text("SEARCH_THROUGH_GEOFENCES"),
                                       static_cast<std::int64_t>(count), dependencies_.texts->languageCode());
    onView([&](GeofenceListViewInput& screen) { screen.setSearchPlaceholder(placeholder); });
}

void GeofenceListPresenter::didSelectGroup(const GeofencesGroupViewModel& group)
{
    cameraTaken_ = true;
    std::weak_ptr<GeofenceListPresenter> weak = weak_from_this();
    onView([&](GeofenceListViewInput& screen) {
        // The group's box is taken now, because the group is only a reference and may be gone when
        // the callback runs.
        screen.movePanel(FloatingPanelState::half, true, [weak, box = group.visibleBoundary()] {
            auto self = weak.lock();
            if (!self)
                return;
            self->onView([](GeofenceListViewInput& screen) {
                screen.hideInfo();
                screen.updateMapPadding();
            });
            auto shown = self->map.lock();
            if (!shown)
                return;
            // A group with nothing to frame goes to the default place, whereas a geofence without
            // a box leaves the map still.
            if (box)
                shown->fitCamera(*box, groupPadding);
            else
                shown->showDefaultLocation();
        });
    });
}

void GeofenceListPresenter::didShowGroups(std::size_t count)
{
    frameOpeningMap();
    const auto placeholder = withCount(dependencies_.texts->text("SEARCH_AMONG_GROUPS"),
                                       static_cast<std::int64_t>(count), dependencies_.texts->languageCode());
    onView([&](GeofenceListViewInput& screen) { screen.setSearchPlaceholder(placeholder); });
}

void GeofenceListPresenter::didCreateMap(MapType)
{
    onView([](GeofenceListViewInput& screen) { screen.updateMapPadding(); });
}

void GeofenceListPresenter::didSaveGeofence(const Geofence& geofence)
{
    // Kept first, so that a list reporting back through didShowGeofences finds the saved values.
    // Only one list is told, the geofences list if it is there.
    selected_ = geofence;
    if (auto list = geofences_.lock())
        list->didSaveGeofence(geofence);
    else if (auto groups = groups_.lock())
        groups->didSaveGeofence(geofence);
}

void GeofenceListPresenter::didSaveGroup(const GeofenceGroup& group)
{
    // Only the groups list takes this; with the geofences list shown, nothing is done.
    if (auto list = groups_.lock())
        list->didSaveGroup(group);
}

} // namespace fleet
