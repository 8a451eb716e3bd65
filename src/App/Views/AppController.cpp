#include "AppController.hpp"

#include "App/AppServices.hpp"
#include "App/LanguageManager.hpp"
#include "App/Views/NavigationMenuViewController.hpp"
#include "App/Views/PlaceholderViewController.hpp"
#include "Commons/Views/NavigationController.hpp"
#include "Commons/Views/ResultView.hpp"
#include "Network/DisplayConnectionManager.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Commons/Views/MainWindow.hpp"
#include "Platform/UserDefaults.hpp"
#include "Session/KeychainManager.hpp"
#include "Session/LoginManager.hpp"
#include "Session/LogoutFacade.hpp"
#include "Session/Session.hpp"
#include "Session/TabLists.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <spdlog/spdlog.h>

namespace fleet {

namespace {
QString text(std::string_view key)
{
    return QString::fromStdString(localized(key));
}
} // namespace

AppController::AppController(AppServices& services, MainWindow& window, LoginModuleFactory loginModule,
                             std::map<TabContentType, TabScreenFactory> tabScreens)
    : services_(services), window_(window), loginModule_(std::move(loginModule)), tabScreens_(std::move(tabScreens)),
      icons_(std::make_unique<IconFontLoader>())
{
    deeplinks_ = std::make_unique<DeeplinkHandler>(std::vector<std::string>{urlScheme}, services_.session(),
                                                   services_.config(), *this);
}

AppController::~AppController() = default;

QSize AppController::defaultWindowSize(const QSize& available)
{
    if (!available.isValid() || available.isEmpty())
        return {1280, 800};
    const int width = std::min(1280, available.width() * 9 / 10);
    const int height = std::min(800, available.height() * 9 / 10);
    return {std::min(available.width(), std::max(800, width)), std::min(available.height(), std::max(600, height))};
}

void AppController::launch()
{
    services_.migrateOlderStore();
    spdlog::debug("launch: the older store's messages are moved");
    // The window opens where it was left, else at a size that fits the screen.
    window_.setMinimumSize(640, 480);
    bool restored = false;
    if (auto saved = services_.userDefaults().string(windowGeometryKey))
        restored = window_.restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*saved)));
    if (!restored) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        window_.resize(defaultWindowSize(screen ? screen->availableGeometry().size() : QSize()));
    }

    navigation_ = std::make_shared<NavigationController>();
    loginScreen_ = loginModule_ ? loginModule_(services_, *this) : makeDefaultLoginScreen();
    spdlog::debug("did launch");
    navigation_->setViewControllers({loginScreen_}, false);
    window_.setRootViewController(navigation_);
    spdlog::debug("launch: the login module is on screen");

    banner_ = std::make_shared<ConnectionBanner>(window_.centralWidget());
    services_.reachability().setBannerView(banner_);
    services_.reachability().start();
    spdlog::debug("launch: the reachability monitor runs");

    window_.show();
    spdlog::debug("launch: the window is shown");

    // The desktop's form of returning to the foreground: the window becomes active again.
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &window_,
                     [weak = weak_from_this()](Qt::ApplicationState state) {
                         auto self = weak.lock();
                         if (!self)
                             return;
                         if (state != Qt::ApplicationActive) {
                             self->wasInactive_ = true;
                             return;
                         }
                         if (self->wasInactive_)
                             self->willEnterForeground();
                         self->wasInactive_ = false;
                         spdlog::debug("Application did become active!");
                     });
}

void AppController::willEnterForeground()
{
    spdlog::debug("Application will enter foreground!");
    services_.mainQueue()->async([weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->checkLanguage();
    });
}

bool AppController::checkLanguage()
{
    if (services_.languageManager().isLanguageUnchanged())
        return false;
    auto* box = new QMessageBox(QMessageBox::Information, QApplication::applicationDisplayName(),
                                text("LANGUAGE_RESTART"), QMessageBox::Ok, &window_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->button(QMessageBox::Ok)->setText(text("OK"));
    box->setObjectName(QStringLiteral("languageRestartAlert"));
    box->open();
    return true;
}

std::shared_ptr<ViewController> AppController::makeDefaultLoginScreen()
{
    std::vector<PlaceholderViewController::Action> actions;
    QString message = QStringLiteral("The sign-in screen is not built yet.");
    if (auto account = services_.keychain().currentUser(); account && !account->token.empty()) {
        message += QStringLiteral(" Sign in with the saved account of %1 on %2.")
                       .arg(QString::fromStdString(account->name), QString::fromStdString(account->server));
        actions.push_back({text("SIGN_IN"), [weak = weak_from_this(), account = *account] {
                               if (auto self = weak.lock())
                                   self->signIn(account);
                           }});
    } else {
        message += QStringLiteral(" Start the app with --demo to sign in to the simulated fleet server.");
    }
    auto screen = std::make_shared<PlaceholderViewController>(text("SIGN_IN"), message, QImage(), std::move(actions));
    defaultLogin_ = screen;
    return screen;
}

void AppController::setLoginStatus(const QString& status)
{
    if (auto screen = defaultLogin_.lock()) {
        screen->setStatus(status);
        screen->setActionsEnabled(status.isEmpty() || !status.startsWith(QStringLiteral("Signing in")));
    }
}

void AppController::signIn(const KeychainUser& account)
{
    setLoginStatus(QStringLiteral("Signing in to %1…").arg(QString::fromStdString(account.server)));
    services_.loginManager().login(
        account, false,
        [weak = weak_from_this(), queue = services_.mainQueue()](const std::optional<LoginError>& error) {
            queue->async([weak, error] {
                if (auto self = weak.lock())
                    self->finishSignIn(error);
            });
        });
}

void AppController::finishSignIn(const std::optional<LoginError>& error)
{
    if (error) {
        spdlog::info("sign-in failed: {}", describe(*error));
        setLoginStatus(QStringLiteral("The sign-in failed (%1). Check the server and try again.")
                           .arg(QString::fromStdString(describe(*error))));
        return;
    }
    setLoginStatus({});
    showMainTabs();
}

bool AppController::openLink(const std::string& url)
{
    return deeplinks_->handle(url);
}

void AppController::loginWithAuthHash(const std::string& authHash)
{
    navigation_->popToRootViewController(false);
    setLoginStatus(QStringLiteral("Signing in…"));
    const bool replacesSession = services_.session().sessionId().has_value();
    services_.loginManager().login(
        authHash, replacesSession,
        [weak = weak_from_this(), queue = services_.mainQueue()](const std::optional<LoginError>& error) {
            queue->async([weak, error] {
                if (auto self = weak.lock())
                    self->finishSignIn(error);
            });
        });
}

void AppController::confirmSessionReplacement(const std::string& userName, const std::string& server,
                                              std::function<void(bool)> answer)
{
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Nexolt Fleet"),
                                QStringLiteral("%1 is signed in. Sign in to %2 instead?")
                                    .arg(QString::fromStdString(userName), QString::fromStdString(server)),
                                QMessageBox::Yes | QMessageBox::No, &window_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setDefaultButton(QMessageBox::No);
    QObject::connect(box, &QMessageBox::finished, box,
                     [answer = std::move(answer)](int result) { answer(result == QMessageBox::Yes); });
    box->open();
}

void AppController::signOut()
{
    services_.logoutFacade().logout(
        services_.session().user(), false,
        [weak = weak_from_this(), queue = services_.mainQueue()](const std::optional<LoginError>& error) {
            queue->async([weak, error] {
                if (error)
                    spdlog::info("sign-out failed: {}", describe(*error));
                if (auto self = weak.lock(); self && !error)
                    self->showLogin();
            });
        });
}

void AppController::showMainTabs(std::optional<NotificationToOpen> notification)
{
    auto container = std::make_shared<MainTabViewController>();
    auto router =
        std::make_shared<MainTabRouter>(container, tabScreens_, [weak = weak_from_this()](TabContentType kind) {
            auto self = weak.lock();
            return self ? self->makePlaceholderTab(kind) : TabScreen{};
        });
    auto interactor = std::make_shared<MainTabInteractor>(services_.tabLists(), services_.config(), services_.appInfo(),
                                                          services_.mainQueue(), nullptr);
    auto presenter =
        std::make_shared<MainTabPresenter>(container->weakAs<MainTabViewInput>(), interactor, std::move(router),
                                           services_.mainQueue(), std::move(notification));
    interactor->setOutput(presenter);
    container->setOutput(presenter);
    mainTabView_ = container;
    mainTabPresenter_ = presenter;
    navigation_->setViewControllers({loginScreen_, container}, false);
}

std::shared_ptr<MainTabModuleInput> AppController::mainTabs() const
{
    return mainTabPresenter_.lock();
}

void AppController::showLogin()
{
    navigation_->popToRootViewController(false);
    window_.setWindowTitle(QStringLiteral("Nexolt Fleet"));
}

void AppController::openTabOrderEditor()
{
    navigation_->pushViewController(makeNavigationMenuModule(services_.tabLists(), services_.appInfo()), true);
}

TabScreen AppController::makePlaceholderTab(TabContentType kind)
{
    const QString title =
        QString::fromStdString(services_.tabLists().title(kind, [](std::string_view key) { return localized(key); }));
    TabScreen screen;
    screen.kind = kind;
    screen.item = tabBarItem(kind, title, *icons_);
    std::vector<PlaceholderViewController::Action> actions;
    if (kind == TabContentType::settings) {
        actions.push_back({text("NAVIGATION_MENU_HEADER_TITLE"), [weak = weak_from_this()] {
                               if (auto self = weak.lock())
                                   self->openTabOrderEditor();
                           }});
        actions.push_back({text("LOGOUT"), [weak = weak_from_this()] {
                               if (auto self = weak.lock())
                                   self->signOut();
                           }});
    }
    screen.controller = std::make_shared<PlaceholderViewController>(
        title.isEmpty() ? QStringLiteral("Custom page") : title, QStringLiteral("This tab's screen is not built yet."),
        tabIcon(kind, *icons_, 64), std::move(actions));
    return screen;
}

void AppController::saveWindowState()
{
    services_.userDefaults().set(windowGeometryKey, window_.saveGeometry().toBase64().toStdString());
}

} // namespace fleet
