// The monitored-list editing screen's presenter and interactor over the real edit managers,
// store and monitoring, against the loopback server; the view and the router are fakes.
#include "UnitsTestSupport.hpp"

#include "Platform/Localization.hpp"
#include "Units/EditList/EditListModule.hpp"

namespace fleet {
namespace {

using test::Received;
using test::ScriptedReply;
using namespace std::chrono_literals;

// Keeps the last title, mode, rows and select-all state it was given, while the errors and the
// count of loading screens add up, so a test can tell a repeated error from an old one still
// standing.
class FakeEditListView final : public EditListViewInput {
public:
    void setupInitialState() override {}
    void setTitle(const std::string& text) override { title = text; }
    void showLoading() override
    {
        ++loadingShown;
        loading = true;
    }
    void hideLoading() override { loading = false; }
    void showMode(bool mobile) override { isMobile = mobile; }
    void show(EditRows shown, bool) override { rows = std::move(shown); }
    void updateSelectAll(bool allSelected, bool enabled) override
    {
        isAllSelected = allSelected;
        selectAllEnabled = enabled;
    }
    void showError(const std::string& text) override { errors.push_back(text); }

    std::string title;
    int loadingShown = 0;
    bool loading = false;
    // Empty until the first showMode, so a comparison with true or false also fails when no mode
    // was ever reported.
    std::optional<bool> isMobile;
    // Unset until the first show. The two id helpers below dereference it unchecked, so call them
    // only after open() has seen the rows arrive.
    EditRows rows;
    bool isAllSelected = false;
    bool selectAllEnabled = false;
    std::vector<std::string> errors;

    // Ids come in the order of the rows, so comparing them with a literal list checks the sorting
    // along with the selection.
    std::vector<std::int64_t> selectedIds() const
    {
        std::vector<std::int64_t> ids;
        for (const auto& row : *rows)
            if (row.isSelected)
                ids.push_back(row.item.id);
        return ids;
    }
    std::vector<std::int64_t> ids() const
    {
        std::vector<std::int64_t> all;
        for (const auto& row : *rows)
            all.push_back(row.item.id);
        return all;
    }
};

// Counts the closes instead of keeping a flag, so that a screen closed twice for one save shows up
// as 2.
class FakeEditListRouter final : public EditListRouterInput {
public:
    void close() override { ++closes; }
    std::atomic<int> closes = 0;
};

class FakeWorkList final : public ObjectsListModuleOutput {
public:
    void setSearchableInput(std::weak_ptr<SearchableModuleInput>) override {}
    void didUpdateItemsCount(std::size_t) override {}
    void listWillBeginDragging() override {}
    void didFinishEditing() override { ++finished; }
    int finished = 0;
};

class EditListTest : public test::UnitsFixture {
protected:
    EditListTest() : saver(std::make_shared<MonitoredListSaver>(actions, storage, main)) {}

    // Opens the units editing screen for a user with these properties over stored units
    // 1 "Van 2", 2 "Truck 10", 3 "truck 9" and 4 "Bus", with the listed units monitored.
    void open(std::map<std::string, std::string> props, std::set<std::int64_t> monitored,
              std::chrono::milliseconds timeout = EditListInteractor::defaultAnnouncementTimeout)
    {
        // Starts as an object so that a user without properties is stored with an empty object and
        // not with a null.
        Json stored = Json::object();
        for (const auto& [name, value] : props)
            stored[name] = value;
        storeItems({{7, Json{{"nm", "operator"}, {"cls", 2}, {"prp", stored}}},
                    unit(1, "Van 2"),
                    unit(2, "Truck 10"),
                    unit(3, "truck 9"),
                    unit(4, "Bus")});
        // The same properties go to the stored user, to monitoring and to this copy, which the
        // edit manager reads through the closure below. If they differed, the selection shown and
        // the decision what to write would start from different users.
        user = test::userWith(7, props);
        monitor(user, std::move(monitored));
        ItemsManagerDependencies dependencies{actions, storage, lists, saver,
                                              [this] { return std::optional<User>(user); }};
        interactor = EditListInteractor::make(std::make_shared<UnitsEditManager>(dependencies), EditListKind::units,
                                              lists, timeout);
        presenter = std::make_shared<EditListPresenter>(main, interactor, router, "Units", texts, nullptr);
        // The view, the module output and the interactor's output are all connected before
        // viewDidLoad, since the loading it starts reports back through them.
        presenter->view = view;
        presenter->moduleOutput = workList;
        interactor->output = presenter;
        presenter->viewDidLoad();
        // Rows alone are not enough: they may be shown while loading still runs, so the wait also
        // asks for the loading state to be over.
        ASSERT_TRUE(main->pumpUntil([&] { return view->rows && !view->loading; }, 10s));
    }
    // Runs the presenter's and the interactor's queues and the main queue until they rest.
    void settle()
    {
        // Work that a later queue posts back to an earlier one is left over after a single pass
        // and runs in the next. A test that adds a longer chain between the queues may need more
        // rounds.
        for (int i = 0; i < 3; ++i) {
            test::drain(*presenter->workQueue());
            test::drain(*interactor->workQueue());
            main->pumpFor(20ms);
        }
    }
    // Counts the batches recorded since the mark in batchesBefore. Tests set the mark after open()
    // and right before the save, so that batches sent while opening do not count.
    std::size_t writes() const { return server.requests("core/batch").size() - batchesBefore; }

    std::shared_ptr<MonitoredListSaver> saver;
    const Localization texts{Localization::defaultStringsFolder(), "en"};
    User user{7};
    std::shared_ptr<EditListInteractor> interactor;
    std::shared_ptr<EditListPresenter> presenter;
    std::shared_ptr<FakeEditListView> view = std::make_shared<FakeEditListView>();
    std::shared_ptr<FakeEditListRouter> router = std::make_shared<FakeEditListRouter>();
    std::shared_ptr<FakeWorkList> workList = std::make_shared<FakeWorkList>();
    std::size_t batchesBefore = 0;
};

// The user has no m_mm property, and the screen still opens on the own list. There is no monu
// either, so the hosting list has nothing selected, and any id appearing there could only come
// from a toggle or from select-all.
TEST_F(EditListTest, TheSavedSelectionComesFirstAndTheHostingListIsReadOnly)
{
    open({{"m_monu", "[3,99,1]"}}, {1, 3});
    EXPECT_EQ(view->isMobile, true);
    // Selected first, each part in name order ("Bus", "truck 9", "Truck 10", "Van 2"); the
    // saved 99 is no listed unit and does not show.
    EXPECT_EQ(view->ids(), (std::vector<std::int64_t>{3, 1, 4, 2}));
    EXPECT_EQ(view->selectedIds(), (std::vector<std::int64_t>{3, 1}));
    EXPECT_FALSE(view->isAllSelected);
    EXPECT_TRUE(view->selectAllEnabled);

    // The hosting list: the switch shows it, nothing can be changed there.
    presenter->syncSwitchDidChange(false);
    settle();
    EXPECT_EQ(view->isMobile, false);
    EXPECT_TRUE(view->selectedIds().empty());
    EXPECT_FALSE(view->selectAllEnabled);
    presenter->didToggle(4, true);
    presenter->didTapSelectAll(true);
    settle();
    EXPECT_TRUE(view->selectedIds().empty());
    // Back to the own list: the saved selection again, what was changed before is gone.
    presenter->didToggle(4, true);
    // The toggle of unit 4 was sent while the hosting list was still shown, so it must not turn up
    // in the own selection: 3 and 1 are expected, without 4.
    presenter->syncSwitchDidChange(true);
    settle();
    EXPECT_EQ(view->selectedIds(), (std::vector<std::int64_t>{3, 1}));
}

// The search ignores case: "TRUCK" finds "truck 9" and "Truck 10", units 3 and 2. The all-selected
// state is about the rows shown, so it is true for 2 of 2 under the search and false for 2 of 4
// once the search is cleared.
TEST_F(EditListTest, SelectAllActsOnTheRowsTheSearchShowsAndTogglesBack)
{
    open({{"m_monu", "[]"}}, {});
    EXPECT_TRUE(view->selectedIds().empty());
    presenter->searchTextDidChange("TRUCK");
    settle();
    EXPECT_EQ(view->ids(), (std::vector<std::int64_t>{3, 2}));
    presenter->didTapSelectAll(true);
    settle();
    EXPECT_TRUE(view->isAllSelected);
    presenter->searchTextDidChange("");
    settle();
    EXPECT_EQ(view->rows->size(), 4u); // the badge counts the rows shown
    EXPECT_EQ(view->selectedIds(), (std::vector<std::int64_t>{3, 2}));
    EXPECT_FALSE(view->isAllSelected);
    // Starts from a partial selection, 2 of 4: true has to add the missing rows, not flip each
    // one, and false then clears all four.
    presenter->didTapSelectAll(true);
    settle();
    EXPECT_TRUE(view->isAllSelected);
    presenter->didTapSelectAll(false);
    settle();
    EXPECT_TRUE(view->selectedIds().empty());
}

// The announcement limit is five minutes and the close must come within two seconds, so a save
// that waited for monitoring or for the limit would fail here.
TEST_F(EditListTest, ASaveWithNothingNewClosesAtOnceAndSendsNothing)
{
    struct Case {
        std::map<std::string, std::string> props;
        std::vector<std::pair<std::int64_t, bool>> toggles;
    };
    const std::vector<Case> cases{
        // The same ids chosen again in another order.
        {{{"m_monu", "[3,1]"}}, {{3, false}, {1, false}, {1, true}, {3, true}}},
        // The hosting list in force, saved without switching: its ids are never written here.
        {{{"m_mm", "1"}, {"monu", "[1,2,500]"}}, {}},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh view and router: open() waits for the view's rows, which an old
        // view would already have, and the wait for the close expects the count to go from 0 to 1.
        view = std::make_shared<FakeEditListView>();
        router = std::make_shared<FakeEditListRouter>();
        open(c.props, {1, 3}, std::chrono::minutes(5));
        for (const auto& [id, selected] : c.toggles)
            presenter->didToggle(id, selected);
        settle();
        batchesBefore = server.requests("core/batch").size();
        const auto started = std::chrono::steady_clock::now();
        presenter->didTapSave();
        ASSERT_TRUE(main->pumpUntil([&] { return router->closes == 1; }, 5s));
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
        EXPECT_EQ(writes(), 0u);
        EXPECT_FALSE(view->loading);
        // The work list is not renewed between the cases, so its count carries over and only a
        // lower bound fits.
        EXPECT_GE(workList->finished, 1);
    }
}

// With a limit of five minutes, a close within ten seconds can only come from the announcement.
// m_mm is "0" already, so adding unit 4 to the saved 1 changes the list and not the switch.
TEST_F(EditListTest, AWrittenListClosesOnMonitoringsAnnouncementLongBeforeTheLimit)
{
    open({{"m_mm", "0"}, {"m_monu", "[1]"}}, {1}, std::chrono::minutes(5));
    batchesBefore = server.requests("core/batch").size();
    presenter->didToggle(4, true);
    settle();
    const auto started = std::chrono::steady_clock::now();
    presenter->didTapSave();
    ASSERT_TRUE(main->pumpUntil([&] { return router->closes == 1; }, 20s)) << "still waiting after 20 s";
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    // A lower bound, because the count takes every core/batch request and not just the property
    // write.
    EXPECT_GE(writes(), 1u);
    EXPECT_EQ(lists->monitoredUnitIds(), (std::set<std::int64_t>{1, 4}));
    EXPECT_FALSE(view->loading);
    EXPECT_EQ(workList->finished, 1);
    // A second report of the same save closes nothing more.
    presenter->didFinishSaving();
    main->pumpFor(50ms);
    EXPECT_EQ(router->closes, 1);
}

TEST_F(EditListTest, AFailedWriteShowsItsErrorKeepsTheScreenAndASecondSaveTriesAgain)
{
    // m_mm already says "0", so the save has one property to write and the refusal below holds one
    // entry. The limit of 200 ms is short enough for the test to outlast it.
    open({{"m_mm", "0"}, {"m_monu", "[1]"}}, {1}, 200ms);
    presenter->didToggle(2, true);
    settle();
    // The server refuses the property writes until told otherwise; the rest goes on.
    std::atomic<bool> refuse = true;
    // The batch is recognised by the call named in its parameters. Refusing every core/batch would
    // also hit batches that have nothing to do with the save.
    server.setFallback([&](const test::RecordedRequest& request) {
        if (refuse && request.svc() == "core/batch" &&
            request.params.dump().find("item/update_custom_property") != std::string::npos)
            return ScriptedReply::json(Json::parse(R"([{"error":7}])"));
        return ScriptedReply::json(test::platformReply(request.svc(), request.params));
    });
    presenter->didTapSave();
    ASSERT_TRUE(main->pumpUntil([&] { return !view->errors.empty(); }, 10s));
    EXPECT_FALSE(view->errors[0].empty());
    EXPECT_FALSE(view->loading);
    main->pumpFor(400ms); // past the announcement limit: the failed save does not close
    EXPECT_EQ(router->closes, 0);
    // Unit 1 before unit 2 also shows that a toggled row stays where it is: the rows still stand
    // as opened, 1, 4, 3, 2. Sorted anew, "Truck 10" would come before "Van 2".
    EXPECT_EQ(view->selectedIds(), (std::vector<std::int64_t>{1, 2})); // the choice is kept

    refuse = false;
    presenter->didTapSave();
    ASSERT_TRUE(main->pumpUntil([&] { return router->closes == 1; }, 10s))
        << "errors " << view->errors.size() << " loading " << view->loading << " batches "
        << server.requests("core/batch").size();
    // Still the one error of the first attempt: the second save went through without adding
    // another.
    EXPECT_EQ(view->errors.size(), 1u);
}

// A save may end only through its own write. Two things happen before the refusal at 800 ms that
// could wrongly end it: the 200 ms limit passes, and monitoring announces a change made by someone
// else.
TEST_F(EditListTest, AnotherChangeOfTheListsWhileTheWriteRunsEndsNoSave)
{
    open({{"m_mm", "0"}, {"m_monu", "[1]"}}, {1}, 200ms);
    presenter->didToggle(2, true);
    settle();
    // The write is refused, and only after a while; meanwhile something else changes the
    // monitored units and monitoring announces that.
    server.setFallback([&](const test::RecordedRequest& request) {
        if (request.svc() == "core/batch" &&
            request.params.dump().find("item/update_custom_property") != std::string::npos) {
            auto refused = ScriptedReply::json(Json::parse(R"([{"error":7}])"));
            refused.delay = 800ms;
            return refused;
        }
        return ScriptedReply::json(test::platformReply(request.svc(), request.params));
    });
    presenter->didTapSave();
    Received<bool> changed;
    lists->setMonitoredItems({1, 3}, {}, [&] { changed.add(true); });
    ASSERT_EQ(changed.waitFor(1).size(), 1u);
    ASSERT_TRUE(main->pumpUntil([&] { return !view->errors.empty(); }, 10s)) << "closed: " << router->closes;
    // Waits twice the limit after the error, so that a close still pending from the announcement
    // or the limit would be seen.
    main->pumpFor(400ms);
    EXPECT_EQ(router->closes, 0) << "the failed save closed the screen as if it had been saved";
    EXPECT_EQ(workList->finished, 0);
}

} // namespace
} // namespace fleet
