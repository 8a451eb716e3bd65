/*
 * Wires the reports tab together and does its navigation. makeTab builds the screen, interactor,
 * presenter and router and hands them over as one TabScreen; from then on the presenter asks
 * ReportsRouter to push the template and object choices, show the orientation menu or present the
 * finished PDF. The stack and the tabs are reached through functions called at the moment of use,
 * so a request made while they don't exist is dropped. ReportScreens keeps a weak pointer to the
 * presenter, through which openReport and isExecuting reach the tab from outside.
 */
#include "App/Views/ReportScreens.hpp"

#include "App/AppServices.hpp"
#include "Commons/Views/ActionSheetViewController.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/NavigationController.hpp"
#include "History/DateIntervalFacade.hpp"
#include "History/DstTimeFacade.hpp"
#include "History/LocalDay.hpp"
#include "Maps/Views/TileMapView.hpp"
#include "Monitoring/LiveFleet.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/DateFormatting.hpp"
#include "Platform/DeviceCalendar.hpp"
#include "Platform/Localization.hpp"
#include "Reports/ReportChoices.hpp"
#include "Reports/ReportsInteractor.hpp"
#include "Reports/Views/ReportChoiceViewController.hpp"
#include "Reports/Views/ReportDisplayViewController.hpp"
#include "Reports/Views/ReportsViewController.hpp"
#include "Session/Session.hpp"

#include <QDesktopServices>
#include <QFileDialog>
#include <QStandardPaths>
#include <QUrl>

#include <cstdlib>

namespace fleet {

namespace {

// The device's offset from GMT, taken once per process as the report periods have it: a
// time-zone change while the app runs is not followed here (unlike the rest of the app).
double reportsDeviceOffset()
{
    static const double offset = deviceGmtOffset();
    return offset;
}

// One of the presenter's owners: ReportScreens holds it weakly, so its presenter_ goes empty once
// the last owner is released.
class ReportsTabModule final : public TabModuleInput {
public:
    std::shared_ptr<ReportsPresenter> presenter;
};

// The choices pushed on the stack close by popping themselves.
class PopRouter final : public ReportChoiceRouterInput {
public:
    explicit PopRouter(std::function<std::shared_ptr<NavigationController>()> navigation)
        : navigation_(std::move(navigation))
    {
    }
    void close() override
    {
        // An unset function and a missing stack both end here as null, and the close then does
        // nothing.
        if (auto stack = navigation_ ? navigation_() : nullptr)
            stack->popViewController(true);
    }

private:
    std::function<std::shared_ptr<NavigationController>()> navigation_;
};

// Holds the screen and ReportScreens weakly because it is itself handed to the presenter, which
// the screen gets as its output; strong pointers back could keep the whole group alive in a ring.
// The services are a plain reference and have to outlive the router.
class ReportsRouter final : public ReportsRouterInput {
public:
    ReportsRouter(AppServices& services, std::function<std::shared_ptr<NavigationController>()> navigation,
                  std::function<std::shared_ptr<MainTabViewController>()> mainTabs,
                  std::weak_ptr<ReportsViewController> screen, std::weak_ptr<ReportScreens> screens)
        : services_(services), navigation_(std::move(navigation)), mainTabs_(std::move(mainTabs)),
          screen_(std::move(screen)), screens_(std::move(screens))
    {
    }

    void openTemplates(std::vector<ReportTemplate> templates, std::optional<ReportTemplate> selected,
                       std::weak_ptr<ReportTemplatesModuleOutput> output) override
    {
        auto stack = navigation_ ? navigation_() : nullptr;
        if (!stack)
            return;
        auto screen = std::make_shared<ReportChoiceViewController>(services_.texts(), ReportIconLoader{});
        auto presenter = std::make_shared<ReportTemplatesPresenter>(
            services_.dataStorage(), services_.mainQueue(), std::move(templates), std::move(selected),
            std::move(output), std::make_shared<PopRouter>(navigation_), services_.texts());
        presenter->view = screen->weakAs<ReportChoiceViewInput>();
        // The callbacks borrow the presenter and do nothing once it is gone; the screen is what
        // owns it.
        std::weak_ptr<ReportTemplatesPresenter> weak = presenter;
        screen->output.viewDidLoad = [weak] {
            if (auto p = weak.lock())
                p->viewDidLoad();
        };
        screen->output.search = [weak](const std::string& text) {
            if (auto p = weak.lock())
                p->filter(text);
        };
        screen->output.select = [weak](std::optional<std::size_t> index) {
            if (auto p = weak.lock())
                p->didSelect(index);
        };
        // Without this the presenter would have no owner here after the method returns, and the
        // weak callbacks above would find nothing to call.
        screen->presenter = presenter;
        stack->pushViewController(screen, true);
    }

    void openObjects(ReportTemplate reportTemplate, std::optional<ReportObjectModel> selected,
                     std::weak_ptr<ReportObjectModuleOutput> output) override
    {
        auto stack = navigation_ ? navigation_() : nullptr;
        if (!stack)
            return;
        // The loader is captured by value in the screen's icon callback, so it lasts as long as
        // that callback does.
        auto loader = TileMapView::iconLoaderOver(services_.imageManager(), services_.mainQueue());
        auto screen = std::make_shared<ReportChoiceViewController>(
            services_.texts(), [loader](const std::string& address, std::function<void(QImage)> done) {
                loader(address, std::move(done));
            });
        ReportObjectsDependencies d;
        d.storage = services_.dataStorage();
        d.fleet = services_.liveFleet();
        d.mainQueue = services_.mainQueue();
        d.workQueue = services_.reportsQueue();
        d.icons = iconAddresses(services_);
        auto presenter = std::make_shared<ReportObjectPresenter>(
            std::make_shared<ReportObjectInteractor>(std::move(d)), std::move(reportTemplate), std::move(selected),
            std::move(output), std::make_shared<PopRouter>(navigation_), services_.texts());
        presenter->view = screen->weakAs<ReportChoiceViewInput>();
        std::weak_ptr<ReportObjectPresenter> weak = presenter;
        screen->output.viewDidLoad = [weak] {
            if (auto p = weak.lock())
                p->viewDidLoad();
        };
        // Unlike the template list, this choice also passes appearing and disappearing on to its
        // presenter.
        screen->output.viewWillAppear = [weak] {
            if (auto p = weak.lock())
                p->viewWillAppear();
        };
        screen->output.viewDidDisappear = [weak] {
            if (auto p = weak.lock())
                p->viewDidDisappear();
        };
        screen->output.search = [weak](const std::string& text) {
            if (auto p = weak.lock())
                p->didChangeSearchText(text);
        };
        screen->output.select = [weak](std::optional<std::size_t> index) {
            if (auto p = weak.lock())
                p->didSelect(index);
        };
        screen->presenter = presenter;
        stack->pushViewController(screen, true);
    }

    void openOrientation(Orientation current, std::function<void(bool)> chosen) override
    {
        auto screen = screen_.lock();
        if (!screen)
            return;
        // Both rows need the same callback, so it is moved once into shared storage. Moving it
        // straight into the first row's lambda would leave the second row with an empty function.
        auto answer = std::make_shared<std::function<void(bool)>>(std::move(chosen));
        std::vector<ChoiceRow> rows;
        for (const bool landscape : {false, true}) {
            ChoiceRow row(text(services_.texts(), landscape ? "LANDSCAPE_ORIENTATION" : "PORTRAIT_ORIENTATION"),
                          [answer, landscape] {
                              if (*answer)
                                  (*answer)(landscape);
                          });
            // The inner comparison asks whether landscape is current, the outer one whether that
            // matches this row. With landscape current, the portrait row gets true == false, so no
            // check mark, and the landscape row true == true, so it is marked.
            row.isChecked = (current == Orientation::landscape) == landscape;
            rows.push_back(std::move(row));
        }
        // The sheet may come back null, so it is tested before its view is named.
        if (auto sheet = ActionSheetViewController::showChoices(*screen, services_.texts(), std::move(rows)))
            sheet->view()->setAccessibleName(text(services_.texts(), "ORIENTATION_TITLE"));
    }

    void openReport(const std::filesystem::path& file) override
    {
        auto stack = navigation_ ? navigation_() : nullptr;
        auto top = stack ? stack->topViewController() : nullptr;
        // A top screen that already presents something refuses the report, so a second request
        // can't stack another display over the first.
        if (!top || top->presentedViewController())
            return;
        // The save callback keeps this raw pointer and a reference to the texts, so both have to
        // outlive the display.
        auto* window = top->view()->window();
        auto display = std::make_shared<ReportDisplayViewController>(
            services_.texts(), file, services_.sharedAnalytics(),
            [window, &texts = services_.texts(),
             screens = screens_](const std::filesystem::path& suggested) -> std::optional<std::filesystem::path> {
                // The override is looked up when the user saves, not when the display opens, so a
                // savePrompt set or replaced in between is used. Once ReportScreens is gone, the
                // desktop dialog takes over.
                if (auto owner = screens.lock(); owner && owner->savePrompt)
                    return owner->savePrompt(suggested);
                const QString chosen = QFileDialog::getSaveFileName(window, text(texts, "SAVE_A_COPY"),
                                                                    QString::fromStdString(suggested.string()),
                                                                    QStringLiteral("PDF (*.pdf)"));
                // The dialog returns an empty string when it is cancelled; the display gets that
                // as no path at all.
                if (chosen.isEmpty())
                    return std::nullopt;
                return std::filesystem::path(chosen.toStdString());
            },
            [screens = screens_](const std::filesystem::path& shown) {
                if (auto owner = screens.lock(); owner && owner->openFile)
                    return owner->openFile(shown);
                // fromLocalFile takes the whole string as a path, so a name such as a#1.pdf isn't
                // cut at the # as it would be when parsed as a URL. The result tells the display
                // whether the desktop accepted the file.
                return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(shown.string())));
            },
            documentsFolder());
        top->present(display, true);
    }

    void setTabBadgeVisible(bool visible) override
    {
        if (auto container = mainTabs_ ? mainTabs_() : nullptr)
            container->setTabBadgeVisible(TabContentType::reports, visible);
    }

    // Returns a function rather than the addresses, so that the session id and server address are
    // read anew at each call and a change of session is followed. It is static and public because
    // ReportScreens uses it without a router; the captured services have to outlive the function.
    static std::function<ReportIconAddresses()> iconAddresses(AppServices& services)
    {
        return [app = &services] {
            return ReportIconAddresses{app->config().sdkUrl(), app->session().sessionId(), app->options().screenScale};
        };
    }

private:
    // The user's Documents folder (XDG), else the home folder.
    static std::filesystem::path documentsFolder()
    {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return std::filesystem::path(documents.toStdString());
    }

    AppServices& services_;
    std::function<std::shared_ptr<NavigationController>()> navigation_;
    std::function<std::shared_ptr<MainTabViewController>()> mainTabs_;
    std::weak_ptr<ReportsViewController> screen_;
    std::weak_ptr<ReportScreens> screens_;
};

} // namespace

ReportScreens::ReportScreens(AppServices& services, std::function<std::shared_ptr<NavigationController>()> navigation,
                             std::function<std::shared_ptr<MainTabViewController>()> mainTabs)
    : services_(services), navigation_(std::move(navigation)), mainTabs_(std::move(mainTabs))
{
}

// The screen comes first because the router needs a weak pointer to it, and the router comes
// before the presenter that takes it. The links back, from the interactor and the screen to the
// presenter, can be set only once the presenter exists. This object must already be owned by a
// shared_ptr, or weak_from_this gives the router an empty pointer.
TabScreen ReportScreens::makeTab(TabContentType kind, TabBarItem item)
{
    auto* app = &services_;
    auto screen = std::make_shared<ReportsViewController>(services_.texts());

    ReportsInteractorDependencies data;
    data.actions = services_.sharedActionFactory();
    data.storage = services_.dataStorage();
    data.mainQueue = services_.mainQueue();
    data.fileQueue = services_.reportsQueue();
    data.files = services_.reportFiles();
    // A variable that isn't set is reported as nullopt, which keeps it apart from one that is set
    // but empty.
    data.preferredLanguages = [] {
        return AppServices::preferredLanguages([](const std::string& name) -> std::optional<std::string> {
            if (const char* value = std::getenv(name.c_str()))
                return std::string(value);
            return std::nullopt;
        });
    };
    // Read afresh at each call. Without a live fleet, or before it has a snapshot, nothing counts
    // as monitored.
    data.monitored = [fleet = services_.liveFleet()] {
        const auto snapshot = fleet ? fleet->snapshot() : nullptr;
        return snapshot ? MonitoredItems{snapshot->monitoredUnitIds(), snapshot->monitoredGroupIds()}
                        : MonitoredItems{};
    };
    data.icons = ReportsRouter::iconAddresses(services_);
    auto interactor = std::make_shared<ReportsInteractor>(std::move(data));

    ReportsPresenterDependencies logic;
    logic.interactor = interactor;
    logic.router = std::make_shared<ReportsRouter>(services_, navigation_, mainTabs_, screen, weak_from_this());
    logic.analytics = services_.sharedAnalytics();
    logic.texts = &services_.texts();
    logic.clock.language = services_.texts().languageCode();
    logic.clock.uses12HourClock = uses12HourClock();
    // The context is rebuilt for each request, so the server time is current while the offset
    // stays the one fixed for the process. A preset number that DateIntervalFacade doesn't know is
    // treated as today.
    logic.clock.interval = [app](int preset) {
        HistoryContext context;
        context.serverTime = app->session().serverTime();
        context.gmtOffset = reportsDeviceOffset();
        context.dst = app->dstTimeFacade();
        // Built at the first request and shared by all later ones.
        static const IcuDeviceCalendar calendar;
        return DateIntervalFacade::dateInterval(
            DateIntervalFacade::preset(preset).value_or(DateIntervalFacade::Preset::today), context, calendar);
    };
    // Goes back from local time to Unix time with the same fixed offset that the intervals are
    // built with; another offset here would move the limits of a period.
    logic.clock.unixTime = [app](double shifted) {
        return unixTimeOfLocalTime(shifted, reportsDeviceOffset(), app->dstTimeFacade().get());
    };
    auto presenter = std::make_shared<ReportsPresenter>(std::move(logic));
    interactor->output = presenter;
    presenter->view = screen->weakAs<ReportsViewInput>();
    screen->output = presenter;
    // Each call replaces this pointer, so isExecuting and openReport speak to the presenter of the
    // tab made last.
    presenter_ = presenter;

    auto module = std::make_shared<ReportsTabModule>();
    module->presenter = presenter;
    TabScreen tab;
    tab.kind = kind;
    tab.item = std::move(item);
    tab.controller = screen;
    tab.module = module;
    return tab;
}

bool ReportScreens::isExecuting() const
{
    // With no tab made yet, or its presenter already released, nothing is executing.
    auto presenter = presenter_.lock();
    return presenter && presenter->isExecuting();
}

// Does nothing when there are no tabs or none of them is the reports tab. Otherwise it uncovers
// the tabs first: with tabs, A and B on the stack, B and then A are popped. The size check leaves
// the root in place even if the tabs aren't on that stack.
void ReportScreens::openReport(const ReportObject& object)
{
    auto container = mainTabs_ ? mainTabs_() : nullptr;
    if (!container)
        return;
    const auto& screens = container->tabScreens();
    for (std::size_t index = 0; index < screens.size(); ++index) {
        if (screens[index].kind != TabContentType::reports)
            continue;
        // Back to the tabs, then the reports tab; its presenter exists from then on.
        if (auto stack = navigation_ ? navigation_() : nullptr)
            while (stack->viewControllers().size() > 1 && stack->topViewController() != container)
                stack->popViewController(false);
        container->tabSelected(static_cast<int>(index));
        // The presenter is locked after the tab is selected, not before. iconAddresses is called
        // twice over: the first call makes the function, the second reads the addresses as they
        // are now.
        if (auto presenter = presenter_.lock())
            presenter->preselectReportObject(reportObjectModel(object, ReportsRouter::iconAddresses(services_)()));
        // Leaving at the first match also means the list of tabs isn't read again after
        // tabSelected has run.
        return;
    }
}

} // namespace fleet
