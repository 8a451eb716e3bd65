#pragma once

#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/LoadFailureView.hpp"
#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/ResultView.hpp"
#include "Commons/Views/TableView.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Notifications/NotificationSettingsModule.hpp"

#include <QLabel>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class Localization;
class NotificationRuleCell;

// What the rows need of the app: the account's services (which kinds the editor can change)
// and the line of a rule's parameters.
struct NotificationSettingsViewDependencies {
    std::function<std::optional<Features>()> features;
    std::function<std::optional<std::string>(const UnitNotification&)> parameterDescription;
    // Whether the rule editor exists: without it no row shows its pencil.
    bool canEditRules = true;
};

// The notification rules screen: the header ("NOTIFICATION_SETTINGS", the cross that leaves,
// the add button for a user who may change rules), one 52-point row per rule (name, parameter
// line, pencil, switch), the "NO_NOTIFICATIONS" text, a failed load's text with "TRY_AGAIN",
// and the loading cover. A click or Enter
// opens a rule, Space or a click on the switch flips it; Escape leaves. A refused switch goes
// back with the error in a strip under the header. Main queue only.
class NotificationSettingsViewController final : public ViewController,
                                                 public NotificationSettingsViewInput,
                                                 public HeaderViewDelegate,
                                                 public ViewLoaderContainer {
public:
    NotificationSettingsViewController(const Localization& texts, NotificationSettingsViewDependencies dependencies);
    ~NotificationSettingsViewController() override;

    std::shared_ptr<NotificationSettingsPresenter> output;

    // NotificationSettingsViewInput
    void setupInitialState() override;
    void showLoading() override { ViewLoaderContainer::showLoading(); }
    void hideLoading() override { ViewLoaderContainer::hideLoading(); }
    void showNotifications(std::vector<UnitNotification> notifications) override;
    void showNoNotifications() override;
    void showLoadFailure(const std::string& text) override;
    void setAccessible(bool isAccessible) override;
    void setNotificationEnabled(std::size_t index, bool isEnabled) override;
    void showError(const std::string& text) override;
    void showEnableNotificationsAlert(const std::string& title, const std::string& okTitle) override;

    // HeaderViewDelegate
    void didPressCrossButton(HeaderView&) override;
    void didPressAddNotificationButton(HeaderView&) override;

    void viewWillAppear() override;
    void cancelFromKeyboard() override;

    QPointer<HeaderView> headerView;
    QPointer<TableView> tableView;
    QPointer<QLabel> emptyLabel;
    QPointer<LoadFailureView> loadFailureView;
    QPointer<ResultView> errorView;
    const std::vector<UnitNotification>& notifications() const { return notifications_; }
    // The rule cell on screen for a row, if any.
    NotificationRuleCell* cell(std::size_t row) const;

protected:
    void viewDidLoad() override;

private:
    class Rows;
    void flip(std::size_t row);

    const Localization& texts_;
    NotificationSettingsViewDependencies dependencies_;
    std::shared_ptr<Rows> rows_;
    std::vector<UnitNotification> notifications_;
    // The switches' states as shown: a flip shows at once, a refusal puts it back.
    std::vector<bool> switches_;
    bool isAccessible_ = false;
};

} // namespace fleet
