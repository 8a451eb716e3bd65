#pragma once

#include "Notifications/NotificationInfo.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

// The rows of the notifications list, newest first. Shared and never changed once made, so
// that the presenter's lists and the table's model hold one copy between them.
using NotificationRows = std::shared_ptr<const std::vector<NotificationInfo>>;

// Presenter to the notifications tab's screen. Main queue only.
class NotificationsViewInput {
public:
    virtual ~NotificationsViewInput() = default;
    virtual void showLoading() = 0;
    virtual void hideLoading() = 0;
    // Only the "NO_NOTIFICATIONS" text; the strip and the table are hidden.
    virtual void showEmptyState() = 0;
    virtual void showContentState() = 0;
    // Rows show their notification's name above the text.
    virtual void setShowsNotificationName(bool shows) = 0;
    virtual void updateTypes(const std::vector<NotificationTypeInfo>& types) = 0;
    // Empties the table; the presenter hears `didFinishUpdating` once it is done.
    virtual void clearNotifications() = 0;
    // The new rows, with the positions of the rows that went (in the rows before, ascending)
    // and of those that came (in the new rows, ascending); both empty: the whole table anew.
    // The presenter hears `didFinishUpdating` once it is done.
    virtual void updateNotifications(NotificationRows rows, std::vector<int> deleted, std::vector<int> inserted) = 0;
    virtual void setEditing(bool editing) = 0;
    // The rows' texts again, as they read now (the day changed: "TODAY" is "YESTERDAY").
    virtual void refreshRowTexts() = 0;
    virtual bool isOnScreen() const = 0;
};

// The screen to its presenter. Main queue only.
class NotificationsViewOutput {
public:
    virtual ~NotificationsViewOutput() = default;
    virtual void viewIsReady() = 0;
    virtual void viewWillAppear() = 0;
    virtual void didTapNotificationSettings() = 0;
    virtual void didTapEdit() = 0;
    virtual void didTapCancelEditing() = 0;
    virtual void didSelectType(int index) = 0;
    // A row chosen outside edit mode.
    virtual void didSelect(const NotificationInfo& row) = 0;
    // One row deleted at once (the Delete key, the row's "DELETE").
    virtual void didDelete(const NotificationInfo& row) = 0;
    // The edit toolbar's delete with the rows selected; the screen has left its edit state.
    virtual void didDeleteSelected(std::vector<NotificationInfo> rows) = 0;
    virtual void didFinishUpdating() = 0;
};

// Where the notifications list leads. Main queue only.
class NotificationsRouterInput {
public:
    virtual ~NotificationsRouterInput() = default;
    // The message's details over the list; details already on top are replaced.
    virtual void openNotificationDetails(const XJNotification& notification) = 0;
    // The notification rules; only while `canOpenNotificationSettings`.
    virtual bool canOpenNotificationSettings() const = 0;
    virtual void openNotificationSettings() = 0;
    // The unread dot of the notifications tab's button.
    virtual void setUnreadIndicator(bool visible) = 0;
};

} // namespace fleet
