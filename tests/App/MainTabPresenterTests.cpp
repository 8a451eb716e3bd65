/*
 * Runs MainTabPresenter against fakes that record what it asks of them, and checks the address
 * filter of MainTabInteractor directly. The interactor fake supplies the tab list; for a new kind
 * the presenter has the router embed a module, then has it configure the whole list. The router
 * fake is what keeps the modules alive, so a tab left out of the list loses its module. Tests
 * steer the flow by changing fields of the fakes between calls, and work coming from another
 * thread runs when the test pumps the queue.
 */
#include "App/MainTabModule.hpp"
#include "Platform/ManualQueue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fleet {
namespace {

using Kinds = std::vector<TabContentType>;

class FakeView final : public MainTabViewInput {
public:
    void setupInitialState() override { ++setUps; }
    int selectedIndex() const override { return selected; }
    void setSelectedIndex(int index) override { selected = index; }
    void openOutside(const std::string& url) override { opened.push_back(url); }
    bool isShownInWindow() const override { return shown; }

    int setUps = 0;
    int selected = 0;
    bool shown = false;
    std::vector<std::string> opened;
};

class FakeNotificationsModule final : public NotificationsModuleInput {
public:
    void setSelectedType(const std::string& name) override { selectedTypes.push_back(name); }
    void setUnreadIndicator(bool visible) override { dots.push_back(visible); }
    bool isLoadedData() const override { return loaded; }
    bool isLoadingData() const override { return loading; }

    std::vector<std::string> selectedTypes;
    std::vector<bool> dots;
    bool loaded = true;
    bool loading = false;
};

// Keeps the screens the way the container does: only those of the last configured kinds.
class FakeRouter final : public MainTabRouterInput {
public:
    // Parks the new module in pending until the next configure moves it to screens. The shared
    // pointer held here keeps the module alive between the two calls, even if the caller keeps no
    // owning reference.
    std::shared_ptr<TabModuleInput> embed(TabContentType kind) override
    {
        embedded.push_back(kind);
        std::shared_ptr<TabModuleInput> module;
        if (kind == TabContentType::notifications)
            module = std::make_shared<FakeNotificationsModule>();
        else
            module = std::make_shared<TabModuleInput>();
        pending.emplace_back(kind, module);
        return module;
    }
    void configure(const Kinds& tabs) override
    {
        // Pending modules go ahead of the old screens, so the first match for a kind is the newest
        // one. What tabs does not name goes away with pool at the end of the call: going from
        // monitoring and map to monitoring alone releases the map module.
        auto pool = pending;
        pending.clear();
        pool.insert(pool.end(), screens.begin(), screens.end());
        screens.clear();
        for (auto kind : tabs) {
            auto found =
                std::find_if(pool.begin(), pool.end(), [kind](const auto& screen) { return screen.first == kind; });
            // A kind that was never embedded is skipped, so screens can be shorter than tabs,
            // while configured still records the full request.
            if (found != pool.end())
                screens.push_back(*found);
        }
        configured.push_back(tabs);
    }

    std::vector<std::pair<TabContentType, std::shared_ptr<TabModuleInput>>> pending;
    std::vector<std::pair<TabContentType, std::shared_ptr<TabModuleInput>>> screens;
    Kinds embedded;
    std::vector<Kinds> configured;
};

class FakeInteractor final : public MainTabInteractorInput {
public:
    Kinds tabBarItems() const override { return tabs; }
    std::optional<std::string> customFieldURL() const override { return url; }
    bool isCustomFieldExternalLink() const override { return external; }
    void subscribeToUnreadNotifications() override { ++subscriptions; }

    // Notifications stands at index 2 here, the number the message tests expect in selected.
    Kinds tabs{TabContentType::monitoring, TabContentType::map, TabContentType::notifications,
               TabContentType::settings};
    std::optional<std::string> url;
    bool external = false;
    int subscriptions = 0;
};

class MainTabPresenterTest : public ::testing::Test {
protected:
    // The presenter gets the fakes held at this moment. A test that replaces a whole fake must do
    // so before this call; changing a field works afterwards too.
    void make(std::optional<NotificationToOpen> notification = std::nullopt)
    {
        presenter = std::make_shared<MainTabPresenter>(view, interactor, router, queue, std::move(notification));
    }
    // Null when the tab has no module. The pointer owns nothing and is good only while the router
    // fake keeps that screen.
    FakeNotificationsModule* notifications() const
    {
        return dynamic_cast<FakeNotificationsModule*>(presenter->module(TabContentType::notifications).get());
    }

    std::shared_ptr<FakeView> view = std::make_shared<FakeView>();
    std::shared_ptr<FakeInteractor> interactor = std::make_shared<FakeInteractor>();
    std::shared_ptr<FakeRouter> router = std::make_shared<FakeRouter>();
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>();
    std::shared_ptr<MainTabPresenter> presenter;
};

TEST_F(MainTabPresenterTest, ViewIsReadySetsUpEmbedsEveryTabOnceAndSubscribes)
{
    make();
    presenter->viewIsReady();
    EXPECT_EQ(view->setUps, 1);
    EXPECT_EQ(router->embedded, interactor->tabs);
    EXPECT_EQ(router->configured.back(), interactor->tabs);
    EXPECT_EQ(interactor->subscriptions, 1);

    // The same list again makes no new screen and keeps the shown tab.
    view->selected = 2;
    presenter->reloadTabs();
    EXPECT_EQ(router->embedded.size(), interactor->tabs.size());
    EXPECT_EQ(view->selected, 2);
}

TEST_F(MainTabPresenterTest, AHiddenTabThatComesBackGetsANewModule)
{
    make();
    presenter->viewIsReady();
    // Held weakly, since an owning pointer in the test would itself keep the module alive and
    // expired() could not become true.
    const std::weak_ptr<TabModuleInput> before = presenter->module(TabContentType::map);
    const auto* beforeAddress = before.lock().get();
    interactor->tabs = {TabContentType::monitoring, TabContentType::notifications, TabContentType::settings};
    presenter->reloadTabs();
    EXPECT_EQ(presenter->module(TabContentType::map), nullptr); // released with its screen
    EXPECT_TRUE(before.expired());
    interactor->tabs = {TabContentType::map, TabContentType::monitoring, TabContentType::notifications,
                        TabContentType::settings};
    presenter->reloadTabs();
    ASSERT_NE(presenter->module(TabContentType::map), nullptr);
    (void)beforeAddress;
    // Map was embedded at the start and again on its return; monitoring stayed in each list, so
    // its first module was reused although its position changed.
    EXPECT_EQ(std::count(router->embedded.begin(), router->embedded.end(), TabContentType::map), 2);
    EXPECT_EQ(std::count(router->embedded.begin(), router->embedded.end(), TabContentType::monitoring), 1);
}

TEST_F(MainTabPresenterTest, AnExternalCustomPageOpensOutsideAndIsNotSelected)
{
    interactor->tabs = {TabContentType::monitoring, TabContentType::customField, TabContentType::settings};
    struct Case {
        bool external;
        std::optional<std::string> url;
        bool selects;
        std::size_t opened;
    };
    const std::vector<Case> cases{
        {true, "https://example.org/page", false, 1},
        {true, std::nullopt, false, 0}, // nothing to open, still not selected
        {false, "https://example.org/page", true, 0},
    };
    for (const auto& c : cases) {
        // A new view starts with an empty opened list, so the count belongs to this case alone.
        view = std::make_shared<FakeView>();
        interactor->external = c.external;
        interactor->url = c.url;
        make();
        presenter->viewIsReady();
        // Index 1 is the custom page. An external page gives false with or without an address, but
        // only an address is opened; an internal page gives true and opens nothing outside.
        EXPECT_EQ(presenter->shouldSelectTab(1), c.selects);
        EXPECT_EQ(view->opened.size(), c.opened);
        EXPECT_TRUE(presenter->shouldSelectTab(0));
        EXPECT_TRUE(presenter->shouldSelectTab(7)); // outside the list
    }
}

TEST_F(MainTabPresenterTest, AMessageHandedOverBeforeTheViewLoadedOpensWhenItIsReady)
{
    // The view's shown flag is still false here: viewIsReady opens a waiting message regardless of
    // it, whereas openNotification leaves the message waiting while the view is covered.
    make(NotificationToOpen{"Speeding"});
    presenter->viewIsReady();
    EXPECT_EQ(view->selected, 2);
    ASSERT_NE(notifications(), nullptr);
    EXPECT_EQ(notifications()->selectedTypes, std::vector<std::string>{"Speeding"});
    EXPECT_FALSE(presenter->notificationToDisplay());
}

TEST_F(MainTabPresenterTest, AMessageWhileCoveredWaitsAndALaterOneReplacesIt)
{
    make();
    presenter->viewIsReady();
    view->shown = false;
    presenter->openNotification(NotificationToOpen{"First"});
    presenter->openNotification(NotificationToOpen{"Second"});
    // Runs whatever was queued, so the unchanged tab below shows that the message waits for the
    // view and not for the queue.
    queue->pump();
    EXPECT_EQ(view->selected, 0);
    ASSERT_TRUE(presenter->notificationToDisplay());
    EXPECT_EQ(presenter->notificationToDisplay()->name, "Second");

    view->shown = true;
    // From another thread it hops to the main queue first.
    std::thread([&] { presenter->openNotification(NotificationToOpen{"Third"}); }).join();
    EXPECT_EQ(view->selected, 0);
    queue->pump();
    EXPECT_EQ(view->selected, 2);
    EXPECT_EQ(notifications()->selectedTypes, std::vector<std::string>{"Third"});
}

TEST_F(MainTabPresenterTest, WithTheNotificationsTabHiddenAMessageStaysWaiting)
{
    interactor->tabs = {TabContentType::monitoring, TabContentType::settings};
    make(NotificationToOpen{"Fuel"});
    // Rules out a covered view as the reason for waiting: only the absent tab holds the message
    // back.
    view->shown = true;
    presenter->viewIsReady();
    EXPECT_EQ(view->selected, 0);
    ASSERT_TRUE(presenter->notificationToDisplay());
    EXPECT_EQ(presenter->notificationToDisplay()->name, "Fuel");
}

TEST_F(MainTabPresenterTest, TheUnreadDotWaitsForTheFirstLoadOfTheList)
{
    make();
    presenter->viewIsReady();
    auto* module = notifications();
    ASSERT_NE(module, nullptr);
    module->loaded = false;
    module->loading = true;
    presenter->updateUnreadIndicator(true); // the list's first load is running
    EXPECT_TRUE(module->dots.empty());
    // Hiding the dot is not held back by the load. The earlier true is not replayed later either:
    // dots ends as false, true, from the last two calls.
    presenter->updateUnreadIndicator(false);
    module->loaded = true;
    module->loading = false;
    presenter->updateUnreadIndicator(true);
    EXPECT_EQ(module->dots, (std::vector<bool>{false, true}));

    // Dropping the tab releases its module, so the raw pointer above must not be used after the
    // reload.
    interactor->tabs = {TabContentType::monitoring, TabContentType::settings};
    presenter->reloadTabs();
    presenter->updateUnreadIndicator(true); // no notifications tab: nothing to do
}

TEST(MainTabInteractorTests, OnlyWebAddressesLeaveTheApp)
{
    struct Case {
        const char* value;
        bool accepted;
    };
    const std::vector<Case> cases{
        {"https://example.org/help", true},
        {"HTTP://example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https:///path", false},
        {"example.org", false},
        {"https://exa mple.org", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MainTabInteractor::webAddress(c.value).has_value(), c.accepted) << c.value;
}

} // namespace
} // namespace fleet
