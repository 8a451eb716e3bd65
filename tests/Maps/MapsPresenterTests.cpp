#include "Maps/MapsModuleFakes.hpp"

#include "Maps/MapsHosts.hpp"
#include "Maps/MapsPresenter.hpp"
#include "Models/Geofence.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

using test::FakeMapsInteractor;
using test::FakeMapsRouter;
using test::FakeMapsView;
using test::RecordingHost;

MarkerViewModel markerAt(std::int64_t id, double latitude, double longitude)
{
    MarkerViewModel model;
    model.id = id;
    model.latitude = latitude;
    model.longitude = longitude;
    model.title = "Unit " + std::to_string(id);
    return model;
}

class MapsPresenterTest : public ::testing::Test {
protected:
    void SetUp() override { assemble({}); }
    // Everything made anew, as for another test.
    void fresh()
    {
        view = std::make_shared<FakeMapsView>();
        interactor = std::make_shared<FakeMapsInteractor>();
        router = std::make_shared<FakeMapsRouter>();
        host = std::make_shared<RecordingHost>();
        assemble({});
    }

    void assemble(MapsPresenter::Setup setup)
    {
        presenter = std::make_shared<MapsPresenter>(
            setup, [this] { return user; },
            [](const Unit& unit) {
                return markerAt(unit.id, unit.position ? unit.position->latitude : 0,
                                unit.position ? unit.position->longitude : 0);
            });
        presenter->setView(view);
        presenter->setInteractor(interactor);
        presenter->setRouter(router);
        presenter->setModuleOutput(host);
        // The interactor names the map type while the module starts, as it does with stored
        // settings.
        interactor->onStart = [this] { presenter->didChangeMapType(MapType::google); };
    }

    std::shared_ptr<FakeMapsView> view = std::make_shared<FakeMapsView>();
    std::shared_ptr<FakeMapsInteractor> interactor = std::make_shared<FakeMapsInteractor>();
    std::shared_ptr<FakeMapsRouter> router = std::make_shared<FakeMapsRouter>();
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    std::optional<User> user;
    std::shared_ptr<MapsPresenter> presenter;
};

TEST_F(MapsPresenterTest, StartingBuildsTheControlsTheMapAndTheControlsVisibility)
{
    MapsPresenter::Setup setup;
    setup.shouldHideControls = true;
    setup.minZoom = 3.0F;
    assemble(setup);
    presenter->update({markerAt(1, 52.5, 13.4), markerAt(2, 52.6, 13.5)});
    user = User(9);
    user->customProps["umsp"] = "13.25,52.75";
    presenter->viewIsReady();

    EXPECT_EQ(view->calls, (std::vector<std::string>{"addControls", "createMap", "setMapViewPadding", "hideControls"}));
    EXPECT_EQ(view->look, "off");
    ASSERT_TRUE(view->map);
    // The markers given before the map existed appear on it, and the host hears of the map.
    EXPECT_EQ(view->surface->units.size(), 2u);
    EXPECT_EQ(view->surface->minimum, 3.0);
    ASSERT_TRUE(view->madeWithUserPosition);
    EXPECT_DOUBLE_EQ(view->madeWithUserPosition->first, 52.75);
    EXPECT_EQ(host->events, (std::vector<std::string>{"created 1"}));
}

TEST_F(MapsPresenterTest, FollowMyLocationMovesThroughItsStates)
{
    presenter->viewIsReady();
    struct Step {
        std::string event;
        UserMonitoringState state;
        std::string look;
        std::size_t cameraMoves; // moves of the camera so far
    };
    const std::vector<Step> steps = {
        {"button", UserMonitoringState::off, "off", 0}, // waits for the first position
        {"position", UserMonitoringState::centeredOn, "active", 1},
        {"position", UserMonitoringState::centeredOn, "active", 2}, // the camera follows
        {"leftCentre", UserMonitoringState::decenteredOn, "decentered", 2},
        {"position", UserMonitoringState::decenteredOn, "decentered", 2}, // shown, not followed
        {"button", UserMonitoringState::centeredOn, "active", 2},
        {"fit", UserMonitoringState::decenteredOn, "decentered", 2},
        {"button", UserMonitoringState::centeredOn, "active", 2},
        {"button", UserMonitoringState::off, "off", 2},
        {"denied", UserMonitoringState::off, "off", 2},
    };
    const auto movesBefore = view->surface->moves.size();
    for (const auto& step : steps) {
        if (step.event == "button")
            presenter->toggleUserLocationTracking();
        else if (step.event == "position")
            presenter->didUpdateUserLocation(52.0, 13.0);
        else if (step.event == "leftCentre")
            presenter->userLocationDidLeaveCenter();
        else if (step.event == "fit")
            presenter->fitCamera(Boundary{13, 52, 14, 53, 13.5, 52.5}, 20);
        else if (step.event == "denied")
            presenter->locationAccessDenied();
        EXPECT_EQ(presenter->userMonitoringState(), step.state) << step.event;
        EXPECT_EQ(view->look, step.look) << step.event;
        EXPECT_EQ(view->surface->moves.size() - movesBefore, step.cameraMoves) << step.event;
    }
    // Turning off dropped the user's marker and stopped the service; the refusal told the user.
    EXPECT_FALSE(view->map->userLocation());
    EXPECT_FALSE(presenter->lastUserLocation());
    EXPECT_EQ(std::count(interactor->calls.begin(), interactor->calls.end(), "stopLocation"), 1);
    EXPECT_EQ(view->calls.back(), "permissionAlert");
}

TEST_F(MapsPresenterTest, LongPressFollowsTheActionTheRightAndTheNavigators)
{
    struct Case {
        LongTapAction action;
        bool right;
        std::size_t navigators;
        std::string view;   // what the view was asked, empty for nothing
        std::string router; // what the router was asked, empty for nothing
    };
    const std::vector<Case> cases = {
        {LongTapAction::none, true, 2, "", ""},
        {LongTapAction::showAlert, true, 2, "longTapActions+geofence", ""},
        {LongTapAction::showAlert, false, 2, "navigatorChoice", ""},
        {LongTapAction::showAlert, true, 0, "", "addGeofence 52,13 z11"},
        {LongTapAction::showAlert, false, 0, "", ""},
        {LongTapAction::createGeofence, true, 0, "", "addGeofence 52,13 z11"},
        {LongTapAction::createGeofence, false, 3, "", ""},
    };
    for (const auto& c : cases) {
        fresh();
        presenter->viewIsReady();
        view->calls.clear();
        interactor->right = c.right;
        interactor->geofencesOffered = true;
        interactor->navigators = c.navigators;
        presenter->setLongTapAction(c.action);
        presenter->didLongPress(13.4, 52.5);
        EXPECT_EQ(view->calls.empty() ? "" : view->calls.back(), c.view) << int(c.action) << c.right << c.navigators;
        EXPECT_EQ(router->calls.empty() ? "" : router->calls.back(), c.router)
            << int(c.action) << c.right << c.navigators;
    }
}

TEST_F(MapsPresenterTest, ACreatedGeofenceGoesToAHostThatTakesItElseOntoTheMap)
{
    presenter->viewIsReady();
    presenter->createGeofence(13.4, 52.5, 12);
    ASSERT_TRUE(router->created);
    router->created(7, 12);
    EXPECT_EQ(interactor->calls.back(), "showGeofence 7/12");

    host->takesGeofences = true;
    interactor->calls.clear();
    router->created(7, 13);
    EXPECT_TRUE(interactor->calls.empty());
}

TEST_F(MapsPresenterTest, AHostThatHearsNothingStillGetsItsControlsHiddenOnACluster)
{
    presenter->setModuleOutput(std::weak_ptr<MapsModuleOutput>(std::make_shared<MapsModuleOutput>()));
    presenter->viewIsReady();
    presenter->didTapCluster({markerAt(1, 1, 1), markerAt(2, 1, 1)});
    presenter->mapWillMoveByGesture();
    presenter->didLoadTappedUnit(Unit(4));
    EXPECT_TRUE(presenter->shouldHideControls());
    EXPECT_FALSE(view->showsControls);
}

TEST_F(MapsPresenterTest, TheHostHearsTapsOnlyOfUnitsStillStored)
{
    presenter->viewIsReady();
    presenter->didTapUnit(markerAt(4, 1, 1));
    EXPECT_EQ(interactor->calls.back(), "loadUnit 4");
    presenter->didLoadTappedUnit(std::nullopt);
    presenter->didLoadTappedUnit(Unit(4));
    presenter->didTapCluster({markerAt(1, 1, 1), markerAt(2, 1, 1)});
    EXPECT_EQ(host->events, (std::vector<std::string>{"created 1", "select 4", "cluster 2"}));
}

TEST_F(MapsPresenterTest, CallsWithoutAMapOrAfterTheViewWentDoNothing)
{
    // Before the view loaded there is no strategy.
    presenter->update({markerAt(1, 1, 1)});
    presenter->fitCamera(Boundary{}, 10);
    presenter->applyUnitIcons(true);
    EXPECT_FALSE(presenter->withStrategy([](MapStrategy&) { FAIL(); }));

    presenter->viewIsReady();
    EXPECT_TRUE(presenter->withStrategy([](MapStrategy&) {}));
    view.reset();
    presenter->show(Unit(1), false);
    presenter->setControlsVisible(true);
    presenter->didChangeMapType(MapType::yandex);
    EXPECT_FALSE(presenter->withStrategy([](MapStrategy&) { FAIL(); }));
    // The host still hears of the map type.
    EXPECT_EQ(host->events.back(), "created 2");
}

TEST_F(MapsPresenterTest, ShowingAUnitSelectsItAndWritesItsAddress)
{
    presenter->viewIsReady();
    Unit unit(5);
    unit.position = Position{};
    unit.position->latitude = 52.5;
    unit.position->longitude = 13.4;
    unit.lastAddress = "Main street 1";
    presenter->update({markerAt(5, 52.5, 13.4)});
    presenter->show(unit, false);
    EXPECT_EQ(view->map->markers().selectedMarkerId(), 5);
    EXPECT_EQ(view->address, "Main street 1");
    unit.lastAddress.reset();
    presenter->show(unit, false);
    EXPECT_EQ(view->address, "");
}

TEST_F(MapsPresenterTest, ANewMapKeepsTheMarkersAndTheCameraAndTheLowerZoomLimit)
{
    MapsPresenter::Setup setup;
    setup.minZoom = 3.0F;
    assemble(setup);
    presenter->viewIsReady();
    presenter->update({markerAt(1, 52.5, 13.4)});
    // A poll moved the unit on the old map's layer: the new map shows it where it went.
    view->map->markers().updateUnitMarker(markerAt(1, 52.7, 13.1), false);
    view->surface->position = CameraPosition{{48.1, 11.5}, 9, 30};
    presenter->didChangeMapType(MapType::yandex);
    ASSERT_TRUE(view->madeWithCamera);
    EXPECT_EQ(view->madeWithCamera->center, (Coordinate{48.1, 11.5}));
    ASSERT_EQ(view->surface->units.size(), 1u);
    EXPECT_EQ(view->surface->units[0].latitude, 52.7);
    EXPECT_EQ(presenter->viewModels().size(), 1u);
    EXPECT_EQ(view->surface->minimum, 3.0);
}

TEST_F(MapsPresenterTest, SwitchesReachTheStrategyAndTrafficStopsOnceAHostDisabledIt)
{
    presenter->viewIsReady();
    presenter->applyUnitIcons(true);
    presenter->applyUnitNames(false);
    presenter->applyDirection(true);
    presenter->setGroupingEnabled(true);
    presenter->applyGeofences(false);
    EXPECT_TRUE(view->surface->icons);
    EXPECT_FALSE(view->surface->titles);
    EXPECT_TRUE(view->map->markers().isDirectionVisible());
    EXPECT_TRUE(view->map->markers().isGroupingEnabled());
    EXPECT_FALSE(view->map->isGeofencesVisible());
    presenter->setGeofenceForceVisible(true);
    presenter->applyGeofences(false);
    EXPECT_TRUE(view->map->isGeofencesVisible());

    presenter->applyZoomButtons(false);
    EXPECT_FALSE(view->zoomVisible);
    EXPECT_FALSE(presenter->shouldShowZoom());
    presenter->setShouldDisableTrafficJams(false);
    EXPECT_TRUE(presenter->shouldDisableTrafficJams());
}

TEST_F(MapsPresenterTest, TheGroupingRuleRunsOnlyWhileTheMapIsShownAndItsAlertAccepts)
{
    presenter->viewIsReady();
    view->inWindow = false;
    presenter->update({markerAt(1, 1, 1)});
    EXPECT_EQ(std::count_if(interactor->calls.begin(), interactor->calls.end(),
                            [](const std::string& call) { return call.rfind("checkGrouping", 0) == 0; }),
              0);
    view->inWindow = true;
    presenter->update({markerAt(1, 1, 1), markerAt(2, 1, 1)});
    EXPECT_EQ(interactor->calls.back(), "checkGrouping 2");
    presenter->viewWillAppear();
    EXPECT_EQ(interactor->calls.back(), "checkGrouping 2");
    presenter->showGroupingAlert();
    ASSERT_TRUE(view->acceptGrouping);
    view->acceptGrouping();
    EXPECT_EQ(interactor->calls.back(), "acceptGrouping");
}

TEST_F(MapsPresenterTest, TheLayerSheetStartsAtTheCurrentLayerAndSavesTheChoice)
{
    interactor->layer = MapLayerType::osm;
    presenter->layerSelectionTapped();
    ASSERT_EQ(router->calls, (std::vector<std::string>{"layers 12"}));
    router->select(MapLayerType::googleSatelite);
    EXPECT_EQ(interactor->calls.back(), "setMapLayer 2");
}

// The nine hosts of the map, each set up as its screen needs it.

// A module input that writes down what a host does to it.
struct RecordingModule : MapsModuleInput {
    std::vector<std::string> calls;
    void update(std::vector<MarkerViewModel>) override {}
    void show(const Unit&, bool) override {}
    void fitCamera(const Boundary&, double) override {}
    void toggleUserLocationTracking() override {}
    UserMonitoringState userMonitoringState() const override { return UserMonitoringState::off; }
    void setUserMonitoringState(UserMonitoringState) override {}
    void setShouldHideControls(bool hide) override { calls.push_back(hide ? "hideControlsFlag" : "showControlsFlag"); }
    void setGeofenceForceVisible(bool visible) override
    {
        calls.push_back(visible ? "geofencesForced" : "geofencesFree");
    }
    void setLongTapAction(LongTapAction action) override { calls.push_back("longTap " + std::to_string(int(action))); }
    void setShouldDisableTrafficJams(bool disable) override { calls.push_back(disable ? "noTraffic" : "traffic"); }
    void setControlsVisible(bool visible) override { calls.push_back(visible ? "showControls" : "hideControls"); }
    void setAddressVisible(bool visible) override { calls.push_back(visible ? "showAddress" : "hideAddress"); }
    void setMapPadding(const MapPadding&) override {}
    void clearDrawnObjects() override {}
    void setLayerSelectionHidden(bool hidden) override { calls.push_back(hidden ? "hideLayers" : "showLayers"); }
    bool withStrategy(const std::function<void(MapStrategy&)>& body) override
    {
        test::FakeMapSurface surface;
        MarkerImageScale scale(1);
        MapStrategy map(surface, scale);
        body(map);
        calls.push_back(surface.gestures ? "gestures" : "noGestures");
        return true;
    }
};

TEST(MapsHostsTest, EveryHostSetsTheModuleUpAsItsScreenNeeds)
{
    struct Case {
        MapsHost host;
        bool hideControls;
        std::optional<float> minZoom;
        double bottomPadding;
        std::vector<std::string> then;
    };
    const std::string none = "longTap 0";
    const std::vector<std::string> geofenceList = {"showControlsFlag", "showControls", "geofencesForced"};
    const std::vector<std::string> video = {"hideControlsFlag", "hideControls", "hideLayers", "noGestures",
                                            "showAddress"};
    auto with = [](std::vector<std::string> calls, const std::string& more) {
        calls.push_back(more);
        return calls;
    };
    const std::vector<Case> cases = {
        {MapsHost::mapTab, false, std::nullopt, 0, {}},
        {MapsHost::unitCard, true, std::nullopt, 0, {}},
        {MapsHost::historyDetails, false, std::nullopt, 120, {"noTraffic"}},
        {MapsHost::notificationDetails, false, std::nullopt, 0, {}},
        {MapsHost::geofenceList, false, 3.0F, 0, geofenceList},
        {MapsHost::geofenceEditor, false, 3.0F, 0, with(geofenceList, none)},
        {MapsHost::geofenceGroup, false, 3.0F, 0, with(geofenceList, none)},
        {MapsHost::videoFiles, true, std::nullopt, 0, video},
        {MapsHost::fullScreenPlayer, true, std::nullopt, 0, with(video, none)},
    };
    const CameraPosition camera{{48.1, 11.5}, 14, 0};
    for (const auto& c : cases) {
        const auto setup = mapsSetup(c.host, camera);
        EXPECT_EQ(setup.shouldHideControls, c.hideControls) << int(c.host);
        EXPECT_EQ(setup.minZoom, c.minZoom) << int(c.host);
        EXPECT_EQ(setup.mapPadding, (MapPadding{0, 0, c.bottomPadding, 0})) << int(c.host);
        // Only the geofence editor starts at a camera of its own.
        EXPECT_EQ(setup.initialCameraPosition.has_value(), c.host == MapsHost::geofenceEditor) << int(c.host);
        RecordingModule module;
        applyHostSettings(c.host, module);
        EXPECT_EQ(module.calls, c.then) << int(c.host);
    }
}

} // namespace
} // namespace fleet
