// The whole app against the simulated fleet server: the composition root with its real
// services (HTTPS to the loopback server with its own certificate, the real store, the real
// Secret Service), the real window offscreen, driven by keys and clicks. Screenshots of the
// screens go to the build folder's screenshots/ for anyone to look at.
#include "AppEndToEndFixture.hpp"

#include "Notifications/Views/NotificationTypesStripView.hpp"
#include "Notifications/Views/NotificationsViewController.hpp"

#include <QUrlQuery>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fleet {
namespace {

using namespace fleet::test;

TEST_F(AppEndToEndTest, WithoutASavedAccountTheWebSignInLeadsToTheTabsAndSignOutBack)
{
    start();
    const auto login = [&] { return topAs<LoginViewController>(); };
    ASSERT_TRUE(login()) << "the login screen is the first screen";
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return login()->loginButton && !login()->loginButton->text().isEmpty(); }, longWait));
    EXPECT_EQ(login()->state(), LoginViewController::State::welcome);
    EXPECT_EQ(login()->loginButton->text().toStdString(), services->texts().text("SIGN_IN"));
    shoot("login-800x600.png", {800, 600});

    // Enter on the button opens the server's sign-in page, inside the one window: Qt makes
    // no new native window for it (on X the window would vanish and come back re-centred).
    const QPointer<QWindow> native = window->windowHandle();
    const WId nativeId = window->winId();
    ASSERT_TRUE(tabTo(login()->loginButton));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return webSignIn() != nullptr; }, longWait));
    ASSERT_TRUE(QTest::qWaitFor([&] { return webSignIn()->webView->isVisible(); }, longWait))
        << "the page did not load";
    EXPECT_EQ(webSignIn()->webView->url().path().toStdString(), "/login.html");
    EXPECT_EQ(webSignIn()->view()->window(), window.get());
    EXPECT_TRUE(native) << "the window's native window was made anew";
    EXPECT_EQ(window->winId(), nativeId);
    shoot("web-sign-in-1024x768.png", {1024, 768});
    submitSignInPage("demo", "demo");
    waitForTabs();
    EXPECT_TRUE(QTest::qWaitFor([&] { return webSignIn() == nullptr; }, longWait));

    // Signed in: the session, the saved account in the Secret Service, the poll.
    ASSERT_TRUE(services->session().user());
    EXPECT_EQ(services->session().user()->name, "demo");
    const auto users = services->keychain().users();
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].name, "demo");
    ASSERT_TRUE(services->keychain().currentUser());
    EXPECT_FALSE(services->keychain().currentUser()->token.empty());
    EXPECT_TRUE(services->monitoring().isPolling());
    const double serverTime = services->session().serverTime();
    EXPECT_TRUE(QTest::qWaitFor([&] { return services->session().serverTime() > serverTime; }, longWait));
    shoot("tabs-after-web-sign-in-1280x800.png", {1280, 800});

    // The settings tab's profile row leads to the account screen.
    ASSERT_TRUE(openAccountsFromSettings()) << "the settings tab offers the accounts";
    settle();
    activate();
    shoot("account-screen-800x600.png", {800, 600});

    // Logging out goes back to the login screen, which lists the saved account.
    ASSERT_TRUE(click(topAs<LogoutViewController>()->logoutButton));
    // The account screen may sit in the tabs' own stack, so one screen at the root is not yet
    // the end of the logout: the login screen at the root is.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return controller->navigation()->viewControllers().size() == 1 &&
                   std::dynamic_pointer_cast<LoginViewController>(top()) != nullptr;
        },
        longWait))
        << "screens at the root: " << controller->navigation()->viewControllers().size()
        << ", on top: " << (top() ? typeid(*top()).name() : "none")
        << ", signed in: " << services->session().sessionId().has_value();
    EXPECT_FALSE(services->session().sessionId());
    EXPECT_FALSE(services->monitoring().isPolling());
    ASSERT_TRUE(login());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return login()->loginButton->text().toStdString() == services->texts().text("SIGN_IN_WITH_ANOTHER"); },
        longWait));
    ASSERT_EQ(services->keychain().users().size(), 1u);
    EXPECT_TRUE(services->keychain().users()[0].token.empty()) << "the logout deleted the token";
    activate();
    shoot("login-after-sign-out-800x600.png", {800, 600});
}

TEST_F(AppEndToEndTest, SignsInToTheSimulatedFleetAndShowsTheTabs)
{
    signIn();
    EXPECT_TRUE(services->session().sessionId().has_value());
    ASSERT_TRUE(services->session().user());
    EXPECT_EQ(services->session().user()->name, "demo");
    // The saved account keeps the token in the Secret Service.
    ASSERT_TRUE(services->keychain().currentUser());
    EXPECT_EQ(services->keychain().currentUser()->token, DemoServer::demoToken);

    // One button per tab of the user's list, each named, settings last.
    const auto tabs = services->tabLists().tabBarItems();
    ASSERT_EQ(mainTabs()->tabScreens().size(), tabs.size());
    EXPECT_EQ(mainTabs()->tabScreens().back().kind, TabContentType::settings);
    for (const auto& name : buttonNames())
        EXPECT_FALSE(name.isEmpty());
    EXPECT_TRUE(window->windowTitle().contains(buttonNames().front()));

    // The poll runs every second here and keeps the server's time.
    EXPECT_TRUE(services->monitoring().isPolling());
    const double serverTime = services->session().serverTime();
    EXPECT_TRUE(QTest::qWaitFor([&] { return services->session().serverTime() > serverTime; }, 10000));

    shoot("tabs-640x480.png", {640, 480});
    EXPECT_TRUE(mainTabs()->bottomBar()->rightArrow()->isVisible()); // 7 tabs, 6 fit: the bar pages
    shoot("tabs-800x600.png", {800, 600});
    shoot("tabs-1600x900.png", {1600, 900});
    for (auto* button : mainTabs()->tabBar()->buttons())
        EXPECT_TRUE(button->isVisibleTo(window.get()));
    EXPECT_FALSE(mainTabs()->bottomBar()->rightArrow()->isVisible());
}

TEST_F(AppEndToEndTest, TheKeyboardSwitchesTabsAndAClickDoesToo)
{
    signIn();
    press(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(mainTabs()->selectedIndex(), 1);
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(mainTabs()->selectedIndex(), 2);
    press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(mainTabs()->selectedIndex(), 1);
    press(Qt::Key_9, Qt::ControlModifier); // beyond the tabs when fewer than 9
    const int count = static_cast<int>(mainTabs()->tabScreens().size());
    EXPECT_EQ(mainTabs()->selectedIndex(), count >= 9 ? 8 : 1);

    ASSERT_TRUE(openTab(mainTabs()->tabScreens().back().kind));
    EXPECT_EQ(mainTabs()->selectedIndex(), count - 1);
    EXPECT_EQ(mainTabs()->tabScreens()[count - 1].controller, mainTabs()->selectedViewController());
    shoot("settings-tab-1280x800.png", {1280, 800});
}

TEST_F(AppEndToEndTest, TheTabOrderEditorHidesATabAndTheBarFollows)
{
    signIn();
    const auto before = services->tabLists().tabBarItems();
    ASSERT_GE(before.size(), 2u);
    ASSERT_TRUE(openTabOrderEditor());
    const auto editor = [&] { return topAs<NavigationMenuViewController>(); };
    settle();
    activate();
    EXPECT_TRUE(editor()->hiddenPlaceholder()->isVisible());
    shoot("tab-order-editor-800x600.png", {800, 600});

    // The first tab goes to the hidden list by keyboard, once it is chosen by a click: Alt+Down
    // to the end and past it.
    QListWidget* shownTabs = editor()->list(0);
    ASSERT_TRUE(
        click(shownTabs->viewport(), Qt::LeftButton, {}, shownTabs->visualItemRect(shownTabs->item(0)).center()));
    for (std::size_t i = 0; i < before.size(); ++i)
        press(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(editor()->list(1)->count(), 1);
    EXPECT_FALSE(editor()->hiddenPlaceholder()->isVisible());

    press(Qt::Key_Escape); // leaving saves
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->navigation()->viewControllers().size() == 2; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !services->tabLists().hiddenTabBarItems().empty(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainTabs()->tabScreens().size() == before.size() - 1; }, 5000));
    EXPECT_EQ(services->tabLists().hiddenTabBarItems(), std::vector<TabContentType>{before.front()});
    EXPECT_NE(mainTabs()->tabScreens().front().kind, before.front());
}

TEST_F(AppEndToEndTest, AStoredAccountSignsInAtOnceAndAPushReachesTheNotificationsTab)
{
    signIn();
    EXPECT_EQ(controller->navigation()->viewControllers().size(), 2u);
    const int notifications = tabIndex(TabContentType::notifications);
    if (notifications < 0)
        GTEST_SKIP() << "this configuration has no notifications tab";
    auto* dot = mainTabs()->tabBar()->buttons()[notifications];
    EXPECT_FALSE(dot->isBadgeVisible());

    // A push for the signed-in user while the window is in front: stored, so the dot shows.
    const std::int64_t userId = services->session().user()->id;
    const Json message = {{"aps", {{"alert", {{"body", "Speed 93 km/h"}}}, {"sound", "chime.mp3"}}},
                          {"p", {{"uid", 1}, {"tm", 1700000000}, {"nf", "Speeding"}}},
                          {"cp", {{"ui", userId}}}};
    pushes.inject(message);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dot->isBadgeVisible(); }, 10000)) << "no unread dot";
    EXPECT_TRUE(notifier.shown.empty());
    shoot("unread-dot-1280x800.png", {1280, 800});

    // With another window in front the message shows on the desktop; its click brings the app
    // forward on the notifications tab with the message's notification chosen.
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    Json second = message;
    second["p"]["tm"] = 1700000100;
    second["p"]["nf"] = "Geofence exit";
    pushes.inject(second);
    ASSERT_EQ(notifier.shown.size(), 1u);
    EXPECT_NE(notifier.shown[0].find(": Speed 93 km/h"), std::string::npos) << notifier.shown[0];
    notifier.activate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainTabs()->selectedIndex() == notifications; }, 10000));
    auto screen = std::dynamic_pointer_cast<NotificationsViewController>(mainTabs()->selectedViewController());
    ASSERT_TRUE(screen);
    // The tab's first load ends with the message's notification chosen.
    auto chosen = [&] {
        for (const auto& type : screen->collectionView->types())
            if (type.isSelected)
                return type.name;
        return std::string();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return chosen() == "Geofence exit"; }, 20000)) << chosen();
    activate(); // the offscreen platform does not move the focus between windows of its own
    shoot("push-opened-1280x800.png", {1280, 800});
}

TEST_F(AppEndToEndTest, AnExpiredSessionIsRenewedBehindTheSplashAndTheTabsStay)
{
    signIn();
    auto tabs = mainTabs();
    const auto sessionId = services->session().sessionId();
    ASSERT_TRUE(sessionId);

    // The server ends every session; the next poll hears it and the login module renews.
    std::atomic<bool> expired{false};
    HttpRequest expire;
    expire.method = "POST";
    expire.url = server.baseUrl() + "/sim/expire";
    auto call = services->httpClient()->send(expire, [&](HttpResult result) { expired = result.isSuccess(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return expired.load(); }, 5000));

    auto login = std::dynamic_pointer_cast<LoginViewController>(controller->navigation()->viewControllers().front());
    ASSERT_TRUE(login);
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() == login; }, 10000)) << "no splash over the tabs";
    EXPECT_EQ(login->state(), LoginViewController::State::splash);
    shoot("session-renewal-splash-800x600.png", {800, 600});

    // Signed in again with the stored token; after the splash the user is where they were.
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() == tabs && services->session().sessionId() != sessionId; }, 20000));
    EXPECT_EQ(controller->navigation()->viewControllers().front(), login);
    EXPECT_EQ(mainTabs(), tabs);
    EXPECT_TRUE(services->monitoring().isPolling());
}

TEST_F(AppEndToEndTest, TheWindowOpensWhereItWasLeft)
{
    start();
    window->resize(1024, 700);
    QTest::qWait(50);
    controller->saveWindowState();
    // Kept in the user's config folder.
    std::ifstream file(services->options().paths.config / "user-defaults.json");
    const std::string kept{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_NE(kept.find(AppController::windowGeometryKey), std::string::npos);
    auto another = std::make_unique<MainWindow>(themeOf(services->config()));
    auto next = std::make_shared<AppController>(*services, *another);
    next->launch();
    EXPECT_EQ(another->size(), QSize(1024, 700));

    // Maximised, it opens maximised again.
    another->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return another->isMaximized(); }, 3000));
    next->saveWindowState();
    auto third = std::make_unique<MainWindow>(themeOf(services->config()));
    auto last = std::make_shared<AppController>(*services, *third);
    last->launch();
    EXPECT_TRUE(QTest::qWaitFor([&] { return third->isMaximized(); }, 3000));
}

TEST_F(AppEndToEndTest, ASignInLinkSignsInAndOtherLinksDoNothing)
{
    start();
    EXPECT_FALSE(controller->openLink("https://example.org/?authHash=fleet-sim-demo-hash")); // not our scheme
    EXPECT_FALSE(controller->openLink("nexoltfleet://login"));                               // no hash
    EXPECT_TRUE(controller->openLink("nexoltfleet://login?authHash=fleet-sim-demo-hash"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return mainTabs() && !mainTabs()->tabScreens().empty(); }, 20000));
    EXPECT_TRUE(services->session().sessionId().has_value());
}

// A device whose languages are Spanish, then English, under an app chosen to speak Russian.
class AppInRussianEndToEndTest : public AppEndToEndTest {
protected:
    void adjust(AppServicesOptions& options) override
    {
        UserDefaults(options.paths.config / "user-defaults.json").set(LanguageManager::settingsLanguageKey, "ru");
        for (const char* name : {"LANGUAGE", "LANG", "LC_ALL", "LC_MESSAGES"})
            if (const char* value = std::getenv(name))
                saved_[name] = value;
            else
                saved_[name] = std::nullopt;
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANGUAGE", "es_MX:en", 1);
        setenv("LANG", "es_MX.UTF-8", 1);
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved_)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        AppEndToEndTest::TearDown();
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(AppInRussianEndToEndTest, ALinkForAnotherSessionAsksInTheAppsLanguageAndCancelKeepsTheSession)
{
    signIn();
    const auto sessionId = services->session().sessionId();
    EXPECT_TRUE(controller->openLink("nexoltfleet://login?authHash=fleet-sim-demo-hash"));
    QMessageBox* question = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            question = window->findChild<QMessageBox*>(QStringLiteral("sessionReplacementQuestion"));
            return question && question->isVisible();
        },
        5000));
    std::string expected = services->texts().text("SIGN_IN_INSTEAD");
    expected.replace(expected.find("%@"), 2, "demo");
    expected.replace(expected.find("%@"), 2, services->config().sdkUrl());
    EXPECT_EQ(question->text().toStdString(), expected);
    EXPECT_NE(question->text().toStdString().find("Войти"), std::string::npos) << "not in the app's language";
    EXPECT_EQ(question->button(QMessageBox::Yes)->text().toStdString(), services->texts().text("SIGN_IN"));
    EXPECT_EQ(question->button(QMessageBox::No)->text().toStdString(), services->texts().text("CANCEL"));
    EXPECT_TRUE(saveScreenshot(*question,
                               QString::fromStdString((screenshotFolder() / "link-for-another-session.png").string())));
    ASSERT_TRUE(click(question->button(QMessageBox::No)));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !window->findChild<QMessageBox*>(QStringLiteral("sessionReplacementQuestion")); }, 5000));
    EXPECT_EQ(services->session().sessionId(), sessionId);
}

TEST_F(AppInRussianEndToEndTest, TheSignInPageGetsTheDevicesNameAndFirstLanguageNotTheAppsOne)
{
    start();
    ASSERT_TRUE(topAs<LoginViewController>());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !topAs<LoginViewController>()->loginButton->text().isEmpty(); }, 20000));
    ASSERT_TRUE(click(topAs<LoginViewController>()->loginButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return webSignIn() && webSignIn()->webView->isVisible(); }, 60000))
        << "the sign-in page did not load";
    const QUrlQuery query(webSignIn()->webView->url());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("lang")).toStdString(), "es");
    const std::string device = query.queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded).toStdString();
    EXPECT_EQ(device, AppServices::deviceName());
    EXPECT_NE(device.find(" ("), std::string::npos) << device;
}

TEST(AppDeviceTests, TheDevicesLanguagesFollowTheDesktopsOrder)
{
    const struct {
        std::map<std::string, std::string> environment;
        std::vector<std::string> languages;
    } cases[] = {
        {{{"LANG", "es_MX.UTF-8"}}, {"es-MX"}},
        {{{"LANGUAGE", "ru:es_ES:ru"}, {"LANG", "en_GB.UTF-8"}}, {"ru", "es-ES", "en-GB"}},
        {{{"LC_ALL", "de_DE@euro"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "es_ES"}}, {"de-DE"}},
        {{{"LC_MESSAGES", "fr_FR.UTF-8"}, {"LANG", "es_ES"}}, {"fr-FR"}},
        // The C locale ignores LANGUAGE, as the system does, and speaks English.
        {{{"LANGUAGE", "ru"}, {"LANG", "C.UTF-8"}}, {"en"}},
        {{}, {"en"}},
        {{{"LANGUAGE", ":"}, {"LANG", "POSIX"}}, {"en"}},
    };
    for (const auto& c : cases) {
        const auto environment = [&c](const std::string& name) -> std::optional<std::string> {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? std::nullopt : std::optional(found->second);
        };
        EXPECT_EQ(AppServices::preferredLanguages(environment), c.languages)
            << (c.environment.empty() ? "" : c.environment.begin()->second);
    }
}

// Every demo start saves its account again, at the port of its own server: the one row of the
// saved accounts.
TEST_F(AppEndToEndTest, EachDemoStartKeepsOneSavedAccountOfItsOwnServer)
{
    for (int start = 0; start < 3; ++start) {
        DemoServer demo(FLEET_SIM_SERVER_PATH);
        ASSERT_TRUE(demo.isRunning()) << demo.error();
        demo.rememberAccount(services->keychain());
        const auto users = services->keychain().users();
        ASSERT_EQ(users.size(), 1u) << "after start " << start;
        EXPECT_EQ(users[0].server, demo.baseUrl());
        ASSERT_TRUE(services->keychain().currentUser());
        EXPECT_EQ(services->keychain().currentUser()->server, demo.baseUrl());
    }
}

// The push service hands a token over: this device is registered with the signed-in user,
// under the name the web sign-in gives it too.
TEST_F(AppEndToEndTest, AHandedOverPushTokenRegistersThisDeviceUnderItsName)
{
    signIn();
    const auto registrations = [this] {
        auto done = std::make_shared<std::atomic<bool>>(false);
        auto apps = std::make_shared<Json>(Json::array());
        HttpRequest request;
        request.url = server.baseUrl() + "/sim/mobile-apps";
        auto call = services->httpClient()->send(request, [done, apps](HttpResult result) {
            if (result.isSuccess())
                *apps = Json::parse(result.value().body, nullptr, false);
            *done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done->load(); }, longWait));
        return *apps;
    };
    EXPECT_TRUE(registrations().empty());
    pushes.setToken("fleet-push-token-1");
    EXPECT_EQ(services->userDefaults().string(std::string(pushTokenDefaultsKey)), "fleet-push-token-1");
    Json apps;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            apps = registrations();
            return apps.is_array() && !apps.empty();
        },
        longWait))
        << "no registration reached the server";
    ASSERT_EQ(apps.size(), 1u) << apps.dump();
    EXPECT_EQ(apps[0].value("uid", ""), "fleet-push-token-1");
    EXPECT_EQ(apps[0]["as"].value("device", ""), AppServices::deviceName());
    EXPECT_EQ(apps[0].value("user", 0), services->session().user()->id);
}

// The stores hand their results over on a thread that lives as long as the process: what the
// services left there ends with them, not later, when the folders or the process are going.
TEST_F(AppEndToEndTest, TheServicesEndOnlyOnceTheStoresThreadHasDoneTheirWork)
{
    signIn();
    services->keychain().setUsers({});
    services->keychain().deleteCurrentUser();
    std::atomic<bool> finished{false};
    DataStorage::resultThread()->async([&finished] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        finished = true;
    });
    controller.reset();
    window.reset();
    services.reset();
    EXPECT_TRUE(finished);
}

TEST_F(AppEndToEndTest, AChangedLanguageAsksForARestartOncePerReturn)
{
    start();
    const auto alerts = [this] {
        int shown = 0;
        for (auto* box : window->findChildren<QMessageBox*>(QStringLiteral("languageRestartAlert")))
            shown += box->isVisible() ? 1 : 0;
        return shown;
    };
    controller->willEnterForeground();
    QTest::qWait(100);
    EXPECT_EQ(alerts(), 0); // nothing changed

    services->userDefaults().set(LanguageManager::settingsLanguageKey, "ru");
    controller->willEnterForeground();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts() == 1; }, 2000));
    // The alert is a window of its own; its picture is taken alone.
    for (auto* box : window->findChildren<QMessageBox*>(QStringLiteral("languageRestartAlert")))
        EXPECT_TRUE(
            saveScreenshot(*box, QString::fromStdString((screenshotFolder() / "language-restart.png").string())));
    for (auto* box : window->findChildren<QMessageBox*>(QStringLiteral("languageRestartAlert")))
        box->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts() == 0; }, 2000)) << "the alert closes";
    controller->willEnterForeground(); // the next return asks again
    EXPECT_TRUE(QTest::qWaitFor([&] { return alerts() == 1; }, 2000));
}

TEST_F(AppEndToEndTest, EveryServiceIsBuiltWithAllItNeeds)
{
    EXPECT_EQ(services->unsetDependencies(), std::vector<std::string>{});
}

TEST(AppServicesTests, AConfigurationThatDoesNotReadStopsTheStart)
{
    test::SessionFolder folder;
    const auto broken = folder.path / "broken.json";
    std::ofstream(broken) << "{ \"sdk_url\": ";
    const auto list = folder.path / "list.json";
    std::ofstream(list) << "[1, 2]";
    for (const auto& file : {broken, list, folder.path / "missing.json"})
        EXPECT_THROW(AppServices::loadConfiguration(file), ConfigurationError) << file;
    const auto good = folder.path / "good.json";
    std::ofstream(good) << R"({"sdk_url": "https://fleet.example.org", "is_local": true})";
    auto config = AppServices::loadConfiguration(good);
    EXPECT_EQ(config->sdkUrl(), "https://fleet.example.org");
    EXPECT_TRUE(config->isLocal());
}

TEST(AppServicesTests, TheWindowOpensAtASizeThatFitsTheScreen)
{
    EXPECT_EQ(AppController::defaultWindowSize({1920, 1080}), QSize(1280, 800));
    EXPECT_EQ(AppController::defaultWindowSize({1024, 700}), QSize(921, 630));
    EXPECT_EQ(AppController::defaultWindowSize({800, 600}), QSize(800, 600));
    EXPECT_EQ(AppController::defaultWindowSize({}), QSize(1280, 800));
}

TEST(DemoServerTests, TheServerEndsWithAProcessThatEndsWithoutCleaningUp)
{
    // A crashed app or test must not leave its server running (and holding its output open).
    int ports[2];
    ASSERT_EQ(pipe(ports), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ports[0]);
        auto* server = new DemoServer(FLEET_SIM_SERVER_PATH);
        const int port =
            server->isRunning() ? std::stoi(server->baseUrl().substr(server->baseUrl().rfind(':') + 1)) : 0;
        [[maybe_unused]] const auto written = write(ports[1], &port, sizeof port);
        _exit(0); // no destructor runs, as in a crash
    }
    close(ports[1]);
    int port = 0;
    ASSERT_EQ(read(ports[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    close(ports[0]);
    ASSERT_GT(port, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    const auto listening = [port] {
        const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool connected = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        close(socket);
        return connected;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (listening() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(listening());
}

} // namespace
} // namespace fleet
