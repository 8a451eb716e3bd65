#pragma once

#include "Notifications/NotificationsInteractor.hpp"
#include "Notifications/NotificationsModule.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fleet {

class AnalyticsProvider;
enum class AnalyticsPathEvent;
class DispatchQueue;

struct NotificationsPresenterDependencies {
    std::shared_ptr<NotificationsInteractorInput> interactor;
    std::shared_ptr<NotificationsRouterInput> router;
    std::shared_ptr<DispatchQueue> mainQueue;
    // May be empty.
    std::shared_ptr<AnalyticsProvider> analytics;
};

// The notifications tab's state: the strip of notification names and the one chosen, the rows
// of that name and the rows the table shows, edit mode with its time threshold, and the one
// table update in flight. It marks the chosen rows read as they are shown, opens a row's
// details and keeps the tab's unread dot. Its state belongs to the main queue: the
// interactor's calls hop there first, holding the presenter weakly.
class NotificationsPresenter final : public NotificationsViewOutput,
                                     public NotificationsInteractorOutput,
                                     public std::enable_shared_from_this<NotificationsPresenter> {
public:
    static std::shared_ptr<NotificationsPresenter> make(std::weak_ptr<NotificationsViewInput> view,
                                                        NotificationsPresenterDependencies dependencies);

    // NotificationsViewOutput
    void viewIsReady() override;
    void viewWillAppear() override;
    void didTapNotificationSettings() override;
    void didTapEdit() override;
    void didTapCancelEditing() override;
    void didSelectType(int index) override;
    void didSelect(const NotificationInfo& row) override;
    void didDelete(const NotificationInfo& row) override;
    void didDeleteSelected(std::vector<NotificationInfo> rows) override;
    void didFinishUpdating() override;

    // NotificationsInteractorOutput, from the interactor's work queue.
    void didLoadNotificationTypes(std::vector<NotificationTypeInfo> types) override;
    void didUpdateNotificationTypes(std::vector<NotificationTypeInfo> types) override;
    void dayDidChange() override;

    // What the main tabs use: the rule name of a message opened from the desktop (chosen at
    // once when the strip has it, else after the next strip), the unread dot and the state of
    // the first load.
    void setSelectedType(const std::string& name);
    void setUnreadIndicator(bool visible);
    bool isLoadedData() const { return isLoadedData_; }
    bool isLoadingData() const { return isLoadingData_; }
    // The rules screen went back to the list.
    void notificationSettingsDidClose();

    const std::vector<NotificationTypeInfo>& types() const { return types_; }
    const std::optional<std::string>& selectedType() const { return selectedType_; }
    const NotificationRows& notificationsInfo() const { return notificationsInfo_; }
    const NotificationRows& displayedInfo() const { return displayedInfo_; }
    bool isEditingMode() const { return isEditingMode_; }
    bool isUpdatingUI() const { return isUpdatingUI_; }

    // The rows that went (positions in `from`) and came (positions in `to`), by the messages'
    // ids; both empty when `from` is empty, and the table then reloads.
    static std::pair<std::vector<int>, std::vector<int>> rowChanges(const std::vector<NotificationInfo>& from,
                                                                    const std::vector<NotificationInfo>& to);

private:
    NotificationsPresenter(std::weak_ptr<NotificationsViewInput> view, NotificationsPresenterDependencies dependencies);

    // Runs `body` on the main queue while the presenter lives.
    void onMain(std::function<void(NotificationsPresenter&)> body);
    void applyFirstTypes(std::vector<NotificationTypeInfo> types);
    void applyTypes(std::vector<NotificationTypeInfo> types);
    void selectType(int index, bool logsFilter);
    void selectType(const std::string& name);
    void markTypeSelected(int index);
    void clearTypeUnread(int index);
    // Asks for the rows of the name (all with none); the answer replaces the rows, unless a
    // later request was made meanwhile.
    void requestRows(std::optional<std::string> name, std::function<void(NotificationsPresenter&)> then = {});
    NotificationRows notificationsToDisplay() const;
    void updateDisplayedNotifications();
    void log(AnalyticsPathEvent event) const;

    std::weak_ptr<NotificationsViewInput> view_;
    const NotificationsPresenterDependencies dependencies_;

    std::vector<NotificationTypeInfo> types_;
    std::optional<std::string> selectedType_;
    NotificationRows notificationsInfo_;
    NotificationRows displayedInfo_;
    bool isLoadedData_ = false;
    bool isLoadingData_ = false;
    bool isDisplayingSomethingOnTop_ = false;
    bool isEditingMode_ = false;
    std::optional<NotificationInfo> editModeThreshold_;
    bool isUpdatingUI_ = false;
    // Lists came while the list was hidden; their rows are asked for when it shows.
    bool rowsOutdated_ = false;
    std::uint64_t rowsRequest_ = 0;
};

} // namespace fleet
