// First: its header names a member `emit`, which the Qt headers define away.
#include "AppController.hpp"
#include "Monitoring/MonitoringManager.hpp"

#include "App/AppServices.hpp"
#include "App/AutoLockService.hpp"
#include "App/LanguageManager.hpp"
#include "App/PollMessageNotifier.hpp"
#include "App/PushHandler.hpp"
#include "App/PushTokenRegistration.hpp"
#include "App/Views/CommandScreens.hpp"
#include "App/Views/DashboardTab.hpp"
#include "App/Views/GeofenceEditorScreens.hpp"
#include "App/Views/GeofencesTab.hpp"
#include "App/Views/HelpScreens.hpp"
#include "App/Views/MapsEnvironment.hpp"
#include "App/Views/NavigationMenuViewController.hpp"
#include "App/Views/NotificationScreens.hpp"
#include "App/Views/PlaceholderViewController.hpp"
#include "App/Views/ReportScreens.hpp"
#include "App/Views/SettingsScreens.hpp"
#include "App/Views/UnitCardScreens.hpp"
#include "App/Views/UnitHistoryTab.hpp"
#include "App/Views/VideoTab.hpp"
#include "App/Views/WindowMenus.hpp"
#include "App/Views/WindowStatusBar.hpp"
#include "Commons/Views/ActionSheetViewController.hpp"
#include "Commons/Views/AlertFactory.hpp"
#include "Commons/Views/ImageDrawing.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/MainWindow.hpp"
#include "Commons/Views/NavigationController.hpp"
#include "Commons/Views/ResultView.hpp"
#include "Commons/Views/Theme.hpp"
#include "Help/Views/FAQViewController.hpp"
#include "Help/Views/HelpViewController.hpp"
#include "Maps/MapProviders.hpp"
#include "Network/DisplayConnectionManager.hpp"
#include "Network/ImageManager.hpp"
#include "Notifications/SoundManager.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/DateFormatting.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/FreedMemory.hpp"
#include "Platform/Localization.hpp"
#include "Platform/PushSource.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/RunOnlySecretStore.hpp"
#include "Platform/UserDefaults.hpp"
#include "Session/AppInfo.hpp"
#include "Session/KeychainManager.hpp"
#include "Session/LoginManager.hpp"
#include "Session/LogoutFacade.hpp"
#include "Session/Session.hpp"
#include "Session/TabLists.hpp"
#include "Session/Views/LoginViewController.hpp"
#include "Session/Views/LogoutViewController.hpp"
#include "Settings/FeaturesService.hpp"
#include "Settings/NavigationApps.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/RlmXJNotification.hpp"
#include "Units/EditList/MonitoredListSaver.hpp"
#include "Units/ItemActionList/ItemActionListType.hpp"
#include "Units/Views/CustomFieldViewController.hpp"
#include "Units/Views/ItemActionListModuleConfigurator.hpp"
#include "Units/Views/ObjectsListViewController.hpp"
#include "Units/Views/UnitDetailsRowCard.hpp"
#include "Units/Views/WorkListScreens.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QThreadPool>

#include <cstdlib>

#include <algorithm>

#include <spdlog/spdlog.h>

namespace fleet {

namespace {

// False before launch() has made the navigation, and also when the stack is empty, since casting a
// null pointer gives null. The menu routes use it to keep a screen from being pushed over itself.
template <class Screen>
bool isOnTop(const std::shared_ptr<NavigationController>& navigation)
{
    return navigation && std::dynamic_pointer_cast<Screen>(navigation->topViewController()) != nullptr;
}

} // namespace

// Builds the holders of the screens and the tab factories, but shows nothing yet. navigation_ and
// the main tabs do not exist at this point, so the holders get functions that look them up at the
// moment of use. weak_from_this() is still empty inside a constructor; the callbacks made here
// therefore capture this or a weak pointer to one of the holders.
AppController::AppController(AppServices& services, MainWindow& window, LoginModuleFactory loginModule,
                             std::map<TabContentType, TabScreenFactory> tabScreens)
    : services_(services), window_(window), loginModuleFactory_(std::move(loginModule)),
      tabScreens_(std::move(tabScreens)), icons_(std::make_unique<IconFontLoader>()),
      maps_(std::make_unique<MapsEnvironment>(services)),
      unitCards_(std::make_shared<UnitCardScreens>(services, *maps_, [this] { return navigation_; })),
      commandScreens_(std::make_shared<CommandScreens>(services, [this] { return navigation_; }))
{
    deeplinks_ = std::make_unique<DeeplinkHandler>(std::vector<std::string>{urlScheme}, services_.session(),
                                                   services_.config(), *this);
    unitCards_->makeHistoryTab = unitHistoryTabFactory(services);
    unitCards_->openCommands = commandsRoute();
    reportScreens_ = std::make_shared<ReportScreens>(
        services, [this] { return navigation_; }, [this] { return mainTabView_.lock(); });
    // The services keep this callback, so it holds the report screens weakly. Once they are gone
    // the answer is false, as when no report is running.
    services_.setReportRunning([screens = std::weak_ptr<ReportScreens>(reportScreens_)] {
        auto held = screens.lock();
        return held && held->isExecuting();
    });
    unitCards_->openReport = [screens = std::weak_ptr<ReportScreens>(reportScreens_)](const ReportObject& object) {
        if (auto held = screens.lock())
            held->openReport(object);
    };
    notifications_ = std::make_shared<NotificationScreens>(
        services, *maps_, [this] { return navigation_; }, [this] { return mainTabView_.lock(); });
    help_ = std::make_shared<HelpScreens>(services, [this] { return navigation_; });
    // A replaceable route: the work list, the dashboard and the map tab look at this field each
    // time a unit is opened, and check that it is set before calling it.
    openUnitCard = [cards = std::weak_ptr<UnitCardScreens>(unitCards_)](const Unit& unit) {
        if (auto screens = cards.lock())
            screens->openUnitCard(unit);
    };
    // try_emplace keeps a factory that was passed to the constructor, so the ones added here and
    // below only fill the gaps. The title and the icon are made when the tab is built, not now.
    tabScreens_.try_emplace(TabContentType::notifications, [this](TabContentType kind) {
        const QString title = QString::fromStdString(
            services_.tabLists().title(kind, [this](std::string_view key) { return services_.texts().text(key); }));
        return notifications_->makeTab(kind, tabBarItem(kind, title, *icons_, baseColor(window_)));
    });
    tabScreens_.try_emplace(TabContentType::reports, [this](TabContentType kind) {
        const QString title = QString::fromStdString(
            services_.tabLists().title(kind, [this](std::string_view key) { return services_.texts().text(key); }));
        return reportScreens_->makeTab(kind, tabBarItem(kind, title, *icons_, baseColor(window_)));
    });
    SettingsScreens::Routes settingsRoutes;
    // The account route needs signInScreens_, which startSignIn() makes. The settings tab that
    // calls it is shown only after that, so the pointer is set by then.
    settingsRoutes.openAccount = [this] { openAccountScreen(); };
    settingsRoutes.openTabEditor = [this] { openTabOrderEditor(); };
    settingsRoutes.openQuestionsAndAnswers = [help = std::weak_ptr<HelpScreens>(help_)] {
        if (auto screens = help.lock())
            screens->openFAQ();
    };
    settings_ = std::make_shared<SettingsScreens>(
        services, [this] { return navigation_; }, [this] { return mainTabView_.lock(); }, std::move(settingsRoutes));
    tabScreens_.try_emplace(TabContentType::settings, [this](TabContentType kind) {
        const QString title = QString::fromStdString(
            services_.tabLists().title(kind, [this](std::string_view key) { return services_.texts().text(key); }));
        return settings_->makeTab(kind, tabBarItem(kind, title, *icons_, baseColor(window_)));
    });
    // The configured web page's tab.
    tabScreens_.try_emplace(TabContentType::customField, [this](TabContentType kind) {
        // Without a configured page the tab is still built, with an empty title and no value for
        // its controller.
        const auto custom = services_.config().customFieldConfiguration();
        TabScreen screen;
        screen.kind = kind;
        screen.item = tabBarItem(kind, QString::fromStdString(custom ? custom->name : std::string()), *icons_,
                                 baseColor(window_));
        screen.controller = std::make_shared<CustomFieldViewController>(
            custom ? std::optional(custom->value) : std::nullopt, services_.config().isLocal(), services_.texts());
        return screen;
    });
}

// Hands out the way to the command screens without keeping them alive: a call after they have gone
// does nothing. commandScreens_ must already be set when this is called, because the weak pointer
// is taken at once.
std::function<void(const std::vector<Unit>&)> AppController::commandsRoute() const
{
    return [screens = std::weak_ptr<CommandScreens>(commandScreens_)](const std::vector<Unit>& units) {
        if (auto commands = screens.lock())
            commands->openCommands(units);
    };
}

AppController::~AppController()
{
    // The menus belong to the window, which outlives this controller, and every route they call
    // is this controller's: they go first.
    delete menus_.data();
}

// Nine tenths of the screen, at most 1280×800 and at least 800×600, but never more than the screen
// offers. 1920×1080 gives 1280×800 and 1366×768 gives 1229×691. On 800×500 the minimum height of
// 600 gives way to the 500 that are there. An unknown screen gets 1280×800.
QSize AppController::defaultWindowSize(const QSize& available)
{
    if (!available.isValid() || available.isEmpty())
        return {1280, 800};
    const int width = std::min(1280, available.width() * 9 / 10);
    const int height = std::min(800, available.height() * 9 / 10);
    return {std::min(available.width(), std::max(800, width)), std::min(available.height(), std::max(600, height))};
}

// Applies to the whole process, since Qt's global pool is shared. A machine with 16 cores gets 4
// threads and one with 2 gets 2. The expiry is in milliseconds: a thread idle for two seconds ends
// and gives its stack back.
void AppController::limitQtPool()
{
    QThreadPool::globalInstance()->setMaxThreadCount(std::min(4, QThread::idealThreadCount()));
    QThreadPool::globalInstance()->setExpiryTimeout(2000);
}

// Brings the app from a bare window to the login screen. The older store is moved before anything
// else, and the sign-in comes last, after the keyring question. setPushDelivery() has to come
// before this call, because the push source and the notifier are read here. The controller must be
// owned by a shared_ptr, or the weak pointers in the callbacks would all be empty.
void AppController::launch(std::function<void()> beforeSignIn)
{
    services_.migrateOlderStore();
    spdlog::debug("launch: the older store's messages are moved");
    // The window opens where it was left, else at a size that fits the screen.
    window_.setMinimumSize(640, 480);
    bool restored = false;
    // The geometry is binary and the defaults hold text, hence the base64 that saveWindowState()
    // writes. restoreGeometry() returns false for data it can't use, which leads to the default
    // size just as a first run does.
    if (auto saved = services_.userDefaults().string(windowGeometryKey))
        restored = window_.restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*saved)));
    if (!restored) {
        // With no screen attached the pointer is null, and the invalid size passed on makes
        // defaultWindowSize() fall back to its fixed value.
        const QScreen* screen = QGuiApplication::primaryScreen();
        window_.resize(defaultWindowSize(screen ? screen->availableGeometry().size() : QSize()));
    }

    // The push messages of the desktop's stand-in for a push service.
    if (pushSource_)
        pushToken_ = pushSource_->didReceive.connect([weak = weak_from_this()](const Json& payload) {
            if (auto self = weak.lock())
                self->receivePush(payload);
        });
    // The push-token step: each token the service hands over is kept and, for a signed-in
    // user who allows notifications, registered with the server.
    if (pushSource_) {
        tokenHandover_ = pushSource_->didReceiveToken.connect([weak = weak_from_this()](const auto& token) {
            if (auto self = weak.lock())
                self->registerPushToken(token);
        });
        // A token the source already holds is taken directly instead of waiting for the next
        // signal.
        if (auto token = pushSource_->token())
            registerPushToken(token);
    }
    spdlog::debug("launch: push messages are received");
    // A desktop has no notification permission of its own: its notification service answering
    // is the permission.
    services_.appInfo().applyNotificationAuthorization(notifier_ && notifier_->isAvailable()
                                                           ? NotificationAuthorization::authorized
                                                           : NotificationAuthorization::denied);
    services_.sounds().copySoundsToLibrary();
    spdlog::debug("launch: the notification sounds are in the library folder");
    services_.autoLock().applySaved();
    spdlog::debug("launch: the saved auto-lock choice is applied");

    // From here on the navigation lookups given out by the constructor return a controller. The
    // routes and window parts set up below rely on it too.
    navigation_ = std::make_shared<NavigationController>();
    maps_->factory().routes.showMapLayers = [weak = weak_from_this()](MapLayerType current,
                                                                      std::function<void(MapLayerType)> select) {
        if (auto self = weak.lock())
            self->showMapLayers(current, std::move(select));
    };
    // A map's "CREATE_GEOFENCE": the editor on the pressed place at the map's zoom; the map hears
    // of the saved zone.
    maps_->factory().routes.showAddGeofence =
        [weak = weak_from_this()](double latitude, double longitude, double zoom,
                                  std::function<void(std::int64_t, std::int64_t)> created) {
            auto self = weak.lock();
            // The map can call this route later on, so a controller that has gone simply means
            // that no editor opens.
            if (!self)
                return;
            GeofenceEditorRequest request;
            request.camera = CameraPosition{{latitude, longitude}, static_cast<float>(zoom), 0};
            // The map's callback wants the two ids only, so the saved geofence is reduced to its
            // resource id and its own id. The callback may be empty.
            request.saved = [created = std::move(created)](const Geofence& saved) {
                if (created)
                    created(saved.resourceId, saved.id);
            };
            request.rules = self->notifications_->geofenceRuleWizards();
            openGeofenceEditor(self->services_, *self->maps_, self->navigation_, std::move(request));
        };
    spdlog::debug("did launch");
    window_.setRootViewController(navigation_);
    // The failure may be reported away from the main queue, while the alert belongs on it. The
    // queue is captured by itself, so that the controller is touched only after the hop.
    keyringRefusal_ = services_.keychain().didFail.connect(
        [weak = weak_from_this(), main = services_.mainQueue()](const SecretStoreError&) {
            main->async([weak] {
                if (auto self = weak.lock())
                    self->tellAccountNotSaved();
            });
        });

    // Before the reachability monitor starts, because this sets the banner view the monitor
    // reports to.
    installWindowParts();
    services_.reachability().start();
    spdlog::debug("launch: the reachability monitor runs");

    window_.show();
    spdlog::debug("launch: the window is shown");
    // The sign-in waits in a continuation until the keyring question is settled, which may be at
    // once or only after a click. beforeSignIn may be empty; when set, it runs first, even if the
    // controller has gone in the meantime.
    askForTheKeyringThen([weak = weak_from_this(), beforeSignIn = std::move(beforeSignIn)] {
        if (beforeSignIn)
            beforeSignIn();
        if (auto self = weak.lock())
            self->startSignIn();
    });

    // The desktop's form of returning to the foreground: the window becomes active again.
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &window_,
                     [weak = weak_from_this()](Qt::ApplicationState state) {
                         auto self = weak.lock();
                         if (!self)
                             return;
                         // Any state other than active marks the app as having been away. Only an
                         // activation that follows such a mark counts as a return to the
                         // foreground, so repeated active states do not start the work again.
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

// Makes the sign-in screens and puts the login screen alone on the stack. It runs after the
// keyring answer, so the sign-in starts with the choice of secret store already made. A factory
// given to the constructor replaces the standard login module. The screen is kept in loginScreen_
// because showMainTabs() places it under the tabs again.
void AppController::startSignIn()
{
    signInScreens_ = std::make_unique<SignInScreens>(signInDependencies());
    auto login = loginModuleFactory_ ? loginModuleFactory_(*signInScreens_) : signInScreens_->makeLoginModule();
    loginScreen_ = login.controller;
    loginModule_ = login.module;
    services_.pushHandler().setLoginModule(login.module);
    navigation_->setViewControllers({loginScreen_}, false);
    spdlog::debug("launch: the login module is on screen");
}

// Settles where the account's secrets go and then calls next. A ready store continues at once, a
// missing one is replaced by keeping secrets for this run, and a store that would show its own
// prompt is announced by an alert first. In that last case next runs from the button the user
// presses, after this function has returned.
void AppController::askForTheKeyringThen(std::function<void()> next)
{
    auto& store = services_.secrets();
    const auto readiness = store.readiness();
    if (readiness == SecretStoreReadiness::ready) {
        next();
        return;
    }
    if (readiness == SecretStoreReadiness::missing) {
        spdlog::warn("No Secret Service answers: the account is kept for this run only");
        // Set before next(), so that whatever the sign-in saves already goes by this choice. The
        // notice follows next() and so comes after the login screen is in place.
        store.keepForThisRunOnly();
        next();
        tellAccountNotSaved();
        return;
    }
    // The desktop's own prompt comes with no word of whom it is for: the app says it first.
    const auto& texts = services_.texts();
    auto alert = AlertFactory::makeAlert(
        text(texts.text("KEYRING_TITLE")),
        text(texts.text(readiness == SecretStoreReadiness::asksToCreate ? "KEYRING_WILL_BE_CREATED"
                                                                        : "KEYRING_WILL_BE_UNLOCKED")));
    // Both buttons lead to the same continuation, so it is moved once into a shared object that
    // each action holds.
    auto shared = std::make_shared<std::function<void()>>(std::move(next));
    auto dontSave =
        std::make_shared<AlertAction>(text(texts.text("KEYRING_DONT_SAVE")), AlertAction::Style::defaultStyle,
                                      [weak = weak_from_this(), shared](AlertAction&) {
                                          auto self = weak.lock();
                                          if (!self)
                                              return;
                                          // The same order as for a missing store: first the
                                          // choice, then the sign-in, then the notice that the
                                          // account won't be saved. This action needs the
                                          // controller for the store; the other button needs only
                                          // the continuation, which checks the controller by
                                          // itself.
                                          self->services_.secrets().keepForThisRunOnly();
                                          (*shared)();
                                          self->tellAccountNotSaved();
                                      });
    auto goOn = std::make_shared<AlertAction>(text(texts.text("KEYRING_CONTINUE")), AlertAction::Style::defaultStyle,
                                              [shared](AlertAction&) { (*shared)(); });
    alert->addAction(dontSave);
    alert->addAction(goOn);
    alert->setPreferredAction(goOn);
    navigation_->present(alert, true);
}

// Reached from the keyring question and from each keychain failure, yet the user is told once: the
// exchange sets the flag on the first call, and every later call returns here.
void AppController::tellAccountNotSaved()
{
    if (std::exchange(toldAccountNotSaved_, true) || !navigation_)
        return;
    const auto& texts = services_.texts();
    auto alert = AlertFactory::makeAlert(text(texts.text("KEYRING_TITLE")), text(texts.text("ACCOUNT_NOT_SAVED")));
    auto ok = std::make_shared<AlertAction>(text(texts.text("OK")), AlertAction::Style::defaultStyle);
    alert->addAction(ok);
    alert->setPreferredAction(ok);
    // Over whatever shows once the one in front has gone.
    services_.mainQueue()->async([navigation = std::weak_ptr(navigation_), alert] {
        if (auto shown = navigation.lock())
            shown->present(alert, true);
    });
}

// Passes the token on with both switches, the desktop's permission and the app's own setting, as
// they stand at this moment. An absent token is passed on as well and not filtered out here.
void AppController::registerPushToken(const std::optional<std::string>& token)
{
    const auto& info = services_.appInfo();
    services_.pushTokenRegistration().setPushToken(token, info.isAuthorizedNotifications(),
                                                   info.isNotificationsEnabledInAppSettings());
}

// Takes plain pointers without owning them, so the source and the notifier must outlive their use
// here. Either may be null: launch() then skips the push connections, and receivePush() handles
// messages directly. Call it once a shared_ptr owns the controller, because the click handler
// below takes a weak pointer to it.
void AppController::setPushDelivery(PushSource* source, DesktopNotifier* notifier)
{
    pushSource_ = source;
    notifier_ = notifier;
    // A message a poll brings opens on the notifications tab when its notification is clicked.
    services_.pollMessages().setDesktop(notifier, [weak = weak_from_this()](const XJNotification& message) {
        auto self = weak.lock();
        if (!self)
            return;
        self->raiseWindow();
        // The presenter exists only while the main tabs do. Before sign-in a click therefore just
        // raises the window.
        if (auto presenter = self->mainTabPresenter_.lock())
            presenter->openNotification(NotificationToOpen{message.name});
    });
}

// Chooses between handling a message now and announcing it on the desktop. With the window active
// the handler gets it at once, marked false. Otherwise a notification is shown and the handler
// gets the message, marked true, when it is clicked. The payload is copied into the click handler
// because the click can come long after this call has returned.
void AppController::receivePush(const Json& payload)
{
    auto& handler = services_.pushHandler();
    if (window_.isActiveWindow()) {
        handler.handle(payload, false);
        return;
    }
    const bool shown =
        notifier_ && notifier_->show(QApplication::applicationDisplayName().toStdString(),
                                     RlmXJNotification::alertText(payload), [weak = weak_from_this(), payload] {
                                         auto self = weak.lock();
                                         if (!self)
                                             return;
                                         self->raiseWindow();
                                         self->services_.pushHandler().handle(payload, true);
                                     });
    // Without a notification area the message is taken as if the window were in front.
    if (!shown)
        handler.handle(payload, false);
}

void AppController::raiseWindow()
{
    // At info level: the log is written out at once from there, and a raise is rare.
    spdlog::info("the window is raised");
    // Raising alone leaves a minimized window in the task bar, so it is restored first. raise()
    // then changes the stacking order, and activateWindow() asks for the keyboard focus.
    if (window_.isMinimized())
        window_.showNormal();
    window_.raise();
    window_.activateWindow();
}

// Runs when the app becomes active after having been inactive. Deleting old image files goes to
// the image manager's disk queue, which keeps file work off the main thread. The language check
// takes a later turn of the main queue, outside the state change signal that led here.
void AppController::willEnterForeground()
{
    spdlog::debug("Application will enter foreground!");
    auto& images = services_.imageManager();
    images.onDiskQueue([&images] { images.imageCache().deleteOldFiles(); });
    services_.mainQueue()->async([weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->checkLanguage();
    });
}

// True when the restart notice was put up, false when the language is the one the app runs with.
// open() does not wait for the user, so the result says nothing about the box having been read;
// the box deletes itself on closing.
bool AppController::checkLanguage()
{
    if (services_.languageManager().isLanguageUnchanged())
        return false;
    auto* box = new QMessageBox(QMessageBox::Information, QApplication::applicationDisplayName(),
                                text(services_.texts(), "LANGUAGE_RESTART"), QMessageBox::Ok, &window_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->button(QMessageBox::Ok)->setText(text(services_.texts(), "OK"));
    box->setObjectName(QStringLiteral("languageRestartAlert"));
    box->open();
    return true;
}

bool AppController::openLink(const std::string& url)
{
    return deeplinks_->handle(url);
}

// Goes back to the login screen at the bottom of the stack first, without animation, so that the
// sign-in starts from there. If the login module has gone, the hash is dropped.
void AppController::loginWithAuthHash(const std::string& authHash)
{
    navigation_->popToRootViewController(false);
    if (auto module = loginModule_.lock())
        module->login(authHash);
}

// Asks whether a link may replace the current session and reports the choice through answer, after
// this function has returned.
void AppController::confirmSessionReplacement(const std::string& userName, const std::string& server,
                                              std::function<void(bool)> answer)
{
    // The name and the address take the text's two places in one pass: either may hold "%@".
    const QStringList parts = text(services_.texts(), "SIGN_IN_INSTEAD").split(QStringLiteral("%@"));
    const QString names[] = {QString::fromStdString(userName), QString::fromStdString(server)};
    QString question;
    // A text like "Leave %@ on %@?" splits into three parts; the name goes before the second and
    // the server before the third. Replacing one after the other would go wrong for a user called
    // "%@", whose name would take the server. Further places in the text are left empty.
    for (qsizetype i = 0; i < parts.size(); ++i)
        question += (i > 0 && i <= 2 ? names[i - 1] : QString()) + parts[i];
    auto* box = new QMessageBox(QMessageBox::Question, QApplication::applicationDisplayName(), question,
                                QMessageBox::Yes | QMessageBox::No, &window_);
    box->setTextFormat(Qt::PlainText); // the name and the address come from the link
    box->setObjectName(QStringLiteral("sessionReplacementQuestion"));
    box->button(QMessageBox::Yes)->setText(text(services_.texts(), "SIGN_IN"));
    box->button(QMessageBox::No)->setText(text(services_.texts(), "CANCEL"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Pressing Enter without reading keeps the current session.
    box->setDefaultButton(QMessageBox::No);
    // finished comes for every way of closing the box, so answer is always called, and anything
    // but Yes counts as a refusal.
    QObject::connect(box, &QMessageBox::finished, box,
                     [answer = std::move(answer)](int result) { answer(result == QMessageBox::Yes); });
    box->open();
}

// Assembles the tabs: a container as the view, a router with the factories, an interactor for the
// data and a presenter joining them. The caller gets the container and the presenter and must keep
// them, since this controller stores both only weakly. It then has to put the container on the
// stack itself.
MainTabsScreen AppController::makeMainTabs(const std::optional<XJNotification>& notification)
{
    auto container = std::make_shared<MainTabViewController>();
    // Works on a copy, so the factories added below belong to this set of tabs and tabScreens_
    // keeps only what the constructor put there. They hold the controller weakly: the container
    // ends up in the navigation this controller owns, and a strong pointer would close a circle.
    auto screens = tabScreens_;
    screens.try_emplace(TabContentType::monitoring, [weak = weak_from_this()](TabContentType kind) {
        auto self = weak.lock();
        return self ? self->makeWorkListTab(kind) : TabScreen{};
    });
    // The same rule as try_emplace: a map factory that is already there stays.
    if (!screens.count(TabContentType::map))
        screens[TabContentType::map] = [weak = weak_from_this()](TabContentType kind) {
            auto self = weak.lock();
            return self ? self->makeMapTab(kind) : TabScreen{};
        };
    screens.try_emplace(TabContentType::geofences, [weak = weak_from_this()](TabContentType kind) {
        auto self = weak.lock();
        return self ? self->makeGeofencesTab(kind) : TabScreen{};
    });
    screens.try_emplace(TabContentType::dashboard, [weak = weak_from_this()](TabContentType kind) {
        auto self = weak.lock();
        return self ? self->makeDashboardTab(kind) : TabScreen{};
    });
    screens.try_emplace(TabContentType::video, [weak = weak_from_this()](TabContentType kind) {
        auto self = weak.lock();
        return self ? self->makeVideoTab(kind) : TabScreen{};
    });
    auto router =
        std::make_shared<MainTabRouter>(container, std::move(screens), [weak = weak_from_this()](TabContentType kind) {
            auto self = weak.lock();
            return self ? self->makePlaceholderTab(kind) : TabScreen{};
        });
    auto interactor = std::make_shared<MainTabInteractor>(services_.tabLists(), services_.config(), services_.appInfo(),
                                                          services_.mainQueue(), services_.unreadNotifications());
    // Only the message's name travels on; the presenter receives it at construction, before any
    // tab is shown.
    std::optional<NotificationToOpen> toOpen;
    if (notification)
        toOpen = NotificationToOpen{notification->name};
    auto presenter = std::make_shared<MainTabPresenter>(container->weakAs<MainTabViewInput>(), interactor,
                                                        std::move(router), services_.mainQueue(), std::move(toOpen));
    // The presenter needs the view and the interactor to be built, so their way back to it can be
    // set only now.
    interactor->setOutput(presenter);
    container->setOutput(presenter);
    // Weak on purpose: once the tabs leave the stack these empty by themselves. isSignedIn(), the
    // menus and the notification clicks read that as there being no tabs.
    mainTabView_ = container;
    mainTabPresenter_ = presenter;
    // Each switch of the tab may put up the rating prompt; the tabs' first showing may bring
    // what's new and starts the prompt's clock. A screen built for the tab leaves what it
    // built with freed (the units read for the notifications, the dashboard's counts), and a
    // screen left behind may let its data go: the allocator gives that back once the switches
    // pause.
    tabSwitchToken_ = presenter->didSwitchTab.connect(
        [help = std::weak_ptr<HelpScreens>(help_), memory = &services_.freedMemory()](int) {
            if (auto screens = help.lock())
                screens->tabDidSwitch();
            memory->ask();
        });
    // Deferred to a later turn of the main queue, so that the caller can first put the tabs on
    // screen.
    services_.mainQueue()->async([help = std::weak_ptr<HelpScreens>(help_)] {
        if (auto screens = help.lock())
            screens->startOnboarding();
    });
    // The container owns its presenter: the login module's handle ends with the tabs.
    return MainTabsScreen{container, presenter};
}

// Opens the tabs without going through the login screen's own flow. The notification is handed to
// the finished presenter, because makeMainTabs() takes a whole message and here there is only a
// request to open one. The weak presenter can be locked without a check, since tabs still holds
// it.
void AppController::showMainTabs(std::optional<NotificationToOpen> notification)
{
    auto tabs = makeMainTabs(std::nullopt);
    if (notification)
        mainTabPresenter_.lock()->openNotification(*notification);
    // The login screen stays at the bottom, which is where showLogin() and loginWithAuthHash()
    // return to. The login module is told afterwards, so that it holds the handle of tabs it did
    // not open itself.
    navigation_->setViewControllers({loginScreen_, tabs.controller}, false);
    if (auto login = loginModule_.lock())
        login->mainTabsDidOpen(tabs.tabs);
}

// Null whenever no main tabs are open, so callers have to check.
std::shared_ptr<MainTabModuleInput> AppController::mainTabs() const
{
    return mainTabPresenter_.lock();
}

// The root of the stack is the login screen, so popping is enough to show it. The window title is
// set back as well, because the tabs may have changed it.
void AppController::showLogin()
{
    navigation_->popToRootViewController(false);
    window_.setWindowTitle(QStringLiteral("Nexolt Fleet"));
}

void AppController::openTabOrderEditor()
{
    navigation_->pushViewController(
        makeNavigationMenuModule(services_.tabLists(), services_.appInfo(), services_.texts()), true);
}

// Needs signInScreens_ and so can be called only after startSignIn(). The menu item for it is
// enabled only for a signed-in user, which implies that.
void AppController::openAccountScreen()
{
    navigation_->pushViewController(signInScreens_->makeAccountScreen(), true);
}

// Signs out by pressing the account screen's own button, so the menu item and the button share one
// path. A screen already on top is reused; otherwise one is pushed without animation, which leaves
// it on top for whatever the logout shows next.
void AppController::signOut()
{
    auto screen = std::dynamic_pointer_cast<LogoutViewController>(navigation_->topViewController());
    if (!screen) {
        screen = signInScreens_->makeAccountScreen();
        navigation_->pushViewController(screen, false);
    }
    if (screen->output)
        screen->output->logoutButtonPressed();
}

// All three must hold: the tabs are alive, the session has an id, and the tabs are on the stack.
// The session id alone would also be true while a sign-in is still on its way to the tabs. Before
// launch() an empty list stands in for the stack, and the const reference keeps that temporary
// alive to the end of the function.
bool AppController::isSignedIn() const
{
    const auto tabs = mainTabView_.lock();
    const auto& stack = navigation_ ? navigation_->viewControllers() : std::vector<std::shared_ptr<ViewController>>{};
    return tabs && services_.session().sessionId() && std::find(stack.begin(), stack.end(), tabs) != stack.end();
}

// Fills the app's name into the title and the version into the text. Plain text format keeps Qt
// from reading either as markup.
void AppController::showAbout()
{
    const QString name = QString::fromStdString(AppServices::appDisplayName());
    auto* box = new QMessageBox(
        QMessageBox::Information, text(services_.texts(), "MENU_ABOUT").replace(QStringLiteral("%@"), name),
        name + QLatin1Char('\n') +
            text(services_.texts(), "ABOUT_VERSION")
                .replace(QStringLiteral("%@"), QString::fromStdString(services_.options().appVersion)),
        QMessageBox::Ok, &window_);
    box->setTextFormat(Qt::PlainText);
    box->button(QMessageBox::Ok)->setText(text(services_.texts(), "OK"));
    box->setObjectName(QStringLiteral("aboutBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Adds the status bar and the menus. Each menu route pairs a test for whether the item may act
// with the action itself, and both look up the current state when called. They capture this
// directly, which holds because the destructor deletes the menus before the members they use.
void AppController::installWindowParts()
{
    auto* bar = new WindowStatusBar(services_.texts(), &window_);
    window_.setStatusBar(bar);
    status_ = std::make_shared<WindowStatusSource>(services_.session(), services_.liveFleet(), services_.texts(), *bar);
    // The same object feeds the status bar and serves as the banner view, so connection changes
    // show up in the bar.
    services_.reachability().setBannerView(status_);

    // Each item may act when nothing moves in the stack; the account items once signed in.
    const auto still = [this] { return navigation_ && !navigation_->isTransitioning(); };
    WindowMenuRoutes routes;
    routes.navigation = [this] { return navigation_; };
    routes.mainTabs = [this] { return mainTabView_.lock(); };
    routes.appName = QString::fromStdString(AppServices::appDisplayName());
    routes.signOut = {[this, still] { return still() && isSignedIn(); }, [this] { signOut(); }};
    // Turned off while the account screen is on top, so it can't be pushed twice. Signing out
    // needs no such test, because signOut() reuses that screen.
    routes.switchAccount = {
        [this, still] { return still() && isSignedIn() && !isOnTop<LogoutViewController>(navigation_); },
        [this] { openAccountScreen(); }};
    routes.help = {[this, still] { return still() && !isOnTop<HelpViewController>(navigation_); },
                   [this] {
                       // The holder may return no page; then nothing is pushed.
                       if (auto page = help_->makeHelp())
                           navigation_->pushViewController(std::move(page), true);
                   }};
    routes.questionsAndAnswers = {[this, still] {
                                      return still() && !services_.config().isWhitelabel() &&
                                             !isOnTop<FAQViewController>(navigation_);
                                  },
                                  [this] { help_->openFAQ(); }};
    // This screen is presented over the others and not pushed, so nothing else may be presented
    // already, neither by the top screen nor by the navigation itself.
    routes.whatIsNew = {[this, still] {
                            const auto top = navigation_ ? navigation_->topViewController() : nullptr;
                            return still() && top && !top->presentedViewController() &&
                                   !navigation_->presentedViewController();
                        },
                        [this] { help_->openWhatIsNew(); }};
    routes.about = {[] { return true; }, [this] { showAbout(); }};
    menus_ = new WindowMenus(window_, services_.texts(), std::move(routes));
}

// Collects what the sign-in screens need from the services and adds the callbacks that lead back
// here. Callbacks that need the controller or the help screens hold them weakly and return an
// empty result once they are gone. The others use the services directly, so the services must
// outlive the sign-in screens.
SignInScreensDependencies AppController::signInDependencies()
{
    auto& s = services_;
    SignInScreensDependencies d{s.loginManager(), s.keychain(), s.logoutFacade(),     s.session(),
                                s.config(),       s.appInfo(),  s.signInMonitoring(), s.texts(),
                                s.httpClient(),   s.mainQueue()};
    d.deviceName = AppServices::deviceName();
    d.preferredLanguages = AppServices::preferredLanguages([](const std::string& name) -> std::optional<std::string> {
        // getenv() returns null for an unset variable, and a std::string must not be built from
        // null, hence the check. An unset variable is reported as absent, while a set but empty
        // one is an empty string.
        if (const char* value = std::getenv(name.c_str()))
            return std::string(value);
        return std::nullopt;
    });
    d.webSettings.authorityFile = s.options().caFile;
    d.makeMainTabs = [weak = weak_from_this()](const std::optional<XJNotification>& notification) {
        auto self = weak.lock();
        return self ? self->makeMainTabs(notification) : MainTabsScreen{};
    };
    d.keychainQueue = s.keychainQueue();
    d.makeHelp = [help = std::weak_ptr<HelpScreens>(help_)]() -> std::shared_ptr<ViewController> {
        auto screens = help.lock();
        return screens ? screens->makeHelp() : nullptr;
    };
    // A session the server no longer knows ends here without a request, as a logout would.
    d.signOutLocally = [&s] {
        s.keychainQueue()->async([&s] { s.keychain().deleteCurrentUser(); });
        s.dataStorage()->deleteAll();
        s.session().clear();
        s.signInMonitoring().stopMonitoring();
    };
    // Read once while the dependencies are collected; both texts below use this copy. The app's
    // own language, by contrast, is looked up anew on each call, with "en" when none is stored.
    const auto deviceLanguage = QLocale::system().name().toStdString();
    d.unsupportedText = [deviceLanguage] { return LocalVersion::unsupportedText(deviceLanguage); };
    d.unsupportedSoonText = [&s, deviceLanguage] {
        const auto version = s.session().localVersion();
        const auto language = s.userDefaults().string(Localization::languageKey).value_or("en");
        return version ? version->unsupportedSoonText(deviceLanguage, language).value_or("") : std::string();
    };
    return d;
}

// Stands in for a tab whose screen does not exist. An empty title is replaced only on the page
// itself; the tab's button keeps the title it was given.
TabScreen AppController::makePlaceholderTab(TabContentType kind)
{
    const QString title = QString::fromStdString(
        services_.tabLists().title(kind, [this](std::string_view key) { return services_.texts().text(key); }));
    TabScreen screen;
    screen.kind = kind;
    screen.item = tabBarItem(kind, title, *icons_, baseColor(window_));
    std::vector<PlaceholderViewController::Action> actions;
    auto placeholder = std::make_shared<PlaceholderViewController>(
        services_.texts(), title.isEmpty() ? QStringLiteral("Custom page") : title,
        QStringLiteral("This tab's screen is not built yet."), tabIcon(kind, *icons_, 64, baseColor(window_)),
        std::move(actions));
    screen.controller = std::move(placeholder);
    return screen;
}

std::shared_ptr<const UnitCardServices> AppController::unitCardServices()
{
    // The list rows' cards are the same cards as the one over the card screen's map.
    return std::make_shared<const UnitCardServices>(unitCards_->cardServices());
}

// Collects the work list's dependencies and builds its tab. The routes hold this controller or the
// card screens weakly, since the tab ends up in the navigation owned here. The session is captured
// as a plain pointer and belongs to the services, which have to outlive the tab.
TabScreen AppController::makeWorkListTab(TabContentType kind)
{
    const auto actions = services_.sharedActionFactory();
    const auto main = services_.mainQueue();
    WorkListDependencies dependencies;
    dependencies.mainQueue = main;
    dependencies.lists = services_.monitoredLists();
    dependencies.fleet = services_.liveFleet();
    dependencies.storage = services_.dataStorage();
    dependencies.defaults = &services_.userDefaults();
    dependencies.texts = &services_.texts();
    dependencies.analytics = services_.sharedAnalytics();
    auto* session = &services_.session();
    dependencies.itemsManagers = {actions, services_.dataStorage(), services_.monitoredLists(),
                                  std::make_shared<MonitoredListSaver>(actions, services_.dataStorage(), main),
                                  [session] { return session->user(); }};
    dependencies.navigation = [weak = weak_from_this()] {
        auto self = weak.lock();
        return self ? self->navigation_ : nullptr;
    };
    dependencies.openUnit = [weak = weak_from_this()](const Unit& unit) {
        // The route is checked at the time of the click, so it can be replaced or emptied after
        // the list was built. Without one, or without the controller, the click is only logged.
        auto self = weak.lock();
        if (self && self->openUnitCard)
            self->openUnitCard(unit);
        else
            spdlog::debug("unit card of {} asked for; no unit card screen is plugged in", unit.id);
    };
    // The same sheet as the card's, leading to the same screens.
    dependencies.makeActionSheet = [cards = std::weak_ptr<UnitCardScreens>(unitCards_)](
                                       ItemActionListEntity item) -> std::shared_ptr<ViewController> {
        auto screens = cards.lock();
        if (!screens)
            return nullptr;
        return assembleItemActionList(std::move(item), screens->actionListDependencies(), screens->texts(),
                                      screens->actionListRoutes());
    };
    dependencies.cards = unitDetailsRowCards(unitCardServices(), services_.texts());
    dependencies.itemIcons = unitCards_->itemIcons();
    // Returns the connection to the caller, so the list decides how long it hears of time zone
    // changes.
    dependencies.observeTimeZone = [session](std::function<void()> slot) {
        return session->timeZoneOffsetChanged.connect(std::move(slot));
    };

    const QString title = QString::fromStdString(
        services_.tabLists().title(kind, [this](std::string_view key) { return services_.texts().text(key); }));
    TabScreen screen;
    screen.kind = kind;
    screen.item = tabBarItem(kind, title, *icons_, baseColor(window_));
    // The namespace is needed: inside this class the plain name finds the member function, which
    // takes a tab kind.
    screen.controller = fleet::makeWorkListTab(std::move(dependencies));
    return screen;
}
// Offers the map layers as a list of choices and passes the picked one to select. The rows appear
// in the order written below, whatever order the providers report. Nothing is reported when the
// sheet is closed without a choice or when there is no screen to show it on.
void AppController::showMapLayers(MapLayerType current, std::function<void(MapLayerType)> select)
{
    // Only the layers that draw here: those with a tile source the build names and the account
    // may use.
    const std::vector<MapLayerType> offered = offeredLayers(services_.mapProviders().state());
    std::vector<ChoiceRow> choices;
    // Each row's action holds the same callback, so it is shared and not copied per row.
    auto chosen = std::make_shared<std::function<void(MapLayerType)>>(std::move(select));
    for (auto row : {ItemActionListType::nexoltMapsLayer, ItemActionListType::openStreetMapLayer,
                     ItemActionListType::googleDefaults, ItemActionListType::googleSatellite,
                     ItemActionListType::googleTerrain, ItemActionListType::googleHybrid}) {
        const auto layer = itemActionListType::mapLayer(row);
        // Drops a row that stands for no layer, and one whose layer is not on offer at the moment.
        if (!layer || std::find(offered.begin(), offered.end(), *layer) == offered.end())
            continue;
        ChoiceRow choice;
        choice.title = text(services_.texts(), itemActionListType::description(row, services_.config()));
        choice.isChecked = *layer == current;
        choice.action = [chosen, layer = *layer] {
            if (*chosen)
                (*chosen)(layer);
        };
        choices.push_back(std::move(choice));
    }
    if (auto top = navigation_ ? navigation_->topViewController() : nullptr)
        if (auto sheet = ActionSheetViewController::showChoices(*top, services_.texts(), std::move(choices)))
            sheet->view()->setAccessibleName(QStringLiteral("Map layers"));
}

TabScreen AppController::makeGeofencesTab(TabContentType kind)
{
    TabScreen screen;
    screen.kind = kind;
    screen.item = tabBarItem(kind,
                             QString::fromStdString(services_.tabLists().title(
                                 kind, [this](std::string_view key) { return services_.texts().text(key); })),
                             *icons_, baseColor(window_));
    // Qualified for the same reason as in the work list: the plain name is this member function.
    // The result carries a module beside the controller, and both go into the tab's screen.
    auto tab = fleet::makeGeofencesTab(
        services_, *maps_,
        [weak = weak_from_this()] {
            auto self = weak.lock();
            return self ? self->navigation_ : nullptr;
        },
        notifications_->geofenceRuleWizards());
    screen.controller = std::move(tab.controller);
    screen.module = std::move(tab.module);
    return screen;
}

// Builds the dashboard's tab with its two ways out: opening a unit's card and opening the sheet of
// actions for a unit. Both find the controller or the card screens through weak pointers and do
// nothing once those are gone.
TabScreen AppController::makeDashboardTab(TabContentType kind)
{
    TabScreen screen;
    screen.kind = kind;
    screen.item = tabBarItem(kind,
                             QString::fromStdString(services_.tabLists().title(
                                 kind, [this](std::string_view key) { return services_.texts().text(key); })),
                             *icons_, baseColor(window_));
    // The return type is spelled out so that both outcomes are the same pointer type. The lambda
    // is copied into openActions below and is also passed to the tab itself.
    auto navigation = [weak = weak_from_this()]() -> std::shared_ptr<NavigationController> {
        auto self = weak.lock();
        return self ? self->navigation_ : nullptr;
    };
    auto openUnit = [weak = weak_from_this()](const Unit& unit) {
        if (auto self = weak.lock(); self && self->openUnitCard)
            self->openUnitCard(unit);
    };
    // The same sheet as the card's and the work list's, one at a time over the screen on top.
    auto openActions = [navigation, cards = std::weak_ptr<UnitCardScreens>(unitCards_)](const FleetUnit& unit) {
        auto screens = cards.lock();
        auto stack = navigation();
        auto top = stack ? stack->topViewController() : nullptr;
        // A second click while a sheet is up is ignored, because the top screen already presents
        // something.
        if (!screens || !top || top->presentedViewController())
            return;
        if (auto sheet = assembleItemActionList(ItemActionListEntity(*unit), screens->actionListDependencies(),
                                                screens->texts(), screens->actionListRoutes()))
            top->present(std::move(sheet), false);
    };
    auto tab = fleet::makeDashboardTab(services_, navigation, std::move(openUnit), std::move(openActions),
                                       services_.options().screenScale);
    screen.controller = std::move(tab.controller);
    screen.module = std::move(tab.module);
    return screen;
}

// Puts the video tab together like the geofences and dashboard tabs: button first, then controller
// and module from the function of the same name in the namespace. The navigation is looked up on
// each use.
TabScreen AppController::makeVideoTab(TabContentType kind)
{
    TabScreen screen;
    screen.kind = kind;
    screen.item = tabBarItem(kind,
                             QString::fromStdString(services_.tabLists().title(
                                 kind, [this](std::string_view key) { return services_.texts().text(key); })),
                             *icons_, baseColor(window_));
    auto tab = fleet::makeVideoTab(services_, *maps_, [weak = weak_from_this()] {
        auto self = weak.lock();
        return self ? self->navigation_ : nullptr;
    });
    screen.controller = std::move(tab.controller);
    screen.module = std::move(tab.module);
    return screen;
}

TabScreen AppController::makeMapTab(TabContentType kind)
{
    TabScreen screen;
    screen.kind = kind;
    screen.item = tabBarItem(kind,
                             QString::fromStdString(services_.tabLists().title(
                                 kind, [this](std::string_view key) { return services_.texts().text(key); })),
                             *icons_, baseColor(window_));
    // Only the controller is taken from the map's result, so this tab's module keeps its default
    // value. Units opened on the map go through the same replaceable route as those of the list.
    screen.controller = maps_
                            ->makeMapTab([weak = weak_from_this()](const Unit& unit) {
                                if (auto self = weak.lock(); self && self->openUnitCard)
                                    self->openUnitCard(unit);
                            })
                            .controller;
    return screen;
}

// Meant for quitting, while the window still exists, because its geometry is read here. The
// settings screen is left first, so its changes are saved through the same path as when the user
// moves away from it.
void AppController::saveWindowState()
{
    // Quitting leaves the settings screen: what changed on it is saved.
    if (settings_)
        settings_->leave();
    // Written as base64 text under the key launch() reads, which decodes it back before restoring
    // the window.
    services_.userDefaults().set(windowGeometryKey, window_.saveGeometry().toBase64().toStdString());
}

} // namespace fleet
