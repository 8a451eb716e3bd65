#include "Storage/RlmXJNotification.hpp"

#include "Models/MobileAppEntity.hpp"
#include "Storage/StoreSchema.hpp"

#include "StoreTestSupport.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace fleet {
namespace {

using test::without;

const Json params = {{"uid", 42}, {"tm", 1700000000}, {"nf", "Speeding"}, {"unm", "Truck 7"}};
const Json custom = {{"ui", 7}, {"uh", 506398026}};
const PushRecordContext hosted{7, false, "https://fleet.example.org"};
const PushRecordContext onPremise{7, true, "https://fleet.example.org"};

Json alert(Json alert)
{
    return {{"aps", {{"alert", std::move(alert)}}}};
}

Json pushPayload(Json p = params, Json cp = custom)
{
    Json payload = alert({{"body", "Speed 93 km/h"}});
    payload["p"] = std::move(p);
    payload["cp"] = std::move(cp);
    return payload;
}

Json loadedMessage(Json f, Json p)
{
    return {{"f", std::move(f)}, {"p", std::move(p)}, {"t", 1700000000}};
}

TEST(RlmXJNotificationTest, PartsSentAsTextAsObjectsOrInsideMsgGiveTheSameRecord)
{
    const std::string paramsText = R"({"uid": 42, "tm": 1700000000, "nf": "Speeding", "unm": "Truck 7"})";
    const std::string customText = R"({"ui":7,  "uh":506398026})";
    auto asText = RlmXJNotification::fromPushPayload(pushPayload(paramsText, customText), hosted);
    auto asObjects = RlmXJNotification::fromPushPayload(pushPayload(), hosted);
    Json inMsg = alert({{"body", "Speed 93 km/h"}});
    inMsg["msg"] = Json{{"p", params}, {"cp", custom}}.dump();
    auto fromMsg = RlmXJNotification::fromPushPayload(inMsg, hosted);
    ASSERT_TRUE(asText && asObjects && fromMsg);

    EXPECT_EQ((*asText)["params"], paramsText);
    EXPECT_EQ((*asText)["customParams"], customText);
    EXPECT_EQ((*asObjects)["params"], params.dump());
    EXPECT_EQ((*asObjects)["customParams"], custom.dump());
    EXPECT_EQ(*fromMsg, *asObjects);
    Json expected = {{"name", "Speeding"},
                     {"userId", 7},
                     {"unitId", 42},
                     {"unitName", "Truck 7"},
                     {"time", 1700000000},
                     {"params", paramsText},
                     {"customParams", customText},
                     {"text", "Speed 93 km/h"},
                     {"isRemoved", false},
                     {"serverUrlHash", nullptr},
                     {"notificationId", nullptr},
                     {"readed", false},
                     {"uniqueId", (*asObjects)["uniqueId"]}};
    EXPECT_EQ(*asText, expected);
    EXPECT_TRUE(std::regex_match((*asText)["uniqueId"].get<std::string>(), std::regex("[0-9A-F]{32}")));
}

TEST(RlmXJNotificationTest, APushWithoutARequiredEntryOfItsTypeGivesNoRecord)
{
    const std::vector<std::pair<const char*, Json>> cases = {
        {"no cp", without(pushPayload(), "cp")},
        {"cp without ui", pushPayload(params, {{"uh", 1}})},
        {"ui as text", pushPayload(params, {{"ui", "7"}})},
        {"ui not whole", pushPayload(params, {{"ui", 7.5}})},
        {"no p", without(pushPayload(), "p")},
        {"p without uid", pushPayload(without(params, "uid"))},
        {"p without tm", pushPayload(without(params, "tm"))},
        {"nf a number", pushPayload(Json{{"uid", 42}, {"tm", 1}, {"nf", 3}})},
        {"p not JSON", pushPayload("{\"uid\": 42,")},
        {"p a JSON array", pushPayload("[1, 2]")},
        {"msg not JSON", Json{{"msg", "{p"}, {"cp", custom}}},
        {"payload not an object", Json::array({pushPayload()})},
    };
    for (const auto& [label, payload] : cases)
        EXPECT_FALSE(RlmXJNotification::fromPushPayload(payload, hosted)) << label;
    EXPECT_TRUE(RlmXJNotification::fromPushPayload(pushPayload(without(params, "unm")), hosted));
}

TEST(RlmXJNotificationTest, AMissingOrNullAlertReadsAsThreeDashes)
{
    const std::vector<std::pair<Json, std::string>> cases = {
        {alert({{"body", "(null)"}}), "---"},  {alert({{"title", "Speeding"}}), "---"},
        {alert({{"body", 5}}), "---"},         {Json::object(), "---"},
        {Json{{"aps", "alert"}}, "---"},       {alert("(null)"), "---"},
        {alert("Plain alert"), "Plain alert"}, {alert({{"body", "Body text"}}), "Body text"},
    };
    for (const auto& [payload, text] : cases)
        EXPECT_EQ(RlmXJNotification::alertText(payload), text) << payload.dump();
    EXPECT_EQ(RlmXJNotification::messageText({{"text", "(null)"}}), "---");
    EXPECT_EQ(RlmXJNotification::messageText({{"text", "Entered zone"}}), "Entered zone");
    EXPECT_EQ(RlmXJNotification::messageText(Json::object()), "---");
}

TEST(RlmXJNotificationTest, ALoadedMessageNeedsBothFlagBitsAndBelongsToTheSignedInUser)
{
    const Json p = {{"uid", 42}, {"tm", 1700000000}, {"nf", "Speeding"}, {"nid", 3}, {"text", "Speed 93 km/h"}};
    const std::vector<std::pair<Json, bool>> flags = {{0x14, true},  {0x1F, true},     {0x10, false},
                                                      {0x04, false}, {nullptr, false}, {"20", false}};
    for (const auto& [f, accepted] : flags)
        EXPECT_EQ(RlmXJNotification::fromMessage(loadedMessage(f, p), hosted).has_value(), accepted) << f.dump();

    auto record = RlmXJNotification::fromMessage(loadedMessage(0x14, p.dump()), hosted);
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["userId"], 7);
    EXPECT_EQ((*record)["notificationId"], 3);
    EXPECT_EQ((*record)["text"], "Speed 93 km/h");
    EXPECT_EQ((*record)["params"], p.dump());
    EXPECT_TRUE((*record)["unitName"].is_null());
    EXPECT_TRUE((*record)["customParams"].is_null());
    EXPECT_TRUE((*record)["serverUrlHash"].is_null());

    auto signedOut = RlmXJNotification::fromMessage(loadedMessage(0x14, without(p, "text")), PushRecordContext{});
    ASSERT_TRUE(signedOut);
    EXPECT_EQ((*signedOut)["userId"], 0);
    EXPECT_EQ((*signedOut)["text"], "---");
    EXPECT_FALSE(RlmXJNotification::fromMessage(loadedMessage(0x14, without(p, "nf")), hosted));
}

TEST(RlmXJNotificationTest, OnlyOnPremiseBuildsKeepTheServerHash)
{
    EXPECT_TRUE((*RlmXJNotification::fromPushPayload(pushPayload(), hosted))["serverUrlHash"].is_null());
    EXPECT_EQ((*RlmXJNotification::fromPushPayload(pushPayload(), onPremise))["serverUrlHash"], 506398026);
    EXPECT_TRUE(
        (*RlmXJNotification::fromPushPayload(pushPayload(params, {{"ui", 7}, {"uh", "x"}}), onPremise))["serverUrlHash"]
            .is_null());

    // The value the push registration sends and the store compares with: the same in every run.
    EXPECT_EQ(serverUrlHash("https://fleet.example.org"), 506398026);
    const Json p = {{"uid", 42}, {"tm", 1}, {"nf", "Speeding"}};
    EXPECT_EQ((*RlmXJNotification::fromMessage(loadedMessage(0x14, p), onPremise))["serverUrlHash"], 506398026);
    EXPECT_TRUE((*RlmXJNotification::fromMessage(loadedMessage(0x14, p), hosted))["serverUrlHash"].is_null());
}

TEST(RlmXJNotificationTest, TheUniqueIdComesFromTimeUnitTextUserAndNameOnly)
{
    auto base = RlmXJNotification::fromPushPayload(pushPayload(), hosted);
    Json otherParams = without(params, "unm");
    otherParams["extra"] = {1, 2};
    auto other = RlmXJNotification::fromPushPayload(pushPayload(otherParams, {{"ui", 7}, {"other", true}}), hosted);
    ASSERT_TRUE(base && other);
    EXPECT_NE((*base)["unitName"], (*other)["unitName"]);
    EXPECT_NE((*base)["params"], (*other)["params"]);
    EXPECT_NE((*base)["customParams"], (*other)["customParams"]);
    EXPECT_EQ((*base)["uniqueId"], (*other)["uniqueId"]);

    // A push and the loaded message of the same event meet in one record when the texts and
    // users agree.
    Json loadedParams = {{"uid", 42}, {"tm", 1700000000}, {"nf", "Speeding"}, {"text", "Speed 93 km/h"}};
    EXPECT_EQ((*RlmXJNotification::fromMessage(loadedMessage(0x14, loadedParams), hosted))["uniqueId"],
              (*base)["uniqueId"]);
    PushRecordContext otherUser{8, false, ""};
    EXPECT_NE((*RlmXJNotification::fromMessage(loadedMessage(0x14, loadedParams), otherUser))["uniqueId"],
              (*base)["uniqueId"]);
}

class StoredXJNotificationTest : public ::testing::Test {
protected:
    std::unique_ptr<Store> open()
    {
        StoreConfiguration configuration;
        configuration.file = folder.path() / "push.realm";
        configuration.schemaVersion = 13;
        configuration.schema = storeSchema();
        std::string error;
        auto store = Store::open(configuration, &error);
        EXPECT_TRUE(store) << error;
        return store;
    }
    test::TemporaryFolder folder;
};

TEST_F(StoredXJNotificationTest, AValueConvertsToARecordAndBackWithoutNotificationIdAndHostedServerHash)
{
    XJNotification value{"Speeding", 7,    42,           "Truck 7",
                         1700000000, "{}", std::nullopt, "Speed 93 km/h",
                         506398026,  3,    true,         "E4F96F77705390427FABFDB65E3A7B73"};
    auto store = open();
    ASSERT_TRUE(store->write([&](Transaction& transaction) {
        transaction.add(RlmXJNotification::className, RlmXJNotification::init(value, onPremise));
    }));
    auto stored = store->object(RlmXJNotification::className, value.uniqueId);
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["isRemoved"], false);
    XJNotification expected = value;
    expected.notificationId.reset();
    EXPECT_EQ(RlmXJNotification::toNotification(*stored, store.get()), expected);

    expected.serverUrlHash.reset();
    Object hostedRecord{RlmXJNotification::className, 0, RlmXJNotification::init(value, hosted)};
    EXPECT_EQ(RlmXJNotification::toNotification(hostedRecord, nullptr), expected);
}

TEST_F(StoredXJNotificationTest, ARecordWithoutUnitNameTakesTheNameOfTheStoredUnit)
{
    auto store = open();
    ASSERT_TRUE(store->write([](Transaction& transaction) {
        transaction.add("RlmUnit", {{"id", 42}, {"name", "Truck 7"}});
    }));
    auto record = [](std::int64_t unitId, Json unitName) {
        Json props =
            *RlmXJNotification::fromPushPayload(pushPayload(Json{{"uid", unitId}, {"tm", 1}, {"nf", "n"}}), hosted);
        props["unitName"] = std::move(unitName);
        return Object{RlmXJNotification::className, 0, props};
    };
    EXPECT_EQ(RlmXJNotification::toNotification(record(42, nullptr), store.get()).unitName, "Truck 7");
    EXPECT_EQ(RlmXJNotification::toNotification(record(42, "Own name"), store.get()).unitName, "Own name");
    EXPECT_EQ(RlmXJNotification::toNotification(record(43, nullptr), store.get()).unitName, std::nullopt);
    EXPECT_EQ(RlmXJNotification::toNotification(record(42, nullptr), nullptr).unitName, std::nullopt);
}

} // namespace
} // namespace fleet
