#pragma once

#include "Geofences/GeofencesGroupsInteractor.hpp"
#include "Geofences/GeofencesModule.hpp"

#include <memory>
#include <vector>

namespace fleet {

// The logic of the geofence groups list: a row model per group (expanded groups stay so across
// reloads, the results of a search come collapsed), the visibility of groups and of their
// geofences through the groups, and what the item action sheet asks of a group or of one of its
// geofences. Tapping a hidden geofence shows it. An action whose screen the app lacks is not
// offered.
//
// Threads: the main queue only.
class GeofencesGroupsPresenter final : public GeofencesGroupsViewOutput,
                                       public GeofencesGroupsInteractorOutput,
                                       public GeofencesGroupsModuleInput,
                                       public GeofencesGroupsListModuleInput,
                                       public std::enable_shared_from_this<GeofencesGroupsPresenter> {
public:
    GeofencesGroupsPresenter(std::shared_ptr<GeofencesGroupsInteractor> interactor, GeofencesRoutes routes,
                             GeofenceImageAddress imageAddress);

    std::weak_ptr<GeofencesGroupsViewInput> view;
    std::weak_ptr<GeofencesGroupsModuleOutput> moduleOutput;

    const std::shared_ptr<GeofencesGroupsInteractor>& interactor() const { return interactor_; }
    const std::vector<GeofencesGroupViewModel>& groupsViewModels() const { return models_; }
    bool isInSearchMode() const { return isInSearchMode_; }

    // GeofencesGroupsViewOutput
    void viewIsReady() override;
    void didTapGroup(std::size_t section) override;
    void setGroupExpanded(std::size_t section, bool expanded) override;
    void didTapGeofence(std::size_t section, std::size_t index) override;
    void didLongPressGroup(std::size_t section) override;
    void didLongPressGeofence(std::size_t section, std::size_t index) override;

    // GeofencesGroupsInteractorOutput
    void groupsDidLoad(const std::vector<GeofenceGroupEntry>& groups) override;
    void geofenceCopyDidCreate(const Geofence& copy) override;
    void requestDidFinish() override;
    void requestDidFail(const std::string& message) override;

    // GeofencesGroupsModuleInput
    void setActive(bool active) override;
    void search(const std::string& text) override;
    void setBottomInset(double height, bool scrollToSelection) override;
    void didSaveGeofence(const Geofence& geofence) override;
    void didSaveGroup(const GeofenceGroup& group) override;

    // GeofencesGroupsListModuleInput (the item action sheet)
    bool offers(ItemActionListType type) const override;
    void editGeofence(const Geofence& geofence) override;
    void setGeofenceVisible(const Geofence& geofence, bool isVisible) override;
    void createNotification(const Geofence& geofence) override;
    void copyGeofence(const Geofence& geofence) override;
    void deleteGeofence(const Geofence& geofence) override;
    void openDescription(const Geofence& geofence) override;
    bool isGroupVisible(const GeofenceGroup& group) const override;
    void editGroup(const GeofenceGroup& group) override;
    void setGroupVisible(const GeofenceGroup& group, bool isVisible) override;
    void createGroupNotification(const GeofenceGroup& group) override;
    void deleteGroup(const GeofenceGroup& group) override;
    void openGroupDescription(const GeofenceGroup& group) override;

private:
    template <class F>
    void onView(F&& call);
    const GeofencesGroupViewModel* model(const GeofenceGroup& group) const;
    void showLoading();

    std::shared_ptr<GeofencesGroupsInteractor> interactor_;
    GeofencesRoutes routes_;
    GeofenceImageAddress imageAddress_;
    std::vector<GeofencesGroupViewModel> models_;
    bool isInSearchMode_ = false;
    bool active_ = false;
};

} // namespace fleet
