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
#include "Commons/Views/KitInput.hpp"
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
#include "Units/Views/ObjectsListViewController.hpp"
#include "Units/Views/UnitInfoContainerViewController.hpp"
#include "Units/Views/UnitsListViewController.hpp"
#include <QApplication>
#include <QListWidget>
#include <QMenu>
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

    // What a user reads and does. Screens are found again at each use (`topAs`, `tabAs`), never
    // held across an input: the window holds them as it holds a user's.

    // A text of the app's language.
    QString textOf(std::string_view key) const { return QString::fromStdString(services->texts().text(key)); }
    // The title of an item action's row, as its sheet or menu shows it.
    QString actionTitle(ItemActionListType type) const { return textOf(rawValue(type)); }
    // The title of the tab of that kind: what its button shows and is named.
    QString tabTitle(TabContentType kind) const
    {
        const int index = tabIndex(kind);
        return index < 0 ? QString() : mainTabs()->tabScreens()[static_cast<std::size_t>(index)].item.title;
    }
    // Opens the tab as a user does: its button, found by the tab's name among the tabs (the bar
    // scrolled by its arrows to the button's page first), clicked; true once the tab shows.
    bool openTab(TabContentType kind)
    {
        const QString title = tabTitle(kind);
        if (title.isEmpty()) {
            ADD_FAILURE() << "no tab of kind " << static_cast<int>(kind);
            return false;
        }
        const auto button = [&]() -> QWidget* {
            const QWidget* tabs = findByName(QStringLiteral("Tabs"), window.get());
            return find<QAbstractButton>(title, tabs ? tabs : window.get());
        };
        for (int page = 0; page < 8 && button() && !reachable(button()); ++page) {
            const QWidget* tabs = findByName(QStringLiteral("Tabs"), window.get());
            QWidget* more = findByName(QStringLiteral("More tabs"), tabs);
            QWidget* previous = findByName(QStringLiteral("Previous tabs"), tabs);
            QWidget* arrow = more && reachable(more) ? more : previous;
            if (!arrow || !click(arrow))
                break;
            QTest::qWait(300);
        }
        if (!click(button()))
            return false;
        const int index = tabIndex(kind);
        const bool shown =
            QTest::qWaitFor([&] { return mainTabs() && mainTabs()->selectedIndex() == index; }, longWait);
        EXPECT_TRUE(shown) << "the tab " << title.toStdString() << " did not open";
        settle();
        return shown;
    }
    // The screen of the tab of that kind (shown or not).
    template <class Screen>
    std::shared_ptr<Screen> tabAs(TabContentType kind) const
    {
        const int index = tabIndex(kind);
        return index < 0 ? nullptr
                         : std::dynamic_pointer_cast<Screen>(
                               mainTabs()->tabScreens()[static_cast<std::size_t>(index)].controller);
    }
    // The top screen, when it is a `Screen`.
    template <class Screen>
    std::shared_ptr<Screen> topAs() const
    {
        return std::dynamic_pointer_cast<Screen>(top());
    }
    // Waits for a `Screen` on top for which `ready` holds.
    template <class Screen>
    bool waitForTop(const std::function<bool(Screen&)>& ready = {}, int ms = longWait)
    {
        const bool shown = QTest::qWaitFor(
            [&] {
                auto screen = topAs<Screen>();
                return screen && (!ready || ready(*screen));
            },
            ms);
        EXPECT_TRUE(shown) << typeid(Screen).name() << " is not on top";
        return shown;
    }
    // The open popup menu, once one shows.
    QPointer<QMenu> waitForMenu(int ms = 10000)
    {
        QPointer<QMenu> menu;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return menu && menu->isVisible();
            },
            ms))
            << "no menu opened";
        return menu;
    }

    // The settings tab, once it shows its rows.
    std::shared_ptr<SettingsViewController> settingsScreen() const
    {
        return tabAs<SettingsViewController>(TabContentType::settings);
    }
    bool openSettingsTab()
    {
        if (!openTab(TabContentType::settings))
            return false;
        const bool shown = QTest::qWaitFor(
            [&] { return settingsScreen() && findSettingsRow(settingsScreen()->table(), "profile"); }, longWait);
        EXPECT_TRUE(shown) << "the settings show their rows";
        return shown;
    }
    // The settings row reached by Tab and the arrows, then the key pressed on it.
    bool pressSettingsRow(std::string_view key, Qt::Key pressed)
    {
        const auto place = findSettingsRow(settingsScreen()->table(), key);
        EXPECT_TRUE(place) << key;
        return place && keyToRow(*settingsScreen()->tableView(), {place->section, place->row}) && press(pressed);
    }
    // A click on the settings row.
    bool clickSettingsRow(std::string_view key)
    {
        const auto place = findSettingsRow(settingsScreen()->table(), key);
        EXPECT_TRUE(place) << key;
        return place && clickRow(*settingsScreen()->tableView(), {place->section, place->row});
    }
    // The account screen from the settings' profile row.
    bool openAccountsFromSettings()
    {
        return openSettingsTab() && pressSettingsRow("profile", Qt::Key_Return) && waitForTop<LogoutViewController>();
    }
    // The tab-order editor from its settings row.
    bool openTabOrderEditor()
    {
        return openSettingsTab() && clickSettingsRow("navigationMenu") && waitForTop<NavigationMenuViewController>();
    }
    // The units list of the units tab, when it shows units (not groups).
    std::shared_ptr<UnitsListViewController> unitsList() const
    {
        auto tab = tabAs<ObjectsListViewController>(TabContentType::monitoring);
        return tab ? std::dynamic_pointer_cast<UnitsListViewController>(tab->embedded()) : nullptr;
    }
    // The unit's card, opened as a user opens it: the units tab, the unit's name typed into its
    // search, a click on the unit's row.
    bool openUnitCard(const std::string& name)
    {
        if (!openTab(TabContentType::monitoring))
            return false;
        auto* search = tabAs<ObjectsListViewController>(TabContentType::monitoring)->searchBar()->textField();
        if (!typeInto(search, QString::fromStdString(name)))
            return false;
        // The row of the list's model that holds the unit (a reused row's accessible name may
        // still be another unit's).
        std::optional<IndexPath> row;
        const bool listed = QTest::qWaitFor(
            [&] {
                const UnitRows rows = unitsList() ? unitsList()->rows() : nullptr;
                for (std::size_t i = 0; rows && i < rows->size() && !row; ++i)
                    if ((*rows)[i]->name == name)
                        row = IndexPath{0, static_cast<int>(i)};
                return row.has_value();
            },
            longWait);
        EXPECT_TRUE(listed) << "the units list holds no " << name << " for the search \""
                            << search->text().toStdString() << "\"";
        return listed && clickRow(*unitsList()->tableView(), *row) && waitForCard();
    }
    // A click on the unit's marker on the map.
    static bool clickUnitOnMap(TileMapView& map, std::int64_t id)
    {
        for (const auto& unit : map.shownUnits())
            if (unit.id == id && unit.clusterId == 0)
                return click(&map, Qt::LeftButton, {}, unit.rect.center().toPoint());
        ADD_FAILURE() << "unit " << id << " shows no marker";
        return false;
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
        if (!openTab(TabContentType::map))
            return nullptr;
        TileMapView* map = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                auto screen = tabAs<MainMapScreenViewController>(TabContentType::map);
                auto* maps = screen ? static_cast<MapsViewController*>(screen->mapsController().get()) : nullptr;
                map = maps ? maps->mapView() : nullptr;
                return map && firstShownUnit(*map);
            },
            longWait);
        return shown ? map : nullptr;
    }
    // The unit card, when it is the top screen.
    std::shared_ptr<UnitInfoContainerViewController> card() const { return topAs<UnitInfoContainerViewController>(); }
    bool waitForCard() { return waitForTop<UnitInfoContainerViewController>({}, 10000); }
    // The item actions' menu over the top screen, once it shows.
    QPointer<QMenu> waitForActionsMenu()
    {
        QPointer<QMenu> menu;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                auto sheet = std::dynamic_pointer_cast<ItemActionListViewController>(top()->presentedViewController());
                menu = sheet ? sheet->menu() : nullptr;
                return menu && menu->isVisible();
            },
            5000))
            << "the item actions' menu did not open";
        return menu;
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
