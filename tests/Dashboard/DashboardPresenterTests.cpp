// The dashboard's categories, its taps and its drill-downs, over a fake interactor and router.
#include "AppTexts.hpp"
#include "Dashboard/DashboardGeosModule.hpp"
#include "Dashboard/DashboardPresenter.hpp"
#include "Dashboard/DashboardUnitsListModule.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/ManualQueue.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

struct FakeInteractor final : DashboardInteractorInput {
    void startMonitoring() override { ++starts; }
    void setActive(bool value) override { active = value; }
    // Keeps the order of the ids and skips those the snapshot lacks. Lookups use whatever snapshot
    // is in fleet at that moment, so a test can replace it to simulate changed units.
    std::vector<FleetUnit> units(const std::vector<std::int64_t>& ids) const override
    {
        std::vector<FleetUnit> found;
        for (const auto id : ids)
            if (auto unit = fleet->sharedUnit(id))
                found.push_back(unit);
        return found;
    }
    int starts = 0;
    // Empty until setActive is called, which keeps "never told" apart from "told to rest".
    std::optional<bool> active;
    std::shared_ptr<const FleetSnapshot> fleet = FleetSnapshot::of({});
};

struct FakeUnitsList final : DashboardUnitsListModuleInput {
    void update(std::vector<FleetUnit> value) override { units = std::move(value); }
    std::vector<FleetUnit> units;
};

struct FakeGeos final : DashboardGeosModuleInput {
    void update(std::vector<DashboardCategoryInfo> value) override { categories = std::move(value); }
    std::vector<DashboardCategoryInfo> categories;
};

// The router owns the modules it opens and hands out weak pointers. Resetting list or geos
// therefore acts as closing that screen: the presenter's pointer expires without any call to it.
struct FakeRouter final : DashboardRouterInput {
    std::weak_ptr<DashboardUnitsListModuleInput> openUnitsList(std::vector<FleetUnit> units,
                                                               const std::string& name) override
    {
        opened.push_back(name);
        list = std::make_shared<FakeUnitsList>();
        list->units = std::move(units);
        return list;
    }
    std::weak_ptr<DashboardGeosModuleInput> openGeofences(std::vector<DashboardCategoryInfo> categories,
                                                          std::weak_ptr<DashboardGeosModuleOutput>) override
    {
        opened.push_back("geofences");
        geos = std::make_shared<FakeGeos>();
        geos->categories = std::move(categories);
        return geos;
    }
    std::vector<std::string> opened;
    std::shared_ptr<FakeUnitsList> list;
    std::shared_ptr<FakeGeos> geos;
};

// Keeps the whole history of updates, so a test can tell that nothing was shown yet from an update
// with empty tiles.
struct FakeView final : DashboardViewInput {
    void setupInitialState() override { ++setups; }
    void update(const std::vector<DashboardCategoryInfo>& value) override { info.push_back(value); }
    int setups = 0;
    std::vector<std::vector<DashboardCategoryInfo>> info;
};

struct FakeAnalytics final : AnalyticsProvider {
    void log(AnalyticsPathEvent event) override { logged.push_back(rawValue(event)); }
    // Flattens an event to "name:status", as in "Dashboard_Status:online". Without a "status"
    // parameter the part after the colon is empty, so a missing status still shows in the
    // comparison.
    void logEvent(const std::string& name, const AnalyticsParameters& parameters) override
    {
        logged.push_back(name + ":" + (parameters.count("status") ? toString(parameters.at("status")) : ""));
    }
    void setUserProperty(const std::string&, const std::string&) override {}
    void startSession(const std::string&) override {}
    void logMessage(const std::string&) override {}
    std::vector<std::string> logged;
};

// The default of no image path differs from an empty string, and the tests use both.
DashboardZone zone(std::string name, std::int64_t id, std::vector<std::int64_t> units,
                   std::optional<std::string> imagePath = std::nullopt)
{
    return {std::move(name), id, 7, GeofenceType::circle, std::move(imagePath), std::move(units)};
}

class DashboardPresenterTest : public ::testing::Test {
protected:
    // The view is attached before viewIsReady, which sets it up and starts the interactor. Tests
    // thus begin with a visible tab and one "path_statuses" entry already logged.
    void SetUp() override
    {
        presenter = std::make_shared<DashboardPresenter>(interactor, router, main, analytics, texts);
        presenter->view = view;
        presenter->viewIsReady();
        presenter->viewWillAppear();
    }
    // A count as the counting queue hands it over, then the main queue's turn.
    void deliver(const DashboardCount& count)
    {
        // didUpdate leaves its result on the main queue, so without the pump the view and the open
        // modules would still show the previous count.
        presenter->didUpdate(count);
        main->pump();
    }
    // Joins name and count, as in "Online 0", so one comparison checks the order, the texts and
    // the numbers together.
    static std::vector<std::string> names(const std::vector<DashboardCategoryInfo>& info)
    {
        std::vector<std::string> result;
        for (const auto& category : info)
            result.push_back(category.name + " " + std::to_string(category.count));
        return result;
    }

    Localization texts = test::appTexts();
    std::shared_ptr<ManualQueue> main = std::make_shared<ManualQueue>();
    std::shared_ptr<FakeInteractor> interactor = std::make_shared<FakeInteractor>();
    std::shared_ptr<FakeRouter> router = std::make_shared<FakeRouter>();
    std::shared_ptr<FakeView> view = std::make_shared<FakeView>();
    std::shared_ptr<FakeAnalytics> analytics = std::make_shared<FakeAnalytics>();
    std::shared_ptr<DashboardPresenter> presenter;
};

TEST_F(DashboardPresenterTest, AnEmptyCountGivesTheEightTilesInTheirOrderAtZero)
{
    EXPECT_EQ(view->setups, 1);
    EXPECT_EQ(interactor->starts, 1);
    EXPECT_TRUE(view->info.empty()); // nothing before the first count
    deliver({});
    ASSERT_EQ(view->info.size(), 1u);
    const auto& info = view->info[0];
    EXPECT_EQ(names(info),
              (std::vector<std::string>{"Online 0", "Offline 0", "Stationary 0", "Stationary with ignition on 0",
                                        "Moving 0", "Located by LBS 0", "No current state 0", "No messages 0"}));
    // Images and statuses are collected in tile order and compared as whole lists. A missing value
    // becomes "", which matches no expected entry and so fails instead of being skipped.
    std::vector<std::string> images, statuses;
    for (const auto& category : info) {
        EXPECT_TRUE(category.itemsId.empty());
        images.push_back(category.imageName.value_or(""));
        statuses.push_back(category.analyticsStatus.value_or(""));
    }
    EXPECT_EQ(images, (std::vector<std::string>{"dashboard_online", "dashboard_offline", "dashboard_stationary",
                                                "dashboard_stationary_key", "dashboard_moving", "dashboard_lbs",
                                                "dashboard_no_actual", "dashboard_no_message"}));
    EXPECT_EQ(statuses, (std::vector<std::string>{"online", "offline", "stationary", "stationary_ign", "moving",
                                                  "lbs_data", "no_actual_state", "no_data"}));
    // Indexes follow the order checked above: 4 is "Moving" and 3 is "Stationary with ignition
    // on".
    EXPECT_EQ(info[4].colorState, DashboardColorState::on);
    EXPECT_EQ(info[3].colorState, DashboardColorState::stationary);
    // The entry comes from the tab appearing; delivering a count adds none.
    EXPECT_EQ(analytics->logged, std::vector<std::string>{"path_statuses"});
}

TEST_F(DashboardPresenterTest, GeofencesFollowTheTilesByCountThenByNameDescending)
{
    DashboardCount count;
    // Alpha and Beta tie at two units, and Alpha is given first, so Beta can lead only through the
    // descending name order. "Small" with 3 follows "Big" with 5, which shows that the count
    // outranks the name.
    count.zones = {zone("Alpha", 1, {1, 2}), zone("Small", 2, {1, 2, 3}), zone("Beta", 3, {4, 5}),
                   zone("Big", 4, {1, 2, 3, 4, 5}, "/zone/4.png"), zone("Empty path", 5, {9}, "")};
    deliver(count);
    const auto geofences = presenter->geofenceCategories();
    EXPECT_EQ(names(geofences), (std::vector<std::string>{"Big 5", "Small 3", "Beta 2", "Alpha 2", "Empty path 1"}));
    EXPECT_EQ(geofences[0].imagePath, "/zone/4.png");
    // The icon for the circle type is set even though this zone has an image path of its own.
    EXPECT_EQ(geofences[0].imageName, "ic_circle");
    EXPECT_FALSE(geofences[4].imagePath); // an empty path loads nothing
    // Geofence categories carry no status, which goes with their taps logging nothing.
    EXPECT_FALSE(geofences[0].analyticsStatus);
    EXPECT_EQ(geofences[0].colorState, DashboardColorState::geofences);
    // The share bar shows: geofences take the base colour, not none at all.
    EXPECT_FALSE(colorName(DashboardColorState::geofences));
    EXPECT_EQ(colorName(DashboardColorState::lbs), "orange_1");
}

TEST_F(DashboardPresenterTest, TapsLogTheTilesStatusOpenOneListAtATimeAndCountsRefreshWhatIsOpen)
{
    // Depot shares unit 2 with the Online tile, and unit 3 is in the fleet but not yet in
    // connection[0]; it joins that group later in the test.
    auto a = std::make_shared<Unit>(1), b = std::make_shared<Unit>(2), c = std::make_shared<Unit>(3);
    interactor->fleet = FleetSnapshot::of({a, b, c});
    DashboardCount count;
    count.connection[0] = {1, 2};
    count.zones = {zone("Depot", 1, {2, 3})};
    deliver(count);

    presenter->didSelectCategory(presenter->info()[0]);
    // A second tap while the list is alive does nothing, even on another tile.
    presenter->didSelectCategory(presenter->info()[1]);
    // One entry after two taps: the second found the first list still alive.
    EXPECT_EQ(router->opened, std::vector<std::string>{"Online"});
    ASSERT_TRUE(router->list);
    EXPECT_EQ(router->list->units.size(), 2u);

    // The tab is covered by the list: counting goes on for it; a new count refreshes the same
    // units (fresh values), not the ones that joined the category since.
    presenter->viewDidDisappear();
    // Being covered would normally stop the counting, but the living list still needs fresh
    // values, so the interactor is kept active.
    EXPECT_EQ(interactor->active, true);
    auto a2 = std::make_shared<Unit>(1);
    a2->name = "Renamed";
    interactor->fleet = FleetSnapshot::of({a2, b, c});
    // Unit 2 leaves the category and unit 3 joins it. The open list must still show 1 and 2,
    // because it is refreshed by the ids it was opened with, not by the category's current ones.
    count.connection[0] = {1, 3};
    deliver(count);
    ASSERT_EQ(router->list->units.size(), 2u);
    // The name comes from the new Unit object, so the refresh looked the ids up again in the
    // current snapshot.
    EXPECT_EQ(router->list->units[0]->name, "Renamed");
    EXPECT_EQ(router->list->units[1]->id, 2);

    // Closing the list lets the counting rest while the tab stays hidden.
    router->list.reset();
    // Dropping the list sends nothing to the presenter, so a further count is delivered to give it
    // the chance to notice that the pointer has expired and let the interactor rest.
    deliver(count);
    EXPECT_EQ(interactor->active, false);

    // A geofence row opens its units and logs nothing; the header logs "geofences" and opens
    // the breakdown, which the next count refreshes.
    presenter->viewWillAppear();
    presenter->didSelectCategory(presenter->geofenceCategories()[0]);
    // Closes the Depot list, since an open list would block the header's tap.
    router->list.reset();
    presenter->didSelectGeofences();
    // The repeated tap finds the breakdown alive and opens nothing, hence the single "geofences"
    // entry below.
    presenter->didSelectGeofences();
    EXPECT_EQ(router->opened, (std::vector<std::string>{"Online", "Depot", "geofences"}));
    // Unlike a units list, the breakdown takes the full set of geofences from a new count, so Yard
    // joins it while it is open.
    count.zones.push_back(zone("Yard", 2, {1}));
    deliver(count);
    ASSERT_TRUE(router->geos);
    EXPECT_EQ(names(router->geos->categories), (std::vector<std::string>{"Depot 2", "Yard 1"}));
    // The second "path_statuses" comes from the tab appearing again. Nothing stands between it and
    // the "geofences" status, although the Depot row was opened in that time.
    EXPECT_EQ(analytics->logged, (std::vector<std::string>{"path_statuses", "Dashboard_Status:online", "path_statuses",
                                                           "Dashboard_Status:geofences"}));

    // A tile without units still opens its (empty) list.
    router->geos.reset();
    // The list was reset earlier and not reopened, so a non-null router->list afterwards can only
    // come from this tap.
    presenter->didSelectCategory(presenter->info()[7]);
    ASSERT_TRUE(router->list);
    EXPECT_TRUE(router->list->units.empty());
}

// A units list and a breakdown over fake views.
struct FakeListView final : DashboardUnitsListViewInput {
    void setupInitialState() override {}
    void setTitle(const std::string& value) override { title = value; }
    // Rows are replaced, not appended, so they show the latest update alone. The total is kept
    // apart because it does not shrink with a search.
    void update(const std::vector<FleetUnit>& value, std::size_t total) override
    {
        rows.clear();
        for (const auto& unit : value)
            rows.push_back(unit->name);
        count = total;
    }
    std::string title;
    std::vector<std::string> rows;
    std::size_t count = 0;
};

// The three actions share one list, so a test checks their order as well as their targets.
struct FakeListRouter final : DashboardUnitsListRouterInput {
    void openUnitCard(const FleetUnit& unit) override { opened.push_back("card " + unit->name); }
    void openItemActions(const FleetUnit& unit) override { opened.push_back("actions " + unit->name); }
    void back() override { opened.push_back("back"); }
    std::vector<std::string> opened;
};

FleetUnit named(std::int64_t id, std::string name)
{
    auto unit = std::make_shared<Unit>(id);
    unit->name = std::move(name);
    return unit;
}

TEST(DashboardUnitsList, SearchesLowerCasedComposedNamesAndTheBadgeKeepsTheTotal)
{
    auto router = std::make_shared<FakeListRouter>();
    auto view = std::make_shared<FakeListView>();
    // "Café" composed, "Cafe\u0301" decomposed, a Cyrillic and a Greek capital name.
    DashboardUnitsListPresenter presenter({named(1, "Truck 7"), named(2, "Caf\u00e9 van"), named(3, "Cafe\u0301 bus"),
                                           named(4, "\u041c\u0410\u0417"), named(5, "\u03a3\u0399\u039c\u0391")},
                                          "Online", router);
    presenter.view = view;
    // Fills the title and the rows from the constructor's arguments, so the view has to be
    // attached first.
    presenter.viewIsReady();
    EXPECT_EQ(view->title, "Online");
    EXPECT_EQ(view->rows.size(), 5u);

    struct Case {
        const char* search;
        std::vector<std::string> rows;
    };
    // "RUC" shows that a match may lie inside a word and ignores case. "cafe " finds nothing
    // because the accented letter stands where the plain e would have to be. A single space is not
    // trimmed away: it matches the three names that contain one and leaves out the two single-word
    // names.
    const std::vector<Case> cases = {
        {"RUC", {"Truck 7"}},
        // Canonical equivalents match both ways; an accent is not folded away.
        {"CAF\u00c9", {"Caf\u00e9 van", "Cafe\u0301 bus"}},
        {"cafe\u0301", {"Caf\u00e9 van", "Cafe\u0301 bus"}},
        {"cafe ", {}},
        {"\u043c\u0430\u0437", {"\u041c\u0410\u0417"}},
        {"\u03c3\u03b9", {"\u03a3\u0399\u039c\u0391"}},
        {" ", {"Caf\u00e9 van", "Cafe\u0301 bus", "Truck 7"}},
        {"zzz", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        presenter.filterUnits(c.search);
        auto rows = view->rows;
        auto expected = c.rows;
        // Both sides are sorted so the table checks which rows match; their order is checked after
        // the live update below.
        std::sort(rows.begin(), rows.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(rows, expected);
        // Stays at 5 even when no row matches.
        EXPECT_EQ(view->count, 5u);
    }

    // A live update keeps the search; clearing it shows every unit in the given order.
    presenter.filterUnits("van");
    // The search "van" is applied to the new units: two of the three match, while the badge takes
    // the new total of 3.
    presenter.update({named(2, "Caf\u00e9 van"), named(6, "Vanguard"), named(1, "Truck 7")});
    EXPECT_EQ(view->rows, (std::vector<std::string>{"Caf\u00e9 van", "Vanguard"}));
    EXPECT_EQ(view->count, 3u);
    // Positions refer to the filtered rows. Row 1 is Vanguard, and position 2 below opens nothing
    // although the unfiltered list has Truck 7 there.
    presenter.didSelectUnit(1);
    presenter.didRequestActions(0);
    presenter.didRequestActions(2); // past the rows: nothing
    presenter.filterUnits("");
    EXPECT_EQ(view->rows, (std::vector<std::string>{"Caf\u00e9 van", "Vanguard", "Truck 7"}));
    presenter.didTapBack();
    EXPECT_EQ(router->opened, (std::vector<std::string>{"card Vanguard", "actions Caf\u00e9 van", "back"}));
}

struct FakeGeosView final : DashboardGeosViewInput {
    void setupInitialState() override {}
    void update(const std::vector<DashboardCategoryInfo>& value, const std::vector<double>& shares) override
    {
        rows = value.size();
        lastShares = shares;
    }
    std::size_t rows = 0;
    std::vector<double> lastShares;
};

struct RecordingGeosOutput final : DashboardGeosModuleOutput {
    void didSelectCategory(const DashboardCategoryInfo& category) override { selected.push_back(category.name); }
    std::vector<std::string> selected;
};

DashboardCategoryInfo geofenceCategory(std::string name, std::size_t count)
{
    DashboardCategoryInfo info;
    info.name = std::move(name);
    info.count = count;
    info.colorState = DashboardColorState::geofences;
    return info;
}

// The counts give shares that a double holds exactly, such as 2 / 4 = 0.5, so comparing whole
// vectors for equality is sound.
TEST(DashboardGeos, SharesAreEachCountOverTheSumAndARowOpensTheCategoryNowInIt)
{
    EXPECT_EQ(dashboardShares({geofenceCategory("A", 2), geofenceCategory("B", 1), geofenceCategory("C", 1)}),
              (std::vector<double>{0.5, 0.25, 0.25}));
    // A sum of zero must give zeros: 0 / 0 would be NaN, which is not equal even to itself.
    EXPECT_EQ(dashboardShares({geofenceCategory("A", 0), geofenceCategory("B", 0)}), (std::vector<double>{0, 0}));
    EXPECT_TRUE(dashboardShares({}).empty());

    auto output = std::make_shared<RecordingGeosOutput>();
    auto view = std::make_shared<FakeGeosView>();
    DashboardGeosPresenter presenter({geofenceCategory("Depot", 3)}, output, nullptr);
    presenter.view = view;
    presenter.viewIsReady();
    EXPECT_EQ(view->rows, 1u);
    // Row 0 held Depot and now holds Yard, so the tap below must use the categories of the latest
    // update. Both counts are 4 of 8, hence two shares of 0.5.
    presenter.update({geofenceCategory("Yard", 4), geofenceCategory("Depot", 4)});
    EXPECT_EQ(view->lastShares, (std::vector<double>{0.5, 0.5}));
    presenter.didSelectItem(0);
    // Past the two rows, so nothing reaches the output.
    presenter.didSelectItem(5);
    presenter.didTapBack(); // without a router: nothing
    EXPECT_EQ(output->selected, std::vector<std::string>{"Yard"});
    // An update without categories must reach the view as well, or the old rows would stay on
    // screen.
    presenter.update({});
    EXPECT_EQ(view->rows, 0u);
}

} // namespace
} // namespace fleet
