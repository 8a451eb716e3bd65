#include "Storage/PushStorage.hpp"

#include "Models/MobileAppEntity.hpp"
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
        push->saveEventMessages(std::move(events), context, [&](auto) { done.add(true); });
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

// A stored message of a user, written as the store writes it.
XJNotification stored(std::int64_t userId, std::int64_t time, std::string text, std::string name = "Speeding",
                      bool readed = false)
{
    XJNotification notification;
    notification.userId = userId;
    notification.unitId = 10;
    notification.time = time;
    notification.text = std::move(text);
    notification.name = std::move(name);
    notification.readed = readed;
    notification.uniqueId = receivedMessageUniqueId(time, 10, notification.text, userId, notification.name);
    return notification;
}

class ReceivedMessagesTest : public PushStorageTest {
protected:
    void write(const std::vector<XJNotification>& notifications, bool removed = false)
    {
        ASSERT_TRUE(push->openStore()->write([&](Transaction& transaction) {
            for (const auto& notification : notifications) {
                Json record = RlmXJNotification::init(notification, context);
                record["isRemoved"] = removed;
                transaction.add(RlmXJNotification::className, std::move(record));
            }
        }));
    }
    // Every stored record as "user/time/text" plus "read" and "removed" marks, by user and time.
    std::vector<std::string> records() const
    {
        std::vector<std::string> lines;
        for (const auto& object : push->openStore()->objects(
                 RlmXJNotification::className, Query().sortedBy("userId").sortedBy("time").sortedBy("text")))
            lines.push_back(std::to_string(object["userId"].get<std::int64_t>()) + "/" +
                            std::to_string(object["time"].get<std::int64_t>()) + "/" +
                            object["text"].get<std::string>() + (object["readed"].get<bool>() ? " read" : "") +
                            (object["isRemoved"].get<bool>() ? " removed" : ""));
        return lines;
    }
    // A server message about unit 10, as the loads and the poll list it.
    static Json serverMessage(std::int64_t time, std::string text)
    {
        const Json params = {{"uid", 10}, {"tm", time}, {"nf", "Speeding"}, {"nid", 3}, {"text", std::move(text)}};
        return {{"t", time}, {"f", 0x14}, {"tp", "unm"}, {"p", params}};
    }
    std::vector<XJNotification> load(std::vector<Json> messages)
    {
        test::Received<std::vector<XJNotification>> done;
        push->saveLoadedMessages(std::move(messages), context, [&](auto stored) { done.add(std::move(stored)); });
        auto values = done.waitFor(1);
        return values.empty() ? std::vector<XJNotification>{} : values.front();
    }
    std::vector<XJNotification> poll(std::vector<Json> messages)
    {
        std::vector<EventUpdate> events;
        for (auto& message : messages)
            events.push_back({10, EventUpdateType::message, std::move(message)});
        test::Received<std::vector<XJNotification>> done;
        push->saveEventMessages(std::move(events), context, [&](auto first) { done.add(std::move(first)); });
        auto values = done.waitFor(1);
        return values.empty() ? std::vector<XJNotification>{} : values.front();
    }
    static std::vector<std::string> texts(const std::vector<XJNotification>& notifications)
    {
        std::vector<std::string> values;
        for (const auto& notification : notifications)
            values.push_back(notification.text);
        return values;
    }

    std::shared_ptr<PushStorage> push = storage();
    PushRecordContext context{7, false, "https://fleet.example.org"};
};

TEST_F(ReceivedMessagesTest, TrimmingDropsOnlyTheUsersOldestActiveMessages)
{
    std::vector<XJNotification> active;
    for (int i = 0; i < 250; ++i)
        active.push_back(stored(7, 1000 + i / 3, "m" + std::to_string(i))); // threes share a time
    write(active);
    write({stored(7, 1, "removed long ago")}, true);
    write({stored(8, 1, "another user's"), stored(8, 2, "another user's too")});
    auto atTime = [&](std::int64_t time) {
        return push->openStore()->objects(RlmXJNotification::className,
                                          Query().where("time", Compare::equal, time).sortedBy("uniqueId"));
    };
    const auto border = atTime(1016);

    ASSERT_TRUE(push->trimNotifications(7, 250, context));
    EXPECT_EQ(records().size(), 253u);
    ASSERT_TRUE(push->trimNotifications(7, 200, context));
    const auto kept =
        push->openStore()->objects(RlmXJNotification::className, PushStorage::notificationQuery(7, {}, context));
    ASSERT_EQ(kept.size(), 200u);
    // The 50 oldest went: 16 times of three, then two of the three at 1016 by id.
    EXPECT_TRUE(atTime(1015).empty());
    ASSERT_EQ(atTime(1016).size(), 1u);
    EXPECT_EQ(atTime(1016).front()["uniqueId"], border.back()["uniqueId"]);
    const auto lines = records();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "7/1/removed long ago removed"), 1);
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.rfind("8/", 0) == 0; }), 2);
}

TEST_F(ReceivedMessagesTest, ReadMarksStayWithTheSignedInUserAndTheServerInUse)
{
    write({stored(7, 1, "mine"), stored(7, 2, "mine, alarm", "Alarm"), stored(8, 3, "another user's")});
    ASSERT_TRUE(push->markAllRead(7, std::string("Alarm"), context));
    EXPECT_EQ(records(), (std::vector<std::string>{"7/1/mine", "7/2/mine, alarm read", "8/3/another user's"}));
    ASSERT_TRUE(push->markAllRead(7, std::nullopt, context));
    EXPECT_EQ(records(), (std::vector<std::string>{"7/1/mine read", "7/2/mine, alarm read", "8/3/another user's"}));

    // On-premise, the messages of another server of the same user stay unread too.
    PushRecordContext local{7, true, "https://fleet.example.org"};
    PushRecordContext other{7, true, "https://other.example.org"};
    auto here = stored(7, 5, "here");
    here.serverUrlHash = serverUrlHash(local.sdkUrl);
    auto there = stored(7, 6, "there");
    there.serverUrlHash = serverUrlHash(other.sdkUrl);
    context = local;
    write({here, there});
    ASSERT_TRUE(push->markAllRead(7, std::nullopt, local));
    const auto lines = records();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "7/5/here read"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "7/6/there"), 1);
}

TEST_F(ReceivedMessagesTest, EachWayInKeepsOrDropsTheReadMarkAsItShould)
{
    // A message the user read arrives again by each way: loads and the poll keep the mark
    // (a load used to make it unread again), a re-delivered push is unread again.
    EXPECT_EQ(texts(load({serverMessage(100, "loaded"), serverMessage(200, "polled")})),
              (std::vector<std::string>{"loaded", "polled"}));
    const Json push100 = {{"aps", {{"alert", {{"body", "pushed"}}}}},
                          {"p", {{"uid", 10}, {"tm", 300}, {"nf", "Speeding"}}},
                          {"cp", {{"ui", 7}}}};
    test::Received<bool> pushed;
    push->saveReceivedPush(push100, context, [&](auto) { pushed.add(true); });
    ASSERT_EQ(pushed.waitFor(1).size(), 1u);
    ASSERT_TRUE(push->markAllRead(7, std::nullopt, context));

    const auto reloaded = load({serverMessage(100, "loaded")});
    ASSERT_EQ(reloaded.size(), 1u);
    EXPECT_TRUE(reloaded.front().readed);
    EXPECT_TRUE(poll({serverMessage(200, "polled")}).empty()) << "a message stored before is not new";
    push->saveReceivedPush(push100, context, [&](auto) { pushed.add(true); });
    ASSERT_EQ(pushed.waitFor(2).size(), 2u);
    EXPECT_EQ(records(), (std::vector<std::string>{"7/100/loaded read", "7/200/polled read", "7/300/pushed"}));
}

TEST_F(ReceivedMessagesTest, RemovedMessagesNeverReturnAndOnlyNewPollMessagesAreReported)
{
    const auto loaded = load({serverMessage(100, "first"), Json{{"f", 0x10}}, serverMessage(200, "second")});
    EXPECT_EQ(texts(loaded), (std::vector<std::string>{"first", "second"}));
    test::Received<bool> removed;
    push->markRemoved({loaded.front(), stored(7, 999, "never stored")}, [&] { removed.add(true); });
    ASSERT_EQ(removed.waitFor(1).size(), 1u);

    EXPECT_EQ(texts(load({serverMessage(100, "first"), serverMessage(300, "third")})),
              (std::vector<std::string>{"third"}));
    EXPECT_EQ(texts(poll({serverMessage(100, "first"), serverMessage(200, "second"), serverMessage(400, "fourth")})),
              (std::vector<std::string>{"fourth"}));
    EXPECT_EQ(records(),
              (std::vector<std::string>{"7/100/first removed", "7/200/second", "7/300/third", "7/400/fourth"}));
}

} // namespace fleet
