#pragma once

#include "Base/Json.hpp"
#include "Base/Result.hpp"
#include "Models/XJNotification.hpp"
#include "Network/Actions.hpp"
#include "Network/NetworkServiceError.hpp"
#include "Storage/RlmXJNotification.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fleet {

class ActionFactory;
class DispatchQueue;
class PushStorage;

// The messages that the account's notification rules raised on the server, loaded into the
// received-push store.

// A "messages/load_last" or "messages/load_interval" reply: the count of messages and the
// message objects (none for a count).
struct MessagesReply {
    std::int64_t count = 0;
    std::vector<Json> messages;
};
// {"count": integer, "messages": [object…]}; a server error is `errorInResponse`, any other
// shape `unexpectedNetworkResponse`.
Result<MessagesReply, NetworkServiceError> readMessagesReply(const Json& reply);

// What a load action completes with: the reply's count and the messages the store saved from it.
struct LoadedMessages {
    std::int64_t count = 0;
    std::vector<XJNotification> stored;
};
using LoadedMessagesCompletion = std::function<void(const Result<LoadedMessages, NetworkServiceError>&)>;

// The flags that select the messages of one rule, and the mask they are compared under.
std::uint64_t notificationMessageFlags(std::int64_t notificationId);
inline constexpr std::uint64_t notificationMessageFlagsMask = 0x7fffffff;

// Where a load action puts the messages it received, and for whom.
struct MessageSaving {
    std::shared_ptr<PushStorage> store;
    PushRecordContext context;
};

// "messages/load_interval" {"itemId", "timeFrom", "timeTo", "flags", "flagsMask", "loadCount"}
// and "messages/load_last" {"itemId", "lastTime", "lastCount", "flags", "flagsMask",
// "loadCount"}. Each reply's messages are saved in the store (on its input/output queue), and
// the completion runs there once they are; a failure completes on the transport's queue.
std::shared_ptr<NetworkRequestAction> makeLoadIntervalMessagesAction(const ActionFactory& factory, std::int64_t itemId,
                                                                     double timeFrom, double timeTo,
                                                                     std::uint64_t flags, std::uint64_t flagsMask,
                                                                     std::uint64_t loadCount, MessageSaving saving,
                                                                     LoadedMessagesCompletion completion);
std::shared_ptr<NetworkRequestAction> makeLoadLastMessagesAction(const ActionFactory& factory, std::int64_t itemId,
                                                                 double lastTime, std::int64_t lastCount,
                                                                 std::uint64_t flags, std::uint64_t flagsMask,
                                                                 std::uint64_t loadCount, MessageSaving saving,
                                                                 LoadedMessagesCompletion completion);

// Who a load is for.
struct MessageLoadTarget {
    // The signed-in user (whose load time and store records these are) and the account item
    // that holds the rules; 0 when nobody is signed in.
    std::int64_t userId = 0;
    std::int64_t accountId = 0;
    PushRecordContext context;
};

struct NotificationMessageLoaderDependencies {
    std::shared_ptr<const ActionFactory> actions;
    std::shared_ptr<PushStorage> store;
    // The ids of the rules of the account resource as the main store holds it, in their order;
    // none when the resource is not stored.
    std::function<std::optional<std::vector<std::int64_t>>(std::int64_t accountId)> accountNotificationIds;
    // The user's last successful load (Unix seconds) and its record.
    std::function<std::optional<double>(std::int64_t userId)> lastLoadTime;
    std::function<void(std::int64_t userId, double time)> setLastLoadTime;
    // Where the counts are gathered and a load ends (the notifications' work queue).
    std::shared_ptr<DispatchQueue> workQueue;
};

// Loads the messages of every rule of the account incrementally: the first time the last 200
// of each; after that it counts what each rule raised since the last load and fetches at most
// 200 of each. Only a load whose every call succeeded records its time (so a rule whose count
// or fetch failed is asked again from the same start next time) and trims the user's stored
// messages to the newest 200. May be called on any thread; loads may run side by side.
class NotificationMessageLoader : public std::enable_shared_from_this<NotificationMessageLoader> {
public:
    static constexpr std::int64_t messagesPerRule = 200;
    static constexpr std::size_t keptMessages = 200;

    explicit NotificationMessageLoader(NotificationMessageLoaderDependencies dependencies);

    // `completion` runs once: on the work queue, or at once on the calling thread when the
    // account's resource is not stored.
    void load(MessageLoadTarget target, std::int64_t prepareTime, std::function<void()> completion);

private:
    struct Load;
    void fetch(const std::shared_ptr<Load>& load);
    void finish(const std::shared_ptr<Load>& load);

    const NotificationMessageLoaderDependencies dependencies_;
};

} // namespace fleet
