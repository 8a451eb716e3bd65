#include "Commons/Views/ViewsTestSupport.hpp"
#include "Session/SignInFixture.hpp"

#include "Commons/Views/ActivityIndicatorView.hpp"
#include "Commons/Views/AlertController.hpp"
#include "Commons/Views/NavigationController.hpp"
#include "Commons/Views/ResultView.hpp"
#include "Commons/Views/TableView.hpp"
#include "FleetServer.hpp"
#include "Platform/CurlHttpClient.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/Screenshot.hpp"
#include "Session/AppInfo.hpp"
#include "Session/Views/KeychainUsersListViewController.hpp"
#include "Session/Views/LoginViewController.hpp"
#include "Session/Views/LogoutViewController.hpp"
#include "Session/Views/OAuthViewController.hpp"
#include "Session/Views/SignInScreens.hpp"
#include "Session/Views/SplashView.hpp"

#include <QLabel>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <fstream>

using namespace fleet;
using namespace fleet::test;

namespace {

// The app shell's main tabs as far as the sign-in needs them.
class TabsScreen final : public ViewController, public MainTabsHandle {
public:
    explicit TabsScreen(std::optional<XJNotification> notification) : notification(std::move(notification)) {}
    void reloadTabs() override { ++reloads; }
    void openNotification(const XJNotification& message) override { opened.push_back(message.name); }
    std::optional<XJNotification> notification;
    int reloads = 0;
    std::vector<std::string> opened;

protected:
    void viewDidLoad() override
    {
        auto* label = new QLabel(QStringLiteral("Main tabs"), view());
        label->setAccessibleName(label->text());
    }
};

class NoPoll final : public SignInMonitoring {
public:
    void startMonitoring() override { ++starts; }
    void suspendPolling() override {}
    void stopMonitoring() override {}
    ObservationToken observeErrors(std::function<void(const NetworkServiceError&)>) override { return {}; }
    std::atomic<int> starts{0};
};

// The whole sign-in as the app composes it, against the simulated fleet server over real
// HTTPS and the real Secret Service; only the poll and the main tabs are stand-ins.
class SignInViewsTest : public ::testing::Test {
protected:
    SignInViewsTest()
        : server(serverOptions()), secrets(uniqueSchemaName()),
          factory(std::make_shared<ForwardingRequestContext>(
                      [this] { return config->sdkUrl(); },
                      [this] { return session ? session->sessionId() : std::nullopt; }),
                  performer()),
          monitoring(events)
    {
        setUpViews();
        logLines = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(2000);
        logLines->set_level(spdlog::level::trace);
        spdlog::default_logger()->sinks().push_back(logLines);
        spdlog::set_level(spdlog::level::debug);
        std::ofstream(certificateFile()) << server.certificatePem();
        configure({});
    }

    ~SignInViewsTest() override
    {
        close();
        login.reset();
        logout.reset();
        for (const char* key : {"accounts", "currentUser", "accounts_com.nexolt.fleet", "currentUser_com.nexolt.fleet"})
            secrets.remove(key);
        auto& sinks = spdlog::default_logger()->sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), logLines), sinks.end());
    }

    static fleet::sim::ServerOptions serverOptions()
    {
        fleet::sim::ServerOptions options;
        options.tls = true;
        options.fleet.units = 5;
        options.fleet.monitored = 5;
        return options;
    }

    std::string certificateFile() const { return (folder.path / "server.pem").string(); }

    std::shared_ptr<NetworkRequestPerformer> performer()
    {
        if (!performer_) {
            http = std::make_shared<CurlHttpClient>(CurlHttpClientConfig{certificateFile()});
            std::ofstream(certificateFile()) << server.certificatePem();
            performer_ = NetworkRequestPerformer::make(
                http,
                std::make_shared<AnalyticsProviderImpl>(std::make_shared<RecordingAnalyticsClient>(),
                                                        std::make_shared<RecordingAnalyticsClient>(), "KEY"),
                folder.path / "output.txt");
        }
        return performer_;
    }

    // The services over a configuration (the server's own address unless it names one).
    void configure(nlohmann::json configuration)
    {
        close();
        login.reset();
        if (!configuration.contains("login_url"))
            configuration["login_url"] = server.baseUrl();
        if (!configuration.contains("sdk_url"))
            configuration["sdk_url"] = server.baseUrl();
        configs.push_back(makeConfig(folder, configuration));
        config = configs.back().get();
        keychain = std::make_unique<KeychainManager>(secrets, *config, bundleIdentifier);
        SessionServices sessionServices;
        sessionServices.config = config;
        sessionServices.userDefaults = defaults.get();
        if (!session) {
            session = std::make_shared<Session>(sessionServices);
        }
        appInfo = std::make_unique<AppInfo>(*defaults, *session, "HH:mm");
        AppInstallation installation;
        installation.displayName = "Nexolt Fleet";
        installation.bundleIdentifier = bundleIdentifier;
        installation.deviceName = "desk";
        installation.userDefaults = defaults.get();
        mobileApps = std::make_unique<MobileAppsService>([session = session.get()] { return session->user(); }, factory,
                                                         std::weak_ptr<DataStorage>(), installation);
        logout = LogoutFacade::make(
            LogoutServices{*session, factory, monitoring, *keychain, nullptr, nullptr, mobileApps.get()});
        LoginServices services{*session, *config, *keychain, *logout, factory, *defaults, monitoring, cloud};
        services.features = &features;
        services.appName = LoginManager::appName(bundleIdentifier, "12", "4.5.1");
        login = LoginManager::make(std::move(services));
    }

    // Starts the app: the login screen as the only screen of a window of the given size.
    void start(QSize size = {800, 600})
    {
        close();
        SignInScreensDependencies dependencies{*login,   *keychain, *logout, *session, *config,
                                               *appInfo, poll,      texts,   http,     std::make_shared<QtMainQueue>()};
        dependencies.deviceName = "desk (Debian GNU/Linux 12)";
        dependencies.preferredLanguages = {"en-GB"};
        dependencies.webSettings.authorityFile = certificateFile();
        dependencies.makeMainTabs = [this](const std::optional<XJNotification>& notification) {
            auto tabs = std::make_shared<TabsScreen>(notification);
            tabsScreens.push_back(tabs);
            return MainTabsScreen{tabs, tabs};
        };
        dependencies.signOutLocally = [this] {
            keychain->deleteCurrentUser();
            session->clear();
        };
        screens = std::make_unique<SignInScreens>(std::move(dependencies));
        auto module = screens->makeLoginModule();
        loginScreen = module.controller;
        loginModule = module.module;
        navigation = std::make_shared<NavigationController>(loginScreen);
        window = std::make_unique<MainWindow>(test::appTheme());
        window->resize(size);
        window->setRootViewController(navigation);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        waitFor([&] { return loginScreen->loginButton && !loginScreen->loginButton->text().isEmpty(); });
        spin(150);
    }

    void close()
    {
        if (window)
            window->close();
        window.reset();
        navigation.reset();
        loginScreen.reset();
        loginModule.reset();
        screens.reset();
        tabsScreens.clear();
        spin(20);
    }

    std::shared_ptr<OAuthViewController> webSignIn() const
    {
        for (std::shared_ptr<ViewController> controller = navigation; controller;
             controller = controller->presentedViewController())
            if (auto page = std::dynamic_pointer_cast<OAuthViewController>(controller))
                return page;
        return nullptr;
    }

    std::shared_ptr<TabsScreen> topTabs() const
    {
        return navigation ? std::dynamic_pointer_cast<TabsScreen>(navigation->topViewController()) : nullptr;
    }

    void screenshot(const QString& name)
    {
        spin(400); // animations of 0.1 to 0.35 s end
        ASSERT_TRUE(saveScreenshot(*window, screenshotPath(name)));
    }

    bool logsMention(const std::string& text) const
    {
        for (const auto& line : logLines->last_formatted())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    SessionFolder folder;
    fleet::sim::FleetServer server;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder.path / "defaults.json");
    const Localization texts = test::appTexts();
    LibsecretStore secrets;
    std::shared_ptr<CurlHttpClient> http;
    std::shared_ptr<NetworkRequestPerformer> performer_;
    ActionFactory factory;
    EventLog events;
    RecordingMonitoring monitoring;
    RecordingCloudReport cloud;
    FeaturesService features;
    std::vector<std::unique_ptr<ConfigManager>> configs;
    ConfigManager* config = nullptr;
    std::unique_ptr<KeychainManager> keychain;
    std::shared_ptr<Session> session;
    std::unique_ptr<AppInfo> appInfo;
    std::unique_ptr<MobileAppsService> mobileApps;
    std::shared_ptr<LogoutFacade> logout;
    std::shared_ptr<LoginManager> login;
    NoPoll poll;
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> logLines;

    std::unique_ptr<SignInScreens> screens;
    std::shared_ptr<LoginViewController> loginScreen;
    std::shared_ptr<LoginModuleInput> loginModule;
    std::shared_ptr<NavigationController> navigation;
    std::unique_ptr<MainWindow> window;
    std::vector<std::shared_ptr<TabsScreen>> tabsScreens;
};

TEST_F(SignInViewsTest, WebSignInSavesTheAccountAndTheNextStartSignsInSilently)
{
    start();
    EXPECT_EQ(loginScreen->state(), LoginViewController::State::welcome);
    EXPECT_EQ(loginScreen->loginButton->text().toStdString(), texts.text("SIGN_IN"));
    screenshot("login-welcome");

    // Enter signs in: the server's page loads over https in the web view.
    loginScreen->loginButton->setFocus();
    QTest::keyClick(loginScreen->loginButton, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return webSignIn() != nullptr; }));
    auto page = webSignIn();
    ASSERT_TRUE(waitFor([&] { return page->webView->isVisible(); }, 15000)) << "the sign-in page did not load";
    EXPECT_EQ(page->webView->url().path().toStdString(), "/login.html");
    EXPECT_EQ(page->webView->url().host().toStdString(), "127.0.0.1");
    screenshot("web-sign-in");

    page->webView->page()->runJavaScript(QStringLiteral("document.querySelector('input[name=user]').value = 'demo';"
                                                        "document.querySelector('input[name=passw]').value = 'demo';"
                                                        "document.forms[0].submit();"));
    ASSERT_TRUE(waitFor([&] { return topTabs() != nullptr; }, 15000)) << "no sign-in after the redirect";
    EXPECT_TRUE(waitFor([&] { return webSignIn() == nullptr; }));

    const auto users = keychain->users();
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].name, "demo");
    EXPECT_EQ(users[0].server, server.baseUrl());
    ASSERT_FALSE(users[0].token.empty());
    EXPECT_EQ(keychain->currentUser(), users[0]);
    EXPECT_TRUE(session->sessionId().has_value());
    EXPECT_EQ(poll.starts.load(), 1);
    EXPECT_FALSE(logsMention(users[0].token)) << "the token reached a log line";

    // The app starts again: a silent sign-in with the stored token, straight to the tabs.
    const std::string token = users[0].token;
    close();
    session->clear();
    start();
    ASSERT_TRUE(waitFor([&] { return topTabs() != nullptr; }, 15000));
    EXPECT_EQ(webSignIn(), nullptr);
    EXPECT_EQ(keychain->currentUser()->token, token);
    EXPECT_EQ(server.sessionCount(), 2u);

    // Switching from the account screen: the other account signs in, the old session is
    // logged out, and the stack is the login screen under new tabs.
    keychain->save({"other", server.baseUrl(), "fleet-sim-demo-token"});
    auto accounts = screens->makeAccountScreen();
    navigation->pushViewController(accounts, false);
    ASSERT_TRUE(waitFor([&] { return accounts->usersListView != nullptr; }));
    auto* table = accounts->usersListView->findChild<TableView*>();
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(waitFor([&] { return table->numberOfRows(0) == 1; }));
    screenshot("account-screen");
    const auto oldTabs = topTabs();
    table->chooseRow({0, 0});
    ASSERT_TRUE(waitFor(
        [&] { return navigation->viewControllers().size() == 2 && topTabs() && topTabs() != tabsScreens.front(); },
        15000));
    EXPECT_EQ(navigation->viewControllers().front(), loginScreen);
    EXPECT_EQ(server.sessionCount(), 2u) << "the old session was not logged out";
    EXPECT_FALSE(logsMention(token));
}

TEST_F(SignInViewsTest, TheThreeListLayoutsAndTheWhiteLabelOne)
{
    start();
    EXPECT_TRUE(loginScreen->welcomeView->isVisible());
    EXPECT_FALSE(loginScreen->logoImageView->isVisible());

    keychain->save({"name10", server.baseUrl(), "t"});
    ASSERT_TRUE(waitFor([&] { return loginScreen->usersListView && loginScreen->usersListView->isVisible(); }));
    EXPECT_FALSE(loginScreen->welcomeView->isVisible());
    EXPECT_TRUE(loginScreen->logoImageView->isVisible());
    EXPECT_EQ(loginScreen->loginButton->text().toStdString(), texts.text("SIGN_IN_WITH_ANOTHER"));
    screenshot("login-one-account");

    // On-premise: servers show under the names, decoded; name2 before name10, "B…" after "a…".
    configure({{"is_local", true}});
    for (const auto& user : std::vector<KeychainUser>{{"name10", "https://fleet.example", "t"},
                                                      {"Bob", "https://xn--e1afmkfd.xn--p1ai", "t"},
                                                      {"name2", "https://fleet.example", ""},
                                                      {"anna", "https://xn--bcher-kva.example", "t"}})
        keychain->save(user);
    start();
    auto* table = loginScreen->usersListView->findChild<TableView*>();
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(waitFor([&] { return table->numberOfRows(0) == 4; }));
    std::vector<std::string> names;
    std::vector<std::string> servers;
    for (int row = 0; row < 4; ++row) {
        auto* cell = dynamic_cast<KeychainUserCell*>(table->cellForRow({0, row}));
        ASSERT_NE(cell, nullptr);
        names.push_back(cell->titleLabel->text().toStdString());
        servers.push_back(cell->subtitleLabel->text().toStdString());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"anna", "Bob", "name2", "name10"}));
    EXPECT_EQ(servers[1], "https://пример.рф");
    EXPECT_EQ(servers[0], "https://bücher.example");
    screenshot("login-several-accounts");

    configure({{"is_whitelabel", true}});
    secrets.remove("accounts");
    secrets.remove("currentUser");
    start();
    EXPECT_EQ(loginScreen->state(), LoginViewController::State::logo);
    EXPECT_FALSE(loginScreen->welcomeView->isVisible());
    EXPECT_TRUE(loginScreen->logoImageView->isVisible());
    // The logo sits in the middle, where the splash shows it.
    const auto logo = loginScreen->logoImageView->geometry();
    EXPECT_NEAR(logo.center().y(), loginScreen->view()->height() / 2, 2);
    screenshot("login-white-label");

    // The splash covers everything; the loading cover lies above it.
    loginScreen->showSplash();
    EXPECT_TRUE(loginScreen->splashView->isVisible());
    screenshot("login-splash");
    loginScreen->hideSplash();
    EXPECT_FALSE(loginScreen->splashView->isVisible());
    EXPECT_EQ(loginScreen->state(), LoginViewController::State::undefined);
}

TEST_F(SignInViewsTest, TheKeyboardReachesEverythingAndEscapeClosesTheWebSignIn)
{
    keychain->save({"anna", server.baseUrl(), ""});
    start();
    auto* table = loginScreen->usersListView->findChild<TableView*>();
    ASSERT_TRUE(waitFor([&] { return table->numberOfRows(0) == 1; }));

    // Tab goes from the list to the sign-in button and round again; everything reached has a name.
    table->setFocus();
    std::vector<QWidget*> reached;
    for (int step = 0; step < 4; ++step) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        reached.push_back(focused);
        EXPECT_FALSE(focused->accessibleName().isEmpty()) << focused->metaObject()->className();
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    EXPECT_NE(std::find(reached.begin(), reached.end(), table), reached.end());
    EXPECT_NE(std::find(reached.begin(), reached.end(), loginScreen->loginButton.data()), reached.end());

    // Enter on the account without a token opens its web sign-in; Escape closes it again.
    table->setFocus();
    table->setCurrentRow({0, 0});
    QTest::keyClick(table, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return webSignIn() != nullptr; }));
    auto page = webSignIn();
    ASSERT_TRUE(waitFor([&] { return page->webView->isVisible(); }, 15000));
    EXPECT_NE(page->webView->url().toString().toStdString().find("user=anna"), std::string::npos);
    EXPECT_FALSE(page->closeButton->accessibleName().isEmpty());
    QTest::keyClick(page->webView->focusProxy() ? page->webView->focusProxy() : page->webView.data(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return webSignIn() == nullptr; }));
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_TRUE(loginScreen->loginButton->isEnabled());

    // Delete on the row asks before removing the account; "CANCEL" keeps it, "OK" removes it.
    auto* list = ViewController::owning(table);
    ASSERT_NE(list, nullptr);
    for (const bool confirm : {false, true}) {
        table->setFocus();
        table->setCurrentRow({0, 0});
        QTest::keyClick(table, Qt::Key_Delete);
        ASSERT_TRUE(waitFor([&] { return list->presentedViewController() != nullptr; }));
        auto alert = std::dynamic_pointer_cast<AlertController>(list->presentedViewController());
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title().toStdString(), "anna");
        ASSERT_EQ(alert->actions().size(), 2u);
        alert->tap(alert->actions()[confirm ? 1 : 0]);
        ASSERT_TRUE(waitFor([&] { return list->presentedViewController() == nullptr; }));
        spin(50);
        EXPECT_EQ(keychain->users().size(), confirm ? 0u : 1u);
    }
    ASSERT_TRUE(waitFor([&] { return loginScreen->state() == LoginViewController::State::welcome; }));
    EXPECT_TRUE(loginScreen->welcomeView->isVisible());
}

TEST_F(SignInViewsTest, AWrongPasswordOnTheServersPageShowsItsMessageAndTheSameScreen)
{
    start();
    loginScreen->loginButton->click();
    ASSERT_TRUE(waitFor([&] { return webSignIn() != nullptr; }));
    auto page = webSignIn();
    ASSERT_TRUE(waitFor([&] { return page->webView->isVisible(); }, 15000));
    page->webView->page()->runJavaScript(QStringLiteral("document.querySelector('input[name=user]').value = 'demo';"
                                                        "document.querySelector('input[name=passw]').value = 'wrong';"
                                                        "document.forms[0].submit();"));
    ASSERT_TRUE(waitFor([&] { return page->view()->findChild<ResultView*>() != nullptr; }, 15000));
    EXPECT_EQ(page->view()->findChild<ResultView*>()->titleLabel->text().toStdString(),
              tolvarJsonError::localizedDescription(TolvarJsonError::invalidUserNameOrPassword, texts));
    // The page is offered again and the screen stays.
    ASSERT_TRUE(waitFor([&] { return page->webView->isVisible() && !page->activityView->isAnimating(); }, 15000));
    EXPECT_EQ(page->webView->url().path().toStdString(), "/login.html");
    screenshot("web-sign-in-refused");
    EXPECT_EQ(webSignIn(), page);
    EXPECT_TRUE(keychain->users().empty());
}

} // namespace
