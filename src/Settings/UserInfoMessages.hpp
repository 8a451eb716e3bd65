#pragma once

#include "Models/UserNotification.hpp"
#include "Platform/DateFormatting.hpp"
#include "Storage/UserObservation.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class DataStorage;
class DispatchQueue;
class Localization;
class PushStorage;

// One row of the received messages: the header, the body as plain text, the time and the dot.
struct UserNotificationViewModel {
    std::string title;
    std::string subtitle;
    std::string date;
    bool isRead = false;
    friend bool operator==(const UserNotificationViewModel&, const UserNotificationViewModel&) = default;
};

// Turns messages into rows: the time as "MMM d, HH:mm" in the user's time, with "TODAY" or
// "YESTERDAY" in place of the date; the body of the description's JSON with its mark-up
// stripped, empty for a description that is not JSON. Used from one thread at a time.
class UserNotificationFormatter {
public:
    // `stripHtml` gives the text of a piece of mark-up; the body is taken as it is without it.
    UserNotificationFormatter(const Localization& texts, std::function<std::string(const std::string&)> stripHtml);

    UserNotificationViewModel viewModel(const UserNotification& message, const NotificationClock& clock) const;
    std::string dateText(double unixTime, const NotificationClock& clock) const;

private:
    std::string today_;
    std::string yesterday_;
    DateFormatter format_;
    std::function<std::string(const std::string&)> stripHtml_;
};

// Newest first; messages of one time keep their order.
std::vector<UserNotification> newestFirst(std::vector<UserNotification> messages);

class UserInfoMessagesViewInput {
public:
    virtual ~UserInfoMessagesViewInput() = default;
    virtual void setTitle(const std::string& title) = 0;
    virtual void showMessages(const std::vector<UserNotificationViewModel>& rows) = 0;
};

class UserInfoMessagesRouterInput {
public:
    virtual ~UserInfoMessagesRouterInput() = default;
    // Back one screen, or with `toMainTabs` back to the tabs.
    virtual void close(bool toMainTabs) = 0;
    // A detail screen of one message.
    virtual void openMessage(const UserNotification& message) = 0;
};

class UserInfoMessagesInteractorOutput {
public:
    virtual ~UserInfoMessagesInteractorOutput() = default;
    // Newest first, on the main queue.
    virtual void didUpdateMessages(const std::vector<UserNotification>& messages) = 0;
};

// The signed-in user's messages from the store, followed while the list is open; opening one
// marks it read in both stores.
class UserInfoMessagesInteractor final : public UserObserver,
                                         public std::enable_shared_from_this<UserInfoMessagesInteractor> {
public:
    UserInfoMessagesInteractor(std::shared_ptr<DataStorage> storage, std::shared_ptr<PushStorage> pushStorage,
                               std::shared_ptr<DispatchQueue> mainQueue, std::int64_t userId);

    void setOutput(std::weak_ptr<UserInfoMessagesInteractorOutput> output) { output_ = std::move(output); }
    void observeUser();
    // Marks the message at the index of the last list read; none for an index outside it.
    // Main queue; the stores are written on their own queues.
    std::optional<UserNotification> markAsRead(std::size_t index);

    void userDidChange(const ItemChange<User>& change) override;

private:
    void deliver(std::vector<UserNotification> messages);

    std::shared_ptr<DataStorage> storage_;
    std::shared_ptr<PushStorage> pushStorage_;
    std::shared_ptr<DispatchQueue> mainQueue_;
    const std::int64_t userId_;
    std::weak_ptr<UserInfoMessagesInteractorOutput> output_;
    std::vector<UserNotification> messages_; // main queue
};

// The list of the messages, or with a message the detail of that one.
class UserInfoMessagesPresenter final : public UserInfoMessagesInteractorOutput,
                                        public std::enable_shared_from_this<UserInfoMessagesPresenter> {
public:
    UserInfoMessagesPresenter(const Localization& texts, std::shared_ptr<UserNotificationFormatter> formatter,
                              std::function<NotificationClock()> clock, std::optional<UserNotification> message);

    void setView(std::weak_ptr<UserInfoMessagesViewInput> view) { view_ = std::move(view); }
    void setInteractor(std::shared_ptr<UserInfoMessagesInteractor> interactor) { interactor_ = std::move(interactor); }
    void setRouter(std::shared_ptr<UserInfoMessagesRouterInput> router) { router_ = std::move(router); }

    void viewDidLoad();
    void didSelectRow(std::size_t index);
    void didPressBack();
    void didUpdateMessages(const std::vector<UserNotification>& messages) override;

    bool isDetail() const { return message_.has_value(); }

private:
    const Localization& texts_;
    std::shared_ptr<UserNotificationFormatter> formatter_;
    std::function<NotificationClock()> clock_;
    std::optional<UserNotification> message_;
    std::weak_ptr<UserInfoMessagesViewInput> view_;
    std::shared_ptr<UserInfoMessagesInteractor> interactor_;
    std::shared_ptr<UserInfoMessagesRouterInput> router_;
};

} // namespace fleet
