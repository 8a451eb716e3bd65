#include "Storage/PushStorage.hpp"

#include "Storage/DataStorage.hpp"
#include "Storage/RecordKeys.hpp"
#include "Storage/RlmXJNotification.hpp"
#include "Storage/StoreSchema.hpp"

#include "StoreTestSupport.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace fleet {
namespace {

using test::execute;
using test::userVersion;

class PushStorageTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return folder.path() / PushStorage::storeFileName; }
    std::shared_ptr<PushStorage> storage() const
    {
        return std::make_shared<PushStorage>(PushStorage::makeConfiguration(folder.path()));
    }
    // A file as an app of `version` left it, with two user notification messages and two
    // received messages.
    void writeFile(int version) const
    {
        std::string sql =
            "CREATE TABLE \"RlmUserNotification\" (oid INTEGER PRIMARY KEY AUTOINCREMENT, pk UNIQUE, body TEXT NOT "
            "NULL);"
            "INSERT INTO \"RlmUserNotification\" (pk, body) VALUES"
            " ('a', '{\"id\":1,\"header\":\"2Speed\",\"time\":100,\"compoundKey\":\"a\"}'),"
            " ('b', '{\"id\":\"12\",\"header\":\"Speed\",\"time\":100,\"compoundKey\":\"b\"}');"
            "CREATE TABLE \"RlmXJNotification\" (oid INTEGER PRIMARY KEY AUTOINCREMENT, pk UNIQUE, body TEXT NOT NULL);"
            "INSERT INTO \"RlmXJNotification\" (pk, body) VALUES"
            " ('X', '{\"uniqueId\":\"X\",\"name\":\"n\",\"readed\":true}'),"
            " ('Y', '{\"uniqueId\":\"Y\",\"name\":\"n\",\"isRemoved\":true}');"
            "PRAGMA user_version = " +
            std::to_string(version) + ";";
        execute(file(), sql.c_str());
    }

    test::TemporaryFolder folder;
};

TEST_F(PushStorageTest, ItsFileIsKeptInTheDataFolderWithEveryClassAndTheMainStoresRules)
{
    auto configuration = PushStorage::makeConfiguration(folder.path());
    EXPECT_EQ(configuration.file, folder.path() / "NotificationsManager.realm");
    EXPECT_EQ(configuration.schemaVersion, 13);
    EXPECT_TRUE(configuration.keepsOlderVersions);
    EXPECT_EQ(configuration.schema.size(), storeSchema().size());
    EXPECT_EQ(configuration.resultQueue, DataStorage::resultThread());
    using Rule = bool (*)(std::int64_t, std::int64_t);
    ASSERT_TRUE(configuration.shouldCompactOnLaunch.target<Rule>());
    EXPECT_EQ(*configuration.shouldCompactOnLaunch.target<Rule>(), &DataStorage::shouldCompactOnLaunch);

    // Messages stay from one launch to the next.
    ASSERT_TRUE(storage()->openStore()->write([](Transaction& transaction) {
        transaction.add(RlmXJNotification::className, {{"uniqueId", "A"}, {"name", "kept"}});
    }));
    EXPECT_TRUE(storage()->openStore()->object(RlmXJNotification::className, "A"));
    EXPECT_EQ(userVersion(file()), 13);
}

TEST_F(PushStorageTest, AFileOfVersion1GetsCompoundKeysAndNoRemovedMessages)
{
    writeFile(1);
    auto store = storage()->openStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(userVersion(file()), 13);
    auto filled = store->object("RlmUserNotification", compoundKey(1, "2Speed", 100));
    ASSERT_TRUE(filled);
    EXPECT_EQ((*filled)["header"], "2Speed");
    // An id that is no integer keeps the key it had.
    EXPECT_TRUE(store->object("RlmUserNotification", "b"));
    auto messages = store->objects(RlmXJNotification::className, Query().sortedBy("uniqueId"));
    ASSERT_EQ(messages.size(), 2u);
    for (const auto& message : messages)
        EXPECT_EQ(message["isRemoved"], false) << message.props.dump();
    EXPECT_EQ(messages[0]["readed"], true);
}

TEST_F(PushStorageTest, AFileOfVersion7KeepsItsValues)
{
    writeFile(7);
    auto store = storage()->openStore();
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->object("RlmUserNotification", "a"));
    EXPECT_EQ(store->object(RlmXJNotification::className, "Y")->props["isRemoved"], true);
    EXPECT_EQ(userVersion(file()), 13);
}

TEST_F(PushStorageTest, AFileOfANewerVersionIsNotOpenedAndNotTouched)
{
    writeFile(14);
    auto before = std::filesystem::file_size(file());
    test::LogLines log;
    EXPECT_FALSE(storage()->openStore());
    EXPECT_EQ(log.count("error realm not found with error "), 1u);
    EXPECT_EQ(userVersion(file()), 14);
    EXPECT_EQ(std::filesystem::file_size(file()), before);
}

TEST_F(PushStorageTest, IoQueueTasksRunInOrderAndFindTheStoreGoneAfterwards)
{
    auto pushStorage = storage();
    test::Received<std::pair<int, bool>> ran;
    pushStorage->performOnIOQueue([&](std::shared_ptr<const PushStorage> self) { ran.add({1, self != nullptr}); });
    pushStorage->performOnIOQueue([&](std::shared_ptr<const PushStorage> self) { ran.add({2, self != nullptr}); });
    EXPECT_EQ(ran.waitFor(2), (std::vector<std::pair<int, bool>>{{1, true}, {2, true}}));

    pushStorage->performOnIOQueue(
        [&](std::shared_ptr<const PushStorage>) { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
    pushStorage->performOnIOQueue([&](std::shared_ptr<const PushStorage> self) { ran.add({3, self != nullptr}); });
    pushStorage.reset();
    EXPECT_EQ(ran.waitFor(3).back(), (std::pair<int, bool>{3, false}));
}

UserNotification message(std::int64_t id, std::string header, std::int64_t time, bool isRead = false,
                         std::int64_t itemId = 17)
{
    UserNotification notification;
    notification.id = id;
    notification.itemId = itemId;
    notification.sequenceNumber = std::to_string(id);
    notification.time = time;
    notification.description = R"({"body":")" + header + R"( text"})";
    notification.header = std::move(header);
    notification.source = "server";
    notification.isRead = isRead;
    return notification;
}

TEST_F(PushStorageTest, UserMessagesOfAnItemAreReplacedByTheSyncedListAndOthersStay)
{
    auto push = storage();
    EXPECT_EQ(push->userNotifications(17), std::vector<UserNotification>{});
    ASSERT_TRUE(push->syncUserNotifications({message(1, "Speed", 100), message(2, "Fuel", 200)}, 17));
    ASSERT_TRUE(push->syncUserNotifications({message(9, "Other user", 100, false, 18)}, 18));

    // One kept (now read), one gone, one new.
    ASSERT_TRUE(push->syncUserNotifications({message(2, "Fuel", 200, true), message(3, "Stop", 300)}, 17));
    auto stored = push->userNotifications(17);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, (std::vector<UserNotification>{message(2, "Fuel", 200), message(3, "Stop", 300)}));
    EXPECT_TRUE(stored->at(0).isRead);
    EXPECT_FALSE(stored->at(1).isRead);
    EXPECT_EQ(push->userNotifications(18), std::vector<UserNotification>{message(9, "Other user", 100, false, 18)});

    // Kept across launches: a new store over the same file reads the same messages.
    EXPECT_EQ(storage()->userNotifications(17), stored);
    ASSERT_TRUE(push->syncUserNotifications({}, 17));
    EXPECT_EQ(push->userNotifications(17), std::vector<UserNotification>{});
    EXPECT_EQ(push->userNotifications(18)->size(), 1u);
}

TEST_F(PushStorageTest, UserMessagesOfAStoreThatCannotBeOpenedAreNoneAndASyncFails)
{
    auto configuration = PushStorage::makeConfiguration(folder.path());
    configuration.file = folder.path() / "a folder";
    std::filesystem::create_directories(configuration.file);
    auto push = std::make_shared<PushStorage>(configuration);
    EXPECT_EQ(push->userNotifications(17), std::nullopt);
    EXPECT_FALSE(push->syncUserNotifications({message(1, "Speed", 100)}, 17));
}

} // namespace
} // namespace fleet

namespace fleet {
namespace {

// A message event of the poll, as "messages/load_interval" would list the message.
EventUpdate messageEvent(std::int64_t unitId, std::int64_t time, std::string text)
{
    const Json params = {{"uid", unitId}, {"tm", time}, {"nf", "Speeding"}, {"nid", 3}, {"text", std::move(text)}};
    return {unitId, EventUpdateType::message, Json{{"t", time}, {"f", 0x14}, {"tp", "evt"}, {"p", params.dump()}}};
}

} // namespace

TEST_F(PushStorageTest, PollMessagesAreStoredOnceKeepTheirReadFlagAndStayRemoved)
{
    auto push = storage();
    const PushRecordContext context{7, false, "https://fleet.example.org"};
    auto save = [&](std::vector<EventUpdate> events) {
        test::Received<bool> done;
        push->saveEventMessages(std::move(events), context, [&] { done.add(true); });
        ASSERT_EQ(done.waitFor(1).size(), 1u);
    };
    save({messageEvent(10, 100, "Speed 93 km/h"),
          messageEvent(11, 100, "Speed 95 km/h"),
          {12, EventUpdateType::update, Json{{"pos", Json::object()}}},
          {13, EventUpdateType::message, std::nullopt},
          {14, EventUpdateType::message, Json{{"f", 0x10}}}});
    auto stored = push->openStore()->objects(RlmXJNotification::className);
    ASSERT_EQ(stored.size(), 2u);

    // The user read the first and removed the second; the same messages come again.
    ASSERT_TRUE(push->openStore()->write([&](Transaction& transaction) {
        for (auto object : transaction.objects(RlmXJNotification::className)) {
            object.props[object.props["unitId"] == 10 ? "readed" : "isRemoved"] = true;
            transaction.update(object);
        }
    }));
    save({messageEvent(10, 100, "Speed 93 km/h"), messageEvent(11, 100, "Speed 95 km/h"),
          messageEvent(10, 200, "Speed 99 km/h")});
    stored = push->openStore()->objects(RlmXJNotification::className);
    ASSERT_EQ(stored.size(), 3u);
    for (const auto& object : stored) {
        const auto unitId = object["unitId"].get<std::int64_t>();
        const auto time = object["time"].get<std::int64_t>();
        EXPECT_EQ(object["userId"], 7);
        EXPECT_EQ(object["readed"].get<bool>(), unitId == 10 && time == 100) << unitId << " " << time;
        EXPECT_EQ(object["isRemoved"].get<bool>(), unitId == 11) << unitId;
    }
}

} // namespace fleet
