/*
 * Checks how a user is read from JSON, how later updates change it, and what is derived from its
 * custom properties. Those properties are stored as text, so many tests put a text straight into
 * customProps and look at the value or fallback the getter makes of it. The last tests cover
 * notification messages and app registrations, ending with how a user finds the registration of
 * this installation among several.
 */
#include "../Platform/AppLanguageFixture.hpp"
#include "Models/User.hpp"

#include <gtest/gtest.h>

using namespace fleet;

namespace {

// Fills customProps directly, without the JSON reading, so a test sees just what the getters do
// with the text.
User userWith(std::map<std::string, std::string> props)
{
    User user(7);
    user.customProps = std::move(props);
    return user;
}

} // namespace

TEST(User, BuiltFromIdAlone)
{
    auto user = User::fromJson(Json::parse(R"({"id": 7})"));
    ASSERT_TRUE(user);
    EXPECT_EQ(user->name, "");
    EXPECT_TRUE(user->customProps.empty());
    EXPECT_TRUE(user->userNotifications.empty());
    EXPECT_TRUE(user->mapps.empty());
    EXPECT_EQ(user->measureUnits, MeasureUnitsType::si);
    EXPECT_EQ(user->bact, 0);
    EXPECT_EQ(user->uacl, 0u);
    // The id must be a whole number; without a usable one there is no user.
    EXPECT_FALSE(User::fromJson(Json::parse(R"({"id": 7.5})")));
}

TEST(User, UpdatesReplaceOrChangeSingleEntries)
{
    User user(7);
    // prp sets the whole map. Values become text: 1 gives "1" and true also gives "1". The unknown
    // mu 7 gives si.
    user.update(Json::parse(R"({"nm": "ann", "uacl": -1, "mu": 7, "bact": 12, "prp": {"a": 1, "b": "x", "c": true}})"));
    EXPECT_EQ(user.name, "ann");
    EXPECT_EQ(user.uacl, ~std::uint64_t{0});
    EXPECT_EQ(user.measureUnits, MeasureUnitsType::si);
    EXPECT_EQ(user.bact, 12);
    EXPECT_EQ(user.customProps, (std::map<std::string, std::string>{{"a", "1"}, {"b", "x"}, {"c", "1"}}));

    // prpu changes single entries: "a" is not named and stays, "b" and "c" are replaced and "d" is
    // added, while null and the array create no entry.
    user.update(Json::parse(R"({"mu": 3, "uacl": 5, "prpu": {"b": "y", "c": 2, "d": 2.5, "e": null, "f": [1]}})"));
    EXPECT_EQ(user.measureUnits, MeasureUnitsType::siGal);
    EXPECT_EQ(user.uacl, 5u);
    EXPECT_EQ(user.customProps, (std::map<std::string, std::string>{{"a", "1"}, {"b", "y"}, {"c", "2"}, {"d", "2.5"}}))
        << "numbers keep their decimal text; other kinds leave the entry";

    // prp again replaces the whole map, so just "z" is left. uacl -2 is refused and the 5 stays.
    user.update(Json::parse(R"({"uacl": -2, "prp": {"z": "1"}})"));
    EXPECT_EQ(user.uacl, 5u);
    EXPECT_EQ(user.customProps, (std::map<std::string, std::string>{{"z", "1"}}));
}

TEST(User, NotificationMessagesAndRegistrationsByEntry)
{
    User user(7);
    user.update(Json::parse(R"({"usnf": {"1": {"id": 9, "t": 50}, "2": {"id": 3, "t": 60}, "3": "bad"}})"));
    ASSERT_EQ(user.userNotifications.size(), 2u);

    // None of these forms may change the list: a null message, a missing message, a text as
    // sequence number, and an object in place of the pair.
    const User before = user;
    for (const char* unchanged : {R"({"usnfu": [5, null]})", R"({"usnfu": [5]})", R"({"usnfu": ["5", {"id": 1}]})",
                                  R"({"usnfu": {"5": {"id": 1}}})"}) {
        user.update(Json::parse(unchanged));
        EXPECT_EQ(user.userNotifications, before.userNotifications) << unchanged;
    }

    // Id 9 is already in the list, so its old entry with time 50 is replaced and the size stays 2.
    // With time 100 it now stands after id 3, whose time is 60. The number 5 is kept as the text
    // "5".
    user.update(Json::parse(R"({"usnfu": [5, {"id": 9, "t": 100}]})"));
    ASSERT_EQ(user.userNotifications.size(), 2u);
    EXPECT_EQ(user.userNotifications[0].id, 3);
    EXPECT_EQ(user.userNotifications[1].id, 9);
    EXPECT_EQ(user.userNotifications[1].sequenceNumber, "5");
    EXPECT_EQ(user.userNotifications[1].time, 100);
    EXPECT_EQ(user.userNotifications[1].itemId, 7);

    const char* app = R"({"n": "Fleet", "id": 4, "uid": "tok", "cp": {"ui": 7}, "as": {"appid": "com.x"}})";
    // Entry "5" has nothing but an id and is skipped. The good entry has no "e", which reads as an
    // empty text.
    user.update(Json::parse(std::string(R"({"mapps": {"4": )") + app + R"(, "5": {"id": 5}}})"));
    ASSERT_EQ(user.mapps.size(), 1u);
    EXPECT_EQ(user.mapps[0].e, "");
    // The same id 4 replaces the registration instead of adding a second one.
    user.update(Json::parse(R"({"mappsu": [4, {"n": "Fleet", "id": 4, "uid": "new", "cp": {}, "as": {}}]})"));
    ASSERT_EQ(user.mapps.size(), 1u);
    EXPECT_EQ(user.mapps[0].uid, "new");
    user.update(Json::parse(R"({"mappsu": [6, {"id": 6}]})"));
    EXPECT_EQ(user.mapps.size(), 1u) << "a registration that does not read changes nothing";
}

TEST(User, ChangeKeysNameTheStoredProperties)
{
    // A key has two names: the raw value "usnf" and the stored property name "userNotifications".
    // fromRawValue accepts the raw one, not the other.
    EXPECT_EQ(fromRawValue<User::Observed>("usnf"), User::Observed::usnf);
    EXPECT_EQ(fromRawValue<User::Observed>("userNotifications"), std::nullopt);
    EXPECT_EQ(storedPropertyName(User::Observed::usnf), "userNotifications");
    EXPECT_EQ(storedPropertyName(User::Observed::customProps), "customProps");
}

TEST(User, MapStartPosition)
{
    struct Case {
        std::optional<std::string> umsp;
        std::optional<std::pair<double, double>> values;
    };
    // The text holds the two numbers in the opposite order to the result: "30.5,50.25" gives
    // {50.25, 30.5}. The first may go up to 180 and the second down to no less than -90, so
    // "180.5,0" and "0,-90.5" fail. Signs and exponents read, as in 1e1 = 10 and 2E-1 = 0.2, but
    // spaces, hex, nan and inf do not. A third part is ignored.
    const Case cases[] = {
        {"30.5,50.25", std::pair{50.25, 30.5}},
        {"30.5, 50.25", {}},
        {" 30.5,50.25", {}},
        {"1,2,3", std::pair{2.0, 1.0}},
        {"+1,-2", std::pair{-2.0, 1.0}},
        {"1e1,2E-1", std::pair{0.2, 10.0}},
        {"1,,2", {}},
        {"30.5", {}},
        {"a,b", {}},
        {"nan,1", {}},
        {"1,inf", {}},
        {"0x10,1", {}},
        {"180,90", std::pair{90.0, 180.0}},
        {"180.5,0", {}},
        {"0,-90.5", {}},
        {"+-1,2", {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        User user(7);
        // Set only when given, so the last case tests a missing property rather than an empty one.
        if (c.umsp)
            user.customProps["umsp"] = *c.umsp;
        EXPECT_EQ(user.umspValues(), c.values) << c.umsp.value_or("absent");
    }
}

TEST(User, MonitoredUnitsAndGroups)
{
    struct UnitCase {
        std::map<std::string, std::string> props;
        std::vector<std::int64_t> ids;
    };
    // Whole numbers are taken as numbers or as text, so "2" and "+5" count, while "x", 3.5 and ""
    // are skipped one by one. Duplicates stay. monu is read instead of m_monu only if m_mm is
    // exactly "1"; "01" and "true" do not switch.
    const UnitCase unitCases[] = {
        {{{"m_monu", R"([1, "2", "x", 3.5, -4, "", "+5"])"}}, {1, 2, -4, 5}},
        {{{"m_monu", R"({"1": 2})"}}, {}},
        {{{"m_monu", "not json"}}, {}},
        {{{"m_mm", "1"}, {"monu", "[8]"}, {"m_monu", "[9]"}}, {8}},
        {{{"m_mm", "01"}, {"monu", "[8]"}, {"m_monu", "[9]"}}, {9}},
        {{{"m_mm", "true"}, {"monu", "[8]"}, {"m_monu", "[9]"}}, {9}},
        {{{"monu", "[8]"}, {"m_monu", "[9, 9]"}}, {9, 9}},
        {{}, {}},
    };
    for (const auto& c : unitCases)
        EXPECT_EQ(userWith(c.props).monitoredUnitIds(), c.ids);

    using Groups = std::map<std::int64_t, std::vector<std::int64_t>>;
    struct GroupCase {
        std::map<std::string, std::string> props;
        Groups groups;
    };
    // Groups are stricter than units: one text id in the list of group 10 empties the whole
    // result. Keys that are not a usable id, here "0", "abc" and "", drop just their own group,
    // and a group without units is kept.
    const GroupCase groupCases[] = {
        {{{"m_mongr", R"({"10": [1, 2], "0": [3], "abc": [4], "": [5]})"}}, {{10, {1, 2}}}},
        {{{"m_mongr", R"({"10": [1, "2"]})"}}, {}},
        {{{"m_mongr", R"({"10": 1})"}}, {}},
        {{{"m_mongr", R"([1])"}}, {}},
        {{{"m_mm", "1"}, {"mongr", R"({"3": []})"}}, {{3, {}}}},
    };
    for (const auto& c : groupCases)
        EXPECT_EQ(userWith(c.props).monitoredGroupIds(), c.groups);
}

TEST(User, DurationsLayerAndDirection)
{
    struct Case {
        std::string value;
        std::int64_t moveDuration;
        std::int64_t gprsDuration;
    };
    // The move duration must lie from 60 to 59940, both included, and anything else gives 3600.
    // The gprs duration has no such range: 59941 and -5 pass unchanged, and a text that does not
    // read gives 0.
    const Case cases[] = {
        {"59940", 59940, 59940}, {"59941", 3600, 59941}, {"60", 60, 60},   {"59", 3600, 59},
        {"x", 3600, 0},          {"", 3600, 0},          {"-5", 3600, -5},
    };
    for (const auto& c : cases) {
        User user = userWith({{"mu_move_durr", c.value}, {"mu_gprs_durr", c.value}});
        EXPECT_EQ(user.moveDuration(), c.moveDuration) << c.value;
        EXPECT_EQ(user.gprsDuration(), c.gprsDuration) << c.value;
    }
    EXPECT_EQ(User(7).gprsDuration(), 0);
    EXPECT_EQ(User(7).moveDuration(), 3600);

    // Without m_ml the first argument picks the default layer. The unknown number 5 and the
    // unreadable "2x" give the same layer as no setting, and with false as second argument the
    // stored 12 is not used.
    EXPECT_EQ(User(7).mapLayer(false, true), MapLayerType::nexolt);
    EXPECT_EQ(User(7).mapLayer(true, true), MapLayerType::googleDefault);
    EXPECT_EQ(userWith({{"m_ml", "12"}}).mapLayer(true, true), MapLayerType::osm);
    EXPECT_EQ(userWith({{"m_ml", "12"}}).mapLayer(true, false), MapLayerType::nexolt);
    EXPECT_EQ(userWith({{"m_ml", "123321"}}).mapLayer(false, true), MapLayerType::apple);
    EXPECT_EQ(userWith({{"m_ml", "5"}}).mapLayer(true, true), MapLayerType::googleDefault);
    EXPECT_EQ(userWith({{"m_ml", "2x"}}).mapLayer(false, true), MapLayerType::nexolt);

    EXPECT_TRUE(User(7).isShowDirection());
    EXPECT_TRUE(userWith({{"muf", "2"}}).isShowDirection());
    EXPECT_FALSE(userWith({{"muf", "1"}}).isShowDirection());
    EXPECT_TRUE(userWith({{"muf", "x"}}).isShowDirection());
}

TEST(User, ZonesVisibilityIsReadOncePerObject)
{
    User user = userWith({{"znsvlist", R"({"e": {"12_5": 1, "12_6": 0}, "m": 0})"}});
    EXPECT_EQ(user.zoneVisibilityEntries(), (std::map<std::string, std::int64_t>{{"12_5", 1}, {"12_6", 0}}));
    EXPECT_TRUE(user.isZonesVisibilityModeZero());
    // Writing to customProps does not drop the result that was kept when the entries were read
    // above.
    user.customProps["znsvlist"] = R"({"m": 1})";
    EXPECT_TRUE(user.isZonesVisibilityModeZero()) << "the first reading is kept";
    // The copy does not take over the kept result, so it parses the new text.
    EXPECT_EQ(User(user).parseZonesVisibilityList(), Json::parse(R"({"m": 1})"));

    // A single text value inside "e" makes the whole map unavailable.
    EXPECT_FALSE(userWith({{"znsvlist", R"({"e": {"a": "1"}})"}}).zoneVisibilityEntries());
    EXPECT_FALSE(userWith({{"znsvlist", "[1]"}}).zonesDict());
    EXPECT_FALSE(userWith({{"znsvlist", ""}}).zonesDict());
    EXPECT_FALSE(User(7).isZonesVisibilityModeZero());
}

TEST(UserNotification, ReadsDefaultsAndCompares)
{
    // A message needs none of its texts: a missing id reads as 0 and a missing description as
    // empty. The entry must be an object, though.
    auto message = UserNotification::fromEntry("17", Json::parse(R"({"t": 1600000000})"), 7);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->sequenceNumber, "17");
    EXPECT_EQ(message->id, 0);
    EXPECT_EQ(message->time, 1600000000);
    EXPECT_EQ(message->description, "");
    EXPECT_FALSE(UserNotification::fromEntry("17", Json("text"), 7));

    UserNotification a = *message;
    a.description = R"({"body": "Speeding"})";
    EXPECT_EQ(a.body(), "Speeding");
    // Whenever the description is not an object with a text "body", body() returns the description
    // as it stands.
    for (const char* description : {"plain text", R"({"body": 5})", R"({"other": "x"})", "[1]"}) {
        a.description = description;
        EXPECT_EQ(a.body(), description);
    }
    // isRead takes no part in the comparison, so a message marked as read still equals its unread
    // copy.
    UserNotification b = a;
    b.isRead = true;
    EXPECT_EQ(a, b);
    b.header = "x";
    EXPECT_NE(a, b);
    b = a;
    // An e followed by a combining accent on one side, the single accented letter on the other:
    // different bytes, same text.
    b.header = "e\u0301";
    a.header = "\u00e9";
    EXPECT_EQ(a, b) << "canonically equivalent texts are equal";

    std::vector<std::int64_t> times;
    // Three otherwise equal messages, so the order can come from the time alone, earliest first.
    std::vector<UserNotification> list{a, a, a};
    list[0].time = 300;
    list[1].time = 100;
    list[2].time = 200;
    std::sort(list.begin(), list.end());
    for (const auto& m : list)
        times.push_back(m.time);
    EXPECT_EQ(times, (std::vector<std::int64_t>{100, 200, 300}));
}

TEST(MobileAppEntity, ReadsAndRequestParams)
{
    auto app =
        MobileAppEntity::fromEntry(Json::parse(R"({"n": "Fleet", "id": 4, "uid": "t", "cp": {}, "as": {}})"), 42);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->e, "");
    // itemId goes out twice: as the number 42 in the item's id and as the text "42" in the
    // parameters, where "id" is the registration's own 4.
    PropItem item = app->propItem();
    EXPECT_EQ(item.id, 42);
    EXPECT_EQ(item.svc, "user/update_mobile_app");
    EXPECT_EQ(item.params,
              Json::parse(R"({"as": {}, "cp": {}, "e": "", "id": 4, "n": "Fleet", "uid": "t", "itemId": "42"})"));

    // cp is required, unlike "e", and a text id is refused.
    EXPECT_FALSE(MobileAppEntity::fromEntry(Json::parse(R"({"n": "F", "id": 4, "uid": "t", "as": {}})"), 42));
    EXPECT_FALSE(
        MobileAppEntity::fromEntry(Json::parse(R"({"n": "F", "id": "5", "uid": "t", "cp": {}, "as": {}})"), 42));
    EXPECT_FALSE(MobileAppEntity::fromEntry(Json("x"), 42));
}

using MobileAppEntityTest = AppLanguageTest;

TEST_F(MobileAppEntityTest, ThisInstallationAmongTheUsersRegistrations)
{
    // this-> is needed because the new variable already hides the member function of the same name
    // within its own initializer.
    UserDefaults& defaults = this->defaults();
    AppInstallation installation;
    installation.displayName = "Fleet";
    installation.bundleIdentifier = "com.example.fleet";
    installation.deviceName = "desk (PC)";
    installation.systemVersion = "12";
    installation.pushPlatform = "ios";
    installation.pushServiceType = "fcm";
    installation.sdkUrl = [] { return std::string("https://host"); };
    installation.userDefaults = &defaults;
    User user(7);
    user.name = "ann";

    // Nothing is stored yet, so the uid is empty and the sound is the built-in one.
    MobileAppEntity own = user.makeMobileAppEntity(installation, user.name);
    EXPECT_EQ(own.uid, "");
    EXPECT_EQ(own.cp, Json::parse(R"({"un": "ann", "ui": 7, "sl": 1, "sn": "arpeggio.mp3", "pl": "ios"})"));
    // The J delimiter is needed because the device name ends in )" inside the text, which would
    // close a plain raw string.
    EXPECT_EQ(
        own.as,
        Json::parse(R"J({"appid": "com.example.fleet", "device": "desk (PC)", "type": "fcm", "version": "12"})J"));
    EXPECT_EQ(own.itemId, 7);
    user.mapps = {own};
    EXPECT_FALSE(user.currentMobileApp(installation)) << "no push token stored";
    EXPECT_EQ(user.appMobileApps(installation).size(), 1u);

    // Both values are read when a registration is made, so own has to be made again to pick them
    // up. The sound is stored under a key made from the user's name.
    defaults.set(std::string(pushTokenDefaultsKey), "token-1");
    defaults.set(notificationSoundDefaultsKey(user.name), "chime.mp3");
    own = user.makeMobileAppEntity(installation, user.name);
    EXPECT_EQ(own.uid, "token-1");
    EXPECT_EQ(own.cp["sn"], "chime.mp3");

    MobileAppEntity otherDevice = own;
    otherDevice.as["device"] = "laptop (PC)";
    otherDevice.uid = "token-2";
    // Differs from own only in holding "ui" as the text "7" instead of the number. It has the same
    // token and stands earlier in the list, yet own must be the one found, so the token alone does
    // not decide.
    MobileAppEntity otherUser = own;
    otherUser.cp["ui"] = "7";
    user.mapps = {otherDevice, otherUser, own};
    EXPECT_EQ(user.appMobileApps(installation).size(), 2u);
    ASSERT_TRUE(user.currentMobileApp(installation));
    EXPECT_EQ(*user.currentMobileApp(installation), own);

    // A local installation adds "uh" to the five entries of cp, which makes six.
    installation.isLocal = true;
    MobileAppEntity local = user.makeMobileAppEntity(installation, user.name);
    EXPECT_EQ(local.cp.size(), 6u);
    EXPECT_EQ(local.cp["uh"], serverUrlHash("https://host"));
    // The second text is put together at run time, so equal hashes show that the content counts.
    EXPECT_EQ(serverUrlHash("https://host"), serverUrlHash(std::string("https://") + "host"));
}
