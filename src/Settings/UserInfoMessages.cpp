/*
 * Shows a user's messages newest first, or a single given message, and marks one as read when its
 * row is chosen. The interactor observes the stored user, sorts the messages and hands them over
 * on the main queue; the presenter has the formatter turn them into rows for the view. A chosen
 * row goes the other way: the interactor marks it, refreshes the list, queues the storing and
 * returns the message for the router to open.
 */
#include "UserInfoMessages.hpp"

#include "Platform/DispatchQueue.hpp"
#include "Platform/Localization.hpp"
#include "Platform/TextHelpers.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/PushStorage.hpp"

#include <algorithm>

namespace fleet {

UserNotificationFormatter::UserNotificationFormatter(const Localization& texts,
                                                     std::function<std::string(const std::string&)> stripHtml)
    : today_(texts.text("TODAY")), yesterday_(texts.text("YESTERDAY")), format_("MMM d, HH:mm", texts.languageCode()),
      stripHtml_(std::move(stripHtml))
{
}

// Both the message's time and the server's present time are shifted by the same clock, so the day
// comparison follows the user's calendar day.
std::string UserNotificationFormatter::dateText(double unixTime, const NotificationClock& clock) const
{
    // Shifted once, by the user's zone and its daylight saving, and written at GMT+0.
    const double shown = clock.shifted(unixTime);
    std::string text = format_.string(shown);
    const double now = clock.shifted(clock.serverTime);
    const std::string* word = nullptr;
    if (isSameDay(shown, now))
        word = &today_;
    else if (isSameDay(shown, now - 86'400))
        word = &yesterday_;
    if (word) {
        // Only the part before the first comma gives way to the word: "Mar 5, 14:30" becomes the
        // word for today followed by ", 14:30". A text without a comma stays as it is.
        const auto comma = text.find(',');
        if (comma != std::string::npos)
            text = *word + text.substr(comma);
    }
    return text;
}

UserNotificationViewModel UserNotificationFormatter::viewModel(const UserNotification& message,
                                                               const NotificationClock& clock) const
{
    UserNotificationViewModel row;
    row.title = message.header;
    // A description that does not parse as a JSON dictionary leaves the subtitle empty, as does
    // one without a text "body".
    if (auto object = jsonDictionary(message.description)) {
        const auto body = json::read(*object, "body", json::text).value_or("");
        row.subtitle = stripHtml_ && !body.empty() ? stripHtml_(body) : body;
    }
    row.date = dateText(static_cast<double>(message.time), clock);
    row.isRead = message.isRead;
    return row;
}

std::vector<UserNotification> newestFirst(std::vector<UserNotification> messages)
{
    // The stable sort keeps messages of equal time in their incoming order, so rows do not swap
    // places between updates.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const UserNotification& a, const UserNotification& b) { return a.time > b.time; });
    return messages;
}

UserInfoMessagesInteractor::UserInfoMessagesInteractor(std::shared_ptr<DataStorage> storage,
                                                       std::shared_ptr<PushStorage> pushStorage,
                                                       std::shared_ptr<DispatchQueue> mainQueue, std::int64_t userId)
    : storage_(std::move(storage)), pushStorage_(std::move(pushStorage)), mainQueue_(std::move(mainQueue)),
      userId_(userId)
{
}

void UserInfoMessagesInteractor::observeUser()
{
    // The observer is passed as a shared pointer to this object, so the interactor must already be
    // owned by a `shared_ptr` when this is called.
    if (storage_)
        observeOnDataStorageThread(*storage_, userId_, {User::Observed::customProps, User::Observed::usnf},
                                   std::static_pointer_cast<UserObserver>(shared_from_this()));
}

void UserInfoMessagesInteractor::userDidChange(const ItemChange<User>& change)
{
    // Only the first value and later changes carry a list to show; other kinds, or a change
    // without a value, leave the shown messages alone.
    if ((change.kind != ItemChange<User>::Kind::initial && change.kind != ItemChange<User>::Kind::change) ||
        !change.value)
        return;
    auto sorted = newestFirst(change.value->userNotifications);
    if (!mainQueue_)
        return;
    // Sorting is done before the hop, and `messages_` is replaced only in `deliver` on the main
    // queue. The weak reference lets the screen go away while an update is pending.
    mainQueue_->async([weak = weak_from_this(), sorted = std::move(sorted)]() mutable {
        if (auto self = weak.lock())
            self->deliver(std::move(sorted));
    });
}

void UserInfoMessagesInteractor::deliver(std::vector<UserNotification> messages)
{
    messages_ = std::move(messages);
    if (auto output = output_.lock())
        output->didUpdateMessages(messages_);
}

std::optional<UserNotification> UserInfoMessagesInteractor::markAsRead(std::size_t index)
{
    // The index refers to the sorted list last delivered, so a row from a longer, older list may
    // fall outside it.
    if (index >= messages_.size())
        return std::nullopt;
    // The held copy changes first, so the view shows the message as read without waiting for the
    // store.
    messages_[index].isRead = true;
    const auto marked = messages_[index];
    if (auto output = output_.lock())
        output->didUpdateMessages(messages_);
    // The task takes copies, because `messages_` may be replaced before it runs. The push storage
    // gets the whole list, the data storage only the marked message.
    if (storage_)
        storage_->performOnIOQueue([push = pushStorage_, storage = std::weak_ptr<DataStorage>(storage_),
                                    all = messages_, marked, userId = userId_](auto) {
            if (push)
                push->syncUserNotifications(all, userId);
            if (auto held = storage.lock())
                held->addUserNotification(marked);
        });
    return marked;
}

UserInfoMessagesPresenter::UserInfoMessagesPresenter(const Localization& texts,
                                                     std::shared_ptr<UserNotificationFormatter> formatter,
                                                     std::function<NotificationClock()> clock,
                                                     std::optional<UserNotification> message)
    : texts_(texts), formatter_(std::move(formatter)), clock_(std::move(clock)), message_(std::move(message))
{
}

void UserInfoMessagesPresenter::viewDidLoad()
{
    auto view = view_.lock();
    // With a given message the screen shows just that one and never starts observing.
    if (message_) {
        if (view) {
            view->setTitle(message_->header);
            view->showMessages({formatter_->viewModel(*message_, clock_ ? clock_() : NotificationClock{})});
        }
        return;
    }
    if (view)
        view->setTitle(texts_.text("MESSAGES"));
    if (interactor_)
        interactor_->observeUser();
}

void UserInfoMessagesPresenter::didSelectRow(std::size_t index)
{
    // In the single-message form there is no list behind the row, so choosing it does nothing.
    if (message_ || !interactor_)
        return;
    // By the time the router opens the message, the list has already been redrawn with it marked
    // as read.
    if (auto marked = interactor_->markAsRead(index); marked && router_)
        router_->openMessage(*marked);
}

void UserInfoMessagesPresenter::didPressBack()
{
    if (router_)
        router_->close(false);
}

void UserInfoMessagesPresenter::didUpdateMessages(const std::vector<UserNotification>& messages)
{
    if (message_)
        return;
    // An empty list closes the screen with true, whereas the back button passes false.
    if (messages.empty()) {
        if (router_)
            router_->close(true);
        return;
    }
    // Read once for the whole list, so every row is compared with the same present time, even
    // around midnight.
    const auto clock = clock_ ? clock_() : NotificationClock{};
    std::vector<UserNotificationViewModel> rows;
    rows.reserve(messages.size());
    for (const auto& message : messages)
        rows.push_back(formatter_->viewModel(message, clock));
    if (auto view = view_.lock())
        view->showMessages(rows);
}

} // namespace fleet
