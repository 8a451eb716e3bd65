/*
 * Runs the steps shared by the two editors and leaves titles, saving, layout and camera to the
 * hooks each presenter overrides. The flag choosing_ routes save and back either to the open
 * choice list or to the editor itself. A notification wizard, once opened, is held weakly and
 * hears of failures alongside the editor's view. View, panel and wizard may each be gone at any
 * time, so they are locked before each use.
 */
#include "Geofences/GeofenceEditorFlow.hpp"

#include "Geofences/AddGeofencePresenter.hpp"
#include "Geofences/AddGeofencesGroupPresenter.hpp"
#include "Platform/Localization.hpp"

namespace fleet {

template <class Presenter, class Routes>
void GeofenceEditorFlow<Presenter, Routes>::viewDidAppear()
{
    if (cameraPlaced_)
        return;
    // Marked before the view is locked, so the camera is not moved again on a return to the
    // screen, even if no view was there the first time.
    cameraPlaced_ = true;
    if (auto shown = view.lock())
        placeCamera(*shown);
}

template <class Presenter, class Routes>
void GeofenceEditorFlow<Presenter, Routes>::saveTapped()
{
    if (choosing_)
        applyChoice();
    else
        save();
}

template <class Presenter, class Routes>
void GeofenceEditorFlow<Presenter, Routes>::backTapped()
{
    if (choosing_) {
        backToSettings();
        return;
    }
    auto shown = view.lock();
    // Without a view there is nobody to ask, so the editor closes directly.
    if (!shown || !holdsUnsavedWork()) {
        if (routes_.close)
            routes_.close();
        return;
    }
    // The question may be answered after the editor is gone, so the callback holds it weakly.
    shown->confirmDiscard([weak = this->weak_from_this()] {
        if (auto self = weak.lock(); self && self->routes_.close)
            self->routes_.close();
    });
}

template <class Presenter, class Routes>
void GeofenceEditorFlow<Presenter, Routes>::backToSettings()
{
    // chosen_ is left alone: ticks that were not applied go with the list, and the next opening
    // starts from the last applied choice.
    choosing_ = false;
    choice_.reset();
    setTitle(nullptr);
    if (auto shown = view.lock()) {
        shown->showSettings();
        layOutPanel(*shown, false);
    }
}

template <class Presenter, class Routes>
void GeofenceEditorFlow<Presenter, Routes>::saveDidFinish()
{
    saving_ = false;
    if (auto shown = view.lock())
        shown->hideLoading();
}

template <class Presenter, class Routes>
void GeofenceEditorFlow<Presenter, Routes>::saveDidFail(const GeofenceServiceError& error)
{
    // Cleared first, so the editor can accept another save. The wizard and the view each have
    // their own loading state, and both must end before the message shows.
    saving_ = false;
    if (auto wizard = wizard_.lock())
        wizard->hideLoading();
    if (auto shown = view.lock())
        shown->hideLoading();
    refuseSave(error.localizedDescription(*texts_));
}

template <class Presenter, class Routes>
void GeofenceEditorFlow<Presenter, Routes>::refuseSave(const std::string& message)
{
    if (auto wizard = wizard_.lock())
        wizard->showError(message);
    if (auto shown = view.lock())
        shown->showError(message);
}

template <class Presenter, class Routes>
void GeofenceEditorFlow<Presenter, Routes>::didRequestClose()
{
    if (routes_.close)
        routes_.close();
}

template <class Presenter, class Routes>
void GeofenceEditorFlow<Presenter, Routes>::createNotification(std::int64_t resourceId)
{
    // Kept weakly: once the wizard is gone, handOn closes the editor instead of passing the saved
    // item to it.
    if (routes_.openNotificationWizard)
        wizard_ = routes_.openNotificationWizard(resourceId, this->weak_from_this());
}

template <class Presenter, class Routes>
void GeofenceEditorFlow<Presenter, Routes>::editDescription(const NameValueViewModel& model)
{
    if (!routes_.openDescription)
        return;
    // The callback holds the panel rather than the editor, so a description changed later goes
    // straight into the settings row, or nowhere if the panel is gone.
    routes_.openDescription(model, [weak = settings](NameValueViewModel changed) {
        if (auto panel = weak.lock())
            panel->setDescription(changed);
    });
}

template <class Presenter, class Routes>
void GeofenceEditorFlow<Presenter, Routes>::showError(const std::string& message)
{
    if (auto shown = view.lock())
        shown->showError(message);
}

template <class Presenter, class Routes>
void GeofenceEditorFlow<Presenter, Routes>::selectItems(const std::vector<SelectableItem>& items)
{
    // A second opening shows the choice applied before, not the panel's items.
    if (!chosen_)
        chosen_ = offered_ = items;
    choosing_ = true;
    setTitle(&*chosen_);
    auto shown = view.lock();
    if (!shown)
        return;
    // Opens from chosen_, not from the argument, so from the second opening on the items passed in
    // have no effect.
    choice_ = shown->showGroupChoice(*chosen_, this->weak_from_this());
    layOutPanel(*shown, true);
}

template <class Presenter, class Routes>
void GeofenceEditorFlow<Presenter, Routes>::selectionDidChange(const std::vector<SelectableItem>& items)
{
    // Only the count in the title follows the ticks; chosen_ stays as it was, which lets back drop
    // them.
    setTitle(&items);
}

template <class Presenter, class Routes>
void GeofenceEditorFlow<Presenter, Routes>::didPrepareNotification()
{
    // An open choice is applied first: the rule names what the user sees.
    if (choosing_)
        applyChoice();
    // Must come after applyChoice, and the check below relies on save having set saving_ by the
    // time it returns if a request is under way.
    save();
    // A save that could not start leaves the wizard waiting for nothing.
    if (!saving_)
        if (auto wizard = wizard_.lock())
            wizard->hideLoading();
}

template <class Presenter, class Routes>
void GeofenceEditorFlow<Presenter, Routes>::didFinishEditing()
{
    if (routes_.popToMainTabs)
        routes_.popToMainTabs();
}

// The member templates are defined in this source file, so each editor needs its instantiation
// here to link; another editor built on this flow needs its own line and its presenter's header.
template class GeofenceEditorFlow<AddGeofencePresenter, AddGeofenceRoutes>;
template class GeofenceEditorFlow<AddGeofencesGroupPresenter, AddGeofencesGroupRoutes>;

} // namespace fleet
