// The presenters of the work-list tab, the units and groups lists and the compact lists,
// driven through their view and router interfaces.
#include "UnitsTestSupport.hpp"

#include "Platform/Localization.hpp"
#include "Platform/TextHelpers.hpp"
#include "Platform/UserDefaults.hpp"
#include "Units/CompactLists/CompactUnitsList.hpp"
#include "Units/GroupsList/GroupsListPresenter.hpp"
#include "Units/ObjectsList/ObjectsListModule.hpp"
#include "Units/UnitsList/UnitsListPresenter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

namespace fleet {
namespace {

// Defaults to English, which is why the expected texts in the tests are plain English; the Russian
// placeholder check passes its own language code.
std::shared_ptr<const Localization> strings(const std::string& language = "en")
{
    return std::make_shared<Localization>(Localization::defaultStringsFolder(), language);
}

// Without data the unit keeps the lastUpdateTime that its constructor gives it; setting that field
// is what lets the row height test tell a unit with data from one without.
Unit namedUnit(std::int64_t id, std::string name, bool withData = false)
{
    Unit unit(id);
    unit.name = std::move(name);
    if (withData)
        unit.lastUpdateTime = 1767268800;
    return unit;
}

// What a view was told, in order.
struct Calls {
    std::vector<std::string> log;
    void add(std::string call) { log.push_back(std::move(call)); }
    // Tells neither the order nor how often a call came, so tests that depend on either compare
    // the whole log, look at its last entry or count entries.
    bool has(const std::string& call) const { return std::find(log.begin(), log.end(), call) != log.end(); }
};

// ---------------------------------------------------------------- the work-list tab

class FakeObjectsListView final : public ObjectsListViewInput {
public:
    void setupInitialState() override { calls.add("setup"); }
    void showLoading() override { calls.add("showLoading"); }
    void hideLoading() override { calls.add("hideLoading"); }
    // The segment, the placeholder and the empty view flag are kept as state and left out of the
    // log, so exact log comparisons list just the setup, loading and search calls.
    void selectSegment(int index) override { segment = index; }
    void setSearchPlaceholder(const std::string& text) override { placeholder = text; }
    void setSearchText(const std::string& text) override
    {
        searchText = text;
        calls.add("setSearchText");
    }
    void endSearchEditing() override { calls.add("endSearchEditing"); }
    void setEmptyViewVisible(bool visible) override { emptyVisible = visible; }
    Calls calls;
    // No content has index -1, so a presenter that forgot to select a segment could not match the
    // expected 0 or 1.
    int segment = -1;
    std::string placeholder;
    // Starts with text in it, so finding it empty later proves that the presenter cleared it.
    std::string searchText = "typed";
    bool emptyVisible = false;
};

// Records which list or editing screen was asked for and opens nothing; the module output it is
// handed is ignored, so each test plays the embedded list itself.
class FakeObjectsListRouter final : public ObjectsListRouterInput {
public:
    void showUnitsList(std::weak_ptr<ObjectsListModuleOutput>) override { shown.push_back(ObjectsListContent::units); }
    void showGroupsList(std::weak_ptr<ObjectsListModuleOutput>) override
    {
        shown.push_back(ObjectsListContent::groups);
    }
    void openEditList(const std::string& title, EditListKind kind, std::weak_ptr<ObjectsListModuleOutput>) override
    {
        edits.emplace_back(title, kind);
    }
    std::vector<ObjectsListContent> shown;
    std::vector<std::pair<std::string, EditListKind>> edits;
};

class FakeSearchable final : public SearchableModuleInput {
public:
    void search(const std::string& term) override { terms.push_back(term); }
    // Counted apart from the terms, so a test can tell a plain reload from a repeated search.
    void reload() override { ++reloads; }
    std::vector<std::string> terms;
    int reloads = 0;
};

// Each call of make builds a new presenter over the same defaults, view and router, which imitates
// a restart of the app: what one presenter saved, the next one reads.
class ObjectsListPresenterTest : public ::testing::Test {
protected:
    std::shared_ptr<ObjectsListPresenter> make()
    {
        auto presenter = std::make_shared<ObjectsListPresenter>(router, *defaults, *texts, nullptr);
        presenter->view = view;
        return presenter;
    }
    // Must be declared before defaults, whose file path is built from it: members are initialized
    // in declaration order and destroyed in reverse, so the folder also outlives the defaults.
    test::TemporaryFolder folder;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
    std::shared_ptr<const Localization> texts = strings();
    std::shared_ptr<FakeObjectsListView> view = std::make_shared<FakeObjectsListView>();
    std::shared_ptr<FakeObjectsListRouter> router = std::make_shared<FakeObjectsListRouter>();
};

TEST_F(ObjectsListPresenterTest, TheSavedSegmentDecidesTheFirstListAndAChoiceIsKept)
{
    struct Case {
        std::optional<std::int64_t> saved;
        ObjectsListContent opens;
    };
    // No saved value and 0 open the units; 1 opens the groups, and so does 7, a value that has no
    // segment of its own.
    for (const Case& c : {Case{std::nullopt, ObjectsListContent::units}, Case{0, ObjectsListContent::units},
                          Case{1, ObjectsListContent::groups}, Case{7, ObjectsListContent::groups}}) {
        // The defaults live through all rounds, so the case without a saved value has to remove
        // the key that an earlier round may have left.
        if (c.saved)
            defaults->set(ObjectsListPresenter::tabIndexKey, *c.saved);
        else
            defaults->remove(ObjectsListPresenter::tabIndexKey);
        // The router is shared by the rounds too; without clearing it the check for exactly one
        // opened list would fail from the second round on.
        router->shown.clear();
        auto presenter = make();
        presenter->viewIsReady();
        ASSERT_EQ(router->shown.size(), 1u);
        EXPECT_EQ(router->shown[0], c.opens) << (c.saved ? *c.saved : -1);
        // The selected segment follows the list that opened and not the raw saved number: for a
        // saved 7 it is the index of the groups.
        EXPECT_EQ(view->segment, static_cast<int>(c.opens));
        EXPECT_TRUE(view->calls.has("showLoading"));
    }
    // The user's choice is what the next start opens; the saved 7 becomes a plain 0 or 1.
    auto presenter = make();
    presenter->viewIsReady();
    view->calls.log.clear();
    // The last round left 7 in the defaults, so reading 0 afterwards shows that the choice was
    // written.
    presenter->didChangeTab(0);
    EXPECT_EQ(defaults->integer(ObjectsListPresenter::tabIndexKey), 0);
    EXPECT_EQ(view->searchText, "");
    // The log was emptied just before the tap, so this is the full sequence for a tab change: the
    // text is cleared, editing ends, then the cover goes up for the new list.
    EXPECT_EQ(view->calls.log, (std::vector<std::string>{"setSearchText", "endSearchEditing", "showLoading"}));
    // An unknown index must neither be stored nor open another list, so both the saved 0 and the
    // last opened list stay as they were.
    presenter->didChangeTab(5); // no such segment
    EXPECT_EQ(defaults->integer(ObjectsListPresenter::tabIndexKey), 0);
    EXPECT_EQ(router->shown.back(), ObjectsListContent::units);
}

TEST_F(ObjectsListPresenterTest, TheCountFillsThePlaceholderInTheAppDigitsAndZeroShowsTheEmptyView)
{
    auto presenter = make();
    presenter->viewIsReady();
    // Nothing is saved in the fresh folder, so the units tab is open and the placeholder speaks of
    // units; a count of 0 also turns on the empty view, and the 3 below turns it off again.
    presenter->didUpdateItemsCount(0);
    EXPECT_EQ(view->placeholder, "Search through 0 units");
    EXPECT_TRUE(view->emptyVisible);
    presenter->didUpdateItemsCount(3);
    EXPECT_FALSE(view->emptyVisible);
    EXPECT_EQ(view->calls.log.back(), "hideLoading");
    presenter->didChangeTab(1);
    // The same call now words the placeholder for groups, because the tab change before it
    // switched the current content.
    presenter->didUpdateItemsCount(1234);
    EXPECT_EQ(view->placeholder, "Search through 1234 groups"); // no grouping

    // The count is written in the app language's digits, which some languages have of their own.
    EXPECT_EQ(localizedString(25, "ar-EG"), "٢٥");
    EXPECT_EQ(searchPlaceholder(*strings("ru"), ObjectsListContent::groups, 3), "Поиск среди 3 групп");
}

TEST_F(ObjectsListPresenterTest, SearchEditAndTimeZoneReachTheEmbeddedList)
{
    auto presenter = make();
    presenter->viewIsReady();
    // The test holds the only strong reference, since the presenter receives a weak one; that is
    // what makes the reset at the end really destroy the list.
    auto list = std::make_shared<FakeSearchable>();
    presenter->setSearchableInput(list);
    presenter->searchTextDidChange("t");
    presenter->searchTextDidChange("tr");
    presenter->timeZoneDidChange();
    EXPECT_EQ(list->terms, (std::vector<std::string>{"t", "tr"}));
    EXPECT_EQ(list->reloads, 1); // the search stays as it was

    // The index picks both the title and the kind of the editing screen: 1 gives the groups, 0 the
    // units. They are tapped in reverse order, so a fixed answer could not pass.
    presenter->didTapEdit(1);
    presenter->didTapEdit(0);
    ASSERT_EQ(router->edits.size(), 2u);
    EXPECT_EQ(router->edits[0], std::make_pair(std::string("Groups"), EditListKind::groups));
    EXPECT_EQ(router->edits[1], std::make_pair(std::string("Units"), EditListKind::units));

    // Leaving the editing screen clears the search of the tab and of the list.
    view->searchText = "tr";
    // The embedded list gets an empty term in addition to the cleared field; otherwise it would
    // stay filtered by a text that is no longer visible.
    presenter->didFinishEditing();
    EXPECT_EQ(list->terms.back(), "");
    EXPECT_EQ(view->searchText, "");
    presenter->listWillBeginDragging();
    EXPECT_EQ(view->calls.log.back(), "endSearchEditing");

    // A list that is gone is simply not told.
    list.reset();
    // There is nothing left to assert on: the step passes when the presenter notices the expired
    // weak reference and returns without a crash.
    presenter->searchTextDidChange("x");
}

// ---------------------------------------------------------------- the units list

class FakeUnitsListView final : public UnitsListViewInput {
public:
    void setupInitialState() override { calls.add("setup"); }
    void showLoading() override { calls.add("showLoading"); }
    void hideLoading() override { calls.add("hideLoading"); }
    void scrollToTop() override { calls.add("scrollToTop"); }
    void update(UnitRows rows) override
    {
        calls.add("update");
        this->rows = std::move(rows);
    }
    void reloadData() override { calls.add("reloadData"); }
    // The test sets this flag itself and has to keep it in line with the viewDidShow and
    // viewDidHide calls it makes.
    bool isShown() const override { return shown; }
    Calls calls;
    // Null until the first update, which differs from a list that arrived empty; tests check for
    // null before they look inside.
    UnitRows rows;
    bool shown = true;
};

class FakeUnitsRouter final : public UnitsListRouterInput {
public:
    void openUnitInfo(const Unit& unit) override { opened.push_back(unit.id); }
    void showActions(ItemActionListEntity item) override { sheets.push_back(std::move(item)); }
    std::vector<std::int64_t> opened;
    std::vector<ItemActionListEntity> sheets;
};

// The interactor's side of the presenter: the terms asked for, and the units it hands back,
// from another thread as the real one does.
class ScriptedUnitsSource final : public UnitsListInteractorInput {
public:
    // Only notes the term and answers nothing, so the test decides when a result arrives by
    // calling didLoad or unitsDidNotChange on the presenter.
    void loadUnits(std::string term) override { terms.push_back(std::move(term)); }
    void setShown(bool value) override { shown.push_back(value); }
    std::vector<std::string> terms;
    std::vector<bool> shown;
};

// Wraps each unit and the list itself as shared constant objects, the form in which didLoad takes
// them.
UnitRows rowsOf(std::vector<Unit> units)
{
    std::vector<FleetUnit> rows;
    for (auto& unit : units)
        rows.push_back(std::make_shared<const Unit>(std::move(unit)));
    return std::make_shared<const std::vector<FleetUnit>>(std::move(rows));
}

// Stands in for the tab above a list. Each count is kept, so a test can check how many reports
// came as well as the latest number; the search tests call the list directly, so the searchable
// input is dropped.
class FakeTab final : public ObjectsListModuleOutput {
public:
    void setSearchableInput(std::weak_ptr<SearchableModuleInput>) override {}
    void didUpdateItemsCount(std::size_t count) override { counts.push_back(count); }
    void listWillBeginDragging() override { ++drags; }
    void didFinishEditing() override { ++finished; }
    std::vector<std::size_t> counts;
    int drags = 0;
    int finished = 0;
};

TEST(UnitsListPresenterTest, ListsReachTheViewOnTheMainQueueWithTheirCountAndSearchShowsLoadingFirst)
{
    auto main = std::make_shared<ManualQueue>();
    auto source = std::make_shared<ScriptedUnitsSource>();
    auto router = std::make_shared<FakeUnitsRouter>();
    auto view = std::make_shared<FakeUnitsListView>();
    auto tab = std::make_shared<FakeTab>();
    auto presenter = std::make_shared<UnitsListPresenter>(main, source, router);
    presenter->view = view;
    presenter->moduleOutput = tab;

    presenter->viewIsReady();
    // The first load is asked for with an empty term as soon as the view is ready.
    EXPECT_EQ(source->terms, std::vector<std::string>{""});
    EXPECT_FALSE(view->calls.has("showLoading")); // the first list needs no cover

    // No pump follows, so the rows and the count must have reached the view and the tab by the
    // time didLoad returns.
    presenter->didLoad(rowsOf({namedUnit(2, "Van 002"), namedUnit(1, "Truck 001", true)}));
    ASSERT_NE(view->rows, nullptr);
    ASSERT_EQ(view->rows->size(), 2u);
    EXPECT_EQ((*view->rows)[1]->name, "Truck 001");
    EXPECT_EQ(tab->counts, std::vector<std::size_t>{2});
    EXPECT_EQ(view->calls.log.back(), "hideLoading");

    view->calls.log.clear();
    presenter->search("tr"); // on the main queue, as the tab calls it
    // The list jumps to the top before the cover goes up, and both happen within the search call,
    // ahead of any result.
    EXPECT_EQ(view->calls.log, (std::vector<std::string>{"scrollToTop", "showLoading"}));
    EXPECT_EQ(source->terms.back(), "tr");
    // A search can end with the same list as before. No new rows come then, yet the cover that
    // search put up still has to go down.
    presenter->unitsDidNotChange();
    main->pump();
    EXPECT_EQ(view->calls.log.back(), "hideLoading");
    presenter->didLoad(rowsOf({}));
    // The second count belongs to the empty list; unitsDidNotChange reported none. An empty list
    // must still be reported, because the tab needs the 0 for its empty view.
    ASSERT_EQ(tab->counts.size(), 2u);
    EXPECT_EQ(tab->counts.back(), 0u);
    EXPECT_TRUE(view->rows->empty());

    presenter->didSelect(namedUnit(5, "Bus"));
    presenter->didLongPress(namedUnit(6, "Car"));
    presenter->didBeginScrolling();
    EXPECT_EQ(router->opened, std::vector<std::int64_t>{5});
    ASSERT_EQ(router->sheets.size(), 1u);
    // The sheet item is a variant, and std::get throws if the long press produced anything other
    // than a unit.
    EXPECT_EQ(std::get<Unit>(router->sheets[0]).id, 6);
    EXPECT_EQ(tab->drags, 1);

    // Row heights follow whether the unit has data to show.
    EXPECT_EQ(UnitRowModel::height(namedUnit(1, "a", true)), 105);
    EXPECT_EQ(UnitRowModel::height(namedUnit(1, "a", false)), 67);
}

// Another tab is up: the list stops following the fleet, and a list that still arrives is
// kept and shown once when the list comes on screen again; while shown, every list reaches it.
TEST(UnitsListPresenterTest, AHiddenListStopsFollowingAndShownAgainShowsTheNewestListOnce)
{
    auto main = std::make_shared<ManualQueue>();
    auto view = std::make_shared<FakeUnitsListView>();
    auto tab = std::make_shared<FakeTab>();
    auto source = std::make_shared<ScriptedUnitsSource>();
    auto presenter = std::make_shared<UnitsListPresenter>(main, source, std::make_shared<FakeUnitsRouter>());
    presenter->view = view;
    presenter->moduleOutput = tab;
    presenter->viewIsReady();
    // Numbers start at 1, so a poll of "Bus" with a count of 2 delivers "Bus 1" and "Bus 2", and
    // the first name tells which poll is on screen.
    auto poll = [&](const std::string& prefix, std::size_t count) {
        std::vector<Unit> units;
        for (std::size_t i = 0; i < count; ++i)
            units.push_back(namedUnit(std::int64_t(i + 1), prefix + " " + std::to_string(i + 1)));
        presenter->didLoad(rowsOf(std::move(units)));
    };
    // Changes the view's flag before the callback, so a presenter that asks isShown during the
    // callback gets the new state.
    auto show = [&](bool shown) {
        view->shown = shown;
        if (shown)
            presenter->viewDidShow();
        else
            presenter->viewDidHide();
    };
    auto updates = [&] { return std::count(view->calls.log.begin(), view->calls.log.end(), "update"); };
    // Gives an empty string both before the first update and for an empty list.
    auto firstName = [&] { return view->rows && !view->rows->empty() ? view->rows->front()->name : ""; };

    // The expectations are running totals since the start and not the effect of one step: updates
    // counts all view updates so far, counts and following are the whole histories of the tab and
    // the source.
    struct Step {
        const char* what;
        std::function<void()> act;
        std::ptrdiff_t updates;
        std::string firstName;
        std::vector<std::size_t> counts;
        std::vector<bool> following;
    };
    // While hidden, "Van" and then "Bus" arrive: no update and no count. Showing gives one update
    // with "Bus 1" and the count 2, and "Van" is never seen. Showing again adds a true to the
    // source's history but no update, as nothing is waiting.
    const std::vector<Step> steps{
        {"hidden from the start", [&] { show(false); }, 0, "", {}, {false}},
        {"a list while hidden", [&] { poll("Van", 3); }, 0, "", {}, {false}},
        {"another list while hidden", [&] { poll("Bus", 2); }, 0, "", {}, {false}},
        {"shown: the newest list, once", [&] { show(true); }, 1, "Bus 1", {2}, {false, true}},
        {"shown again with nothing new", [&] { show(true); }, 1, "Bus 1", {2}, {false, true, true}},
        {"a list while shown", [&] { poll("Car", 4); }, 2, "Car 1", {2, 4}, {false, true, true}},
        {"hidden again, a list",
         [&] {
             // Hiding comes first, so the five "Tram" units have to wait: the view keeps "Car 1"
             // and the tab hears 5 only in the next step.
             show(false);
             poll("Tram", 5);
         },
         2,
         "Car 1",
         {2, 4},
         {false, true, true, false}},
        {"shown once more", [&] { show(true); }, 3, "Tram 1", {2, 4, 5}, {false, true, true, false, true}},
    };
    // All steps act on one presenter, so their order matters and a failing step can make later
    // ones fail as well; the step's text in the message shows where it began.
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(updates(), step.updates) << step.what;
        EXPECT_EQ(firstName(), step.firstName) << step.what;
        EXPECT_EQ(tab->counts, step.counts) << step.what;
        EXPECT_EQ(source->shown, step.following) << step.what;
    }
    EXPECT_EQ(view->calls.log.back(), "hideLoading");
}

// ---------------------------------------------------------------- the groups list

class FakeGroupsListView final : public GroupsListViewInput {
public:
    void setupView() override {}
    void showLoading() override { calls.add("showLoading"); }
    void hideLoading() override { calls.add("hideLoading"); }
    void scrollToTop() override { calls.add("scrollToTop"); }
    void update(GroupItems groups) override
    {
        calls.add("update");
        shown = std::move(groups);
    }
    // Kept apart from the log, with one entry for each request, so a test sees which sections were
    // reloaded together.
    void reloadSections(const std::vector<int>& sections) override { reloaded.push_back(sections); }
    void refreshVisibleRows() override { calls.add("refresh"); }
    void reloadData() override { calls.add("reloadData"); }
    Calls calls;
    GroupItems shown;
    std::vector<std::vector<int>> reloaded;
};

// Hands the units it is asked for back on the main queue, as the interactor does.
class ScriptedGroupsSource final : public GroupsListInteractorInput {
public:
    explicit ScriptedGroupsSource(std::shared_ptr<ManualQueue> main) : main_(std::move(main)) {}
    void start() override { ++starts; }
    void setShown(bool value) override { shown.push_back(value); }
    // Ids from 100 up play the units that are not stored and are left out of the answer. The
    // completion waits in the queue until the test pumps it, which leaves time to see the loading
    // cover.
    void loadUnits(std::vector<std::int64_t> ids, std::function<void(std::vector<Unit>)> completion) override
    {
        asked.push_back(ids);
        std::vector<Unit> found;
        for (auto id : ids)
            if (id < 100)
                found.push_back(namedUnit(id, "Unit " + std::to_string(id)));
        main_->async([completion = std::move(completion), found] { completion(found); });
    }
    int starts = 0;
    std::vector<std::vector<std::int64_t>> asked;
    std::vector<bool> shown;

private:
    std::shared_ptr<ManualQueue> main_;
};

// The units are what the row shows, the members are the ids the group itself lists. They are
// passed separately so that a test can let them differ.
GroupPair pair(std::int64_t id, std::string name, std::vector<Unit> units = {}, std::vector<std::int64_t> members = {})
{
    auto group = std::make_shared<Group>(id);
    group->name = std::move(name);
    group->unitIds = std::move(members);
    std::vector<FleetUnit> shared;
    for (auto& unit : units)
        shared.push_back(std::make_shared<const Unit>(std::move(unit)));
    return {std::move(group), std::move(shared)};
}

std::vector<std::string> names(const GroupItems& groups)
{
    std::vector<std::string> result;
    for (const auto& group : groups)
        result.push_back(group->group->name);
    return result;
}

class GroupsListPresenterTest : public ::testing::Test {
protected:
    // Runs after the members below are built, so the view and the tab are attached before
    // viewIsReady, and each test begins with a list that has already started its source.
    GroupsListPresenterTest()
    {
        presenter->view = view;
        presenter->moduleOutput = tab;
        presenter->viewIsReady();
    }
    // The interactor calls on the main queue.
    void deliver(const std::function<void()>& call)
    {
        // Pumping after the call runs whatever the presenter queued, so the assertions that follow
        // see the finished state.
        call();
        main->pump();
    }
    // Declared first because the source and the presenter below take this queue when they are
    // built; both must share it for one pump to serve them.
    std::shared_ptr<ManualQueue> main = std::make_shared<ManualQueue>();
    std::shared_ptr<ScriptedGroupsSource> source = std::make_shared<ScriptedGroupsSource>(main);
    std::shared_ptr<FakeUnitsRouter> router = std::make_shared<FakeUnitsRouter>();
    std::shared_ptr<FakeGroupsListView> view = std::make_shared<FakeGroupsListView>();
    std::shared_ptr<FakeTab> tab = std::make_shared<FakeTab>();
    std::shared_ptr<GroupsListPresenter> presenter = std::make_shared<GroupsListPresenter>(main, source, router);
};

TEST_F(GroupsListPresenterTest, GroupsAreOrderedByNameWithNumbersByValueAndTheSearchMatchesGroupNamesOnly)
{
    EXPECT_EQ(source->starts, 1);
    deliver([&] {
        presenter->didLoad({pair(5, "depot 10"),
                            pair(3, "Depot 2", {namedUnit(1, "Truck 10"), namedUnit(2, "truck 9")}), pair(9, "Depot 2"),
                            pair(4, "North")});
    });
    // Case is ignored and digits compare as numbers, so "Depot 2" comes before "depot 10",
    // although the character 1 sorts before 2.
    EXPECT_EQ(names(view->shown), (std::vector<std::string>{"Depot 2", "Depot 2", "depot 10", "North"}));
    EXPECT_EQ(view->shown[0]->group->id, 3); // equal names: the smaller id first
    // Units within a group follow the same rule: 9 before 10, whatever the case and the order of
    // delivery.
    EXPECT_EQ(view->shown[0]->units[0]->name, "truck 9");
    EXPECT_EQ(tab->counts.back(), 4u);

    struct Case {
        std::string term;
        std::vector<std::string> shown;
    };
    // The term may stand anywhere in the name, so "th" finds "North". Each search starts from the
    // full list and not from the previous result: after "truck" leaves nothing, the empty term
    // brings back all four.
    for (const Case& c : {Case{"DEPOT", {"Depot 2", "Depot 2", "depot 10"}}, Case{"th", {"North"}},
                          Case{"truck", {}}, // a unit's name does not keep its group
                          Case{"", {"Depot 2", "Depot 2", "depot 10", "North"}}}) {
        view->calls.log.clear();
        presenter->search(c.term);
        EXPECT_EQ(names(view->shown), c.shown) << c.term;
        EXPECT_EQ(tab->counts.back(), c.shown.size());
        EXPECT_EQ(view->calls.log.front(), "scrollToTop");
    }
    const auto en = strings();
    // The number comes from the units of the row: this group was built without member ids and
    // still counts 2.
    EXPECT_EQ(groupRowState(*view->shown[0], *en).countText, "Units: 2");
    EXPECT_EQ(groupRowState(*view->shown[1], *en).countText, "Units: 0");
}

TEST_F(GroupsListPresenterTest, ExpansionReloadsAtMostTwoSectionsAndSurvivesANewFullList)
{
    deliver([&] { presenter->didLoad({pair(1, "A"), pair(2, "B"), pair(3, "C")}); });
    presenter->toggleExpansion(1);
    presenter->toggleExpansion(3);
    // Group 1 is section 0 and is reloaded alone; group 3 is section 2 and is reloaded together
    // with section 1 above it. Group 1 stays open, as expanding one group does not close another.
    EXPECT_EQ(view->reloaded, (std::vector<std::vector<int>>{{0}, {1, 2}}));
    // Expansion is carried over by group id and not by position: group 3 moves from section 2 to
    // section 1 and stays open, while the new group 4 starts closed.
    deliver([&] { presenter->didLoad({pair(3, "C"), pair(4, "D"), pair(1, "A")}); });
    EXPECT_EQ(names(view->shown), (std::vector<std::string>{"A", "C", "D"}));
    EXPECT_TRUE(view->shown[0]->isExpanded);
    EXPECT_TRUE(view->shown[1]->isExpanded);
    EXPECT_FALSE(view->shown[2]->isExpanded);
    // A group hidden by the search only changes its flag.
    presenter->search("d");
    // Group 1 is "A" and does not match "d", so it has no section to reload. The closed state
    // shows once the search is cleared.
    presenter->toggleExpansion(1);
    EXPECT_EQ(view->reloaded.size(), 2u);
    presenter->search("");
    EXPECT_FALSE(view->shown[0]->isExpanded);
}

TEST_F(GroupsListPresenterTest, ChangesUpdateRowsInPlaceAndOnlyInsertionsOrDeletionsReload)
{
    deliver([&] { presenter->didLoad({pair(1, "A", {namedUnit(7, "u7")}), pair(2, "B", {namedUnit(7, "u7")})}); });
    // Taken as a baseline: the changes made in place below must leave this number as it is.
    const auto updates = std::count(view->calls.log.begin(), view->calls.log.end(), "update");

    // One unit under two groups: both rows get the new snapshot, the table stays.
    deliver([&] {
        // The three lists are insertions, changes and deletions, in that order; didChangeGroups
        // takes them the same way.
        presenter->didChangeUnits({}, {pair(1, "A", {namedUnit(7, "u7 new")}), pair(2, "B", {namedUnit(7, "u7 new")})},
                                  {});
    });
    EXPECT_EQ(presenter->viewModels()[0]->units[0]->name, "u7 new");
    EXPECT_EQ(presenter->viewModels()[1]->units[0]->name, "u7 new");
    EXPECT_EQ(view->calls.log.back(), "refresh");
    // A renamed group keeps its place until something re-sorts the list.
    deliver([&] { presenter->didChangeGroups({}, {pair(1, "Z")}, {}); });
    // The view shows the new name although it got no new list, because its rows are the very
    // objects the presenter changed.
    EXPECT_EQ(names(view->shown), (std::vector<std::string>{"Z", "B"}));
    EXPECT_EQ(std::count(view->calls.log.begin(), view->calls.log.end(), "update"), updates);

    // A unit stored later is added at the end of its group; an insertion shows the list again.
    deliver([&] { presenter->didChangeUnits({pair(1, "Z", {namedUnit(3, "a first name")})}, {}, {}); });
    // The unit goes last even though its name sorts before "u7 new". Group 1 still comes first in
    // viewModels, while the list given to the view is sorted anew and has "B" in front of "Z".
    EXPECT_EQ(presenter->viewModels()[0]->units.back()->id, 3);
    EXPECT_EQ(names(view->shown), (std::vector<std::string>{"B", "Z"}));
    deliver([&] { presenter->didChangeGroups({}, {}, {pair(2, "B")}); });
    EXPECT_EQ(names(view->shown), std::vector<std::string>{"Z"});
}

TEST_F(GroupsListPresenterTest, MoreOpensTheSheetWithTheGroupsOwnMembersAndAPressOnAUnitItsSheet)
{
    // Group 1 shows unit 7 but lists 3, 4 and 500 as its members, so the test can tell which of
    // the two the sheet is built from.
    deliver([&] { presenter->didLoad({pair(1, "A", {namedUnit(7, "saved")}, {3, 4, 500}), pair(2, "B", {}, {900})}); });
    presenter->didTapMore(1);
    EXPECT_EQ(view->calls.log.back(), "showLoading");
    // The source answers through the queue, so the sheet exists only after pumping. The check is
    // fatal because the lines below index into the sheets.
    ASSERT_TRUE(main->pumpUntil([&] { return router->sheets.size() == 1; }, std::chrono::seconds(5)));
    EXPECT_EQ(source->asked[0], (std::vector<std::int64_t>{3, 4, 500}));
    const auto& sheet = std::get<GroupActionItem>(router->sheets[0]);
    EXPECT_EQ(sheet.group.id, 1);
    EXPECT_EQ(test::idsOf(sheet.units), (std::vector<std::int64_t>{3, 4})); // 500 is not stored
    EXPECT_EQ(view->calls.log.back(), "hideLoading");
    // Members that are not stored: the sheet opens with no units.
    presenter->didTapMore(2);
    ASSERT_TRUE(main->pumpUntil([&] { return router->sheets.size() == 2; }, std::chrono::seconds(5)));
    EXPECT_TRUE(std::get<GroupActionItem>(router->sheets[1]).units.empty());

    // Shown and hidden, the list starts and stops following the fleet.
    presenter->viewDidHide();
    presenter->viewDidShow();
    EXPECT_EQ(source->shown, (std::vector<bool>{false, true}));

    presenter->didLongPressUnit(namedUnit(7, "saved"));
    presenter->didSelectUnit(namedUnit(7, "saved"));
    // The two group sheets came first, so the unit's sheet has index 2; a plain tap opens the
    // unit's info and adds no sheet.
    EXPECT_EQ(std::get<Unit>(router->sheets[2]).id, 7);
    EXPECT_EQ(router->opened, std::vector<std::int64_t>{7});
}

// ---------------------------------------------------------------- the compact lists

class FakeHost final : public UnitsListModuleOutput {
public:
    void didSelectUnit(std::int64_t id) override { chosen.push_back(id); }
    void didCloseUnitsList() override { ++closes; }
    std::vector<std::int64_t> chosen;
    int closes = 0;
};

class FakeSimpleView final : public SimpleUnitsListViewInput {
public:
    void setupInitialState() override {}
    // Only the number of rows is kept; the tests here do not look at their content.
    void update(const std::vector<CompactUnitRow>& rows) override { shown = rows.size(); }
    void show(const std::optional<std::string>& title) override { titles.push_back(title); }
    void hide() override { ++hides; }
    std::size_t shown = 0;
    std::vector<std::optional<std::string>> titles;
    int hides = 0;
};

class FakeSearchView final : public SearchUnitsListViewInput {
public:
    void setupInitialState() override {}
    void update(const std::vector<CompactUnitRow>& rows) override { shown = rows.size(); }
    std::size_t shown = 0;
};

TEST(CompactUnitsListTest, SizesAndClosingRules)
{
    struct Height {
        std::size_t rows;
        double points;
    };
    // Each row takes 52 points up to five rows: 3 rows give 156 and 5 give 260, while 7 rows would
    // need 364 and stay at 260, with the rest reached by scrolling.
    for (const Height& h :
         {Height{0, 0}, Height{1, 52}, Height{3, 156}, Height{4, 208}, Height{5, 260}, Height{7, 260}})
        EXPECT_EQ(compactUnitsList::tableHeight(h.rows), h.points) << h.rows;
    EXPECT_EQ(compactUnitsList::countText("Units", 7), "Units: 7");
    // Only the pair of 0 and a negative second value closes: 0.5 in the first place or no movement
    // in the second keeps the list open.
    EXPECT_TRUE(compactUnitsList::closesOnPull(0, -3));
    EXPECT_FALSE(compactUnitsList::closesOnPull(0.5, -3));
    EXPECT_FALSE(compactUnitsList::closesOnPull(0, 0));

    auto host = std::make_shared<FakeHost>();
    auto simpleView = std::make_shared<FakeSimpleView>();
    SimpleUnitsListPresenter simple({{1, "a", ""}, {2, "b", ""}, {3, "c", ""}}, host);
    simple.view = simpleView;
    simple.viewIsReady();
    simple.show(std::nullopt);
    simple.show("Not reached by the command");
    EXPECT_EQ(simpleView->shown, 3u);
    EXPECT_EQ(simpleView->titles.size(), 2u);
    // Choosing a unit reports it to the host but does not close the list; the single hide below
    // comes from the close requests.
    simple.didSelectUnit(2);
    simple.didRequestClose();
    simple.didRequestClose(); // a second tap while it lowers
    EXPECT_EQ(simpleView->hides, 1);
    EXPECT_EQ(host->closes, 0); // the host hears of it once the sheet is down
    simple.didHide();
    EXPECT_EQ(host->closes, 1);
    EXPECT_EQ(host->chosen, std::vector<std::int64_t>{2});

    auto searchView = std::make_shared<FakeSearchView>();
    // Uses the same host as the simple list, so the closes counted below go on from 1.
    SearchUnitsListPresenter search({}, host);
    search.view = searchView;
    search.viewIsReady();
    search.update({{4, "d", ""}});
    search.didTapEmptySpace(); // results showing: taps belong to the rows
    EXPECT_EQ(host->closes, 1);
    // With the results gone there are no rows to tap, and the same tap on empty space now closes
    // the list.
    search.update({});
    search.didTapEmptySpace();
    EXPECT_EQ(host->closes, 2);
    // A pull closes at once, with no step in between: this view has no hide to wait for, unlike
    // the simple list.
    search.didPullDown();
    EXPECT_EQ(host->closes, 3);
}

} // namespace
} // namespace fleet
