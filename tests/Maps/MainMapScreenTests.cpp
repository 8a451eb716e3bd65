/*
 * Tests the map tab in two halves: its presenter against fakes that write down what they are told,
 * and its interactor over a live fleet read from a real store. In the presenter tests a fleet is
 * handed over as a snapshot with its change from the last one, and markers come out on a fake map
 * surface. Time and threads are queues the tests pump by hand, so an effect shows only after the
 * right queue has run. Checks that nothing happened therefore pump first and compare afterwards.
 */
#include "Maps/FakeMapSurface.hpp"
#include "Maps/MainMapScreenInteractor.hpp"
#include "Maps/MainMapScreenPresenter.hpp"
#include "Maps/MapsModuleFakes.hpp"
#include "Maps/MapsPresenter.hpp"
#include "Monitoring/FakeMonitoredLists.hpp"
#include "Monitoring/LiveFleet.hpp"
#include "Network/ItemUpdate.hpp"
#include "Platform/ManualQueue.hpp"
#include "Platform/SteppedQueue.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/StoreTestSupport.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace fleet {
namespace {

using namespace std::chrono_literals;

// Stands in for the app's marker maker, which the presenter takes as a function. A unit without a
// position keeps the model's default coordinates.
MarkerViewModel markerOf(const Unit& unit)
{
    MarkerViewModel model;
    model.id = unit.id;
    model.title = unit.name;
    if (unit.position) {
        model.latitude = unit.position->latitude;
        model.longitude = unit.position->longitude;
    }
    return model;
}

// The longitude is the same for all units, so a move in these tests is a change of latitude, which
// is what FakeMapModule compares.
Unit unitAt(std::int64_t id, std::string name, double latitude = 52.5)
{
    Unit unit(id);
    unit.name = std::move(name);
    unit.position = Position{};
    unit.position->latitude = latitude;
    unit.position->longitude = 13.4;
    return unit;
}

// Ids start at 1, so index 5 holds unit 6, at 52.0006. Two calls with the same count give equal
// fleets, so a test can edit one copy and publish exactly that difference.
std::vector<Unit> fleetOf(std::size_t count)
{
    std::vector<Unit> units;
    for (std::size_t i = 1; i <= count; ++i)
        units.push_back(unitAt(std::int64_t(i), "Unit " + std::to_string(i), 52 + double(i) * 0.0001));
    return units;
}

// The embedded map as the tab drives it: a real strategy over a fake widget. Each use of the
// strategy is written down with the marker updates it made, so a regrouping is a use without
// updates.
struct FakeMapModule : MapsModuleInput {
    test::FakeMapSurface surface;
    MarkerImageScale scale{1};
    // Built from the two members above it, so it has to stay below them.
    MapStrategy map{surface, scale};
    // The clock of the uses' times, and the time they count from.
    std::function<Clock::duration()> now = [] { return Clock::now().time_since_epoch(); };
    // Calls now while the module is being constructed, so now must be declared first. A test that
    // swaps the clock has to set start again, or the times in uses mix two clocks.
    Clock::duration start = now();
    struct Use {
        std::size_t updates;
        std::chrono::milliseconds at;
    };
    std::vector<Use> uses;
    std::size_t updates = 0; // through the strategy's marker layer
    int fullUpdates = 0, clears = 0;
    bool controlsShown = true, hideFlag = false;
    UserMonitoringState state = UserMonitoringState::off;

    // Counts whole drawings only; changes made through withStrategy leave fullUpdates alone, which
    // is how the tests tell the two ways of drawing apart.
    void update(std::vector<MarkerViewModel> models) override
    {
        ++fullUpdates;
        map.markers().setViewModels(std::move(models));
    }
    bool withStrategy(const std::function<void(MapStrategy&)>& body) override
    {
        std::size_t changed = 0;
        const auto unitsBefore = surface.units;
        body(map);
        // Compares the surface before and after by index, up to the shorter length. A renamed or
        // moved marker counts once, while markers added or removed at the end count as nothing.
        for (std::size_t i = 0; i < surface.units.size() && i < unitsBefore.size(); ++i)
            if (!(surface.units[i].title == unitsBefore[i].title) ||
                surface.units[i].latitude != unitsBefore[i].latitude)
                ++changed;
        uses.push_back({changed, std::chrono::duration_cast<std::chrono::milliseconds>(now() - start)});
        return true;
    }
    void show(const Unit&, bool) override {}
    void fitCamera(const Boundary&, double) override {}
    void toggleUserLocationTracking() override {}
    UserMonitoringState userMonitoringState() const override { return state; }
    void setUserMonitoringState(UserMonitoringState value) override { state = value; }
    void setShouldHideControls(bool hide) override { hideFlag = hide; }
    void setGeofenceForceVisible(bool) override {}
    void setLongTapAction(LongTapAction) override {}
    void setShouldDisableTrafficJams(bool) override {}
    void setControlsVisible(bool visible) override { controlsShown = visible; }
    void setAddressVisible(bool) override {}
    void setMapPadding(const MapPadding&) override {}
    // Clears the real marker layer as well as counting, so that a later drawing starts from an
    // empty map.
    void clearDrawnObjects() override
    {
        ++clears;
        map.clearDrawnObjects();
    }
    void setLayerSelectionHidden(bool) override {}
};

struct FakeSearch : MapSearchModuleInput {
    int resets = 0;
    void resetSearch() override { ++resets; }
};

struct FakeList : UnitsShortListModuleInput {
    std::vector<MarkerViewModel> models;
    bool hidden = true;
    void setViewModels(std::vector<MarkerViewModel> value) override { models = std::move(value); }
    void setHidden(bool value) override { hidden = value; }
};

// Owns the embedded modules, because the presenter is handed weak pointers to them and they would
// otherwise be gone at once.
struct FakeRouter : MainMapScreenRouterInput {
    std::shared_ptr<FakeMapModule> map = std::make_shared<FakeMapModule>();
    std::shared_ptr<FakeSearch> search = std::make_shared<FakeSearch>();
    std::shared_ptr<FakeList> list = std::make_shared<FakeList>();
    std::vector<std::string> calls;
    // When set, the map module it embeds instead of `map`.
    std::function<std::shared_ptr<MapsModuleInput>(std::weak_ptr<MapsModuleOutput>)> embed;
    std::shared_ptr<MapsModuleInput> embedded;
    std::weak_ptr<MapsModuleInput> embedMap(std::weak_ptr<MapsModuleOutput> output) override
    {
        // The new module is stored in embedded before the weak pointer is returned, which keeps it
        // alive after this call.
        if (embed)
            return embedded = embed(std::move(output));
        return map;
    }
    std::weak_ptr<MapSearchModuleInput> embedSearch(std::weak_ptr<MapSearchModuleOutput>) override { return search; }
    std::weak_ptr<UnitsShortListModuleInput> embedSearchList(std::weak_ptr<UnitsListModuleOutput>) override
    {
        return list;
    }
    void showClusterList(std::vector<MarkerViewModel> models, std::weak_ptr<UnitsListModuleOutput>) override
    {
        calls.push_back("cluster " + std::to_string(models.size()));
    }
    void removeClusterList() override { calls.push_back("removeCluster"); }
    void openUnitCard(const Unit& unit) override { calls.push_back("card " + std::to_string(unit.id)); }
};

// Writes calls down and never answers. A test that needs the interactor's reply calls the
// presenter itself.
struct FakeInteractor : MainMapScreenInteractorInput {
    std::vector<std::string> calls;
    void startObservingUnits() override { calls.push_back("observe"); }
    void setShown(bool shown) override { calls.push_back(shown ? "shown" : "hidden"); }
    void selectUnit(std::int64_t id) override { calls.push_back("select " + std::to_string(id)); }
    void search(const std::string& term) override { calls.push_back("search " + term); }
    void clearSearch() override { calls.push_back("clearSearch"); }
};

struct FakeScreen : MainMapScreenViewInput {
    int endings = 0;
    void endEditing() override { ++endings; }
};

class MainMapScreenPresenterTest : public ::testing::Test {
protected:
    // Two tests call this again for each of their cases. The presenter and the heard fleet are
    // then new, but queue, router and interactor stay, and their counters run on.
    void SetUp() override
    {
        presenter = std::make_shared<MainMapScreenPresenter>(queue, [](std::span<const FleetUnit> units) {
            std::vector<MarkerViewModel> models;
            for (const auto& unit : units)
                models.push_back(markerOf(*unit));
            return models;
        });
        presenter->setView(screen);
        presenter->setInteractor(interactor);
        presenter->setRouter(router);
        // Comes after the three setters, since the presenter embeds its modules through the router
        // from here and the router's embed function must be in place by then.
        presenter->viewIsReady();
        // From here the uses are timed by the stepped queue, so a batch's time is exact and does
        // not depend on the machine.
        router->map->now = [queue = queue] { return queue->elapsed(); };
        // An empty fleet, against which the first call of hear works out its change.
        heard = std::make_shared<FleetSnapshot>();
    }
    // The fleet publishes these units: the presenter hears the change from the last ones.
    void hear(const std::vector<Unit>& units)
    {
        std::vector<FleetUnit> shared;
        for (const auto& unit : units)
            shared.push_back(std::make_shared<const Unit>(unit));
        // The version goes up by one with each call, and heard moves on only after the change has
        // been worked out against it.
        auto next = FleetSnapshot::of(std::move(shared), {}, heard->version() + 1);
        presenter->fleetDidChange(next, fleetChange(*heard, *next));
        heard = next;
    }
    std::shared_ptr<const FleetSnapshot> heard;
    std::shared_ptr<test::SteppedQueue> queue = std::make_shared<test::SteppedQueue>();
    std::shared_ptr<FakeScreen> screen = std::make_shared<FakeScreen>();
    std::shared_ptr<FakeInteractor> interactor = std::make_shared<FakeInteractor>();
    std::shared_ptr<FakeRouter> router = std::make_shared<FakeRouter>();
    std::shared_ptr<MainMapScreenPresenter> presenter;
};

// The expected batch size is the count divided by ten and rounded up. For 25 that is 3, giving
// eight batches of 3 and a last one of 1; for 101 it is 11, giving nine of 11 and a last one of 2.
TEST(MarkerBatchSizes, CutsTheChangedUnitsIntoAtMostTenBatches)
{
    struct Case {
        std::size_t count;
        std::vector<std::size_t> sizes;
    };
    const std::vector<Case> cases = {
        {0, {}},
        {1, {1}},
        {10, std::vector<std::size_t>(10, 1)},
        {25, {3, 3, 3, 3, 3, 3, 3, 3, 1}},
        {101, {11, 11, 11, 11, 11, 11, 11, 11, 11, 2}},
        {10000, std::vector<std::size_t>(10, 1000)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(markerBatchSizes(c.count), c.sizes) << c.count;
}

TEST_F(MainMapScreenPresenterTest, ChangedUnitsMoveInBatchesATenthOfASecondApartThenRegroupOnce)
{
    presenter->viewWillAppear();
    hear(fleetOf(25));
    queue->pump();
    auto& map = *router->map;
    // Forgets the uses of the first drawing and starts the time at zero, so that only the move
    // below is measured.
    map.uses.clear();
    map.start = queue->elapsed();
    auto moved = fleetOf(25);
    // Every latitude changes, so each marker a batch touches is counted by withStrategy.
    for (auto& unit : moved)
        unit.position->latitude += 0.01;
    hear(moved);
    // The ninth batch is due at 800 ms; the rest of the time leaves room for the regrouping after
    // it.
    queue->pumpFor(1200ms);
    // Nine batches of up to three markers, 0.1 s apart, then one regrouping.
    ASSERT_EQ(map.uses.size(), 10u);
    for (std::size_t k = 0; k < 9; ++k) {
        // Eight batches of 3 and one of 1 make up the 25 moved units.
        EXPECT_EQ(map.uses[k].updates, k < 8 ? 3u : 1u) << k;
        EXPECT_EQ(map.uses[k].at.count(), std::int64_t(k) * 100) << k;
    }
    EXPECT_EQ(map.uses.back().updates, 0u);
    EXPECT_GE(map.uses.back().at, map.uses[8].at);
    EXPECT_EQ(map.map.markers().viewModels()[24].latitude, moved[24].position->latitude);
}

TEST_F(MainMapScreenPresenterTest, AHiddenTabDrawsNothingAndShownAgainDrawsOnlyWhatChanged)
{
    auto& map = *router->map;
    hear(fleetOf(3));
    // The fleet is known but the tab has not appeared yet, so nothing may be drawn.
    EXPECT_EQ(map.fullUpdates, 0);
    presenter->viewWillAppear();
    queue->pump();
    EXPECT_EQ(map.fullUpdates, 1);
    presenter->viewDidDisappear();
    EXPECT_EQ(interactor->calls.back(), "hidden");
    map.uses.clear();
    auto moved = fleetOf(3);
    moved[1].name = "Renamed";
    hear(moved);
    queue->pumpFor(300ms);
    // The queue has run for 300 ms, so an update that was merely delayed would have shown up here.
    EXPECT_TRUE(map.uses.empty());
    presenter->viewWillAppear();
    queue->pumpFor(300ms);
    EXPECT_EQ(interactor->calls.back(), "shown");
    // Still the one whole drawing from before: the new name has to arrive through the strategy
    // instead.
    EXPECT_EQ(map.fullUpdates, 1);
    const auto& models = map.map.markers().viewModels();
    auto renamed = std::find_if(models.begin(), models.end(), [](const auto& model) { return model.id == 2; });
    ASSERT_NE(renamed, models.end());
    EXPECT_EQ(renamed->title, "Renamed");
    // The presenter's units are expected in name order, where "Renamed" comes before "Unit 1", so
    // unit 2 is now first.
    EXPECT_EQ(presenter->units()[0]->name, "Renamed");
}

TEST_F(MainMapScreenPresenterTest, ALargeFleetsMarkersAreDroppedWhileTheTabIsHidden)
{
    struct Case {
        std::size_t units;
        bool cleared;
    };
    // 700 units are the most a hidden tab keeps. The order of the cases matters: clears is never
    // reset, and the check for 0 below holds in the second round because the first clears nothing.
    for (const Case c : {Case{700, false}, Case{701, true}}) {
        SetUp();
        auto& map = *router->map;
        presenter->viewWillAppear();
        hear(fleetOf(c.units));
        queue->pump();
        // Closing a list never clears the markers.
        presenter->didCloseUnitsList();
        EXPECT_EQ(map.clears, 0) << c.units;
        presenter->viewDidDisappear();
        EXPECT_EQ(map.clears, c.cleared ? 1 : 0) << c.units;
        EXPECT_EQ(presenter->wasMapCleared(), c.cleared) << c.units;
        // The counter carries on from the case before, so the difference is what counts.
        const int fullBefore = map.fullUpdates;
        presenter->viewWillAppear();
        queue->pump();
        // After a clearing one full update, else one forced update per marker.
        EXPECT_EQ(map.fullUpdates - fullBefore, c.cleared ? 1 : 0) << c.units;
        EXPECT_EQ(map.map.markers().viewModels().size(), c.units) << c.units;
    }
}

// A whole drawing's markers are made on the work queue and reach the map on the main queue;
// a unit that moved meanwhile is drawn where it went, and a drawing the hidden tab dropped
// never fills the map again.
TEST_F(MainMapScreenPresenterTest, AWholeDrawingIsMadeOffTheMainQueueAndTheChangesMeanwhileFollowIt)
{
    // A queue apart from the main one: nothing on it runs until it is pumped, so the test decides
    // when the markers are finished.
    auto work = std::make_shared<test::SteppedQueue>();
    int makers = 0;
    // The presenter is given a function that makes the marker maker. Counting its calls shows that
    // the first drawing asks for one maker, even with 800 units.
    presenter->setWorkQueue(work, [&makers] {
        ++makers;
        return [](std::span<const FleetUnit> units) {
            std::vector<MarkerViewModel> models;
            for (const auto& unit : units)
                models.push_back(markerOf(*unit));
            return models;
        };
    });
    auto& map = *router->map;
    presenter->viewWillAppear();
    hear(fleetOf(800));
    queue->pump();
    EXPECT_EQ(map.fullUpdates, 0);
    auto moved = fleetOf(800);
    moved[5].position->latitude = 10;
    // Arrives while the first drawing still waits on the work queue, which was handed unit 6 at
    // 52.0006.
    hear(moved);
    queue->pumpFor(2s);
    // However long the main queue runs, the map stays empty until the work queue has made the
    // markers.
    EXPECT_EQ(map.fullUpdates, 0);
    work->pump();
    queue->pumpFor(2s);
    EXPECT_EQ(map.fullUpdates, 1);
    EXPECT_EQ(makers, 1);
    const auto& models = map.map.markers().viewModels();
    ASSERT_EQ(models.size(), 800u);
    auto sixth = std::find_if(models.begin(), models.end(), [](const auto& model) { return model.id == 6; });
    ASSERT_NE(sixth, models.end());
    // The finished drawing held the old place, so 10 shows that the change heard meanwhile was
    // applied after it.
    EXPECT_EQ(sixth->latitude, 10);

    // 800 units are above the limit, so hiding drops the markers and showing starts a new whole
    // drawing. Hiding again before the work queue runs leaves that drawing without a use, and its
    // late result must be thrown away.
    presenter->viewDidDisappear();
    presenter->viewWillAppear();
    queue->pump();
    presenter->viewDidDisappear();
    work->pump();
    queue->pumpFor(2s);
    EXPECT_EQ(map.fullUpdates, 1);
    EXPECT_TRUE(map.map.markers().viewModels().empty());
}

// On a user's first start the map module makes its map only once the settings are stored,
// which may come before the first drawing, while its markers are made or after they arrived;
// the tab may also be hidden while they are made. Whatever the order, the camera fits the
// fleet once its markers are on the map, and a map made again later keeps the camera.
TEST_F(MainMapScreenPresenterTest, TheFirstDrawingFitsTheFleetWheneverTheMapIsMade)
{
    // Says when makeMap runs in relation to the two queues; the steps below branch on it.
    enum class Order {
        mapBeforeDrawing,
        mapWhileMarkersAreMade,
        mapAfterMarkersArrived,
        tabHiddenWhileMarkersAreMade,
    };
    struct Case {
        const char* name;
        Order order;
        std::size_t units; // above the clearing threshold the hidden tab drops its markers
    };
    const Case cases[] = {
        {"map before the drawing", Order::mapBeforeDrawing, 30},
        {"map while the markers are made", Order::mapWhileMarkersAreMade, 30},
        {"map after the markers arrived", Order::mapAfterMarkersArrived, 30},
        {"tab hidden while the markers are made", Order::tabHiddenWhileMarkersAreMade, 701},
    };
    for (const Case& c : cases) {
        auto view = std::make_shared<test::FakeMapsView>();
        auto mapsInteractor = std::make_shared<test::FakeMapsInteractor>();
        std::shared_ptr<MapsPresenter> maps;
        // Has to be set before SetUp, which embeds the map. It refers to this round's locals, so
        // each round puts a new function in its place.
        router->embed = [&](std::weak_ptr<MapsModuleOutput> host) {
            maps = std::make_shared<MapsPresenter>(
                MapsPresenter::Setup{}, [] { return std::optional<User>(); }, nullptr);
            maps->setView(view);
            maps->setInteractor(mapsInteractor);
            maps->setModuleOutput(std::move(host));
            // No settings stored yet: the interactor names no map type while the module starts.
            maps->viewIsReady();
            return maps;
        };
        // Runs a second time, after the test framework's own call, so that the presenter embeds a
        // real MapsPresenter instead of the fake module.
        SetUp();
        auto work = std::make_shared<test::SteppedQueue>();
        presenter->setWorkQueue(work, [] {
            return [](std::span<const FleetUnit> units) {
                std::vector<MarkerViewModel> models;
                for (const auto& unit : units)
                    models.push_back(markerOf(*unit));
                return models;
            };
        });
        // The settings are stored: the map is made, then grouped as they say.
        auto makeMap = [&] {
            maps->didChangeMapType(MapType::google);
            maps->setGroupingEnabled(true);
        };
        presenter->viewWillAppear();
        queue->pump();
        // For the other two orders, including the hidden tab, the map exists before any unit is
        // heard.
        if (c.order != Order::mapAfterMarkersArrived && c.order != Order::mapWhileMarkersAreMade)
            makeMap();
        hear(fleetOf(c.units));
        queue->pump();
        // The main queue has passed the drawing on, but the work queue has not been pumped, so the
        // markers are still being made.
        if (c.order == Order::mapWhileMarkersAreMade)
            makeMap();
        if (c.order == Order::tabHiddenWhileMarkersAreMade)
            presenter->viewDidDisappear();
        // Work first, then main: the markers are made on one queue and delivered on the other.
        work->pump();
        queue->pump();
        if (c.order == Order::mapAfterMarkersArrived)
            makeMap();
        // With 701 units the hidden tab drops its drawing, so showing it starts over and again
        // needs main, work and main in turn.
        if (c.order == Order::tabHiddenWhileMarkersAreMade) {
            presenter->viewWillAppear();
            queue->pump();
            work->pump();
            queue->pump();
        }
        ASSERT_TRUE(view->map) << c.name;
        EXPECT_EQ(view->map->markers().viewModels().size(), c.units) << c.name;
        const auto& fits = view->surface->fits;
        EXPECT_EQ(fits.size(), 1u) << c.name;
        // The size check above does not end the test when it fails, so an empty list must not
        // reach fits[0].
        if (fits.empty())
            continue;
        // The corners are the first and the last unit: for 30 units the latitudes run from 52.0001
        // to 52.0030.
        EXPECT_DOUBLE_EQ(fits[0].first.southWest.latitude, 52 + 0.0001) << c.name;
        EXPECT_DOUBLE_EQ(fits[0].first.northEast.latitude, 52 + double(c.units) * 0.0001) << c.name;
        EXPECT_TRUE(view->map->markers().isGroupingEnabled()) << c.name;

        // Another map type makes a new map where the camera was: the fleet is not fitted again.
        maps->didChangeMapType(MapType::google);
        queue->pump();
        // Read through the view again, because fits still refers to the surface from before the
        // change.
        EXPECT_TRUE(view->surface->fits.empty()) << c.name;
    }
}

TEST_F(MainMapScreenPresenterTest, SearchShowsItsListHidesTheControlsAndItsEndForgetsTheTerm)
{
    // Focusing the field leaves the map in view; a term covers it with the results, and an
    // emptied field uncovers it again.
    presenter->searchDidBegin();
    // Neither an empty term nor a blank one brings up the list, yet both are passed on to the
    // interactor, as the calls checked at the end show.
    presenter->search("");
    EXPECT_TRUE(router->list->hidden);
    EXPECT_TRUE(router->map->controlsShown);
    presenter->search(" ");
    EXPECT_TRUE(router->list->hidden);
    presenter->search("a");
    EXPECT_FALSE(router->list->hidden);
    EXPECT_FALSE(router->map->controlsShown);
    EXPECT_TRUE(router->map->hideFlag);
    presenter->search("ab");
    // The test plays the interactor's part here. The presenter turns the unit into a marker model
    // for the list.
    presenter->showSearchResults({std::make_shared<const Unit>(unitAt(2, "Cab"))});
    ASSERT_EQ(router->list->models.size(), 1u);
    EXPECT_EQ(router->list->models[0].id, 2);
    presenter->searchDidEnd();
    EXPECT_TRUE(router->list->hidden);
    EXPECT_TRUE(router->map->controlsShown);
    // Terms are passed on untrimmed: the blank one gives "search" followed by two spaces.
    EXPECT_EQ(interactor->calls,
              (std::vector<std::string>{"observe", "search ", "search  ", "search a", "search ab", "clearSearch"}));
}

TEST_F(MainMapScreenPresenterTest, AChosenUnitEndsTheSearchBeforeItsCardOpens)
{
    presenter->searchDidBegin();
    presenter->didTapCluster({markerOf(unitAt(1, "A")), markerOf(unitAt(2, "B"))});
    // Choosing from the cluster list only asks the interactor for the unit; the card waits for
    // didSelect.
    presenter->didSelectUnit(2);
    EXPECT_EQ(interactor->calls.back(), "select 2");
    EXPECT_TRUE(router->map->controlsShown);
    presenter->didSelect(unitAt(2, "B"));
    EXPECT_EQ(router->search->resets, 1);
    EXPECT_EQ(router->calls, (std::vector<std::string>{"cluster 2", "card 2"}));
    presenter->didCloseUnitsList();
    EXPECT_EQ(router->calls.back(), "removeCluster");
    EXPECT_EQ(screen->endings, 1);
}

// The interactor over the live fleet of a real store.

struct RecordingOutput : MainMapScreenInteractorOutput {
    // One call adds to both snapshots and changes, so equal indexes belong together.
    std::vector<std::shared_ptr<const FleetSnapshot>> snapshots;
    std::vector<FleetChange> changes;
    std::vector<std::vector<FleetUnit>> results;
    std::vector<std::int64_t> selected;
    void fleetDidChange(const std::shared_ptr<const FleetSnapshot>& snapshot, const FleetChange& change) override
    {
        snapshots.push_back(snapshot);
        changes.push_back(change);
    }
    void showSearchResults(std::vector<FleetUnit> units) override { results.push_back(std::move(units)); }
    void didSelect(const Unit& unit) override { selected.push_back(unit.id); }
};

// Keeps the order of the units, so comparing the result also checks how they are sorted.
std::vector<std::int64_t> idsOf(const std::vector<FleetUnit>& units)
{
    std::vector<std::int64_t> ids;
    for (const auto& unit : units)
        ids.push_back(unit->id);
    return ids;
}

class MainMapScreenInteractorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the first items are applied, because each of them carries class code 1 and
        // this map is what makes that code a unit.
        storage->setClassCodeMap([] { return std::map<std::int64_t, ItemTypes>{{1, ItemTypes::unit}}; });
        apply({unit(1, "Cab", 52.1), unit(2, "Bus", 52.2), unit(3, "Abacus", 52.3)});
        lists->units = {1, 2, 3};
        fleet = LiveFleet::make({lists, storage, queue});
        // The fleet loads through the store and the queue, so the interactor is made only once the
        // units are there.
        ASSERT_TRUE(queue->pumpUntil([&] { return fleet->snapshot()->isLoaded(); }, 5s));
        interactor = MainMapScreenInteractor::make(fleet);
        interactor->setOutput(output);
    }
    // Lets go of the interactor and the fleet first, then waits for the result thread to run an
    // empty task before the fixture's members are destroyed.
    void TearDown() override
    {
        interactor.reset();
        fleet.reset();
        DataStorage::resultThread()->sync([] {});
    }
    void apply(std::vector<ItemUpdate> items)
    {
        // Waits for the commit, so a test can rely on the items being stored when this returns.
        ASSERT_TRUE(test::committed([&](WriteCompletion done) { storage->applyItemUpdates(std::move(items), done); }));
    }
    // Here y is the latitude and x the longitude. The time t is 1000 in each item, so two items
    // for the same unit differ at most in name and latitude.
    static ItemUpdate unit(std::int64_t id, std::string name, double latitude)
    {
        return {id,
                Json{{"nm", std::move(name)},
                     {"cls", 1},
                     {"pos", {{"t", 1000}, {"y", latitude}, {"x", 13.4}, {"z", 0}, {"s", 0}, {"c", 0}, {"sc", 0}}}}};
    }
    bool wait(const std::function<bool()>& condition) { return queue->pumpUntil(condition, 3s); }

    // Declared before storage, which is created in it and is therefore destroyed before it.
    test::TemporaryFolder folder;
    std::shared_ptr<DataStorage> storage = DataStorage::create(folder.path());
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>();
    std::shared_ptr<test::FakeMonitoredLists> lists = std::make_shared<test::FakeMonitoredLists>();
    std::shared_ptr<LiveFleet> fleet;
    std::shared_ptr<RecordingOutput> output = std::make_shared<RecordingOutput>();
    std::shared_ptr<MainMapScreenInteractor> interactor;
};

TEST_F(MainMapScreenInteractorTest, TheTabFollowsTheFleetOnlyWhileShownAndShownAgainHearsTheCurrentFleetAtOnce)
{
    interactor->startObservingUnits();
    ASSERT_EQ(output->snapshots.size(), 1u);
    // Units come sorted by name, Abacus, Bus, Cab, while the ids in the change below are in
    // ascending order.
    EXPECT_EQ(idsOf(output->snapshots[0]->units()), (std::vector<std::int64_t>{3, 2, 1}));
    EXPECT_EQ(output->changes[0].addedUnits, (std::vector<std::int64_t>{1, 2, 3}));
    // Not shown yet: the fleet moves on without the tab.
    apply({unit(2, "Bus", 52.25)});
    apply({unit(4, "Dumper", 52.4)});
    lists->unitsList.emit({1, 2, 3, 4});
    ASSERT_TRUE(wait([&] { return fleet->snapshot()->unitCount() == 4; }));
    // Gives a wrongly sent snapshot time to arrive before the count is checked.
    queue->pumpFor(100ms);
    EXPECT_EQ(output->snapshots.size(), 1u);
    EXPECT_FALSE(interactor->isFollowing());

    interactor->setShown(true);
    // The queue is not pumped after setShown, so the current fleet must be delivered within that
    // call.
    ASSERT_EQ(output->snapshots.size(), 2u);
    EXPECT_EQ(output->snapshots[1], fleet->snapshot());
    // Both updates made while hidden come as one change against the last snapshot heard: unit 4 is
    // new, unit 2 has moved.
    EXPECT_EQ(output->changes[1].addedUnits, std::vector<std::int64_t>{4});
    ASSERT_EQ(output->changes[1].changedUnits.size(), 1u);
    EXPECT_EQ(output->changes[1].changedUnits[0].id, 2);
    apply({unit(1, "Cab", 52.15)});
    ASSERT_TRUE(wait([&] { return output->snapshots.size() == 3; }));
    EXPECT_EQ(output->changes[2].changedUnits.size(), 1u);
    interactor->setShown(false);
    apply({unit(1, "Cab", 52.16)});
    queue->pumpFor(200ms);
    EXPECT_EQ(output->snapshots.size(), 3u);
}

TEST_F(MainMapScreenInteractorTest, SearchLooksThroughTheFleetsUnitsAndChoosesAmongThem)
{
    interactor->startObservingUnits();
    interactor->setShown(true);
    interactor->search("a");
    interactor->search("AB");
    interactor->search("");
    ASSERT_EQ(output->results.size(), 3u);
    // "a" is found in Abacus and Cab but not in Bus, and the hits keep the fleet's name order.
    EXPECT_EQ(idsOf(output->results[0]), (std::vector<std::int64_t>{3, 1}));
    EXPECT_EQ(idsOf(output->results[1]), (std::vector<std::int64_t>{3, 1}));
    // An empty term finds nothing rather than the whole fleet.
    EXPECT_TRUE(output->results[2].empty());
    // A term typed before the monitored list changes does not narrow what the map hears.
    interactor->search("cab");
    lists->unitsList.emit({1, 2});
    ASSERT_TRUE(wait([&] { return output->snapshots.back()->unitCount() == 2; }));
    // Bus is still in the snapshot although "cab" does not match it.
    EXPECT_EQ(idsOf(output->snapshots.back()->units()), (std::vector<std::int64_t>{2, 1}));
    interactor->clearSearch();
    EXPECT_EQ(interactor->currentTerm(), "");
    interactor->selectUnit(2);
    // No unit has id 42, so the output hears nothing about it.
    interactor->selectUnit(42);
    EXPECT_EQ(output->selected, (std::vector<std::int64_t>{2}));
}

TEST_F(MainMapScreenInteractorTest, OnlyANewMonitoredListFitsTheCameraNotAUnitTheStoreGains)
{
    // Unit 4 is listed but not stored yet.
    lists->unitsList.emit({1, 2, 3, 4});
    // Four units are monitored but three are stored, so the first drawing below has three markers.
    ASSERT_TRUE(wait([&] { return fleet->snapshot()->monitoredUnitIds().size() == 4; }));
    auto router = std::make_shared<FakeRouter>();
    auto presenter = std::make_shared<MainMapScreenPresenter>(queue, [](std::span<const FleetUnit> units) {
        std::vector<MarkerViewModel> models;
        for (const auto& unit : units)
            models.push_back(markerOf(*unit));
        return models;
    });
    presenter->setInteractor(interactor);
    presenter->setRouter(router);
    // Takes the place of the recording output before viewIsReady, so that the presenter hears the
    // fleet from the start.
    interactor->setOutput(presenter);
    presenter->viewIsReady();
    presenter->viewWillAppear();
    // References to the live marker layer and camera fits, so each wait below sees their current
    // state.
    const auto& markers = router->map->map.markers();
    const auto& fits = router->map->surface.fits;
    ASSERT_TRUE(wait([&] { return markers.viewModels().size() == 3; }));
    EXPECT_EQ(fits.size(), 1u) << "the first drawing fits the units";

    apply({unit(4, "Dumper", 52.4)});
    // The monitored ids are the same as before, so this fourth marker must appear without a second
    // fit.
    ASSERT_TRUE(wait([&] { return markers.viewModels().size() == 4; }));
    EXPECT_EQ(fits.size(), 1u) << "a unit the store gained leaves the user's view as it was";

    lists->unitsList.emit({1, 2});
    ASSERT_TRUE(wait([&] { return markers.viewModels().size() == 2; }));
    EXPECT_EQ(fits.size(), 2u) << "another monitored list fits its units";
}

TEST_F(MainMapScreenInteractorTest, SearchFoldsCaseInEveryScriptTheLanguagesUse)
{
    apply({unit(11, "КАМАЗ 01", 52.5), unit(12, "Émile Zola", 52.6), unit(13, "ΟΔΟΣ 7", 52.7),
           unit(14, "Ёлка Trans", 52.8), unit(15, "Straße 9", 52.9)});
    // The list has to name the new units as well, since storing them alone does not make them
    // monitored.
    lists->unitsList.emit({1, 2, 3, 11, 12, 13, 14, 15});
    ASSERT_TRUE(wait([&] { return fleet->snapshot()->unitCount() == 8; }));
    interactor->startObservingUnits();
    interactor->setShown(true);
    // EMILE finds Émile, so accents are ignored as well as case, and ΟδΌς finds ΟΔΟΣ despite its
    // accent and final sigma. The last two terms differ by a digit and by a letter and must find
    // nothing.
    const struct {
        const char* term;
        std::vector<std::int64_t> found;
    } cases[] = {
        {"камаз", {11}}, {"Камаз 0", {11}}, {"émile", {12}},  {"EMILE", {12}},  {"zola", {12}}, {"οδος", {13}},
        {"ΟδΌς", {13}},  {"ёлка", {14}},    {"straße", {15}}, {"камаз 02", {}}, {"émilie", {}},
    };
    for (const auto& test : cases) {
        interactor->search(test.term);
        // Results pile up over the cases, so the last entry belongs to the current term; this
        // check keeps back() off an empty vector.
        ASSERT_FALSE(output->results.empty());
        EXPECT_EQ(idsOf(output->results.back()), test.found) << test.term;
    }
}

} // namespace
} // namespace fleet
