// The rules screen's data side over a real store file and a loopback server, its presenter
// with a recording screen, and the rule editor's saves and item look-up.
#include "Notifications/EditNotificationInteractor.hpp"
#include "Notifications/NotificationRuleRequests.hpp"
#include "Notifications/NotificationSettingsInteractor.hpp"
#include "Notifications/NotificationSettingsModule.hpp"

#include "AppTexts.hpp"
#include "Network/ActionFactory.hpp"
#include "Network/FixedRequestContext.hpp"
#include "Network/ItemUpdate.hpp"
#include "Network/NetworkTestSupport.hpp"
#include "Platform/SerialQueue.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/StoreTestSupport.hpp"

#include <gtest/gtest.h>

#include <atomic>

namespace fleet {
namespace {

using test::Received;
using test::ScriptedReply;

constexpr std::int64_t rulesAccount = 1000;

// Builds a rule under the short keys that a search reply carries. Id, name, trigger and trigger
// parameters vary; the rest is fixed. The flags are 0, which leaves the rule switched on until a
// test writes notificationDisabledFlag into "fl". The checksum follows the id, so rule 3 gets 21.
Json rule(std::int64_t id, const char* name, const char* trigger, Json params = Json::object())
{
    return {{"id", id},
            {"n", name},
            {"txt", ""},
            {"ta", 0},
            {"td", 0},
            {"ma", 0},
            {"fl", 0},
            {"ac", 0},
            {"un", {3001}},
            {"act", {"mobile_apps"}},
            {"trg", trigger},
            {"crc", id * 7},
            {"trg_p", std::move(params)}};
}

// Keys the rules by their id as text, the shape of "unf" in a reply: rule 6 sits under "6". Two
// entries with one id would leave the later one.
Json rules(std::initializer_list<Json> list)
{
    Json unf = Json::object();
    for (const auto& entry : list)
        unf[std::to_string(entry["id"].get<std::int64_t>())] = entry;
    return unf;
}

// A store of the session's items over a real file, fed as the session feeds it, and the real
// transport to the loopback server.
class RulesFixture : public test::NetworkFixture {
protected:
    // The items in these tests state their class as a number in "cls", and the store needs this
    // map to tell a unit (1) from a resource (2) or a unit group (4). It is set before a test
    // applies its first item. The function captures nothing, so it can be called from another
    // thread.
    RulesFixture()
    {
        storage->setClassCodeMap([] {
            return std::map<std::int64_t, ItemTypes>{
                {1, ItemTypes::unit}, {2, ItemTypes::resource}, {4, ItemTypes::unitGroup}};
        });
    }
    // The factory was built on the performer, so it goes first, then the performer and the
    // transport. This body runs before the fixture's members and its base are destroyed, so the
    // queues, the store and the server still stand while these references are dropped.
    ~RulesFixture() override
    {
        factory.reset();
        performer.reset();
        http.reset();
    }
    // Hands the items to the store and checks that the write was reported as committed, so what
    // follows in the test can count on them. The items are moved out, so the call inside may run
    // once. A failed ASSERT leaves this helper, not the test that called it.
    void apply(std::vector<ItemUpdate> items)
    {
        ASSERT_TRUE(test::committed([&](WriteCompletion done) { storage->applyItemUpdates(std::move(items), done); }));
    }
    // Stores two resources: the account with the given rights, and resource 12 with two geofences.
    // A rule that refers to "12_34" therefore means Yard and "12_35" means Gate, while "12_99" has
    // nothing behind it.
    void storeAccount(std::uint64_t uacl)
    {
        apply({{rulesAccount, Json{{"cls", 2}, {"nm", "Account"}, {"uacl", uacl}}},
               {12, Json{{"cls", 2},
                         {"nm", "Depots"},
                         {"zl", {{"34", {{"id", 34}, {"n", "Yard"}}}, {"35", {{"id", 35}, {"n", "Gate"}}}}}}}});
    }

    // Members are built in the order they are declared: the context needs the base's running
    // server for its address, and the factory on the next line needs the context.
    std::shared_ptr<test::FixedRequestContext> context = test::FixedRequestContext::make(server.baseUrl(), "SID");
    std::shared_ptr<ActionFactory> factory = std::make_shared<ActionFactory>(context, performer);
    std::shared_ptr<SerialQueue> main = std::make_shared<SerialQueue>("main");
    std::shared_ptr<SerialQueue> work = std::make_shared<SerialQueue>("rules.work");
    // Declared before the storage, which opens its file in this folder. On the way out the order
    // is reversed, so the fixture lets go of the storage before the folder goes.
    test::TemporaryFolder store;
    std::shared_ptr<DataStorage> storage = DataStorage::create(store.path());
};

// What the rules presenter hears, one line per call.
class RecordingRulesOutput final : public NotificationSettingsInteractorOutput {
public:
    // Writes each rule as name#id in the order received, and adds the geofence names in brackets
    // when the parameters hold that key. An empty text still prints as [], which keeps "looked up,
    // none found" apart from "no such key".
    void didLoadNotifications(std::vector<UnitNotification> notifications) override
    {
        std::string line = "list";
        for (const auto& notification : notifications) {
            line += " " + notification.name + "#" + std::to_string(notification.id);
            if (const Json* names = json::member(notification.controlTypeParams, "geofence_names"))
                line += "[" + names->get<std::string>() + "]";
        }
        heard.add(line);
    }
    void didLoadNoNotifications() override { heard.add("none"); }
    void didFailRequest(const NetworkServiceError&) override { heard.add("failed"); }
    void didChangeAccessibility(bool isAccessible) override { heard.add(isAccessible ? "access on" : "access off"); }
    void didUpdateNotification(std::size_t index) override { heard.add("switched " + std::to_string(index)); }
    void didFailToSwitchNotification(std::size_t index, const NetworkServiceError&) override
    {
        heard.add("refused " + std::to_string(index));
    }
    // Waits are by total count since the start, not by new arrivals: the second output is awaited
    // with waitFor(2), and back() then picks it out.
    Received<std::string> heard;
};

class NotificationRulesListTest : public RulesFixture {
protected:
    // The service flag is passed as a function that reads the fixture's member when asked, so a
    // test can turn the service off after the interactor is made. The fixture keeps its own
    // reference to the output for reading the lines.
    std::shared_ptr<NotificationSettingsInteractor> makeInteractor()
    {
        auto made = std::make_shared<NotificationSettingsInteractor>(NotificationSettingsDependencies{
            factory, storage, main, work, rulesAccount, [this] { return serviceEnabled.load(); }});
        made->setOutput(output);
        return made;
    }
    void scriptSearch(Json items) { server.script("core/search_items", {ScriptedReply::json({{"items", items}})}); }

    // Atomic because the test thread writes it while the interactor may ask for it from one of its
    // queues.
    std::atomic<bool> serviceEnabled = true;
    std::shared_ptr<RecordingRulesOutput> output = std::make_shared<RecordingRulesOutput>();
};

// Nine rules arrive and seven are listed: "__app__track" is left out by its name, and rule 9
// because it belongs to item 2000 rather than to the account.
TEST_F(NotificationRulesListTest, TheAccountsOwnRulesComeInNameOrderWithTheirGeofencesNamed)
{
    storeAccount(notificationRulesRight);
    // Rule 6 mixes usable and useless references: 12_34 and 12_35 lead to Yard and Gate, 12_99 and
    // x lead nowhere, and Gate still appears once. Rule 7 has nothing but an unknown geofence and
    // gets an empty text. Rule 8 has no ids, so the name text it came with is dropped.
    scriptSearch({{{"id", rulesAccount},
                   {"unf", rules({rule(1, "Speed 10", "speed"), rule(2, "speed 2", "speed"), rule(3, "Alarm", "alarm"),
                                  rule(4, "__app__track", "alarm"), rule(5, "alarm", "alarm"),
                                  rule(6, "Depot watch", "geozone", {{"geozone_ids", "12_34,12_99,x,gr12_35,12_35"}}),
                                  rule(7, "Zone none", "geozone", {{"geozone_ids", "12_99"}}),
                                  rule(8, "Gate", "geozone", {{"geofence_names", "stale"}})})}},
                  {{"id", 2000}, {"unf", rules({rule(9, "Another account's", "speed")})}}});
    const auto interactor = makeInteractor();
    interactor->loadNotifications();
    // The order ignores case and compares digits as numbers: "speed 2" comes before "Speed 10",
    // though as plain text "1" sorts before "2". Alarm and alarm are equal under that rule, and 3
    // stays ahead of 5.
    EXPECT_EQ(output->heard.waitFor(1),
              (std::vector<std::string>{"list Alarm#3 alarm#5 Depot watch#6[Yard, Gate] Gate#8 speed 2#2 Speed 10#1 "
                                        "Zone none#7[]"}));
    const auto request = server.requests("core/search_items").at(0).params;
    EXPECT_EQ(request["flags"], 1025);
    EXPECT_EQ(request["spec"]["propName"], "notifications");

    // A failed search leaves the rules that were shown; a server error is a failure.
    server.script("core/search_items", {ScriptedReply::json({{"error", 1}})});
    interactor->loadNotifications();
    EXPECT_EQ(output->heard.waitFor(2).back(), "failed");
    // The held rules are read on the main queue, behind whatever was put there earlier. Seven are
    // left from the first load: the failure did not empty the list.
    main->sync([&] { EXPECT_EQ(interactor->notifications().size(), 7u); });
}

// The server does answer with a rule of this account, yet the outcome is the empty list, because
// the store does not hold the account. "none" is also the first line heard, so observing a missing
// account has told nothing before it.
TEST_F(NotificationRulesListTest, WithoutTheStoredAccountNoRuleIsListedAndNothingMayBeChanged)
{
    scriptSearch({{{"id", rulesAccount}, {"unf", rules({rule(1, "Speeding", "speed")})}}});
    const auto interactor = makeInteractor();
    interactor->observeResource();
    interactor->loadNotifications();
    EXPECT_EQ(output->heard.waitFor(1), (std::vector<std::string>{"none"}));
    EXPECT_FALSE(interactor->isAccessible());
    EXPECT_FALSE(interactor->resource());
}

// Two things are combined: the bit in the stored account's rights and the service flag. A change
// of the bit is what triggers a message, and the message carries the combined result.
TEST_F(NotificationRulesListTest, TheRightToChangeRulesFollowsItsBitAndTheAccountsService)
{
    storeAccount(notificationRulesRight | 0x1);
    const auto interactor = makeInteractor();
    interactor->observeResource();
    EXPECT_EQ(output->heard.waitFor(1), (std::vector<std::string>{"access on"}));
    // Another bit changes: nothing to tell. Then the right goes, and comes back while the
    // account's service is off.
    apply({{rulesAccount, Json{{"uacl", notificationRulesRight}}}});
    apply({{rulesAccount, Json{{"uacl", 0x1}}}});
    // The exact list shows that the first update was silent. Had dropping 0x1 been told, a second
    // "access on" would stand where "access off" is.
    EXPECT_EQ(output->heard.waitFor(2), (std::vector<std::string>{"access on", "access off"}));
    // Turned off before the right comes back, so that the flag is already false when the store's
    // change makes the interactor ask.
    serviceEnabled = false;
    apply({{rulesAccount, Json{{"uacl", notificationRulesRight}}}});
    // The bit returns but the service is off, so the answer is "off" again. It is told although it
    // equals the last message: a listener has to cope with the same value twice.
    EXPECT_EQ(output->heard.waitFor(3), (std::vector<std::string>{"access on", "access off", "access off"}));
    EXPECT_FALSE(interactor->isAccessible());
}

// Row 1 is the rule under test, since Alarm sorts before Speeding. The switch is tried twice on
// it, refused and then accepted, and the held flags are read after each answer.
TEST_F(NotificationRulesListTest, ASwitchIsToldAcceptedOrRefusedAndTheHeldRuleFollowsOnlyAnAcceptedOne)
{
    storeAccount(notificationRulesRight);
    Json off = rule(2, "Speeding", "speed");
    off["fl"] = notificationDisabledFlag;
    scriptSearch({{{"id", rulesAccount}, {"unf", rules({rule(1, "Alarm", "alarm"), off})}}});
    const auto interactor = makeInteractor();
    interactor->loadNotifications();
    // The switch works on a row of the held list, so the test waits until that list has arrived.
    output->heard.waitFor(1);

    server.script("resource/update_notification", {ScriptedReply::json({{"error", 7}})});
    main->sync([&] { interactor->setNotificationEnabled(1, true); });
    EXPECT_EQ(output->heard.waitFor(2).back(), "refused 1");
    // After the refusal the rule still carries the disabled flag, so a screen that reads the held
    // rule gets the old state.
    main->sync([&] { EXPECT_EQ(interactor->notifications()[1].flags, notificationDisabledFlag); });

    // The accepting reply is a pair, the rule's id and its object. The object has no flags here,
    // and the held rule still ends up with flags 0.
    server.script("resource/update_notification", {ScriptedReply::json(Json::parse(R"([2, {"id": 2}])"))});
    main->sync([&] { interactor->setNotificationEnabled(1, true); });
    EXPECT_EQ(output->heard.waitFor(3).back(), "switched 1");
    main->sync([&] { EXPECT_EQ(interactor->notifications()[1].flags, 0); });
    const auto sent = server.requests("resource/update_notification");
    ASSERT_EQ(sent.size(), 2u);
    // The call names the account as the item and the rule by its own id, 2, not by its row, which
    // is 1.
    EXPECT_EQ(sent.back().params, (Json{{"itemId", rulesAccount}, {"id", 2}, {"callMode", "enable"}, {"e", 1}}));

    // A row outside the list sends nothing.
    main->sync([&] { interactor->setNotificationEnabled(2, false); });
    // Sending nothing gives no output to wait for. The load that follows supplies one: once "none"
    // has come, the request count can be read, and it is still the two from before. Row 2 equals
    // the size of the list, the first index past its end.
    server.script("core/search_items", {ScriptedReply::json({{"items", Json::array()}})});
    interactor->loadNotifications();
    EXPECT_EQ(output->heard.waitFor(4).back(), "none");
    EXPECT_EQ(server.requests("resource/update_notification").size(), 2u);
}

// ---- The presenter with a recording screen, router and rules.

class FakeRules final : public NotificationSettingsInteractorInput {
public:
    void observeResource() override { calls.push_back("observe"); }
    void loadNotifications() override { calls.push_back("load"); }
    void setNotificationEnabled(std::size_t index, bool isEnabled) override
    {
        calls.push_back("switch " + std::to_string(index) + (isEnabled ? " on" : " off"));
    }
    std::optional<Resource> resource() const override { return account; }
    const std::vector<UnitNotification>& notifications() const override { return list; }

    // A plain vector is enough here: the test calls the presenter directly and reads the log on
    // the same thread.
    std::vector<std::string> calls;
    // Left empty it stands for an account that is not known yet.
    std::optional<Resource> account;
    std::vector<UnitNotification> list;
};

// One object plays the screen, the router and the opener, so the calls to the three land in a
// single list. That lets a test check the order between them, such as the opener being told before
// the screen closes.
class RecordingScreen final : public NotificationSettingsViewInput,
                              public NotificationSettingsRouterInput,
                              public NotificationSettingsModuleOutput {
public:
    void setupInitialState() override { calls.push_back("setup"); }
    void showLoading() override { calls.push_back("loading"); }
    void hideLoading() override { calls.push_back("loaded"); }
    void showNotifications(std::vector<UnitNotification> notifications) override
    {
        // Logs the number of rows alone, so a test that cares about their content has to look
        // elsewhere.
        calls.push_back("rows " + std::to_string(notifications.size()));
    }
    void showNoNotifications() override { calls.push_back("empty"); }
    void showLoadFailure(const std::string& text) override { calls.push_back("failed " + text); }
    void setAccessible(bool isAccessible) override { calls.push_back(isAccessible ? "accessible" : "locked"); }
    void setNotificationEnabled(std::size_t index, bool isEnabled) override
    {
        calls.push_back("row " + std::to_string(index) + (isEnabled ? " on" : " off"));
    }
    void showError(const std::string& text) override { calls.push_back("error " + text); }
    void showEnableNotificationsAlert(const std::string& title, const std::string& okTitle) override
    {
        calls.push_back("alert " + title + " / " + okTitle);
    }
    void close() override { calls.push_back("close"); }
    void openNotificationEditor(const UnitNotification& notification) override
    {
        calls.push_back("edit " + notification.name);
    }
    void openNotificationCreation() override { calls.push_back("create"); }
    void notificationSettingsDidClose() override { calls.push_back("did close"); }

    std::vector<std::string> calls;
};

class NotificationSettingsPresenterTest : public ::testing::Test {
protected:
    // Row 0 is an alarm rule that is switched off, row 1 a fuel theft rule, a kind the editor
    // cannot open. The account has the right to change rules, so by default a tap on row 0 goes
    // through.
    NotificationSettingsPresenterTest()
    {
        presenter.setView(screen);
        presenter.setModuleOutput(screen);
        UnitNotification alarm(rulesAccount, UnitNotification::ControlType::alarm);
        alarm.name = "Alarm";
        alarm.flags = notificationDisabledFlag;
        UnitNotification theft(rulesAccount, UnitNotification::ControlType::fuel_theft);
        theft.name = "Fuel theft";
        rules->list = {alarm, theft};
        rules->account = Resource(rulesAccount);
        rules->account->uacl = notificationRulesRight;
    }

    // The presenter keeps a pointer to these texts, so they are declared before it and outlive it.
    Localization texts = test::appTexts();
    std::shared_ptr<FakeRules> rules = std::make_shared<FakeRules>();
    std::shared_ptr<RecordingScreen> screen = std::make_shared<RecordingScreen>();
    std::shared_ptr<test::RecordingAnalyticsClient> analyticsClient =
        std::make_shared<test::RecordingAnalyticsClient>();
    // Read through a function at the time of the tap, which lets a test withdraw the permission
    // after the presenter is built.
    bool authorized = true;
    // Stands last because its initialiser uses the members above, and is for that reason also
    // destroyed first.
    NotificationSettingsPresenter presenter{NotificationSettingsPresenterDependencies{
        rules, screen,
        std::make_shared<AnalyticsProviderImpl>(analyticsClient, std::make_shared<test::RecordingAnalyticsClient>(),
                                                "KEY"),
        &texts,
        [] {
            return std::optional<Features>(Features{false, {{FeatureServiceRepresentation::notifications, true}}});
        },
        [this] { return authorized; }}};
};

TEST_F(NotificationSettingsPresenterTest, ATapOpensTheEditorOnlyWithTheRightAnEditableKindAndTheDesktopsNotifications)
{
    // A case states one departure from the state in which a tap succeeds, the row tapped and the
    // complete list of calls expected. An empty list means that the tap is ignored without a
    // message.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::size_t row;
        std::vector<std::string> calls;
    };
    const std::string alert =
        "alert " + texts.text("NEED_TO_ENABLE_NOTIFICATIONS_IN_SETTINGS") + " / " + texts.text("OK");
    const std::vector<Case> cases = {
        {"editable", [] {}, 0, {"edit Alarm"}},
        {"a kind the editor lacks", [] {}, 1, {}},
        {"a row no longer listed", [] {}, 2, {}},
        {"without the right", [this] { rules->account->uacl = 0x1; }, 0, {}},
        {"before the account is known", [this] { rules->account.reset(); }, 0, {}},
        {"without the desktop's notifications", [this] { authorized = false; }, 0, {alert}},
    };
    for (const auto& c : cases) {
        // The log and the state are put back before each case, since arrange changes shared
        // members: without this, the missing right of one case would hide what the next one is
        // about.
        screen->calls.clear();
        rules->account = Resource(rulesAccount);
        rules->account->uacl = notificationRulesRight;
        authorized = true;
        c.arrange();
        presenter.didSelectNotification(c.row);
        EXPECT_EQ(screen->calls, c.calls) << c.name;
    }
}

// Walks one screen through its life in a single run, and compares the whole log at the end, so an
// extra or misplaced call shows up as well.
TEST_F(NotificationSettingsPresenterTest, EachAppearanceReloadsARefusedSwitchGoesBackAndCloseTellsTheOpenerFirst)
{
    presenter.viewDidLoad();
    presenter.viewWillAppear();
    // FakeRules logs and answers nothing, so the test delivers the outcomes itself: here the list,
    // further down the refusal and the failed load.
    presenter.didLoadNotifications(rules->list);
    presenter.didChangeEnabled(0, true);
    presenter.didFailToSwitchNotification(0, NetworkServiceError::errorInResponse(TolvarJsonError::accessDenied));
    presenter.viewWillAppear();
    presenter.didFailRequest(NetworkServiceError::of(NetworkServiceError::Kind::networkError));
    presenter.didTapRetry();
    presenter.didTapAdd();
    presenter.didTapClose();
    const auto refused =
        NetworkServiceError::errorInResponse(TolvarJsonError::accessDenied).localizedDescription(texts);
    const auto unreached = NetworkServiceError::of(NetworkServiceError::Kind::networkError).localizedDescription(texts);
    // The refusal gives three calls: the cover is hidden, row 0 goes back to off, then the error
    // text appears. A failed load hides the cover and shows its reason on a second line below the
    // general text.
    EXPECT_EQ(screen->calls,
              (std::vector<std::string>{"setup", "loading", "loaded", "rows 2", "loaded", "row 0 off",
                                        "error " + refused, "loading", "loaded",
                                        "failed " + texts.text("NOTIFICATION_RULES_NOT_LOADED") + "\n" + unreached,
                                        "loading", "create", "did close", "close"}));
    // The account is observed once, while the rules are loaded three times: for the two
    // appearances and for the retry.
    EXPECT_EQ(rules->calls, (std::vector<std::string>{"observe", "load", "switch 0 on", "load", "load"}));
    std::vector<std::string> events;
    for (const auto& event : analyticsClient->recorded())
        events.push_back(event.name);
    // The switch is counted when the user flips it, and the later refusal adds no event. Loading,
    // retrying and closing are not counted.
    EXPECT_EQ(events, (std::vector<std::string>{"path_notifications_switch", "path_notifications_new"}));
}

// ---- The rule editor's saves and its items.

class CountingManager final : public ItemsManagerProtocol {
public:
    explicit CountingManager(std::function<void()> onLoad) : onLoad_(std::move(onLoad)) {}
    void observeStoredItems(std::function<void(std::vector<EditInfo>, bool)>) override {}
    // Runs the hook before the completion, so items the hook puts into the store are there when
    // the caller looks again.
    void loadItems(ItemsLoadCompletion completion) override
    {
        ++loads;
        onLoad_();
        completion(std::nullopt);
    }
    void loadExtendedItems(ItemsLoadCompletion completion) override { completion(std::nullopt); }
    void saveMonitoredItems(bool, std::vector<std::int64_t>, ListSaveCompletion) override {}
    std::vector<std::int64_t> savedItemIds(bool) const override { return {}; }
    // Atomic because the load may run on one of the interactor's queues while the test reads the
    // count.
    std::atomic<int> loads = 0;

private:
    std::function<void()> onLoad_;
};

class RecordingEditor final : public EditNotificationInteractorOutput {
public:
    void notificationSaved() override { heard.add("saved"); }
    // Tells the missing data apart from other failures, since that case is the one in which no
    // update may follow.
    void notificationRequestFailed(const NetworkServiceError& error) override
    {
        heard.add(error.kind == NetworkServiceError::Kind::noDataInResponse ? "failed: no data" : "failed");
    }
    Received<std::string> heard;
};

class EditNotificationInteractorTest : public RulesFixture {
protected:
    // The body runs after the member initialisers, so the editor exists here even though it is
    // declared below the interactor.
    EditNotificationInteractorTest() { interactor->setOutput(editor); }
    // Loading units has an effect, it stores unit 3002. Loading groups stores nothing, so an id
    // that is still missing after both stays unknown.
    std::shared_ptr<CountingManager> units = std::make_shared<CountingManager>([this] {
        apply({{3002, Json{{"cls", 1}, {"nm", "Loaded later"}}}});
    });
    std::shared_ptr<CountingManager> groups = std::make_shared<CountingManager>([] {});
    std::shared_ptr<EditNotificationInteractor> interactor = std::make_shared<EditNotificationInteractor>(
        EditNotificationDependencies{factory, analytics, storage, units, groups, main, work});
    std::shared_ptr<RecordingEditor> editor = std::make_shared<RecordingEditor>();
};

// An update takes two requests: the rule's data is fetched, the changes are laid over it, and the
// result is sent. The first half answers the fetch with an empty array, which ends the save there.
TEST_F(EditNotificationInteractorTest, AnUpdateMergesTheChangesOverTheRulesDataAndSendsNothingWithoutIt)
{
    server.script("resource/get_notification_data", {ScriptedReply::json(Json::array())});
    interactor->updateNotification(rulesAccount, 9, {{"n", "New"}}, false);
    EXPECT_EQ(editor->heard.waitFor(1), (std::vector<std::string>{"failed: no data"}));
    EXPECT_TRUE(server.requests("resource/update_notification").empty());

    // The server's data holds a stray call mode; the call's own keys go over it.
    server.script("resource/get_notification_data",
                  {ScriptedReply::json(Json::parse(R"([{"id": 9, "n": "Old", "txt": "t", "callMode": "delete",
                                                        "act": [{"t": "mobile_apps", "p": {}}]}])"))});
    server.script("resource/update_notification", {ScriptedReply::json(Json::parse(R"([9, {"id": 9}])"))});
    // "n" goes from Old to New, "txt" is kept from the server, and "p" is added. The last argument
    // asks for event registration, which is appended to the rule's actions rather than replacing
    // them.
    interactor->updateNotification(rulesAccount, 9, {{"n", "New"}, {"p", Json::object()}}, true);
    EXPECT_EQ(editor->heard.waitFor(2).back(), "saved");
    const auto sent = server.requests("resource/update_notification");
    ASSERT_EQ(sent.size(), 1u);
    // The stray "delete" has become "update". If the fetched data were laid over the call's keys
    // instead, saving a rule would ask the server to remove it.
    EXPECT_EQ(
        sent[0].params,
        (Json{{"id", 9},
              {"n", "New"},
              {"txt", "t"},
              {"p", Json::object()},
              {"act", {{{"t", "mobile_apps"}, {"p", Json::object()}}, notificationRequests::eventRegistrationAction()}},
              {"itemId", rulesAccount},
              {"store_msg", 1},
              {"callMode", "update"}}));
    EXPECT_EQ(server.requests("resource/get_notification_data").back().params,
              (Json{{"itemId", rulesAccount}, {"col", {9}}}));
}

// The store is asked first and the managers load when ids are left over. The result sorts the ids
// into units, groups and unknown ones.
TEST_F(EditNotificationInteractorTest, ItemsAreFoundInTheStoreThenAfterEachLoadAndTheRestKeptById)
{
    apply({{3001, Json{{"cls", 1}, {"nm", "Truck 1"}}},
           {4001, Json{{"cls", 4}, {"nm", "North"}, {"u", Json::array({3001})}}}});
    Received<NotificationRuleItems> found;
    interactor->loadItems({4001, 3001}, [&](NotificationRuleItems items) {
        EXPECT_TRUE(main->isCurrent());
        found.add(std::move(items));
    });
    const auto stored = found.waitFor(1).at(0);
    EXPECT_EQ(stored.units, (std::vector<EditInfo>{{3001, "Truck 1", std::nullopt}}));
    ASSERT_EQ(stored.groups.size(), 1u);
    EXPECT_EQ(stored.groups[0].name, "North");
    EXPECT_TRUE(stored.unknownIds.empty());
    // Both ids were in the store, so finding them took no load of units.
    EXPECT_EQ(units->loads, 0);

    // 3002 comes with the load of all units; 5001 is nowhere, even after both loads.
    interactor->loadItems({5001, 3002, 3001}, [&](NotificationRuleItems items) { found.add(std::move(items)); });
    const auto loaded = found.waitFor(2).at(1);
    // The units come back in the order of the request, 3002 before 3001, although 3001 was known
    // from the start and 3002 arrived with the load.
    EXPECT_EQ(loaded.units,
              (std::vector<EditInfo>{{3002, "Loaded later", std::nullopt}, {3001, "Truck 1", std::nullopt}}));
    EXPECT_TRUE(loaded.groups.empty());
    EXPECT_EQ(loaded.unknownIds, (std::vector<std::int64_t>{5001}));
    EXPECT_EQ(units->loads, 1);
    EXPECT_EQ(groups->loads, 1);
}

} // namespace
} // namespace fleet
