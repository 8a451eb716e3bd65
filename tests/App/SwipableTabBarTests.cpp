/*
 * Checks the tab bar as a live widget, then the appearance calls of the tab controller that owns
 * such screens. The bar's tests set a width and items, then move it by arrows, clicks and keys and
 * read back the page, the offset, the badges and the selection. The controller's test drives the
 * appearance methods by hand, with screens that record what they are told.
 */
#include "App/Views/SwipableTabBar.hpp"

#include "App/Views/MainTabViewController.hpp"
#include "WindowInput.hpp"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fleet {
namespace {

std::vector<TabBarItem> items(int count)
{
    std::vector<TabBarItem> result;
    for (int i = 0; i < count; ++i) {
        QImage icon(30, 26, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::black);
        result.push_back({QStringLiteral("Tab %1").arg(i), icon});
    }
    return result;
}

class SwipableTabBarTest : public ::testing::Test {
protected:
    // The bar is shown because isVisible() is false for any child of a hidden widget, which would
    // make the arrow checks meaningless. It gets its width before its items, so the opening page
    // is chosen for that width.
    void show(int width, int count, int selected)
    {
        bar.resize(width, SwipableTabBar::barHeight);
        bar.show();
        bar.setItems(items(count), selected);
    }
    SwipableTabBar bar;
};

TEST_F(SwipableTabBarTest, NineTabsWithTheSeventhSelectedOpenOnTheSecondPageAtAPhoneWidth)
{
    // At 390 px a page holds four tabs, so nine make the pages 0–3, 4–7 and 5–8. Tab 6 is on the
    // last two; the first of them wins, and it starts at tab 4, hence the offset of four widths.
    show(390, 9, 6);
    EXPECT_EQ(bar.currentPageIndex(), 1);
    EXPECT_NEAR(bar.contentOffset(), 4 * bar.metrics().itemWidth, 1.0);
    EXPECT_TRUE(bar.buttons()[6]->isSelected());
    EXPECT_TRUE(bar.leftArrow()->isVisible());
    EXPECT_TRUE(bar.rightArrow()->isVisible());

    bar.rightArrowPressed();
    // The last page starts at tab 5, not 8, so that it is full: one press moves the content by a
    // single width here.
    EXPECT_EQ(bar.currentPageIndex(), 2);
    EXPECT_NEAR(bar.contentOffset(), 5 * bar.metrics().itemWidth, 1.0);
    EXPECT_FALSE(bar.rightArrow()->isVisible());
    bar.rightArrowPressed(); // no further page: stays
    EXPECT_EQ(bar.currentPageIndex(), 2);
    bar.leftArrowPressed();
    bar.leftArrowPressed();
    EXPECT_EQ(bar.currentPageIndex(), 0);
    EXPECT_FALSE(bar.leftArrow()->isVisible());
}

TEST_F(SwipableTabBarTest, AWideWindowShowsEveryTabWithoutArrows)
{
    show(1600, 9, 0);
    EXPECT_EQ(bar.pages().size(), 1u);
    EXPECT_FALSE(bar.leftArrow()->isVisible());
    EXPECT_FALSE(bar.rightArrow()->isVisible());
    // QRect::right() is one less than the true edge, which the tolerance covers together with
    // rounding.
    EXPECT_NEAR(bar.buttons().back()->geometry().right(), 1600 - bar.metrics().inset, 2.0);

    // At 800 px eight fit and the ninth pages in.
    bar.resize(800, SwipableTabBar::barHeight);
    // The resize alone has to form the pages anew; setItems() is not called again.
    EXPECT_EQ(bar.pages().size(), 2u);
    EXPECT_TRUE(bar.rightArrow()->isVisible());
}

TEST_F(SwipableTabBarTest, ABadgeOutOfViewLightsItsArrowAndNewItemsClearEveryBadge)
{
    show(390, 9, 0);
    bar.setBadgeVisible(true, 7);
    EXPECT_TRUE(bar.isRightArrowBadgeVisible());
    EXPECT_FALSE(bar.isLeftArrowBadgeVisible());
    bar.setBadgeVisible(true, 1); // in view: its own dot only
    EXPECT_FALSE(bar.isLeftArrowBadgeVisible());
    // Two presses lead to the last page, tabs 5–8, which reverses the sides: tab 1 is now hidden
    // and tab 7 shown.
    bar.rightArrowPressed();
    bar.rightArrowPressed();
    EXPECT_TRUE(bar.isLeftArrowBadgeVisible());   // button 1 is now out to the left
    EXPECT_FALSE(bar.isRightArrowBadgeVisible()); // button 7 is in view

    bar.setItems(items(9), 0);
    for (auto* button : bar.buttons())
        EXPECT_FALSE(button->isBadgeVisible());
    EXPECT_FALSE(bar.isRightArrowBadgeVisible());
}

TEST_F(SwipableTabBarTest, ATapReportsTheIndexAndARefusedTapKeepsTheSelection)
{
    show(390, 5, 0);
    std::vector<int> tapped;
    // The owner answers from inside the callback. The bar must not select the tapped tab after the
    // callback returns, or it would undo the refusal.
    bar.onTabSelect = [&](int index) {
        tapped.push_back(index);
        bar.select(0); // the owner refuses it
    };
    ASSERT_TRUE(test::click(bar.buttons()[2]));
    EXPECT_EQ(tapped, std::vector<int>{2});
    EXPECT_TRUE(bar.buttons()[0]->isSelected());
    EXPECT_FALSE(bar.buttons()[2]->isSelected());

    // The keyboard presses a focused button too.
    ASSERT_TRUE(test::tabTo(bar.buttons()[3]));
    ASSERT_TRUE(test::press(Qt::Key_Return));
    ASSERT_TRUE(test::press(Qt::Key_Space));
    EXPECT_EQ(tapped, (std::vector<int>{2, 3, 3}));
}

TEST_F(SwipableTabBarTest, EveryControlHasAnAccessibleName)
{
    show(390, 9, 0);
    for (auto* button : bar.buttons()) {
        EXPECT_FALSE(button->accessibleName().isEmpty());
        // StrongFocus takes the focus by Tab as well as by click; without the former the keys
        // could not reach a button.
        EXPECT_EQ(button->focusPolicy(), Qt::StrongFocus);
    }
    EXPECT_FALSE(bar.leftArrow()->accessibleName().isEmpty());
    EXPECT_FALSE(bar.rightArrow()->accessibleName().isEmpty());
    EXPECT_FALSE(bar.accessibleName().isEmpty());
}

// A screen that records what it is told of its appearance.
class RecordingScreen final : public ViewController {
public:
    void viewWillAppear() override { calls.push_back("willAppear"); }
    void viewDidAppear() override { calls.push_back("didAppear"); }
    void viewWillDisappear() override { calls.push_back("willDisappear"); }
    void viewDidDisappear() override { calls.push_back("didDisappear"); }
    std::vector<std::string> calls;
};

// The tabs tell their screens when they come and go, also a tab chosen while the tabs
// themselves come on screen (the push after signing in): the map hears that it appears.
TEST(MainTabViewControllerTest, ATabChosenWhileTheTabsAppearIsToldItAppears)
{
    struct Case {
        const char* what;
        bool whileAppearing;
        std::vector<std::string> first, second;
    };
    // The first screen is the selected one from the start. If tab 1 is chosen between the two
    // calls, the first screen never hears didAppear, and the second gets its own from the tabs'
    // viewDidAppear(). If chosen afterwards, tabSelected() alone brings both screens their full
    // pairs.
    for (const Case& c : {Case{"chosen while the tabs appear",
                               true,
                               {"willAppear", "willDisappear", "didDisappear"},
                               {"willAppear", "didAppear"}},
                          Case{"chosen once they appeared",
                               false,
                               {"willAppear", "didAppear", "willDisappear", "didDisappear"},
                               {"willAppear", "didAppear"}}}) {
        auto tabs = std::make_shared<MainTabViewController>();
        tabs->view();
        tabs->setupInitialState();
        auto first = std::make_shared<RecordingScreen>();
        auto second = std::make_shared<RecordingScreen>();
        tabs->setTabScreens({{first, nullptr, TabContentType::monitoring, items(1)[0]},
                             {second, nullptr, TabContentType::map, items(2)[1]}});
        tabs->viewWillAppear();
        if (c.whileAppearing)
            tabs->tabSelected(1);
        tabs->viewDidAppear();
        if (!c.whileAppearing)
            tabs->tabSelected(1);
        EXPECT_EQ(first->calls, c.first) << c.what;
        EXPECT_EQ(second->calls, c.second) << c.what;
    }
}

} // namespace
} // namespace fleet
