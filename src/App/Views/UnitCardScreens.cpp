// First: the poll's header names a member `emit`, which the Qt headers would define away.
#include "Monitoring/MonitoringManager.hpp"

#include "App/Views/UnitCardScreens.hpp"

#include "App/AppServices.hpp"
#include "App/Views/ItemActionSheet.hpp"
#include "App/Views/MainTabViewController.hpp"
#include "App/Views/MapsEnvironment.hpp"
#include "Commons/Views/ChoiceMenu.hpp"
#include "Commons/Views/NavigationController.hpp"
#include "Commons/Views/View.hpp"
#include "History/DstTimeFacade.hpp"
#include "History/UnitInfoHistoryModule.hpp"
#include "Maps/Views/TileMapView.hpp"
#include "Models/Features.hpp"
#include "Monitoring/UnitInfoService.hpp"
#include "Network/ActionFactory.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/DateFormatting.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Platform/UserDefaults.hpp"
#include "Session/AppInfo.hpp"
#include "Session/Session.hpp"
#include "Session/TabLists.hpp"
#include "Settings/FeaturesService.hpp"
#include "Settings/NavigationApps.hpp"
#include "Storage/DataStorage.hpp"
#include "Units/EditUnit/EditUnitModule.hpp"
#include "Units/UnitInfoDetails/UnitInfoDetailsPresenter.hpp"
#include "Units/Views/CompactUnitsListViews.hpp"
#include "Units/Views/EditUnitViewController.hpp"
#include "Units/Views/ItemActionListModuleConfigurator.hpp"
#include "Units/Views/UnitInfoContainerViewController.hpp"
#include "Units/Views/UnitInfoDetailsViewController.hpp"

#include <QGuiApplication>
#include <QScreen>

#include <map>

namespace fleet {
namespace {

// Wraps an object owned elsewhere in a shared_ptr whose deleter does nothing, for the interfaces
// that ask for one. The count protects nothing here: the object must outlive every copy of the
// pointer.
template <class T>
std::shared_ptr<const T> borrowed(const T& object)
{
    return std::shared_ptr<const T>(&object, [](const T*) {});
}

// The card's map over the map module: markers are kept here and handed over as one list. A
// whole fleet's markers are made on the fleet work queue, as the map tab makes its own: made
// on the main queue, 10,000 held it for hundreds of milliseconds as the card opened.
class UnitCardMapAdapter final : public UnitCardMap, public std::enable_shared_from_this<UnitCardMapAdapter> {
public:
    // Copies the marker functions and both queues out of the services, so the adapter does not
    // refer to them afterwards. It has to be made with make_shared, because setMarkers() relies on
    // weak_from_this().
    UnitCardMapAdapter(std::weak_ptr<MapsModuleInput> module, const MapsModuleServices& services)
        : module_(std::move(module)), makeMarker_(services.makeMarker), markerMaker_(services.markerMaker),
          workQueue_(services.workQueue), mainQueue_(services.mainQueue)
    {
    }

    void show(const Unit& unit, bool animated) override
    {
        if (auto module = module_.lock())
            module->show(unit, animated);
    }
    // Replaces the marker of this one unit, or adds it when there is none. Without `forced` the
    // map is not told: the new marker waits in markers_ for the next push, so several updates can
    // be followed by a single regroupMarkers().
    void updateMarker(const Unit& unit, bool forced) override
    {
        if (!makeMarker_)
            return;
        markers_.insert_or_assign(unit.id, makeMarker_(unit));
        if (forced)
            push();
    }
    // The markers come with a later turn and are drawn then; a unit updated meanwhile keeps
    // its newer marker.
    void setMarkers(std::span<const FleetUnit> units) override
    {
        markers_.clear();
        // Each call takes the next number, and a finished list is accepted only if its number is
        // still the latest. Two quick calls take 1 and 2; when list 1 arrives making_ is 2, so it
        // is dropped and only list 2 is drawn.
        const std::uint64_t making = ++making_;
        // With a queue or the list maker missing, the markers are made within this call. They are
        // not pushed from here: regroupMarkers() or a forced updateMarker() hands them to the map.
        if (!workQueue_ || !mainQueue_ || !markerMaker_) {
            if (makeMarker_)
                for (const FleetUnit& unit : units)
                    markers_.insert_or_assign(unit->id, makeMarker_(*unit));
            return;
        }
        // markerMaker_() runs here, on the caller's thread, and only the function it returns goes
        // to the work queue. The units are copied into a vector because a span does not own its
        // elements, which may be gone when the work runs. The weak pointer lets the adapter end
        // while a list is being made.
        workQueue_->async([weak = weak_from_this(), make = markerMaker_(),
                           units = std::vector<FleetUnit>(units.begin(), units.end()), main = mainQueue_, making] {
            auto models = make(units);
            // markers_ and making_ are read and changed on the main queue only, so the finished
            // models travel back there before they are compared or stored.
            main->async([weak, models = std::move(models), making]() mutable {
                auto self = weak.lock();
                if (!self || self->making_ != making)
                    return;
                // try_emplace leaves an existing entry alone. If unit 7 was updated while the list
                // was being made, its entry is already in markers_ and the older model for 7 is
                // ignored.
                for (MarkerViewModel& model : models)
                    self->markers_.try_emplace(model.id, std::move(model));
                self->push();
            });
        });
    }
    void regroupMarkers() override { push(); }
    void zoomOutToMinimum() override
    {
        if (auto module = module_.lock())
            module->withStrategy([](MapStrategy& strategy) { strategy.zoomToMinimum(); });
    }
    void clearDrawnObjects() override
    {
        // Markers still on their way would fill the map again.
        ++making_;
        // markers_ is left as it was: only the map is cleared, and a later push hands the same
        // markers over again.
        if (auto module = module_.lock())
            module->clearDrawnObjects();
    }
    void setMapPadding(double top, double left, double bottom, double right) override
    {
        if (auto module = module_.lock())
            module->setMapPadding(MapPadding{top, left, bottom, right});
    }
    void setControlsVisible(bool isVisible) override
    {
        if (auto module = module_.lock()) {
            // The two calls take opposite senses: for isVisible == false the first gets true and
            // the second false.
            module->setShouldHideControls(!isVisible);
            module->setControlsVisible(isVisible);
        }
    }
    bool isFollowingUser() const override
    {
        // A map module that is gone counts as not following.
        auto module = module_.lock();
        return module && module->userMonitoringState() != UserMonitoringState::off;
    }
    void stopFollowingUser() override
    {
        if (auto module = module_.lock()) {
            // The state is set first so that the toggle starts from the same state whichever
            // following mode was on.
            module->setUserMonitoringState(UserMonitoringState::centeredOn);
            module->toggleUserLocationTracking();
        }
    }

private:
    // Hands the map the complete set, never a difference, so a unit absent from markers_ is absent
    // from the list too. The models are copied, since markers_ stays the source for the next push,
    // and they go in ascending id order because the map is sorted by key. With the module gone,
    // nothing happens and the markers are kept.
    void push()
    {
        auto module = module_.lock();
        if (!module)
            return;
        std::vector<MarkerViewModel> models;
        models.reserve(markers_.size());
        for (const auto& [id, marker] : markers_)
            models.push_back(marker);
        module->update(std::move(models));
    }

    std::weak_ptr<MapsModuleInput> module_;
    // Makes one marker at once, in the caller's turn; used for single updates and when the queues
    // are missing.
    std::function<MarkerViewModel(const Unit&)> makeMarker_;
    // Called once for each list: it returns the function that turns a vector of units into models
    // on the work queue.
    decltype(MapsModuleServices::markerMaker) markerMaker_;
    std::shared_ptr<DispatchQueue> workQueue_, mainQueue_;
    // Keyed by unit id, so a unit has at most one marker however often it is updated.
    std::map<std::int64_t, MarkerViewModel> markers_;
    std::uint64_t making_ = 0; // the latest list asked for; an older one that comes is dropped
};

// The map module's events, as the card hears them.
class UnitCardMapOutputAdapter final : public MapsModuleOutput {
public:
    explicit UnitCardMapOutputAdapter(std::weak_ptr<UnitCardMapOutput> output) : output_(std::move(output)) {}
    void didSelect(const Unit& unit) override
    {
        if (auto output = output_.lock())
            output->didSelectUnit(unit);
    }
    void didTapCluster(const std::vector<MarkerViewModel>& models) override
    {
        // The card is told only the ids, in the order the cluster gave them; the models are not
        // passed on.
        std::vector<std::int64_t> ids;
        for (const auto& model : models)
            ids.push_back(model.id);
        if (auto output = output_.lock())
            output->didSelectCluster(ids);
    }
    void mapWillMoveByGesture() override
    {
        if (auto output = output_.lock())
            output->didMoveMapByGesture();
    }
    void didCreateMap(MapType) override
    {
        if (!created_) {
            created_ = true; // the first map is the card's own start, not a rebuild
            return;
        }
        if (auto output = output_.lock())
            output->didReloadMap();
    }

private:
    std::weak_ptr<UnitCardMapOutput> output_;
    bool created_ = false;
};

// Places the map module's screen in the card.
class UnitCardMapsContainer final : public MapsContainer {
public:
    explicit UnitCardMapsContainer(std::weak_ptr<UnitInfoContainerViewController> card) : card_(std::move(card)) {}
    void addMapsView(std::shared_ptr<ViewController> controller) override
    {
        if (auto card = card_.lock())
            card->addMapViewController(std::move(controller));
    }
    // Nothing to place: the card's details view is made by the router and added through
    // addUnitDetailsView().
    void addDetailsView(QWidget*) override {}

private:
    std::weak_ptr<UnitInfoContainerViewController> card_;
};

// The card as its history tab reaches it: a shown event puts the card in its event mode, in
// which a move of the panel frames the event again, and the panel at its middle position.
class UnitCardEventMode final : public UnitInfoContainerModuleInput {
public:
    explicit UnitCardEventMode(std::weak_ptr<UnitInfoContainerViewController> card) : card_(std::move(card)) {}
    void showEventMode() override
    {
        auto card = card_.lock();
        // The card knows its presenter by an interface without these calls, hence the cast. A card
        // that is gone and a presenter of another type both give null, and the request is ignored.
        auto presenter = card ? std::dynamic_pointer_cast<UnitInfoContainerPresenter>(card->output) : nullptr;
        if (!presenter)
            return;
        // The mode goes first, so that the panel's move on the next line already counts as a move
        // in event mode and frames the event.
        presenter->setMode(UnitInfoMode::event(true));
        presenter->setUnitDetailsViewState(DraggableViewState::midl, true);
    }

private:
    std::weak_ptr<UnitInfoContainerViewController> card_;
};

// The host of the card's cluster list: a chosen unit becomes the card's; once the list has
// lowered it leaves the card and the map's controls come back.
class UnitCardClusterHost final : public UnitsListModuleOutput {
public:
    UnitCardClusterHost(std::weak_ptr<UnitInfoContainerViewController> card, std::weak_ptr<UnitCardMap> map)
        : card_(std::move(card)), map_(std::move(map))
    {
    }
    void didSelectUnit(std::int64_t id) override
    {
        auto card = card_.lock();
        if (auto presenter = card ? std::dynamic_pointer_cast<UnitInfoContainerPresenter>(card->output) : nullptr)
            presenter->didSelectUnit(id);
    }
    void didCloseUnitsList() override
    {
        // The map's controls are restored below even if the card has gone or no list was set,
        // because the two steps do not depend on each other.
        if (auto card = card_.lock(); card && list)
            card->removeOverlay(list);
        if (auto map = map_.lock())
            map->setControlsVisible(true);
    }
    // Held here while the card shows it, and after, so that it never ends inside its own call.
    std::shared_ptr<SimpleUnitsListViewController> list;

private:
    std::weak_ptr<UnitInfoContainerViewController> card_;
    std::weak_ptr<UnitCardMap> map_;
};

// Builds the parts inside one card and owns those that have no other sure owner, handing most of
// them out as weak pointers. The information and history tabs are made on first use and then
// reused. embedMapsModule() has to run before the history tab or the cluster list is shown, or
// these get no map. The card is held weakly, so the router does not keep it alive.
class UnitInfoContainerRouter final : public UnitInfoContainerRouterInput {
public:
    UnitInfoContainerRouter(std::weak_ptr<UnitCardScreens> screens, MapsEnvironment& maps,
                            std::weak_ptr<UnitInfoContainerViewController> card,
                            std::function<std::shared_ptr<NavigationController>()> navigation)
        : screens_(std::move(screens)), maps_(maps), card_(std::move(card)), navigation_(std::move(navigation))
    {
    }

    std::weak_ptr<UnitCardMap> embedMapsModule(std::weak_ptr<UnitCardMapOutput> output) override
    {
        auto card = card_.lock();
        if (!card)
            return {};
        // Kept in a member before the module is embedded, so the adapter exists for events sent
        // during the embedding and lives on after this call.
        mapOutput_ = std::make_shared<UnitCardMapOutputAdapter>(std::move(output));
        // The container lives on the stack and serves only while embed() runs; the map's screen it
        // receives goes on to the card.
        UnitCardMapsContainer container(card);
        auto module = MapsModuleConfigurator::embed(maps_.factory(), MapsHost::unitCard, container, mapOutput_);
        mapsModule_ = module;
        // The router is the owner of this adapter: the caller gets a weak pointer, which expires
        // with the router.
        map_ = std::make_shared<UnitCardMapAdapter>(module, maps_.factory().services);
        return map_;
    }

    std::weak_ptr<UnitDetailsModuleInput> embedUnitDetailsModule(const Unit& unit,
                                                                 std::weak_ptr<UnitDetailsContainer> container) override
    {
        auto card = card_.lock();
        auto screens = screens_.lock();
        if (!card || !screens)
            return {};
        // The view is created without a parent, configured and filled, and only then handed to the
        // card, so it does not enter the card empty. The module is returned weakly and the router
        // keeps no pointer to it.
        auto* view = new UnitDetailsView(screens->texts());
        auto module =
            configureUnitDetails(*view, unit, std::move(container), screens->cardServices(), screens->texts());
        module->updateView();
        module->observeSettings();
        view->isShowAdjustmentButtons = true;
        view->applyAdjustmentButtons();
        view->setBottomSeparatorVisible(true);
        card->addUnitDetailsView(view);
        return module;
    }

    std::weak_ptr<UnitInfoDetailsModuleInput> showInfoTab(const Unit& unit,
                                                          std::weak_ptr<UnitInfoBannerHost> host) override
    {
        auto card = card_.lock();
        auto screens = screens_.lock();
        if (!card || !screens)
            return {};
        // The tab is built once for each card. On later calls the unit and the host are ignored,
        // and the existing screen is displayed again with the state it had; changes reach it
        // through infoInput_.
        if (!info_) {
            info_ = std::make_shared<UnitInfoDetailsViewController>(screens->texts());
            auto presenter = makeUnitInfoDetailsModule(info_->weakAs<UnitInfoDetailsViewInput>(), unit, std::move(host),
                                                       screens->infoDependencies(), screens->texts());
            info_->output = presenter;
            // The hook is stored in the screen itself, so it holds the presenter weakly and does
            // not prolong its life.
            info_->onAppear = [weak = std::weak_ptr<UnitInfoDetailsPresenter>(presenter)] {
                if (auto presenter = weak.lock())
                    presenter->viewWillAppear();
            };
            infoInput_ = presenter;
        }
        card->display(info_);
        return infoInput_;
    }

    std::weak_ptr<UnitInfoHistoryModuleInput> showHistoryTab(const Unit& unit) override
    {
        auto card = card_.lock();
        auto screens = screens_.lock();
        if (!card || !screens)
            return {};
        // As with the information tab, the first call's unit decides what is built. The choice
        // between a real tab and the empty page is also made once: a factory set later does not
        // replace a page this card already has.
        if (!history_) {
            if (screens->makeHistoryTab) {
                // The factory receives this only as a weak pointer, so the member is what keeps it
                // alive for the tab.
                eventMode_ = std::make_shared<UnitCardEventMode>(card_);
                auto tab = screens->makeHistoryTab(unit, mapsModule_, eventMode_);
                history_ = std::move(tab.screen);
                historyInput_ = std::move(tab.module);
                historyParts_ = std::move(tab.parts);
            }
            // Reached with no factory and also with a factory that returned no screen. When there
            // was no factory, historyInput_ stays empty and the caller gets an expired pointer.
            if (!history_)
                history_ = std::make_shared<ViewController>(); // an empty page until the history screens come
            history_->view()->setAccessibleName(QString::fromStdString(screens->texts().text("EVENTS")));
        }
        card->display(history_);
        return historyInput_;
    }

    void showClusterList(const std::vector<Unit>& units) override
    {
        auto card = card_.lock();
        auto screens = screens_.lock();
        if (!card || !screens || units.empty())
            return;
        // A list left from an earlier cluster is taken down the same way as when it closes itself.
        // This shows the map's controls again, so hiding them for the new list has to come later.
        if (clusterHost_)
            clusterHost_->didCloseUnitsList();
        const ItemIcons icons = screens->itemIcons();
        std::vector<CompactUnitRow> rows;
        // A unit with no icon address gets an empty string and still has its row.
        for (const Unit& unit : units)
            rows.push_back({unit.id, unit.name, icons.addressOf(unit.imageInfo).value_or(std::string())});
        // The host comes first because the list's presenter needs it, and it learns of the list
        // afterwards. The list holds its presenter, while the presenter gets only a weak pointer
        // back to the list.
        clusterHost_ = std::make_shared<UnitCardClusterHost>(card, map_);
        auto list = std::make_shared<SimpleUnitsListViewController>(screens->texts(), icons);
        list->output = std::make_shared<SimpleUnitsListPresenter>(std::move(rows), clusterHost_);
        list->output->view = list->weakAs<SimpleUnitsListViewInput>();
        clusterHost_->list = list;
        if (map_)
            map_->setControlsVisible(false);
        card->displayOverlay(list);
        list->output->show(std::nullopt);
        // Gives the keyboard to the rows, once the list is in the card.
        if (list->tableView())
            list->tableView()->setFocus();
    }

    void close() override
    {
        auto navigation = navigation_ ? navigation_() : nullptr;
        if (!navigation)
            return;
        // The presenter hears of the closing before the stack changes, while the card is still in
        // place.
        if (auto card = card_.lock(); card && card->output)
            card->output->viewWillClose();
        const auto& stack = navigation->viewControllers();
        int cards = 0;
        // The size of the stack, an index no screen can have, stands for "not found". The first
        // main tabs screen from the bottom is taken; cards are counted wherever they are in the
        // stack.
        std::size_t mainTabs = stack.size();
        for (std::size_t i = 0; i < stack.size(); ++i) {
            if (std::dynamic_pointer_cast<UnitInfoContainerViewController>(stack[i]))
                ++cards;
            if (mainTabs == stack.size() && std::dynamic_pointer_cast<MainTabViewController>(stack[i]))
                mainTabs = i;
        }
        switch (unitCardCloseAction(cards, mainTabs < stack.size())) {
        case UnitCardCloseAction::popOne:
            navigation->popViewController(true);
            break;
        case UnitCardCloseAction::popToMainTabs:
            // Keeps everything up to and including the main tabs. For a stack of tabs, card, card,
            // mainTabs is 0, the range is begin to begin + 1, and only the tabs remain. The braces
            // build a separate list, so the call does not read from the stack it replaces.
            navigation->setViewControllers({stack.begin(), stack.begin() + static_cast<std::ptrdiff_t>(mainTabs) + 1},
                                           true);
            break;
        case UnitCardCloseAction::none:
            break;
        }
    }

    void showActions(const Unit& unit) override
    {
        auto screens = screens_.lock();
        auto navigation = navigation_ ? navigation_() : nullptr;
        if (!screens || !navigation)
            return;
        // The sheet is presented over whatever screen is on top at this moment, which need not be
        // this card.
        auto top = navigation->topViewController();
        if (!top)
            return;
        top->present(assembleItemActionList(unit, screens->actionListDependencies(), screens->texts(),
                                            screens->actionListRoutes()),
                     false);
    }

private:
    std::weak_ptr<UnitCardScreens> screens_;
    // A plain reference: the maps environment must outlive every router.
    MapsEnvironment& maps_;
    std::weak_ptr<UnitInfoContainerViewController> card_;
    // Asked again at each use, so the router does not hold on to a navigation controller; it may
    // return null.
    std::function<std::shared_ptr<NavigationController>()> navigation_;
    std::shared_ptr<UnitCardMapOutputAdapter> mapOutput_;
    std::shared_ptr<UnitCardMapAdapter> map_;
    std::shared_ptr<UnitInfoDetailsViewController> info_;
    std::weak_ptr<UnitInfoDetailsModuleInput> infoInput_;
    std::weak_ptr<MapsModuleInput> mapsModule_;
    std::shared_ptr<UnitCardEventMode> eventMode_;
    std::shared_ptr<ViewController> history_;
    std::weak_ptr<UnitInfoHistoryModuleInput> historyInput_;
    // Never read: it only keeps the history tab's helpers alive as long as the router.
    std::shared_ptr<void> historyParts_;
    std::shared_ptr<UnitCardClusterHost> clusterHost_;
};

// Takes the rename screen away by the route it was shown: a dialog is dismissed, a pushed screen
// is popped.
class EditUnitRouter final : public EditUnitRouterInput {
public:
    EditUnitRouter(std::weak_ptr<ViewController> screen,
                   std::function<std::shared_ptr<NavigationController>()> navigation)
        : screen_(std::move(screen)), navigation_(std::move(navigation))
    {
    }
    void close() override
    {
        auto navigation = navigation_ ? navigation_() : nullptr;
        auto screen = screen_.lock();
        if (screen && screen->isPresentedAsDialog()) {
            screen->dismiss(false);
            return;
        }
        // Popped only while it is on top. A second close(), or one that comes when another screen
        // covers this one, must not remove a screen that is not ours.
        if (navigation && screen && navigation->topViewController() == screen)
            navigation->popViewController(true);
    }

private:
    std::weak_ptr<ViewController> screen_;
    std::function<std::shared_ptr<NavigationController>()> navigation_;
};

// The members every screen's dependencies share, filled where the structure has them.
template <class Dependencies>
Dependencies commonDependencies(AppServices& services)
{
    Dependencies d;
    Session& session = services.session();
    d.mainQueue = services.mainQueue();
    d.actions = borrowed(services.actionFactory());
    d.storage = services.dataStorage();
    // Decided at compile time for each structure: where the member does not exist the branch is
    // discarded, so one template fills them all. The first three members have no such test and
    // must exist in every structure used here. The functions capture references, so the services
    // must outlive the dependencies.
    if constexpr (requires { d.currentUser; })
        d.currentUser = [&session] { return session.user(); };
    if constexpr (requires { d.serverTime; })
        d.serverTime = [&session] { return session.serverTime(); };
    if constexpr (requires { d.logEvent; }) {
        AnalyticsProviderImpl& analytics = services.analytics();
        d.logEvent = [&analytics](const std::string& name) { analytics.logEvent(name, {}); };
    }
    return d;
}

} // namespace

// Keeps references to the services and the maps, which must outlive it. The object has to be owned
// by a shared_ptr: the routers and the action routes get it through weak_from_this().
UnitCardScreens::UnitCardScreens(AppServices& services, MapsEnvironment& maps,
                                 std::function<std::shared_ptr<NavigationController>()> navigation)
    : services_(services), maps_(maps), navigation_(std::move(navigation))
{
}

const Localization& UnitCardScreens::texts() const
{
    return services_.texts();
}

// Builds a fresh set on each call. The functions inside read the session, the settings and the
// language when they are called, so later changes are seen without building the set again.
UnitCardServices UnitCardScreens::cardServices() const
{
    UnitCardServices card;
    auto& d = card.dependencies;
    Session& session = services_.session();
    ConfigManager& config = services_.config();
    MonitoringManager& monitoring = services_.monitoring();
    d.mainQueue = services_.mainQueue();
    d.currentUser = [&session] { return session.user(); };
    // The card's ages go on growing while the polls fail: they never claim fresher data.
    d.serverTime = [&session] { return session.serverTimeNow(); };
    d.gmtOffset = [&session] { return session.timeZoneOffset(); };
    // The card's times follow the user's daylight saving as the history's days do.
    d.dstOffset = [dst = services_.dstTimeFacade()](double unixTime) { return dst ? dst->dstOffset(unixTime) : 0.0; };
    // Read once for each set, unlike the session values: icon addresses from this set keep the
    // scale the primary screen had now, or 1.0 when there is no screen.
    const double scale = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0;
    d.iconUrl = [&session, &config, scale](const ItemImage& image) {
        return makeIconURLString(image, config.sdkUrl(), session.sessionId(), scale);
    };
    // One tick for two signals, a server time that came and one that was missed. The caller holds
    // a single token, and its end must drop both connections, so the closure owns both inner
    // tokens. They are shared pointers so that the closure can be copied.
    d.observeServerTime = [&monitoring](std::function<void()> tick) {
        auto updated = std::make_shared<ObservationToken>(monitoring.didUpdateServerTime.connect(tick));
        auto missed = std::make_shared<ObservationToken>(monitoring.didMissServerTime.connect(std::move(tick)));
        return ObservationToken([updated, missed] {
            updated->reset();
            missed->reset();
        });
    };
    d.storage = services_.dataStorage();
    d.languageCode = [&texts = services_.texts()] { return texts.languageCode(); };
    d.uses12HourClock = [] { return uses12HourClock(); };
    card.iconLoader = TileMapView::iconLoaderOver(services_.imageManager(), services_.mainQueue());
    return card;
}

UnitInfoDetailsDependencies UnitCardScreens::infoDependencies() const
{
    auto d = commonDependencies<UnitInfoDetailsDependencies>(services_);
    // Uses the same action factory, storage and main queue as the screen's own dependencies; only
    // the background queue and the languages are added.
    UnitInfoServiceDependencies info;
    info.actions = d.actions;
    info.storage = d.storage;
    info.mainQueue = d.mainQueue;
    info.background = services_.background();
    info.preferredLanguages = [&texts = services_.texts()] { return std::vector<std::string>{texts.languageCode()}; };
    // A new service for each call, from a copy of the structure above; the texts are captured by
    // reference.
    d.makeUnitInfoService = [info, &texts = services_.texts()] { return UnitInfoService::make(info, texts); };
    FeaturesService& features = services_.features();
    d.isMessagesServiceEnabled = [&features] { return features.isEnabled(FeatureServiceRepresentation::messages); };
    return d;
}

UnitInfoContainerDependencies UnitCardScreens::containerDependencies() const
{
    auto d = commonDependencies<UnitInfoContainerDependencies>(services_);
    // A borrowed pointer: the services keep the ownership.
    d.userDefaults = &services_.userDefaults();
    d.fleet = services_.liveFleet();
    return d;
}

EditUnitDependencies UnitCardScreens::renameDependencies() const
{
    auto d = commonDependencies<EditUnitDependencies>(services_);
    d.pushStorage = services_.pushStorage();
    return d;
}

ItemActionListDependencies UnitCardScreens::actionListDependencies() const
{
    return itemActionListDependencies(services_);
}

ItemIcons UnitCardScreens::itemIcons() const
{
    // Made from a whole card set so that rows and cards build their addresses the same way; the
    // rest of the set is discarded.
    const UnitCardServices card = cardServices();
    return {card.dependencies.iconUrl, card.iconLoader};
}

ItemActionListRoutes UnitCardScreens::actionListRoutes()
{
    ItemActionListRoutes routes;
    // Weak, because a sheet may keep its routes after these screens are gone; the row then does
    // nothing.
    routes.openEditUnit = [weak = weak_from_this()](const Unit& chosen) {
        if (auto screens = weak.lock())
            screens->openRename(chosen);
    };
    // Copied as they are now: a handler assigned later reaches only the routes made after it.
    // Either may be empty.
    routes.openCommands = openCommands;
    routes.openReport = openReport;
    return routes;
}

// Connects the parts before the card is shown: the router gets the card weakly, the presenter gets
// the router, and the card gets its presenter as output before it is pushed, since showing it may
// already call on it. Each call makes a new card, also for a unit that has one open. Returns null,
// with nothing logged, when there is no navigation.
std::shared_ptr<ViewController> UnitCardScreens::openUnitCard(const Unit& unit)
{
    auto navigation = navigation_ ? navigation_() : nullptr;
    if (!navigation)
        return nullptr;
    auto card = std::make_shared<UnitInfoContainerViewController>(services_.texts());
    card->defaults = &services_.userDefaults();
    auto router = std::make_shared<UnitInfoContainerRouter>(weak_from_this(), maps_, card, navigation_);
    auto presenter =
        makeUnitInfoContainerModule(card->weakAs<UnitInfoContainerViewInput>(), unit, router, containerDependencies());
    card->output = presenter;
    services_.analytics().logEvent("path_unit_details", {});
    navigation->pushViewController(card, true);
    return card;
}

// Returns the screen whether it was presented or pushed, and null without navigation. The router
// needs no word of which way was taken, because its close() asks the screen.
std::shared_ptr<ViewController> UnitCardScreens::openRename(const Unit& unit)
{
    auto navigation = navigation_ ? navigation_() : nullptr;
    if (!navigation)
        return nullptr;
    const Localization& texts = services_.texts();
    auto screen = std::make_shared<EditUnitViewController>(texts);
    auto router = std::make_shared<EditUnitRouter>(screen, navigation_);
    auto presenter = std::make_shared<EditUnitPresenter>(
        unit, std::make_shared<EditUnitInteractor>(renameDependencies(), texts), router, texts);
    presenter->view = screen->weakAs<EditUnitViewInput>();
    screen->output = presenter;
    // At a desktop's width the one field is a dialog where the rename was asked for.
    auto top = navigation->topViewController();
    // A top screen that already presents something is not given a second one; the rename is then
    // pushed, as it is on a narrow window.
    if (top && !top->presentedViewController() && isDesktopWidth(*top->view())) {
        // Both fields are set before present(), which is when the screen is shown as a dialog at
        // its anchor.
        screen->asDialog = true;
        screen->dialogAnchor = ChoiceAnchor::lastInput(*top->view());
        top->present(screen, false);
        return screen;
    }
    navigation->pushViewController(screen, true);
    return screen;
}

} // namespace fleet
