// The template and object choices: the one name order, the objects a template offers (bound,
// monitored from the live fleet, or every stored one), the binding that fits a preselected
// object, and the marks and searches of the two screens.
#include "Units/UnitsTestSupport.hpp"

#include "AppTexts.hpp"
#include "Reports/ReportChoices.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

using namespace test;

// The defaults make a unit template of resource 100, so a test spells out only what matters to it.
// Two templates with the same id differ only when a resource is given.
ReportTemplate templateOf(std::int64_t id, std::string name, ItemTypes type = ItemTypes::unit,
                          std::int64_t resourceId = 100)
{
    ReportTemplate made;
    made.id = id;
    made.resourceId = resourceId;
    made.name = std::move(name);
    made.type = type;
    return made;
}

// The resource is fixed at 100, the default of templateOf, so a binding and a template with the
// same id belong together. Leaving both lists empty is meaningful: such a binding covers every
// object of its kind.
ReportTemplateBinding binding(std::int64_t id, std::string name, ItemTypes type, std::vector<std::int64_t> ids,
                              std::vector<std::int64_t> groups = {})
{
    ReportTemplateBinding made;
    made.id = id;
    made.resourceId = 100;
    made.name = std::move(name);
    made.type = type;
    made.bindedIds = std::move(ids);
    made.bindGr = std::move(groups);
    return made;
}

// Joins name and id, as in "Trips#1", so an expected list also fixes the order of rows whose names
// are equal or differ only in case.
template <class T>
std::vector<std::string> namesOf(const std::vector<T>& items)
{
    std::vector<std::string> names;
    for (const auto& item : items)
        names.push_back(item.name + "#" + std::to_string(item.id));
    return names;
}

TEST(ReportChoices, TemplatesAreTheFourKindsInTheOneNameOrder)
{
    // The resource and user templates are dropped and the other four kinds stay. The order ignores
    // case at first and reads digits as numbers, so "Report 2" comes before "report 10". "equal"
    // precedes "Equal" although it was passed in later, so the order of the input does not decide.
    const auto offered = offeredReportTemplates({
        templateOf(1, "report 10"),
        templateOf(7, "Equal"),
        templateOf(2, "Report 2", ItemTypes::unitGroup),
        templateOf(3, "equal", ItemTypes::geofence),
        templateOf(4, "report 1", ItemTypes::geofenceGroup),
        templateOf(5, "Account", ItemTypes::resource),
        templateOf(6, "Users", ItemTypes::user),
    });
    EXPECT_EQ(namesOf(offered),
              (std::vector<std::string>{"equal#3", "Equal#7", "report 1#4", "Report 2#2", "report 10#1"}));
    // The search ignores case and keeps the order of the list, and an empty search keeps every
    // row.
    EXPECT_EQ(namesOf(filteredByName(offered, "EQU")), (std::vector<std::string>{"equal#3", "Equal#7"}));
    EXPECT_EQ(filteredByName(offered, "").size(), offered.size());
}

TEST(ReportChoices, AnObjectsModelCarriesItsIconOrAnImageOfItsOwn)
{
    const ReportIconAddresses icons{"https://fleet.example", std::string("sid-1"), 2};
    Unit withIcon(3001);
    withIcon.name = "Truck 1";
    withIcon.imageInfo = ItemImage{std::string("/avl_item_image/3001/128/1.png"), std::nullopt};
    const auto unit = reportObjectModel(withIcon, icons);
    ASSERT_TRUE(unit.iconImagePath);
    // The icon's address must carry the session id given in the icon settings, not just the image
    // path stored with the unit.
    EXPECT_NE(unit.iconImagePath->find("sid=sid-1"), std::string::npos);
    // No icon: still offered, with the default image (the unit is not left out).
    Unit plain(3002);
    EXPECT_EQ(reportObjectModel(plain, icons).icon, ReportObjectImage::unitDefault);
    EXPECT_EQ(reportObjectModel(plain, icons).iconImagePath, std::nullopt);

    Geofence circle("Depot", 5, 100);
    circle.type = GeofenceType::circle;
    const auto zone = reportObjectModel(circle, icons);
    EXPECT_EQ(zone.icon, ReportObjectImage::circle);
    EXPECT_EQ(zone.resourceId, 100);
    EXPECT_EQ(zone.uniqueId, circle.uniqueId);
    // For a geofence the row's store key is its unique id, the same one that the model copies from
    // the geofence.
    EXPECT_EQ(storeKey(zone), circle.uniqueId);
    // Groups of geofences need no icon settings. They get no image, yet they keep the resource
    // they belong to.
    const auto group = reportObjectModel(GeofenceGroup::make("Yards", 2, 100, std::nullopt, {5}));
    EXPECT_EQ(group.type, ItemTypes::geofenceGroup);
    EXPECT_EQ(group.icon, ReportObjectImage::none);
    EXPECT_EQ(group.resourceId, 100);
}

TEST(ReportChoices, AStoreDeliveryBecomesRowsInTheOneNameOrderEachWithItsOwnIcon)
{
    // Rows are made in their sorted places: each must still carry its own unit's name and icon.
    const ReportIconAddresses icons{"https://fleet.example", std::string("sid-1"), 1};
    // The names mix case, numbers and a letter outside ASCII, so the comparison is tested on more
    // than plain letters.
    const char* const names[] = {"Truck 10", "truck 2", "Van", "Truck 2", "Ärger", "bus", "Bus 9"};
    std::vector<Unit> units;
    std::vector<Group> groups;
    for (int i = 0; i < 60; ++i) {
        Unit unit(3001 + i);
        // Steps of 3 through seven names visit all of them, because 3 and 7 share no factor: units
        // 0, 1 and 2 become "Truck 10", "Truck 2" and "Bus 9". Neighbours in the input are thus
        // far from sorted, and each name occurs many times.
        unit.name = names[(i * 3) % 7];
        // Every fourth unit, starting with the first, has no image. An icon attached to the wrong
        // row would then show up as one too many or one too few.
        if (i % 4)
            unit.imageInfo = ItemImage{"/avl_unit_image/" + std::to_string(unit.id) + ".png", std::nullopt};
        units.push_back(unit);
        Group group(100 + i);
        group.name = unit.name;
        group.unitIds = {unit.id};
        groups.push_back(group);
    }
    auto sortedUnits = reportObjectModels(units, icons);
    sortReportObjects(sortedUnits);
    // Building the rows already sorted must give the same list as building them first and sorting
    // afterwards, down to the order of equal names.
    EXPECT_EQ(sortedReportObjectModels(units, icons), sortedUnits);
    auto sortedGroups = reportObjectModels(groups, icons);
    sortReportObjects(sortedGroups);
    EXPECT_EQ(sortedReportObjectModels(groups, icons), sortedGroups);
    for (const auto& row : sortedReportObjectModels(units, icons)) {
        // The ids run upwards from 3001, so subtracting that gives the unit's index: row 3005 is
        // checked against units[4].
        const auto& unit = units[static_cast<std::size_t>(row.id - 3001)];
        EXPECT_EQ(row.name, unit.name);
        EXPECT_EQ(row.iconImagePath.has_value(), unit.imageInfo.has_value()) << row.id;
        if (row.iconImagePath) {
            // The image path was built from the unit's id, so finding the row's own id in it
            // proves that the icon was not taken from another unit.
            EXPECT_NE(row.iconImagePath->find("/avl_unit_image/" + std::to_string(row.id) + ".png"), std::string::npos);
        }
    }
    // "bus" is names[5], reached when i * 3 leaves 5 after division by 7: i = 4, 11 and 18, hence
    // ids 3005, 3012 and 3019. Rows of the same name keep rising ids.
    EXPECT_EQ(namesOf(std::vector(sortedUnits.begin(), sortedUnits.begin() + 3)),
              (std::vector<std::string>{"bus#3005", "bus#3012", "bus#3019"}));
}

TEST(ReportChoices, APreselectedObjectGetsTheTemplateOfTheFirstCoveringBindingOfItsKind)
{
    Group depot(20);
    depot.unitIds = {3001, 3002};
    const std::vector<Group> groups{depot};
    const std::vector<ReportTemplate> stored{templateOf(1, "Trips"), templateOf(2, "Fuel"),
                                             templateOf(3, "Depot summary", ItemTypes::unitGroup)};
    // Stands in for the store and matches on resource and id together. It answers nothing for an
    // unknown id, which one of the cases relies on.
    auto lookup = [&](std::int64_t resourceId, std::int64_t id) -> std::optional<ReportTemplate> {
        for (const auto& item : stored)
            if (item.resourceId == resourceId && item.id == id)
                return item;
        return std::nullopt;
    };
    // Takes the bindings by value, because the cases are constant while the tested function
    // receives a list that it may take over.
    auto found = [&](std::int64_t objectId, ItemTypes type, std::vector<ReportTemplateBinding> bindings) {
        auto answer = reportTemplateFor(objectId, type, std::move(bindings), groups, lookup);
        return answer ? answer->name : std::string("none");
    };
    struct Case {
        const char* what;
        std::int64_t objectId;
        ItemTypes type;
        std::vector<ReportTemplateBinding> bindings;
        std::string expected;
    };
    // A unit is covered by its own id, through a group that holds it, or by a binding with both
    // lists empty. Bindings are tried in name order, so "Fuel" wins although it is listed second.
    // The choice falls on the first covering binding alone: "Archived" sorts before "Trips" and
    // has no stored template, so the answer is none and "Trips" is not tried.
    const std::vector<Case> cases{
        {"through a bound group", 3002, ItemTypes::unit, {binding(2, "Fuel", ItemTypes::unit, {9}, {20})}, "Fuel"},
        {"bound to every unit", 3005, ItemTypes::unit, {binding(1, "Trips", ItemTypes::unit, {})}, "Trips"},
        {"in name order",
         3001,
         ItemTypes::unit,
         {binding(1, "Trips", ItemTypes::unit, {3001}), binding(2, "Fuel", ItemTypes::unit, {3001})},
         "Fuel"},
        {"a group binding covers no unit",
         3001,
         ItemTypes::unit,
         {binding(3, "Depot summary", ItemTypes::unitGroup, {})},
         "none"},
        {"a unit id is not a group", 20, ItemTypes::unitGroup, {binding(1, "Trips", ItemTypes::unit, {20})}, "none"},
        {"the first binding's template is gone",
         3001,
         ItemTypes::unit,
         {binding(9, "Archived", ItemTypes::unit, {3001}), binding(1, "Trips", ItemTypes::unit, {3001})},
         "none"},
        {"a group",
         20,
         ItemTypes::unitGroup,
         {binding(3, "Depot summary", ItemTypes::unitGroup, {20})},
         "Depot summary"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(found(c.objectId, c.type, c.bindings), c.expected) << c.what;
}

TEST(ReportChoices, OfferedIdsAreBoundThenMonitoredThenAll)
{
    // The flag decides whether the bound ids count. When it is set they win over the monitored 7,
    // and all three are returned.
    EXPECT_EQ(offeredReportObjectIds({1, 2, 3}, true, {7}), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(offeredReportObjectIds({1, 2, 3}, false, {7}), (std::vector<std::int64_t>{7}));
    // Without bound or monitored ids the answer is an empty optional, which means no restriction.
    // An empty list would mean that nothing is offered.
    EXPECT_EQ(offeredReportObjectIds({}, false, {}), std::nullopt);
}

// Keeps just the state of the last call to show, as a screen would, so a test reads what is
// visible now and not a history.
class RecordingChoice final : public ReportChoiceViewInput {
public:
    void setupView(const std::string& shownTitle) override { title = shownTitle; }
    void show(const std::vector<ReportChoiceRow>& shownRows, std::optional<std::size_t> shownMark,
              const std::optional<std::string>& shownEmpty) override
    {
        rows.clear();
        for (const auto& row : shownRows)
            rows.push_back(row.name);
        marked = shownMark;
        emptyText = shownEmpty;
    }
    std::string title;
    std::vector<std::string> rows;
    std::optional<std::size_t> marked;
    std::optional<std::string> emptyText;
};

class Closing final : public ReportChoiceRouterInput {
public:
    // Counts the calls instead of setting a flag, so that closing twice for one choice would be
    // noticed.
    void close() override { ++closed; }
    int closed = 0;
};

// Serves both screens: the two overloads are told apart by the type of the chosen value, and each
// keeps its own list.
class Chosen final : public ReportTemplatesModuleOutput, public ReportObjectModuleOutput {
public:
    void didSelect(const ReportTemplate& chosen) override { templates.push_back(chosen); }
    void didSelect(const ReportObjectModel& chosen) override { objects.push_back(chosen); }
    std::vector<ReportTemplate> templates;
    std::vector<ReportObjectModel> objects;
};

TEST(ReportChoices, TheTemplateChoiceMarksTheChosenTemplateOfItsOwnResource)
{
    const auto texts = appTexts();
    auto view = std::make_shared<RecordingChoice>();
    auto router = std::make_shared<Closing>();
    auto chosen = std::make_shared<Chosen>();
    // Two resources hold a "Trips": the one of resource 200 was chosen.
    auto presenter = std::make_shared<ReportTemplatesPresenter>(
        nullptr, nullptr, std::vector{templateOf(1, "Trips"), templateOf(1, "Trips", ItemTypes::unit, 200)},
        templateOf(1, "Trips", ItemTypes::unit, 200), chosen, router, texts);
    // The view must be attached before viewDidLoad, since that call already fills it.
    presenter->view = view;
    presenter->viewDidLoad();
    EXPECT_EQ(view->rows, (std::vector<std::string>{"Trips", "Trips"}));
    // Both templates have id 1 and the same name, so only the resource can tell them apart.
    // Matching on the id alone would mark row 0.
    EXPECT_EQ(view->marked, 1u);
    // The text for an empty list is handed over together with the rows, even when there are some.
    EXPECT_EQ(view->emptyText, texts.text("NO_TEMPLATES"));
    // The store's list replaces it; the chosen one renamed stays marked, a search keeps applying.
    presenter->filter("tr");
    presenter->didUpdate(
        {templateOf(1, "Trips"), templateOf(1, "Trips (all)", ItemTypes::unit, 200), templateOf(2, "Fuel")});
    // "Fuel" does not contain "tr" and is left out. The mark follows resource and id, so the new
    // name "Trips (all)" does not lose it.
    EXPECT_EQ(view->rows, (std::vector<std::string>{"Trips", "Trips (all)"}));
    EXPECT_EQ(view->marked, 1u);
    presenter->filter("zzz");
    EXPECT_TRUE(view->rows.empty());
    presenter->filter("all");
    // The index counts the rows shown after the search: "all" leaves one row, so 0 stands for the
    // template that is second in the full list.
    presenter->didSelect(0);
    ASSERT_EQ(chosen->templates.size(), 1u);
    EXPECT_EQ(chosen->templates[0].name, "Trips (all)");
    // The back button without a row, or a row out of range, only closes.
    presenter->didSelect(std::nullopt);
    presenter->didSelect(9);
    EXPECT_EQ(chosen->templates.size(), 1u);
    // One close for the real choice and one for each of the two calls without a valid row, while
    // the output heard just the first.
    EXPECT_EQ(router->closed, 3);
}

// Fills the store with four units and one group before each test and builds the interactor on the
// fixture's store, fleet and queues. Nothing is bound or monitored at first, so a test adds these
// step by step.
class ReportObjectsTest : public UnitsFixture {
protected:
    ReportObjectsTest()
    {
        // The ids are not in name order, so a list that came back sorted by id would fail the
        // comparisons.
        storeItems({unit(3001, "Truck 10"), unit(3002, "truck 2"), unit(3003, "Van"), unit(3004, "Truck 2"),
                    group(20, "Depot", {3001, 3002})});
        ReportObjectsDependencies d;
        d.storage = storage;
        d.fleet = fleet;
        d.mainQueue = main;
        d.workQueue = work;
        interactor = std::make_shared<ReportObjectInteractor>(std::move(d));
    }
    // The names of the next delivery.
    std::vector<std::string> load(const ReportTemplate& chosen)
    {
        std::vector<std::vector<ReportObjectModel>> deliveries;
        interactor->loadObjects(chosen, [&](std::vector<ReportObjectModel> objects) { deliveries.push_back(objects); });
        // The delivery arrives through the main queue, which moves on only while it is pumped
        // here. A missed deadline is recorded but does not leave the function, so the return below
        // has to handle an empty list.
        EXPECT_TRUE(main->pumpUntil([&] { return !deliveries.empty(); }, Received<bool>::deadline));
        return deliveries.empty() ? std::vector<std::string>{} : namesOf(deliveries.back());
    }
    void bind(std::vector<ReportTemplateBinding> bindings)
    {
        // Waits until the write is committed, so the next load sees the new bindings. The given
        // list takes the place of all earlier ones.
        ASSERT_TRUE(committed(
            [&](WriteCompletion done) { storage->replaceReportTemplateBindings(std::move(bindings), done); }));
    }

    // Member initialisers run before the constructor's body, so the queue exists by the time it is
    // handed to the interactor.
    std::shared_ptr<SerialQueue> work = std::make_shared<SerialQueue>("reports.work");
    std::shared_ptr<ReportObjectInteractor> interactor;
};

TEST_F(ReportObjectsTest, BoundObjectsWhenOneIsStoredElseMonitoredElseAll)
{
    const auto trips = templateOf(1, "Trips");
    // No binding and nothing monitored: every stored unit, in the one name order.
    EXPECT_EQ(load(trips), (std::vector<std::string>{"truck 2#3002", "Truck 2#3004", "Truck 10#3001", "Van#3003"}));
    // Monitored units, from the live fleet.
    monitor(userWith(7, {}), {3003, 3004});
    // Monitoring two of the four units narrows the offer to them, still in name order.
    EXPECT_EQ(load(trips), (std::vector<std::string>{"Truck 2#3004", "Van#3003"}));
    // A binding with one stored unit among three: the bound ones that are stored.
    bind({binding(1, "Trips", ItemTypes::unit, {3001, 9001, 9002})});
    // Unit 3001 is not monitored, yet it is offered: one stored object among the bound ids is
    // enough for the binding to win. The two unknown ids are left out silently.
    EXPECT_EQ(load(trips), (std::vector<std::string>{"Truck 10#3001"}));
    // Bound units all missing: the monitored ones again.
    bind({binding(1, "Trips", ItemTypes::unit, {9001})});
    // This binding replaced the one for 3001. As 9001 is not stored, the binding has nothing to
    // offer and the monitored units return.
    EXPECT_EQ(load(trips), (std::vector<std::string>{"Truck 2#3004", "Van#3003"}));
    // Groups: none monitored, so every stored group with its members.
    EXPECT_EQ(load(templateOf(3, "Depot summary", ItemTypes::unitGroup)), (std::vector<std::string>{"Depot#20"}));
}

TEST_F(ReportObjectsTest, TheObjectChoiceSearchesEveryDeliveryAndMarksTheChosenOne)
{
    const auto texts = appTexts();
    auto view = std::make_shared<RecordingChoice>();
    auto router = std::make_shared<Closing>();
    auto chosen = std::make_shared<Chosen>();
    // Id and name are enough here to stand for the object chosen earlier. The mark must find it in
    // lists that are delivered later.
    ReportObjectModel truck;
    truck.id = 3004;
    truck.name = "Truck 2";
    auto presenter =
        std::make_shared<ReportObjectPresenter>(interactor, templateOf(1, "Trips"), truck, chosen, router, texts);
    presenter->view = view;
    // A search typed before the first delivery applies to it.
    presenter->viewDidLoad();
    EXPECT_EQ(view->title, texts.text("OBJECT"));
    presenter->didChangeSearchText("TRUCK");
    // The search already ran, but over nothing. The screen must not claim that objects are missing
    // while the first list is still on its way.
    EXPECT_TRUE(view->rows.empty());
    EXPECT_EQ(view->emptyText, std::nullopt) << "no text before the first delivery";
    ASSERT_TRUE(main->pumpUntil([&] { return !view->rows.empty(); }, Received<bool>::deadline));
    // The search ignores case and drops "Van". Row 1 is unit 3004, the chosen one, counted within
    // the rows that remain.
    EXPECT_EQ(view->rows, (std::vector<std::string>{"truck 2", "Truck 2", "Truck 10"}));
    EXPECT_EQ(view->marked, 1u);
    // A rename in the store delivers the whole list again, searched and marked.
    storeItems({{3003, Json{{"nm", "Truck 30"}}}});
    // Rows are already on the screen, so the wait is for the count: the renamed van now matches
    // the search and turns three rows into four.
    ASSERT_TRUE(main->pumpUntil([&] { return view->rows.size() == 4; }, Received<bool>::deadline));
    EXPECT_EQ(view->rows.back(), "Truck 30");
    EXPECT_EQ(view->marked, 1u);
    presenter->didSelect(0);
    ASSERT_EQ(chosen->objects.size(), 1u);
    // Row 0 is "truck 2", which is unit 3002. The chosen object and the marked one are therefore
    // different, and the choice must follow the row.
    EXPECT_EQ(chosen->objects[0].id, 3002);
    EXPECT_EQ(router->closed, 1);

    // An empty list names what is missing for the kind.
    auto zones = std::make_shared<ReportObjectPresenter>(interactor, templateOf(4, "Visits", ItemTypes::geofence),
                                                         std::nullopt, chosen, router, texts);
    zones->view = view;
    // The empty delivery is handed straight to the presenter, so the text can be checked without a
    // load from the store.
    zones->didLoad({});
    EXPECT_EQ(view->emptyText, texts.text("NO_GEOFENCES_AVAILABLE"));
}

} // namespace
} // namespace fleet
