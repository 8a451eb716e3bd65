// First: its header names a member `emit`, which the Qt headers define away.
#include "App/Views/NotificationScreens.hpp"

#include "Base/Json.hpp"

#include "App/AppServices.hpp"
#include "App/MainTabModule.hpp"
#include "App/Views/MapsEnvironment.hpp"
#include "Commons/Views/NavigationController.hpp"
#include "Geofences/GeofenceRequests.hpp"
#include "History/DstTimeFacade.hpp"
#include "Maps/Views/MapsModuleConfigurator.hpp"
#include "Maps/Views/TileMapView.hpp"
#include "Notifications/EditNotificationInteractor.hpp"
#include "Notifications/NotificationGeofencesModule.hpp"
#include "Notifications/NotificationSettingsInteractor.hpp"
#include "Notifications/NotificationTimeFormatter.hpp"
#include "Notifications/NotificationsPresenter.hpp"
#include "Notifications/ParameterMessageListModule.hpp"
#include "Notifications/ParameterMessageSettingsModule.hpp"
#include "Notifications/SingleSelectionListModule.hpp"
#include "Notifications/Views/EditNotificationViewController.hpp"
#include "Notifications/Views/NotificationDetailsViewController.hpp"
#include "Notifications/Views/NotificationGeofencesViewController.hpp"
#include "Notifications/Views/NotificationSettingsViewController.hpp"
#include "Notifications/Views/NotificationsItemsListViewController.hpp"
#include "Notifications/Views/NotificationsViewController.hpp"
#include "Notifications/Views/ParameterMessageListViewController.hpp"
#include "Notifications/Views/ParameterMessageSettingsViewController.hpp"
#include "Notifications/Views/RuleWizard.hpp"
#include "Notifications/Views/SingleSelectionListViewController.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/DateFormatting.hpp"
#include "Platform/Localization.hpp"
#include "Session/AppInfo.hpp"
#include "Session/Session.hpp"
#include "Settings/FeaturesService.hpp"
#include "Storage/DataStorage.hpp"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

namespace fleet {

namespace {

// The list's way out: the details over the tabs, and the tab button's unread dot.
class NotificationsRouter final : public NotificationsRouterInput {
public:
    // The main tabs are passed as a function and looked up at each use, because the router is made
    // while its tab is still being built and may outlive one set of tabs.
    NotificationsRouter(std::weak_ptr<NotificationScreens> screens,
                        std::function<std::shared_ptr<MainTabViewController>()> mainTabs)
        : screens_(std::move(screens)), mainTabs_(std::move(mainTabs))
    {
    }
    void openNotificationDetails(const XJNotification& notification) override
    {
        if (auto screens = screens_.lock())
            screens->openDetails(notification);
    }
    bool canOpenNotificationSettings() const override { return true; }
    void openNotificationSettings() override
    {
        // The presenter goes along as the opener, so that the rules screen can report its closing
        // back to this tab.
        if (auto screens = screens_.lock())
            screens->openSettings(presenter_);
    }
    // Set after construction, since the presenter is built with this router among its
    // dependencies. Until then the weak pointer is empty and a settings screen would have no
    // opener to tell.
    void setPresenter(std::weak_ptr<NotificationsPresenter> presenter) { presenter_ = std::move(presenter); }
    void setUnreadIndicator(bool visible) override
    {
        // Both an empty function and a null container mean that there are no tabs to mark, and the
        // call is dropped.
        if (auto container = mainTabs_ ? mainTabs_() : nullptr)
            container->setTabBadgeVisible(TabContentType::notifications, visible);
    }

private:
    std::weak_ptr<NotificationScreens> screens_;
    std::function<std::shared_ptr<MainTabViewController>()> mainTabs_;
    std::weak_ptr<NotificationsPresenter> presenter_;
};

// The rules screen's way out: a rule opens the rule editor, the add button the steps of a new
// rule. It also tells the tab when the screen closes.
class NotificationSettingsRouter final : public NotificationSettingsRouterInput,
                                         public NotificationSettingsModuleOutput {
public:
    // One object serves as the presenter's router and as its module output. The screen and the
    // opener are held weakly, so the router prolongs the life of neither.
    NotificationSettingsRouter(std::weak_ptr<NotificationScreens> screens,
                               std::weak_ptr<NotificationSettingsViewController> screen,
                               std::function<std::shared_ptr<NavigationController>()> navigation,
                               std::weak_ptr<NotificationsPresenter> opener)
        : screens_(std::move(screens)), screen_(std::move(screen)), navigation_(std::move(navigation)),
          opener_(std::move(opener))
    {
    }
    void notificationSettingsDidClose() override
    {
        // The tab may have been rebuilt while the rules screen was open; then its presenter is
        // gone and nobody is told.
        if (auto opener = opener_.lock())
            opener->notificationSettingsDidClose();
    }
    void close() override
    {
        auto navigation = navigation_ ? navigation_() : nullptr;
        auto screen = screen_.lock();
        // popViewController takes whatever is on top, so the screen is popped only while it is the
        // top one. A close that comes when another screen lies above it leaves the stack alone.
        if (navigation && screen && navigation->topViewController() == screen)
            navigation->popViewController(false);
    }
    void openNotificationEditor(const UnitNotification& notification) override
    {
        if (auto screens = screens_.lock())
            screens->openEditor(notification);
    }
    void openNotificationCreation() override
    {
        if (auto screens = screens_.lock())
            screens->openCreation();
    }

private:
    std::weak_ptr<NotificationScreens> screens_;
    std::weak_ptr<NotificationSettingsViewController> screen_;
    std::function<std::shared_ptr<NavigationController>()> navigation_;
    std::weak_ptr<NotificationsPresenter> opener_;
};

// The rule editor's way out, its units step and the steps of its trigger's settings (a speed
// rule's limits, a message-parameter rule's parameter and range, a geofence rule's geofences).
class EditNotificationRouter final : public EditNotificationRouterInput {
public:
    EditNotificationRouter(std::weak_ptr<NotificationScreens> screens,
                           std::weak_ptr<EditNotificationViewController> screen,
                           std::function<std::shared_ptr<NavigationController>()> navigation)
        : screens_(std::move(screens)), screen_(std::move(screen)), navigation_(std::move(navigation))
    {
    }
    // Gives the router the two receivers its steps report to: the units step answers to the first,
    // the trigger settings steps to the second. pushRuleEditor passes one presenter for both. It
    // has to run before a step is opened, as the steps are handed copies of these pointers.
    void setEditor(std::weak_ptr<NotificationsItemsListModuleOutput> editor,
                   std::weak_ptr<EditNotificationModuleOutput> settingsOutput)
    {
        editor_ = std::move(editor);
        settingsOutput_ = std::move(settingsOutput);
    }
    void close() override
    {
        auto navigation = navigation_ ? navigation_() : nullptr;
        auto screen = screen_.lock();
        // The same guard as on the rules screen: with a step still above the editor, nothing is
        // popped.
        if (navigation && screen && navigation->topViewController() == screen)
            navigation->popViewController(false);
    }
    void openUnitsStep(const std::vector<std::int64_t>& unitIds, const std::vector<EditInfo>& unresolved) override
    {
        if (auto screens = screens_.lock())
            screens->openUnitsStep(unitIds, unresolved, editor_);
    }
    // Picks the step by the rule's kind. Both speed kinds share the limits step, a
    // message-parameter rule starts at the list of parameters, and a geofence rule at the
    // geofences. For another kind no screen opens.
    void openSettingsStep(UnitNotification::ControlType controlType, const Json& params,
                          const std::vector<std::int64_t>& unitIds) override
    {
        using ControlType = UnitNotification::ControlType;
        auto screens = screens_.lock();
        if (!screens)
            return;
        // The message-parameter branch swaps params that are not an object for an empty object, so
        // its step starts with nothing chosen. The geofence branch passes a null rule, which marks
        // the step as part of an edit and puts it on the app's stack.
        if (controlType == ControlType::speed || controlType == ControlType::speeding_gis)
            screens->openSettingsStep(controlType, params, settingsOutput_);
        else if (controlType == ControlType::msg_param)
            screens->openParameterMessageStep(params.is_object() ? params : Json::object(), unitIds, settingsOutput_);
        else if (controlType == ControlType::geozone)
            screens->openGeofenceStep(params, settingsOutput_, nullptr);
    }

private:
    std::weak_ptr<NotificationScreens> screens_;
    std::weak_ptr<EditNotificationViewController> screen_;
    std::function<std::shared_ptr<NavigationController>()> navigation_;
    std::weak_ptr<NotificationsItemsListModuleOutput> editor_;
    std::weak_ptr<EditNotificationModuleOutput> settingsOutput_;
};

// Takes one step's screen away when it is on top: off the new rule's wizard when it is one of
// its steps, else off the app's stack.
class StepCloser {
public:
    // Leaving the wizard out, or passing an empty pointer, makes close work on the app's stack.
    // The caller decides this when the step is made, not when it is closed.
    StepCloser(std::weak_ptr<ViewController> screen, std::function<std::shared_ptr<NavigationController>()> navigation,
               std::weak_ptr<WizardViewController> wizard = {})
        : screen_(std::move(screen)), navigation_(std::move(navigation)), wizard_(std::move(wizard))
    {
    }
    void close() const
    {
        auto screen = screen_.lock();
        if (!screen)
            return;
        // A living wizard is asked to take off this very screen. Once the wizard is gone the code
        // goes on to the app's stack, where the check of the top screen stops it from popping a
        // screen that is not this step.
        if (auto wizard = wizard_.lock()) {
            wizard->popStep(*screen);
            return;
        }
        auto navigation = navigation_ ? navigation_() : nullptr;
        if (navigation && navigation->topViewController() == screen)
            navigation->popViewController(false);
    }

private:
    // Weak, because the screen's own presenter holds the router that holds this closer; a strong
    // pointer would close the circle and keep the step alive.
    std::weak_ptr<ViewController> screen_;
    std::function<std::shared_ptr<NavigationController>()> navigation_;
    std::weak_ptr<WizardViewController> wizard_;
};

// The trigger kind choice's way on: the settings of a speed rule, the parameters of a
// message-parameter rule, the geofences of a geofence rule.
class SingleSelectionListRouter final : public SingleSelectionListRouterInput {
public:
    SingleSelectionListRouter(std::weak_ptr<NotificationScreens> screens, StepCloser closer)
        : screens_(std::move(screens)), closer_(std::move(closer))
    {
    }
    // Leaves this one step, whereas closeToRulesList ends the whole creation and returns to the
    // rules.
    void close() override { closer_.close(); }
    void closeToRulesList() override
    {
        if (auto screens = screens_.lock())
            screens->closeToRulesList();
    }
    // The rule is one shared object that each step of the wizard fills in further, so it is passed
    // on by pointer and not copied.
    void openSettingsStep(std::shared_ptr<AddNotificationTransferModel> rule) override
    {
        if (auto screens = screens_.lock())
            screens->openSettingsStep(std::move(rule));
    }
    void openParameterMessageStep(std::shared_ptr<AddNotificationTransferModel> rule) override
    {
        if (auto screens = screens_.lock())
            screens->openParameterMessageStep(std::move(rule));
    }
    bool canOpenGeofenceStep() const override { return true; }
    void openGeofenceStep(std::shared_ptr<AddNotificationTransferModel> rule) override
    {
        // No settings and no output: a new rule's choices go into the rule itself, and there is no
        // editor waiting for them.
        if (auto screens = screens_.lock())
            screens->openGeofenceStep(std::nullopt, {}, std::move(rule));
    }

private:
    std::weak_ptr<NotificationScreens> screens_;
    StepCloser closer_;
};

// The way out of the settings step. Closing steps back by one screen, and closeToRulesList leaves
// the creation as a whole. The closer knows whether the step sits in the wizard or on the app's
// stack.
class ParameterMessageSettingsRouter final : public ParameterMessageSettingsRouterInput {
public:
    ParameterMessageSettingsRouter(std::weak_ptr<NotificationScreens> screens, StepCloser closer)
        : screens_(std::move(screens)), closer_(std::move(closer))
    {
    }
    void close() override { closer_.close(); }
    void closeToRulesList() override
    {
        if (auto screens = screens_.lock())
            screens->closeToRulesList();
    }

private:
    std::weak_ptr<NotificationScreens> screens_;
    StepCloser closer_;
};

// The way on from the list of parameters to the range of the chosen one. The first overload serves
// a new rule and stays in the wizard; the second serves an edited rule and stays on the app's
// stack.
class ParameterMessageListRouter final : public ParameterMessageListRouterInput {
public:
    ParameterMessageListRouter(std::weak_ptr<NotificationScreens> screens, StepCloser closer)
        : screens_(std::move(screens)), closer_(std::move(closer))
    {
    }
    void openSettingsStep(std::shared_ptr<AddNotificationTransferModel> rule) override
    {
        if (auto screens = screens_.lock())
            screens->openSettingsStep(std::move(rule));
    }
    // The rule editor's output is handed through, so the range step reports to the editor directly
    // and not by way of this list.
    void openSettingsStep(const Json& settings, std::weak_ptr<EditNotificationModuleOutput> output) override
    {
        if (auto screens = screens_.lock())
            screens->openSettingsStep(UnitNotification::ControlType::msg_param, settings, std::move(output));
    }
    void close() override { closer_.close(); }

private:
    std::weak_ptr<NotificationScreens> screens_;
    StepCloser closer_;
};

// The geofence step's way out: back, or after a new rule back to the rules screen.
class NotificationGeofencesRouter final : public NotificationGeofencesRouterInput {
public:
    NotificationGeofencesRouter(std::weak_ptr<NotificationScreens> screens, StepCloser closer)
        : screens_(std::move(screens)), closer_(std::move(closer))
    {
    }
    void close() override { closer_.close(); }
    void closeToNotificationSettings() override
    {
        // The shared return to the rules, which also closes the wizard if one is open.
        if (auto screens = screens_.lock())
            screens->closeToRulesList();
    }

private:
    std::weak_ptr<NotificationScreens> screens_;
    StepCloser closer_;
};

// The units step's way out, and on to the trigger kind of a new rule.
class NotificationsItemsListRouter final : public NotificationsItemsListRouterInput {
public:
    NotificationsItemsListRouter(std::weak_ptr<NotificationScreens> screens, StepCloser closer)
        : screens_(std::move(screens)), closer_(std::move(closer))
    {
    }
    void close() override { closer_.close(); }
    void openControlTypeChoice(std::shared_ptr<AddNotificationTransferModel> rule) override
    {
        // Reached with a new rule in hand; openControlTypeChoice ignores a null one.
        if (auto screens = screens_.lock())
            screens->openControlTypeChoice(std::move(rule));
    }

private:
    std::weak_ptr<NotificationScreens> screens_;
    StepCloser closer_;
};

// What the main tabs reach of the tab.
class NotificationsTabModule final : public NotificationsModuleInput {
public:
    // Holds the presenter strongly, so the handle can be used without checks for as long as the
    // tabs keep it. The presenter passed in must not be null.
    explicit NotificationsTabModule(std::shared_ptr<NotificationsPresenter> presenter)
        : presenter_(std::move(presenter))
    {
    }
    void setSelectedType(const std::string& name) override { presenter_->setSelectedType(name); }
    void setUnreadIndicator(bool visible) override { presenter_->setUnreadIndicator(visible); }
    bool isLoadedData() const override { return presenter_->isLoadedData(); }
    bool isLoadingData() const override { return presenter_->isLoadingData(); }

private:
    std::shared_ptr<NotificationsPresenter> presenter_;
};

// Places the map module's screen in the details.
class DetailsMapsContainer final : public MapsContainer {
public:
    explicit DetailsMapsContainer(std::weak_ptr<NotificationDetailsViewController> details)
        : details_(std::move(details))
    {
    }
    void addMapsView(std::shared_ptr<ViewController> controller) override
    {
        // The map's screen is handed over to the details; if they are gone, it is dropped here
        // together with this last pointer.
        if (auto details = details_.lock())
            details->addMapViewController(std::move(controller));
    }
    // The details have no place for a separate details view of the map, so it is left out.
    void addDetailsView(QWidget*) override {}

private:
    std::weak_ptr<NotificationDetailsViewController> details_;
};

// The details' way out and the source of their map. It holds the maps environment by reference, so
// that environment has to outlive the details screens.
class NotificationDetailsRouter final : public NotificationDetailsRouterInput {
public:
    NotificationDetailsRouter(MapsEnvironment& maps, std::weak_ptr<NotificationDetailsViewController> details,
                              std::function<std::shared_ptr<NavigationController>()> navigation)
        : maps_(maps), details_(std::move(details)), navigation_(std::move(navigation))
    {
    }
    std::shared_ptr<MapsModuleInput> embedMap(std::weak_ptr<MapsModuleOutput> output) override
    {
        // Without a living screen there is no place for the map, and none is built.
        if (!details_.lock())
            return nullptr;
        // The container is a local object and ends with this call, so it can serve just while the
        // map is being embedded. It refers to the details weakly.
        DetailsMapsContainer container(details_);
        return MapsModuleConfigurator::embed(maps_.factory(), MapsHost::notificationDetails, container,
                                             std::move(output));
    }
    void close() override
    {
        auto navigation = navigation_ ? navigation_() : nullptr;
        auto details = details_.lock();
        // Pops the details only while they are on top, so that a screen opened over them is not
        // taken away in their place.
        if (navigation && details && navigation->topViewController() == details)
            navigation->popViewController(false);
    }

private:
    MapsEnvironment& maps_;
    std::weak_ptr<NotificationDetailsViewController> details_;
    std::function<std::shared_ptr<NavigationController>()> navigation_;
};

// Whether this server asks about registering a rule's messages as unit events.
std::function<bool()> eventRegistrationOffer(AppServices& services)
{
    // Reads the session and the configuration at each call, so the answer follows a later change
    // of version. The services are captured by reference and must outlive the function. Without a
    // known version the question is put with an empty value.
    return [&services] {
        const auto version = services.session().localVersion();
        return offersEventRegistration(services.config().isLocal(), version ? version->versionNumber() : std::nullopt);
    };
}

// Who a new rule is made for: the session's clock and user, the desktop's language.
std::function<NotificationRuleOwner()> ruleOwner(AppServices& services)
{
    // The owner is put together anew at each call, so the server time belongs to the moment of
    // asking and not to the moment the screen was opened.
    return [&services] {
        NotificationRuleOwner owner;
        const auto& session = services.session();
        owner.serverTime = session.serverTime();
        owner.timeZoneValue = session.timeZoneValue();
        // The first of the system's interface languages is taken, or "en" when the list is empty.
        owner.language = QLocale::system().uiLanguages().value(0, QStringLiteral("en")).toStdString();
        owner.appName = AppServices::appDisplayName();
        const auto user = session.user();
        // Without a user the id is 0. The geofence step wraps this function to get an empty owner
        // in that case.
        owner.userId = user ? user->id : 0;
        return owner;
    };
}

std::function<std::optional<std::string>(const ItemImage&)> iconAddress(AppServices& services)
{
    // The pixel ratio is read once, when the function is made, with 1.0 standing in when there is
    // no screen. The session id below is read at each call, so addresses made after a new sign-in
    // carry the new id.
    const double scale = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0;
    return [&session = services.session(), &config = services.config(), scale](const ItemImage& image) {
        return makeIconURLString(image, config.sdkUrl(), session.sessionId(), scale);
    };
}

} // namespace

// The formatter is made once and shared by the screens. Whether the clock shows 12 hours is read
// here, so a later change of that setting does not reach it. The services and the maps are kept by
// reference and must outlive this object.
NotificationScreens::NotificationScreens(AppServices& services, MapsEnvironment& maps,
                                         std::function<std::shared_ptr<NavigationController>()> navigation,
                                         std::function<std::shared_ptr<MainTabViewController>()> mainTabs)
    : services_(services), maps_(maps), navigation_(std::move(navigation)), mainTabs_(std::move(mainTabs)),
      formatter_(std::make_shared<NotificationTimeFormatter>(services.texts(), uses12HourClock()))
{
}

NotificationScreens::~NotificationScreens() = default;

// The returned function shares the formatter and the daylight saving service, so it does not
// depend on this object. It does refer to the session, which must live on. The clock is filled at
// each call, because server time and offset change while a screen stays open.
std::function<std::string(const XJNotification&)> NotificationScreens::timeText() const
{
    return [formatter = formatter_, &session = services_.session(),
            dst = services_.dstTimeFacade()](const XJNotification& notification) {
        NotificationClock clock;
        clock.serverTime = session.serverTime();
        clock.gmtOffset = session.timeZoneOffset();
        // Without the service the clock's daylight saving function stays unset.
        if (dst)
            clock.dstOffset = [dst](double time) { return dst->dstOffset(time); };
        return formatter->formattedTime(notification, clock);
    };
}

// Builds the notifications tab. Presenter, router and interactor need one another, so the
// presenter is made first and the missing links are set afterwards. This object must be held by a
// shared_ptr, or weak_from_this gives the router an empty pointer and details and settings do not
// open.
TabScreen NotificationScreens::makeTab(TabContentType kind, TabBarItem item)
{
    NotificationsViewDependencies view;
    view.formattedTime = timeText();
    view.iconUrl = iconAddress(services_);
    view.iconLoader = TileMapView::iconLoaderOver(services_.imageManager(), services_.mainQueue());
    view.showsNotificationSettings = true;
    auto screen = std::make_shared<NotificationsViewController>(services_.texts(), std::move(view));

    auto interactor = services_.makeNotificationsInteractor();
    NotificationsPresenterDependencies dependencies;
    dependencies.interactor = interactor;
    auto router = std::make_shared<NotificationsRouter>(weak_from_this(), mainTabs_);
    dependencies.router = router;
    dependencies.mainQueue = services_.mainQueue();
    dependencies.analytics = services_.sharedAnalytics();
    auto presenter = NotificationsPresenter::make(screen->weakAs<NotificationsViewInput>(), std::move(dependencies));
    // The interactor was handed to the presenter before the presenter existed as its receiver, so
    // this direction of the link is closed here.
    interactor->setOutput(presenter);
    router->setPresenter(presenter);
    screen->output = presenter;

    TabScreen tab;
    tab.kind = kind;
    tab.item = std::move(item);
    // The screen and, two lines on, the presenter are moved from, so all links between them have
    // to be made above.
    tab.controller = std::move(screen);
    // The tab's handle: with it a reload of the tabs keeps this screen.
    tab.module = std::make_shared<NotificationsTabModule>(std::move(presenter));
    return tab;
}

// Returns the new screen, or null when there is no stack to show it on. The stack is asked for
// first, so nothing is built in vain.
std::shared_ptr<ViewController> NotificationScreens::openDetails(const XJNotification& notification)
{
    auto navigation = navigation_ ? navigation_() : nullptr;
    if (!navigation)
        return nullptr;
    NotificationDetailsViewDependencies view;
    view.iconUrl = iconAddress(services_);
    view.iconLoader = TileMapView::iconLoaderOver(services_.imageManager(), services_.mainQueue());
    auto details = std::make_shared<NotificationDetailsViewController>(services_.texts(), std::move(view));
    // The router is given the screen as a weak pointer: the screen holds the presenter and the
    // presenter the router, so a strong one would never be released.
    auto router = std::make_shared<NotificationDetailsRouter>(
        maps_, std::weak_ptr<NotificationDetailsViewController>(details), navigation_);
    NotificationDetailsDependencies dependencies;
    dependencies.mainQueue = services_.mainQueue();
    dependencies.formattedTime = timeText();
    details->output = std::make_shared<NotificationDetailsPresenter>(
        notification, details->weakAs<NotificationDetailsViewInput>(),
        std::make_shared<NotificationDetailsInteractor>(services_.dataStorage()), std::move(router),
        std::move(dependencies));

    // At most one details screen stands on top: another message's details replace it.
    auto stack = navigation->viewControllers();
    // With the stack tabs, A a new message B gives tabs, B, and going back leads to the tabs and
    // not to A. With the tabs alone, B is pushed. Details lying deeper in the stack are not looked
    // for.
    if (!stack.empty() && std::dynamic_pointer_cast<NotificationDetailsViewController>(stack.back())) {
        stack.back() = details;
        navigation->setViewControllers(std::move(stack), false);
    } else {
        navigation->pushViewController(details, false);
    }
    return details;
}

// Opens the rules screen over the current one. The opener is the tab's presenter, which the router
// tells when the screen closes; an empty pointer is fine and leaves the closing unreported.
std::shared_ptr<ViewController> NotificationScreens::openSettings(std::weak_ptr<NotificationsPresenter> opener)
{
    auto navigation = navigation_ ? navigation_() : nullptr;
    if (!navigation)
        return nullptr;
    NotificationSettingsViewDependencies view;
    // One function serves both the view and the presenter, so the two ask the same source. It
    // reads the features at each call.
    const auto features = [&services = services_] { return services.features().features(); };
    view.features = features;
    // Speeds are in the account's measure, read once for the screen.
    const auto user = services_.session().user();
    // A synchronous read, done before the screen exists, so the first rows already show their
    // units. With no user or no stored account the measure stays empty and is passed on as such.
    const auto account = user ? services_.dataStorage()->getResourceSync(user->bact) : std::nullopt;
    view.parameterDescription = [&texts = services_.texts(),
                                 measure = account ? std::optional(account->measure) : std::nullopt](
                                    const UnitNotification& rule) { return rule.parameterDescription(measure, texts); };
    auto screen = std::make_shared<NotificationSettingsViewController>(services_.texts(), std::move(view));
    auto interactor = services_.makeNotificationSettingsInteractor();
    NotificationSettingsPresenterDependencies dependencies;
    dependencies.interactor = interactor;
    // Kept in a variable of its own because it is used twice, here as the router and below as the
    // presenter's module output.
    auto router = std::make_shared<NotificationSettingsRouter>(
        weak_from_this(), std::weak_ptr<NotificationSettingsViewController>(screen), navigation_, std::move(opener));
    dependencies.router = router;
    dependencies.analytics = services_.sharedAnalytics();
    dependencies.texts = &services_.texts();
    dependencies.features = features;
    dependencies.isAuthorizedNotifications = [&services = services_] {
        return services.appInfo().isAuthorizedNotifications();
    };
    auto presenter = std::make_shared<NotificationSettingsPresenter>(std::move(dependencies));
    presenter->setView(screen->weakAs<NotificationSettingsViewInput>());
    presenter->setModuleOutput(router);
    interactor->setOutput(presenter);
    screen->output = presenter;
    // The push comes last, after the view, the outputs and the interactor are linked, so a screen
    // that loads during the push finds its presenter.
    navigation->pushViewController(screen, false);
    return screen;
}

std::shared_ptr<ViewController> NotificationScreens::openEditor(const UnitNotification& notification)
{
    // The default mode is the plain editing of an existing rule; the modes that create a rule for
    // a geofence or a group come through openGeofenceRule.
    return pushRuleEditor(notification, EditNotificationMode{});
}

// Builds and pushes the rule editor for every way into it. It returns the concrete screen type,
// because openGeofenceRule goes on to reach its presenter. Null means that there was no stack and
// that nothing was made.
std::shared_ptr<EditNotificationViewController> NotificationScreens::pushRuleEditor(UnitNotification notification,
                                                                                    EditNotificationMode mode)
{
    auto navigation = navigation_ ? navigation_() : nullptr;
    if (!navigation)
        return nullptr;
    auto screen = std::make_shared<EditNotificationViewController>(services_.texts());
    auto interactor = services_.makeEditNotificationInteractor();
    EditNotificationPresenterDependencies dependencies;
    dependencies.interactor = interactor;
    auto router = std::make_shared<EditNotificationRouter>(
        weak_from_this(), std::weak_ptr<EditNotificationViewController>(screen), navigation_);
    dependencies.router = router;
    dependencies.analytics = services_.sharedAnalytics();
    dependencies.texts = &services_.texts();
    dependencies.offersEventRegistration = eventRegistrationOffer(services_);
    dependencies.owner = ruleOwner(services_);
    const auto user = services_.session().user();
    const auto account = user ? services_.dataStorage()->getResourceSync(user->bact) : std::nullopt;
    // Without a stored account the measure keeps the default of the dependencies.
    if (account)
        dependencies.accountMeasure = account->measure;
    auto presenter =
        std::make_shared<EditNotificationPresenter>(std::move(notification), std::move(mode), std::move(dependencies));
    presenter->setView(screen->weakAs<EditNotificationViewInput>());
    // The presenter appears as both receivers, for the chosen units and for the changed trigger
    // settings. The router could not get it earlier, being one of the presenter's own
    // dependencies.
    router->setEditor(presenter, presenter);
    interactor->setOutput(presenter);
    screen->output = presenter;
    navigation->pushViewController(screen, false);
    return screen;
}

namespace {

// Between a geofence or group editor and the rule editor it opened for what it draws: the rule
// editor's save has the editor save first, whose saved zone or group then gets the rule; a
// failed save shows on the rule editor, which is on top.
class GeofenceRuleBridge final : public EditNotificationModuleOutput, public GeofenceNotificationWizard {
public:
    // The three links are weak and are set by openGeofenceRule after construction. The rule screen
    // holds the bridge, so a strong link back to it would keep both alive.
    std::weak_ptr<GeofenceNotificationWizardOutput> editor;
    std::weak_ptr<EditNotificationPresenter> rule;
    std::weak_ptr<EditNotificationViewController> screen;

    // Runs from the rule editor to the drawing editor: finishing the rule is passed on, and the
    // editor being finished is not needed as an argument, since the bridge serves one rule.
    void didFinishEditing(EditNotificationModuleInput&) override
    {
        if (auto drawing = editor.lock())
            drawing->didFinishEditing();
    }
    // The first half of a save: the rule is ready, and the drawing editor is asked to save its
    // zone or group. If that editor is gone nothing will answer, so the rule editor's loading
    // state is ended here, or it would stay.
    void didPrepareNotification(const UnitNotification&) override
    {
        if (auto drawing = editor.lock())
            drawing->didPrepareNotification();
        else
            hideLoading();
    }
    // The second half of a save: the drawing editor calls back with the saved geofence, and the
    // rule editor's presenter then creates the rule for it. The overload below does the same for a
    // group.
    void createNotification(const Geofence& geofence) override
    {
        if (auto shown = rule.lock())
            shown->createNotification(geofence);
    }
    void createNotification(const GeofenceGroup& group) override
    {
        if (auto shown = rule.lock())
            shown->createNotification(group);
    }
    // Errors and the end of loading go to the screen directly and not through its presenter.
    void hideLoading() override
    {
        if (auto shown = screen.lock())
            shown->hideLoading();
    }
    void showError(const std::string& message) override
    {
        if (auto shown = screen.lock())
            shown->showError(message);
    }
};

} // namespace

// Opens the editor of a new geofence rule and, when a drawing editor asks for it, ties the two
// together. The result is empty when no screen was pushed and also when no editor was given, so an
// empty result alone does not mean failure.
std::weak_ptr<GeofenceNotificationWizard>
NotificationScreens::openGeofenceRule(std::int64_t resourceId, EditNotificationMode mode,
                                      std::weak_ptr<GeofenceNotificationWizardOutput> editor)
{
    auto screen = pushRuleEditor(UnitNotification(resourceId, UnitNotification::ControlType::geozone), std::move(mode));
    // A geofence or group chosen from a list exists already. Its rule editor needs no bridge and
    // works alone from the mode it was given.
    if (!screen || editor.expired())
        return {};
    auto bridge = std::make_shared<GeofenceRuleBridge>();
    bridge->editor = std::move(editor);
    bridge->rule = screen->output;
    bridge->screen = screen;
    // From here on the bridge hears of the rule editor's progress. It has to be set before the
    // user can save.
    screen->output->setModuleOutput(bridge);
    // The screen becomes the bridge's owner. Without this the bridge would end with this function,
    // and the weak pointer returned would be expired at once.
    screen->held.push_back(bridge);
    return bridge;
}

// Packs the ways into a geofence rule as functions that other screens can keep. They hold this
// object weakly, so a call after it is gone does nothing. The services are referred to directly
// and must live on.
GeofenceRuleWizards NotificationScreens::geofenceRuleWizards()
{
    // A listed geofence's or group's rule is one of the signed-in user's account.
    auto account = [&services = services_]() -> std::optional<std::int64_t> {
        // The user is read at the moment of the call, so the account is the one signed in then.
        // Without a user there is no account, and the two functions for listed items open nothing.
        const auto user = services.session().user();
        return user ? std::optional<std::int64_t>(user->bact) : std::nullopt;
    };
    GeofenceRuleWizards wizards;
    std::weak_ptr<NotificationScreens> weak = weak_from_this();
    wizards.forGeofence = [weak, account](const Geofence& geofence) {
        auto screens = weak.lock();
        // Both the screens and the account must be there. The mode carries the geofence and leaves
        // the group empty; the function for groups does the reverse.
        if (const auto resource = account(); screens && resource)
            screens->openGeofenceRule(*resource, {EditNotificationMode::Kind::createGeofence, geofence, std::nullopt});
    };
    wizards.forGroup = [weak, account](const GeofenceGroup& group) {
        auto screens = weak.lock();
        if (const auto resource = account(); screens && resource)
            screens->openGeofenceRule(*resource,
                                      {EditNotificationMode::Kind::createGeofencesGroup, std::nullopt, group});
    };
    wizards.forDrawn =
        [weak](bool isGroup, std::int64_t resourceId,
               std::weak_ptr<GeofenceNotificationWizardOutput> editor) -> std::weak_ptr<GeofenceNotificationWizard> {
        auto screens = weak.lock();
        if (!screens)
            return {};
        // What is being drawn is not saved yet, so the mode names just its kind and carries
        // neither a geofence nor a group. The resource comes from the caller here and not from the
        // signed-in user.
        EditNotificationMode mode;
        mode.kind =
            isGroup ? EditNotificationMode::Kind::createGeofencesGroup : EditNotificationMode::Kind::createGeofence;
        return screens->openGeofenceRule(resourceId, std::move(mode), std::move(editor));
    };
    return wizards;
}

std::shared_ptr<ViewController>
NotificationScreens::openUnitsStep(std::vector<std::int64_t> unitIds, std::vector<EditInfo> unresolved,
                                   std::weak_ptr<NotificationsItemsListModuleOutput> editor)
{
    // The null rule marks this as an edit: the step goes on the app's stack and reports the chosen
    // units to the editor.
    return pushUnitsStep(std::move(unitIds), nullptr, std::move(editor), std::move(unresolved));
}

// Starts a new rule in a wizard over the top screen, with the choice of units as its first step.
// The wizard is returned, or null when it cannot be shown.
std::shared_ptr<ViewController> NotificationScreens::openCreation()
{
    auto navigation = navigation_ ? navigation_() : nullptr;
    auto over = navigation ? navigation->topViewController() : nullptr;
    // A screen that already presents something gets no second wizard. This also absorbs a repeated
    // press of the add button.
    if (!over || over->presentedViewController())
        return nullptr;
    auto wizard = makeRuleWizard(services_.texts(), over->view()->window()->size());
    // wizard_ is set before the first step is pushed, because pushUnitsStep finds its wizard
    // there. The member is weak and the local pointer keeps the wizard alive until present takes
    // it over.
    wizard_ = wizard;
    // No units are given and the rule is a fresh, empty one. That one object is passed through all
    // the steps that follow, and its presence is what sends them to the wizard.
    pushUnitsStep(std::nullopt, std::make_shared<AddNotificationTransferModel>(), {});
    over->present(wizard, false);
    return wizard;
}

// Asked before a step is built, so that no screen and no interactor is made with nowhere to go. A
// wizard step needs a living wizard, another step a stack that exists right now.
bool NotificationScreens::canShowStep(bool inWizard) const
{
    if (inWizard)
        return !wizard_.expired();
    return navigation_ && navigation_();
}

// Puts a finished step in its place. key and whenLeft matter in the wizard alone, which can find a
// step again by its key; on the app's stack both are dropped. If the place has gone since
// canShowStep, the step is discarded.
void NotificationScreens::showStep(std::shared_ptr<ViewController> screen, bool inWizard, std::string key,
                                   std::function<std::function<void()>()> whenLeft)
{
    if (inWizard) {
        if (auto wizard = wizard_.lock())
            wizard->pushStep(std::move(screen), std::move(key), std::move(whenLeft));
        return;
    }
    if (auto navigation = navigation_ ? navigation_() : nullptr)
        navigation->pushViewController(std::move(screen), false);
}

// Asks the wizard for a step left earlier under this key. When there is one, it becomes the
// current step and is returned with what the user had entered; otherwise the result is null and
// the caller builds a new step.
std::shared_ptr<ViewController> NotificationScreens::takeUpStep(const std::string& key)
{
    auto wizard = wizard_.lock();
    return wizard && wizard->takeUp(key) ? wizard->currentStep() : nullptr;
}

// Serves both a new rule and an edited one. A new rule comes with a rule object and no editor, an
// edited one with its unit ids, its unresolved items and an editor to report to.
std::shared_ptr<ViewController> NotificationScreens::pushUnitsStep(
    std::optional<std::vector<std::int64_t>> unitIds, std::shared_ptr<AddNotificationTransferModel> rule,
    std::weak_ptr<NotificationsItemsListModuleOutput> editor, std::vector<EditInfo> unresolved)
{
    // Noted before rule is moved into the presenter, since rule is null from then on while
    // showStep still needs the answer.
    const bool inWizard = rule != nullptr;
    if (!canShowStep(inWizard))
        return nullptr;
    auto screen = std::make_shared<NotificationsItemsListViewController>(services_.texts());
    // The closer gets an empty wizard pointer for an edited rule, even if wizard_ is alive, so
    // that the step is taken off the stack on which it was put.
    auto presenter = std::make_shared<NotificationsItemsListPresenter>(
        services_.makeNotificationItemsInteractor(),
        std::make_shared<NotificationsItemsListRouter>(
            weak_from_this(),
            StepCloser(screen, navigation_, inWizard ? wizard_ : std::weak_ptr<WizardViewController>())),
        std::move(unitIds), std::move(rule));
    presenter->setView(screen->weakAs<NotificationsItemsListViewInput>());
    presenter->setModuleOutput(std::move(editor));
    presenter->setUnresolvedItems(std::move(unresolved));
    screen->output = presenter;
    // No key is passed: this is the wizard's first step, and no caller looks it up again.
    showStep(screen, inWizard);
    return screen;
}

// What the steps that can finish a new rule have in common. The interactor is passed in because
// the caller also has to set its output once the presenter exists.
NotificationCreationDependencies
NotificationScreens::creationDependencies(std::shared_ptr<EditNotificationInteractorInput> interactor) const
{
    NotificationCreationDependencies dependencies;
    dependencies.interactor = std::move(interactor);
    dependencies.texts = &services_.texts();
    dependencies.offersEventRegistration = eventRegistrationOffer(services_);
    dependencies.owner = ruleOwner(services_);
    // The account is looked up when it is needed and is empty without a user.
    dependencies.accountId = [&services = services_]() -> std::optional<std::int64_t> {
        const auto user = services.session().user();
        return user ? std::optional(user->bact) : std::nullopt;
    };
    return dependencies;
}

// The second step of a new rule, in the wizard alone, which is why a null rule or a missing wizard
// ends it at once.
std::shared_ptr<ViewController>
NotificationScreens::openControlTypeChoice(std::shared_ptr<AddNotificationTransferModel> rule)
{
    if (!rule || !canShowStep(true))
        return nullptr;
    // The kinds offered do not depend on the earlier choices here, so one fixed key is enough:
    // going back to the units and on again returns to the same step.
    const std::string key = "kind";
    if (auto kept = takeUpStep(key))
        return kept;
    auto screen = std::make_shared<SingleSelectionListViewController>(services_.texts());
    auto interactor = services_.makeEditNotificationInteractor();
    auto presenter = std::make_shared<SingleSelectionListPresenter>(
        creationDependencies(interactor),
        std::make_shared<SingleSelectionListRouter>(weak_from_this(), StepCloser(screen, navigation_, wizard_)),
        std::move(rule));
    presenter->setView(screen->weakAs<SingleSelectionListViewInput>());
    // The answers of the interactor go to the presenter's creation part, which saves the rule, and
    // not to the presenter itself.
    interactor->setOutput(presenter->creation());
    screen->output = presenter;
    showStep(screen, true, key);
    return screen;
}

std::shared_ptr<ViewController>
NotificationScreens::openSettingsStep(std::shared_ptr<AddNotificationTransferModel> rule)
{
    // A null rule must be stopped here: pushSettingsStep would take it for an edit and put the
    // step on the app's stack.
    return rule ? pushSettingsStep(std::move(rule), std::nullopt, std::nullopt, {}) : nullptr;
}

std::shared_ptr<ViewController>
NotificationScreens::openSettingsStep(UnitNotification::ControlType controlType, Json settings,
                                      std::weak_ptr<EditNotificationModuleOutput> output)
{
    // An edited rule's step gets the kind and the settings as values, and its changes go back
    // through output.
    return pushSettingsStep(nullptr, controlType, std::move(settings), std::move(output));
}

// Builds the settings step for both cases. A new rule brings everything in rule and leaves the
// other arguments empty; an edit has a null rule and fills the others. A kept wizard step is
// returned before anything is made.
std::shared_ptr<ViewController>
NotificationScreens::pushSettingsStep(std::shared_ptr<AddNotificationTransferModel> rule,
                                      std::optional<UnitNotification::ControlType> controlType,
                                      std::optional<Json> settings, std::weak_ptr<EditNotificationModuleOutput> output)
{
    const bool inWizard = rule != nullptr;
    if (!canShowStep(inWizard))
        return nullptr;
    // A new rule's settings step is kept for its kind (and a message parameter's for its
    // parameter); its own switch of the speed kind is put back with it.
    std::string key;
    std::function<std::function<void()>()> whenLeft;
    if (rule) {
        // The key joins kind and parameter: with the parameter temp it ends in ":temp", and
        // without one in a bare colon. Choosing another parameter therefore gives a new step,
        // while returning to the first one finds its old step with the range entered there.
        key = "settings:" + std::string(rawValue(rule->controlType)) + ":" +
              json::read(rule->controlTypeSettings, "param", json::text).value_or("");
        // Two functions in one. Calling the outer notes the kind the rule has at that moment, and
        // the function it returns writes that kind back. Noting it now would be too early, since
        // the step can switch the kind later. Both share the rule and so keep it alive.
        whenLeft = [rule] { return [rule, kind = rule->controlType] { rule->controlType = kind; }; };
        if (auto kept = takeUpStep(key))
            return kept;
    }
    auto screen = std::make_shared<ParameterMessageSettingsViewController>(services_.texts());
    auto interactor = services_.makeEditNotificationInteractor();
    ParameterMessageSettingsDependencies dependencies;
    dependencies.creation = creationDependencies(interactor);
    dependencies.router = std::make_shared<ParameterMessageSettingsRouter>(
        weak_from_this(), StepCloser(screen, navigation_, inWizard ? wizard_ : std::weak_ptr<WizardViewController>()));
    const auto user = services_.session().user();
    // Without a user or a stored account the measure keeps its default.
    if (const auto account = user ? services_.dataStorage()->getResourceSync(user->bact) : std::nullopt)
        dependencies.accountMeasure = account->measure;
    // An edited rule's settings that are not an object hold nothing the step can show.
    if (settings && !settings->is_object())
        settings = std::nullopt;
    auto presenter = std::make_shared<ParameterMessageSettingsPresenter>(std::move(dependencies), std::move(rule),
                                                                         controlType, std::move(settings));
    presenter->setView(screen->weakAs<ParameterMessageSettingsViewInput>());
    presenter->setModuleOutput(std::move(output));
    // The presenter may have no creation part, and then the interactor is left without a receiver.
    if (presenter->creation())
        interactor->setOutput(presenter->creation());
    screen->output = presenter;
    showStep(screen, inWizard, std::move(key), std::move(whenLeft));
    return screen;
}

std::shared_ptr<ViewController>
NotificationScreens::openParameterMessageStep(std::shared_ptr<AddNotificationTransferModel> rule)
{
    // As with the settings step, a null rule is stopped before it could be taken for an edit.
    return rule ? pushParameterMessageStep(std::move(rule), std::nullopt, std::nullopt, {}) : nullptr;
}

std::shared_ptr<ViewController>
NotificationScreens::openParameterMessageStep(Json settings, std::vector<std::int64_t> unitIds,
                                              std::weak_ptr<EditNotificationModuleOutput> output)
{
    // An edit passes its unit ids separately, as there is no rule object to read them from.
    return pushParameterMessageStep(nullptr, std::move(settings), std::move(unitIds), std::move(output));
}

// Lists the message parameters to choose from, in the wizard for a new rule or on the app's stack
// for an edit.
std::shared_ptr<ViewController> NotificationScreens::pushParameterMessageStep(
    std::shared_ptr<AddNotificationTransferModel> rule, std::optional<Json> settings,
    std::optional<std::vector<std::int64_t>> unitIds, std::weak_ptr<EditNotificationModuleOutput> output)
{
    const bool inWizard = rule != nullptr;
    if (!canShowStep(inWizard))
        return nullptr;
    // The parameters listed are those of the units chosen.
    std::string key;
    if (rule) {
        // Units 7 and 12 give "parameters:7:12". Any change of the units, or of their order, gives
        // another key and so a newly loaded list, while unchanged units find the old list again.
        key = "parameters";
        for (const auto id : rule->unitIds)
            key += ":" + std::to_string(id);
        if (auto kept = takeUpStep(key))
            return kept;
    }
    auto screen = std::make_shared<ParameterMessageListViewController>(services_.texts());
    auto presenter = std::make_shared<ParameterMessageListPresenter>(
        services_.makeParameterMessageListInteractor(),
        std::make_shared<ParameterMessageListRouter>(
            weak_from_this(),
            StepCloser(screen, navigation_, inWizard ? wizard_ : std::weak_ptr<WizardViewController>())),
        std::move(rule), std::move(settings), std::move(unitIds));
    presenter->setView(screen->weakAs<ParameterMessageListViewInput>());
    presenter->setModuleOutput(std::move(output));
    screen->output = presenter;
    showStep(screen, inWizard, std::move(key));
    return screen;
}

// Ends the creation of a rule from any step and brings the rules screen back to the top. Without a
// stack nothing happens, not even to the wizard.
void NotificationScreens::closeToRulesList()
{
    auto navigation = navigation_ ? navigation_() : nullptr;
    if (!navigation)
        return;
    // The wizard lies over the stack and is not part of it, so it is closed first and on its own.
    // The rules screen did not leave the stack meanwhile, which is why its viewWillAppear is
    // called by hand.
    if (auto wizard = wizard_.lock()) {
        wizard->close();
        // The rules screen under the wizard reads its rules again, the new one among them.
        if (auto rules = std::dynamic_pointer_cast<NotificationSettingsViewController>(navigation->topViewController()))
            rules->viewWillAppear();
    }
    auto stack = navigation->viewControllers();
    // Cuts off what lies above the rules screen: with the stack tabs, rules, editor, units it is
    // found at index 1, and the stack is resized to 2.
    for (std::size_t index = 0; index < stack.size(); ++index)
        if (std::dynamic_pointer_cast<NotificationSettingsViewController>(stack[index])) {
            // With the rules screen already on top the stack is not set again. If there is no
            // rules screen at all, the loop ends and the stack stays as it is.
            if (index + 1 < stack.size()) {
                stack.resize(index + 1);
                navigation->setViewControllers(std::move(stack), false);
            }
            return;
        }
}

// The choice of geofences for a new or an edited rule. A new one comes with rule, an edited one
// with settings and an output that receives each change.
std::shared_ptr<ViewController>
NotificationScreens::openGeofenceStep(std::optional<Json> settings, std::weak_ptr<EditNotificationModuleOutput> output,
                                      std::shared_ptr<AddNotificationTransferModel> rule)
{
    const bool inWizard = rule != nullptr;
    if (!canShowStep(inWizard))
        return nullptr;
    // One fixed key, as the list does not depend on the units chosen. An edit has no key and skips
    // the search for a kept step.
    const std::string key = inWizard ? "geofences" : "";
    if (auto kept = inWizard ? takeUpStep(key) : nullptr)
        return kept;
    auto screen = std::make_shared<NotificationGeofencesViewController>(services_.texts());
    NotificationGeofencesDependencies dependencies;
    // The rows are sorted and folded on the notifications queue: thousands of geofences take a
    // frame or more.
    dependencies.loadGeofences =
        [requests = services_.geofenceRequests(), work = services_.notificationsQueue(), main = services_.mainQueue()](
            std::function<void(std::optional<std::vector<NotificationGeofenceRow>>, std::optional<NetworkServiceError>)>
                done) {
            // Three hops: the request answers, the rows are prepared on the work queue, and done
            // is called on the main queue. The queues and done are captured by value, so the chain
            // does not depend on this object or on the screen.
            requests
                ->searchResourceGeofences([work, main, done = std::move(done)](const GeofenceSearchResult& result) {
                    // A failure needs no preparing, so done is called straight away from the
                    // request's answer, with the error and no rows.
                    if (!result.geofences) {
                        done(std::nullopt, result.error);
                        return;
                    }
                    // The result is just a reference for the length of this call, so the geofences
                    // are copied into the task. The lambda is mutable so that this copy can then
                    // be moved on without a second one.
                    work->async([main, done, geofences = *result.geofences]() mutable {
                        auto rows = NotificationGeofencesPresenter::prepareRows(std::move(geofences));
                        main->async([done, rows = std::move(rows)]() mutable { done(std::move(rows), std::nullopt); });
                    });
                })
                ->execute();
        };
    dependencies.texts = &services_.texts();
    // Stays null for an edit, which saves nothing itself and reports its settings to the rule
    // editor instead.
    std::shared_ptr<EditNotificationInteractor> interactor;
    if (rule) {
        interactor = services_.makeEditNotificationInteractor();
        dependencies.interactor = interactor;
    }
    dependencies.offersEventRegistration = eventRegistrationOffer(services_);
    dependencies.owner = [owner = ruleOwner(services_),
                          &services = services_]() -> std::optional<NotificationRuleOwner> {
        // ruleOwner would answer with user id 0 when nobody is signed in. Here that case becomes
        // an empty owner, which can be told apart from a real one.
        if (!services.session().user())
            return std::nullopt;
        return owner();
    };
    dependencies.accountResource = [&services = services_]() -> std::optional<std::int64_t> {
        const auto user = services.session().user();
        return user ? std::optional<std::int64_t>(user->bact) : std::nullopt;
    };
    // Passes changed settings to the rule editor while it exists. For a new rule output is empty,
    // so the call has no effect.
    auto changed = [output](const Json& settings) {
        if (auto editor = output.lock())
            editor->didUpdateControlTypeSettings(settings);
    };
    auto presenter = std::make_shared<NotificationGeofencesPresenter>(
        std::move(dependencies),
        std::make_shared<NotificationGeofencesRouter>(
            weak_from_this(),
            StepCloser(screen, navigation_, inWizard ? wizard_ : std::weak_ptr<WizardViewController>())),
        std::move(settings), std::move(changed), std::move(rule));
    // Just a new rule has an interactor, and here the presenter itself receives its answers.
    if (interactor)
        interactor->setOutput(presenter);
    presenter->setView(screen->weakAs<NotificationGeofencesViewInput>());
    screen->output = presenter;
    // The key is copied and not moved, being a constant; for an edit it is not used.
    showStep(screen, inWizard, key);
    return screen;
}

} // namespace fleet
