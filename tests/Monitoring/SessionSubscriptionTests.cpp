/*
 * Drives the monitoring service against the loopback server and a real store, and compares the
 * exact requests it sends. Sign-in takes two batches in a fixed order: startSession subscribes the
 * user, the resources and the account, then startInitialMonitoring subscribes the lists and sets
 * up the map layer. The other tests cover single data flags requests, push notifications, report
 * bindings and the way changes of the stored user come back to the manager. Replies are scripted
 * before the call that triggers them, and a batch reply holds one element for each call, in the
 * order of the calls. Where nothing more should happen, a test sleeps for a while and then looks.
 */
#include "MonitoringTestSupport.hpp"

#include "Monitoring/MonitoringRequests.hpp"

using namespace fleet;
using namespace fleet::test;

namespace {

class SessionSubscriptionTest : public MonitoringFixture {
protected:
    std::vector<RecordedRequest> batches() const { return server.requests("core/batch"); }

    // The calls of a recorded batch, as sent.
    static Json calls(const RecordedRequest& batch) { return batch.params.at("params"); }

    // The settings are chosen to leave a mark in the layer request: mode 0 picks 1_6 and 7_1 but
    // not 1_5, and the two flags add up to 3. The 9 in bact is the account resource that the
    // session batch subscribes.
    User signedInUser()
    {
        User user(5);
        user.bact = 9;
        user.customProps = {
            {"znsvlist", R"({"m": 0, "e": {"1_5": 1, "1_6": 2, "7_1": 3}})"}, {"znsn", "1"}, {"zlg", "1"}};
        return user;
    }

    // A resource record with report templates, as the server sends it: "rep" by template id.
    static Json resourceData(std::string name, const Json& templates)
    {
        // Keyed by the template id as a string, so the entry for id 1 sits under "1".
        Json rep = Json::object();
        for (const Json& entry : templates)
            rep[std::to_string(entry["id"].get<std::int64_t>())] = entry;
        // Class 3 is what the fixture's class map reads as a resource; without it the store could
        // not tell the kind of this item.
        return {{"nm", std::move(name)}, {"cls", 3}, {"rep", std::move(rep)}};
    }
    static Json templateEntry(std::int64_t id, const char* kind, const char* name)
    {
        return {{"id", id}, {"n", name}, {"ct", kind}, {"c", 1}};
    }
};

} // namespace

TEST_F(SessionSubscriptionTest, TheSessionBatchSubscribesUserResourcesAndAccountAndSkipsInactiveItems)
{
    server.script("core/batch",
                  {ScriptedReply::json(Json::array({Json::array(), Json::array(), Json::array(), Json::object()}))});
    auto manager = makeManager();
    Received<bool> done;
    // Records whether the completion runs on the manager's work queue, which callers may rely on
    // when they go on from there.
    manager->startSession(signedInUser(), [&] { done.add(manager->workQueue()->isCurrent()); });
    ASSERT_EQ(done.waitFor(1), std::vector<bool>{true});

    ASSERT_EQ(batches().size(), 1u);
    // The ids come from the user: 5 is his own and 9 is his bact. Mode 0 redefines the flags for
    // the user, while mode 1 adds to them for the resources and the account.
    EXPECT_EQ(batches()[0].params, Json::parse(R"({
        "params": [
            {"svc": "core/update_data_flags", "params": {"spec": [{"type": "id", "data": 5, "mode": 0, "flags": 2563}]}},
            {"svc": "core/update_data_flags", "params": {"spec": [{"type": "type", "data": "avl_resource", "mode": 1, "flags": 1060865}]}},
            {"svc": "core/update_data_flags", "params": {"spec": [{"type": "id", "data": 9, "mode": 1, "flags": 1057}]}},
            {"svc": "core/set_session_property", "params": {"prop_name": "skip_nonactive_items", "prop_value": "1"}}
        ],
        "flags": 0})"));
    // The account resource is not stored: no notification follow-up is sent.
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(server.requests("resource/get_notification_data").empty());
    EXPECT_EQ(manager->user()->id, 5);
}

TEST_F(SessionSubscriptionTest, AFailedSessionBatchStillCompletesOnce)
{
    // The connection breaks before any reply, and the completion must still run or the sign-in
    // would hang.
    server.script("core/batch", {ScriptedReply::dropped()});
    auto manager = makeManager();
    Received<bool> done;
    manager->startSession(signedInUser(), [&] { done.add(true); });
    EXPECT_EQ(done.waitFor(1).size(), 1u);
    // waitFor returns at the first call, so a second one could only be seen after a further wait.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(done.values().size(), 1u);
}

TEST_F(SessionSubscriptionTest, TheSignInBatchSubscribesAllUnitsAndGroupsThenTheListLocaleAndLayer)
{
    auto manager = makeManager();
    // The session has to be started first. It uses up batch 0, which is why the request checked
    // below is batch 1.
    startSignedInSession(signedInUser());
    server.script("core/batch", {ScriptedReply::json(Json::array(
                                    {Json::array(), Json::array(), Json::object(), Json::object(), Json::object()}))});

    Received<bool> done;
    manager->startInitialMonitoring([&] { done.add(true); });
    ASSERT_EQ(done.waitFor(1).size(), 1u);
    // No list type yet takes the units; without a saved list the server picks at most 100.
    ASSERT_EQ(batches().size(), 2u);
    // The values trace back to the fixture and the user: 10800 is the time zone value, "pt" comes
    // from "pt-BR", density 3 from a screen scale of 2, and layer flags 3 from "znsn" and "zlg".
    // The order matters too: the calls with mode 1 add flags 17 to the units and groups as a
    // whole, then mode 0 redefines the flags for the units of the list.
    EXPECT_EQ(batches()[1].params, Json::parse(R"({
        "params": [
            {"svc": "core/update_data_flags", "params": {"spec": [{"type": "type", "data": "avl_unit", "mode": 1, "flags": 17}]}},
            {"svc": "core/update_data_flags", "params": {"spec": [{"type": "type", "data": "avl_unit_group", "mode": 1, "flags": 17}]}},
            {"svc": "core/update_data_flags", "params": {"spec": [{"type": "type", "data": "avl_unit", "mode": 0, "flags": 2098739, "maxItems": 100}]}},
            {"svc": "render/set_locale", "params": {"tzOffset": 10800, "language": "pt", "density": 3}},
            {"svc": "render/create_zones_layer", "params": {"layerName": "GeoLayer", "flags": 3,
                "zones": [{"resourceId": 1, "zoneId": [6]}, {"resourceId": 7, "zoneId": [1]}]}}
        ],
        "flags": 0})"));
}

TEST_F(SessionSubscriptionTest, DataFlagsRepliesAreStoredBeforeTheCompletionAndRefusalsGiveNoList)
{
    struct Case {
        const char* name;
        ScriptedReply reply;
        std::optional<std::vector<std::int64_t>> ids;
    };
    // The ids are optional so that a refusal differs from an empty answer: a reply that is no list
    // gives an empty list, an error or a lost connection gives no value. An item counts only if it
    // has data, so 11 without "d" and 12 with a null "d" are left out.
    const std::vector<Case> cases = {
        {"items",
         ScriptedReply::json(
             Json::parse(R"([{"i": 10, "d": {"nm": "Ten", "cls": 1}}, {"i": 11}, {"i": 12, "d": null}])")),
         std::vector<std::int64_t>{10}},
        {"not a list", ScriptedReply::json(Json::object()), std::vector<std::int64_t>{}},
        {"server error", ScriptedReply::json({{"error", 7}}), std::nullopt},
        {"dropped connection", ScriptedReply::dropped(), std::nullopt},
    };
    auto manager = makeManager();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the requests of the previous case, so that each case can expect exactly one.
        server.clear();
        server.script("core/update_data_flags", {c.reply});
        Received<std::optional<std::vector<std::int64_t>>> done;
        std::optional<std::string> storedName;
        manager
            ->updateDataFlags(UpdateDataFlagsRequestInfo::col({10, 11}), UpdateDataFlagsRequestMode::add, 0x200633,
                              std::nullopt,
                              [&](const std::optional<std::vector<std::int64_t>>& ids) {
                                  // Reads the store inside the completion, which proves that the
                                  // unit was written before the caller was told.
                                  if (auto unit = storage->getUnitSync(10))
                                      storedName = unit->name;
                                  done.add(ids);
                              })
            ->execute();
        auto results = done.waitFor(1);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0], c.ids);
        // The store is shared by the cases and unit 10 stays in it after the first, so the name
        // says something only where ids came back.
        if (c.ids && !c.ids->empty()) {
            EXPECT_EQ(storedName, "Ten");
        }
        ASSERT_EQ(server.requests("core/update_data_flags").size(), 1u);
        EXPECT_EQ(server.requests("core/update_data_flags")[0].params,
                  Json::parse(R"({"spec": [{"type": "col", "data": [10, 11], "mode": 1, "flags": 2098739}]})"));
    }
}

TEST_F(SessionSubscriptionTest, TheAccountsPushingNotificationsAreSavedToStoreTheirMessages)
{
    // Three shapes of notification: one with two push actions around an e-mail, one whose push
    // action has no "p", and one without an id, which can't be updated and so must not be sent.
    const Json notifications = Json::parse(R"([
        {"id": 1, "n": "Speeding", "act": [{"t": "mobile_apps", "p": {"apps": "{}", "store_msg": "0"}},
                                           {"t": "email", "p": {"email_to": "a@b"}},
                                           {"t": "mobile_apps", "p": {"apps": "[]"}}]},
        {"id": 2, "n": "Geofence", "act": [{"t": "mobile_apps"}]},
        {"n": "no id", "act": []}
    ])");
    server.script("resource/get_notification_data", {ScriptedReply::json(notifications)});
    server.script("core/batch", {ScriptedReply::json(Json::array({Json::object(), Json::object()}))});
    auto manager = makeManager();
    Resource account(9);
    // The push action stands second in the list, behind an e-mail, so looking at the first action
    // alone would miss it. Notification 3 has only e-mail actions and must not be asked for.
    for (auto [id, action] :
         {std::pair{1, UnitNotification::Action::mobile_apps}, std::pair{2, UnitNotification::Action::mobile_apps},
          std::pair{3, UnitNotification::Action::email}}) {
        UnitNotification notification(9, UnitNotification::ControlType::unknown);
        notification.id = id;
        notification.actionList = {UnitNotification::Action::email, action};
        account.notifications.push_back(notification);
    }
    manager->ensureStoredPushMessages(account);
    // The resource is noted at once, before the server has answered.
    EXPECT_EQ(manager->monitoredResourceIds(), (std::set<std::int64_t>{9}));
    ASSERT_TRUE(eventually([&] { return batches().size() == 1; }));

    const auto asked = server.requests("resource/get_notification_data");
    ASSERT_EQ(asked.size(), 1u);
    // Only the notifications with a push action, 1 and 2, are requested.
    EXPECT_EQ(asked[0].params, Json::parse(R"({"itemId": 9, "col": [1, 2]})"));
    const Json sent = calls(batches()[0]);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["svc"], "resource/update_notification");
    // "store_msg" appears twice in different forms: the number 1 on the request itself and the
    // string "1" inside each push action. It replaces the "0" of the first action and is added to
    // the third, which had none, while the e-mail action stays as it was.
    EXPECT_EQ(sent[0]["params"],
              Json::parse(R"({"itemId": 9, "id": 1, "store_msg": 1, "callMode": "update", "n": "Speeding",
        "act": [{"t": "mobile_apps", "p": {"apps": "{}", "store_msg": "1"}},
                {"t": "email", "p": {"email_to": "a@b"}},
                {"t": "mobile_apps", "p": {"apps": "[]", "store_msg": "1"}}]})"));
    // An action without "p" is sent back unchanged, yet the update still goes out with its own
    // "store_msg".
    EXPECT_EQ(sent[1]["params"],
              Json::parse(R"({"itemId": 9, "id": 2, "store_msg": 1, "callMode": "update", "n": "Geofence",
        "act": [{"t": "mobile_apps"}]})"));
}

TEST_F(SessionSubscriptionTest, AnAccountWithoutPushingNotificationsSendsNothing)
{
    auto manager = makeManager();
    Resource account(9);
    manager->ensureStoredPushMessages(account);
    // The account counts as monitored even though it has nothing to ask for.
    EXPECT_EQ(manager->monitoredResourceIds(), (std::set<std::int64_t>{9}));
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SessionSubscriptionTest, BindingsFollowTheStoredTemplatesAndAFailedResourceKeepsItsOwn)
{
    // Template 2 is bound to a resource, a kind that has no bindings, so the requests below leave
    // it out.
    storeItems({{20, resourceData("North", Json::array({templateEntry(1, "avl_unit", "Trips"),
                                                        templateEntry(2, "avl_resource", "Fuel")}))},
                {30, resourceData("South", Json::array({templateEntry(3, "avl_unit_group", "Stops")}))}});
    const Json northReply = Json::parse(R"([{"id": 1, "n": "Trips", "ct": "avl_unit",
        "p": "{\"bind\": {\"avl_unit\": [\"12\", \"x\", \"34\"]}, \"bindGr\": [\"5\"]}"}])");
    // Template 4 is of an unknown kind and must not end up in the store, which is why two bindings
    // are expected and not three.
    const Json southReply = Json::parse(
        R"([{"id": 3, "n": "Stops", "ct": "avl_unit_group", "p": "{\"bind\": {\"avl_unit_group\": [\"8\"]}}"},
                                            {"id": 4, "n": "Unknown", "ct": "avl_other", "p": "{}"}])");
    // The templates come in name order ("Stops" of South first), and so do the calls.
    server.script("core/batch", {ScriptedReply::json(Json::array({southReply, northReply})),
                                 ScriptedReply::json(Json::array({Json{{"error", 5}}, northReply}))});
    auto manager = makeManager();
    // The templates are already stored at this point, so observing alone must trigger the first
    // batch, without a further change.
    manager->observeReportTemplates();

    auto storedBindings = [&] { return storage->getReportTemplateBindingsSync(); };
    ASSERT_TRUE(eventually([&] { return storedBindings().size() == 2; }));
    ASSERT_EQ(batches().size(), 1u);
    const Json sent = calls(batches()[0]);
    EXPECT_EQ(sent, Json::parse(R"([{"svc": "report/get_report_data", "params": {"itemId": 30, "col": [3], "flags": 1}},
                                    {"svc": "report/get_report_data", "params": {"itemId": 20, "col": [1], "flags": 1}}])"));
    // Gives an empty binding for an unknown id, so a missing one shows up as a failed comparison.
    auto find = [&](std::int64_t id) {
        for (const auto& binding : storedBindings())
            if (binding.id == id)
                return binding;
        return ReportTemplateBinding{};
    };
    EXPECT_EQ(find(1).bindedIds, (std::vector<std::int64_t>{12, 34}));
    EXPECT_EQ(find(1).bindGr, (std::vector<std::int64_t>{5}));
    EXPECT_EQ(find(3).bindedIds, (std::vector<std::int64_t>{8}));
    EXPECT_EQ(find(3).resourceId, 30);

    // A template change of North asks again; South's request fails and keeps South's binding.
    storeItems({{20, resourceData("North", Json::array({templateEntry(1, "avl_unit", "Trips renamed")}))}});
    // The batch being recorded does not mean its reply was handled. The sleep leaves time for
    // that, and only then does it help to wait for the store's queue, since a write must be posted
    // before it can be waited for.
    ASSERT_TRUE(eventually([&] { return batches().size() == 2; }));
    std::this_thread::sleep_for(300ms);
    settleStore();
    // North's binding was replaced and not added a second time, and the error in South's place
    // removed nothing.
    EXPECT_EQ(storedBindings().size(), 2u);
    EXPECT_EQ(find(3).bindedIds, (std::vector<std::int64_t>{8}));
}

TEST_F(SessionSubscriptionTest, OnlyACustomPropertyChangeOfTheStoredUserReachesTheLists)
{
    // The stored user has "m_mm" while the user passed to startSession has not, so the key shows
    // whether the stored version has reached the manager.
    storeItems({{5, Json{{"nm", "driver"}, {"cls", 2}, {"prp", {{"m_mm", "0"}}}, {"bact", 9}}}});
    auto manager = makeManager();
    startSignedInSession(signedInUser());
    // Gives the manager time to see the stored user as its starting point, so that the next
    // updates count as changes.
    std::this_thread::sleep_for(200ms);

    // Updates carry only the changed fields and are merged into the stored item.
    storeItems({{5, Json{{"nm", "renamed"}}}});
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(manager->user()->customProps.contains("m_mm")) << "a rename is no list change";
    // The value goes from "0" to "1", a real change of the custom properties, so the stored user
    // is now passed on.
    storeItems({{5, Json{{"prp", {{"m_mm", "1"}}}}}});
    ASSERT_TRUE(eventually([&] {
        auto user = manager->user();
        return user && user->customProps.contains("m_mm");
    }));
    EXPECT_EQ(manager->user()->customProps.at("m_mm"), "1");
    // The whole stored user is taken over, so the earlier rename arrives along with the property.
    EXPECT_EQ(manager->user()->name, "renamed");
}
