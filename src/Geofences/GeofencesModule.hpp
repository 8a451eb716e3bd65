#pragma once

#include "Commons/MyPanelLayout.hpp"
#include "Commons/ViewLoadingDisplayer.hpp"
#include "Geofences/GeofenceRows.hpp"
#include "Models/Geofence.hpp"
#include "Models/GeofenceGroup.hpp"
#include "Units/ItemActionList/ItemActionListEntity.hpp"
#include "Units/ItemActionList/ItemActionListModule.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

// The protocols of the geofences tab's modules: the tab itself (map, header, panel and info bar),
// the geofences list and the geofence groups list in its panel. The views are Qt classes that
// adopt the view inputs; presenters, interactors and these interfaces are plain C++ and run on
// the main queue only.

// Where the geofence screens lead: the editors, the description screen, the notification wizard
// and the item action sheet, filled in by the app. A screen that is not set is not offered (its
// button or its row is hidden).
struct GeofencesRoutes {
    enum class EditorMode {
        create,
        edit,
        copy
    };
    // The geofence editor; a save comes back through the tab's and the list's didSaveGeofence.
    std::function<void(const std::optional<Geofence>& geofence, EditorMode mode)> openGeofenceEditor;
    // The group editor, for a new group or one of the list with the box of its visible geofences.
    std::function<void(const std::optional<GeofenceGroup>& group, const std::optional<Boundary>& boundary)>
        openGroupEditor;
    // The description screen of a geofence or of a group; a saved text comes back to the list,
    // which sends it and tells `finished` how that went (none: saved, else why not).
    using DescriptionSave =
        std::function<void(std::string text, std::function<void(const std::optional<std::string>&)> finished)>;
    std::function<void(const Geofence& geofence, DescriptionSave saved)> openGeofenceDescription;
    std::function<void(const GeofenceGroup& group, DescriptionSave saved)> openGroupDescription;
    // The notification wizard for a new geofence rule (or a group rule).
    std::function<void(const Geofence& geofence)> createGeofenceNotification;
    std::function<void(const GeofenceGroup& group)> createGroupNotification;
    // The item action sheet over the tab, with the list that hears its choices; one at a time.
    std::function<void(ItemActionListEntity item, std::weak_ptr<GeofencesListModuleInput> list,
                       std::weak_ptr<GeofencesGroupsListModuleInput> groupsList)>
        openItemActions;
};

// --- The geofences list -------------------------------------------------------------------------

class GeofencesViewInput : public virtual ViewLoadingDisplayer {
public:
    // The rows, the selected one framed without scrolling.
    virtual void reload(GeofenceRows rows, std::optional<std::size_t> selectedIndex) = 0;
    // Selects the row and scrolls it to the middle.
    virtual void selectRow(std::size_t index, bool animated) = 0;
    virtual void showEmpty(bool empty) = 0;
    virtual void setBottomInset(double height, bool scrollToSelection) = 0;
    // A failed request, in the result banner.
    virtual void showError(const std::string& message) = 0;
};

class GeofencesViewOutput {
public:
    virtual ~GeofencesViewOutput() = default;
    virtual void viewIsReady() = 0;
    virtual void viewWillAppear() = 0;
    // A click, or Enter on the current row.
    virtual void didSelectGeofence(std::size_t index) = 0;
    // A held press, a right click, the menu key or Shift+F10 on a row: once a press.
    virtual void didLongPressGeofence(std::size_t index) = 0;
};

// What the tab hears of the geofences list.
class GeofencesModuleOutput {
public:
    virtual ~GeofencesModuleOutput() = default;
    // None when the selection went (the selected geofence was deleted).
    virtual void didSelectGeofence(const std::optional<Geofence>& geofence) = 0;
    // After every redraw, with the selected geofence as now listed (none without one).
    virtual void didShowGeofences(std::size_t count, const std::optional<Geofence>& selected) = 0;
};

// How the tab drives the geofences list.
class GeofencesModuleInput {
public:
    virtual ~GeofencesModuleInput() = default;
    // A hidden tab's list observes nothing.
    virtual void setActive(bool active) = 0;
    // Filters by the text; the selection goes.
    virtual void search(const std::string& text) = 0;
    virtual void setBottomInset(double height, bool scrollToSelection) = 0;
    // A geofence an editor saved: listed (or replaced) and selected.
    virtual void didSaveGeofence(const Geofence& geofence) = 0;
};

// --- The geofence groups list -------------------------------------------------------------------

// One group of the groups list: its header row and, while expanded, its geofences' rows.
struct GeofencesGroupViewModel {
    static constexpr double headerHeight = 69;

    GeofenceGroup group;
    // Visible for bit 1 of their flags (2 or 3).
    std::vector<GeofenceViewModel> geofencesModels;
    // Some geofence of it is visible, or it has none.
    bool isVisible = true;
    bool isExpandable = false;
    bool isExpanded = false;

    // The box around its visible geofences that have one; none without such a geofence.
    std::optional<Boundary> visibleBoundary() const;
    // 1, or 1 and a row per geofence while expanded.
    std::size_t rowCount() const { return isExpanded ? 1 + geofencesModels.size() : 1; }
    // 69 for the header row, 53 for a geofence row.
    double rowHeight(std::size_t row) const { return row == 0 ? headerHeight : GeofenceViewModel::rowHeight; }
};

// A group with its geofences as the groups list delivers it.
struct GeofenceGroupEntry {
    GeofenceGroup group;
    std::vector<Geofence> geofences;
};

class GeofencesGroupsViewInput : public virtual ViewLoadingDisplayer {
public:
    virtual void update(const std::vector<GeofencesGroupViewModel>& groups) = 0;
    // The group changed (it expanded or collapsed); its header stays selected.
    virtual void reloadGroup(std::size_t section, const GeofencesGroupViewModel& group) = 0;
    virtual void showEmpty(bool empty) = 0;
    virtual void setBottomInset(double height, bool scrollToSelection) = 0;
    virtual void showError(const std::string& message) = 0;
};

class GeofencesGroupsViewOutput {
public:
    virtual ~GeofencesGroupsViewOutput() = default;
    virtual void viewIsReady() = 0;
    // A click or Enter on a group's header: it expands or collapses.
    virtual void didTapGroup(std::size_t section) = 0;
    // Left and Right on a header: collapse and expand.
    virtual void setGroupExpanded(std::size_t section, bool expanded) = 0;
    virtual void didTapGeofence(std::size_t section, std::size_t index) = 0;
    // The context-menu request on a header opens the group's actions, on a geofence row the
    // geofence's.
    virtual void didLongPressGroup(std::size_t section) = 0;
    virtual void didLongPressGeofence(std::size_t section, std::size_t index) = 0;
};

class GeofencesGroupsModuleOutput {
public:
    virtual ~GeofencesGroupsModuleOutput() = default;
    virtual void didSelectGroup(const GeofencesGroupViewModel& group) = 0;
    virtual void didSelectGroupedGeofence(const Geofence& geofence) = 0;
    virtual void didShowGroups(std::size_t count) = 0;
};

class GeofencesGroupsModuleInput {
public:
    virtual ~GeofencesGroupsModuleInput() = default;
    // Shown again, the list reads the store afresh.
    virtual void setActive(bool active) = 0;
    // Filters by the text; the groups found come collapsed.
    virtual void search(const std::string& text) = 0;
    virtual void setBottomInset(double height, bool scrollToSelection) = 0;
    virtual void didSaveGeofence(const Geofence& geofence) = 0;
    // A group the group editor saved: stored, then listed.
    virtual void didSaveGroup(const GeofenceGroup& group) = 0;
};

// --- The tab ------------------------------------------------------------------------------------

class GeofenceListViewInput {
public:
    virtual ~GeofenceListViewInput() = default;
    virtual void selectSegment(GeofencesListContent content) = 0;
    virtual void setAddButtonHidden(bool hidden) = 0;
    virtual void setSearchPlaceholder(const std::string& text) = 0;
    // Empties the search field (telling the presenter of the empty text first when it held one).
    virtual void clearSearch() = 0;
    // The info bar with the selected geofence's measurements, or hidden.
    virtual void showInfo(const GeofenceMeasurementTexts& texts) = 0;
    virtual void hideInfo() = 0;
    // Moves the panel; `completion` runs when it stands at the stop.
    virtual void movePanel(FloatingPanelState state, bool animated, std::function<void()> completion) = 0;
    // The map's padding for the header, the info bar and the panel, then the presenter's
    // panelDidMove with the panel's distance below the header.
    virtual void updateMapPadding() = 0;
};

class GeofenceListViewOutput {
public:
    virtual ~GeofenceListViewOutput() = default;
    virtual void viewIsReady() = 0;
    virtual void addButtonPressed() = 0;
    virtual void didChangeContent(GeofencesListContent content) = 0;
    // The panel has already been asked to rise to full.
    virtual void searchTextChanged(const std::string& text) = 0;
    virtual void panelDidMove(double offset) = 0;
};

// The tab's side of its map: the camera.
class GeofencesMap {
public:
    virtual ~GeofencesMap() = default;
    virtual void fitCamera(const Boundary& boundary, double padding) = 0;
    // The default place, keeping the zoom.
    virtual void showDefaultLocation() = 0;
};

// Builds a list module's screen in the tab's panel, replacing the one shown; the tab keeps the
// returned inputs weakly (the panel owns the screen).
class GeofenceListRouterInput {
public:
    virtual ~GeofenceListRouterInput() = default;
    virtual std::weak_ptr<GeofencesModuleInput> showGeofencesList(std::weak_ptr<GeofencesModuleOutput> output) = 0;
    virtual std::weak_ptr<GeofencesGroupsModuleInput>
    showGroupsList(std::weak_ptr<GeofencesGroupsModuleOutput> output) = 0;
};

} // namespace fleet
