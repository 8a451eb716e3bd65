// The notifications list's interactor over a real received-push store file; the units and the
// announcements are stand-ins the cases drive, and the account's resource is not stored, so
// no load goes out (the loads are the subject of NotificationLoadingTests).
#include "Notifications/NotificationsInteractor.hpp"

#include "Notifications/NotificationMessageLoading.hpp"
#include "Platform/SerialQueue.hpp"
#include "Storage/PushStorage.hpp"
#include "Storage/RecordKeys.hpp"
#include "Storage/StoreTestSupport.hpp"

#include <gtest/gtest.h>

#include <atomic>

namespace fleet {
namespace {

// Answers a refresh at once on the caller's thread from a map that the cases edit, so no case has
// to wait for units.
class FixedUnits final : public NotificationUnitsSource {
public:
    void refresh(std::function<void(std::shared_ptr<const NotificationUnitMap>)> completion) override
    {
        ++refreshes;
        // The completion runs with the mutex held, and std::mutex is not recursive: a completion
        // must not call back into this object on the same thread.
        std::lock_guard lock(mutex);
        completion(std::make_shared<const NotificationUnitMap>(units));
    }
    ObservationToken observe(std::function<void(std::shared_ptr<const NotificationUnitMap>)> onChange) override
    {
        std::lock_guard lock(mutex);
        // One handler is kept, and a second observe replaces the first. The returned token is
        // empty, so dropping it does not detach the handler.
        changed = std::move(onChange);
        return {};
    }
    void rename(std::int64_t id, std::string name)
    {
        // The handler and a copy of the map are taken under the lock but used after it is
        // released, so the handler may itself refresh. A case must have let the interactor observe
        // first, since calling an empty std::function throws.
        std::function<void(std::shared_ptr<const NotificationUnitMap>)> handler;
        NotificationUnitMap copy;
        {
            std::lock_guard lock(mutex);
            // An id that is not in the map yet gets a new entry with this name.
            units[id].name = std::move(name);
            copy = units;
            handler = changed;
        }
        handler(std::make_shared<const NotificationUnitMap>(std::move(copy)));
    }

    std::mutex mutex;
    NotificationUnitMap units;
    std::function<void(std::shared_ptr<const NotificationUnitMap>)> changed;
    // Atomic because the count may go up on another thread than the one where the case reads it.
    std::atomic<int> refreshes = 0;
};

// What the presenter hears: "load"/"update" with the strip ("*" marks unread, "ALL:" the entry
// for all), and "day".
class RecordingOutput final : public NotificationsInteractorOutput {
public:
    void didLoadNotificationTypes(std::vector<NotificationTypeInfo> types) override { add("load", types); }
    void didUpdateNotificationTypes(std::vector<NotificationTypeInfo> types) override { add("update", types); }
    void dayDidChange() override { heard.add("day"); }
    // Flattens a strip to one line that a case can compare whole: an unread entry for all, an
    // unread "Alarm 10" and a read "Speeding" become "update ALL:All* Alarm 10* Speeding". An
    // empty strip leaves the bare kind.
    void add(const std::string& kind, const std::vector<NotificationTypeInfo>& types)
    {
        std::string line = kind;
        for (const auto& type : types)
            line += std::string(" ") + (type.isAll ? "ALL:" : "") + type.name + (type.hasUnread ? "*" : "");
        heard.add(line);
    }
    test::Received<std::string> heard;
};

XJNotification message(std::int64_t userId, std::int64_t unitId, std::int64_t time, std::string name,
                       std::optional<std::string> unitName = std::nullopt)
{
    XJNotification notification;
    notification.userId = userId;
    notification.unitId = unitId;
    notification.time = time;
    notification.name = std::move(name);
    notification.text = "about " + std::to_string(unitId);
    notification.unitName = std::move(unitName);
    notification.params = R"({"lon": 30.5, "lat": 50.4})";
    // Comes last, as the id is built from the fields set above. The name is read back from the
    // notification because the parameter has already been moved from.
    notification.uniqueId = receivedMessageUniqueId(time, unitId, notification.text, userId, notification.name);
    return notification;
}

class NotificationsInteractorTest : public ::testing::Test {
protected:
    NotificationsInteractorTest()
    {
        // Unit 10 has an image and unit 11 none, which is what " icon" in the described rows tells
        // apart. Any other id, such as 99, is an unknown unit.
        units->units = {{10, {"Truck 10", ItemImage{"/avl_item_image/10/64/truck.png", 1}}}, {11, {"Truck 11", {}}}};
        NotificationsInteractorDependencies dependencies;
        dependencies.store = store;
        dependencies.units = units;
        dependencies.loader = std::make_shared<NotificationMessageLoader>(NotificationMessageLoaderDependencies{
            nullptr, store, [](std::int64_t) { return std::nullopt; }, [](std::int64_t) { return std::nullopt; },
            [](std::int64_t, double) {}, work});
        // The user is read anew at each call, so a case switches accounts by setting it and then
        // calling didLogin.
        dependencies.session = [this] {
            const std::int64_t id = user;
            return NotificationsSession{id, 1000, {id, false, "https://fleet.example.org"}};
        };
        dependencies.serverTime = [this] { return serverTime.load(); };
        // The offset grows by an hour at 1,000,000: 999,999 becomes 1,010,799 and 1,000,000
        // becomes 1,014,400.
        dependencies.localTime = [](double time) { return time + 3 * 3600 + (time >= 1000000 ? 3600 : 0); };
        // The slot is kept instead of being tied to a real sign-in, so that a case decides when
        // one happens. The server time's slot below works the same way.
        dependencies.observeLogin = [this](std::function<void()> slot) {
            didLogin = std::move(slot);
            return ObservationToken();
        };
        dependencies.observeServerTime = [this](std::function<void()> slot) {
            didUpdateServerTime = std::move(slot);
            return ObservationToken();
        };
        dependencies.allTitle = "All";
        dependencies.workQueue = work;
        interactor = NotificationsInteractor::make(std::move(dependencies));
        interactor->setOutput(output);
    }

    // Adds all rows in one transaction. The context names user 7 even for rows of user 8; the
    // cases count on a row belonging to the userId of its notification. A failed ASSERT_TRUE
    // leaves this helper, not the case that called it.
    void write(const std::vector<XJNotification>& notifications)
    {
        const PushRecordContext context{7, false, {}};
        ASSERT_TRUE(store->openStore()->write([&](Transaction& transaction) {
            for (const auto& notification : notifications)
                transaction.add(RlmXJNotification::className, RlmXJNotification::init(notification, context));
        }));
    }
    // Turns the interactor's callback into a return value by waiting for one answer. If none
    // comes, the result is an empty list, which a comparison with expected rows then reports.
    std::vector<NotificationInfo> rows(std::optional<std::string> name = std::nullopt)
    {
        test::Received<std::vector<NotificationInfo>> found;
        interactor->notifications(std::move(name), [&](auto list) { found.add(std::move(list)); });
        auto values = found.waitFor(1);
        return values.empty() ? std::vector<NotificationInfo>{} : values.front();
    }
    // One line per row, as in "Speeding Truck 10 read icon"; a row without a unit name shows "-".
    static std::vector<std::string> describe(const std::vector<NotificationInfo>& rows)
    {
        std::vector<std::string> lines;
        for (const auto& row : rows)
            lines.push_back(row.name + " " + row.unitName.value_or("-") + (row.readed ? " read" : "") +
                            (row.image ? " icon" : ""));
        return lines;
    }
    // Runs what the work queue holds now.
    void settle()
    {
        test::Received<bool> done;
        // A serial queue runs its blocks in order, so once this marker has run, everything queued
        // before it is done. Work queued later is not waited for.
        work->async([&] { done.add(true); });
        done.waitFor(1);
    }

    // Stands before the store, whose initializer needs its path, and so is also destroyed after
    // it.
    test::TemporaryFolder folder;
    std::shared_ptr<PushStorage> store = std::make_shared<PushStorage>(PushStorage::makeConfiguration(folder.path()));
    std::shared_ptr<SerialQueue> work = std::make_shared<SerialQueue>("notifications.work");
    std::shared_ptr<FixedUnits> units = std::make_shared<FixedUnits>();
    std::shared_ptr<RecordingOutput> output = std::make_shared<RecordingOutput>();
    std::atomic<std::int64_t> user = 7;
    std::atomic<double> serverTime = 900000;
    std::function<void()> didLogin;
    std::function<void()> didUpdateServerTime;
    // Declared last, so the fixture lets go of it before the members that its callbacks reach
    // through this.
    std::shared_ptr<NotificationsInteractor> interactor;
};

TEST_F(NotificationsInteractorTest, TheFirstListIsReadAndShowsOnlyKnownUnitsNewestFirst)
{
    write({message(7, 10, 100, "Speeding", "Old name"), message(7, 11, 200, "Alarm 10"), message(7, 99, 300, "Bravo"),
           message(8, 10, 400, "Another user's")});
    interactor->loadNotifications();
    // The rows were written unread, yet no entry has a star: loading marks the first list as read.
    // The strip goes by name, while the rows below go by time, 200 before 100.
    ASSERT_EQ(output->heard.waitFor(1).front(), "load ALL:All Alarm 10 Speeding");
    // The unit's current name, not the one the message came with; the unknown unit's message
    // is neither listed nor named in the strip.
    EXPECT_EQ(describe(rows()), (std::vector<std::string>{"Alarm 10 Truck 11 read", "Speeding Truck 10 read icon"}));
    EXPECT_EQ(describe(rows("Speeding")), (std::vector<std::string>{"Speeding Truck 10 read icon"}));
    // The newest row's point comes from the lon and lat in the params that message() sets.
    EXPECT_EQ(rows().front().position, (Point{30.5, 50.4}));
    // Another user's message stays unread.
    const auto others = store->openStore()->objects(RlmXJNotification::className,
                                                    PushStorage::notificationQuery(8, false, {8, false, {}}));
    EXPECT_EQ(others.size(), 1u);

    // A new message of the poll, then a rename of its unit.
    std::vector<EventUpdate> events{
        {11, EventUpdateType::message,
         Json{{"f", 0x14}, {"p", {{"uid", 11}, {"tm", 500}, {"nf", "Alarm 10"}, {"text", "again"}}}}}};
    // Time 500 makes this the newest message of unit 11. It comes after the first list, so it
    // stays unread and stars both its own name and the entry for all.
    store->saveEventMessages(events, {7, false, {}});
    EXPECT_EQ(output->heard.waitFor(2).at(1), "update ALL:All* Alarm 10* Speeding");
    // The strip holds no unit names, so the third line heard equals the second; that it is heard
    // at all shows that a rename brings a new list.
    units->rename(11, "Truck eleven");
    EXPECT_EQ(output->heard.waitFor(3).at(2), "update ALL:All* Alarm 10* Speeding");
    EXPECT_EQ(describe(rows("Alarm 10")),
              (std::vector<std::string>{"Alarm 10 Truck eleven", "Alarm 10 Truck eleven read"}));

    // A removed row goes with the next list.
    interactor->removeNotifications({rows("Alarm 10").front()});
    EXPECT_EQ(output->heard.waitFor(4).at(3), "update ALL:All Alarm 10 Speeding");
}

TEST_F(NotificationsInteractorTest, ASignInAsAnotherUserShowsThatUsersMessagesOnly)
{
    write({message(7, 10, 100, "Speeding"), message(8, 11, 200, "Geofence exit")});
    interactor->loadNotifications();
    // A single name gets no entry for all, and the row of user 8 is left out.
    ASSERT_EQ(output->heard.waitFor(1).front(), "load Speeding");
    ASSERT_TRUE(didLogin);

    // Must be set before didLogin, as the session is looked up through it.
    user = 8;
    didLogin();
    // The new account's strip comes as a "load", not an "update", and its message keeps its star,
    // unlike the list that loadNotifications brought.
    EXPECT_EQ(output->heard.waitFor(2).at(1), "load Geofence exit*");
    EXPECT_EQ(describe(rows()), (std::vector<std::string>{"Geofence exit Truck 11"}));
    EXPECT_EQ(units->refreshes, 2) << "the new account's units are asked for";

    // The same user signing in again keeps the observation.
    didLogin();
    // Lets the repeated sign-in finish before the write. Had it started over, the next line heard
    // would be a "load" instead of the "update" expected below.
    settle();
    write({message(8, 10, 300, "Speeding")});
    EXPECT_EQ(output->heard.waitFor(3).at(2), "update ALL:All* Geofence exit* Speeding*");
}

TEST_F(NotificationsInteractorTest, ChosenReadMarksTouchOnlyTheSignedInUsersMessagesOfThatName)
{
    // Loads while the store is still empty, so marking the first list as read touches nothing and
    // the rows written afterwards start out unread.
    interactor->loadNotifications();
    output->heard.waitFor(1);
    write({message(7, 10, 100, "Speeding"), message(7, 11, 200, "Alarm 10"), message(8, 10, 300, "Speeding")});
    // Asks the store directly, past the interactor, so that it can also see the rows of a user who
    // is not signed in.
    const auto unread = [&](std::int64_t userId) {
        std::vector<std::string> names;
        for (const auto& object : store->openStore()->objects(
                 RlmXJNotification::className, PushStorage::notificationQuery(userId, false, {userId, false, {}})))
            names.push_back(object["name"].get<std::string>());
        return names;
    };
    interactor->markAllRead(std::string("Speeding"));
    settle();
    EXPECT_EQ(unread(7), (std::vector<std::string>{"Alarm 10"}));
    // The "All" entry: every name, still of the signed-in user alone.
    interactor->markAllRead(std::nullopt);
    settle();
    EXPECT_TRUE(unread(7).empty());
    EXPECT_EQ(unread(8), (std::vector<std::string>{"Speeding"})) << "another saved account's message stays unread";
}

TEST_F(NotificationsInteractorTest, ADayChangeIsToldOnlyAcrossALocalMidnight)
{
    interactor->loadNotifications();
    output->heard.waitFor(1);
    ASSERT_TRUE(didUpdateServerTime);
    // Local time is server time + 3 h, and + 1 h more from 1,000,000 on: 950,399 + 3 h is the
    // last second of a day, 950,400 + 3 h the first of the next.
    const std::vector<std::pair<double, bool>> ticks = {
        {950400 - 10800 - 1, false}, // the first tick never tells
        {950400 - 10800 - 1, false},         {950400 - 10800, true},         {950400 - 10800 + 3600, false},
        {1036800 - 10800 - 3600 - 1, false}, {1036800 - 10800 - 3600, true}, // the summer hour moves the midnight
    };
    std::size_t days = 0;
    // In numbers: server time 939,599 is local 950,399 and 939,600 is local 950,400, the next day.
    // After the offset has grown, 1,022,399 is local 1,036,799 and 1,022,400 is local 1,036,800,
    // again a new day.
    for (const auto& [time, changes] : ticks) {
        serverTime = time;
        didUpdateServerTime();
        // A "day" that should not come cannot be waited for, so the queue is drained before
        // counting.
        settle();
        days += changes ? 1 : 0;
        const auto heard = output->heard.values();
        // Compares the running total, since the recorder keeps the earlier entries, the first
        // "load" among them.
        EXPECT_EQ(static_cast<std::size_t>(std::count(heard.begin(), heard.end(), "day")), days) << time;
    }
}

TEST(NotificationTypesTest, TheStripHoldsAllOnlyForTwoNamesOrMoreInNameOrder)
{
    // Calls the static function on rows holding just a name and a read mark, so neither a store
    // nor a queue is needed.
    const auto strip = [](std::vector<std::pair<std::string, bool>> names) {
        std::vector<NotificationInfo> rows;
        for (auto& [name, readed] : names) {
            NotificationInfo row;
            row.name = name;
            row.readed = readed;
            rows.push_back(std::move(row));
        }
        std::string line;
        for (const auto& type : NotificationsInteractor::types(rows, "All"))
            line += (line.empty() ? "" : ", ") + type.name + (type.hasUnread ? "*" : "");
        return line;
    };
    // Case is ignored and digits compare as numbers, so "alarm 2" stands before "Alarm 10". The
    // two "Bravo" rows merge into one entry, starred because one of them is unread.
    EXPECT_EQ(strip({{"Bravo", true}, {"Alarm 10", true}, {"alarm 2", false}, {"Bravo", false}}),
              "All*, alarm 2*, Alarm 10, Bravo*");
    // Two rows of one name count as one name, so there is no "All"; without rows the strip is
    // empty.
    EXPECT_EQ(strip({{"Speeding", true}, {"Speeding", true}}), "Speeding");
    EXPECT_EQ(strip({}), "");
}

} // namespace
} // namespace fleet
