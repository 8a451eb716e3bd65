// The settings tab and the account screen as a new user meets them, against the simulated
// fleet server: the user guide row opens the guide, the account's data is asked for once at a
// time, and the account screen lists the saved accounts with the one signed in.
#include "AppEndToEndFixture.hpp"

#include "Commons/Views/TableView.hpp"
#include "Session/AppInfo.hpp"
#include "Settings/Views/SettingsViewController.hpp"
#include "WindowInput.hpp"

#include <mutex>

namespace fleet::test {
namespace {

class SettingsFirstUseTest : public AppEndToEndTest {
protected:
    SettingsFirstUseTest() = default;
    explicit SettingsFirstUseTest(std::vector<std::string> options) : AppEndToEndTest(std::move(options)) {}
    void adjust(AppServicesOptions& options) override
    {
        options.openUrl = [this](const std::string& url) {
            std::lock_guard lock(openedMutex);
            opened.push_back(url);
        };
    }
    std::vector<std::string> openedUrls()
    {
        std::lock_guard lock(openedMutex);
        return opened;
    }
    // The tab of the kind by a click on its button.
    void clickTab(TabContentType kind)
    {
        const int index = tabIndex(kind);
        ASSERT_GE(index, 0);
        ASSERT_TRUE(click(mainTabs()->tabBar()->buttons()[static_cast<std::size_t>(index)]));
    }
    void settingsTab()
    {
        clickTab(TabContentType::settings);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                auto screen = std::dynamic_pointer_cast<SettingsViewController>(mainTabs()->selectedViewController());
                return screen && findSettingsRow(screen->table(), "m_ui");
            },
            longWait))
            << "the settings show their rows";
    }
    // A click on the settings row of the key, scrolled into view first.
    bool clickSettingsRow(const std::string& key)
    {
        const auto shown = [&] {
            return std::dynamic_pointer_cast<SettingsViewController>(mainTabs()->selectedViewController());
        };
        if (!shown())
            return false;
        const auto place = findSettingsRow(shown()->table(), key);
        if (!place)
            return false;
        shown()->tableView()->scrollToRow({place->section, place->row});
        QApplication::processEvents();
        QPointer<QWidget> cell = shown() ? shown()->tableView()->cellForRow({place->section, place->row}) : nullptr;
        return cell && click(cell);
    }
    std::size_t calls(const std::string& op)
    {
        const auto logged = simControl("GET", "/sim/requests?op=" + op);
        return logged && logged->contains("requests") ? (*logged)["requests"].size() : 0;
    }

    std::mutex openedMutex;
    std::vector<std::string> opened;
};

TEST_F(SettingsFirstUseTest, TheUserGuideRowOpensTheGuideOfTheBuild)
{
    signIn();
    settingsTab();
    ASSERT_TRUE(clickSettingsRow("viewDocumentation"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !openedUrls().empty(); }, 5000)) << "nothing was opened";
    const auto url = openedUrls().front();
    EXPECT_EQ(url.rfind(services->options().build.helpBaseUrl, 0), 0u) << url;
    EXPECT_TRUE(url.ends_with("/user-guide/introduction")) << url;
}

TEST_F(SettingsFirstUseTest, TheAccountsDataAskedAgainWhileItsReplyIsOnItsWayGoesOnce)
{
    // Every reply of the account's data takes its time: the tab is shown and left, a switch
    // changed, while the first one is still on its way.
    ASSERT_TRUE(
        control("/sim/fault", R"({"op": "core/get_account_data", "kind": "slow", "delayMs": 8000, "count": -1})"));
    signIn();
    settingsTab();
    ASSERT_TRUE(settingsScreen());
    ASSERT_TRUE(pressSettingsRow("m_ui", Qt::Key_Space));
    const std::size_t saves = batchesWith("item/update_custom_property").size();
    clickTab(TabContentType::map);
    ASSERT_TRUE(QTest::qWaitFor([&] { return batchesWith("item/update_custom_property").size() > saves; }, longWait));
    EXPECT_EQ(calls("core/get_account_data"), 1u);
}

TEST_F(SettingsFirstUseTest, ARefusedSaveSaysSoAndTryAgainSavesIt)
{
    signIn();
    settingsTab();
    // The server refuses the next change of a property once.
    ASSERT_TRUE(simControl("POST", "/sim/fault",
                           Json{{"op", "item/update_custom_property"}, {"kind", "error"}, {"code", 5}, {"count", 1}}));
    const auto shownValue = [this] {
        auto screen = std::dynamic_pointer_cast<SettingsViewController>(mainTabs()->selectedViewController());
        const auto place = screen ? findSettingsRow(screen->table(), "m_ui") : std::nullopt;
        return place ? valueToSave(screen->table()[place->section][place->row]) : std::string();
    };
    const std::string before = shownValue();
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(pressSettingsRow("m_ui", Qt::Key_Space));
    const std::string wanted = shownValue();
    ASSERT_NE(wanted, before);
    const std::size_t saves = batchesWith("item/update_custom_property").size();
    // Leaving the tab saves; the refusal is said, with the way to send it again.
    clickTab(TabContentType::map);
    const QString notSaved = QString::fromStdString(services->texts().text("SETTINGS_NOT_SAVED"));
    QPointer<QWidget> alert = waitForName(notSaved, longWait);
    ASSERT_TRUE(alert) << describeShowing();
    EXPECT_EQ(batchesWith("item/update_custom_property").size(), saves + 1);
    shoot("settings-not-saved-1024x768.png", {1024, 768});
    ASSERT_TRUE(click(findByName(QString::fromStdString(services->texts().text("TRY_AGAIN")), alert)));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return batchesWith("item/update_custom_property").size() == saves + 2; }, longWait));
    QTest::qWait(500);
    EXPECT_FALSE(findByName(notSaved)) << "the second save went through";
    settingsTab();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownValue() == wanted; }, longWait))
        << "the switch shows the saved choice";
}

TEST_F(SettingsFirstUseTest, LoggingOutSendsNothingMoreWithTheEndedSession)
{
    signIn();
    // The map tab has drawn its layers, as after any first look at the fleet.
    clickTab(TabContentType::map);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls("render/create_zones_layer") > 0; }, longWait));
    settingsTab();
    ASSERT_TRUE(clickSettingsRow("profile"));
    QPointer<QWidget> logout = waitForName(QString::fromStdString(services->texts().text("LOGOUT")), longWait);
    ASSERT_TRUE(logout);
    settle();
    ASSERT_TRUE(click(logout));
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return controller->navigation()->viewControllers().size() == 1 &&
                   std::dynamic_pointer_cast<LoginViewController>(top()) != nullptr;
        },
        longWait));
    // A few turns of the poll's second.
    QTest::qWait(3000);
    const auto state = simControl("GET", "/sim/state");
    ASSERT_TRUE(state && state->contains("callsWithoutSession"));
    EXPECT_EQ((*state)["callsWithoutSession"], Json::array());
}

TEST_F(SettingsFirstUseTest, TheAccountScreenListsTheSignedInAccountFirstAndTheOthersToSwitchTo)
{
    services->keychain().save(KeychainUser{"nolist", server.baseUrl(), "fleet-sim-nolist-token"});
    signIn();
    settingsTab();
    ASSERT_TRUE(clickSettingsRow("profile"));
    const QString listName = QString::fromStdString(services->texts().text("A11Y_SAVED_ACCOUNTS"));
    QPointer<TableView> table;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            table = find<TableView>(listName);
            return table && table->numberOfRows(0) == 2;
        },
        longWait))
        << describeShowing();
    settle();
    const QString signedIn = QString::fromStdString(services->texts().text("SIGNED_IN_ACCOUNT"));
    EXPECT_EQ(accessibleName(*table->cellForRow({0, 0})), QStringLiteral("demo, ") + signedIn);
    EXPECT_EQ(accessibleName(*table->cellForRow({0, 1})), QStringLiteral("nolist"));
    shoot("account-screen-two-accounts-800x600.png", {800, 600});

    // The account in use is no account to switch to: a click on it keeps the session.
    const auto sessionId = services->session().sessionId();
    ASSERT_TRUE(click(table->cellForRow({0, 0})));
    QTest::qWait(500);
    EXPECT_EQ(services->session().sessionId(), sessionId);
    EXPECT_TRUE(table && table->isVisible());
}

// An app whose language is Russian, on any device.
class RussianSettingsFirstUseTest : public SettingsFirstUseTest {
protected:
    void adjust(AppServicesOptions& options) override
    {
        SettingsFirstUseTest::adjust(options);
        UserDefaults(options.paths.config / "user-defaults.json").set(LanguageManager::settingsLanguageKey, "ru");
    }
};

// Until the history screen has stored the clock it saw, the hour pattern is the app language's.
TEST_F(SettingsFirstUseTest, TheHourPatternIsTheAppLanguagesUntilOneIsStored)
{
    // The hour and the day period, with the space the locale puts between them.
    const std::string pattern = services->appInfo().hourTimeFormat();
    EXPECT_TRUE(pattern.starts_with("h") && pattern.ends_with("a")) << pattern;
}

TEST_F(RussianSettingsFirstUseTest, TheHourPatternIsTheAppLanguagesUntilOneIsStored)
{
    ASSERT_EQ(services->texts().languageCode(), "ru");
    EXPECT_EQ(services->appInfo().hourTimeFormat(), "HH");
}

} // namespace
} // namespace fleet::test
