/*
 * Checks a notification rule from its JSON entry to the request that stores it, along with its
 * titles, whether it can be edited and the one-line summary of its parameters. Most rules start
 * from one complete JSON text that a helper alters, so each expectation hangs on a single change.
 * Reading is strict about required keys and value types but lenient about unknown names. The
 * summary test instead builds empty rules of a given kind and sets their parameters directly.
 */
#include "Models/UnitNotification.hpp"
#include "Platform/Localization.hpp"

#include "AppTexts.hpp"

#include <gtest/gtest.h>

using namespace fleet;
using ControlType = UnitNotification::ControlType;
using Action = UnitNotification::Action;

namespace {

// Holds each key that reading requires, plus an action name that does not exist. "txt" is left out
// on purpose to show its default.
const char* rule = R"({"id": 4, "n": "Speeding", "ta": 0, "td": 0, "ma": 0, "fl": 1, "ac": 3, "un": [1, 2],
                       "act": ["email", "no such action", "mobile_apps"], "trg": "speed", "crc": 99,
                       "trg_p": {"min_speed": 60, "max_speed": 90}})";

// Keys are removed after the changes are merged in, so a key named in both ends up absent. The
// entry key "7" and the resource id 12 come from outside the JSON, as they do for a rule inside
// its resource.
std::optional<UnitNotification> ruleWith(const char* changes, const std::vector<std::string>& removed = {})
{
    Json object = Json::parse(rule);
    object.update(Json::parse(changes));
    for (const auto& key : removed)
        object.erase(key);
    return UnitNotification::fromEntry("7", object, 12);
}

} // namespace

TEST(UnitNotification, ReadsRequiredKeysAndDefaults)
{
    auto read = ruleWith("{}");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->sequenceNumber, "7");
    EXPECT_EQ(read->resourceId, 12);
    EXPECT_EQ(read->text, "");
    EXPECT_EQ(read->controlType, ControlType::speed);
    // An action with an unknown name is skipped and the order of the others is kept.
    EXPECT_EQ(read->actionList, (std::vector<Action>{Action::email, Action::mobile_apps}));
    EXPECT_EQ(read->unitIdentifiers, (std::vector<std::int64_t>{1, 2}));

    // An unknown trigger still gives a rule, of kind unknown, and parameters that are not an
    // object become an empty one.
    EXPECT_EQ(ruleWith(R"({"trg": "teleport"})")->controlType, ControlType::unknown);
    EXPECT_EQ(ruleWith(R"({"trg_p": [1]})")->controlTypeParams, Json::object());
    // These defects reject the whole entry: a missing required key, a fraction among the unit ids,
    // a number among the actions, a time given as text, and an entry that is not an object.
    EXPECT_FALSE(ruleWith("{}", {"crc"}));
    EXPECT_FALSE(ruleWith(R"({"un": [1, 2.5]})"));
    EXPECT_FALSE(ruleWith(R"({"act": ["email", 1]})"));
    EXPECT_FALSE(ruleWith(R"({"ta": "0"})"));
    EXPECT_FALSE(UnitNotification::fromEntry("7", Json("x"), 12));
}

TEST(UnitNotification, NewRuleAndRequestParams)
{
    UnitNotification fresh(7, ControlType::geozone);
    EXPECT_EQ(fresh.resourceId, 7);
    EXPECT_EQ(fresh.actionList, std::vector<Action>{Action::mobile_apps});
    EXPECT_TRUE(fresh.unitIdentifiers.empty());

    PropItem item = ruleWith("{}")->propItem();
    // The request is addressed to the resource, 12, while the rule's own id 4 goes into the
    // parameters. The text is sent even though it was absent on reading, and the unknown action
    // does not come back.
    EXPECT_EQ(item.id, 12);
    EXPECT_EQ(item.svc, "resource/update_notification");
    EXPECT_EQ(item.params, Json::parse(R"({"id": 4, "n": "Speeding", "txt": "", "ta": 0.0, "td": 0.0, "ma": 0,
        "fl": 1, "ac": 3, "un": [1, 2], "act": ["email", "mobile_apps"], "trg": "speed", "crc": 99,
        "trg_p": {"min_speed": 60, "max_speed": 90}})"));
}

TEST(UnitNotification, EditableKindsFollowTheAccountService)
{
    Features enabled{false, {{FeatureServiceRepresentation::notifications, true}}};
    // The service is listed twice with opposite values, so the order of the entries matters.
    Features disabled{
        false,
        {{FeatureServiceRepresentation::notifications, false}, {FeatureServiceRepresentation::notifications, true}}};
    Features other{false, {{FeatureServiceRepresentation::video, true}}};
    UnitNotification speed = *ruleWith("{}");
    // The kind alone does not settle it: this is a speed rule too, but its idle time parameter
    // takes it out of the editable ones.
    UnitNotification idleSpeed = *ruleWith(R"({"trg_p": {"min_idle_time": 5}})");
    UnitNotification outage = *ruleWith(R"({"trg": "outage"})");
    UnitNotification geozone = *ruleWith(R"({"trg": "geozone"})");

    EXPECT_TRUE(speed.isEditableInApp(enabled));
    EXPECT_TRUE(geozone.isEditableInApp(enabled));
    EXPECT_FALSE(idleSpeed.isEditableInApp(enabled));
    EXPECT_FALSE(outage.isEditableInApp(enabled));
    EXPECT_FALSE(speed.isEditableInApp(disabled)) << "the first entry of the service decides";
    EXPECT_FALSE(speed.isEditableInApp(other));
    // Without any account features nothing may be edited, just as when the service is not listed.
    EXPECT_FALSE(speed.isEditableInApp(std::nullopt));
}

TEST(UnitNotification, TitlesAndKindFromTitle)
{
    const Localization texts = test::appTexts();
    EXPECT_EQ(allCases<ControlType>().size(), 24u);
    EXPECT_EQ(localizedTitle(ControlType::unknown, texts), texts.text("None"));
    // Two kinds share this title, so going back from title to kind is not an exact inverse: a
    // speeding_gis rule's title leads to speed.
    EXPECT_EQ(localizedTitle(ControlType::speeding_gis, texts), texts.text("SPEED"));
    EXPECT_EQ(controlTypeFromLocalizedTitle(texts.text("SPEED"), texts), ControlType::speed);
    EXPECT_EQ(controlTypeFromLocalizedTitle(texts.text("NOTIFICATION_GEOFENCES"), texts), ControlType::geozone);
    EXPECT_EQ(controlTypeFromLocalizedTitle(texts.text("Alarm (SOS)"), texts), ControlType::alarm);
    EXPECT_EQ(controlTypeFromLocalizedTitle("Fuel theft", texts), std::nullopt);
}

TEST(UnitNotification, ParameterSummary)
{
    const Localization texts = test::appTexts();
    const std::string kmh = texts.text("KMH");
    const std::string mph = texts.text("MPH");
    const std::string bullet = " \u2022 ";
    struct Case {
        const char* kind;
        const char* params;
        std::optional<MeasureUnitsType> measure;
        // No summary at all is different from an empty one.
        std::optional<std::string> summary;
    };
    // Without a measure, speeds are shown in km/h, and us and ip both give mph. A missing lower
    // speed leaves its number out but keeps unit and dash, and msg_param likewise keeps its
    // separators around missing parts. Bounds may be numbers or texts, but the geozone type has to
    // be text: "0" gives the inside wording, while the number 1 gives no summary. Geofence names
    // go in front of the wording. A speeding_gis rule without a tolerance gets the default text,
    // and outage has no summary.
    const Case cases[] = {
        {"speed", R"({"min_speed": 60, "max_speed": 90})", MeasureUnitsType::si, "60 " + kmh + " - 90 " + kmh},
        {"speed", R"({"min_speed": 60, "max_speed": 90})", std::nullopt, "60 " + kmh + " - 90 " + kmh},
        {"speed", R"({"max_speed": "90"})", MeasureUnitsType::us, " " + mph + " - 90 " + mph},
        {"geozone", R"({"type": "0"})", {}, texts.text("NOTIFICATION_PARAMETER_IN_GEOFENCE")},
        {"geozone", R"({"type": 1})", {}, std::nullopt},
        {"geozone",
         R"({"type": "1", "geofence_names": "Depot"})",
         {},
         "Depot" + bullet + texts.text("NOTIFICATION_PARAMETER_OUT_GEOFENCE")},
        {"geozone", R"({})", {}, std::nullopt},
        {"alarm", R"({})", {}, texts.text("WARNING")},
        {"msg_param",
         R"({"type": "1", "param": "P", "lower_bound": 5, "upper_bound": 10})",
         {},
         "P" + bullet + "5 - 10" + bullet + texts.text("NOTIFICATION_PARAMETER_MESSAGE_OUTSIDE_RANGE")},
        {"msg_param",
         R"({"type": "0"})",
         {},
         bullet + " - " + bullet + texts.text("NOTIFICATION_PARAMETER_MESSAGE_INSIDE_RANGE")},
        {"speeding_gis", R"({})", {}, texts.text("NOTIFICATION_PARAM_DEFAULT")},
        {"speeding_gis", R"({"speeding_tolerance": "10"})", MeasureUnitsType::ip, "10 " + mph},
        {"outage", R"({"type": "0"})", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        // The kind is dereferenced without a check, so each case must use the exact name of a
        // control type.
        UnitNotification notification(1, *fromRawValue<ControlType>(c.kind));
        notification.controlTypeParams = Json::parse(c.params);
        EXPECT_EQ(notification.parameterDescription(c.measure, texts), c.summary) << c.kind << " " << c.params;
    }
}
