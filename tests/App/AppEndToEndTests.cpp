// The whole app against the simulated fleet server: the composition root with its real
// services (HTTPS to the loopback server with its own certificate, the real store, the real
// Secret Service), the real window offscreen, driven by keys and clicks. Screenshots of the
// screens go to the build folder's screenshots/ for anyone to look at.
// First: its header names a member `emit`, which the Qt headers below would define away.
#include "Monitoring/MonitoringManager.hpp"

#include "App/AppServices.hpp"
#include "App/DemoServer.hpp"
#include "App/LanguageManager.hpp"
#include "App/Views/AppController.hpp"
#include "App/Views/NavigationMenuViewController.hpp"
#include "App/Views/PlaceholderViewController.hpp"
#include "Commons/Views/NavigationController.hpp"
#include "Commons/Views/MainWindow.hpp"
#include "Platform/Qt/QtMainQueue.hpp"
#include "Platform/Qt/Screenshot.hpp"
#include "Platform/UserDefaults.hpp"
#include "Session/KeychainManager.hpp"
#include "Session/Session.hpp"
#include "Session/SessionTestSupport.hpp"
#include "Session/TabLists.hpp"

#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fleet {
namespace {

std::filesystem::path screenshotFolder()
{
    std::filesystem::path folder = FLEET_SCREENSHOT_DIR;
    std::filesystem::create_directories(folder);
    return folder;
}

class AppEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning()) << server.error();
        queue = std::make_shared<QtMainQueue>();

        AppServicesOptions options;
        options.paths = AppPaths::fromEnvironment("nexolt-fleet-e2e",
                                                  [this](const std::string& name) -> std::optional<std::string> {
                                                      if (name == "HOME")
                                                          return folder.path.string();
                                                      return std::nullopt;
                                                  });
        options.paths.create();
        options.configFile = ConfigManager::resourceFolder() / "Config" / "config.json";
        options.caFile = server.certificateFile();
        options.serverUrl = server.baseUrl();
        options.secretSchema = test::uniqueSchemaName();
        options.mainQueue = queue;
        options.pollInterval = 1;
        services = std::make_unique<AppServices>(options);

        window = std::make_unique<MainWindow>();
        controller = std::make_shared<AppController>(*services, *window);
        controller->launch();
        window->resize(1280, 800);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void TearDown() override
    {
        // The saved account of this run's own schema goes with it.
        services->keychain().setUsers({});
        services->keychain().deleteCurrentUser();
        controller.reset();
        window.reset();
        services.reset();
    }

    void signIn()
    {
        controller->signIn(KeychainUser{DemoServer::demoUser, server.baseUrl(), DemoServer::demoToken});
        ASSERT_TRUE(QTest::qWaitFor([this] { return mainTabs() && !mainTabs()->tabScreens().empty(); }, 20000))
            << "the main tabs did not open";
        activate();
    }
    // The offscreen platform lets the window go inactive when its screens change; the keys
    // of a test go to an active window, as a user's do.
    void activate()
    {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    std::shared_ptr<MainTabViewController> mainTabs() const { return controller->mainTabViewController(); }
    void shoot(const std::string& name, QSize size)
    {
        window->resize(size);
        QTest::qWait(150);
        QApplication::processEvents();
        const auto file = screenshotFolder() / name;
        EXPECT_TRUE(saveScreenshot(*window, QString::fromStdString(file.string()))) << file;
    }
    std::vector<QString> buttonNames() const
    {
        std::vector<QString> names;
        for (auto* button : mainTabs()->tabBar()->buttons())
            names.push_back(button->accessibleName());
        return names;
    }

    DemoServer server{FLEET_SIM_SERVER_PATH};
    test::TemporaryFolder folder;
    std::shared_ptr<QtMainQueue> queue;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<MainWindow> window;
    std::shared_ptr<AppController> controller;
};

TEST_F(AppEndToEndTest, SignsInToTheSimulatedFleetAndShowsTheTabs)
{
    shoot("login-800x600.png", {800, 600});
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
    EXPECT_TRUE(mainTabs()->tabBar()->rightArrow()->isVisible()); // 7 tabs, 6 fit: the bar pages
    shoot("tabs-800x600.png", {800, 600});
    shoot("tabs-1600x900.png", {1600, 900});
    for (auto* button : mainTabs()->tabBar()->buttons())
        EXPECT_TRUE(button->isVisibleTo(window.get()));
    EXPECT_FALSE(mainTabs()->tabBar()->rightArrow()->isVisible());
}

TEST_F(AppEndToEndTest, TheKeyboardSwitchesTabsAndAClickDoesToo)
{
    signIn();
    QTest::keyClick(window.get(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(mainTabs()->selectedIndex(), 1);
    QTest::keyClick(window.get(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(mainTabs()->selectedIndex(), 2);
    QTest::keyClick(window.get(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(mainTabs()->selectedIndex(), 1);
    QTest::keyClick(window.get(), Qt::Key_9, Qt::ControlModifier); // beyond the tabs when fewer than 9
    const int count = static_cast<int>(mainTabs()->tabScreens().size());
    EXPECT_EQ(mainTabs()->selectedIndex(), count >= 9 ? 8 : 1);

    QTest::mouseClick(mainTabs()->tabBar()->buttons().back(), Qt::LeftButton);
    EXPECT_EQ(mainTabs()->selectedIndex(), count - 1);
    EXPECT_EQ(mainTabs()->tabScreens()[count - 1].controller, mainTabs()->selectedViewController());
    shoot("settings-tab-1280x800.png", {1280, 800});
}

TEST_F(AppEndToEndTest, TheTabOrderEditorHidesATabAndTheBarFollows)
{
    signIn();
    const auto before = services->tabLists().tabBarItems();
    ASSERT_GE(before.size(), 2u);
    controller->openTabOrderEditor();
    auto editor =
        std::dynamic_pointer_cast<NavigationMenuViewController>(controller->navigation()->topViewController());
    ASSERT_TRUE(editor);
    QTest::qWait(400); // the push animation
    activate();
    EXPECT_TRUE(editor->hiddenPlaceholder()->isVisible());
    shoot("tab-order-editor-800x600.png", {800, 600});

    // The first tab goes to the hidden list by keyboard: Alt+Down to the end and past it.
    editor->select(0, 0);
    for (std::size_t i = 0; i < before.size(); ++i)
        QTest::keyClick(editor->list(0), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(editor->list(1)->count(), 1);
    EXPECT_FALSE(editor->hiddenPlaceholder()->isVisible());

    QTest::keyClick(editor->list(1), Qt::Key_Escape); // leaving saves
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->navigation()->viewControllers().size() == 2; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !services->tabLists().hiddenTabBarItems().empty(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainTabs()->tabScreens().size() == before.size() - 1; }, 5000));
    EXPECT_EQ(services->tabLists().hiddenTabBarItems(), std::vector<TabContentType>{before.front()});
    EXPECT_NE(mainTabs()->tabScreens().front().kind, before.front());
}

TEST_F(AppEndToEndTest, SigningOutReturnsToTheLoginScreen)
{
    signIn();
    controller->signOut();
    ASSERT_TRUE(QTest::qWaitFor([this] { return controller->navigation()->viewControllers().size() == 1; }, 20000));
    EXPECT_FALSE(services->session().sessionId());
    EXPECT_TRUE(std::dynamic_pointer_cast<PlaceholderViewController>(controller->navigation()->topViewController()));
}

TEST_F(AppEndToEndTest, TheWindowOpensWhereItWasLeft)
{
    window->resize(1024, 700);
    QTest::qWait(50);
    controller->saveWindowState();
    auto another = std::make_unique<MainWindow>();
    auto next = std::make_shared<AppController>(*services, *another);
    next->launch();
    EXPECT_EQ(another->size(), QSize(1024, 700));
}

TEST_F(AppEndToEndTest, ASignInLinkSignsInAndOtherLinksDoNothing)
{
    EXPECT_FALSE(controller->openLink("https://example.org/?authHash=fleet-sim-demo-hash")); // not our scheme
    EXPECT_FALSE(controller->openLink("nexoltfleet://login"));                               // no hash
    EXPECT_TRUE(controller->openLink("nexoltfleet://login?authHash=fleet-sim-demo-hash"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return mainTabs() && !mainTabs()->tabScreens().empty(); }, 20000));
    EXPECT_TRUE(services->session().sessionId().has_value());
}

TEST_F(AppEndToEndTest, AChangedLanguageAsksForARestartOncePerReturn)
{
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
    QTest::qWaitFor([&] { return alerts() == 0; }, 2000);
    controller->willEnterForeground(); // the next return asks again
    EXPECT_TRUE(QTest::qWaitFor([&] { return alerts() == 1; }, 2000));
}

TEST(AppServicesTests, AConfigurationThatDoesNotReadStopsTheStart)
{
    test::TemporaryFolder folder;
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

} // namespace
} // namespace fleet
