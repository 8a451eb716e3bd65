#pragma once

#include "Geofences/GeofenceEditorModule.hpp"
#include "Geofences/GeofenceServiceError.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class Localization;

// What the geofence editor and the group editor do alike, `Presenter` being the editor and
// `Routes` where it leads. The panel shows the settings or, in its place, a choice list (the
// geofence's groups, the group's geofences): save applies the choice and back leaves it, both
// back to the settings; out of the choice, save saves and back closes. The choice opens again
// with the one applied before. A save asked for by the notification wizard applies an open
// choice first; once saved, the wizard makes the rule for what was saved, else the editor
// closes. The first appearance alone places the camera. Main queue only.
template <class Presenter, class Routes>
class GeofenceEditorFlow : public AddGeofenceViewOutput,
                           public GeofenceSettingsModuleOutput,
                           public SelectGeofenceGroupsModuleOutput,
                           public GeofenceNotificationWizardOutput,
                           public std::enable_shared_from_this<Presenter> {
public:
    std::weak_ptr<AddGeofenceViewInput> view;
    std::weak_ptr<GeofenceSettingsModuleInput> settings;

    bool isSaving() const { return saving_; }

    // AddGeofenceViewOutput
    void viewDidAppear() override;
    void saveTapped() override;
    void backTapped() override;

    // GeofenceSettingsModuleOutput
    void didRequestClose() override;
    void createNotification(std::int64_t resourceId) override;
    void editDescription(const NameValueViewModel& model) override;
    void showError(const std::string& message) override;
    void selectItems(const std::vector<SelectableItem>& items) override;

    // SelectGeofenceGroupsModuleOutput
    void selectionDidChange(const std::vector<SelectableItem>& items) override;

    // GeofenceNotificationWizardOutput
    void didPrepareNotification() override;
    void didFinishEditing() override;

protected:
    GeofenceEditorFlow(const Localization* texts, Routes routes) : texts_(texts), routes_(std::move(routes)) {}

    // The title, with the count of `counted` while the choice is shown.
    virtual void setTitle(const std::vector<SelectableItem>* counted) = 0;
    // The choice taken into the settings, which then show again.
    virtual void applyChoice() = 0;
    virtual void save() = 0;
    // The panel's stops for the settings or the choice.
    virtual void layOutPanel(AddGeofenceViewInput& shown, bool forChoice) = 0;
    // The camera on the first appearance.
    virtual void placeCamera(AddGeofenceViewInput& shown) = 0;
    // Whether leaving now would drop what the user made; back asks first then.
    virtual bool holdsUnsavedWork() const { return false; }

    void backToSettings();
    // A save's outcome: the loading view goes, and a failure shows in the banner.
    void saveDidFinish();
    void saveDidFail(const GeofenceServiceError& error);
    // A save that is not sent, and why: in the banner, and on the wizard when it is open.
    void refuseSave(const std::string& message);
    // A saved geofence or group goes to the wizard when it is open; else the editor closes.
    template <class Saved>
    void handOn(const Saved& saved)
    {
        if (auto wizard = wizard_.lock()) {
            wizard->createNotification(saved);
            return;
        }
        if (routes_.close)
            routes_.close();
    }

    const Localization* texts_;
    Routes routes_;
    bool choosing_ = false;
    // What the choice list opens with: the panel's items the first time, then the choice last
    // applied; none until it first opens.
    std::optional<std::vector<SelectableItem>> chosen_;
    // The panel's items as the choice first opened with them.
    std::optional<std::vector<SelectableItem>> offered_;
    std::weak_ptr<SelectGeofenceGroupsModuleInput> choice_;
    std::weak_ptr<GeofenceNotificationWizard> wizard_;
    bool saving_ = false;

private:
    bool cameraPlaced_ = false;
};

} // namespace fleet
