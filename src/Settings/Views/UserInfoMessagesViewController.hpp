#pragma once

#include "Commons/Views/ViewController.hpp"
#include "Settings/UserInfoMessages.hpp"

#include <QPointer>

#include <functional>
#include <memory>

class QLabel;

namespace fleet {

class HeaderView;
class Localization;
class TableView;

// The platform's messages to the user, newest first, each with its time and an unread dot;
// Enter or a click opens one. With a message it is the detail of that one, whose web links
// open in the browser. Escape or the back button goes back.
class UserInfoMessagesViewController final : public ViewController, public UserInfoMessagesViewInput {
public:
    static constexpr qreal rowHeight = 82;

    UserInfoMessagesViewController(const Localization& texts, bool isDetail);
    ~UserInfoMessagesViewController() override;

    void setOutput(std::shared_ptr<UserInfoMessagesPresenter> output) { output_ = std::move(output); }
    // How a link leaves the app; the desktop's browser by default. Only web links get here.
    std::function<void(const QString&)> openUrl;

    void setTitle(const std::string& title) override;
    void showMessages(const std::vector<UserNotificationViewModel>& rows) override;

    const std::vector<UserNotificationViewModel>& rows() const { return rows_; }
    TableView* tableView() const { return tableView_; }
    QLabel* detailLabel() const { return detailBody_; }
    void cancelFromKeyboard() override;

protected:
    void viewDidLoad() override;

private:
    class DataSource;

    const Localization& texts_;
    const bool isDetail_;
    std::shared_ptr<UserInfoMessagesPresenter> output_;
    std::shared_ptr<DataSource> source_;
    std::vector<UserNotificationViewModel> rows_;
    QPointer<HeaderView> header_;
    QPointer<TableView> tableView_;
    QPointer<QLabel> detailTitle_;
    QPointer<QLabel> detailDate_;
    QPointer<QLabel> detailBody_;
};

} // namespace fleet
