#pragma once

#include "Commons/TagModel.hpp"
#include "Models/MapLayerType.hpp"
#include "Settings/NavigationApps.hpp"
#include "Storage/DataStorage.hpp"
#include "Units/ItemActionList/ItemActionListEntity.hpp"
#include "Units/ItemActionList/ItemActionListType.hpp"

#include <functional>
#include <string>
#include <vector>

namespace fleet {

// The protocols of the item action sheet's module. The view and the router are Qt classes
// that adopt the first and the third; the presenter is plain C++ (see the presenter's note).

// The sheet as the presenter sees it; called on the main queue.
class ItemActionListViewInput {
public:
    virtual ~ItemActionListViewInput() = default;
    virtual void setupInitialState() = 0;
    virtual void setRows(std::vector<ItemActionListViewModel> rows) = 0;
    // The closing animation (the sheet stays presented, empty and clear), then `completion`.
    virtual void close(std::function<void()> completion) = 0;
    // Asks with the message key; `onConfirm` runs on OK, Cancel leaves the sheet as it was.
    virtual void showDeleteConfirmation(const std::string& messageKey, std::function<void()> onConfirm) = 0;
    virtual void showLocationShareDurations() = 0;
    // The "SELECT_NAVIGATOR" choice; opening one, or Cancel, ends with the presenter's close().
    virtual void showNavigators(std::vector<NavigationAppLink> navigators) = 0;
    // The share dialog of the link ("Copy link", "Open in browser"); when it ends, whatever
    // was chosen, the presenter's close().
    virtual void share(const std::string& link) = 0;
    virtual void copyToClipboard(const std::string& text) = 0;
    // The result banner on the sheet for two seconds, then `completion`.
    virtual void showResultBanner(const std::string& text, bool isSuccess, std::function<void()> completion) = 0;
};

// The presenter as the sheet sees it.
class ItemActionListViewOutput {
public:
    virtual ~ItemActionListViewOutput() = default;
    virtual void viewIsReady() = 0;
    virtual void didSelect(const ItemActionListViewModel& row) = 0;
    virtual void close() = 0;
    virtual void shareLocation(double duration) = 0;
};

class ItemActionListRouterInput {
public:
    virtual ~ItemActionListRouterInput() = default;
    // Whether the app has the screen a row leads to; a row without one is not offered.
    virtual bool canOpenEditUnit() const { return true; }
    virtual bool canOpenCommands() const { return true; }
    virtual bool canOpenReport() const { return true; }
    // Each dismisses the sheet first.
    virtual void openEditUnit(const Unit& unit) = 0;
    virtual void openCommands(const std::vector<Unit>& units) = 0;
    // The reports tab with the object preselected (a group reports on the group, not its units).
    virtual void openReport(const ReportObject& object) = 0;
    // Dismisses the sheet without animation.
    virtual void dismiss() = 0;
};

// What the screen that opened the sheet hears of a choice; each has an empty default.
class ItemActionsListModuleOutput {
public:
    virtual ~ItemActionsListModuleOutput() = default;
    virtual void didSelectOrientation(bool /*isLandscape*/) {}
    virtual void didSelectMapLayer(MapLayerType /*layer*/) {}
    virtual void didSelectCamera(const CameraModel& /*camera*/) {}
    virtual void didSelectTag(const TagModel& /*tag*/) {}
};

// What the sheet asks of the geofence list that opened it; each has an empty default.
class GeofencesListModuleInput {
public:
    virtual ~GeofencesListModuleInput() = default;
    // Whether the list can carry the action out: one whose screen the app does not have yet
    // is not offered.
    virtual bool offers(ItemActionListType /*type*/) const { return true; }
    virtual void editGeofence(const Geofence&) {}
    virtual void setGeofenceVisible(const Geofence&, bool /*isVisible*/) {}
    virtual void createNotification(const Geofence&) {}
    virtual void copyGeofence(const Geofence&) {}
    virtual void deleteGeofence(const Geofence&) {}
    virtual void openDescription(const Geofence&) {}
};

// The same of the geofence groups list, which also acts on whole groups.
class GeofencesGroupsListModuleInput : public GeofencesListModuleInput {
public:
    virtual bool isGroupVisible(const GeofenceGroup&) const { return true; }
    virtual void editGroup(const GeofenceGroup&) {}
    virtual void setGroupVisible(const GeofenceGroup&, bool /*isVisible*/) {}
    virtual void createGroupNotification(const GeofenceGroup&) {}
    virtual void deleteGroup(const GeofenceGroup&) {}
    virtual void openGroupDescription(const GeofenceGroup&) {}
};

} // namespace fleet
