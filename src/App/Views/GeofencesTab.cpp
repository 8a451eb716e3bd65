// First: its header names a member `emit`, which the Qt headers below would define away.
#include "Maps/MapStrategy.hpp"

#include "App/Views/GeofencesTab.hpp"

#include "App/AppServices.hpp"
#include "App/Views/GeofenceEditorScreens.hpp"
#include "App/Views/ItemActionSheet.hpp"
#include "App/Views/MapsEnvironment.hpp"
#include "Commons/Views/NavigationController.hpp"
#include "Geofences/GeofenceListActions.hpp"
#include "Geofences/GeofenceRequests.hpp"
#include "Maps/MapRenderer.hpp"
#include "Maps/Views/MapsModuleConfigurator.hpp"
#include "Maps/Views/TileMapView.hpp"
#include "Monitoring/LiveFleet.hpp"
#include "Session/Session.hpp"
#include "Storage/DataStorage.hpp"
#include "Units/Views/ItemActionListModuleConfigurator.hpp"

namespace fleet {

namespace {

// The map module's screen goes under the tab's header and panel.
class GeofencesMapsContainer final : public MapsContainer {
public:
    // Keeps the map's screen with a strong reference, because the container is a local of the
    // embedding step and only carries the screen over to the tab's view. It stays null when no
    // screen is handed in.
    void addMapsView(std::shared_ptr<ViewController> controller) override { map = std::move(controller); }
    void addDetailsView(QWidget*) override {}
    std::shared_ptr<ViewController> map;
};

// The tab's camera moves, on its map module.
class GeofencesMapOnModule final : public GeofencesMap {
public:
    // The module is held weakly, so a camera call made after the module is gone does nothing.
    explicit GeofencesMapOnModule(std::weak_ptr<MapsModuleInput> module) : module_(std::move(module)) {}
    void fitCamera(const Boundary& boundary, double padding) override
    {
        if (auto module = module_.lock())
            module->fitCamera(boundary, padding);
    }
    void showDefaultLocation() override
    {
        if (auto module = module_.lock())
            module->withStrategy([](MapStrategy& map) { map.showDefaultLocation(); });
    }
    // Where the map looks now, for a geofence made there.
    std::optional<CameraPosition> camera() const
    {
        // The lambda below writes into this local by reference, so the result depends on
        // withStrategy running it before returning. It stays empty when the module is gone or the
        // lambda is not run.
        std::optional<CameraPosition> position;
        if (auto module = module_.lock())
            module->withStrategy([&](MapStrategy& map) {
                position = CameraPosition{map.cameraTarget(), map.currentZoom(), 0};
            });
        return position;
    }

private:
    std::weak_ptr<MapsModuleInput> module_;
};

// What the main tabs keep of the tab: its presenter, the camera it drives, and the fleet it
// frames its map on until the account's geofences are known.
class GeofencesTabModule final : public TabModuleInput {
public:
    // A strong reference: the closures built in makeGeofencesTab hold the presenter weakly and do
    // nothing once its owners have let it go.
    std::shared_ptr<GeofenceListPresenter> presenter;
    // Null until embedMap has run, so the editor routes check it before asking for a camera.
    std::shared_ptr<GeofencesMapOnModule> map;
    FleetSubscription fleet;
};

// Where the tab's map opens: around the stored geofences of the account's resources, else
// around the monitored units that have a position.
std::optional<Boundary> openingFrame(const DataStorage& storage, const FleetSnapshot& fleet)
{
    // Stored geofences win outright: when they give a box, unit positions are not mixed into it.
    if (auto box = boxAround(storage.getGeofencesSync()))
        return box;
    std::vector<Coordinate> places;
    // Units without a position are left out: of three units with one unplaced, the box is made
    // around two places.
    for (const auto& unit : fleet.units())
        if (unit->position)
            places.push_back({unit->position->latitude, unit->position->longitude});
    return boxAround(places);
}

} // namespace

// Works in stages: the routes and list dependencies are filled in, the controller and presenter
// are built from them and linked, and embedMap is set to add the map later. The closures keep a
// pointer to `services` and a reference to `maps` long after this call returns, so both must
// outlive the screen.
GeofencesTabScreen makeGeofencesTab(AppServices& services, MapsEnvironment& maps,
                                    std::function<std::shared_ptr<NavigationController>()> navigation,
                                    GeofenceRuleWizards rules)
{
    auto* app = &services;
    GeofencesListsAssembly assembly;
    assembly.lists.storage = services.dataStorage();
    assembly.lists.requests = services.geofenceRequests();
    assembly.lists.visibility = services.geofenceVisibility();
    assembly.lists.sessionUser = [app] { return app->session().user(); };
    assembly.lists.texts = &services.texts();
    // The address is put together on each call, so it carries the session id of that moment and
    // not the one from when the tab was built.
    assembly.imageAddress = [app](const Geofence& geofence) {
        return geofence.imageURLString(app->config().sdkUrl(), app->session().sessionId());
    };
    auto loader = TileMapView::iconLoaderOver(services.imageManager(), services.mainQueue());
    assembly.iconLoader = [loader](const std::string& url, std::function<void(QImage)> done) {
        loader(url, std::move(done));
    };
    assembly.analytics = services.sharedAnalytics();
    // One sheet at a time, over the screen on top, as every list of the app opens it.
    assembly.routes.openItemActions = [app, navigation](ItemActionListEntity item,
                                                        std::weak_ptr<GeofencesListModuleInput> list,
                                                        std::weak_ptr<GeofencesGroupsListModuleInput> groups) {
        // Both an unset `navigation` and one that gives no stack end in a null top screen, and
        // then no sheet opens.
        auto stack = navigation ? navigation() : nullptr;
        auto top = stack ? stack->topViewController() : nullptr;
        // A request made while the top screen already presents something is dropped, not queued.
        if (!top || top->presentedViewController())
            return;
        ItemActionListCallers callers;
        callers.geofencesList = std::move(list);
        callers.geofencesGroupsList = std::move(groups);
        auto sheet = assembleItemActionList(std::move(item), itemActionListDependencies(*app), app->texts(), {},
                                            std::move(callers));
        top->present(std::move(sheet), false);
    };

    // The geofence editor over the tab; a saved geofence comes back to the tab's lists. A new one
    // starts where the tab's map looks.
    auto tabPresenter = std::make_shared<std::weak_ptr<GeofenceListPresenter>>();
    // These two boxes are empty while the routes are written, because the presenter and the handle
    // are built later, from those same routes. The closures share the boxes and see the content
    // once it is set. The content is weak, so the presenter, which holds a copy of the routes, is
    // not kept alive by them.
    auto tabHandle = std::make_shared<std::weak_ptr<GeofencesTabModule>>();
    // A rule opener left unset in `rules` leaves its route unset too.
    assembly.routes.createGeofenceNotification = rules.forGeofence;
    assembly.routes.createGroupNotification = rules.forGroup;
    assembly.routes.openGeofenceEditor = [app, &maps, navigation, tabPresenter, tabHandle,
                                          rules](const std::optional<Geofence>& geofence,
                                                 GeofencesRoutes::EditorMode mode) {
        GeofenceEditorRequest request;
        // Any mode other than create and edit opens as a copy, so a value added to EditorMode
        // needs its own branch here.
        request.mode = mode == GeofencesRoutes::EditorMode::create ? AddGeofenceMode::create
                       : mode == GeofencesRoutes::EditorMode::edit ? AddGeofenceMode::edit
                                                                   : AddGeofenceMode::copy;
        request.geofence = geofence;
        // The camera is read only for a request without a geofence, and only once the map has been
        // embedded; before that the request goes out without one.
        if (auto handle = tabHandle->lock(); handle && handle->map && !geofence)
            request.camera = handle->map->camera();
        request.saved = [tabPresenter](const Geofence& saved) {
            if (auto presenter = tabPresenter->lock())
                presenter->didSaveGeofence(saved);
        };
        // Copied and not moved, since the route can be called again and needs its rules each time.
        request.rules = rules;
        openGeofenceEditor(*app, maps, navigation ? navigation() : nullptr, std::move(request));
    };

    // The description pages of the lists, to read first; the list saves a changed text.
    auto openDescription = [app, navigation](GeofenceEditableDescriptionSubject subject,
                                             GeofencesRoutes::DescriptionSave saved) {
        GeofenceDescriptionRequest request;
        request.subject = std::move(subject);
        // Passes on only the model's value, which is what the list's save takes. `finished` goes
        // along with it, so the list's result can reach the waiting page.
        request.saved = [saved = std::move(saved)](const NameValueViewModel& model,
                                                   GeofenceEditableDescriptionModuleOutput::Finished finished) {
            saved(model.value, std::move(finished));
        };
        openGeofenceDescription(*app, navigation ? navigation() : nullptr, std::move(request));
    };
    assembly.routes.openGeofenceDescription = [app, openDescription](const Geofence& geofence,
                                                                     GeofencesRoutes::DescriptionSave saved) {
        // Fills only the geofence argument; the group route fills only the other one.
        openDescription(descriptionSubject(app->texts(), geofence, std::nullopt), std::move(saved));
    };
    assembly.routes.openGroupDescription = [app, openDescription](const GeofenceGroup& group,
                                                                  GeofencesRoutes::DescriptionSave saved) {
        openDescription(descriptionSubject(app->texts(), std::nullopt, group), std::move(saved));
    };

    // The group editor over the tab; a saved group comes back to the tab's lists.
    assembly.routes.openGroupEditor = [app, &maps, navigation, tabPresenter, tabHandle,
                                       rules](const std::optional<GeofenceGroup>& group,
                                              const std::optional<Boundary>& boundary) {
        GeofenceGroupEditorRequest request;
        request.group = group;
        request.boundary = boundary;
        // A given box takes precedence: the camera is read only for a group that comes without
        // one.
        if (auto handle = tabHandle->lock(); handle && handle->map && !boundary)
            request.camera = handle->map->camera();
        request.rules = rules;
        request.saved = [tabPresenter](const GeofenceGroup& saved) {
            if (auto presenter = tabPresenter->lock())
                presenter->didSaveGroup(saved);
        };
        openGeofenceGroupEditor(*app, maps, navigation ? navigation() : nullptr, std::move(request));
    };

    GeofenceListDependencies tab;
    tab.visibility = services.geofenceVisibility();
    tab.sessionUser = assembly.lists.sessionUser;
    // When the storage is gone, the answer is the same as for a resource with no result.
    tab.resource = [storage = std::weak_ptr<DataStorage>(services.dataStorage())](std::int64_t id) {
        auto current = storage.lock();
        return current ? current->getResourceSync(id) : std::nullopt;
    };
    tab.texts = &services.texts();
    // Storage and fleet are both required here: if either is gone there is no frame, even when the
    // other alone could have given one.
    tab.openingFrame = [storage = std::weak_ptr<DataStorage>(services.dataStorage()),
                        fleet = std::weak_ptr<LiveFleet>(services.liveFleet())]() -> std::optional<Boundary> {
        auto stored = storage.lock();
        auto live = fleet.lock();
        if (!stored || !live)
            return std::nullopt;
        // Dereferencing the snapshot in place is enough, because it lasts until this statement
        // ends and openingFrame returns its box by value.
        return openingFrame(*stored, *live->snapshot());
    };

    // Copied before `assembly` is moved into the controller: the presenter needs the same routes,
    // and they could be empty after the move.
    const GeofencesRoutes routes = assembly.routes;
    auto controller =
        std::make_shared<GeofenceListViewController>(services.texts(), std::move(assembly), &services.userDefaults());
    auto presenter =
        std::make_shared<GeofenceListPresenter>(std::move(tab), controller->weakAs<GeofenceListRouterInput>(), routes);
    // The controller and the presenter refer to each other, so these links can be set only when
    // both exist.
    controller->output = presenter;
    presenter->view = controller->weakAs<GeofenceListViewInput>();

    auto handle = std::make_shared<GeofencesTabModule>();
    handle->presenter = presenter;
    *tabPresenter = presenter;
    *tabHandle = handle;
    // The map comes with the tab's view, when the tab is first shown.
    controller->embedMap = [&maps, app, weakPresenter = std::weak_ptr<GeofenceListPresenter>(presenter),
                            weakHandle = std::weak_ptr<GeofencesTabModule>(handle)](GeofenceListViewController& view) {
        // The closure is stored in the controller and holds both objects weakly, so it does not
        // prolong their lives. If either is gone, no map is embedded.
        auto presenter = weakPresenter.lock();
        auto handle = weakHandle.lock();
        if (!presenter || !handle)
            return;
        GeofencesMapsContainer container;
        // The screen arrives in `container` and the module is returned separately. The screen has
        // to be passed to `view` before this closure ends and the container goes with it.
        auto module = MapsModuleConfigurator::embed(maps.factory(), MapsHost::geofenceList, container, presenter);
        // The handle and the presenter share one camera object: the presenter moves the map
        // through it and the editor routes read the current place from it. It is set before the
        // opening frame is asked for.
        handle->map = std::make_shared<GeofencesMapOnModule>(module);
        presenter->map = handle->map;
        if (container.map)
            view.addMapViewController(container.map, module);
        // Framed on what is stored now, and again while the fleet it may frame on loads.
        presenter->frameOpeningMap();
        // Stored in the handle, next to the presenter it serves; the callback itself holds the
        // presenter weakly.
        handle->fleet = app->liveFleet()->subscribe(
            [weakPresenter](const std::shared_ptr<const FleetSnapshot>&, const FleetChange& change) {
                // Changes that neither touch the loading state nor add units are ignored, so units
                // that merely move do not pull the camera back. Two added units frame the map
                // again even when `loadChanged` is false.
                if (!change.loadChanged && change.addedUnits.empty())
                    return;
                if (auto shown = weakPresenter.lock())
                    shown->frameOpeningMap();
            });
    };
    // The caller receives the strong references. Once they are dropped, the weak boxes inside the
    // routes no longer keep the tab working.
    return GeofencesTabScreen{controller, handle, presenter};
}

} // namespace fleet
