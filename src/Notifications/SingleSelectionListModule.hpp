#pragma once

#include "Models/UnitNotification.hpp"
#include "Notifications/AddNotificationTransferModel.hpp"
#include "Notifications/NotificationCreation.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace fleet {

// The choice of a new rule's trigger kind as its presenter sees it; main queue.
class SingleSelectionListViewInput : public virtual NotificationCreationViewInput {
public:
    virtual void setupView() = 0;
    virtual void show(const std::string& title, const std::vector<std::string>& values) = 0;
};

class SingleSelectionListRouterInput {
public:
    virtual ~SingleSelectionListRouterInput() = default;
    virtual void close() = 0;
    virtual void closeToRulesList() = 0;
    virtual void openSettingsStep(std::shared_ptr<AddNotificationTransferModel> transferModel) = 0;
    virtual void openParameterMessageStep(std::shared_ptr<AddNotificationTransferModel> transferModel) = 0;
    // The geofence choice belongs to the geofences screens; without them the kind is not offered.
    virtual bool canOpenGeofenceStep() const = 0;
    virtual void openGeofenceStep(std::shared_ptr<AddNotificationTransferModel> transferModel) = 0;
};

// The kinds a new rule can watch, in the order offered: speed, a parameter in a message,
// geofences, alarm.
std::vector<UnitNotification::ControlType> offeredControlTypes(bool withGeofences);

// The list of trigger kinds of a new rule: speed and a message parameter go on to their
// settings, geofences to the geofence choice, an alarm rule is named and created at once
// (with an empty trigger). Main queue only.
class SingleSelectionListPresenter final : public std::enable_shared_from_this<SingleSelectionListPresenter> {
public:
    // Every dependency is required (std::invalid_argument).
    SingleSelectionListPresenter(NotificationCreationDependencies creation,
                                 std::shared_ptr<SingleSelectionListRouterInput> router,
                                 std::shared_ptr<AddNotificationTransferModel> transferModel);

    void setView(std::weak_ptr<SingleSelectionListViewInput> view);
    std::shared_ptr<NotificationCreation> creation() const { return creation_; }

    void viewDidLoad();
    void didSelectRow(std::size_t index);
    void didTapBack();

    const std::vector<std::string>& values() const { return values_; }

private:
    const Localization& texts_;
    std::shared_ptr<SingleSelectionListRouterInput> router_;
    std::shared_ptr<AddNotificationTransferModel> transferModel_;
    std::shared_ptr<NotificationCreation> creation_;
    std::weak_ptr<SingleSelectionListViewInput> view_;
    std::vector<std::string> values_;
};

} // namespace fleet
