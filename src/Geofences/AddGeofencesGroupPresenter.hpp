#pragma once

#include "Geofences/AddGeofencesGroupInteractor.hpp"
#include "Geofences/GeofenceEditorFlow.hpp"
#include "Geofences/GeofenceEditorModule.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class Localization;

// What the group editor's panel shows: the settings, or the choice of the group's geofences.
enum class AddGeofencesGroupModuleState {
    main,
    selectGeofences
};

// The group editor's panel: half at four rows (212), no tip; a full stop 44 below the top only
// while the geofences are chosen, which needs the room.
MyPanelLayout geofenceGroupEditorPanelLayout(bool fullPositionEnabled);

struct AddGeofencesGroupEditorDependencies {
    const Localization* texts = nullptr; // outlives the editor
    // A new group in the account resource; the outcome comes back through the presenter's
    // AddGeofencesGroupInteractorOutput.
    std::function<void(const std::string& name, const std::optional<std::string>& description,
                       const std::optional<std::vector<std::int64_t>>& geofenceIds)>
        createGroup;
    // The change of a group (none: keep what it has); the outcome as for a new one.
    std::function<void(const GeofenceGroup& group, const std::string& name,
                       const std::optional<std::string>& description,
                       const std::optional<std::vector<std::int64_t>>& geofenceIds)>
        updateGroup;

    void check() const;
};

// Where the group editor leads, filled in by the app. The notification row shows only when
// `openNotificationWizard` is set.
struct AddGeofencesGroupRoutes {
    std::function<void()> close;
    // Back to the main tabs, past the wizard and the editor.
    std::function<void()> popToMainTabs;
    std::function<void(const NameValueViewModel& model, std::function<void(NameValueViewModel)> changed)>
        openDescription;
    std::function<std::weak_ptr<GeofenceNotificationWizard>(std::int64_t resourceId,
                                                            std::weak_ptr<GeofenceNotificationWizardOutput> output)>
        openNotificationWizard;
};

// Told of every group the editor saved.
class AddGeofencesGroupModuleOutput {
public:
    virtual ~AddGeofencesGroupModuleOutput() = default;
    virtual void didSaveGroup(const GeofenceGroup& group) = 0;
};

// The group editor's logic: the settings panel in its group mode over the map (the geofence
// layer always drawn), and in the panel's place, while the user picks the group's geofences, the
// choice list. A confirmed choice (save) is what the group saves; back drops it, and the choice
// opens again with the last confirmed one. A save without ever opening the choice keeps what the
// group has (none for a new one).
//
// A new group asks for its name once the panel has its rows; the camera fits the edited group's
// geofences (80 around them) on the first appearance only. One save at a time; a failure keeps
// the editor as it was with the error in the banner. With the notification wizard open, a save
// goes to the wizard, which makes the rule for the saved group. Main queue only.
class AddGeofencesGroupPresenter final : public GeofenceEditorFlow<AddGeofencesGroupPresenter, AddGeofencesGroupRoutes>,
                                         public AddGeofencesGroupInteractorOutput {
public:
    static constexpr double fitPadding = 80;

    // `group` is the edited one (none when creating); `boundary` the box of its visible
    // geofences, when they have one.
    AddGeofencesGroupPresenter(AddGeofencesGroupEditorDependencies dependencies, AddGeofencesGroupRoutes routes,
                               std::optional<GeofenceGroup> group, std::optional<Boundary> boundary);

    std::weak_ptr<AddGeofencesGroupModuleOutput> moduleOutput;
    // The map opens where it was asked to: without a box, it stays there.
    bool opensOnCamera = false;

    AddGeofenceMode mode() const { return group_ ? AddGeofenceMode::edit : AddGeofenceMode::create; }
    AddGeofencesGroupModuleState state() const
    {
        return choosing_ ? AddGeofencesGroupModuleState::selectGeofences : AddGeofencesGroupModuleState::main;
    }
    const std::optional<std::vector<SelectableItem>>& geofenceItems() const { return chosen_; }

    // AddGeofenceViewOutput
    void viewDidLoad() override;

    // AddGeofencesGroupInteractorOutput
    void groupRequestDidSucceed(const GeofenceGroup& group) override;
    void groupRequestDidFail(const GeofenceServiceError& error) override;

    // GeofenceSettingsModuleOutput
    void didUpdateRowsCount(std::size_t count) override;
    void editVisibility(const VisibilityViewModel&) override {}

private:
    void setTitle(const std::vector<SelectableItem>* counted) override;
    // The geofences' choice.
    void applyChoice() override;
    void save() override;
    void layOutPanel(AddGeofenceViewInput& shown, bool forChoice) override;
    void placeCamera(AddGeofenceViewInput& shown) override;

    AddGeofencesGroupEditorDependencies dependencies_;
    std::optional<GeofenceGroup> group_;
    std::optional<Boundary> boundary_;
    bool askedName_ = false;
};

} // namespace fleet
