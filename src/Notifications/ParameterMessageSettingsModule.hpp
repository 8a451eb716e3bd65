#pragma once

#include "Base/Json.hpp"
#include "Models/Item.hpp"
#include "Models/UnitNotification.hpp"
#include "Notifications/AddNotificationTransferModel.hpp"
#include "Notifications/EditNotificationModule.hpp"
#include "Notifications/NotificationCellControllers.hpp"
#include "Notifications/NotificationCreation.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

// The trigger settings step as its presenter sees it; main queue.
class ParameterMessageSettingsViewInput : public virtual NotificationCreationViewInput {
public:
    virtual void setupViews() = 0;
    // The rows were made anew: the table shows them.
    virtual void showRows(std::shared_ptr<ParameterMessageSettingsRows> rows) = 0;
    virtual void setHeaderTitle(const std::string& title) = 0;
    virtual void setSaveButtonHidden(bool hidden) = 0;
    // A choice among `titles` opened where the user asked (a menu); `completion` gets the
    // index, or nothing when it was closed or cancelled.
    virtual void showChoice(std::vector<std::string> titles, const std::string& cancelTitle,
                            std::function<void(std::optional<std::size_t>)> completion) = 0;
};

class ParameterMessageSettingsRouterInput {
public:
    virtual ~ParameterMessageSettingsRouterInput() = default;
    virtual void close() = 0;
    // Back to the rules screen, all steps above it gone; nothing moves without one.
    virtual void closeToRulesList() = 0;
};

struct ParameterMessageSettingsDependencies {
    NotificationCreationDependencies creation;
    std::shared_ptr<ParameterMessageSettingsRouterInput> router;
    // The account's measure: miles per hour for `us` and `ip`, else kilometres.
    std::optional<MeasureUnitsType> accountMeasure;
};

// The trigger settings of a speed rule (fixed limits or the road's limit with a tolerance) or
// of a message-parameter rule (a range, inside or outside). For a new rule (a transfer model)
// save names and creates it; for an existing one (its kind and settings) back hands the new
// settings to the opener, but only when every row is acceptable: blank or invalid values hand
// nothing on and the rule keeps its settings. A switch of the speed kind drops the other kind's
// keys ("speeding_tolerance", or "min_speed" and "max_speed"). Main queue only.
class ParameterMessageSettingsPresenter final : public std::enable_shared_from_this<ParameterMessageSettingsPresenter> {
public:
    // Every dependency is required (std::invalid_argument).
    ParameterMessageSettingsPresenter(ParameterMessageSettingsDependencies dependencies,
                                      std::shared_ptr<AddNotificationTransferModel> transferModel,
                                      std::optional<UnitNotification::ControlType> controlType,
                                      std::optional<Json> controlTypeSettings);

    void setView(std::weak_ptr<ParameterMessageSettingsViewInput> view);
    void setModuleOutput(std::weak_ptr<EditNotificationModuleOutput> output) { moduleOutput_ = std::move(output); }
    // For a new rule: what hears the create reply (the interactor's output).
    std::shared_ptr<NotificationCreation> creation() const { return creation_; }

    void viewDidLoad();
    void didSelectRow(std::size_t index);
    void didTapBack();
    void didTapSave();

    UnitNotification::ControlType controlType() const;
    const std::optional<Json>& controlTypeSettings() const { return controlTypeSettings_; }
    const std::shared_ptr<ParameterMessageSettingsRows>& rows() const { return rows_; }
    const std::vector<NotificationViewModel>& viewModels() const { return viewModels_; }
    const std::string& headerTitle() const { return headerTitle_; }

    // The rows' merged values as the server's keys for a kind ("min_speed", "max_speed"; or
    // "speeding_tolerance"; or "lower_bound", "upper_bound", "type").
    static Json settingsFor(UnitNotification::ControlType type, const Json& values, const std::string& insideTitle);

private:
    void buildRows();
    void didChooseKind(std::size_t index);
    void didChangeValidity(bool isValid);
    std::optional<std::string> parameterName() const;

    ParameterMessageSettingsDependencies dependencies_;
    std::shared_ptr<AddNotificationTransferModel> transferModel_;
    std::optional<UnitNotification::ControlType> controlType_;
    std::optional<Json> controlTypeSettings_;
    std::weak_ptr<ParameterMessageSettingsViewInput> view_;
    std::weak_ptr<EditNotificationModuleOutput> moduleOutput_;
    std::shared_ptr<NotificationCreation> creation_;
    std::shared_ptr<ParameterMessageSettingsRows> rows_ = std::make_shared<ParameterMessageSettingsRows>();
    std::vector<NotificationViewModel> viewModels_;
    std::string headerTitle_;
};

} // namespace fleet
