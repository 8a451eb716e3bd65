#pragma once

#include "Models/Item.hpp"
#include "Network/ActionFactory.hpp"
#include "Network/MessageApiResponse.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace fleet {

struct UnitDataMessagesDependencies {
    std::shared_ptr<const ActionFactory> actions;
    // The session's daylight-saving shift of the user's time zone.
    std::function<double(double unixTime)> dstOffset;
    // The device's offset from GMT in seconds, as read once when the process started.
    std::int64_t deviceOffset = 0;
};

// The message that stands for `time` among messages sorted by time: the one at that time,
// else the last one before it, else the first; none when there are none. A binary search: the
// playback asks at every tick of its clock, over a day of messages.
const MessageApiResponse* messageAt(const std::vector<MessageApiResponse>& sorted, double time);

// The positions of one unit over one span (a recording), loaded once and kept in time order,
// so the playback can ask where the unit was at any moment without asking the server.
//
// Threads: `loadMessages` from any thread, its completion on the performer's queue;
// `position` from any thread.
class UnitDataMessagesService : public std::enable_shared_from_this<UnitDataMessagesService> {
public:
    using Completion =
        std::function<void(const std::vector<MessageApiResponse>&, const std::optional<NetworkServiceError>&)>;

    static std::shared_ptr<UnitDataMessagesService> make(UnitDataMessagesDependencies dependencies, std::int64_t unitId,
                                                         double from, double to);

    // The server's time of a device time: t − (device offset + daylight-saving shift at t),
    // cut toward zero to whole seconds.
    std::int64_t serverTime(double time) const;
    // "messages/load_interval" of the span; the messages replace the kept ones, sorted by
    // time (none with an error).
    void loadMessages(Completion completion);
    // The position at `time`: the message at that time, else the last one before it, else
    // the first; none before a load brought messages.
    std::optional<Position> position(double time) const;

private:
    UnitDataMessagesService(UnitDataMessagesDependencies dependencies, std::int64_t unitId, double from, double to);

    const UnitDataMessagesDependencies dependencies_;
    const std::int64_t unitId_;
    const double from_;
    const double to_;
    mutable std::mutex mutex_;
    std::vector<MessageApiResponse> messages_;
};

} // namespace fleet
