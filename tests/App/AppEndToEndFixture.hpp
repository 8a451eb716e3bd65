// The fixture of the end-to-end cases: the whole app against the simulated fleet server.
// Each screen keeps its cases in its own `…EndToEndTests.cpp` beside this one.
#pragma once
// First: its header names a member `emit`, which the Qt headers below would define away.
#include "Monitoring/MonitoringManager.hpp"

#include "App/AppServices.hpp"
#include "App/DemoServer.hpp"
#include "App/LanguageManager.hpp"
#include "App/PushHandler.hpp"
#include "App/Views/AppController.hpp"
#include "App/Views/NavigationMenuViewController.hpp"
#include "App/Views/PlaceholderViewController.hpp"
#include "Commons/Views/MainWindow.hpp"
#include "Commons/Views/NavigationController.hpp"
#include "Commons/Views/Theme.hpp"
#include "Maps/Views/MainMapScreenViewController.hpp"
#include "Maps/Views/MapsViewController.hpp"
#include "Maps/Views/TileMapView.hpp"
#include "Platform/HttpClient.hpp"
#include "Platform/Localization.hpp"
#include "Platform/PushSource.hpp"
#include "Platform/Qt/QtMainQueue.hpp"
#include "Platform/Qt/Screenshot.hpp"
#include "Platform/UserDefaults.hpp"
#include "Session/KeychainManager.hpp"
#include "Session/Session.hpp"
#include "Session/SessionTestSupport.hpp"
#include "Session/TabLists.hpp"
#include "Session/Views/LoginViewController.hpp"
#include "Session/Views/LogoutViewController.hpp"
#include "Session/Views/OAuthViewController.hpp"
#include "Settings/Views/SettingsViewController.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/PushStorage.hpp"
#include "Units/Views/ItemActionListViewController.hpp"
#include "Units/Views/UnitInfoContainerViewController.hpp"
#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fleet::test {

inline std::filesystem::path screenshotFolder()
{
    std::filesystem::path folder = FLEET_SCREENSHOT_DIR;
    std::filesystem::create_directories(folder);
    return folder;
}

// The desktop's notification area as the tests see it: what it was asked to show, and a
// click on the last one.
class RecordingNotifier final : public DesktopNotifier {
public:
    using DesktopNotifier::show;
    bool show(const std::string& title, const std::string& body, std::function<void()> onActivate,
              const std::optional<std::filesystem::path>& soundFile) override
    {
        shown.push_back(title + ": " + body);
        sounds.push_back(soundFile ? soundFile->filename().string() : std::string());
        activate = std::move(onActivate);
        return true;
    }
    bool isAvailable() const override { return true; }
    std::vector<std::string> shown;
    std::vector<std::string> sounds;
    std::function<void()> activate;
};

class AppEndToEndTest : public ::testing::Test {
protected:
    AppEndToEndTest() = default;
    // A fixture whose server runs with these options ("--control" is always among them).
    // The server is made from them as the members are, so "--control" joins them there (a
    // body runs too late).
    explicit AppEndToEndTest(std::vector<std::string> serverOptions)
        : serverOptions_(withControl(std::move(serverOptions)))
    {
    }
    static std::vector<std::string> withControl(std::vector<std::string> options)
    {
        options.push_back("--control");
        return options;
    }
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
        // As the demo: the map's public tile sources are the simulated server's.
        options.configuration = server.tileSources();
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            options.screenScale = screen->devicePixelRatio();
        adjust(options);
        services = std::make_unique<AppServices>(options);
        // This version's what's new was seen: it would cover the window of every case. A case
        // that wants it removes the key.
        services->userDefaults().set(services->options().appVersion, true);
    }
    // A case's own change of how the app is built, before its services are.
    virtual void adjust(AppServicesOptions&) {}

    void TearDown() override
    {
        // The saved account of this run's own schema goes with it.
        if (services) {
            services->keychain().setUsers({});
            services->keychain().deleteCurrentUser();
        }
        controller.reset();
        window.reset();
        services.reset();
    }

    // Starts the app as main() does: the login screen, which signs in at once when a saved
    // current account has a token.
    // `beforeSignIn` runs where main() saves the demo's account.
    void start(std::function<void()> beforeSignIn = {})
    {
        window = std::make_unique<MainWindow>(themeOf(services->config()));
        controller = std::make_shared<AppController>(*services, *window,
                                                     [](SignInScreens& screens) { return screens.makeLoginModule(); });
        controller->setPushDelivery(&pushes, &notifier);
        controller->launch(std::move(beforeSignIn));
        window->resize(1280, 800);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        activate();
    }
    // The demo's way in: the account is saved as the current one before the start.
    void signIn() { signInAs(DemoServer::demoUser, DemoServer::demoToken); }
    // The same for another user of the simulated server.
    void signInAs(const std::string& user, const std::string& token)
    {
        const KeychainUser account{user, server.baseUrl(), token};
        services->keychain().save(account);
        services->keychain().setCurrentUser(account);
        start();
        waitForTabs();
    }
    void waitForTabs()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return mainTabs() && !mainTabs()->tabScreens().empty(); }, tabsWait))
            << "the main tabs did not open";
        settle();
        activate();
    }
    // Waits out the navigation's push or pop animation, however slow a loaded machine makes it.
    void settle()
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !controller->navigation()->isTransitioning(); }, 10000))
            << "the navigation's animation did not end";
        QTest::qWait(50);
    }
    // The offscreen platform lets the window go inactive when its screens change; the keys
    // of a test go to an active window, as a user's do.
    void activate()
    {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), longWait));
    }
    // Fills the server's sign-in page and sends it, once the page holds its form: a page that
    // shows may still be building it on a loaded machine.
    void submitSignInPage(const std::string& user, const std::string& password)
    {
        // Sent once: a later try finds the mark on the page that is already on its way.
        auto sent = std::make_shared<std::atomic<bool>>(false);
        const QString script = QString::fromStdString(
            "(function() { if (window.fleetTestSent) return true;"
            " const form = document.forms[0];"
            " if (!form || !form.querySelector('input[name=user]') || !form.querySelector('input[name=passw]'))"
            " return false;"
            " form.querySelector('input[name=user]').value = '" +
            user + "'; form.querySelector('input[name=passw]').value = '" + password +
            "'; window.fleetTestSent = true; form.submit(); return true; })()");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                auto page = webSignIn();
                if (!page || !page->webView->isVisible())
                    return false;
                page->webView->page()->runJavaScript(script, [sent](const QVariant& result) {
                    if (result.toBool())
                        *sent = true;
                });
                return QTest::qWaitFor([&] { return sent->load(); }, 1000);
            },
            longWait))
            << "the sign-in page's form was not sent";
    }
    // Posts to one of the simulated server's control endpoints ("/sim/fault", "/sim/expire").
    bool control(const std::string& path, const std::string& body = "{}")
    {
        std::atomic<int> done{0};
        HttpRequest request;
        request.method = "POST";
        request.url = server.baseUrl() + path;
        request.headers = {{"Content-Type", "application/json"}};
        request.body = body;
        auto call =
            services->httpClient()->send(request, [&](HttpResult result) { done = result.isSuccess() ? 1 : 2; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.load() != 0; }, 5000)) << path;
        return done.load() == 1;
    }
    std::shared_ptr<MainTabViewController> mainTabs() const { return controller->mainTabViewController(); }
    // The settings tab by its button, once it shows its rows.
    std::shared_ptr<SettingsViewController> openSettingsTab()
    {
        const int index = tabIndex(TabContentType::settings);
        EXPECT_GE(index, 0);
        if (index < 0)
            return nullptr;
        QTest::mouseClick(mainTabs()->tabBar()->buttons()[static_cast<std::size_t>(index)], Qt::LeftButton);
        std::shared_ptr<SettingsViewController> screen;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                screen = std::dynamic_pointer_cast<SettingsViewController>(mainTabs()->selectedViewController());
                return screen && findSettingsRow(screen->table(), "profile");
            },
            longWait))
            << "the settings show their rows";
        return screen;
    }
    // Makes the settings row the table's current one and presses the key on it.
    static void pressSettingsRow(SettingsViewController& screen, std::string_view key, Qt::Key pressed)
    {
        const auto place = findSettingsRow(screen.table(), key);
        ASSERT_TRUE(place) << key;
        screen.tableView()->setFocus();
        screen.tableView()->setCurrentRow({place->section, place->row});
        QTest::keyClick(screen.tableView(), pressed);
    }
    // The account screen from the settings' profile row.
    std::shared_ptr<LogoutViewController> openAccountsFromSettings()
    {
        auto settings = openSettingsTab();
        if (!settings)
            return nullptr;
        pressSettingsRow(*settings, "profile", Qt::Key_Return);
        std::shared_ptr<LogoutViewController> screen;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return (screen = std::dynamic_pointer_cast<LogoutViewController>(top())) != nullptr; }, longWait));
        return screen;
    }
    std::shared_ptr<ViewController> top() const { return controller->navigation()->topViewController(); }
    std::shared_ptr<OAuthViewController> webSignIn() const
    {
        for (std::shared_ptr<ViewController> screen = controller->navigation(); screen;
             screen = screen->presentedViewController())
            if (auto page = std::dynamic_pointer_cast<OAuthViewController>(screen))
                return page;
        return nullptr;
    }
    int tabIndex(TabContentType kind) const
    {
        const auto& screens = mainTabs()->tabScreens();
        for (std::size_t i = 0; i < screens.size(); ++i)
            if (screens[i].kind == kind)
                return static_cast<int>(i);
        return -1;
    }
    void shoot(const std::string& name, QSize size)
    {
        window->resize(size);
        QTest::qWait(150);
        QApplication::processEvents();
        const auto file = screenshotFolder() / name;
        EXPECT_TRUE(saveScreenshot(*window, QString::fromStdString(file.string()))) << file;
    }

    // The map's units grouped and the whole fleet in view, until a cluster shows; whether one
    // did.
    template <class Strategy>
    static bool groupTheFleet(Strategy& strategy)
    {
        strategy.markers().setGroupingEnabled(true);
        strategy.zoomToMinimum();
        return QTest::qWaitFor(
            [&] {
                strategy.markers().regroup();
                return !strategy.markers().clusterMarkers().empty();
            },
            longWait);
    }

    // The first unit marker in view (clusters stand apart), as a user would click it.
    static std::optional<std::int64_t> firstShownUnit(const TileMapView& map)
    {
        for (const auto& item : map.shownUnits())
            if (item.clusterId == 0)
                return item.id;
        return std::nullopt;
    }

    // Opens the map tab by its button: its map once units show on it, else none. A map opened
    // for the first time waits for the user's settings, which a store busy with a large
    // fleet's poll writes may keep a while.
    TileMapView* showMapTab()
    {
        const int index = tabIndex(TabContentType::map);
        if (index < 0)
            return nullptr;
        QTest::mouseClick(mainTabs()->tabBar()->buttons()[index], Qt::LeftButton);
        auto screen = std::dynamic_pointer_cast<MainMapScreenViewController>(mainTabs()->selectedViewController());
        auto* maps = screen ? static_cast<MapsViewController*>(screen->mapsController().get()) : nullptr;
        TileMapView* map = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                map = maps ? maps->mapView() : nullptr;
                return map && firstShownUnit(*map);
            },
            longWait);
        return shown ? map : nullptr;
    }
    // The unit card once it is the top screen, else none.
    std::shared_ptr<UnitInfoContainerViewController> waitForCard()
    {
        std::shared_ptr<UnitInfoContainerViewController> card;
        const bool shown = QTest::qWaitFor(
            [&] { return (card = std::dynamic_pointer_cast<UnitInfoContainerViewController>(top())) != nullptr; },
            10000);
        return shown ? card : nullptr;
    }
    // The item actions over the top screen once their menu shows, else none.
    std::shared_ptr<ItemActionListViewController> waitForActionsMenu()
    {
        std::shared_ptr<ItemActionListViewController> sheet;
        const bool shown = QTest::qWaitFor(
            [&] {
                sheet = std::dynamic_pointer_cast<ItemActionListViewController>(top()->presentedViewController());
                return sheet && sheet->menu() && sheet->menu()->isVisible();
            },
            5000);
        return shown ? sheet : nullptr;
    }
    // A call of the simulated server's control endpoints; its reply, none when it failed.
    std::optional<Json> simControl(std::string method, const std::string& path, const Json& body = nullptr)
    {
        HttpRequest request;
        request.method = std::move(method);
        request.url = server.baseUrl() + path;
        if (!body.is_null())
            request.body = body.dump();
        auto reply = std::make_shared<std::optional<Json>>();
        auto done = std::make_shared<std::atomic<bool>>(false);
        auto call = services->httpClient()->send(request, [reply, done](HttpResult result) {
            if (result.isSuccess())
                *reply = json::parse(result.value().body);
            *done = true;
        });
        if (!QTest::qWaitFor([&] { return done->load(); }, 10000)) {
            ADD_FAILURE() << "the simulated server did not answer " << path << " in 10 s";
            return std::nullopt;
        }
        return *reply;
    }
    // The batches the app sent that hold a call of the operation, each as its list of calls.
    std::vector<Json> batchesWith(const std::string& op)
    {
        std::vector<Json> found;
        const auto logged = simControl("GET", "/sim/requests?op=core/batch");
        if (!logged || !logged->contains("requests"))
            return found;
        for (const auto& batch : (*logged)["requests"]) {
            const Json calls = batch.is_object() && batch.contains("params") ? batch["params"] : batch;
            if (calls.is_array() &&
                std::any_of(calls.begin(), calls.end(), [&](const Json& call) { return call.value("svc", "") == op; }))
                found.push_back(calls);
        }
        return found;
    }
    std::vector<QString> buttonNames() const
    {
        std::vector<QString> names;
        for (auto* button : mainTabs()->tabBar()->buttons())
            names.push_back(button->accessibleName());
        return names;
    }

    // How long a step may take on a loaded two-core machine: a deadline for a condition that
    // comes, never a pause.
    static constexpr int longWait = 60000;
    // How long the sign-in may take to show the tabs: a fixture of a large fleet waits longer.
    int tabsWait = longWait;

    std::vector<std::string> serverOptions_{"--control"};
    DemoServer server{FLEET_SIM_SERVER_PATH, std::chrono::seconds(20), serverOptions_};
    test::SessionFolder folder;
    std::shared_ptr<QtMainQueue> queue;
    std::unique_ptr<AppServices> services;
    InjectedPushSource pushes;
    RecordingNotifier notifier;
    std::unique_ptr<MainWindow> window;
    std::shared_ptr<AppController> controller;
};

} // namespace fleet::test
