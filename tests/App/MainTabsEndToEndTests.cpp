// The main tabs through the roads that rebuild or replace them: a silent renewal of an expired
// session, a new tab order, a logout and a sign-in again, an account switch. One tab container
// at a time; a reload keeps the screens and the tab the user is on.
#include "AppEndToEndFixture.hpp"

#include "Commons/Views/TableView.hpp"
#include "Maps/Views/MainMapScreenViewController.hpp"

namespace fleet::test {
namespace {

class MainTabsEndToEndTest : public AppEndToEndTest {
protected:
    std::size_t tabContainers() const
    {
        std::size_t count = 0;
        for (const auto& screen : controller->navigation()->viewControllers())
            count += std::dynamic_pointer_cast<MainTabViewController>(screen) != nullptr;
        return count;
    }
    // The tab screens by kind, held weakly: a case compares them with the ones shown later.
    using Screens = std::map<TabContentType, std::weak_ptr<ViewController>>;
    Screens screensByKind() const
    {
        Screens screens;
        for (const auto& screen : mainTabs()->tabScreens())
            screens[screen.kind] = screen.controller;
        return screens;
    }
    // Whether the tabs show the same screens, each still there.
    bool sameScreens(const Screens& kept) const
    {
        const Screens now = screensByKind();
        return now.size() == kept.size() && std::all_of(kept.begin(), kept.end(), [&](const auto& entry) {
                   const auto shown = now.find(entry.first);
                   return shown != now.end() && entry.second.lock() && shown->second.lock() == entry.second.lock();
               });
    }
    // Settings, then Accounts from the profile row.
    bool openAccounts()
    {
        const bool opened = openAccountsFromSettings();
        settle();
        activate();
        return opened;
    }
    // A click on the saved account of that name in a list of accounts.
    static void clickAccount(QWidget* list, const std::string& name)
    {
        auto* table = list ? list->findChild<TableView*>() : nullptr;
        ASSERT_TRUE(table);
        for (int row = 0; row < table->numberOfRows(0); ++row)
            if (auto* cell = table->cellForRow({0, row});
                cell && cell->accessibleName().toStdString().find(name) != std::string::npos) {
                ASSERT_TRUE(clickRow(*table, {0, row}));
                return;
            }
        FAIL() << "no saved account " << name;
    }
    // Fills the server's sign-in page and sends it.
    void signInOnThePage(const std::string& user, const std::string& password)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return webSignIn() && webSignIn()->webView->isVisible(); }, longWait))
            << "the sign-in page did not open";
        submitSignInPage(user, password);
    }
    void waitForLoginAlone()
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                return controller->navigation()->viewControllers().size() == 1 &&
                       std::dynamic_pointer_cast<LoginViewController>(top()) != nullptr;
            },
            longWait));
        settle();
        activate();
    }
    void waitForTabsOnTop()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return mainTabs() && top() == mainTabs(); }, longWait))
            << "the tabs did not come to the top; on top: " << (top() ? typeid(*top()).name() : "none");
        settle();
        activate();
    }
    int openSessions()
    {
        std::atomic<bool> done{false};
        int sessions = -1;
        HttpRequest state;
        state.url = server.baseUrl() + "/sim/state";
        auto call = services->httpClient()->send(state, [&](HttpResult result) {
            if (result.isSuccess())
                sessions = Json::parse(result.value().body, nullptr, false).value("sessions", -1);
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, longWait));
        return sessions;
    }
};

TEST_F(MainTabsEndToEndTest, ARenewalAndANewTabOrderKeepTheScreensAndTheTabTheUserIsOn)
{
    signIn();
    ASSERT_TRUE(openTab(TabContentType::monitoring));
    const auto screens = screensByKind();
    const auto workList = [&] { return screens.at(TabContentType::monitoring).lock(); };
    ASSERT_EQ(mainTabs()->selectedViewController(), workList());

    // The server ends the session; the app signs in again behind the splash.
    const auto sessionId = services->session().sessionId();
    ASSERT_TRUE(control("/sim/expire"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return services->session().sessionId() != sessionId; }, longWait));
    waitForTabsOnTop();
    EXPECT_TRUE(sameScreens(screens)) << "the renewal built new tab screens";
    EXPECT_EQ(mainTabs()->selectedViewController(), workList()) << "the renewal changed the tab";

    // The tab order editor, which a user opens from the settings tab, moves the first tab one
    // down: the same screens, in the new order, the settings tab still shown.
    auto order = services->tabLists().tabBarItems();
    std::swap(order[0], order[1]);
    ASSERT_TRUE(openTabOrderEditor());
    settle();
    activate();
    QListWidget* shownTabs = topAs<NavigationMenuViewController>()->list(0);
    ASSERT_TRUE(
        click(shownTabs->viewport(), Qt::LeftButton, {}, shownTabs->visualItemRect(shownTabs->item(0)).center()));
    press(Qt::Key_Down, Qt::AltModifier);
    press(Qt::Key_Escape); // leaving saves
    waitForTabsOnTop();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto& shown = mainTabs()->tabScreens();
            return shown.size() == order.size() && std::equal(order.begin(), order.end(), shown.begin(),
                                                              [](auto kind, const auto& s) { return s.kind == kind; });
        },
        longWait));
    EXPECT_TRUE(sameScreens(screens));
    EXPECT_EQ(mainTabs()->selectedViewController(), screens.at(TabContentType::settings).lock());
    EXPECT_EQ(mainTabs()->selectedIndex(), tabIndex(TabContentType::settings));
    EXPECT_EQ(tabContainers(), 1u);
}

TEST_F(MainTabsEndToEndTest, AfterALogoutTheSavedAccountAndTheSignInPageLeadToTheTabsAgain)
{
    signIn();
    for (const bool byAccountRow : {true, false}) {
        SCOPED_TRACE(byAccountRow ? "the saved account" : "the sign-in button");
        ASSERT_TRUE(openAccounts());
        ASSERT_TRUE(click(topAs<LogoutViewController>()->logoutButton));
        waitForLoginAlone();
        const std::weak_ptr<LoginViewController> login = topAs<LoginViewController>();
        ASSERT_TRUE(login.lock());

        // The logout took the token: either road goes through the server's sign-in page.
        if (byAccountRow)
            clickAccount(login.lock()->usersListView, "demo");
        else
            ASSERT_TRUE(click(login.lock()->loginButton));
        signInOnThePage("demo", "demo");
        waitForTabsOnTop();
        EXPECT_EQ(tabContainers(), 1u);
        EXPECT_EQ(controller->navigation()->viewControllers().front(), login.lock());
        EXPECT_EQ(openSessions(), 1) << "one sign-in, one session";

        // And the map shows the fleet.
        ASSERT_TRUE(openTab(TabContentType::map));
        auto map = [&] { return tabAs<MainMapScreenViewController>(TabContentType::map); };
        ASSERT_TRUE(map());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                auto* maps = static_cast<MapsViewController*>(map()->mapsController().get());
                return maps && maps->strategy() && !maps->strategy()->markers().viewModels().empty();
            },
            longWait));
        shoot(std::string("signed-in-again-") + (byAccountRow ? "account" : "page") + ".png", {1280, 800});
    }
}

TEST_F(MainTabsEndToEndTest, AfterAnAccountSwitchOneTabContainerTakesPushesAndTheNextSignIn)
{
    services->keychain().save(KeychainUser{"nolist", server.baseUrl(), "fleet-sim-nolist-token"});
    signIn();
    ASSERT_TRUE(openAccounts());
    clickAccount(topAs<LogoutViewController>()->usersListView, "nolist");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return services->session().user() && services->session().user()->name == "nolist"; }, longWait));
    waitForTabsOnTop();
    EXPECT_EQ(tabContainers(), 1u);
    const std::weak_ptr<MainTabViewController> tabs = mainTabs();

    // A push clicked on the desktop opens on the new account's tabs.
    const int notifications = tabIndex(TabContentType::notifications);
    ASSERT_GE(notifications, 0);
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, longWait));
    pushes.inject({{"aps", {{"alert", {{"body", "Speed 93 km/h"}}}}},
                   {"p", {{"uid", 1}, {"tm", 1700000000}, {"nf", "Speeding"}}},
                   {"cp", {{"ui", services->session().user()->id}}}});
    ASSERT_EQ(notifier.shown.size(), 1u);
    notifier.activate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainTabs()->selectedIndex() == notifications; }, longWait))
        << "the push did not open";
    activate();

    // The server refuses the stored token at the next renewal: the sign-in page, then the same
    // tabs again, not a second set over them.
    ASSERT_TRUE(control("/sim/fault", R"({"op": "token/login", "kind": "error", "code": 8, "count": 1})"));
    ASSERT_TRUE(control("/sim/expire"));
    signInOnThePage("nolist", "nolist");
    waitForTabsOnTop();
    EXPECT_EQ(tabContainers(), 1u);
    EXPECT_EQ(mainTabs(), tabs.lock());
    EXPECT_EQ(openSessions(), 1);
}

TEST_F(MainTabsEndToEndTest, TheSettingsTabsProfileCardStandsOnTheThemeAndTheKeysShowWhereTheyAre)
{
    signIn();
    ASSERT_TRUE(openSettingsTab());
    settle();
    const auto settings = [&] { return settingsScreen(); };
    const QColor theme = baseColor(*window);
    EXPECT_NE(theme.rgb(), window->palette().color(QPalette::Window).rgb());
    auto* profile = dynamic_cast<ProfileTableViewCell*>(settings()->tableView()->cellForRow({0, 0}));
    ASSERT_TRUE(profile);
    // A pixel of the card beside its texts.
    const QImage card = profile->mainView->grab().toImage();
    EXPECT_EQ(card.pixelColor(card.width() - 8, card.height() / 2).rgb(), theme.rgb())
        << "the card is drawn in the theme";
    shoot("settings-tab-800x600.png", {800, 600});

    // The keys move a framed current row; Enter on the profile opens the accounts.
    const QImage unfocused = settings()->tableView()->grab().toImage();
    ASSERT_TRUE(keyToRow(*settings()->tableView(), {1, 0}));
    QApplication::processEvents();
    EXPECT_NE(settings()->tableView()->grab().toImage(), unfocused) << "the current row does not show";
    shoot("settings-tab-focus-800x600.png", {800, 600});
    press(Qt::Key_Up);
    EXPECT_EQ(settings()->tableView()->currentRow(), (IndexPath{0, 0}));
    press(Qt::Key_Return);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return std::dynamic_pointer_cast<LogoutViewController>(top()) != nullptr; }, longWait));
}

} // namespace
} // namespace fleet::test
