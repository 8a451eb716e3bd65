#pragma once

#include "Models/Features.hpp"
#include "Models/Resource.hpp"
#include "Models/UnitNotification.hpp"
#include "Network/NetworkServiceError.hpp"
#include "Notifications/NotificationSettingsInteractor.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class Localization;

// The rules screen, on the main queue.
class NotificationSettingsViewInput {
public:
    virtual ~NotificationSettingsViewInput() = default;
    virtual void setupInitialState() = 0;
    virtual void showLoading() = 0;
    virtual void hideLoading() = 0;
    virtual void showNotifications(std::vector<UnitNotification> notifications) = 0;
    virtual void showNoNotifications() = 0;
    // The rules could not be loaded: the text in place of the rows, with a way to try again.
    virtual void showLoadFailure(const std::string& text) = 0;
    // Rows with switches and the add button for a user who may change rules; neither before
    // the account's rights are known.
    virtual void setAccessible(bool isAccessible) = 0;
    // A switch the server refused goes back to the rule's state, with the error's text.
    virtual void setNotificationEnabled(std::size_t index, bool isEnabled) = 0;
    virtual void showError(const std::string& text) = 0;
    // The desktop has no notification service: an alert with "OK" alone.
    virtual void showEnableNotificationsAlert(const std::string& title, const std::string& okTitle) = 0;
};

class NotificationSettingsRouterInput {
public:
    virtual ~NotificationSettingsRouterInput() = default;
    virtual void close() = 0;
    // Whether the rule editor can be opened; a rule opens nothing while it cannot.
    virtual bool canOpenNotificationEditor() const { return true; }
    virtual void openNotificationEditor(const UnitNotification& notification) = 0;
    virtual void openNotificationCreation() = 0;
};

// The screen that opened the rules screen (the notifications tab).
class NotificationSettingsModuleOutput {
public:
    virtual ~NotificationSettingsModuleOutput() = default;
    virtual void notificationSettingsDidClose() = 0;
};

struct NotificationSettingsPresenterDependencies {
    std::shared_ptr<NotificationSettingsInteractorInput> interactor;
    std::shared_ptr<NotificationSettingsRouterInput> router;
    std::shared_ptr<AnalyticsProvider> analytics;
    const Localization* texts = nullptr;
    // The account's services, for the kinds of rule the editor can change.
    std::function<std::optional<Features>()> features;
    // Whether the desktop shows the app's notifications (its notification service answers).
    std::function<bool()> isAuthorizedNotifications;
};

// The presenter of the rules screen: a fresh list at each appearance (a failed one says so and
// can be tried again), switches, and a rule or the add button opening the editor. Main queue
// only.
class NotificationSettingsPresenter final : public NotificationSettingsInteractorOutput {
public:
    // Every dependency is required (std::invalid_argument).
    explicit NotificationSettingsPresenter(NotificationSettingsPresenterDependencies dependencies);

    void setView(std::weak_ptr<NotificationSettingsViewInput> view) { view_ = std::move(view); }
    void setModuleOutput(std::weak_ptr<NotificationSettingsModuleOutput> output) { moduleOutput_ = std::move(output); }

    // From the view.
    void viewDidLoad();
    void viewWillAppear();
    void didTapClose();
    void didTapAdd();
    void didSelectNotification(std::size_t row);
    void didChangeEnabled(std::size_t row, bool isOn);
    // After a failed load: the list is asked for again.
    void didTapRetry();

    // From the interactor.
    void didLoadNotifications(std::vector<UnitNotification> notifications) override;
    void didLoadNoNotifications() override;
    void didFailRequest(const NetworkServiceError& error) override;
    void didChangeAccessibility(bool isAccessible) override;
    void didUpdateNotification(std::size_t index) override;
    void didFailToSwitchNotification(std::size_t index, const NetworkServiceError& error) override;

private:
    std::shared_ptr<NotificationSettingsViewInput> view() const { return view_.lock(); }

    NotificationSettingsPresenterDependencies dependencies_;
    std::weak_ptr<NotificationSettingsViewInput> view_;
    std::weak_ptr<NotificationSettingsModuleOutput> moduleOutput_;
};

} // namespace fleet
