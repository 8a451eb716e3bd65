#pragma once

// First: its header names a member `emit`, which the Qt headers below would define away.
#include "Maps/MapStrategy.hpp"

#include "App/Views/GeofenceEditorScreens.hpp"
#include "App/Views/MainTabViewController.hpp"
#include "Models/UnitNotification.hpp"
#include "Models/XJNotification.hpp"
#include "Notifications/EditNotificationModule.hpp"
#include "Notifications/NotificationCreation.hpp"
#include "Notifications/NotificationsItemsListModule.hpp"

#include <functional>
#include <memory>

namespace fleet {

class AppServices;
class EditNotificationViewController;
class MapsEnvironment;
class NavigationController;
class NotificationTimeFormatter;
class NotificationsPresenter;
class ViewController;
class WizardViewController;

// The notifications tab and the details screen it opens, made over the app's services. The
// tab's screen owns its presenter; the tab's module (what the main tabs reach: the unread
// dot, the message opened from the desktop) lives as long as the tab. Main queue only; lives
// as long as the shell.
class NotificationScreens : public std::enable_shared_from_this<NotificationScreens> {
public:
    NotificationScreens(AppServices& services, MapsEnvironment& maps,
                        std::function<std::shared_ptr<NavigationController>()> navigation,
                        std::function<std::shared_ptr<MainTabViewController>()> mainTabs);
    ~NotificationScreens();

    // The tab's screen and module, with the button's item.
    TabScreen makeTab(TabContentType kind, TabBarItem item);
    // Pushes the message's details over the tabs, in place of details already on top.
    std::shared_ptr<ViewController> openDetails(const XJNotification& notification);
    // Pushes the notification rules screen over the tabs; `opener` hears when it closes.
    std::shared_ptr<ViewController> openSettings(std::weak_ptr<NotificationsPresenter> opener);
    // Pushes the rule editor for an existing rule over the rules screen.
    std::shared_ptr<ViewController> openEditor(const UnitNotification& notification);
    // Pushes the rule editor for a new rule of the resource for a geofence or a group: the one
    // the mode names, or (naming none) the one `editor` draws below it and saves first; the rule
    // editor as that editor reaches it (none without an editor).
    std::weak_ptr<GeofenceNotificationWizard>
    openGeofenceRule(std::int64_t resourceId, EditNotificationMode mode,
                     std::weak_ptr<GeofenceNotificationWizardOutput> editor = {});
    // The geofence screens' ways to it.
    GeofenceRuleWizards geofenceRuleWizards();
    // Pushes the units and groups step of an existing rule, its unresolved items listed too;
    // `editor` hears the choice.
    std::shared_ptr<ViewController> openUnitsStep(std::vector<std::int64_t> unitIds, std::vector<EditInfo> unresolved,
                                                  std::weak_ptr<NotificationsItemsListModuleOutput> editor);
    // The steps of a new rule, in its wizard over the rules screen: its units, its trigger kind,
    // the kind's settings or message parameter; each shares the rule being made. Opening the
    // wizard returns it.
    std::shared_ptr<ViewController> openCreation();
    std::shared_ptr<ViewController> openControlTypeChoice(std::shared_ptr<AddNotificationTransferModel> rule);
    std::shared_ptr<ViewController> openSettingsStep(std::shared_ptr<AddNotificationTransferModel> rule);
    std::shared_ptr<ViewController> openParameterMessageStep(std::shared_ptr<AddNotificationTransferModel> rule);
    // The trigger steps of an existing rule; `output` hears the new kind and settings.
    std::shared_ptr<ViewController> openSettingsStep(UnitNotification::ControlType controlType, Json settings,
                                                     std::weak_ptr<EditNotificationModuleOutput> output);
    std::shared_ptr<ViewController> openParameterMessageStep(Json settings, std::vector<std::int64_t> unitIds,
                                                             std::weak_ptr<EditNotificationModuleOutput> output);
    // Back to the rules screen, the new rule's wizard or every step over it gone; nothing moves
    // without one.
    void closeToRulesList();
    // The geofence step: of an existing rule (its settings; `output` hears them back) or of a
    // new one (the rule being made; the step makes it).
    std::shared_ptr<ViewController> openGeofenceStep(std::optional<Json> settings,
                                                     std::weak_ptr<EditNotificationModuleOutput> output,
                                                     std::shared_ptr<AddNotificationTransferModel> rule);

private:
    std::function<std::string(const XJNotification&)> timeText() const;
    std::shared_ptr<EditNotificationViewController> pushRuleEditor(UnitNotification notification,
                                                                   EditNotificationMode mode);
    NotificationCreationDependencies
    creationDependencies(std::shared_ptr<EditNotificationInteractorInput> interactor) const;
    // A new rule's steps show in its wizard (`inWizard`), an existing rule's on the app's stack;
    // false when there is none to show them in.
    bool canShowStep(bool inWizard) const;
    void showStep(std::shared_ptr<ViewController> screen, bool inWizard, std::string key = {},
                  std::function<std::function<void()>()> whenLeft = {});
    // The wizard's step kept under `key` after a Back, shown again; none when there is none.
    std::shared_ptr<ViewController> takeUpStep(const std::string& key);
    std::shared_ptr<ViewController> pushUnitsStep(std::optional<std::vector<std::int64_t>> unitIds,
                                                  std::shared_ptr<AddNotificationTransferModel> rule,
                                                  std::weak_ptr<NotificationsItemsListModuleOutput> editor,
                                                  std::vector<EditInfo> unresolved = {});
    std::shared_ptr<ViewController> pushSettingsStep(std::shared_ptr<AddNotificationTransferModel> rule,
                                                     std::optional<UnitNotification::ControlType> controlType,
                                                     std::optional<Json> settings,
                                                     std::weak_ptr<EditNotificationModuleOutput> output);
    std::shared_ptr<ViewController> pushParameterMessageStep(std::shared_ptr<AddNotificationTransferModel> rule,
                                                             std::optional<Json> settings,
                                                             std::optional<std::vector<std::int64_t>> unitIds,
                                                             std::weak_ptr<EditNotificationModuleOutput> output);

    AppServices& services_;
    MapsEnvironment& maps_;
    std::function<std::shared_ptr<NavigationController>()> navigation_;
    std::function<std::shared_ptr<MainTabViewController>()> mainTabs_;
    // The wizard of the rule being made, while it is open.
    std::weak_ptr<WizardViewController> wizard_;
    // One formatter serves every row and the details; main queue only.
    std::shared_ptr<NotificationTimeFormatter> formatter_;
};

} // namespace fleet
