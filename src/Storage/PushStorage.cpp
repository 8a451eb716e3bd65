#include "Storage/PushStorage.hpp"

#include "Storage/DataStorage.hpp"
#include "Storage/RecordKeys.hpp"
#include "Storage/RlmUserNotification.hpp"
#include "Storage/RlmXJNotification.hpp"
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
    if (oldVersion < 2) {
        for (auto message : transaction.objects("RlmUserNotification")) {
            auto id = json::read(message.props, "id", json::int64);
            auto header = json::read(message.props, "header", json::text);
            auto time = json::read(message.props, "time", json::int64);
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

PushStorage::PushStorage(StoreConfiguration configuration)
    : ioQueue_(std::make_shared<SerialQueue>(ioQueueLabel)), configuration_(std::move(configuration))
{
}

std::unique_ptr<Store> PushStorage::openStore() const
{
    return openStoreOrLog(configuration_);
}

std::optional<std::vector<UserNotification>> PushStorage::userNotifications(std::int64_t itemId) const
{
    auto store = openStore();
    if (!store)
        return std::nullopt;
    std::vector<UserNotification> notifications;
    for (const auto& object : store->objects(RlmUserNotification::className, Query().where("itemId", Compare::equal, itemId)))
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
            for (const auto& stored : transaction.objects(RlmUserNotification::className, Query().where("itemId", Compare::equal, itemId))) {
                const UserNotification value = RlmUserNotification::toNotification(stored.props);
                if (std::find(notifications.begin(), notifications.end(), value) == notifications.end())
                    transaction.remove(stored);
            }
            for (const auto& notification : notifications)
                insert(transaction, RlmUserNotification::init(notification));
        },
        false);
}

void PushStorage::saveEventMessages(std::vector<EventUpdate> events, PushRecordContext context, std::function<void()> completion)
{
    performOnIOQueue([events = std::move(events), context = std::move(context),
                      completion = std::move(completion)](std::shared_ptr<const PushStorage> self) {
        std::vector<Json> records;
        for (const auto& event : events)
            if (event.type == EventUpdateType::message && event.data)
                if (auto record = RlmXJNotification::fromMessage(*event.data, context))
                    records.push_back(std::move(*record));
        std::unique_ptr<Store> store = self && !records.empty() ? self->openStore() : nullptr;
        if (store) {
            store->write([&](Transaction& transaction) {
                for (auto& record : records) {
                    auto stored = transaction.object(RlmXJNotification::className, record["uniqueId"]);
                    if (stored && json::read(stored->props, "isRemoved", json::boolean).value_or(false))
                        continue;
                    if (stored)
                        record["readed"] = json::read(stored->props, "readed", json::boolean).value_or(false);
                    transaction.add(RlmXJNotification::className, std::move(record));
                }
            });
        }
        if (completion)
            completion();
    });
}

void PushStorage::performOnIOQueue(std::function<void(std::shared_ptr<const PushStorage>)> task) const
{
    ioQueue_->async([queue = ioQueue_, weak = weak_from_this(), task = std::move(task)] { task(weak.lock()); });
}

} // namespace fleet
