// The units and groups step of a rule: its rows (the right, the name order), and its presenter
// over an interactor whose replies the test hands over when it likes.
#include "Notifications/NotificationsItemsListModule.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

// The id stands beside the name because rows can differ in case or id alone: "Truck 2#3" and
// "truck 2#5" make the order of a tie visible.
std::vector<std::string> itemNames(const std::vector<NotificationItem>& rows)
{
    std::vector<std::string> found;
    for (const auto& row : rows)
        found.push_back(row.item.name + "#" + std::to_string(row.item.id));
    return found;
}

TEST(NotificationItemRows, KeepTheRightAndSortByNameThenId)
{
    // The low 39 bits of Bus's mask are set and it is still left out, so other rights do not stand
    // in for notificationItemRight. The row whose mask is the right or'ed with 1 stays.
    const auto rows = NotificationsItemsListInteractor::rows({{{1, "Truck 10", std::nullopt}, notificationItemRight},
                                                              {{5, "truck 2", std::nullopt}, notificationItemRight | 1},
                                                              {{3, "Truck 2", std::nullopt}, notificationItemRight},
                                                              {{4, "Bus", std::nullopt}, 0x7fffffffff}});
    // Numbers inside names compare by value and case is ignored: 2 comes before 10, where a plain
    // character order would put "Truck 10" first. The two names that fold to "truck 2" are then
    // ordered by id, 3 before 5.
    EXPECT_EQ(itemNames(rows), (std::vector<std::string>{"Truck 2#3", "truck 2#5", "Truck 10#1"}));
    EXPECT_EQ(rows[0].foldedName, "truck 2");
}

// Keeps each completion instead of calling it, so a case can look at the screen before a reply and
// can reply in another order than asked. Entries are never erased, so a load keeps its index for
// the whole test.
class ItemsReplies final : public NotificationsItemsListInteractorInput {
public:
    void loadItems(bool units, std::function<void(std::vector<NotificationItem>)> completion) override
    {
        pending.push_back({units, std::move(completion)});
    }
    // Answers the load at `index` with the units (or groups) it asked for.
    void answer(std::size_t index)
    {
        // The pair is copied out because the completion may ask for another load, which grows
        // pending and can move its elements while the function still runs. The local units flag
        // hides the member of that name, hence this->units below. An index with no load makes at()
        // throw.
        auto [units, completion] = pending.at(index);
        std::vector<std::pair<EditInfo, std::uint64_t>> items;
        for (const auto& [id, name] : units ? this->units : groups)
            items.push_back({{id, name, std::nullopt}, notificationItemRight});
        // Goes through the real rows(), so a reply is filtered and sorted by the same code as in
        // the first test: North, East comes back as East, North. Each item gets the right, so none
        // drops out.
        completion(NotificationsItemsListInteractor::rows(std::move(items)));
    }
    std::vector<std::pair<std::int64_t, std::string>> units{
        {3001, "Van 1"}, {3002, "Truck 2"}, {3003, "Truck 3"}, {3004, "Car 4"}};
    std::vector<std::pair<std::int64_t, std::string>> groups{{50, "North"}, {51, "East"}};
    std::vector<std::pair<bool, std::function<void(std::vector<NotificationItem>)>>> pending;
};

class ItemsScreen final : public NotificationsItemsListViewInput {
public:
    void setupView(bool save) override { showsSave = save; }
    void showRows(EditRows shown, bool) override { rows = *shown; }
    // Each turn is appended, so a second one shows as a longer list; keeping just the latest value
    // would hide it.
    void showSegment(int segment) override { segments.push_back(segment); }
    void setSaveButtonHidden(bool hidden) override { saveHidden = hidden; }
    void showLoading() override { loading = true; }
    void hideLoading() override { loading = false; }
    std::vector<std::string> shown() const
    {
        std::vector<std::string> found;
        for (const auto& row : rows)
            found.push_back((row.isSelected ? "+" : "") + row.item.name);
        return found;
    }
    bool showsSave = false;
    std::vector<EditRow> rows;
    std::vector<int> segments;
    bool saveHidden = false;
    bool loading = false;
};

class ItemsRouter final : public NotificationsItemsListRouterInput {
public:
    void close() override { ++closes; }
    void openControlTypeChoice(std::shared_ptr<AddNotificationTransferModel>) override { ++choices; }
    int closes = 0;
    int choices = 0;
};

class ItemsEditor final : public NotificationsItemsListModuleOutput {
public:
    void didSelectItems(std::vector<EditInfo> items) override
    {
        for (const auto& item : items)
            chosen.push_back(item.id);
    }
    std::vector<std::int64_t> chosen;
};

class NotificationsItemsListTest : public ::testing::Test {
protected:
    // Sets the view and the output before viewDidLoad, so the loading cover has a screen to appear
    // on; on return the first load already waits in replies. Presenters opened in one test share
    // the doubles, so the first load of a second one takes the next free index and its rows
    // replace those on the screen.
    std::shared_ptr<NotificationsItemsListPresenter> open(std::optional<std::vector<std::int64_t>> ids,
                                                          std::shared_ptr<AddNotificationTransferModel> model = {})
    {
        auto presenter = std::make_shared<NotificationsItemsListPresenter>(replies, router, std::move(ids), model);
        presenter->setView(screen);
        presenter->setModuleOutput(editor);
        presenter->viewDidLoad();
        return presenter;
    }
    std::shared_ptr<ItemsReplies> replies = std::make_shared<ItemsReplies>();
    std::shared_ptr<ItemsScreen> screen = std::make_shared<ItemsScreen>();
    std::shared_ptr<ItemsRouter> router = std::make_shared<ItemsRouter>();
    std::shared_ptr<ItemsEditor> editor = std::make_shared<ItemsEditor>();
};

// A rule of groups opens on the groups once, its groups first and chosen.
TEST_F(NotificationsItemsListTest, ARuleOfGroupsTurnsToTheGroupsOnce)
{
    // 51 is the group East and matches no unit, so the units reply holds nothing chosen and the
    // presenter goes on to ask for the groups by itself.
    auto presenter = open(std::vector<std::int64_t>{51});
    EXPECT_TRUE(screen->loading);
    replies->answer(0);
    EXPECT_EQ(screen->segments, std::vector<int>{1});
    EXPECT_TRUE(screen->loading) << "the cover stays until the groups show";
    ASSERT_EQ(replies->pending.size(), 2u);
    EXPECT_FALSE(replies->pending[1].first);
    replies->answer(1);
    EXPECT_FALSE(screen->loading);
    EXPECT_EQ(screen->shown(), (std::vector<std::string>{"+East", "North"}));
    // The units come back with no chosen row, the same state that caused the first turn, yet the
    // segment stays where it was put.
    presenter->didSelectSegment(0);
    replies->answer(2);
    EXPECT_EQ(screen->segments, std::vector<int>{1}) << "only the first load turns";
    EXPECT_EQ(screen->shown(), (std::vector<std::string>{"Car 4", "Truck 2", "Truck 3", "Van 1"}));
}

TEST_F(NotificationsItemsListTest, SelectedUnitsComeFirstAndANewRuleWithoutIdsStays)
{
    auto rule = open(std::vector<std::int64_t>{3003, 3001});
    replies->answer(0);
    EXPECT_EQ(screen->shown(), (std::vector<std::string>{"+Truck 3", "+Van 1", "Car 4", "Truck 2"}));
    EXPECT_FALSE(screen->showsSave);
    // An empty id list matches no unit either, but it leaves nothing to look for among the groups,
    // so no turn follows.
    auto empty = open(std::vector<std::int64_t>{});
    replies->answer(1);
    EXPECT_TRUE(screen->segments.empty());
    EXPECT_EQ(screen->shown(), (std::vector<std::string>{"Car 4", "Truck 2", "Truck 3", "Van 1"}));
}

// The search only narrows what shows: back and save take every selected row.
TEST_F(NotificationsItemsListTest, BackAndSaveTakeSelectedRowsTheSearchHides)
{
    auto presenter = open(std::vector<std::int64_t>{3001});
    replies->answer(0);
    presenter->didToggle(3002, true);
    presenter->didToggle(3004, true);
    presenter->searchTextDidChange("TRUCK");
    EXPECT_EQ(screen->shown(), (std::vector<std::string>{"+Truck 2", "Truck 3"}));
    presenter->didTapBack();
    // The ids follow the row order settled at load, not the order of the toggles: Van 1 was chosen
    // then and leads, Car 4 and Truck 2 follow by name. A toggle does not move its row.
    EXPECT_EQ(editor->chosen, (std::vector<std::int64_t>{3001, 3004, 3002}));
    EXPECT_EQ(router->closes, 1);

    // A new rule: save shows with the first choice, hides with the last one gone.
    auto model = std::make_shared<AddNotificationTransferModel>();
    auto creating = open(std::nullopt, model);
    EXPECT_TRUE(screen->showsSave);
    replies->answer(1);
    EXPECT_TRUE(screen->saveHidden);
    creating->didToggle(3001, true);
    creating->didToggle(3003, true);
    EXPECT_FALSE(screen->saveHidden);
    creating->didToggle(3003, false);
    creating->didToggle(3002, true);
    // Hides Truck 2 while it is chosen. The save below must still write 3002, and ahead of 3001,
    // because Truck 2 sorts before Van 1.
    creating->searchTextDidChange("van");
    creating->didTapSave();
    EXPECT_EQ(model->unitIds, (std::vector<std::int64_t>{3002, 3001}));
    EXPECT_EQ(router->choices, 1);
    creating->didToggle(3001, false);
    // Truck 2 is still filtered out by "van" here, so the toggle has to reach a row that is loaded
    // but not shown.
    creating->didToggle(3002, false);
    EXPECT_TRUE(screen->saveHidden);
}

// A unit of the rule that the editor found nowhere is a row of either segment: taken off
// there, it leaves the rule.
TEST_F(NotificationsItemsListTest, ARulesUnresolvedItemIsListedAndCanBeTakenOff)
{
    // open() would run viewDidLoad before the unresolved item could be handed over, so the
    // presenter is put together by hand with that step in between.
    auto presenter = std::make_shared<NotificationsItemsListPresenter>(replies, router,
                                                                       std::vector<std::int64_t>{3001, 4999}, nullptr);
    presenter->setView(screen);
    presenter->setModuleOutput(editor);
    presenter->setUnresolvedItems({{4999, "#4999", std::nullopt}});
    presenter->viewDidLoad();
    replies->answer(0);
    EXPECT_EQ(screen->shown(), (std::vector<std::string>{"+Van 1", "+#4999", "Car 4", "Truck 2", "Truck 3"}));
    presenter->didSelectSegment(1);
    replies->answer(1);
    EXPECT_EQ(screen->shown(), (std::vector<std::string>{"+#4999", "East", "North"}));
    // The choice of 3001 outlives the visit to the groups, whose list had no row for it; the ids
    // handed over at the end show that.
    presenter->didSelectSegment(0);
    replies->answer(2);
    presenter->didToggle(4999, false);
    presenter->didTapBack();
    EXPECT_EQ(editor->chosen, (std::vector<std::int64_t>{3001}));
}

TEST_F(NotificationsItemsListTest, ALateReplyOfTheSegmentLeftIsDropped)
{
    auto presenter = open(std::nullopt);
    presenter->didSelectSegment(1);
    // Index 1 is the groups' load, answered before the units' load at index 0. The reply that
    // arrives last belongs to the segment already left and must not overwrite the rows.
    replies->answer(1);
    EXPECT_EQ(screen->shown(), (std::vector<std::string>{"East", "North"}));
    replies->answer(0);
    EXPECT_EQ(screen->shown(), (std::vector<std::string>{"East", "North"})) << "the units came too late";

    // Nothing chosen: back hands nothing on.
    presenter->didTapBack();
    EXPECT_TRUE(editor->chosen.empty());
}

} // namespace
} // namespace fleet
