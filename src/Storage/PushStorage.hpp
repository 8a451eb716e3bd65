#pragma once

#include "Models/UserNotification.hpp"
#include "Network/ItemUpdate.hpp"
#include "Platform/SerialQueue.hpp"
#include "Storage/ObjectStore.hpp"
#include "Storage/RlmXJNotification.hpp"
#include "Storage/StoreChanges.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fleet {

// The store of the notification messages that reached the user (received pushes, poll
// messages, messages loaded from the server) and of the user's notification messages per item.
// Unlike the main store it keeps its file across launches: a file of an older schema version
// is migrated, never deleted. Every operation opens its own store; only plain copies leave it.
class PushStorage : public std::enable_shared_from_this<PushStorage> {
public:
    static constexpr const char* storeFileName = "NotificationsManager.realm";
    static constexpr std::int64_t schemaVersion = 13;
    static constexpr const char* ioQueueLabel = "tolvar.notificationsStorage.io.queue";

    // The file in `folder`, every stored class, the main store's compaction rule, observations
    // on the main store's result thread, and `migrate` for files of older versions.
    static StoreConfiguration makeConfiguration(const std::filesystem::path& folder);
    // Brings the objects of a file of `oldVersion` up to date: below 2 the user notification
    // messages get their compound keys, up to 6 the received messages get `isRemoved` false.
    static void migrate(Transaction& transaction, std::int64_t oldVersion);

    // Reads and writes on `threads.io` and copies its log back on `threads.background`; on
    // threads of its own without them.
    explicit PushStorage(StoreConfiguration configuration, StoreThreads threads = {});

    const StoreConfiguration& configuration() const { return configuration_; }

    // Opens the store on the calling thread; logs the failure at error level and gives none.
    std::unique_ptr<Store> openStore() const;

    // The notification messages stored for an item (the user's messages), in stored order, on
    // the caller's thread; none when the store cannot be opened.
    std::optional<std::vector<UserNotification>> userNotifications(std::int64_t itemId) const;
    // Makes the stored messages of the item equal to the list, on the caller's thread, in one
    // write that notifies nobody: stored messages that equal none of the list are deleted, the
    // others and the new ones are written over whole. False when it was not committed.
    bool syncUserNotifications(const std::vector<UserNotification>& notifications, std::int64_t itemId);

    // Stores the message events of one poll as received messages, in one write on the
    // input/output queue: events of other kinds, and messages the user removed, are passed over;
    // a message stored before keeps its read flag. `completion`, when given, runs there after it
    // with the messages that were stored for the first time (none when nothing was committed).
    void saveEventMessages(std::vector<EventUpdate> events, PushRecordContext context,
                           std::function<void(std::vector<XJNotification> firstStored)> completion = {});
    // Stores the messages of a "messages/load_last" or "messages/load_interval" reply for the
    // signed-in user, in one write on the input/output queue, as the poll's are: messages that
    // do not read and those the user removed are passed over, and a message stored before keeps
    // its read flag. `completion` runs there, always, with the written messages in reply order
    // (none when nothing was committed).
    void saveLoadedMessages(std::vector<Json> messages, PushRecordContext context,
                            std::function<void(std::vector<XJNotification> stored)> completion);
    // Marks the stored twins of the messages removed, in one write on the input/output queue;
    // messages not stored are passed over. The records stay, so that the messages never return.
    void markRemoved(std::vector<XJNotification> notifications, std::function<void()> completion = {}) const;

    // Stores one received push message on the input/output queue: a record built from the
    // payload replaces a stored one with the same id, keeping only its removed mark (a
    // re-delivered push is unread again). `completion` runs there, once, with the stored
    // message; with none when the payload holds no message, the message was removed by the
    // user, or the store cannot be opened or written (then nothing is written).
    void saveReceivedPush(Json payload, PushRecordContext context,
                          std::function<void(std::optional<XJNotification>)> completion) const;

    // Marks the user's unread messages read (on-premise builds: of the server in use only),
    // those of the rule `name` only when one is given, in one write on the caller's thread.
    // False when it was not committed.
    bool markAllRead(std::int64_t userId, const std::optional<std::string>& name,
                     const PushRecordContext& context) const;
    // Deletes the user's oldest messages (by time, then id) beyond `keeping`, in one write on the
    // caller's thread; removed messages and other users' are neither counted nor deleted. False
    // when it was not committed.
    bool trimNotifications(std::int64_t userId, std::size_t keeping, const PushRecordContext& context) const;

    // The user's messages that are not removed (on-premise builds: of the server in use only),
    // only read or only unread ones when `readed` is given, sorted by time and then id.
    static Query notificationQuery(std::int64_t userId, std::optional<bool> readed, const PushRecordContext& context);

    // Observes `notificationQuery` on the store's result queue: `onChange` has the initial
    // list and then every new one there, until the token given to `tokenHandler` is released;
    // the token is empty, and nothing is observed, when the store cannot be opened.
    void observeNotifications(std::int64_t userId, std::optional<bool> readed, PushRecordContext context,
                              std::function<void(const QueryCollectionChange<XJNotification>&)> onChange,
                              std::function<void(ObservationToken)> tokenHandler) const;

    // Gives the user's stored messages of the unit its new name, on the input/output queue;
    // the completion (when given) runs there after the write.
    void updateUnitName(std::int64_t userId, std::int64_t unitId, std::string name,
                        std::function<void()> completion = {}) const;
    // Runs `task` on the input/output queue; the queue outlives the store, so `task` runs
    // also when the store is gone and finds `self` empty.
    void performOnIOQueue(std::function<void(std::shared_ptr<const PushStorage> self)> task) const;

private:
    std::shared_ptr<SerialQueue> ioQueue_;
    StoreConfiguration configuration_;
    StoreConnectionPool connections_;
};

} // namespace fleet
