#pragma once

#include "Commons/ItemsListViewModel.hpp"
#include "Commons/MyPanelLayout.hpp"
#include "Commons/NameValueViewModel.hpp"
#include "Commons/ViewLoadingDisplayer.hpp"
#include "Geofences/VisibilityViewModel.hpp"
#include "Maps/MapTypes.hpp"
#include "Models/Geofence.hpp"
#include "Models/GeofenceGroup.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fleet {

// The protocols of the geofence editor (a map with a ring fixed over its middle and a panel of
// settings), of its settings panel, which also serves the group editor, and of the choice list
// the panel opens for groups or geofences. Presenters and these interfaces are plain C++ and
// run on the main queue only; the views are Qt classes that adopt the view inputs.

enum class AddGeofenceMode {
    create,
    edit,
    copy
};

// What the editor's panel shows: the settings, or the choice of the geofence's groups.
enum class AddGeofenceModuleState {
    main,
    selectGroups
};

// The six colours a geofence may take, in the order the colour row shows them; saved with
// alpha 0x80.
inline constexpr std::array<std::uint32_t, 6> geofencePalette{0xFF6AB8F6, 0xFF9778CE, 0xFF83C886,
                                                              0xFFFFB952, 0xFFF05A57, 0xFFA1887F};

struct ColorsViewModel {
    std::vector<std::uint32_t> colors;
    std::uint32_t selectedColor = 0;
    friend bool operator==(const ColorsViewModel&, const ColorsViewModel&) = default;
};

// The rows of the settings panel, in the order the panel lists the kinds it has.
enum class GeofenceRowType : std::uint8_t {
    name,
    color,
    description,
    visibility,
    group,
    geofences,
    createNotification
};

struct GeofenceSettingsRow {
    GeofenceRowType type;
    // name and description: NameValueViewModel; color: ColorsViewModel; visibility:
    // VisibilityViewModel; group, geofences and createNotification: ItemsListViewModel.
    std::variant<NameValueViewModel, ColorsViewModel, VisibilityViewModel, ItemsListViewModel> item;
    // Off for the notification row while the account's right to create rules is not known
    // to be granted: it shows, greyed, and does nothing.
    bool isEnabled = true;

    double height() const { return type == GeofenceRowType::color ? 64 : 52; }
    friend bool operator==(const GeofenceSettingsRow&, const GeofenceSettingsRow&) = default;
};

// One row of the choice list: a group (for a geofence) or a geofence (for a group), chosen or not.
struct SelectableItem {
    std::variant<GeofenceGroup, Geofence> item;
    bool isSelected = false;

    const GeofenceGroup* group() const { return std::get_if<GeofenceGroup>(&item); }
    const Geofence* geofence() const { return std::get_if<Geofence>(&item); }
    const std::string& name() const;
};
std::size_t selectedCount(const std::vector<SelectableItem>& items);

// The editor's panel at each of its stops, in points from the window's safe area: half shows the
// settings rows (53 a row; 318 before the panel counted them), tip 106; full (44 from the top)
// only while groups are chosen, which needs the room.
MyPanelLayout geofenceEditorPanelLayout(bool fullPositionEnabled, std::optional<std::size_t> rowsCount);

// --- The settings panel ---------------------------------------------------------------------------

class GeofenceSettingsViewInput {
public:
    virtual ~GeofenceSettingsViewInput() = default;
    virtual void update(const std::vector<GeofenceSettingsRow>& rows) = 0;
    // The name prompt: its title, the current name, whether a text may be confirmed (asked on
    // every edit) and the outcome (none when it was cancelled).
    virtual void askName(const std::string& title, const std::string& text,
                         std::function<bool(const std::string&)> acceptable,
                         std::function<void(std::optional<std::string>)> done) = 0;
};

class GeofenceSettingsViewOutput {
public:
    virtual ~GeofenceSettingsViewOutput() = default;
    virtual void viewDidLoad() = 0;
    // A click, or Enter or Space on the current row.
    virtual void didSelectRow(std::size_t index) = 0;
    virtual void didSelectColor(std::uint32_t color) = 0;
};

// What the panel's host (the geofence or the group editor) hears.
class GeofenceSettingsModuleOutput {
public:
    virtual ~GeofenceSettingsModuleOutput() = default;
    virtual void didChangeColor(std::uint32_t /*color*/) {}
    virtual void didUpdateRowsCount(std::size_t count) = 0;
    // The name prompt of a new geofence or group was cancelled with no name yet.
    virtual void didRequestClose() = 0;
    // A new rule for the zone of this account resource.
    virtual void createNotification(std::int64_t resourceId) = 0;
    virtual void editDescription(const NameValueViewModel& model) = 0;
    virtual void editVisibility(const VisibilityViewModel& model) = 0;
    virtual void showError(const std::string& message) = 0;
    virtual void selectItems(const std::vector<SelectableItem>& items) = 0;
};

// How the host drives its panel.
class GeofenceSettingsModuleInput {
public:
    virtual ~GeofenceSettingsModuleInput() = default;
    virtual void didSelectRow(std::size_t index) = 0;
    virtual void setDescription(const NameValueViewModel& model) = 0;
    virtual void setVisibility(const VisibilityViewModel& model) = 0;
    virtual void setGroups(const std::vector<GeofenceGroup>& groups) = 0;
    virtual void setGeofences(const std::vector<Geofence>& geofences) = 0;
    // The rows as they stand; the host reads them when it saves.
    virtual const std::vector<GeofenceSettingsRow>& rows() const = 0;
    // The description a save sends: the stored text while the row still shows it unchanged, else
    // the row's; none without a description row.
    virtual std::optional<std::string> descriptionToSave() const = 0;
};

// --- The choice list ------------------------------------------------------------------------------

class SelectGeofenceGroupsViewInput {
public:
    virtual ~SelectGeofenceGroupsViewInput() = default;
    virtual void show(const std::vector<SelectableItem>& items) = 0;
};

class SelectGeofenceGroupsViewOutput {
public:
    virtual ~SelectGeofenceGroupsViewOutput() = default;
    virtual void viewDidLoad() = 0;
    virtual void didChangeSelection(std::size_t row, bool isSelected) = 0;
};

class SelectGeofenceGroupsModuleOutput {
public:
    virtual ~SelectGeofenceGroupsModuleOutput() = default;
    virtual void selectionDidChange(const std::vector<SelectableItem>& items) = 0;
};

class SelectGeofenceGroupsModuleInput {
public:
    virtual ~SelectGeofenceGroupsModuleInput() = default;
    virtual const std::vector<SelectableItem>& items() const = 0;
};

// --- The editor -----------------------------------------------------------------------------------

// The map under the ring, as the editor's screen sees it.
struct GeofenceRingPlace {
    Coordinate centre; // under the ring's centre
    Coordinate edge;   // under the ring's right edge, at the centre's height
};

// Its loading view covers the screen while a save runs.
class AddGeofenceViewInput : public virtual ViewLoadingDisplayer {
public:
    // The count shows beside the title only when it is a non-empty text.
    virtual void setTitle(const std::string& title, const std::optional<std::string>& count) = 0;
    virtual void showSettings() = 0;
    // The choice list over the items, in the panel; its input while it shows.
    virtual std::weak_ptr<SelectGeofenceGroupsModuleInput>
    showGroupChoice(const std::vector<SelectableItem>& items,
                    std::weak_ptr<SelectGeofenceGroupsModuleOutput> output) = 0;
    virtual void setPanelLayout(bool fullPositionEnabled, std::optional<std::size_t> rowsCount) = 0;
    virtual void setRingVisible(bool visible) = 0;
    virtual void setRingColor(std::uint32_t color) = 0;
    // The places under the ring; none while the map cannot tell (no map, a point off the world).
    virtual std::optional<GeofenceRingPlace> ringPlace() const = 0;
    // Fits the camera to the box, keeping the ring's room around it.
    virtual void fitCamera(const Boundary& boundary) = 0;
    virtual void showError(const std::string& message) = 0;
    // Asks whether to leave without saving what the user made; `discard` runs on yes.
    virtual void confirmDiscard(std::function<void()> discard) { discard(); }
    // The group editor's: any panel layout (moved to the stop when one is given), the camera
    // fitted with that much room around the box, the map's default place.
    virtual void setPanelLayout(const MyPanelLayout&, std::optional<FloatingPanelState> /*moveTo*/) {}
    virtual void fitCamera(const Boundary&, double /*padding*/) {}
    virtual void showDefaultLocation() {}
};

class AddGeofenceViewOutput {
public:
    virtual ~AddGeofenceViewOutput() = default;
    virtual void viewDidLoad() = 0;
    virtual void viewDidAppear() = 0;
    // Ctrl+S and the header's save.
    virtual void saveTapped() = 0;
    // Escape and the header's back.
    virtual void backTapped() = 0;
};

// The notification wizard as the editor sees it: once the editor saved its geofence, the wizard
// makes the rule for it.
class GeofenceNotificationWizard {
public:
    virtual ~GeofenceNotificationWizard() = default;
    virtual void createNotification(const Geofence& geofence) = 0;
    // The group editor's: the rule for the group it saved.
    virtual void createNotification(const GeofenceGroup&) {}
    // A save of the geofence failed: the wizard's loading view goes.
    virtual void hideLoading() = 0;
    // Why the save failed or was not sent, where the user looks: the wizard is on top.
    virtual void showError(const std::string& /*message*/) {}
};

class GeofenceNotificationWizardOutput {
public:
    virtual ~GeofenceNotificationWizardOutput() = default;
    // The user saved the rule: the geofence is saved first.
    virtual void didPrepareNotification() = 0;
    // The wizard is done (its rule made, or left).
    virtual void didFinishEditing() = 0;
};

// Where the editor leads, filled in by the app. The notification row shows only when
// `openNotificationWizard` is set.
struct AddGeofenceRoutes {
    std::function<void()> close;
    // Back to the main tabs, past the wizard and the editor.
    std::function<void()> popToMainTabs;
    std::function<void(const NameValueViewModel& model, std::function<void(NameValueViewModel)> changed)>
        openDescription;
    std::function<void(const VisibilityViewModel& model, std::function<void(VisibilityViewModel)> changed)>
        openVisibility;
    std::function<std::weak_ptr<GeofenceNotificationWizard>(std::int64_t resourceId,
                                                            std::weak_ptr<GeofenceNotificationWizardOutput> output)>
        openNotificationWizard;
};

// Told of every geofence the editor saved.
class AddGeofenceModuleOutput {
public:
    virtual ~AddGeofenceModuleOutput() = default;
    virtual void addGeofenceDidFinish(const Geofence& geofence) = 0;
};

} // namespace fleet
