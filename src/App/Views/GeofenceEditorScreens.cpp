// First: its header names a member `emit`, which the Qt headers below would define away.
#include "Maps/MapStrategy.hpp"

#include "App/Views/GeofenceEditorScreens.hpp"

#include "App/AppServices.hpp"
#include "App/Views/MainTabViewController.hpp"
#include "App/Views/MapsEnvironment.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/NavigationController.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Geofences/AddGeofenceInteractor.hpp"
#include "Geofences/AddGeofencePresenter.hpp"
#include "Geofences/AddGeofencesGroupPresenter.hpp"
#include "Geofences/GeofenceSettingsPresenter.hpp"
#include "Geofences/Views/AddGeofenceViewController.hpp"
#include "Geofences/Views/GeofenceDescriptionViewController.hpp"
#include "Geofences/Views/GeofenceEditorPanels.hpp"
#include "Maps/MapsModule.hpp"
#include "Maps/Views/GeofenceCircleView.hpp"
#include "Maps/Views/MapsModuleConfigurator.hpp"
#include "Maps/Views/TileMapView.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtText.hpp"
#include "Session/Session.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/RlmGeofenceGroup.hpp"
#include "Units/ItemActionList/ItemActionListInteractor.hpp"

#include <QTextDocumentFragment>

namespace fleet {

namespace {

// The ring's box, in logical pixels; its radius is measured across half of it.
constexpr double ringSide = 189;

// Catches the map's controller while the module is being embedded, so that pushEditor() can pass
// it on to EditorMap::attach(). The editor has no place for a details view, so that one is
// dropped.
class EditorMapsContainer final : public MapsContainer {
public:
    void addMapsView(std::shared_ptr<ViewController> controller) override { map = std::move(controller); }
    void addDetailsView(QWidget*) override {}
    std::shared_ptr<ViewController> map;
};

// The editor's map: the map module of the editor host, the ring over its middle, and the zoom
// turned about the ring's centre.
class EditorMap final : public GeofenceEditorMap, public MapsModuleOutput {
public:
    explicit EditorMap(QString ringName) : ringName_(std::move(ringName)) {}

    // Asking the controller for its view loads it, which the ring needs as its parent. Until this
    // has run, the other methods find no ring, map or module and do nothing or return an empty
    // answer. The controller is held strongly, the module weakly.
    void attach(std::shared_ptr<ViewController> controller, std::shared_ptr<MapsModuleInput> module)
    {
        controller_ = std::move(controller);
        module_ = std::move(module);
        QWidget* root = controller_->view();
        ring_ = new GeofenceCircleView(root);
        // Drags and wheel turns over the ring go through to the map beneath it.
        ring_->setAttribute(Qt::WA_TransparentForMouseEvents);
        ring_->setAccessibleName(ringName_);
        ring_->hide();
        ring_->resize(qRound(ringSide), qRound(ringSide));
        // A resize moves the map's focus, so the ring has to be placed again.
        onResize(*root, [this] { place(); });
        applyToMap();
    }

    std::shared_ptr<ViewController> controller() override { return controller_; }

    // The padding goes to the map first, because it shifts the camera's focus and place() then
    // reads that focus; the other way round the ring would stay at the old spot. The margins are
    // kept even without a module, since place() and fitCamera() work from them.
    void setCoveredMargins(const QMargins& covered) override
    {
        covered_ = covered;
        if (auto module = module_.lock())
            module->setMapPadding(MapPadding{static_cast<double>(covered.top()), static_cast<double>(covered.left()),
                                             static_cast<double>(covered.bottom()),
                                             static_cast<double>(covered.right())});
        place();
    }
    void setRingVisible(bool visible) override
    {
        if (ring_)
            ring_->setVisible(visible);
    }
    // Qt counts a widget as visible when its parents are shown too, so this is false while the
    // editor's screen is hidden, even after setRingVisible(true).
    bool isRingVisible() const override { return ring_ && ring_->isVisible(); }
    void setRingColor(std::uint32_t color) override
    {
        if (ring_)
            ring_->configure(color);
    }

    // Gives the ring as two coordinates, its centre and a point on its edge, from which a radius
    // can be measured. With the focus at (400, 300) the edge is taken at (494.5, 300). The answer
    // is empty without a map or a ring, or when either point has no coordinate.
    std::optional<GeofenceRingPlace> ringPlace() const override
    {
        TileMapView* map = mapView();
        if (!map || !ring_)
            return std::nullopt;
        // The places under the ring's centre, the camera's focus (the ring is drawn there to
        // the nearest pixel), and under its right edge at the centre's height, in the map's
        // logical pixels: the camera's exact projection, whatever the screen's pixel density.
        const Point focus = map->mapCamera().focus();
        const QPointF centre(focus.x, focus.y);
        const auto middle = map->coordinate(centre);
        const auto edge = map->coordinate(centre + QPointF(ringSide / 2, 0));
        if (!middle || !edge)
            return std::nullopt;
        return GeofenceRingPlace{*middle, *edge};
    }

    void fitCamera(const Boundary& boundary) override
    {
        // The box within the ring: the camera keeps as much room on every side of it as the
        // ring leaves in the narrower direction of the free part of the map.
        if (!controller_ || !controller_->isViewLoaded())
            return;
        const QRect free = controller_->view()->rect().marginsRemoved(covered_);
        // A free part of 800 × 500 gives (500 − 189) / 2 = 155.5 on every side, which leaves a
        // height of exactly 189 for the boundary. Where the free part is smaller than the ring the
        // result would be negative, so it stops at 0.
        const double padding = std::max(0.0, (std::min(free.width(), free.height()) - ringSide) / 2);
        if (auto module = module_.lock()) {
            // The map must have the current margins before it fits, or the boundary would be
            // centred in the whole view instead of the free part.
            setCoveredMargins(covered_);
            module->fitCamera(boundary, padding);
        }
        place();
    }

    // Takes the caller's padding instead of working it out from the ring, so it doesn't need the
    // view's size and doesn't check that the view is loaded.
    void fitCamera(const Boundary& boundary, double padding) override
    {
        if (auto module = module_.lock()) {
            setCoveredMargins(covered_);
            module->fitCamera(boundary, padding);
        }
    }
    void showDefaultLocation() override
    {
        if (auto module = module_.lock())
            module->withStrategy([](MapStrategy& map) { map.showDefaultLocation(); });
    }

    // Null until there is a map view.
    QWidget* keyTarget() const override { return mapView(); }

    // MapsModuleOutput: a new map view takes the editor's zoom rule again.
    void didCreateMap(MapType) override { applyToMap(); }

private:
    // Looked up afresh at each use because the module can replace its map view. Null without a
    // controller or when the controller is of another type, so callers have to check.
    TileMapView* mapView() const
    {
        auto* maps = dynamic_cast<MapsViewController*>(controller_.get());
        return maps ? maps->mapView() : nullptr;
    }
    // Runs from attach() and again for each new map view. If a map is announced before attach()
    // has set the controller, mapView() is null and place() returns early; attach() then applies
    // the rule itself. The ring is raised because a newly added map view could lie over it.
    void applyToMap()
    {
        if (TileMapView* map = mapView()) {
            map->setZoomsAboutFocus(true);
            if (ring_)
                ring_->raise();
        }
        place();
    }
    // The ring in the middle of the part the header and the panel leave free, which is where the
    // camera's padding puts the map's focus.
    void place()
    {
        if (!ring_ || !controller_ || !controller_->isViewLoaded())
            return;
        QWidget* root = controller_->view();
        const QRect free = root->rect().marginsRemoved(covered_);
        TileMapView* map = mapView();
        // The fallback while there is no map view: the middle of the free part, worked out from
        // the margins alone.
        QPointF centre = QRectF(free).center();
        if (map) {
            const Point focus = map->mapCamera().focus();
            // The focus is in the map view's own coordinates while the ring is a child of the
            // root, so the point has to be translated between the two.
            centre = map->mapTo(root, QPointF(focus.x, focus.y));
        }
        // Moves by the top left corner: a centre of (400, 300) gives 305.5 and 205.5, rounded to
        // (306, 206). ringPlace() measures from the unrounded focus, so this rounding doesn't
        // reach the saved geofence.
        ring_->move(qRound(centre.x() - ringSide / 2), qRound(centre.y() - ringSide / 2));
        ring_->raise();
    }

    std::shared_ptr<ViewController> controller_;
    std::weak_ptr<MapsModuleInput> module_;
    QString ringName_;
    // The root widget owns the ring. The pointer turns null when the root is deleted, which is why
    // each use checks it.
    QPointer<GeofenceCircleView> ring_;
    QMargins covered_;
};

// The stack's part in the editor's routes.
std::function<void()> popper(const std::weak_ptr<NavigationController>& navigation,
                             const std::weak_ptr<ViewController>& screen)
{
    // Pops just when the given screen is still on top, so a second or late call can't remove some
    // other screen. Both pointers are weak because the closure is stored by the screen it closes,
    // which would otherwise keep itself alive.
    return [navigation, screen] {
        auto stack = navigation.lock();
        auto shown = screen.lock();
        if (stack && shown && stack->topViewController() == shown)
            stack->popViewController(true);
    };
}

// Back to the main tabs, past the rule editor and the editor under it.
std::function<void()> popperToMainTabs(const std::weak_ptr<NavigationController>& navigation)
{
    return [navigation] {
        auto stack = navigation.lock();
        if (!stack)
            return;
        // Works on a copy of the stack and sets it back in one go, so however many screens lie
        // above the tabs, they leave in a single animated change.
        auto screens = stack->viewControllers();
        const auto tabs = std::find_if(screens.begin(), screens.end(), [](const auto& screen) {
            return std::dynamic_pointer_cast<MainTabViewController>(screen) != nullptr;
        });
        // Nothing to do when the tabs are not on the stack or are already its top screen.
        if (tabs == screens.end() || tabs + 1 == screens.end())
            return;
        screens.erase(tabs + 1, screens.end());
        stack->setViewControllers(std::move(screens), true);
    };
}

// The editor's way to the rule editor for what it draws, when the app has one.
std::function<std::weak_ptr<GeofenceNotificationWizard>(std::int64_t, std::weak_ptr<GeofenceNotificationWizardOutput>)>
ruleWizardOpener(const GeofenceRuleWizards& rules, bool isGroup)
{
    // An empty function means there is no rule editor. Both editors test for it to decide whether
    // the settings panel offers its rule row.
    if (!rules.forDrawn)
        return {};
    // Copies the opener, so the route still works after the request it came from is gone.
    return [open = rules.forDrawn, isGroup](std::int64_t resourceId,
                                            std::weak_ptr<GeofenceNotificationWizardOutput> editor) {
        return open(isGroup, resourceId, std::move(editor));
    };
}

// The settings panel over the store: the groups of one resource, read off the main queue; the
// rule row while the editor can open the rule editor.
GeofenceSettingsDependencies settingsPanelDependencies(AppServices& services, bool offersNotifications)
{
    // The closures below keep this address and the panel keeps a pointer to the texts, so the
    // services must outlive every panel made here. The storage is held weakly instead and looked
    // up at each call.
    auto* app = &services;
    const Localization& texts = services.texts();
    GeofenceSettingsDependencies panel;
    panel.texts = &texts;
    // Asked at each call, so it follows the signed-in user; empty when nobody is signed in.
    panel.accountResource = [app]() -> std::optional<std::int64_t> {
        auto user = app->session().user();
        return user ? std::optional<std::int64_t>(user->bact) : std::nullopt;
    };
    // Without a user or a storage the answer is no, so a missing session counts as a missing
    // right.
    panel.accountGrants = [app, storage = std::weak_ptr<DataStorage>(services.dataStorage())](std::uint64_t right) {
        auto user = app->session().user();
        auto current = storage.lock();
        return user && current && grants(current->getResourceSync(user->bact), right);
    };
    // Reads the store's groups, keeps those of the given resource and hands them to `done` on the
    // main queue. If the storage is already gone, `done` is not called.
    panel.loadGroups = [storage = std::weak_ptr<DataStorage>(services.dataStorage()), main = services.mainQueue()](
                           std::int64_t resourceId, std::function<void(std::vector<GeofenceGroup>)> done) {
        auto current = storage.lock();
        if (!current)
            return;
        current->read<std::vector<GeofenceGroup>>(
            [resourceId](const Store& store) {
                std::vector<GeofenceGroup> groups;
                for (const auto& object : store.objects(RlmGeofenceGroup::className)) {
                    // Turned into a plain group inside the read, so what leaves it no longer
                    // depends on the open store.
                    GeofenceGroup group = RlmGeofenceGroup::toGroup(object.props);
                    if (group.resourceId == resourceId)
                        groups.push_back(std::move(group));
                }
                return groups;
            },
            [main, done = std::move(done)](std::vector<GeofenceGroup> groups) {
                // The panel's code belongs on the main queue, so the result is posted there.
                // `mutable` lets the closure move its list into `done`; without it the list would
                // be copied.
                main->async([done, groups = std::move(groups)]() mutable { done(std::move(groups)); });
            });
    };
    // Follows the same path as the groups, except that the storage does the filtering by resource.
    panel.loadGeofences = [storage = std::weak_ptr<DataStorage>(services.dataStorage()), main = services.mainQueue()](
                              std::int64_t resourceId, std::function<void(std::vector<Geofence>)> done) {
        if (auto current = storage.lock())
            current->getGeofences(
                resourceId, std::nullopt, [main, done = std::move(done)](std::vector<Geofence> found) {
                    main->async([done, found = std::move(found)]() mutable { done(std::move(found)); });
                });
    };
    panel.htmlToText = geofenceDescriptionText;
    panel.offersNotifications = offersNotifications;
    return panel;
}

} // namespace

// A geofence wins over a group when both are given. A missing description becomes an empty text,
// so the page shows its placeholder text key's wording rather than failing on an absent value.
// Both objects are passed along as they came.
GeofenceEditableDescriptionSubject descriptionSubject(const Localization& texts,
                                                      const std::optional<Geofence>& geofence,
                                                      const std::optional<GeofenceGroup>& group)
{
    GeofenceEditableDescriptionSubject subject;
    subject.model.title = texts.text("GEOFENCE_DESCRIPTION");
    subject.model.placeholder = texts.text("WRITE_A_DESCRIPTION_HERE");
    if (geofence)
        subject.model.value = geofence->description.value_or("");
    else if (group)
        subject.model.value = group->description.value_or("");
    subject.geofence = geofence;
    subject.group = group;
    return subject;
}

// Builds the page, its presenter and an output that carries the caller's save callback, links them
// and pushes the page. Returns null, with nothing built, when there is no stack.
std::shared_ptr<ViewController> openGeofenceDescription(AppServices& services,
                                                        const std::shared_ptr<NavigationController>& navigation,
                                                        GeofenceDescriptionRequest request)
{
    if (!navigation)
        return nullptr;
    auto screen = std::make_shared<GeofenceEditableDescriptionViewController>(services.texts());
    std::weak_ptr<NavigationController> stack = navigation;
    auto presenter = std::make_shared<GeofenceEditableDescriptionPresenter>(
        std::move(request.subject), [](const std::string& html) { return htmlToString(html).value_or(""); },
        popper(stack, screen));
    struct Output final : GeofenceEditableDescriptionModuleOutput {
        GeofenceDescriptionRequest request;
        // The callback receives `finished` and has to call it itself, which lets it wait for a
        // reply first. Without a callback the save ends at once with an empty result.
        void saveDescription(const NameValueViewModel& model, const std::optional<Geofence>&,
                             const std::optional<GeofenceGroup>&, Finished finished) override
        {
            if (request.saved)
                request.saved(model, std::move(finished));
            else
                finished(std::nullopt);
        }
    };
    auto output = std::make_shared<Output>();
    // The subject was already moved into the presenter above; what the output still uses of the
    // request is its callback.
    output->request = std::move(request);
    presenter->moduleOutput = output;
    presenter->view = screen->weakAs<GeofenceEditableDescriptionViewInput>();
    screen->output = presenter;
    // Ties the output, and with it the caller's callback, to the life of the page.
    screen->held.push_back(output);
    navigation->pushViewController(screen, true);
    return screen;
}

std::string geofenceDescriptionText(const std::string& html)
{
    // The fragment is parsed, never laid out, so no image or style sheet it names is fetched;
    // an image's place holder character goes.
    QString text = QTextDocumentFragment::fromHtml(QString::fromStdString(html)).toPlainText();
    text.remove(QChar::ObjectReplacementCharacter);
    return text.toStdString();
}

namespace {

// An editor's description row opens the page ready to type; its save goes back to the row, and
// the editor's own save sends it.
std::function<void(const NameValueViewModel&, std::function<void(NameValueViewModel)>)>
editorDescription(AppServices& services, std::weak_ptr<NavigationController> stack)
{
    return [app = &services, stack](const NameValueViewModel& model, std::function<void(NameValueViewModel)> changed) {
        GeofenceDescriptionRequest description;
        // Just the text model is passed, with no geofence or group: one being drawn may not exist
        // yet, and the text goes back to the row.
        description.subject.model = model;
        description.subject.openEditable = true;
        description.saved = [changed = std::move(changed)](const NameValueViewModel& saved,
                                                           GeofenceEditableDescriptionModuleOutput::Finished finished) {
            // The row gets the new text before the page hears that the save is over. Nothing is
            // sent here, so the result can be reported straight away.
            changed(saved);
            finished(std::nullopt);
        };
        // If the stack has gone, the locked pointer is null and no page is opened.
        openGeofenceDescription(*app, stack.lock(), std::move(description));
    };
}

// The editor's choice icons and its map module on the host (controls on, the geofence layer always
// drawn, no long press), then the screen on the stack. The module lives with its view controller;
// the screen keeps the map side.
void pushEditor(AppServices& services, MapsEnvironment& maps, NavigationController& navigation,
                const std::shared_ptr<AddGeofenceViewController>& screen, const std::shared_ptr<EditorMap>& map,
                MapsHost host, std::optional<CameraPosition> camera)
{
    auto loader = TileMapView::iconLoaderOver(services.imageManager(), services.mainQueue());
    screen->choiceIcons = [app = &services, loader](const Geofence& geofence, std::function<void(QImage)> done) {
        // The address is built for each picture with the session id of that moment. Without an
        // address there is nothing to load and `done` is not called.
        if (auto address = geofence.imageURLString(app->config().sdkUrl(), app->session().sessionId()))
            loader(*address, std::move(done));
    };
    EditorMapsContainer container;
    // The editor map goes in as the module's output, so it hears of each new map view. The
    // container is needed just for this call: it collects the controller that attach() takes next.
    auto module = MapsModuleConfigurator::embed(maps.factory(), host, container, map, camera);
    if (container.map)
        map->attach(container.map, module);
    // Pushed last, because showing the screen may already use the icons and the map.
    navigation.pushViewController(screen, true);
}

} // namespace

// Links the parts of the single geofence editor: the settings panel, the save service, the map
// with its ring, the screen and the presenter between them. The services and the maps must outlive
// the screen. Returns null without a stack, before anything is made.
std::shared_ptr<ViewController> openGeofenceEditor(AppServices& services, MapsEnvironment& maps,
                                                   const std::shared_ptr<NavigationController>& navigation,
                                                   GeofenceEditorRequest request)
{
    if (!navigation)
        return nullptr;
    const Localization& texts = services.texts();
    std::weak_ptr<NavigationController> stack = navigation;

    AddGeofenceRoutes routes;
    // Set before the panel is described, because the panel shows its rule row according to whether
    // this route exists.
    routes.openNotificationWizard = ruleWizardOpener(request.rules, false);
    GeofenceSettingsDependencies panel =
        settingsPanelDependencies(services, static_cast<bool>(routes.openNotificationWizard));

    const auto content = GeofencesListContent::geofences;
    auto settingsPresenter =
        std::make_shared<GeofenceSettingsPresenter>(std::move(panel), content, request.geofence, std::nullopt);
    auto settingsScreen = std::make_shared<GeofenceSettingsViewController>(texts);
    settingsScreen->output = settingsPresenter;
    // The presenter reaches the screen through weakAs() while the screen holds the presenter as
    // its output, so the pair don't keep each other alive.
    settingsPresenter->view = settingsScreen->weakAs<GeofenceSettingsViewInput>();

    // The save service of this editor alone.
    auto interactor = services.makeAddGeofenceInteractor();
    AddGeofenceEditorDependencies editorDependencies;
    editorDependencies.texts = &texts;
    // This closure and the next hold the save service, so it outlasts this function.
    editorDependencies.createGeofence = [interactor](NewZone zone, std::vector<GeofenceGroup> groups) {
        interactor->createGeofence(std::move(zone), std::move(groups));
    };
    editorDependencies.updateGeofence = [interactor](ZoneChange change, std::vector<GeofenceGroup> addTo,
                                                     std::vector<GeofenceGroup> removeFrom) {
        interactor->updateGeofence(std::move(change), std::move(addTo), std::move(removeFrom));
    };
    editorDependencies.logEvent = [analytics = services.sharedAnalytics()](const std::string& event) {
        // Analytics may be absent; the event is then dropped.
        if (analytics)
            analytics->logEvent(event, {});
    };

    auto map = std::make_shared<EditorMap>(text(texts, "A11Y_GEOFENCE_RING"));
    auto screen = std::make_shared<AddGeofenceViewController>(texts, map, settingsScreen, &services.userDefaults());
    // The close route is given this weak pointer, since it ends up in the presenter that the
    // screen itself refers to.
    std::weak_ptr<ViewController> shown = screen;

    routes.close = popper(stack, shown);
    routes.popToMainTabs = popperToMainTabs(stack);
    routes.openVisibility = [stack, &texts](const VisibilityViewModel& model,
                                            std::function<void(VisibilityViewModel)> changed) {
        auto current = stack.lock();
        if (!current)
            return;
        auto range = std::make_shared<GeofenceEditVisibleViewController>(texts, model, std::move(changed));
        // Set after construction because the route needs a pointer to the very page it closes. It
        // pops that page alone and leaves the editor beneath it.
        range->close = popper(stack, range);
        current->pushViewController(range, true);
    };
    routes.openDescription = editorDescription(services, stack);

    // Dependencies and routes are moved in here, so every route has to be filled in before this
    // line.
    auto presenter = std::make_shared<AddGeofencePresenter>(std::move(editorDependencies), std::move(routes),
                                                            request.mode, request.geofence);
    // The links run both ways: the save service reports to the presenter, the panel's presenter
    // sends its changes there too, and the presenter drives the screen and the panel. All are set
    // before the screen is pushed, so the first events find their receivers.
    interactor->setOutput(presenter);
    presenter->view = screen->weakAs<AddGeofenceViewInput>();
    presenter->settings = settingsPresenter;
    settingsPresenter->moduleOutput = presenter;
    screen->output = presenter;
    if (request.saved) {
        // Turns the caller's callback into the output the presenter expects. It is made just when
        // there is a callback, so the call inside needs no check of its own.
        struct Saved final : AddGeofenceModuleOutput {
            std::function<void(const Geofence&)> saved;
            void addGeofenceDidFinish(const Geofence& geofence) override { saved(geofence); }
        };
        auto opener = std::make_shared<Saved>();
        opener->saved = std::move(request.saved);
        presenter->moduleOutput = opener;
        screen->held.push_back(opener);
    }
    pushEditor(services, maps, *navigation, screen, map, MapsHost::geofenceEditor, request.camera);
    return screen;
}

// The same arrangement as the single geofence editor, with the group presenter and the group's
// save side. There is no visibility route here, and the panel is given the group in place of a
// geofence.
std::shared_ptr<ViewController> openGeofenceGroupEditor(AppServices& services, MapsEnvironment& maps,
                                                        const std::shared_ptr<NavigationController>& navigation,
                                                        GeofenceGroupEditorRequest request)
{
    if (!navigation)
        return nullptr;
    auto* app = &services;
    const Localization& texts = services.texts();
    std::weak_ptr<NavigationController> stack = navigation;

    AddGeofencesGroupRoutes routes;
    routes.openNotificationWizard = ruleWizardOpener(request.rules, true);
    auto settingsPresenter = std::make_shared<GeofenceSettingsPresenter>(
        settingsPanelDependencies(services, static_cast<bool>(routes.openNotificationWizard)),
        GeofencesListContent::geofencesGroups, std::nullopt, request.group);
    auto settingsScreen = std::make_shared<GeofenceSettingsViewController>(texts);
    settingsScreen->output = settingsPresenter;
    settingsPresenter->view = settingsScreen->weakAs<GeofenceSettingsViewInput>();

    // A new group through the save side of the group editor; a change through the group update,
    // whose reply the same save side stores and reports.
    AddGeofencesGroupDependencies saving;
    saving.requests = services.geofenceRequests();
    saving.storage = services.dataStorage();
    // The user is read when the save side asks, not when the editor opens.
    saving.sessionUser = [app] { return app->session().user(); };
    auto interactor = AddGeofencesGroupInteractor::make(std::move(saving));
    AddGeofencesGroupEditorDependencies editorDependencies;
    editorDependencies.texts = &texts;
    editorDependencies.createGroup = [interactor](const std::string& name,
                                                  const std::optional<std::string>& description,
                                                  const std::optional<std::vector<std::int64_t>>& ids) {
        interactor->createGroup(name, description, ids);
    };
    // Holds the save side weakly, so a reply that arrives after the editor has gone is dropped.
    // The closure for new groups above holds it strongly and keeps it alive while the editor is in
    // use.
    editorDependencies.updateGroup =
        [requests = services.geofenceRequests(), weak = std::weak_ptr<AddGeofencesGroupInteractor>(interactor)](
            const GeofenceGroup& group, const std::string& name, const std::optional<std::string>& description,
            const std::optional<std::vector<std::int64_t>>& ids) {
            requests
                ->updateZonesGroup(group, name, description, ids,
                                   [weak](const GeofenceGroupResult& reply) {
                                       // Passing the reply on lets a changed group take the same
                                       // way to the store and to the presenter as a new one.
                                       if (auto current = weak.lock())
                                           current->handleGroupReply(reply);
                                   })
                ->execute();
        };

    auto map = std::make_shared<EditorMap>(text(texts, "A11Y_GEOFENCE_RING"));
    auto screen = std::make_shared<AddGeofenceViewController>(texts, map, settingsScreen, &services.userDefaults());
    std::weak_ptr<ViewController> shown = screen;

    routes.close = popper(stack, shown);
    routes.popToMainTabs = popperToMainTabs(stack);
    routes.openDescription = editorDescription(services, stack);

    auto presenter = std::make_shared<AddGeofencesGroupPresenter>(std::move(editorDependencies), std::move(routes),
                                                                  request.group, request.boundary);
    // A boundary takes precedence over a camera. With both given this is false and the map is
    // embedded without the camera; with a camera alone it is true and the camera is passed on;
    // with neither it is false.
    presenter->opensOnCamera = !request.boundary && request.camera;
    interactor->setOutput(presenter);
    presenter->view = screen->weakAs<AddGeofenceViewInput>();
    presenter->settings = settingsPresenter;
    settingsPresenter->moduleOutput = presenter;
    screen->output = presenter;
    if (request.saved) {
        struct Saved final : AddGeofencesGroupModuleOutput {
            std::function<void(const GeofenceGroup&)> saved;
            void didSaveGroup(const GeofenceGroup& group) override { saved(group); }
        };
        auto opener = std::make_shared<Saved>();
        opener->saved = std::move(request.saved);
        presenter->moduleOutput = opener;
        // The screen holds the adapter, so the caller's callback stays reachable for as long as
        // the editor exists.
        screen->held.push_back(opener);
    }
    // Keeps to the rule set for opensOnCamera above; the two have to change together, or the
    // presenter and the map would disagree on where the editor opens.
    pushEditor(services, maps, *navigation, screen, map, MapsHost::geofenceGroup,
               request.boundary ? std::nullopt : request.camera);
    return screen;
}

} // namespace fleet
