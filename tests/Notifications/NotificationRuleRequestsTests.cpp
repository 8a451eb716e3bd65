// The rule calls as they reach a loopback server, the parameters of a new rule, the rule
// editor's saves, and the message parameters' subscription.
#include "Notifications/AddNotificationTransferModel.hpp"
#include "Notifications/EditNotificationInteractor.hpp"
#include "Notifications/NotificationRuleRequests.hpp"
#include "Notifications/ParameterMessageListModule.hpp"

#include "AppTexts.hpp"
#include "Network/ActionFactory.hpp"
#include "Network/FixedRequestContext.hpp"
#include "Network/NetworkTestSupport.hpp"
#include "Platform/SerialQueue.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/StoreTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace fleet {
namespace {

using ControlType = UnitNotification::ControlType;
using test::Received;
using test::ScriptedReply;
using test::serviceOutcome;

// Sends rule calls to the base fixture's scripted server and collects each completion's outcome as
// text. The context and the factory are built from the server and performer of the base, which
// already exist when these members are initialised.
class NotificationRuleRequestsTest : public test::NetworkFixture {
protected:
    ~NotificationRuleRequestsTest() override
    {
        // The factory was given the performer, so it is released first, then the performer and the
        // HTTP client. This happens before the base fixture's own teardown begins.
        factory.reset();
        performer.reset();
        http.reset();
    }

    // Sends the action and gives the params it carried and the completion's outcome.
    std::pair<Json, std::string> send(const std::shared_ptr<NetworkRequestAction>& action)
    {
        // Clears the recorded requests, so the last one found below belongs to this action. Tests
        // script their replies before calling send(), so those have to outlast this call.
        server.clear();
        action->execute();
        // Outcomes are never cleared, so the wait is for their running total: the third action
        // waits for three and reads the one at index 2.
        const auto outcomes = received.waitFor(++sent);
        EXPECT_TRUE(server.waitForRequests(1, std::chrono::seconds(20)));
        const auto requests = server.requests();
        // If the request or the outcome did not arrive, null or "none" is returned, and the
        // caller's comparison fails instead of an index going out of range.
        return {requests.empty() ? Json() : requests.back().params,
                outcomes.size() < sent ? "none" : outcomes[sent - 1]};
    }
    // Also checks that the completion runs on the main queue, then stores its outcome for send()
    // to pick up.
    notificationReplies::UpdateCompletion record()
    {
        return [this](const std::optional<NetworkServiceError>& error) {
            EXPECT_TRUE(main->isCurrent());
            received.add(serviceOutcome(error));
        };
    }

    std::shared_ptr<test::FixedRequestContext> context = test::FixedRequestContext::make(server.baseUrl(), "SID");
    std::shared_ptr<ActionFactory> factory = std::make_shared<ActionFactory>(context, performer);
    std::shared_ptr<SerialQueue> main = std::make_shared<SerialQueue>("main");
    Received<std::string> received;
    std::size_t sent = 0;
};

TEST(NotificationRuleParams, ANewRuleHasItsSixteenKeysItsTriggerAndItsText)
{
    const auto texts = test::appTexts();
    // The fields reach the rule as "ta", "tz" and "la", and the app name and the user id together
    // form the "apps" text of its action.
    const NotificationRuleOwner owner{1766140000.5, 134225920, "es-ES", "Fleet Desk", 1001};
    struct Case {
        ControlType type;
        Json settings;
        Json trigger;
        std::string textKey;
    };
    // The first row shows the merging: "merge" is a default and stays 0 although the setting says
    // 1, while "max_speed" has no default for this type and is added as 90. For a geozone
    // "max_speed" is itself a default of 0. Both speed types share one text.
    const std::vector<Case> cases = {
        // A default wins over a setting of the same key; other settings are added.
        {ControlType::speed,
         {{"merge", 1}, {"max_speed", 90}},
         {{"sensor_type", ""},
          {"sensor_name_mask", ""},
          {"lower_bound", 0},
          {"upper_bound", 0},
          {"merge", 0},
          {"max_speed", 90}},
         "NOTIFICATION_SPEED_TXT"},
        {ControlType::speeding_gis,
         Json::object(),
         {{"sensor_type", ""}, {"sensor_name_mask", ""}, {"lower_bound", 0}, {"upper_bound", 0}, {"merge", 0}},
         "NOTIFICATION_SPEED_TXT"},
        {ControlType::geozone,
         {{"geozone_ids", "12_34"}, {"type", 1}},
         {{"sensor_type", ""},
          {"sensor_name_mask", ""},
          {"merge", 0},
          {"min_speed", 0},
          {"max_speed", 0},
          {"geozone_ids", "12_34"},
          {"type", 1}},
         "NOTIFICATION_GEOZONE_TXT"},
        {ControlType::alarm, Json::object(), Json::object(), "NOTIFICATION_ALARM_TXT"},
        {ControlType::msg_param,
         {{"param", "pwr"}},
         {{"kind", 0}, {"textMask", ""}, {"param", "pwr"}},
         "NOTIFICATION_MSG_PARAM_TXT"},
        // A kind without defaults sends its settings alone, and no text.
        {ControlType::fuel_theft, {{"merge", 1}}, {{"merge", 1}}, ""},
        {ControlType::unknown, Json::object(), Json::object(), ""},
    };
    for (const auto& c : cases) {
        AddNotificationTransferModel model;
        model.unitIds = {3001, 3002};
        model.controlType = c.type;
        model.controlTypeSettings = c.settings;
        model.name = " Over 90 ";
        const Json params = model.notificationParams(owner, texts);
        const Json schedule = {{"f1", 0}, {"f2", 0}, {"t1", 0}, {"t2", 0}, {"m", 0}, {"y", 0}, {"w", 0}};
        // "apps" is a string that holds JSON, not a nested object, so the app name and the user id
        // are compared in their written form. The name keeps its outer spaces.
        const Json expected = {
            {"n", " Over 90 "},
            {"ta", 1766140000.5},
            {"td", 0},
            {"tz", 134225920},
            {"la", "es-ES"},
            {"ma", 0},
            {"sch", schedule},
            {"ctrl_sch", schedule},
            {"un", Json::array({3001, 3002})},
            {"act", Json::array({{{"t", "mobile_apps"}, {"p", {{"apps", R"({"Fleet Desk":[1001]})"}}}}})},
            {"fl", 0},
            {"mast", 0},
            {"mpst", 0},
            {"cdt", 0},
            {"mmtd", 3600},
            {"cp", 3600},
            {"trg", {{"p", c.trigger}, {"t", std::string(rawValue(c.type))}}},
            {"txt", c.textKey.empty() ? std::string() : texts.text(c.textKey)},
        };
        EXPECT_EQ(params, expected) << rawValue(c.type);
        // The sixteen fixed keys plus "trg" and "txt" make eighteen.
        EXPECT_EQ(params.size(), 18u);
        if (!c.textKey.empty()) {
            // Both sides of the comparison above take their text from the same table, so a key
            // handed back in place of a missing text would go unnoticed there.
            EXPECT_NE(params["txt"], c.textKey) << "the text table has the kind's text";
        }
    }

    // Without a language, an app name or a user.
    AddNotificationTransferModel model;
    // Only the language has a fallback, "en". An empty app name and the user 0 are still written
    // out.
    const auto params = model.notificationParams({0, 0, "", "", 0}, texts);
    EXPECT_EQ(params["la"], "en");
    EXPECT_EQ(params["act"][0]["p"]["apps"], R"({"":[0]})");
    // The JSON library treats 0 and 0.0 as equal, so the type needs a check of its own: the time
    // has to stay a floating-point number even when it is whole.
    EXPECT_TRUE(params["ta"].is_number_float());
}

TEST(NotificationRuleParams, TheEventActionIsAddedOnceAndOnlyTheFirstIsRemoved)
{
    const Json apps = {{"t", "mobile_apps"}, {"p", {{"apps", "{}"}}}};
    const Json event = notificationRequests::eventRegistrationAction();
    EXPECT_EQ(event, (Json{{"t", "event"}, {"p", {{"flags", 0}}}}));
    const Json otherEvent = {{"t", "event"}, {"p", {{"flags", 4}}}};
    struct Case {
        Json params;
        bool enabled;
        Json expected;
    };
    // When switching on, an action of type "event" counts as present whatever its flags, so
    // nothing is added beside the one with flags 4. An "act" that is not a list of objects is
    // replaced by the event action alone. When switching off, the first event goes even if its
    // flags differ from the ones this code adds, a later one stays, and a missing or unreadable
    // "act" is left as it was.
    const std::vector<Case> cases = {
        {{{"act", Json::array({apps})}}, true, {{"act", Json::array({apps, event})}}},
        {{{"act", Json::array({apps, otherEvent})}}, true, {{"act", Json::array({apps, otherEvent})}}},
        {{{"n", "x"}}, true, {{"n", "x"}, {"act", Json::array({event})}}},
        {{{"act", "mobile_apps"}}, true, {{"act", Json::array({event})}}},
        {{{"act", Json::array({"mobile_apps"})}}, true, {{"act", Json::array({event})}}},
        {{{"act", Json::array({apps, otherEvent, event})}}, false, {{"act", Json::array({apps, event})}}},
        {{{"act", Json::array({apps})}}, false, {{"act", Json::array({apps})}}},
        {{{"n", "x"}}, false, {{"n", "x"}}},
        {{{"act", Json::array({"event"})}}, false, {{"act", Json::array({"event"})}}},
    };
    for (const auto& c : cases) {
        // The function edits its argument in place, so it works on a copy and the original stays
        // available for the failure message.
        Json params = c.params;
        notificationRequests::setRegisterEventAction(params, c.enabled);
        EXPECT_EQ(params, c.expected) << c.params.dump() << (c.enabled ? " on" : " off");
    }
}

TEST_F(NotificationRuleRequestsTest, EachCallSendsItsOwnKeysOverTheGivenOnesAndReadsItsReply)
{
    // Four of these keys clash with what the calls set themselves: the resource, the rule, the
    // message storing and the mode. Only "n" may come through unchanged, which the create shows by
    // sending id 0 and mode "create" in place of 9 and "delete".
    const Json given = {{"n", "Over 90"}, {"itemId", 5}, {"id", 9}, {"store_msg", 0}, {"callMode", "delete"}};
    server.script("resource/update_notification", {ScriptedReply::json({{"error", 4}})});
    auto [created, createdOutcome] = send(notificationRequests::createNotification(
        *factory, 1000, given, {{"notification_type", std::string("speed")}}, *analytics, main, record()));
    EXPECT_EQ(created, (Json{{"n", "Over 90"}, {"itemId", 1000}, {"id", 0}, {"store_msg", 1}, {"callMode", "create"}}));
    EXPECT_EQ(createdOutcome, "inResponse:4");
    // The create is told whether or not it succeeds.
    std::vector<AnalyticsParameters> creates;
    // Picks the creation events out of what was recorded, so other events do not matter. Exactly
    // one is expected although the server answered with error 4.
    for (const auto& event : client->recorded())
        if (event.name == "notification_create")
            creates.push_back(event.parameters);
    EXPECT_EQ(creates, (std::vector<AnalyticsParameters>{{{"notification_type", std::string("speed")}}}));

    // An update's merged data cannot turn it into another call or another rule.
    server.script("resource/update_notification", {ScriptedReply::json(Json::parse(R"([9, {"id": 9}])"))});
    auto [updated, updatedOutcome] =
        send(notificationRequests::updateNotification(*factory, 1000, 9, given, main, record()));
    EXPECT_EQ(updated, (Json{{"n", "Over 90"}, {"itemId", 1000}, {"id", 9}, {"store_msg", 1}, {"callMode", "update"}}));
    EXPECT_EQ(updatedOutcome, "ok");

    struct Case {
        const char* name;
        // A function and not a finished action, so each request is built only when its turn comes,
        // after its reply has been scripted.
        std::function<std::shared_ptr<NetworkRequestAction>()> action;
        const char* reply;
        Json params;
        std::string outcome;
    };
    // A reply can be well formed and still fail: "[8, null]" confirms a deletion, but of rule 8
    // while 9 was asked for, so it reads as a parsing error. Enabling and disabling share one mode
    // and differ only in "e".
    const std::vector<Case> cases = {
        {"delete",
         [&] { return notificationRequests::deleteNotification(*factory, 1000, 9, main, record()); },
         "[9, null]",
         {{"itemId", 1000}, {"id", 9}, {"callMode", "delete"}},
         "ok"},
        {"delete of another",
         [&] { return notificationRequests::deleteNotification(*factory, 1000, 9, main, record()); },
         "[8, null]",
         {{"itemId", 1000}, {"id", 9}, {"callMode", "delete"}},
         "inResponse:parsing"},
        {"enable",
         [&] { return notificationRequests::enableNotification(*factory, 1000, 9, true, main, record()); },
         R"([9, {"id": 9}])",
         {{"itemId", 1000}, {"id", 9}, {"callMode", "enable"}, {"e", 1}},
         "ok"},
        {"disable refused",
         [&] { return notificationRequests::enableNotification(*factory, 1000, 9, false, main, record()); },
         R"({"error": 7})",
         {{"itemId", 1000}, {"id", 9}, {"callMode", "enable"}, {"e", 0}},
         "inResponse:7"},
        {"data",
         [&] {
             // Two rules are asked for and one comes back. That is a success with a list of one,
             // so a caller cannot count on getting an entry for each id.
             return notificationRequests::notificationData(
                 *factory, 1000, {9, 10}, main,
                 [this](std::optional<std::vector<Json>> found, const std::optional<NetworkServiceError>& error) {
                     received.add(serviceOutcome(error) + " " + (found ? std::to_string(found->size()) : "-"));
                 });
         },
         R"([{"id": 9}])",
         {{"itemId", 1000}, {"col", {9, 10}}},
         "ok 1"},
        {"data of an error",
         [&] {
             // On an error the list itself is absent, shown as "-", which keeps it apart from an
             // empty list, shown as 0.
             return notificationRequests::notificationData(
                 *factory, 1000, {9}, main,
                 [this](std::optional<std::vector<Json>> found, const std::optional<NetworkServiceError>& error) {
                     received.add(serviceOutcome(error) + " " + (found ? std::to_string(found->size()) : "-"));
                 });
         },
         R"({"error": 6})",
         {{"itemId", 1000}, {"col", {9}}},
         "inResponse:6 -"},
        {"search",
         [&] {
             // Here the rules come as a plain vector. A reply without items is a success with no
             // rules.
             return notificationRequests::searchResourceNotifications(
                 *factory, main,
                 [this](std::vector<UnitNotification> rules, const std::optional<NetworkServiceError>& error) {
                     received.add(serviceOutcome(error) + " " + std::to_string(rules.size()));
                 });
         },
         R"({"items": []})",
         {{"spec",
           {{"itemsType", "avl_resource"},
            {"propName", "notifications"},
            {"propType", "propitemname"},
            {"propValueMask", "*"},
            {"sortType", "notifications"}}},
          {"force", 1},
          {"flags", 1025},
          {"from", 0},
          {"to", 0}},
         "ok 0"},
    };
    for (const auto& c : cases) {
        // The service is chosen by how the case's name begins: "data" and "search" have their own,
        // and the rest go to the update call. A new case has to be named to match, or its reply is
        // scripted for the wrong service.
        const std::string svc = std::string(c.name).starts_with("data")     ? "resource/get_notification_data"
                                : std::string(c.name).starts_with("search") ? "core/search_items"
                                                                            : "resource/update_notification";
        server.script(svc, {ScriptedReply::json(Json::parse(c.reply))});
        auto [params, result] = send(c.action());
        EXPECT_EQ(params, c.params) << c.name;
        EXPECT_EQ(result, c.outcome) << c.name;
    }
}

// The parameters step over a real store: the units' parameters of the last 7 days from the
// subscription's reply, the rule's own one first when no unit reports it; when the step goes,
// only the flag it added is taken away again, for the same units, also after a failed load.
TEST_F(NotificationRuleRequestsTest, TheParameterStepReadsItsUnitsAndTakesOnlyItsFlagAway)
{
    // The interactor gets this fixed time as its clock, so the ages of the parameters below are
    // exact.
    const double now = 1'800'000'000;
    test::TemporaryFolder folder;
    auto storage = std::make_shared<DataStorage>(DataStorage::makeConfiguration(folder.path()));
    // The store learns from this map that class 2 means a unit; the items built below carry that
    // class.
    storage->setClassCodeMap([] { return std::map<std::int64_t, ItemTypes>{{2, ItemTypes::unit}}; });
    const auto unitData = [now](std::int64_t id, const char* name, Json prms) {
        return Json{{"i", id},
                    {"d", {{"id", id}, {"nm", name}, {"cls", 2}, {"mu", 0}, {"uacl", 1}, {"prms", std::move(prms)}}},
                    {"f", 0x300001}};
    };
    // "old" is one second past the age limit and must disappear. Both vans report "fuel_lvl", but
    // it may show up only once; the value expected is Van 1's 31, although Van 2's 5 is newer.
    const Json reply = Json::array(
        {unitData(3001, "Van 1",
                  {{"fuel_lvl", {{"v", 31}, {"ct", now - 60}, {"at", now - 60}}},
                   {"old", {{"v", 1}, {"ct", now - messageParameterAge - 1}, {"at", now - messageParameterAge - 1}}}}),
         unitData(
             3002, "Van 2",
             {{"fuel_lvl", {{"v", 5}, {"ct", now}, {"at", now}}}, {"in1", {{"v", 0}, {"ct", now}, {"at", now}}}})});
    server.script("core/update_data_flags",
                  {ScriptedReply::json(reply), ScriptedReply::json(Json::array()), ScriptedReply::json(Json::array()),
                   ScriptedReply::dropped(), ScriptedReply::json(Json::array())});
    const auto work = std::make_shared<SerialQueue>("work");
    // Each step gets an interactor of its own, because the flag is taken away when the interactor
    // is destroyed.
    const auto make = [&] {
        return std::make_shared<ParameterMessageListInteractor>(
            ParameterMessageListDependencies{factory, storage, [now] { return now; }, main, work});
    };
    Received<std::string> loads;
    const auto record = [&loads, this](std::optional<std::vector<MessageParam>> params) {
        EXPECT_TRUE(main->isCurrent());
        // A load without a list gives "none", whereas an empty list would give an empty text. A
        // parameter without a value is written with "-".
        std::string names = params ? "" : "none";
        for (const auto& param : params.value_or(std::vector<MessageParam>{}))
            names += (names.empty() ? "" : " ") + param.name + "=" + param.value.value_or("-");
        loads.add(names);
    };

    auto interactor = make();
    interactor->loadMessageParams({3001, 3002}, "ignition", record);
    // "ignition" is the rule's own parameter. No unit reports it, so it is put first and has no
    // value; the reported ones follow.
    ASSERT_EQ(loads.waitFor(1), std::vector<std::string>{"ignition=- fuel_lvl=31 in1=0"});
    // The search runs on the main queue, where the load's completion ran as well. Upper-case
    // "FUEL" finds "fuel_lvl", so case is ignored.
    main->sync([&] { EXPECT_EQ(interactor->search("FUEL").size(), 1u); });
    interactor.reset();
    // The call that takes the flag away has no completion the test could wait for, so its arrival
    // at the server is awaited instead: one call for the load and one for the removal.
    ASSERT_TRUE(server.waitForRequests("core/update_data_flags", 2, std::chrono::seconds(20)));

    // An empty reply and a lost one: nothing to show; the flag still goes when the step goes.
    for (int attempt = 0; attempt < 2; ++attempt) {
        interactor = make();
        interactor->loadMessageParams({3001}, "", record);
        // The results of earlier loads are kept, so the first pass waits for two in total and the
        // second for three.
        ASSERT_EQ(loads.waitFor(static_cast<std::size_t>(2 + attempt)).back(), "none");
        interactor.reset();
    }
    // Three loads and three removals make six calls. Without this wait the last removal could
    // still be on its way when the requests are read.
    ASSERT_TRUE(server.waitForRequests("core/update_data_flags", 6, std::chrono::seconds(20)));
    std::vector<std::string> specs;
    // Each call is reduced to "mode flags units", with -1 or 0 standing in for a missing mode or
    // flags, so a malformed call shows up in the comparison.
    for (const auto& request : server.requests("core/update_data_flags"))
        for (const auto& spec : request.params.value("spec", Json::array()))
            specs.push_back(std::to_string(spec.value("mode", -1)) + " " + std::to_string(spec.value("flags", 0)) +
                            " " + spec.value("data", Json()).dump());
    // Calls of one step after another may cross on the way: their order is the server's.
    std::sort(specs.begin(), specs.end());
    // Mode 1 adds the flag and mode 2 takes it away. Each addition has its removal with the same
    // flag and the same units, also for the two loads that brought nothing, and no other flag is
    // touched.
    EXPECT_EQ(specs, (std::vector<std::string>{"1 1048576 [3001,3002]", "1 1048576 [3001]", "1 1048576 [3001]",
                                               "2 1048576 [3001,3002]", "2 1048576 [3001]", "2 1048576 [3001]"}));
}

} // namespace
} // namespace fleet
