// The settings tab against the simulated fleet server: its interactor over the app's real
// services (the store file, the session, HTTP to the server), then the tab as a user meets it.
#include "AppEndToEndFixture.hpp"

#include "App/SettingsInteractor.hpp"
#include "Network/DisplayConnectionManager.hpp"
#include "Platform/UserDefaults.hpp"
#include "Session/AppInfo.hpp"
#include "Session/TabLists.hpp"

// The app's signals are called `emit`, which the Qt headers define away.
#undef emit
#include "Settings/SettingsPresenter.hpp"

namespace fleet::test {
namespace {

// Keeps what the interactor reports so that a test can poll it with qWaitFor instead of reacting
// inside a callback. Most fields keep every report or the latest one. `arrived` is a running
// total.
class RecordingSettingsOutput final : public SettingsInteractorOutput {
public:
    // Only the latest settings are kept. The optional stays empty until the first report, which is
    // what SetUp waits for.
    void didUpdateSettings(const Settings& settings, bool) override { this->settings = settings; }
    void didUpdateUserNotifications(const std::vector<UserNotification>& notifications) override
    {
        // Each report replaces the whole list, while `arrived` below adds up the sizes of the
        // reports of new messages.
        messages = notifications;
        ++messageReports;
    }
    void didReceiveNewUserNotifications(const std::vector<UserNotification>& notifications) override
    {
        arrived += static_cast<int>(notifications.size());
    }
    void didLoadAccountInfo(const AccountInfo& info) override { accounts.push_back(info); }
    void didChangeNotificationTabVisibility() override {}
    // The continuation is stored and not run, so the question stays unanswered until a test calls
    // `confirm()`. An empty function converts to false, so testing `confirm` also tells whether
    // the question was asked at all.
    void askToRemoveDeviceRegistrations(std::function<void()> then) override { confirm = std::move(then); }
    void didFailToSaveSettings(const std::vector<std::pair<std::string, std::string>>& changes) override
    {
        failedSaves.push_back(changes);
    }
    void showWhatIsNew() override {}

    std::optional<Settings> settings;
    std::vector<UserNotification> messages;
    int messageReports = 0;
    std::atomic<int> arrived{0};
    std::vector<AccountInfo> accounts;
    std::function<void()> confirm;
    std::vector<std::vector<std::pair<std::string, std::string>>> failedSaves;
};

// Signs in and drives an interactor of its own, separate from the one behind the settings tab.
// Results are checked from three sides: the recorded output, the simulated server's request log
// and the stored user.
class SettingsInteractorEndToEndTest : public AppEndToEndTest {
protected:
    void SetUp() override
    {
        AppEndToEndTest::SetUp();
        signIn();
        output = std::make_shared<RecordingSettingsOutput>();
        interactor = services->makeSettingsInteractor(false, false);
        interactor->setOutput(output);
        // The record is stored once the session has read the user.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Asked again on every poll, because a load made before the record is stored may
                // report no settings.
                interactor->loadSettings();
                return output->settings.has_value();
            },
            longWait));
    }
    // Counts the logged requests for one operation. A failed query or a reply without "requests"
    // also gives 0, and the log may already hold earlier calls, so tests compare against a count
    // taken beforehand.
    std::size_t requests(const std::string& op)
    {
        const auto logged = simControl("GET", "/sim/requests?op=" + op);
        return logged && logged->contains("requests") ? (*logged)["requests"].size() : 0;
    }
    std::optional<Json> lastRequest(const std::string& op)
    {
        const auto logged = simControl("GET", "/sim/requests?op=" + op);
        if (!logged || !logged->contains("requests") || (*logged)["requests"].empty())
            return std::nullopt;
        return (*logged)["requests"].back();
    }
    // The stored user as a read queued after every write so far finds it.
    std::map<std::string, std::string> storedProperties()
    {
        std::optional<User> read;
        std::atomic<bool> done{false};
        // Needs a signed-in session, as `user()` is dereferenced without a check; SetUp provides
        // it.
        services->dataStorage()->getUser(services->session().user()->id, [&](std::optional<User> user) {
            read = std::move(user);
            // Set after `read` is filled: once the waiting side sees the atomic flag, the user is
            // complete.
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, longWait));
        // A user that isn't found gives an empty map, the same as a user without custom
        // properties.
        return read ? read->customProps : std::map<std::string, std::string>{};
    }

    std::shared_ptr<RecordingSettingsOutput> output;
    std::shared_ptr<SettingsInteractor> interactor;
};

TEST_F(SettingsInteractorEndToEndTest, AServerKeyAndADeviceKeyMakeOneBatchOfOneCallAndOnlyTheServerKeyIsStored)
{
    const auto batches = batchesWith("item/update_custom_property").size();
    const auto properties = requests("item/update_custom_property");
    // Starts as true so that the "0" saved next shows up as a change to false.
    services->userDefaults().set(AppInfo::zoomButtonsKey, true);
    interactor->saveSettings({{"m_ml", "13"}, {"zoomButtonsKey", "0"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests("item/update_custom_property") > properties; }, longWait));
    const auto sentIn = batchesWith("item/update_custom_property");
    ASSERT_EQ(sentIn.size(), batches + 1);
    // The batch holds a single call although two keys were saved, so the device key didn't travel
    // with the server key.
    EXPECT_EQ(sentIn.back().size(), 1u) << sentIn.back().dump();
    EXPECT_EQ(requests("item/update_custom_property"), properties + 1);
    const auto sent = lastRequest("item/update_custom_property");
    ASSERT_TRUE(sent);
    EXPECT_EQ((*sent)["name"], "m_ml");
    EXPECT_EQ((*sent)["value"], "13");
    EXPECT_EQ(services->userDefaults().boolean(AppInfo::zoomButtonsKey), false);
    const auto stored = storedProperties();
    EXPECT_EQ(stored.count("m_ml") ? stored.at("m_ml") : "", "13");
    EXPECT_FALSE(stored.count("zoomButtonsKey")) << "a device key is no property of the user";

    // Nothing changed: nothing is sent.
    interactor->saveSettings({});
    interactor->saveSettings({{"autoLock", "Sometimes"}});
    // A request that must not happen can't be polled for, so a wrongly sent one gets 200 ms to
    // reach the log before the count is compared.
    QTest::qWait(200);
    EXPECT_EQ(requests("item/update_custom_property"), properties + 1);
}

TEST_F(SettingsInteractorEndToEndTest, APropertyTheServerRefusesGetsItsOldValueBack)
{
    const auto before = storedProperties();
    const std::string old = before.count("m_gu") ? before.at("m_gu") : "";
    // Always differs from the old value, so the save is a real change: "1" becomes "0", while "0"
    // or a missing property becomes "1".
    const std::string wanted = old == "1" ? "0" : "1";
    ASSERT_TRUE(
        control("/sim/fault", R"({"op": "item/update_custom_property", "kind": "error", "code": 7, "count": 1})"));
    const auto properties = requests("item/update_custom_property");
    interactor->saveSettings({{"m_gu", wanted}});
    // The request has to be seen first. Without this wait the check below could pass at once on
    // the old value, before the save had touched the store.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests("item/update_custom_property") > properties; }, longWait));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto now = storedProperties();
            return (now.count("m_gu") ? now.at("m_gu") : "") == old;
        },
        longWait));
}

TEST_F(SettingsInteractorEndToEndTest, TheAccountNoticeAndTheMessagesComeFromTheServer)
{
    ASSERT_TRUE(control("/sim/account", R"({"daysCounter": 10, "minDaysCounter": 5, "flags": 32})"));
    interactor->loadAccountInfo();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !output->accounts.empty(); }, longWait));
    // The counters set above, 10 and 5, come out as 5 days left.
    EXPECT_EQ(SettingsPresenter::blockingDaysLeft(output->accounts.back()), 5);
    // A reply with "error" is no account information.
    ASSERT_TRUE(control("/sim/fault", R"({"op": "core/get_account_data", "kind": "error", "code": 7, "count": 1})"));
    // The fault covers one request, so of these two loads one fails and the other reports. The
    // list grows from 1 to 2, and the extra wait below would reveal a third report.
    interactor->loadAccountInfo();
    interactor->loadAccountInfo();
    ASSERT_TRUE(QTest::qWaitFor([&] { return output->accounts.size() == 2; }, longWait));
    QTest::qWait(200);
    EXPECT_EQ(output->accounts.size(), 2u);

    ASSERT_TRUE(control("/sim/user-message", R"({"header": "Maintenance", "body": "<b>Sunday</b> night"})"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return output->arrived.load() == 1; }, longWait));
    // The new message and the full list arrive through separate callbacks, so each gets its own
    // wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return output->messages.size() == 1; }, longWait));
    EXPECT_EQ(output->messages[0].header, "Maintenance");
    EXPECT_EQ(output->messages[0].body(), "<b>Sunday</b> night");
}

TEST_F(SettingsInteractorEndToEndTest, PushOnWithARegistrationAsksFirstAndRegistersAfterTheAnswer)
{
    // This device has a token, and the first switch-on registers it.
    services->userDefaults().set(std::string(pushTokenDefaultsKey), "desktop-token-1");
    const auto calls = requests("user/update_mobile_app");
    interactor->saveSettings({{"notificationsKey", "1"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests("user/update_mobile_app") == calls + 1; }, longWait));
    // The logged request only shows that the call reached the server; the registration counts once
    // the interactor has taken in the result.
    ASSERT_TRUE(QTest::qWaitFor([&] { return interactor->isCurrentDeviceRegistered(); }, longWait));

    // Switched on again with that registration: the question first, and nothing in a batch.
    const auto batches = batchesWith("user/update_mobile_app").size();
    interactor->saveSettings({{"notificationsKey", "1"}});
    // Checked without a wait: the question has to be asked before `saveSettings` returns.
    ASSERT_TRUE(output->confirm);
    QTest::qWait(200);
    EXPECT_EQ(requests("user/update_mobile_app"), calls + 1) << "nothing is sent before the answer";
    output->confirm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests("user/update_mobile_app") == calls + 2; }, longWait));
    // The request count rose by one while the number of batches holding this call stayed the same.
    EXPECT_EQ(batchesWith("user/update_mobile_app").size(), batches)
        << "the registration after the answer goes on its own";
}

TEST_F(SettingsInteractorEndToEndTest, HidingTheNotificationsTabUnregistersAndAFailureIsSentAgainOnTheNextNetworkChange)
{
    services->userDefaults().set(std::string(pushTokenDefaultsKey), "desktop-token-2");
    ASSERT_TRUE(interactor->isNotificationsAvailable());
    interactor->saveSettings({{"notificationsKey", "1"}});
    // The device must be registered first, or hiding the tab would have nothing to remove.
    ASSERT_TRUE(QTest::qWaitFor([&] { return interactor->isCurrentDeviceRegistered(); }, longWait));

    // The tab goes to the hidden list; the removal meets a failing server. The settings tab's
    // own interactor sends one too: the server fails both.
    ASSERT_TRUE(
        control("/sim/fault", R"({"op": "user/update_mobile_app", "kind": "fail", "status": 500, "count": 2})"));
    auto& lists = services->tabLists();
    auto shown = lists.tabBarItems();
    // The lists are copies, edited so that the tab leaves one and joins the other. Both have to be
    // saved back.
    std::erase(shown, TabContentType::notifications);
    auto hidden = lists.hiddenTabBarItems();
    hidden.push_back(TabContentType::notifications);
    lists.saveTabBarOrder(shown);
    lists.saveHiddenTabBarItems(hidden);
    EXPECT_FALSE(interactor->isNotificationsAvailable());
    // Availability already follows the saved lists; this signal, sent by hand, is what the test
    // uses to set off the removal.
    services->appInfo().didChangeNotificationTabVisibility.emit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return interactor->isNetworkProblemOnChangeNotificationSettings(); }, longWait));
    // A failed removal leaves the device registered, so there is still something to send again.
    EXPECT_TRUE(interactor->isCurrentDeviceRegistered());

    const auto sent = requests("user/update_mobile_app");
    // Stands in for a real network change. Both faults are used up by the failed removals, so the
    // repeated one can succeed.
    services->reachability().didChangeNetworkStatus.emit();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !interactor->isCurrentDeviceRegistered(); }, longWait))
        << "the removal is sent again";
    // Not an exact count, since the settings tab's own interactor may send its removal again too.
    EXPECT_GT(requests("user/update_mobile_app"), sent);
}

} // namespace
} // namespace fleet::test
