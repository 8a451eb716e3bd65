/*
 * Keeps received messages and per-item user notifications in a store file, opening a store for
 * each operation through openStore() with one shared configuration and connection pool. Some
 * operations run at once on the caller's thread and return their result; others are queued through
 * performOnIOQueue() and report by a completion on that queue. Messages from polls and server
 * replies go through saveMessages(), which looks up a stored twin by uniqueId before writing,
 * while a received push does its own lookup. markRemoved() only sets isRemoved, and
 * notificationQuery(), on which marking as read, trimming and observing rest, leaves such records
 * out.
 */
#include "Storage/PushStorage.hpp"

#include "Models/MobileAppEntity.hpp"
#include "Platform/AppPaths.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/RecordKeys.hpp"
#include "Storage/RlmUserNotification.hpp"
#include "Storage/RlmXJNotification.hpp"
#include "Storage/StoreFile.hpp"
#include "Storage/StoreSchema.hpp"

#include <algorithm>

namespace fleet {

StoreConfiguration PushStorage::makeConfiguration(const std::filesystem::path& folder)
{
    StoreConfiguration configuration;
    configuration.file = folder / storeFileName;
    configuration.schemaVersion = schemaVersion;
    configuration.schema = storeSchema();
    configuration.keepsOlderVersions = true;
    configuration.migration = migrate;
    configuration.shouldCompactOnLaunch = DataStorage::shouldCompactOnLaunch;
    configuration.resultQueue = DataStorage::resultThread();
    return configuration;
}

void PushStorage::migrate(Transaction& transaction, std::int64_t oldVersion)
{
    // The steps are cumulative and run from oldest to newest: a file of version 1 goes through
    // both, one of version 2 to 6 only through the second, and one of version 7 or later through
    // neither.
    if (oldVersion < 2) {
        for (auto message : transaction.objects("RlmUserNotification")) {
            auto id = json::read(message.props, "id", json::int64);
            auto header = json::read(message.props, "header", json::text);
            auto time = json::read(message.props, "time", json::int64);
            // The compound key is made of all three values, so an object lacking one of them is
            // left as it is, and the migration goes on with the next.
            if (!id || !header || !time)
                continue;
            message.props["compoundKey"] = compoundKey(*id, *header, *time);
            transaction.update(message);
        }
    }
    if (oldVersion <= 6) {
        for (auto notification : transaction.objects(RlmXJNotification::className)) {
            notification.props["isRemoved"] = false;
            transaction.update(notification);
        }
    }
}

PushStorage::PushStorage(StoreConfiguration configuration, StoreThreads threads)
    : ioQueue_(threads.io ? std::make_shared<SerialQueue>(ioQueueLabel, threads.io)
                          : std::make_shared<SerialQueue>(ioQueueLabel, SerialQueue::keepsItsThread)),
      configuration_(std::move(configuration))
{
    // A checkpoint queue already set in the configuration wins over the background thread. This
    // has to be settled here, before the first openStore() passes the configuration on.
    if (threads.background && !configuration_.checkpointQueue)
        configuration_.checkpointQueue = std::make_shared<SerialQueue>(StoreFile::checkpointQueueLabel, threads.background);
}

std::unique_ptr<Store> PushStorage::openStore() const
{
    // The single way to a store for all operations here, so that they use the same configuration
    // and pool. Callers must be ready for null.
    return openStoreOrLog(configuration_, &connections_);
}

std::optional<std::vector<UserNotification>> PushStorage::userNotifications(std::int64_t itemId) const
{
    auto store = openStore();
    // An empty optional means that the store could not be read, whereas an empty list means that
    // the item has no stored messages; callers can tell the two apart.
    if (!store)
        return std::nullopt;
    std::vector<UserNotification> notifications;
    for (const auto& object :
         store->objects(RlmUserNotification::className, Query().where("itemId", Compare::equal, itemId)))
        notifications.push_back(RlmUserNotification::toNotification(object.props));
    return notifications;
}

bool PushStorage::syncUserNotifications(const std::vector<UserNotification>& notifications, std::int64_t itemId)
{
    auto store = openStore();
    if (!store)
        return false;
    return store->write(
        [&](Transaction& transaction) {
            // With A and B stored and the list holding B and C, A is removed here, and B and C are
            // then written below. An empty list removes all the stored messages of the item. Both
            // steps share one transaction, so the item is never committed with only the deletions
            // done.
            for (const auto& stored :
                 transaction.objects(RlmUserNotification::className, Query().where("itemId", Compare::equal, itemId))) {
                const UserNotification value = RlmUserNotification::toNotification(stored.props);
                // The comparison is of whole values, not of keys: a stored message that differs
                // from its newer form in the list is deleted first, and the newer form is inserted
                // afterwards.
                if (std::find(notifications.begin(), notifications.end(), value) == notifications.end())
                    transaction.remove(stored);
            }
            for (const auto& notification : notifications)
                insert(transaction, RlmUserNotification::init(notification));
        },
        false);
}

namespace {

// A message written by `saveMessages`, and whether the store held it before.
struct SavedMessage {
    XJNotification notification;
    // Lets saveEventMessages() report only first arrivals, while saveLoadedMessages() ignores it
    // and reports all that were written.
    bool isNew = false;
};

// Writes the records of received messages in one write: a record whose stored twin the user
// removed is passed over, one stored before keeps the twin's read flag. Nothing when the store
// is gone, cannot be opened or the write was not committed.
std::vector<SavedMessage> saveMessages(const std::shared_ptr<const PushStorage>& self, std::vector<Json> records)
{
    std::vector<SavedMessage> saved;
    // The store is not opened for an empty list, so a poll without messages costs no file access.
    std::unique_ptr<Store> store = self && !records.empty() ? self->openStore() : nullptr;
    if (!store)
        return saved;
    const bool written = store->write([&](Transaction& transaction) {
        saved.clear();
        for (auto& record : records) {
            auto stored = transaction.object(RlmXJNotification::className, record["uniqueId"]);
            // Writing the record anew would bring back a message that the user removed, so the
            // stored mark decides. A twin without the flag counts as not removed.
            if (stored && json::read(stored->props, "isRemoved", json::boolean).value_or(false))
                continue;
            // The incoming record replaces the twin, so the read flag has to be carried over
            // before the add; otherwise a message read earlier would turn unread with each poll
            // that repeats it.
            if (stored)
                record["readed"] = json::read(stored->props, "readed", json::boolean).value_or(false);
            const Object object = transaction.add(RlmXJNotification::className, std::move(record));
            saved.push_back({RlmXJNotification::toNotification(object, nullptr), !stored});
        }
    });
    // The list was filled inside the transaction, before the outcome was known, so it is dropped
    // when the commit fails and callers never report messages that are not stored.
    if (!written)
        saved.clear();
    return saved;
}

} // namespace

void PushStorage::saveEventMessages(std::vector<EventUpdate> events, PushRecordContext context,
                                    std::function<void(std::vector<XJNotification>)> completion)
{
    performOnIOQueue([events = std::move(events), context = std::move(context),
                      completion = std::move(completion)](std::shared_ptr<const PushStorage> self) {
        std::vector<Json> records;
        for (const auto& event : events) {
            // An event of the message type may still come without data; it is dropped here, before
            // the data is dereferenced below.
            if (event.type != EventUpdateType::message || !event.data)
                continue;
            // The message's flags are moving state, read apart from the rest of its data.
            Json message = *event.data;
            if (event.moving.flags)
                message["f"] = *event.moving.flags;
            if (auto record = RlmXJNotification::fromMessage(message, context))
                records.push_back(std::move(*record));
        }
        // Of three messages, one new, one stored before and one removed by the user,
        // saveMessages() returns the first two, and only the new one is passed on.
        std::vector<XJNotification> firstStored;
        for (auto& message : saveMessages(self, std::move(records)))
            if (message.isNew)
                firstStored.push_back(std::move(message.notification));
        if (completion)
            completion(std::move(firstStored));
    });
}

void PushStorage::saveLoadedMessages(std::vector<Json> messages, PushRecordContext context,
                                     std::function<void(std::vector<XJNotification>)> completion)
{
    performOnIOQueue([messages = std::move(messages), context = std::move(context),
                      completion = std::move(completion)](std::shared_ptr<const PushStorage> self) {
        std::vector<Json> records;
        for (const auto& message : messages)
            if (auto record = RlmXJNotification::fromMessage(message, context))
                records.push_back(std::move(*record));
        // Unlike for a poll, messages stored before are passed on too, since the caller asked for
        // this range of messages and not just for news.
        std::vector<XJNotification> stored;
        for (auto& message : saveMessages(self, std::move(records)))
            stored.push_back(std::move(message.notification));
        if (completion)
            completion(std::move(stored));
    });
}

void PushStorage::markRemoved(std::vector<XJNotification> notifications, std::function<void()> completion) const
{
    performOnIOQueue([notifications = std::move(notifications),
                      completion = std::move(completion)](std::shared_ptr<const PushStorage> self) {
        std::unique_ptr<Store> store = self && !notifications.empty() ? self->openStore() : nullptr;
        if (store) {
            store->write([&](Transaction& transaction) {
                for (const auto& notification : notifications) {
                    auto stored = transaction.object(RlmXJNotification::className, notification.uniqueId);
                    // No record is created for an unknown message, so only messages already stored
                    // can carry the removed mark.
                    if (!stored)
                        continue;
                    stored->props["isRemoved"] = true;
                    transaction.update(*stored);
                }
            });
        }
        // Runs in every case, also when the store is gone, cannot be opened or the list was empty,
        // so it tells that the work is over and not that it succeeded.
        if (completion)
            completion();
    });
}

bool PushStorage::markAllRead(std::int64_t userId, const std::optional<std::string>& name,
                              const PushRecordContext& context) const
{
    auto store = openStore();
    if (!store)
        return false;
    // Asking for unread messages only keeps those already read from being written again.
    Query query = notificationQuery(userId, false, context);
    if (name)
        query.where("name", Compare::equal, *name);
    return store->write([&](Transaction& transaction) {
        for (auto& object : transaction.objects(RlmXJNotification::className, query)) {
            object.props["readed"] = true;
            transaction.update(object);
        }
    });
}

bool PushStorage::trimNotifications(std::int64_t userId, std::size_t keeping, const PushRecordContext& context) const
{
    auto store = openStore();
    if (!store)
        return false;
    return store->write([&](Transaction& transaction) {
        // No read state is given, so read and unread messages both count towards `keeping`. The
        // loop below relies on the query's order, which puts the oldest first.
        const auto objects = transaction.objects(RlmXJNotification::className, notificationQuery(userId, {}, context));
        // The sum is compared instead of subtracting from the size, which would wrap when fewer
        // messages are stored than kept. With 5 messages and keeping 3, indexes 0 and 1 are
        // deleted; with keeping 10, none is.
        for (std::size_t i = 0; i + keeping < objects.size(); ++i)
            transaction.remove(objects[i]);
    });
}

void PushStorage::saveReceivedPush(Json payload, PushRecordContext context,
                                   std::function<void(std::optional<XJNotification>)> completion) const
{
    performOnIOQueue([payload = std::move(payload), context = std::move(context),
                      completion = std::move(completion)](std::shared_ptr<const PushStorage> self) {
        std::optional<XJNotification> stored;
        auto record = RlmXJNotification::fromPushPayload(payload, context);
        std::unique_ptr<Store> store = self && record ? self->openStore() : nullptr;
        if (store) {
            bool removed = false;
            const bool written = store->write([&](Transaction& transaction) {
                // The removed mark is the one thing taken from the twin. A removed message is
                // still written over, with its mark carried on, so that it stays hidden; only the
                // completion then gets no message.
                if (auto twin = transaction.object(RlmXJNotification::className, (*record)["uniqueId"]))
                    removed = json::read(twin->props, "isRemoved", json::boolean).value_or(false);
                (*record)["isRemoved"] = removed;
                // Passed without a move, because the record's uniqueId is needed again after the
                // write to read the stored object back.
                transaction.add(RlmXJNotification::className, *record);
            });
            if (written && !removed)
                if (auto object = store->object(RlmXJNotification::className, (*record)["uniqueId"]))
                    stored = RlmXJNotification::toNotification(*object, store.get());
        }
        if (completion)
            completion(std::move(stored));
    });
}

Query PushStorage::notificationQuery(std::int64_t userId, std::optional<bool> readed, const PushRecordContext& context)
{
    Query query;
    query.where("isRemoved", Compare::equal, false).where("userId", Compare::equal, userId);
    // The server condition applies to local contexts only; in others the user id alone separates
    // the messages.
    if (context.isLocal)
        query.where("serverUrlHash", Compare::equal, serverUrlHash(context.sdkUrl));
    if (readed)
        query.where("readed", Compare::equal, *readed);
    // The id breaks ties between messages of the same time, which gives a fixed order.
    // trimNotifications() depends on it to choose what to delete.
    query.sortedBy("time").sortedBy("uniqueId");
    return query;
}

void PushStorage::observeNotifications(std::int64_t userId, std::optional<bool> readed, PushRecordContext context,
                                       std::function<void(const QueryCollectionChange<XJNotification>&)> onChange,
                                       std::function<void(ObservationToken)> tokenHandler) const
{
    // Only a weak reference is captured, so a pending request does not keep the storage alive. If
    // it is gone when the task runs, the case is handled like a store that cannot be opened.
    configuration_.resultQueue->async([weak = weak_from_this(), userId, readed, context = std::move(context),
                                       onChange = std::move(onChange), tokenHandler = std::move(tokenHandler)] {
        auto self = weak.lock();
        std::unique_ptr<Store> store = self ? self->openStore() : nullptr;
        if (!store) {
            // The handler is called on this path too, so a caller waiting for its token always
            // gets an answer.
            tokenHandler({});
            return;
        }
        auto token =
            store->observe(RlmXJNotification::className, notificationQuery(userId, readed, context),
                           [onChange](const CollectionChange& change) {
                               QueryCollectionChange<XJNotification> converted;
                               // The cast carries the number over, so the two Kind enumerations
                               // must keep the same values in the same order.
                               converted.kind = static_cast<QueryCollectionChange<XJNotification>::Kind>(change.kind);
                               converted.deletions = change.deletions;
                               converted.insertions = change.insertions;
                               converted.modifications = change.modifications;
                               converted.error = change.error;
                               // Unit names come from the record itself: the units live in the main store.
                               converted.values.reserve(change.objects.size());
                               // One value is made per object, in the same order, which keeps the
                               // index lists copied above valid for `values`.
                               for (const auto& object : change.objects)
                                   converted.values.push_back(RlmXJNotification::toNotification(object, nullptr));
                               onChange(converted);
                           });
        tokenHandler(std::move(token));
    });
}

void PushStorage::updateUnitName(std::int64_t userId, std::int64_t unitId, std::string name,
                                 std::function<void()> completion) const
{
    performOnIOQueue([userId, unitId, name = std::move(name),
                      completion = std::move(completion)](std::shared_ptr<const PushStorage> self) {
        std::unique_ptr<Store> store = self ? self->openStore() : nullptr;
        if (store) {
            store->write([&](Transaction& transaction) {
                Query query;
                // Unlike notificationQuery(), this sets no condition on isRemoved, read state or
                // server, so messages hidden from the user are renamed as well.
                query.where("userId", Compare::equal, userId).where("unitId", Compare::equal, unitId);
                for (auto& object : transaction.objects(RlmXJNotification::className, query)) {
                    object.props["unitName"] = name;
                    transaction.update(object);
                }
            });
        }
        if (completion)
            completion();
    });
}

void PushStorage::performOnIOQueue(std::function<void(std::shared_ptr<const PushStorage>)> task) const
{
    // The task holds the queue itself, so the queue lives on until the task has run even if the
    // storage is destroyed meanwhile. The weak reference is locked when the task starts, not when
    // it is queued, and then keeps the storage alive while the task uses it. The storage must be
    // owned by a shared_ptr: otherwise the lock gives nothing, and the queued operations skip
    // their store work.
    ioQueue_->async([queue = ioQueue_, weak = weak_from_this(), task = std::move(task)] { task(weak.lock()); });
}

} // namespace fleet
