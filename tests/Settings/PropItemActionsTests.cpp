/*
 * Pins down the requests that change the records of a resource or a user. Each record type turns
 * itself into a PropItem, and makePropItemRequest combines that with a call mode into a service
 * name and params, which are compared with literal JSON. Nothing is executed, so a wrong field
 * shows up without a server. A separate test covers FeaturesService on its own, with lists set by
 * hand.
 */
#include "../Network/FixedRequestContext.hpp"

#include "Models/Geofence.hpp"
#include "Models/MobileAppEntity.hpp"
#include "Models/Resource.hpp"
#include "Models/UnitNotification.hpp"
#include "Models/UserNotification.hpp"
#include "Settings/FeaturesService.hpp"
#include "Settings/PropItemActions.hpp"

#include <gtest/gtest.h>

using namespace fleet;

TEST(PropItemActions, EveryRecordsParamsWithTheCallMode)
{
    UnitNotification rule(12, UnitNotification::ControlType::geozone);
    rule.id = 4;
    rule.name = "In depot";
    rule.unitIdentifiers = {1, 2};
    Geofence zone("Depot", 5, 12);
    zone.type = GeofenceType::polygon;
    MobileAppEntity app{"Fleet", 3, "token", "", Json::object(), Json::object(), 42};
    UserNotification message;
    message.id = 9;
    message.itemId = 42;

    // owner is the id of the resource or user that holds the record, not of the record: the rule
    // has id 4 and belongs to 12.
    struct Case {
        const char* name;
        PropItem item;
        std::int64_t owner;
        const char* svc;
        const char* update;
        const char* remove;
    };
    // The form of the owner's id depends on the record. A zone sends itemId as the number 12 in
    // both calls, and a registration sends it as the text "42". The rule, the report and the
    // message have no itemId in an update and send "0" in a removal, even though their PropItem
    // carries the owner's id.
    const Case cases[] = {
        {"rule", rule.propItem(), 12, "resource/update_notification",
         R"({"id": 4, "n": "In depot", "txt": "", "ta": 0.0, "td": 0.0, "ma": 0, "fl": 0, "ac": 0, "un": [1, 2],
             "act": ["mobile_apps"], "trg": "geozone", "crc": 0, "trg_p": {}, "callMode": "update"})",
         R"({"id": 4, "itemId": "0", "callMode": "delete"})"},
        {"report", ReportTemplate{7, 12, "Trips", ItemTypes::unit, 42}.propItem(), 12, "resource/update_report",
         R"({"id": 7, "n": "Trips", "ct": "avl_unit", "c": 42, "callMode": "update"})",
         R"({"id": 7, "itemId": "0", "callMode": "delete"})"},
        {"zone", zone.propItem(), 12, "resource/update_zone",
         R"({"n": "Depot", "id": 5, "itemId": 12, "ar": 0, "c": 0, "d": "", "icon": "", "pr": 0, "min": 0,
             "max": 18, "b": {}, "libId": 0, "t": 2, "callMode": "update"})",
         R"({"id": 5, "itemId": 12, "callMode": "delete"})"},
        {"registration", app.propItem(), 42, "user/update_mobile_app",
         R"({"as": {}, "cp": {}, "e": "", "id": 3, "n": "Fleet", "uid": "token", "itemId": "42", "callMode": "update"})",
         R"({"id": 3, "itemId": "42", "callMode": "delete"})"},
        {"message", message.propItem(), 42, "user/update_notification", R"({"id": 9, "callMode": "update"})",
         R"({"id": 9, "itemId": "0", "callMode": "delete"})"},
    };
    ActionFactory factory(test::FixedRequestContext::make(), test::UnsentPerformer::make());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.item.id, c.owner);
        auto update = makePropItemRequest(factory, c.item, PropItemCallMode::update, nullptr);
        EXPECT_EQ(update->svc(), c.svc);
        EXPECT_EQ(update->timeoutInterval(), 60);
        // Parsed values are compared, so the order of keys in the literals does not matter, but a
        // missing or additional key does.
        EXPECT_EQ(update->params(), Json::parse(c.update));
        // A removal carries the record's id, itemId and the call mode, and none of the record's
        // other fields.
        EXPECT_EQ(makePropItemRequest(factory, c.item, PropItemCallMode::delete_, nullptr)->params(),
                  Json::parse(c.remove));
        // Creating sends the same fields as updating, with callMode as the one difference, so the
        // expected value is derived from the update.
        Json created = Json::parse(c.update);
        created["callMode"] = "create";
        EXPECT_EQ(c.item.requestParams(PropItemCallMode::create), created);
        EXPECT_EQ(c.item.requestParams(PropItemCallMode::enable)["callMode"], "enable");
    }
    EXPECT_TRUE(makePropItemAction(factory, app.propItem(), PropItemCallMode::create, nullptr));
}

TEST(FeaturesService, FirstEntryOfAServiceDecides)
{
    FeaturesService service;
    // Before features have been set at all, a service reads as off and the question is not an
    // error.
    EXPECT_FALSE(service.isEnabled(FeatureServiceRepresentation::notifications));
    // notifications is listed twice on purpose, first off and then on. The result is off, so a
    // later entry cannot switch a service on again. locator is not listed and reads as off.
    service.setFeatures(Features{false,
                                 {{FeatureServiceRepresentation::video, true},
                                  {FeatureServiceRepresentation::notifications, false},
                                  {FeatureServiceRepresentation::notifications, true}}});
    EXPECT_TRUE(service.isEnabled(FeatureServiceRepresentation::video));
    EXPECT_FALSE(service.isEnabled(FeatureServiceRepresentation::notifications));
    EXPECT_FALSE(service.isEnabled(FeatureServiceRepresentation::locator));
    // The name on the wire can differ from the enumerator: "zones_library" gives geofences, while
    // the enumerator's own name is not accepted.
    EXPECT_EQ(fromRawValue<FeatureServiceRepresentation>("zones_library"), FeatureServiceRepresentation::geofences);
    EXPECT_EQ(fromRawValue<FeatureServiceRepresentation>("geofences"), std::nullopt);
    // Clearing the features has to switch off a service that was on a moment ago, so no earlier
    // answer may be remembered.
    service.setFeatures(std::nullopt);
    EXPECT_FALSE(service.isEnabled(FeatureServiceRepresentation::video));
}
