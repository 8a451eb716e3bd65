#pragma once

#include "Models/XJNotification.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fleet {

class DesktopNotifier;
class DispatchQueue;

// What shows the poll's new messages on the desktop.
struct PollMessageNotifierDependencies {
    std::shared_ptr<DispatchQueue> mainQueue;
    // The settings' "notifications" switch: the desktop shows notifications and the user wants them.
    std::function<bool()> isEnabled;
    // The signed-in user; 0 when nobody is.
    std::function<std::int64_t()> signedInUserId;
    // The user's ringtone among the sounds copied to the app's data folder; none without it.
    std::function<std::optional<std::filesystem::path>()> soundFile;
};

// Shows a message that a poll stored for the first time for the signed-in user as a desktop
// notification, at most three a poll (the newest), while the switch is on; a click on one
// brings it to the notifications tab. Messages loaded from the server never show. Nothing is
// saved again: the poll stored them already.
class PollMessageNotifier : public std::enable_shared_from_this<PollMessageNotifier> {
public:
    static constexpr std::size_t maxPerPoll = 3;

    explicit PollMessageNotifier(PollMessageNotifierDependencies dependencies);

    // Where they show, and what a click on one does; on the main queue. Without a notifier
    // nothing shows.
    void setDesktop(DesktopNotifier* notifier, std::function<void(const XJNotification&)> onActivate);
    // The messages one poll stored for the first time, on any thread; they show on the main queue.
    void didStore(std::vector<XJNotification> firstStored);

private:
    void show(std::vector<XJNotification> messages);

    const PollMessageNotifierDependencies dependencies_;
    DesktopNotifier* notifier_ = nullptr;
    std::function<void(const XJNotification&)> onActivate_;
};

} // namespace fleet
