/*
 * Takes the messages one poll stored for the first time, hops from the calling thread to the main
 * queue and there turns the newest of the signed-in user's into desktop notifications. The switch,
 * the user and the sound are read when the messages show, not when they were stored. The queued
 * work and the click handlers hold weak references, so they do nothing once the notifier is gone.
 */
#include "App/PollMessageNotifier.hpp"

#include "Platform/DispatchQueue.hpp"
#include "Platform/PushSource.hpp"

#include <algorithm>

namespace fleet {

PollMessageNotifier::PollMessageNotifier(PollMessageNotifierDependencies dependencies)
    : dependencies_(std::move(dependencies))
{
}

void PollMessageNotifier::setDesktop(DesktopNotifier* notifier, std::function<void(const XJNotification&)> onActivate)
{
    notifier_ = notifier;
    onActivate_ = std::move(onActivate);
}

void PollMessageNotifier::didStore(std::vector<XJNotification> firstStored)
{
    if (firstStored.empty())
        return;
    dependencies_.mainQueue->async([weak = weak_from_this(), messages = std::move(firstStored)]() mutable {
        if (auto self = weak.lock())
            self->show(std::move(messages));
    });
}

void PollMessageNotifier::show(std::vector<XJNotification> messages)
{
    if (!notifier_ || !dependencies_.isEnabled())
        return;
    // A message stored for a user who has signed out since stays in the store only.
    const auto userId = dependencies_.signedInUserId();
    std::erase_if(messages, [userId](const XJNotification& message) { return message.userId != userId; });
    // Newest first, equal times in their given order: of times 10, 40, 20, 30 the cut keeps 40,
    // 30, 20.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const XJNotification& a, const XJNotification& b) { return a.time > b.time; });
    if (messages.size() > maxPerPoll)
        messages.resize(maxPerPoll);
    const auto sound = dependencies_.soundFile ? dependencies_.soundFile() : std::nullopt;
    for (auto& message : messages) {
        // The texts are copied first: the click handler moves the message away within the call
        // below.
        const std::string title = message.name;
        const std::string body = message.text;
        notifier_->show(
            title, body,
            [weak = weak_from_this(), message = std::move(message)] {
                auto self = weak.lock();
                if (self && self->onActivate_)
                    self->onActivate_(message);
            },
            sound);
    }
}

} // namespace fleet
