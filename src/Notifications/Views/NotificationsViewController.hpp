#pragma once

#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Notifications/NotificationsModule.hpp"
#include "Notifications/Views/CopiedBanner.hpp"

#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAbstractButton;
class QLabel;

namespace fleet {

class Localization;
class NotificationTypesStripView;
class NotificationsListView;
class TextButton;

// What the screen's rows need of the app.
struct NotificationsViewDependencies {
    // The time text of a message.
    std::function<std::string(const XJNotification&)> formattedTime;
    // The address of a unit's icon (it carries the session id) and the loader of its image.
    std::function<std::optional<std::string>(const ItemImage&)> iconUrl;
    std::function<void(const std::string& url, std::function<void(QImage)> done)> iconLoader;
    // Whether the header offers the notification rules.
    bool showsNotificationSettings = false;
};

// The notifications tab: the header ("NOTIFICATIONS", the rules button when there is a rules
// screen, the trash button that starts edit mode and the cross that ends it), the strip of
// notification names, the table of messages, the "NO_NOTIFICATIONS" text of the empty state
// and the loading cover. In edit mode the strip is dimmed and locked, and a toolbar at the
// bottom of the tab offers "DELETE" and "SELECT_ALL" / "DESELECT_ALL"; Escape leaves it.
// A row's menu offers "COPY" and, outside edit mode, "DELETE"; a copy shows
// "VALUE_COPIED_TO_CLIPBOARD" for 2 s. Main queue only.
class NotificationsViewController final : public ViewController,
                                          public NotificationsViewInput,
                                          public HeaderViewDelegate,
                                          public ViewLoaderContainer {
public:
    NotificationsViewController(const Localization& texts, NotificationsViewDependencies dependencies);
    ~NotificationsViewController() override;

    std::shared_ptr<NotificationsViewOutput> output;

    // NotificationsViewInput
    void showLoading() override { ViewLoaderContainer::showLoading(); }
    void hideLoading() override { ViewLoaderContainer::hideLoading(); }
    void showEmptyState() override;
    void showContentState() override;
    void setShowsNotificationName(bool shows) override;
    void updateTypes(const std::vector<NotificationTypeInfo>& types) override;
    void clearNotifications() override;
    void updateNotifications(NotificationRows rows, std::vector<int> deleted, std::vector<int> inserted) override;
    void setEditing(bool editing) override;
    void refreshRowTexts() override;
    bool isOnScreen() const override;

    // HeaderViewDelegate
    void didPressNotificationSettingsButton(HeaderView&) override;
    void didPressTrashButton(HeaderView&) override;
    void didPressCrossButton(HeaderView&) override;

    void viewWillAppear() override;
    void cancelFromKeyboard() override;

    QPointer<HeaderView> headerView;
    QPointer<NotificationTypesStripView> collectionView;
    QPointer<NotificationsListView> tableView;
    QPointer<QLabel> noMessagesLabel;
    QPointer<QWidget> topCollectionSeparator;
    QPointer<QWidget> bottomCollectionSeparator;
    // The edit toolbar at the bottom of the tab, and its two buttons.
    QPointer<QWidget> toolbar;
    QPointer<TextButton> deleteButton;
    QPointer<TextButton> selectAllButton;
    const CopiedBanner& copiedBanner() const { return banner_; }

    // The toolbar's buttons.
    void handleDelete();
    void handleSelectAll();
    // Copies a row's text with the banner.
    void copy(const NotificationInfo& row);

protected:
    void viewDidLoad() override;

private:
    void showMenu(const NotificationInfo& row);

    const Localization& texts_;
    NotificationsViewDependencies dependencies_;
    CopiedBanner banner_;
    bool editing_ = false;
};

} // namespace fleet
