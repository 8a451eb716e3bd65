#include "Storage/RecordKeys.hpp"
#include "Storage/RlmMobileAppEntity.hpp"
#include "Storage/RlmUser.hpp"
#include "Storage/RlmUserNotification.hpp"

#include "StoredRecordTestSupport.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace fleet {
namespace {

Json message(std::int64_t id, std::int64_t time, const std::string& header = "Speed")
{
    return {{"id", id}, {"t", time}, {"h", header}, {"d", R"({"body":"over 90"})"}, {"s", "unit 3"}};
}

Json registration(std::int64_t id, const std::string& name)
{
    return {{"id", id},
            {"n", name},
            {"uid", "token-" + std::to_string(id)},
            {"e", "x"},
            {"cp", {{"ui", 42}, {"sn", "arpeggio.mp3"}}},
            {"as", {{"appid", "app"}, {"type", "fcm"}}}};
}

Json userData()
{
    return {{"id", 42},
            {"nm", "dispatcher"},
            {"uacl", 3},
            {"mu", 1},
            {"bact", 9},
            {"prp", {{"m_ml", "11"}, {"znsvlist", R"({"m":0})"}, {"umsp", "30.5,50.25"}}},
            {"usnf", {{"17", message(9, 100)}, {"18", message(10, 200, "Fuel")}}},
            {"mapps", {{"5", registration(5, "App")}}}};
}

// A user in one line: its fields, custom properties, messages (id:sequence:time) and
// registrations (id and name), in list order.
std::string summary(const User& user)
{
    std::string text = "nm=" + user.name + " mu=" + std::to_string(static_cast<int>(user.measureUnits)) +
                       " uacl=" + std::to_string(user.uacl) + " bact=" + std::to_string(user.bact) + " prp=";
    for (const auto& [name, value] : user.customProps)
        text += name + ":" + value + ",";
    text += " usnf=" + test::joined(user.userNotifications, [](const UserNotification& notification) {
                return std::to_string(notification.id) + ":" + notification.sequenceNumber + ":" +
                       std::to_string(notification.time);
            });
    text += " mapps=" +
            test::joined(user.mapps, [](const MobileAppEntity& app) { return std::to_string(app.id) + app.name; });
    return text;
}

class StoredUserTest : public test::StoredRecordTest {
protected:
    void storeUser(const Json& data = userData()) { storeItem<User>(data, RlmUser::init); }
    User storedUser() { return read(RlmUser::className, 42, RlmUser::toUser); }
    ReplacedChildren updateUser(const Json& data) { return update(RlmUser::className, 42, &data, RlmUser::update); }
    std::vector<std::int64_t> messageOids() { return open()->object(RlmUser::className, 42)->ids("userNotifications"); }
};

TEST_F(StoredUserTest, KeepsEveryFieldThroughTheStore)
{
    auto user = User::fromJson(userData());
    ASSERT_TRUE(user);
    user->userNotifications[1].isRead = true;
    auto stored = store(RlmUser::init(*user));

    EXPECT_EQ(stored["customProps"].size(), 3u);
    EXPECT_EQ(count(RlmUserNotification::className), 2u);
    EXPECT_EQ(stored["mapps"].size(), 1u);
    User back = storedUser();
    EXPECT_EQ(back.id, 42);
    EXPECT_EQ(back.name, user->name);
    EXPECT_EQ(back.customProps, user->customProps);
    EXPECT_EQ(back.userNotifications, user->userNotifications);
    EXPECT_EQ(back.userNotifications[1].isRead, true);
    EXPECT_EQ(back.userNotifications[0].isRead, false);
    EXPECT_EQ(back.measureUnits, MeasureUnitsType::us);
    EXPECT_EQ(back.mapps, user->mapps);
    EXPECT_EQ(back.bact, 9);
    EXPECT_EQ(back.uacl, 3u);
}

TEST_F(StoredUserTest, KeepsAllRightsAsTheLargestStoredValue)
{
    User user(42);
    user.uacl = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(store(RlmUser::init(user))["uacl"], std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(storedUser().uacl, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
}

TEST_F(StoredUserTest, AppliesServerData)
{
    const std::string stored = "nm=dispatcher mu=1 uacl=3 bact=9 prp=m_ml:11,umsp:30.5,50.25,znsvlist:{\"m\":0}, "
                               "usnf=9:17:100,10:18:200, mapps=5App,";
    const test::UpdateCase rows[] = {
        {"nm",
         {{"nm", "night shift"}},
         "nm=night shift mu=1 uacl=3 bact=9 prp=m_ml:11,umsp:30.5,50.25,znsvlist:{\"m\":0}, usnf=9:17:100,10:18:200, "
         "mapps=5App,",
         0},
        {"prp empty removes all",
         {{"prp", Json::object()}},
         "nm=dispatcher mu=1 uacl=3 bact=9 prp= usnf=9:17:100,10:18:200, mapps=5App,",
         3},
        {"prpu keeps a number as its decimal text",
         {{"prpu", {{"m_ml", 12}}}},
         "nm=dispatcher mu=1 uacl=3 bact=9 prp=m_ml:12,umsp:30.5,50.25,znsvlist:{\"m\":0}, usnf=9:17:100,10:18:200, "
         "mapps=5App,",
         1},
        {"mu stored as it is and read as si",
         {{"mu", 9}},
         "nm=dispatcher mu=0 uacl=3 bact=9 prp=m_ml:11,umsp:30.5,50.25,znsvlist:{\"m\":0}, usnf=9:17:100,10:18:200, "
         "mapps=5App,",
         0},
        {"uacl all rights",
         {{"uacl", -1}},
         "nm=dispatcher mu=1 uacl=9223372036854775807 bact=9 prp=m_ml:11,umsp:30.5,50.25,znsvlist:{\"m\":0}, "
         "usnf=9:17:100,10:18:200, mapps=5App,",
         0},
        {"uacl",
         {{"uacl", 7}},
         "nm=dispatcher mu=1 uacl=7 bact=9 prp=m_ml:11,umsp:30.5,50.25,znsvlist:{\"m\":0}, usnf=9:17:100,10:18:200, "
         "mapps=5App,",
         0},
        {"uacl below all rights is ignored", {{"uacl", -2}}, stored, 0},
        {"bact",
         {{"bact", 4}},
         "nm=dispatcher mu=1 uacl=3 bact=4 prp=m_ml:11,umsp:30.5,50.25,znsvlist:{\"m\":0}, usnf=9:17:100,10:18:200, "
         "mapps=5App,",
         0},
        {"usnf sent again unchanged", {{"usnf", {{"17", message(9, 100)}}}}, stored, 0},
        {"usnf with a new time replaces",
         {{"usnf", {{"19", message(9, 300)}}}},
         "nm=dispatcher mu=1 uacl=3 bact=9 prp=m_ml:11,umsp:30.5,50.25,znsvlist:{\"m\":0}, usnf=10:18:200,9:19:300, "
         "mapps=5App,",
         1},
        {"usnf never removes by absence",
         {{"usnf", {{"20", message(11, 50)}}}},
         "nm=dispatcher mu=1 uacl=3 bact=9 prp=m_ml:11,umsp:30.5,50.25,znsvlist:{\"m\":0}, "
         "usnf=9:17:100,10:18:200,11:20:50, mapps=5App,",
         0},
        {"usnf twice in one object keeps one",
         {{"usnf", {{"20", message(11, 50)}, {"21", message(11, 50)}}}},
         "nm=dispatcher mu=1 uacl=3 bact=9 prp=m_ml:11,umsp:30.5,50.25,znsvlist:{\"m\":0}, "
         "usnf=9:17:100,10:18:200,11:20:50, mapps=5App,",
         0},
        {"usnfu replaces by id",
         {{"usnfu", {30, message(10, 250)}}},
         "nm=dispatcher mu=1 uacl=3 bact=9 prp=m_ml:11,umsp:30.5,50.25,znsvlist:{\"m\":0}, usnf=9:17:100,10:30:250, "
         "mapps=5App,",
         1},
        {"usnfu null removes by sequence number",
         {{"usnfu", {18, nullptr}}},
         "nm=dispatcher mu=1 uacl=3 bact=9 prp=m_ml:11,umsp:30.5,50.25,znsvlist:{\"m\":0}, usnf=9:17:100, mapps=5App,",
         1},
        {"usnfu null without a match", {{"usnfu", {19, nullptr}}}, stored, 0},
        {"usnfu with one element", {{"usnfu", {18}}}, stored, 0},
        {"mappsu null removes the registration",
         {{"mappsu", {5, nullptr}}},
         "nm=dispatcher mu=1 uacl=3 bact=9 prp=m_ml:11,umsp:30.5,50.25,znsvlist:{\"m\":0}, usnf=9:17:100,10:18:200, "
         "mapps=",
         1},
        {"mappsu replaces and appends",
         {{"mapps", {{"6", registration(6, "Other")}}}, {"mappsu", {5, registration(5, "Again")}}},
         "nm=dispatcher mu=1 uacl=3 bact=9 prp=m_ml:11,umsp:30.5,50.25,znsvlist:{\"m\":0}, usnf=9:17:100,10:18:200, "
         "mapps=6Other,5Again,",
         1},
        {"an unreadable registration keeps the stored one",
         {{"mappsu", {5, {{"id", 5}, {"n", "no maps"}}}}},
         stored,
         0},
        {"keys of other types are ignored",
         {{"nm", 1}, {"mu", 1.5}, {"prp", "x"}, {"usnf", {1}}, {"mapps", 2}, {"bact", "4"}},
         stored,
         0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(storage->writeSync([](Transaction& transaction) { transaction.removeAll(); }));
        storeUser();
        ASSERT_EQ(summary(storedUser()), stored);

        EXPECT_EQ(updateUser(row.data).size(), row.replaced);
        EXPECT_EQ(summary(storedUser()), row.expected);
        // Replaced messages are gone from the store, not only from the list.
        EXPECT_EQ(count(RlmUserNotification::className), storedUser().userNotifications.size());
    }
}

// The data is read once for both: the snapshot replaces its lists and passes over what it
// cannot show, the store merges into its lists and takes removals.
TEST_F(StoredUserTest, SnapshotAndStoreTakeTheSameDataTheirOwnWays)
{
    const std::string stored = "nm=dispatcher mu=1 uacl=3 bact=9 prp=m_ml:11,umsp:30.5,50.25,znsvlist:{\"m\":0}, "
                               "usnf=9:17:100,10:18:200, mapps=5App,";
    const struct Row {
        const char* what;
        Json data;
        std::string snapshot, store;
    } rows[] = {
        {"usnf",
         {{"usnf", {{"20", message(11, 50)}}}},
         "nm=dispatcher mu=1 uacl=3 bact=9 prp=m_ml:11,umsp:30.5,50.25,znsvlist:{\"m\":0}, usnf=11:20:50, mapps=5App,",
         "nm=dispatcher mu=1 uacl=3 bact=9 prp=m_ml:11,umsp:30.5,50.25,znsvlist:{\"m\":0}, "
         "usnf=9:17:100,10:18:200,11:20:50, mapps=5App,"},
        {"usnfu null",
         {{"usnfu", {18, nullptr}}},
         stored,
         "nm=dispatcher mu=1 uacl=3 bact=9 prp=m_ml:11,umsp:30.5,50.25,znsvlist:{\"m\":0}, usnf=9:17:100, mapps=5App,"},
        {"mapps",
         {{"mapps", {{"6", registration(6, "Other")}}}},
         "nm=dispatcher mu=1 uacl=3 bact=9 prp=m_ml:11,umsp:30.5,50.25,znsvlist:{\"m\":0}, usnf=9:17:100,10:18:200, "
         "mapps=6Other,",
         "nm=dispatcher mu=1 uacl=3 bact=9 prp=m_ml:11,umsp:30.5,50.25,znsvlist:{\"m\":0}, usnf=9:17:100,10:18:200, "
         "mapps=5App,6Other,"},
        {"mappsu null",
         {{"mappsu", {5, nullptr}}},
         stored,
         "nm=dispatcher mu=1 uacl=3 bact=9 prp=m_ml:11,umsp:30.5,50.25,znsvlist:{\"m\":0}, usnf=9:17:100,10:18:200, "
         "mapps="},
        {"prpu neither string nor number",
         {{"prpu", {{"m_ml", nullptr}, {"umsp", "1,2"}}}},
         "nm=dispatcher mu=1 uacl=3 bact=9 prp=m_ml:11,umsp:1,2,znsvlist:{\"m\":0}, usnf=9:17:100,10:18:200, "
         "mapps=5App,",
         "nm=dispatcher mu=1 uacl=3 bact=9 prp=m_ml:,umsp:1,2,znsvlist:{\"m\":0}, usnf=9:17:100,10:18:200, "
         "mapps=5App,"},
        {"the same for both",
         {{"nm", "night"}, {"uacl", -1}, {"mu", 3}, {"bact", 4}, {"prpu", {{"m_ml", 12}}}},
         "nm=night mu=3 uacl=18446744073709551615 bact=4 prp=m_ml:12,umsp:30.5,50.25,znsvlist:{\"m\":0}, "
         "usnf=9:17:100,10:18:200, mapps=5App,",
         "nm=night mu=3 uacl=9223372036854775807 bact=4 prp=m_ml:12,umsp:30.5,50.25,znsvlist:{\"m\":0}, "
         "usnf=9:17:100,10:18:200, mapps=5App,"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(storage->writeSync([](Transaction& transaction) { transaction.removeAll(); }));
        storeUser();
        User snapshot = storedUser();
        ASSERT_EQ(summary(snapshot), stored);

        snapshot.update(row.data);
        updateUser(row.data);
        EXPECT_EQ(summary(snapshot), row.snapshot);
        EXPECT_EQ(summary(storedUser()), row.store);
    }
    // The store keeps a measurement number it does not know as it is.
    updateUser({{"mu", 9}});
    EXPECT_EQ(open()->object(RlmUser::className, 42)->props["measureUnits"], 9);
    EXPECT_EQ(storedUser().measureUnits, MeasureUnitsType::si);
}

TEST_F(StoredUserTest, KeepsTheStoredMessageThatTheServerSendsAgainUnchanged)
{
    storeUser();
    auto before = messageOids();
    Json again{{"usnf", {{"17", message(9, 100)}, {"18", message(10, 200, "Fuel")}}}};
    EXPECT_TRUE(updateUser(again).empty());
    EXPECT_EQ(messageOids(), before);

    Json changed{{"usnf", {{"17", message(9, 101)}}}};
    auto replaced = updateUser(changed);
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced[0].oid, before[0]);
    auto back = storedUser().userNotifications;
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(RlmUserNotification::init(back[1]).props["compoundKey"], compoundKey(9, "Speed", 101));
}

TEST_F(StoredUserTest, KeepsAMessageThatALaterChangeOfTheSameDataBringsBack)
{
    storeUser();
    auto before = messageOids();
    // Two poll events merged into one update: the message gets a new time, then its old one.
    updateUser({{"usnf", {{"17", message(9, 300)}}}, {"usnfu", {17, message(9, 100)}}});
    EXPECT_EQ(summary(storedUser()), "nm=dispatcher mu=1 uacl=3 bact=9 prp=m_ml:11,umsp:30.5,50.25,znsvlist:{\"m\":0}, "
                                     "usnf=10:18:200,9:17:100, mapps=5App,");
    EXPECT_EQ(messageOids(), (std::vector{before[1], before[0]}));
    EXPECT_EQ(count(RlmUserNotification::className), 2u);
}

TEST_F(StoredUserTest, RemovesTheFirstMessageWhoseSequenceNumberIsTheNumber)
{
    struct Row {
        std::string sequenceNumber;
        bool removed;
    } rows[] = {{"17", true},   {"+17", true},  {"017", true}, {"17.0", false},
                {" 17", false}, {"-17", false}, {"x", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sequenceNumber);
        ASSERT_TRUE(storage->writeSync([](Transaction& transaction) { transaction.removeAll(); }));
        auto data = userData();
        data["usnf"] = {{row.sequenceNumber, message(9, 100)}, {"17" + row.sequenceNumber, message(9, 200)}};
        storeUser(data);

        updateUser({{"usnfu", {17, nullptr}}});
        auto left = storedUser().userNotifications;
        ASSERT_EQ(left.size(), row.removed ? 1u : 2u);
        if (row.removed) {
            EXPECT_EQ(left[0].time, 200);
        }
    }
}

TEST_F(StoredUserTest, LeavesOutARegistrationValueThatCannotBeWrittenAsJson)
{
    User user(42);
    MobileAppEntity app{"App", 5, "token", "", {{"ok", 1}, {"bad", "\xff\xfe"}}, {{"appid", "app"}}, 42};
    user.mapps.push_back(app);
    auto stored = store(RlmUser::init(user));

    const Json& cp = stored["mapps"][0]["cp"];
    ASSERT_EQ(cp.size(), 2u);
    EXPECT_EQ(cp[0], (Json{{"key", "bad"}, {"value", nullptr}}));
    auto back = storedUser().mapps;
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].cp, (Json{{"ok", 1}}));
    EXPECT_EQ(back[0].as, app.as);
}

TEST_F(StoredUserTest, ChangesNothingWithoutData)
{
    storeUser();
    auto before = open()->object(RlmUser::className, 42);
    EXPECT_TRUE(update(RlmUser::className, 42, nullptr, RlmUser::update).empty());
    EXPECT_EQ(open()->object(RlmUser::className, 42)->props, before->props);
}

TEST_F(StoredUserTest, KeepsTheMessagesOfAUserStoredAgain)
{
    storeUser();
    storeUser();
    EXPECT_EQ(summary(storedUser()), "nm=dispatcher mu=1 uacl=3 bact=9 prp=m_ml:11,umsp:30.5,50.25,znsvlist:{\"m\":0}, "
                                     "usnf=9:17:100,10:18:200, mapps=5App,");
    EXPECT_EQ(count(RlmUserNotification::className), 2u);
}

TEST(CompoundKeyTest, KeepsTheFieldsOfDifferentMessagesApart)
{
    EXPECT_EQ(compoundKey(12, "Speed", 1600000000), "2:125:Speed10:1600000000");
    EXPECT_NE(compoundKey(1, "2Speed", 1600000000), compoundKey(12, "Speed", 1600000000));
    EXPECT_NE(compoundKey(1, "", 23), compoundKey(12, "", 3));
    EXPECT_NE(compoundKey(-1, "1:", 0), compoundKey(-1, "", 10));
    EXPECT_EQ(compoundKey(0, "", 0), "1:00:1:0");
}

TEST_F(StoredUserTest, StoresMessagesThatTheOldKeyWouldHaveMerged)
{
    UserNotification first{1, 42, "1", 1600000000, "a", "2Speed", "", false};
    UserNotification second{12, 42, "2", 1600000000, "b", "Speed", "", false};
    store(RlmUserNotification::init(first));
    store(RlmUserNotification::init(second));
    auto stored = open()->objects(RlmUserNotification::className);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(RlmUserNotification::toNotification(stored[0].props), first);
    EXPECT_EQ(RlmUserNotification::toNotification(stored[1].props), second);
}

} // namespace
} // namespace fleet
