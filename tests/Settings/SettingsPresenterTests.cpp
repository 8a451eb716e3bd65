/*
 * Drives a real SettingsPresenter with fake view, router and interactor and checks what reaches
 * each of them. The fixture feeds settings, account info and messages straight into the presenter,
 * then reads back the table the fake view holds, the routes and alerts the router noted, and the
 * values the interactor was told to save. The fakes do not call the presenter back, so a test
 * makes each callback itself, in the order the app would. Time and the main queue are also in the
 * test's hands: the clock moves through later(), and queued work runs at pump().
 */
#include "../AppTexts.hpp"

#include "../Storage/StoreTestSupport.hpp"
#include "Platform/ManualQueue.hpp"
#include "Platform/UserDefaults.hpp"
#include "Settings/SettingsPresenter.hpp"

#include <gtest/gtest.h>

using namespace fleet;

namespace {

// The screen as the presenter sees it: it keeps the table it is shown and applies each edit
// as the real one does.
class FakeSettingsView final : public SettingsViewInput {
public:
    void showTable(const SettingsTable& shown) override { table = shown; }
    void updateSection(const std::map<int, std::vector<SettingsViewModel>>& section) override
    {
        // Goes through the same table helpers that the rows tests check, so a refused edit leaves
        // this table as it was.
        updateSettingsSection(table, section);
    }
    void updateRow(const SettingsViewModel& row) override
    {
        updateSettingsRow(table, row);
        // Counts single-row edits. A rebuilt section goes through updateSection and leaves this
        // number alone, which lets a test tell the two apart.
        ++updates;
    }
    void removeRow(const SettingsViewModel& row) override { removeSettingsRow(table, row); }
    void insertRow(const SettingsViewModel& row, SettingsRowPlace place) override
    {
        insertSettingsRow(table, row, place);
    }
    void showNotificationsDisabledAlert() override { ++disabledAlerts; }
    // The answer is held instead of given, so a test decides when the user replies and with what.
    void showRemoveRemoteAppsAlert(std::function<void(bool)> answer) override { removeAnswer = std::move(answer); }
    void showSaveFailedAlert(std::function<void()>) override {}

    // Null when no row has the key. The pointer leads into the table, so it is good until the next
    // edit of the table; use shownRow for a copy to keep.
    const SettingsViewModel* row(std::string_view key) const
    {
        const auto place = findSettingsRow(table, key);
        return place ? &table[place->section][place->row] : nullptr;
    }

    SettingsTable table;
    int updates = 0;
    int disabledAlerts = 0;
    std::function<void(bool)> removeAnswer;
};

// Notes each navigation as a short word in one list, so a test can compare both the targets and
// their order in a single check.
class FakeSettingsRouter final : public SettingsRouterInput {
public:
    void openChangeAccount() override { routes.push_back("account"); }
    void openNavigationMenu() override { routes.push_back("tabs"); }
    void openInfoMessages() override { routes.push_back("messages"); }
    void openSettingsDetail(const SettingsViewModel& row, std::weak_ptr<SettingsDetailModuleOutput>) override
    {
        // The key is part of the word, so two detail screens opened from different rows can be
        // told apart.
        routes.push_back("detail " + row.key);
    }
    void openFAQ() override { routes.push_back("faq"); }
    void openFeedbackMail(const User& user) override { routes.push_back("mail " + user.name); }
    void openHelp() override { routes.push_back("guide"); }
    void openWhatIsNew() override { routes.push_back("new"); }
    void showAlert(const std::string&, const std::string& message) override { alerts.push_back(message); }
    void showUserNotificationsAlert(const std::vector<UserNotification>& notifications) override
    {
        // Keeps the size of each batch: one entry per call, so the list shows how many calls came
        // as well as how many messages each had.
        newMessages.push_back(notifications.size());
    }
    void setSettingsTabBadge(bool shown) override { badge = shown; }

    std::vector<std::string> routes;
    std::vector<std::string> alerts;
    std::vector<std::size_t> newMessages;
    // Empty until the presenter first sets it, so a badge that was switched off differs from one
    // that was not touched.
    std::optional<bool> badge;
};

// Answers the presenter's questions from public fields that a test sets beforehand, and records
// its commands.
class FakeSettingsInteractor final : public SettingsInteractorInput {
public:
    void loadSettings() override { ++loads; }
    void reloadUserNotifications() override {}
    void loadAccountInfo() override { ++accountLoads; }
    void saveSettings(const std::vector<std::pair<std::string, std::string>>& changes) override
    {
        // One entry per call, so the outer size counts saves and the inner list holds what a save
        // carried.
        saved.push_back(changes);
    }
    void previewRingtone(const std::string& fileName) override { previews.push_back(fileName); }
    void stopRingtonePreview() override {}
    void removeRegistrations() override { ++removals; }
    std::optional<User> user() const override { return signedIn; }
    std::vector<UserNotification> userNotifications() const override { return messages; }
    std::optional<Settings> settings() const override { return record; }
    bool hasMultipleUserNotification() const override { return multiple; }
    // Read from the same context the rows are built from, so one flag changes both the rows and
    // this answer.
    bool isNotificationsAvailable() const override { return context.isNotificationsAvailable; }
    bool isCurrentDeviceRegistered() const override { return registered; }
    bool isAuthorizedNotifications() const override { return authorized; }
    void setNotificationsEnabledInAppSettings(bool enabled) override { inAppSettings = enabled; }
    SettingsRowsContext rowsContext() const override { return context; }

    int loads = 0;
    int accountLoads = 0;
    int removals = 0;
    std::vector<std::vector<std::pair<std::string, std::string>>> saved;
    std::vector<std::string> previews;
    std::optional<User> signedIn;
    std::vector<UserNotification> messages;
    std::optional<Settings> record;
    bool multiple = false;
    bool registered = false;
    bool authorized = true;
    std::optional<bool> inAppSettings;
    SettingsRowsContext context;
};

// Account info whose days left are days minus minimum: blocking(10, 5) stands for 5 days. The
// default flags let the notice show, while 0x10 in their place does not.
AccountInfo blocking(std::int64_t days, std::int64_t minimum, std::uint64_t flags = 0x20)
{
    AccountInfo info;
    info.daysCounter = days;
    // The settings are optional and must exist before they are filled. A plain AccountInfo{}
    // leaves them empty, which is the case of no notice.
    info.settings.emplace();
    info.settings->combined.minDaysCounter = minimum;
    info.settings->combined.flags = flags;
    return info;
}

// The description is JSON text, as the default shows, and the header is made from the time, so
// message(5, false) is headed "Note 5".
UserNotification message(std::int64_t time, bool isRead, std::string description = R"({"body":"Hello"})")
{
    UserNotification each;
    each.time = time;
    each.isRead = isRead;
    each.description = std::move(description);
    each.header = "Note " + std::to_string(time);
    return each;
}

class SettingsPresenterTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so the folder exists before the defaults
    // file is placed in it, and it outlives the defaults when the fixture is torn down.
    SettingsPresenterTest()
        : texts(test::appTexts()), defaults(folder.path() / "defaults.json"), queue(std::make_shared<ManualQueue>()),
          view(std::make_shared<FakeSettingsView>()), router(std::make_shared<FakeSettingsRouter>()),
          interactor(std::make_shared<FakeSettingsInteractor>())
    {
        // A bare pointer to the fixture's own member, valid for as long as the fixture lives.
        interactor->context.texts = &texts;
        interactor->context.offeredLayers = {MapLayerType::nexolt, MapLayerType::osm, MapLayerType::googleDefault,
                                             MapLayerType::googleSatelite};
        // High enough for the sound row to show; a test that wants it gone lowers this before
        // load().
        interactor->context.wsdkVersion = "2.0";
        interactor->context.isNotificationsAvailable = true;
        record.name = "anna";
        record.mapLayer = MapLayerType::googleSatelite;
        record.isTrafficJams = true;
        record.isNotifications = true;
        // The interactor gets its own copy. A test that edits record afterwards has to assign it
        // again for the two to agree.
        interactor->record = record;
        makePresenter();
    }
    // Kept apart from the constructor so that a test can build a second presenter with other
    // dependencies over the same view, router, interactor and defaults.
    void makePresenter()
    {
        SettingsPresenter::Dependencies dependencies;
        dependencies.texts = &texts;
        dependencies.defaults = &defaults;
        dependencies.mainQueue = queue;
        // Reads the member at each call, so moving the fixture's time moves the presenter's time
        // too.
        dependencies.now = [this] { return now; };
        dependencies.displayName = "Fleet";
        // Copied at this moment: changing the flag later has no effect on a presenter that is
        // already built.
        dependencies.isWhitelabel = isWhitelabel;
        presenter = std::make_shared<SettingsPresenter>(dependencies);
        presenter->setView(view);
        presenter->setRouter(router);
        presenter->setInteractor(interactor);
    }
    // Hands the settings over directly, as the interactor would after loading. Most steps need it
    // first, because it fills the table they edit.
    void load() { presenter->didUpdateSettings(record, false); }
    // Dereferences without a check, so the key must be on the screen. The result is a copy, which
    // a test can edit and pass back without touching the table.
    SettingsViewModel shownRow(std::string_view key) const { return *view->row(key); }
    void later(std::chrono::seconds seconds) { now += seconds; }

    test::TemporaryFolder folder;
    Localization texts;
    UserDefaults defaults;
    std::shared_ptr<ManualQueue> queue;
    std::shared_ptr<FakeSettingsView> view;
    std::shared_ptr<FakeSettingsRouter> router;
    std::shared_ptr<FakeSettingsInteractor> interactor;
    std::shared_ptr<SettingsPresenter> presenter;
    Settings record;
    bool isWhitelabel = false;
    // A fixed start instead of the real clock, so the eight-hour rule gives the same result on
    // every run.
    std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point(std::chrono::hours(500'000));
};

TEST_F(SettingsPresenterTest, TheBlockingNoticeFollowsTheDaysLeftAndItsAlertComesOnceInEightHours)
{
    load();
    const std::string daysText = "Your account will be blocked in 5 days";
    struct Case {
        AccountInfo info;
        std::optional<std::string> notice;
    };
    // Days left are counter minus minimum: 10 - 5 gives "5 days", 10 - 10 gives 0 and the "soon"
    // text, 3 - 0 gives "3 days", and 10 - 11 is below zero, so there is no notice. The last two
    // have days that would count but lack the flag or the settings.
    const std::vector<Case> cases{
        {blocking(10, 5), daysText},
        {blocking(10, 10), texts.text("ACCOUN_WILL_BE_BLOCKED_SOON")},
        {blocking(3, 0), "Your account will be blocked in 3 days"},
        {blocking(10, 11), std::nullopt},
        {blocking(3, 0, 0x10), std::nullopt},
        {AccountInfo{}, std::nullopt},
    };
    for (const auto& each : cases) {
        // One presenter takes all the cases in turn, so a case without a notice also proves that
        // an earlier row is taken away.
        presenter->didLoadAccountInfo(each.info);
        const auto* row = view->row("accountInfo");
        EXPECT_EQ(row != nullptr, each.notice.has_value()) << each.info.daysCounter;
        if (row && each.notice) {
            EXPECT_EQ(row->title, *each.notice);
            // Second in its section, right under the profile card.
            EXPECT_EQ(findSettingsRow(view->table, "accountInfo")->row, 1);
        }
    }
    // Four notices within eight hours: one alert.
    EXPECT_EQ(router->alerts, std::vector<std::string>{daysText});
    // One second beyond the limit. The next notice, 4 - 2 = 2 days, may then raise an alert again.
    later(std::chrono::hours(8) + std::chrono::seconds(1));
    presenter->didLoadAccountInfo(blocking(4, 2));
    EXPECT_EQ(router->alerts.size(), 2u);
    EXPECT_EQ(router->badge, true);
}

TEST_F(SettingsPresenterTest, AfterTheNoticeIsClosedItShowsUnderTheNameAndAnErrorReplyIsNeverSeen)
{
    load();
    presenter->didLoadAccountInfo(blocking(2, 0));
    // A copy taken while the row is still shown, since the next step removes it from the table.
    auto notice = shownRow("accountInfo");
    // The view drops the row itself and then tells the presenter, which is why both calls are made
    // here and in this order.
    view->removeRow(notice);
    presenter->didCloseAccountInfo(notice);
    EXPECT_EQ(router->badge, false);
    presenter->didLoadAccountInfo(blocking(2, 0));
    EXPECT_FALSE(view->row("accountInfo"));
    // The second line of the profile card, which otherwise invites the user to change the account,
    // now carries the warning.
    EXPECT_EQ((*shownRow("profile").values)[1], texts.text("ACCOUN_WILL_BE_BLOCKED_SOON"));
    EXPECT_EQ(router->alerts.size(), 1u) << "the alert keeps its pace";
}

TEST_F(SettingsPresenterTest, SwitchingPushOnAsksForThePermissionAndForgetsEarlierRegistrations)
{
    record.isNotifications = false;
    // The interactor holds its own copy, so the edited record is passed on before loading.
    interactor->record = record;
    load();
    auto on = shownRow("notificationsKey");
    interactor->authorized = false;
    // The row carries the value from before the tap, here off, so this asks to switch push on.
    // Without permission the switch is refused and the alert is shown.
    EXPECT_FALSE(presenter->shouldChangeSwitch(on));
    EXPECT_EQ(view->disabledAlerts, 1);
    interactor->authorized = true;
    interactor->registered = true;
    // With permission the switch may move, and because the device is already registered, the old
    // registrations are removed first.
    EXPECT_TRUE(presenter->shouldChangeSwitch(on));
    EXPECT_EQ(interactor->removals, 1);
    on.currentValue = "1";
    // The view shows the new value before the presenter hears of the change, so the test updates
    // the table first as well.
    view->updateRow(on);
    presenter->didChangeSwitch(on);
    EXPECT_EQ(interactor->inAppSettings, true);
    EXPECT_TRUE(shownRow("ringtoneKey").isEnabled);
    // Switching off always goes through.
    EXPECT_TRUE(presenter->shouldChangeSwitch(on));
    EXPECT_EQ(view->disabledAlerts, 1);
}

TEST_F(SettingsPresenterTest, WithoutASoundRowThePushSwitchTouchesNoOtherRow)
{
    // The highest version that still has no sound row; the switch then has no second row to enable
    // or disable.
    interactor->context.wsdkVersion = "1.128";
    load();
    // Taken after loading, so the check compares against edits made by the switch alone.
    const auto before = view->updates;
    auto off = shownRow("notificationsKey");
    off.currentValue = "0";
    presenter->didChangeSwitch(off);
    EXPECT_EQ(view->updates, before);
    // The rebuilt section keeps the version rule too.
    interactor->context.isNotificationsAvailable = false;
    // Rebuilds the section from the context as it is now, so the flag changed above takes effect
    // without another load.
    presenter->didChangeNotificationTabVisibility();
    EXPECT_FALSE(view->row("ringtoneKey"));
    EXPECT_FALSE(shownRow("notificationsKey").isEnabled);
}

TEST_F(SettingsPresenterTest, OnlyChangedRowsAreSavedWhenTheScreenGoesAway)
{
    load();
    // The table goes back unchanged, which must not cause a save.
    presenter->viewDidDisappear(view->table);
    EXPECT_TRUE(interactor->saved.empty());
    auto map = shownRow("m_ml");
    map.currentValue = "Open Street Map";
    // The map choice arrives through the detail screen's callback, whereas the zoom switch below
    // is edited in the view. Both have to be found when the tables are compared.
    presenter->settingsDetailDidFinish(map);
    auto zoom = shownRow("zoomButtonsKey");
    zoom.currentValue = "1";
    view->updateRow(zoom);
    presenter->viewDidDisappear(view->table);
    ASSERT_EQ(interactor->saved.size(), 1u);
    // The map is saved as its code, not its title: "Open Street Map" becomes "12". A switch is
    // saved as it stands.
    EXPECT_EQ(interactor->saved[0],
              (std::vector<std::pair<std::string, std::string>>{{"m_ml", "12"}, {"zoomButtonsKey", "1"}}));
    // Saved once: leaving again saves nothing.
    presenter->viewDidDisappear(view->table);
    EXPECT_EQ(interactor->saved.size(), 1u);
}

TEST_F(SettingsPresenterTest, AMapChoiceAddsOrDropsTheTrafficRowAtOnce)
{
    // The starting layer is a Google one, which has a traffic row when the key is accepted.
    interactor->context.isGoogleKeyAccepted = true;
    load();
    ASSERT_TRUE(view->row("m_mt"));
    auto map = shownRow("m_ml");
    map.currentValue = "Open Street Map";
    presenter->settingsDetailDidFinish(map);
    EXPECT_FALSE(view->row("m_mt"));
    // Yandex has the traffic row without regard to the Google key, so the row returns although the
    // layer before it had none.
    map.currentValue = "Yandex";
    presenter->settingsDetailDidFinish(map);
    ASSERT_TRUE(view->row("m_mt"));
    // It comes back to its place directly below the map layer, not at the end of the section.
    EXPECT_EQ(findSettingsRow(view->table, "m_mt")->row, 1);
    EXPECT_EQ(shownRow("m_mt").currentValue, "1") << "the stored traffic value";
}

TEST_F(SettingsPresenterTest, TheMessagesRowCountsUnreadMessagesAndKeepsTheBadge)
{
    load();
    // Two of the three are read, so the row counts 1.
    presenter->didUpdateUserNotifications({message(1, true), message(2, false), message(3, true)});
    EXPECT_EQ(shownRow("infoMessages").currentValue, "1");
    EXPECT_EQ(view->table[0].back().key, "infoMessages");
    EXPECT_EQ(router->badge, true);
    presenter->didUpdateUserNotifications({message(1, true), message(2, true)});
    // With nothing unread the value is empty rather than "0", and the row stays because there are
    // still messages to open.
    EXPECT_EQ(shownRow("infoMessages").currentValue, "");
    EXPECT_EQ(router->badge, false);
    presenter->didUpdateUserNotifications({});
    EXPECT_FALSE(view->row("infoMessages"));
}

TEST_F(SettingsPresenterTest, TapsGoWhereTheRowSays)
{
    interactor->context.hasQuestionsAndAnswers = true;
    interactor->signedIn = User(7);
    interactor->signedIn->name = "anna";
    load();
    // Eight taps give seven routes: "m_ui" is a switch and leads nowhere.
    for (const auto* key :
         {"profile", "m_ml", "m_ui", "ringtoneKey", "autoLock", "navigationMenu", "faq", "viewDocumentation"})
        presenter->didSelectRow(shownRow(key));
    EXPECT_EQ(router->routes, (std::vector<std::string>{"account", "detail m_ml", "detail ringtoneKey",
                                                        "detail autoLock", "tabs", "faq", "guide"}));
    // The flag is read when a presenter is built, so a new one is made after setting it.
    isWhitelabel = true;
    makePresenter();
    load();
    router->routes.clear();
    // The row is the same as before; the white-label flag turns the tap into a mail that needs the
    // signed-in user.
    presenter->didSelectRow(shownRow("faq"));
    EXPECT_EQ(router->routes, std::vector<std::string>{"mail anna"});
}

TEST_F(SettingsPresenterTest, AChosenSoundPlaysAtOnceAndNewMessagesReachTheRouterOnTheMainQueue)
{
    load();
    auto sound = shownRow("ringtoneKey");
    sound.currentValue = "Chime";
    presenter->settingsDetailDidSelect(sound);
    // The silent choice previews an empty file name.
    sound.currentValue = texts.text("notification_no_sound");
    presenter->settingsDetailDidSelect(sound);
    EXPECT_EQ(interactor->previews, (std::vector<std::string>{"chime.mp3", ""}));

    presenter->didReceiveNewUserNotifications({message(5, false), message(6, false)});
    // Nothing may reach the router until the main queue runs.
    EXPECT_TRUE(router->newMessages.empty());
    queue->pump();
    // One call carrying two messages: the braces hold one element whose value is 2.
    EXPECT_EQ(router->newMessages, std::vector<std::size_t>{2});
}

TEST_F(SettingsPresenterTest, TheConfirmationRemovesRegistrationsOnlyOnOkAndContinuesEitherWay)
{
    load();
    int continued = 0;
    presenter->askToRemoveDeviceRegistrations([&] { ++continued; });
    // Stops the test here if no question was asked, since calling an empty std::function throws.
    ASSERT_TRUE(view->removeAnswer);
    view->removeAnswer(false);
    // Each answer serves one question, so the presenter is asked again before the second reply.
    presenter->askToRemoveDeviceRegistrations([&] { ++continued; });
    view->removeAnswer(true);
    EXPECT_EQ(continued, 2);
    EXPECT_EQ(interactor->removals, 1);
}

} // namespace
