/*
 * Drives the real menu presenter and interactor over real tab lists, with only the view and the
 * router replaced by recorders. Section 0 holds the tabs of the bar and section 1 the hidden ones;
 * tests move rows between them by section and row. Moves stay in the presenter until
 * viewDidDisappear, which saves the lists and posts the changes, so a test checks saved state only
 * after that call. Results are read from the fake view, the tab lists and the `posted` names.
 */
#include "App/NavigationMenuModule.hpp"

#include "Platform/UserDefaults.hpp"
#include "Session/AppInfo.hpp"
#include "Session/Session.hpp"
#include "Session/SessionTestSupport.hpp"
#include "Session/TabLists.hpp"
#include "Settings/FeaturesService.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fleet {
namespace {

using T = TabContentType;
using Tabs = std::vector<TabContentType>;
using F = FeatureServiceRepresentation;

// Keeps each placeholder call in order, so a test can compare the whole sequence or just look at
// the last value.
class FakeMenuView final : public NavigationMenuViewInput {
public:
    void setupInitialState() override { ++setUps; }
    void setHiddenPlaceholderVisible(bool visible) override { placeholder.push_back(visible); }
    void reloadData() override { ++reloads; }

    int setUps = 0;
    int reloads = 0;
    std::vector<bool> placeholder;
};

class FakeMenuRouter final : public NavigationMenuRouterInput {
public:
    void close() override { ++closes; }
    int closes = 0;
};

// The editor over the real tab lists in the user defaults of a signed-in user, with every
// service of the account on.
class NavigationMenuTest : public ::testing::Test {
protected:
    NavigationMenuTest() : defaults(folder.path / "defaults.json")
    {
        // EXPECT and not ASSERT, since gtest's fatal assertions do not compile in a constructor;
        // if the fill fails, the set-up still goes on.
        EXPECT_TRUE(session.fill({{"eid", "e1"}, {"classes", Json::object()}, {"user", {{"id", 42}, {"nm", "anna"}}}}));
        Features all;
        for (const auto feature : {F::notifications, F::video, F::reporttemplates, F::monitoringDashboard, F::geofences,
                                   F::pushNotifications})
            all.services.push_back({feature, true});
        features.setFeatures(all);
        config = test::makeConfig(folder, Json::object());
        // Dereferences `config`, so it has to be made first.
        lists = std::make_unique<TabLists>(defaults, appInfo, *config, features);
        // Both signals write to one vector, which lets a test check their order against each other
        // as well as their number.
        orderToken = appInfo.didChangeTabBarOrder.connect([this] { posted.push_back("didChangeTabBarOrder"); });
        visibilityToken = appInfo.didChangeNotificationTabVisibility.connect(
            [this] { posted.push_back("didChangeNotificationTabVisibility"); });
    }

    // Opens the editor on the lists as they are saved now.
    void open()
    {
        // Each call builds a new presenter, but the view, the router and `posted` carry on, so
        // their records add up over several opens within a test.
        presenter = std::make_shared<NavigationMenuPresenter>(
            view, std::make_shared<NavigationMenuInteractor>(*lists, appInfo), router);
        presenter->viewDidLoad();
    }
    Tabs section(int index) const
    {
        Tabs tabs;
        for (int row = 0; row < presenter->numberOfRows(index); ++row)
            tabs.push_back(presenter->item(index, row));
        return tabs;
    }
    // Gives -1 when the tab is not in that section.
    int row(int sectionIndex, T kind) const
    {
        for (int r = 0; r < presenter->numberOfRows(sectionIndex); ++r)
            if (presenter->item(sectionIndex, r) == kind)
                return r;
        return -1;
    }

    // Declaration order matters: `defaults` is built from the folder's path and `appInfo` from
    // `defaults` and `session`. Destruction runs in reverse, so the tokens go before `posted` and
    // `appInfo`.
    test::SessionFolder folder;
    UserDefaults defaults;
    Session session;
    AppInfo appInfo{defaults, session, "HH"};
    FeaturesService features;
    std::unique_ptr<ConfigManager> config;
    std::unique_ptr<TabLists> lists;
    std::shared_ptr<FakeMenuView> view = std::make_shared<FakeMenuView>();
    std::shared_ptr<FakeMenuRouter> router = std::make_shared<FakeMenuRouter>();
    std::shared_ptr<NavigationMenuPresenter> presenter;
    std::vector<std::string> posted;
    ObservationToken orderToken;
    ObservationToken visibilityToken;
};

TEST_F(NavigationMenuTest, OpensWithTheListsAsShownAndAnEmptyHiddenSectionShowsThePlaceholder)
{
    open();
    EXPECT_EQ(view->setUps, 1);
    EXPECT_EQ(view->reloads, 1);
    EXPECT_EQ(section(0), lists->tabBarItems());
    EXPECT_TRUE(section(1).empty());
    // Compares the whole record: opening tells the view about the placeholder exactly once.
    EXPECT_EQ(view->placeholder, std::vector<bool>{true});
    EXPECT_EQ(presenter->numberOfSections(), 2);
    // An index past the last section counts as having no rows.
    EXPECT_EQ(presenter->numberOfRows(5), 0);

    // Moving a tab in hides the placeholder, moving the last one out shows it again.
    ASSERT_TRUE(presenter->moveRow(0, row(0, T::map), 1, 0));
    EXPECT_FALSE(view->placeholder.back());
    ASSERT_TRUE(presenter->moveRow(1, 0, 0, 0));
    EXPECT_TRUE(view->placeholder.back());
}

TEST_F(NavigationMenuTest, LeavingWithoutAMoveSavesTheListsAndPostsNothing)
{
    open();
    presenter->viewDidDisappear();
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(lists->savedTabBarOrder(), lists->tabBarItems());
    // A saved empty list differs from none saved at all, so its presence is checked before its
    // content.
    ASSERT_TRUE(lists->savedHiddenTabBarItems());
    EXPECT_TRUE(lists->savedHiddenTabBarItems()->empty());
    // Nothing is written before the screen goes away.
    open();
    const auto saved = lists->savedTabBarOrder();
    ASSERT_TRUE(presenter->moveRow(0, 0, 0, 1));
    EXPECT_EQ(lists->savedTabBarOrder(), saved);
    EXPECT_TRUE(posted.empty());
}

TEST_F(NavigationMenuTest, MovingNotificationsOutAndBackPostsBothInOrder)
{
    open();
    ASSERT_TRUE(presenter->moveRow(0, row(0, T::notifications), 1, 0));
    presenter->viewDidDisappear();
    EXPECT_EQ(posted, (std::vector<std::string>{"didChangeTabBarOrder", "didChangeNotificationTabVisibility"}));
    EXPECT_EQ(lists->hiddenTabBarItems(), Tabs{T::notifications});
    const auto shown = lists->tabBarItems();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), T::notifications), 0);

    // The names from the first round would otherwise still stand before those of the second.
    posted.clear();
    open();
    ASSERT_TRUE(presenter->moveRow(1, 0, 0, 2));
    presenter->viewDidDisappear();
    EXPECT_EQ(posted, (std::vector<std::string>{"didChangeTabBarOrder", "didChangeNotificationTabVisibility"}));
    EXPECT_EQ(lists->tabBarItems()[2], T::notifications);
}

TEST_F(NavigationMenuTest, ReorderingTwoTabsPostsOnlyTheOrderChange)
{
    open();
    const auto before = section(0);
    // The target is the row's index after the move: from 0 to 1, A B C becomes B A C, the same as
    // swapping the first two.
    ASSERT_TRUE(presenter->moveRow(0, 0, 0, 1));
    presenter->viewDidDisappear();
    EXPECT_EQ(posted, std::vector<std::string>{"didChangeTabBarOrder"});
    auto expected = before;
    std::swap(expected[0], expected[1]);
    EXPECT_EQ(lists->tabBarItems(), expected);
}

TEST_F(NavigationMenuTest, SettingsCannotBePickedUpButOthersMoveAroundIt)
{
    open();
    const int settings = row(0, T::settings);
    ASSERT_GE(settings, 0);
    EXPECT_FALSE(presenter->canMoveRow(0, settings));
    EXPECT_FALSE(presenter->moveRow(0, settings, 1, 0));
    EXPECT_FALSE(presenter->moveRow(0, 0, 0, 99)); // outside the list
    EXPECT_FALSE(presenter->moveRow(0, 0, 2, 0));  // no such section
    // Everything but settings hidden: the bar has settings only.
    while (presenter->numberOfRows(0) > 1) {
        // Settings cannot be moved, so when it has come to row 0 the row after it goes instead;
        // the loop's condition guarantees that row 1 exists. Each pass takes one row out, so the
        // loop ends with settings alone.
        const int movable = presenter->canMoveRow(0, 0) ? 0 : 1;
        // The row count of the hidden section is one past its last row, a valid target that
        // appends.
        ASSERT_TRUE(presenter->moveRow(0, movable, 1, presenter->numberOfRows(1)));
    }
    // A tab dropped below settings leaves settings in the middle, and so it is saved.
    ASSERT_TRUE(presenter->moveRow(1, 0, 0, 0));
    // With settings alone, the first drop at 0 gives A, settings; this one at 2, the end of that
    // list, gives A, settings, B. Settings is therefore expected at index 1 of three.
    ASSERT_TRUE(presenter->moveRow(1, 0, 0, 2));
    presenter->viewDidDisappear();
    const auto saved = lists->tabBarItems();
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[1], T::settings);
}

TEST_F(NavigationMenuTest, BackAsksTheRouterToClose)
{
    open();
    presenter->backAction();
    EXPECT_EQ(router->closes, 1);
    EXPECT_STREQ(NavigationMenuPresenter::headerTitleKey(0), "NAVIGATION_MENU_TABBAR_SECTION_TITLE");
    EXPECT_STREQ(NavigationMenuPresenter::headerTitleKey(1), "NAVIGATION_MENU_HIDDEN_SECTION_TITLE");
}

} // namespace
} // namespace fleet
