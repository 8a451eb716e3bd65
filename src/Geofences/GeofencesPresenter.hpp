#pragma once

#include "Geofences/GeofencesInteractor.hpp"
#include "Geofences/GeofencesModule.hpp"

#include <memory>
#include <optional>

namespace fleet {

class AnalyticsProvider;

// The logic of the geofences list: rows of the interactor's shown geofences, one selected
// geofence that the tab frames on its map, and what the item action sheet asks of a geofence
// (show, hide, edit, copy, delete, create a rule, open the description). Selecting a hidden
// geofence shows it. An action whose screen the app lacks is not offered.
//
// Threads: the main queue only.
class GeofencesPresenter final : public GeofencesViewOutput,
                                 public GeofencesInteractorOutput,
                                 public GeofencesModuleInput,
                                 public GeofencesListModuleInput,
                                 public std::enable_shared_from_this<GeofencesPresenter> {
public:
    GeofencesPresenter(std::shared_ptr<GeofencesInteractor> interactor, GeofencesRoutes routes,
                       GeofenceImageAddress imageAddress, std::shared_ptr<AnalyticsProvider> analytics);

    std::weak_ptr<GeofencesViewInput> view;
    std::weak_ptr<GeofencesModuleOutput> moduleOutput;

    const std::shared_ptr<GeofencesInteractor>& interactor() const { return interactor_; }
    const std::optional<Geofence>& selectedGeofence() const { return selected_; }
    const GeofenceRows& rows() const { return rows_; }

    // GeofencesViewOutput
    void viewIsReady() override;
    void viewWillAppear() override;
    void didSelectGeofence(std::size_t index) override;
    void didLongPressGeofence(std::size_t index) override;

    // GeofencesInteractorOutput
    void didUpdateGeofences(const ShownGeofences& shown) override;
    void selectGeofence(std::size_t index) override { didSelectGeofence(index); }
    void didCopyGeofence(const Geofence& copy) override;
    void didDeleteGeofence(const Geofence& geofence) override;
    void didFinishRequest() override;
    void didFailRequest(const std::string& message) override;
    void visibilityDidChange() override;

    // GeofencesModuleInput
    void setActive(bool active) override { interactor_->setActive(active); }
    void search(const std::string& text) override;
    void setBottomInset(double height, bool scrollToSelection) override;
    void didSaveGeofence(const Geofence& geofence) override;

    // GeofencesListModuleInput (the item action sheet)
    bool offers(ItemActionListType type) const override;
    void editGeofence(const Geofence& geofence) override;
    void setGeofenceVisible(const Geofence& geofence, bool isVisible) override;
    void createNotification(const Geofence& geofence) override;
    void copyGeofence(const Geofence& geofence) override;
    void deleteGeofence(const Geofence& geofence) override;
    void openDescription(const Geofence& geofence) override;

private:
    template <class F>
    void onView(F&& call);
    void redraw();

    std::shared_ptr<GeofencesInteractor> interactor_;
    GeofencesRoutes routes_;
    GeofenceImageAddress imageAddress_;
    std::shared_ptr<AnalyticsProvider> analytics_;
    std::optional<Geofence> selected_;
    GeofenceRows rows_;
};

} // namespace fleet
