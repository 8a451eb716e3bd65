#pragma once

#include "Base/Json.hpp"
#include "Models/Geofence.hpp"
#include "Models/GeofenceGroup.hpp"
#include "Models/UnitNotification.hpp"
#include "Network/NetworkServiceError.hpp"
#include "Notifications/AddNotificationTransferModel.hpp"
#include "Notifications/EditNotificationInteractor.hpp"
#include "Notifications/EditNotificationViewModel.hpp"
#include "Notifications/NotificationsItemsListModule.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class Localization;

// How the rule editor was opened: an existing rule, or a new geofence rule for a geofence or a
// geofence group, which is absent while its editor has not saved it yet.
struct EditNotificationMode {
    enum class Kind {
        edit,
        createGeofence,
        createGeofencesGroup
    };
    Kind kind = Kind::edit;
    std::optional<Geofence> geofence;
    std::optional<GeofenceGroup> group;

    bool isCreate() const { return kind != Kind::edit; }
};

// Whether the editor offers to register a rule's messages as unit events: always but on an
// on-premise build, and there only when the server's version number is above 21.
bool offersEventRegistration(bool isLocalBuild, std::optional<int> localVersionNumber);

// The editor's screen, on the main queue.
class EditNotificationViewInput {
public:
    virtual ~EditNotificationViewInput() = default;
    virtual void setupView() = 0;
    // The whole table: one inner list per section, in order.
    virtual void showRows(std::vector<std::vector<EditNotificationViewModel>> sections) = 0;
    virtual void setHeaderTitle(const std::string& title) = 0;
    virtual void setSaveButtonHidden(bool hidden) = 0;
    virtual void showLoading() = 0;
    virtual void hideLoading() = 0;
    // The name prompt; `completion` gets the confirmed text, or nothing on cancel. Its confirm
    // button is enabled only while the text, without spaces and tabs at its ends, is not empty.
    virtual void showNamePrompt(const std::string& title, const std::string& text, const std::string& confirmTitle,
                                const std::string& cancelTitle,
                                std::function<void(std::optional<std::string>)> completion) = 0;
    // A question with two answers; `completion` gets true for `yesTitle`.
    virtual void showQuestion(const std::string& title, const std::string& message, const std::string& noTitle,
                              const std::string& yesTitle, std::function<void(bool)> completion) = 0;
    virtual void showError(const std::string& text) = 0;
};

// The editor's way out and the steps it opens; a step that does not exist yet opens nothing.
class EditNotificationRouterInput {
public:
    virtual ~EditNotificationRouterInput() = default;
    virtual void close() = 0;
    // `unresolved`: the rule's items found neither among the units nor among the groups.
    virtual void openUnitsStep(const std::vector<std::int64_t>& unitIds, const std::vector<EditInfo>& unresolved) = 0;
    virtual void openSettingsStep(UnitNotification::ControlType controlType, const Json& params,
                                  const std::vector<std::int64_t>& unitIds) = 0;
};

// What the opener of a geofence rule (the geofence or group editor) reaches of the editor.
class EditNotificationModuleInput {
public:
    virtual ~EditNotificationModuleInput() = default;
    // Creates the rule for the saved geofence or group.
    virtual void createNotification(const Geofence& geofence) = 0;
    virtual void createNotification(const GeofenceGroup& group) = 0;
};

// The opener of a geofence rule, held weakly; every member may do nothing.
class EditNotificationModuleOutput {
public:
    virtual ~EditNotificationModuleOutput() = default;
    virtual void didUpdateControlTypeSettings(const Json&) {}
    virtual void didChangeControlType(UnitNotification::ControlType) {}
    // A request of the editor succeeded; the editor's screen stays for the opener to leave.
    virtual void didFinishEditing(EditNotificationModuleInput&) {}
    // Save in a create mode without the geofence or group: the opener saves it, then calls
    // createNotification.
    virtual void didPrepareNotification(const UnitNotification&) {}
};

struct EditNotificationPresenterDependencies {
    std::shared_ptr<EditNotificationInteractorInput> interactor;
    std::shared_ptr<EditNotificationRouterInput> router;
    std::shared_ptr<AnalyticsProvider> analytics;
    const Localization* texts = nullptr;
    // Asked when the sections are built and when a geofence rule is created.
    std::function<bool()> offersEventRegistration;
    // Who a new rule is created for (server time, language, the app's name, the user).
    std::function<NotificationRuleOwner()> owner;
    // The account's measure, for the line of a rule's parameters.
    std::optional<MeasureUnitsType> accountMeasure;
};

// The rule editor: one table of sections (name, units, trigger with its settings, event
// registration, delete; or name, units and inside/outside for a new geofence rule), the steps
// its rows open, and save. Units found nowhere stay in the rule, shown by id, and an edited
// rule's units are sent only when the user changed them. Main queue only; the prompts'
// answers and the unit look-up hold the presenter weakly.
class EditNotificationPresenter final : public EditNotificationInteractorOutput,
                                        public EditNotificationModuleInput,
                                        public NotificationsItemsListModuleOutput,
                                        public EditNotificationModuleOutput,
                                        public std::enable_shared_from_this<EditNotificationPresenter> {
public:
    // Every dependency is required (std::invalid_argument).
    EditNotificationPresenter(UnitNotification notification, EditNotificationMode mode,
                              EditNotificationPresenterDependencies dependencies);

    void setView(std::weak_ptr<EditNotificationViewInput> view) { view_ = std::move(view); }
    void setModuleOutput(std::weak_ptr<EditNotificationModuleOutput> output) { moduleOutput_ = std::move(output); }

    // From the screen.
    void viewDidLoad();
    void didSelectRow(std::size_t section, std::size_t row);
    void didTapSave();
    void didTapBack();
    void didChangeControlTypeSettings(const std::string& chosen);
    void didChangeRegisterEvent(const std::string& value);

    // From the steps: the units and groups chosen (ids the look-up found nowhere stay, as the
    // step could not show them), new trigger settings, a new trigger kind (the trigger steps
    // reach it as their EditNotificationModuleOutput).
    void didSelectItems(std::vector<EditInfo> items) override;
    void didUpdateControlTypeSettings(const Json& settings) override;
    void didChangeControlType(UnitNotification::ControlType controlType) override;

    // EditNotificationModuleInput
    void createNotification(const Geofence& geofence) override;
    void createNotification(const GeofenceGroup& group) override;

    // EditNotificationInteractorOutput
    void notificationSaved() override;
    void notificationRequestFailed(const NetworkServiceError& error) override;

    const UnitNotification& notification() const { return notification_; }
    const std::vector<std::vector<EditNotificationViewModel>>& viewModels() const { return viewModels_; }
    const std::string& headerTitle() const { return headerTitle_; }
    bool isSaveButtonHidden() const;

private:
    std::shared_ptr<EditNotificationViewInput> view() const { return view_.lock(); }
    void refresh();
    void showUnits(std::vector<EditInfo> items);
    void openNamePrompt();
    void createGeofenceNotification(const std::string& geofenceKey);
    // The rows' parts of an update, merged in display order, with "trg" {"p", "t"}.
    Json updateParams() const;
    EditNotificationViewModel* row(EditNotificationListType type);
    std::string parameterLine() const;

    UnitNotification notification_;
    const EditNotificationMode mode_;
    EditNotificationPresenterDependencies dependencies_;
    std::weak_ptr<EditNotificationViewInput> view_;
    std::weak_ptr<EditNotificationModuleOutput> moduleOutput_;
    std::string headerTitle_;
    std::vector<std::vector<EditNotificationViewModel>> viewModels_;
    // Whether the user chose the units in the units step (and not only opened the rule).
    bool unitsChanged_ = false;
    // The rule's items found nowhere, shown by their number, while they stay on the rule.
    std::vector<EditInfo> unresolved_;
};

} // namespace fleet
