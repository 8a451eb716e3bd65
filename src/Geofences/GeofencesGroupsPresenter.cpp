/*
 * Turns the groups the interactor delivers into row models for the view, and turns taps, searches
 * and item actions into interactor calls or routes to other screens. Each delivery rebuilds all
 * the models, carrying over which groups were open, then updates the view and tells the module
 * output how many groups are shown. Operations that take time show the loading view first, and a
 * delivery, a finished request or a failure hides it. The view and the module output are held
 * weakly, and a route that is not set makes its action do nothing.
 */
#include "Geofences/GeofencesGroupsPresenter.hpp"

#include "Geofences/GeofenceListActions.hpp"

#include <algorithm>

namespace fleet {

std::optional<Boundary> GeofencesGroupViewModel::visibleBoundary() const
{
    // Only rows marked visible count towards the box. When this gives no box, editGroup falls back
    // to all the geofences of the group.
    std::vector<Geofence> visible;
    for (const auto& row : geofencesModels)
        if (row.isVisible)
            visible.push_back(row.geofence);
    return boxAround(visible);
}

GeofencesGroupsPresenter::GeofencesGroupsPresenter(std::shared_ptr<GeofencesGroupsInteractor> interactor,
                                                   GeofencesRoutes routes, GeofenceImageAddress imageAddress)
    : interactor_(std::move(interactor)), routes_(std::move(routes)), imageAddress_(std::move(imageAddress))
{
}

template <class F>
void GeofencesGroupsPresenter::onView(F&& call)
{
    // Locked for the length of the call; once the view is gone, its updates are dropped.
    if (auto shown = view.lock())
        call(*shown);
}

void GeofencesGroupsPresenter::showLoading()
{
    onView([](GeofencesGroupsViewInput& screen) { screen.showLoading(); });
}

void GeofencesGroupsPresenter::viewIsReady()
{
    showLoading();
    // Set before the first load, so that a setActive(true) following it sees no change and does
    // not read the store a second time.
    active_ = true;
    interactor_->loadGroups();
}

void GeofencesGroupsPresenter::setActive(bool active)
{
    // The list does not follow the store while hidden; shown again it reads it afresh.
    if (active && !active_)
        interactor_->loadGroups();
    // Only the step from hidden to shown loads. Calling with true twice reads once, and hiding
    // just records the state.
    active_ = active;
}

void GeofencesGroupsPresenter::groupsDidLoad(const std::vector<GeofenceGroupEntry>& groups)
{
    // Built beside `models_` rather than in it, because the loop still looks up the old rows to
    // see which groups were open.
    std::vector<GeofencesGroupViewModel> models;
    models.reserve(groups.size());
    for (const auto& entry : groups) {
        GeofencesGroupViewModel made;
        made.group = entry.group;
        for (const auto& geofence : entry.geofences)
            made.geofencesModels.push_back(
                GeofenceViewModel::make(geofence, interactor_->isGroupVisible(geofence), imageAddress_));
        // A group without geofences has nothing to open, so it cannot be expanded, and it counts
        // as visible. Otherwise one visible geofence is enough: of three rows, one visible makes
        // the group visible, and none makes it hidden.
        made.isExpandable = !made.geofencesModels.empty();
        made.isVisible =
            made.geofencesModels.empty() || std::any_of(made.geofencesModels.begin(), made.geofencesModels.end(),
                                                        [](const GeofenceViewModel& row) { return row.isVisible; });
        // A group stays open across a reload only if it still has geofences. The first delivery
        // after a search skips this, so its groups start in the model's default state.
        if (!isInSearchMode_)
            if (const auto* before = model(entry.group))
                made.isExpanded = before->isExpanded && made.isExpandable;
        models.push_back(std::move(made));
    }
    // Cleared by the first delivery after a search, so later ones, such as after a visibility
    // change, keep the groups as the user left them.
    isInSearchMode_ = false;
    models_ = std::move(models);
    // The models are stored before the view hears of them, so a tap that follows is answered by
    // index from the same rows the view shows. Hiding the loading view here ends the wait of each
    // operation that closes with a delivery.
    onView([&](GeofencesGroupsViewInput& screen) {
        screen.showEmpty(models_.empty());
        screen.update(models_);
        screen.hideLoading();
    });
    if (auto output = moduleOutput.lock())
        output->didShowGroups(models_.size());
}

const GeofencesGroupViewModel* GeofencesGroupsPresenter::model(const GeofenceGroup& group) const
{
    // The pointer leads into `models_` and holds only until the next delivery replaces that
    // vector. Take what is needed from it before calling anything that may deliver.
    auto found = std::find_if(models_.begin(), models_.end(),
                              [&](const GeofencesGroupViewModel& row) { return row.group == group; });
    return found == models_.end() ? nullptr : &*found;
}

void GeofencesGroupsPresenter::didTapGroup(std::size_t section)
{
    // The view speaks in indexes, so one outside the current rows is ignored, as is a group with
    // nothing to open.
    if (section >= models_.size() || !models_[section].isExpandable)
        return;
    models_[section].isExpanded = !models_[section].isExpanded;
    onView([&](GeofencesGroupsViewInput& screen) { screen.reloadGroup(section, models_[section]); });
    // Told for closing as well as opening; the model passed on carries the new state in
    // isExpanded.
    if (auto output = moduleOutput.lock())
        output->didSelectGroup(models_[section]);
}

void GeofencesGroupsPresenter::setGroupExpanded(std::size_t section, bool expanded)
{
    // Unlike a tap, this names the wanted state, so a group already in it is not redrawn, and the
    // module output is not told.
    if (section >= models_.size() || !models_[section].isExpandable || models_[section].isExpanded == expanded)
        return;
    models_[section].isExpanded = expanded;
    onView([&](GeofencesGroupsViewInput& screen) { screen.reloadGroup(section, models_[section]); });
}

void GeofencesGroupsPresenter::didTapGeofence(std::size_t section, std::size_t index)
{
    if (section >= models_.size() || index >= models_[section].geofencesModels.size())
        return;
    // A copy, not a reference: making the geofence visible can deliver at once and replace
    // `models_`, while the geofence is still needed for the output below.
    const Geofence geofence = models_[section].geofencesModels[index].geofence;
    // A tap only ever shows a hidden geofence and never hides one. The loading view comes before
    // the change because the delivery that hides it may happen inside that call; shown afterwards,
    // it would cover a list already up to date.
    if (!interactor_->isGroupVisible(geofence)) {
        showLoading();
        interactor_->setGroupVisible({geofence}, true);
    }
    if (auto output = moduleOutput.lock())
        output->didSelectGroupedGeofence(geofence);
}

void GeofencesGroupsPresenter::didLongPressGroup(std::size_t section)
{
    if (section >= models_.size() || !routes_.openItemActions)
        return;
    // The action list gets a weak reference to this presenter to call back on, so it does not keep
    // the list alive. This needs the presenter to be owned by a shared_ptr.
    routes_.openItemActions(models_[section].group, {}, weak_from_this());
}

void GeofencesGroupsPresenter::didLongPressGeofence(std::size_t section, std::size_t index)
{
    if (section >= models_.size() || index >= models_[section].geofencesModels.size() || !routes_.openItemActions)
        return;
    routes_.openItemActions(models_[section].geofencesModels[index].geofence, {}, weak_from_this());
}

void GeofencesGroupsPresenter::geofenceCopyDidCreate(const Geofence& copy)
{
    // Ends the loading view that copyGeofence started, since a copy brings no delivery of groups
    // by itself.
    onView([](GeofencesGroupsViewInput& screen) { screen.hideLoading(); });
    if (routes_.openGeofenceEditor)
        routes_.openGeofenceEditor(copy, GeofencesRoutes::EditorMode::copy);
}

void GeofencesGroupsPresenter::requestDidFinish()
{
    onView([](GeofencesGroupsViewInput& screen) { screen.hideLoading(); });
}

void GeofencesGroupsPresenter::requestDidFail(const std::string& message)
{
    // No reload follows a failed request by itself, so the loading view is hidden here before the
    // message is shown.
    onView([&](GeofencesGroupsViewInput& screen) {
        screen.hideLoading();
        screen.showError(message);
    });
}

void GeofencesGroupsPresenter::search(const std::string& text)
{
    // The mark and the text are set before the load, as the filter is read only when the stored
    // groups have come back. A search reads the store again rather than only filtering the groups
    // in memory.
    isInSearchMode_ = true;
    interactor_->setFilter(text);
    interactor_->loadGroups();
}

void GeofencesGroupsPresenter::setBottomInset(double height, bool scrollToSelection)
{
    onView([&](GeofencesGroupsViewInput& screen) { screen.setBottomInset(height, scrollToSelection); });
}

void GeofencesGroupsPresenter::didSaveGeofence(const Geofence& geofence)
{
    interactor_->saveEditedGeofence(geofence);
}

void GeofencesGroupsPresenter::didSaveGroup(const GeofenceGroup& group)
{
    interactor_->storeSavedGroup(group);
}

bool GeofencesGroupsPresenter::offers(ItemActionListType type) const
{
    // An action that opens another screen is offered only if its route is set. The others, which
    // the presenter handles with the interactor alone, fall to the default and are offered.
    switch (type) {
    case ItemActionListType::edit:
        return static_cast<bool>(routes_.openGroupEditor);
    case ItemActionListType::editGeofence:
        return static_cast<bool>(routes_.openGeofenceEditor);
    case ItemActionListType::description:
        return static_cast<bool>(routes_.openGeofenceDescription);
    case ItemActionListType::descriptionGeofencesGroup:
        return static_cast<bool>(routes_.openGroupDescription);
    case ItemActionListType::createGeofenceNotification:
        return static_cast<bool>(routes_.createGeofenceNotification);
    case ItemActionListType::createGeofencesGroupNotification:
        return static_cast<bool>(routes_.createGroupNotification);
    default:
        return true;
    }
}

void GeofencesGroupsPresenter::editGeofence(const Geofence& geofence)
{
    if (routes_.openGeofenceEditor)
        routes_.openGeofenceEditor(geofence, GeofencesRoutes::EditorMode::edit);
}

void GeofencesGroupsPresenter::setGeofenceVisible(const Geofence& geofence, bool isVisible)
{
    // Asking for the state the geofence already has would only cause a needless write, so it stops
    // here.
    if (interactor_->isGroupVisible(geofence) == isVisible)
        return;
    interactor_->setGroupVisible({geofence}, isVisible);
}

void GeofencesGroupsPresenter::createNotification(const Geofence& geofence)
{
    if (routes_.createGeofenceNotification)
        routes_.createGeofenceNotification(geofence);
}

void GeofencesGroupsPresenter::copyGeofence(const Geofence& geofence)
{
    // Hidden again in geofenceCopyDidCreate or requestDidFail, whichever the interactor calls.
    showLoading();
    interactor_->copyGroupedGeofence(geofence);
}

void GeofencesGroupsPresenter::deleteGeofence(const Geofence& geofence)
{
    showLoading();
    interactor_->deleteGeofence(geofence);
}

void GeofencesGroupsPresenter::openDescription(const Geofence& geofence)
{
    if (!routes_.openGeofenceDescription)
        return;
    // The description page may outlive this list, so the route's callback holds the presenter
    // weakly and the geofence by value. Passing `finished` on sends the outcome to the page and
    // keeps a failure out of the list's own error message.
    std::weak_ptr<GeofencesGroupsPresenter> weak = weak_from_this();
    // The page shows the save under way and its failure.
    routes_.openGeofenceDescription(geofence, [weak, geofence](std::string description, auto finished) {
        if (auto self = weak.lock())
            self->interactor_->updateGeofenceDescription(geofence, description, std::move(finished));
    });
}

bool GeofencesGroupsPresenter::isGroupVisible(const GeofenceGroup& group) const
{
    const auto* row = model(group);
    // A group that is not among the rows counts as visible, the same answer as for a group without
    // geofences.
    return !row || row->isVisible;
}

void GeofencesGroupsPresenter::editGroup(const GeofenceGroup& group)
{
    // The box of its visible geofences, else of all of them: the editor opens on the group.
    if (const auto* row = model(group); row && routes_.openGroupEditor) {
        auto box = row->visibleBoundary();
        // With two of five geofences visible the box surrounds those two; when the visible ones
        // give no box, it is drawn around all five.
        if (!box) {
            std::vector<Geofence> members;
            for (const auto& geofence : row->geofencesModels)
                members.push_back(geofence.geofence);
            box = boxAround(members);
        }
        // The row's group goes to the editor, as last delivered, not the caller's copy, which may
        // be older.
        routes_.openGroupEditor(row->group, box);
    }
}

void GeofencesGroupsPresenter::setGroupVisible(const GeofenceGroup& group, bool isVisible)
{
    // One visible geofence makes the whole group visible. For a group with one of three shown,
    // asking to show it changes nothing, while asking to hide it hides all three.
    if (isGroupVisible(group) == isVisible)
        return;
    const auto* row = model(group);
    // Hiding a group that is empty or not listed passes the check above, as both count as visible,
    // and ends here because there are no geofences to change.
    if (!row || row->geofencesModels.empty())
        return;
    // Copied out of the rows first, because the interactor may deliver during the call below and
    // the row would then point into a replaced vector.
    std::vector<Geofence> geofences;
    for (const auto& geofence : row->geofencesModels)
        geofences.push_back(geofence.geofence);
    showLoading();
    interactor_->setGroupVisible(geofences, isVisible);
}

void GeofencesGroupsPresenter::createGroupNotification(const GeofenceGroup& group)
{
    if (routes_.createGroupNotification)
        routes_.createGroupNotification(group);
}

void GeofencesGroupsPresenter::deleteGroup(const GeofenceGroup& group)
{
    // Stays up until the store has dropped the group or the request has failed.
    showLoading();
    interactor_->deleteGroup(group);
}

void GeofencesGroupsPresenter::openGroupDescription(const GeofenceGroup& group)
{
    if (!routes_.openGroupDescription)
        return;
    // Held weakly with the group copied, as for a geofence's description, so an open page neither
    // keeps the list alive nor depends on its rows.
    std::weak_ptr<GeofencesGroupsPresenter> weak = weak_from_this();
    routes_.openGroupDescription(group, [weak, group](std::string description, auto finished) {
        if (auto self = weak.lock())
            self->interactor_->updateGroupDescription(group, description, std::move(finished));
    });
}

} // namespace fleet
