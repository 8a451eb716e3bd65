/*
 * Checks the arithmetic of the tab bar without any widget: how tabs are split into pages, how wide
 * a button is, and when an arrow or its badge shows. The metrics computed from a bar width and a
 * tab count feed the button spans and the arrow state, so most expectations follow from them. At
 * 390 px with nine tabs the inset is 27 and a button is 84 wide.
 */
#include "App/TabBarLayout.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace fleet {
namespace {

using Pages = std::vector<std::vector<int>>;

// Pages advance by perPage until the last would be short; that one is moved back to start at count
// − perPage. For 9 in 4 the starts are 0 and 4, then 5 instead of 8. An exact fit such as 8 in 4
// has no overlap, and fewer tabs than a page holds make one short page.
TEST(TabBarLayoutTests, PagesOverlapSoThatTheLastIsFull)
{
    struct Case {
        int count;
        int perPage;
        Pages pages;
    };
    const std::vector<Case> cases{
        {9, 4, {{0, 1, 2, 3}, {4, 5, 6, 7}, {5, 6, 7, 8}}},
        {6, 4, {{0, 1, 2, 3}, {2, 3, 4, 5}}},
        {5, 4, {{0, 1, 2, 3}, {1, 2, 3, 4}}},
        {4, 4, {{0, 1, 2, 3}}},
        {3, 4, {{0, 1, 2}}},
        {1, 4, {{0}}},
        {8, 4, {{0, 1, 2, 3}, {4, 5, 6, 7}}},
        // A wider window holds more per page and keeps the same rule.
        {9, 8, {{0, 1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7, 8}}},
        {9, 9, {{0, 1, 2, 3, 4, 5, 6, 7, 8}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tabBarLayout::pages(c.count, c.perPage), c.pages) << c.count << " in " << c.perPage;
}

TEST(TabBarLayoutTests, OpensOnTheFirstPageHoldingTheSelectedTab)
{
    const auto pages = tabBarLayout::pages(9, 4);
    EXPECT_EQ(tabBarLayout::pageContaining(pages, 6), 1); // 4–7, not 5–8
    EXPECT_EQ(tabBarLayout::pageContaining(pages, 8), 2);
    EXPECT_EQ(tabBarLayout::pageContaining(pages, 0), 0);
    // An index that is on no page falls back to the first page.
    EXPECT_EQ(tabBarLayout::pageContaining(pages, 42), 0);
    // The offset is the page's first tab times the item width, without the inset: page 2 starts at
    // tab 5, so 5 · 80 = 400.
    EXPECT_DOUBLE_EQ(tabBarLayout::pageOffset(pages, 1, 80), 4 * 80);
    EXPECT_DOUBLE_EQ(tabBarLayout::pageOffset(pages, 2, 80), 5 * 80);
    EXPECT_DOUBLE_EQ(tabBarLayout::pageOffset(tabBarLayout::pages(5, 4), 1, 80), 80);
}

TEST(TabBarLayoutTests, ButtonsShareTheWidthAroundCentredIcons)
{
    // A phone-wide bar: four across, inset (W − 30·m) / (m + 1) · 0.5.
    auto phone = tabBarLayout::metrics(390, 9);
    EXPECT_EQ(phone.perPage, 4);
    // (390 − 120) / 5 · 0.5 = 27, which leaves (390 − 54) / 4 = 84 for each button.
    EXPECT_DOUBLE_EQ(phone.inset, (390 - 30 * 4) / 5.0 * 0.5);
    EXPECT_DOUBLE_EQ(phone.itemWidth, (390 - 2 * phone.inset) / 4);
    // Fewer tabs than a page: m is the count.
    auto two = tabBarLayout::metrics(390, 2);
    EXPECT_DOUBLE_EQ(two.inset, (390 - 60) / 3.0 * 0.5);
    EXPECT_DOUBLE_EQ(two.itemWidth, (390 - 2 * two.inset) / 2);
    // 800 px fits eight buttons, 1600 px all nine.
    EXPECT_EQ(tabBarLayout::metrics(800, 9).perPage, 8);
    EXPECT_EQ(tabBarLayout::metrics(1600, 9).perPage, 9);
    // perPage is not cut down to the number of tabs: three tabs still give 4.
    EXPECT_EQ(tabBarLayout::metrics(1600, 3).perPage, 4);
    // The gap between two icons is twice the inset, as the outer margins are.
    const auto first = tabBarLayout::buttonSpan(phone, 0);
    const auto second = tabBarLayout::buttonSpan(phone, 1);
    // An icon is 30 wide in a button of 84, so it has 27 free on either side. Two neighbours leave
    // 27 + 27 = 54 between their icons, and the first icon has the inset of 27 plus its own 27
    // before it.
    const double iconGap = (second.from + (phone.itemWidth - 30) / 2) - (first.from + (phone.itemWidth + 30) / 2);
    EXPECT_NEAR(iconGap, 2 * phone.inset, 1e-9);
    EXPECT_NEAR(first.from + (phone.itemWidth - 30) / 2, 2 * phone.inset, 1e-9);
}

TEST(TabBarLayoutTests, ArrowsAndTheirBadgesFollowTheScrollPosition)
{
    const auto metrics = tabBarLayout::metrics(390, 9);
    // 5 · 84 = 420. This is also as far as the content can scroll: 2 · 27 + 9 · 84 = 810, less the
    // view's 390.
    const double end = 5 * metrics.itemWidth; // the last page's offset
    auto input = [&](double offset, std::vector<bool> badges) {
        tabBarLayout::ArrowInput in;
        in.count = 9;
        in.metrics = metrics;
        in.contentOffset = offset;
        in.viewWidth = 390;
        in.arrowWidth = 24;
        in.badges = std::move(badges);
        return in;
    };
    struct Case {
        const char* what;
        double offset;
        std::vector<bool> badges;
        bool leftArrow, rightArrow, leftBadge, rightBadge;
    };
    std::vector<bool> none(9, false);
    auto badge = [](int index) {
        std::vector<bool> badges(9, false);
        badges[index] = true;
        return badges;
    };
    // Button 7 starts at 27 + 7 · 84 = 615, beyond the 390 shown at the start. Button 1 spans 111
    // to 195, which lies in view at the start and wholly left of the end's offset of 420.
    const std::vector<Case> cases{
        {"at the start: right arrow only", 0, none, false, true, false, false},
        {"at the end: left arrow only", end, none, true, false, false, false},
        {"in between: both", 2 * metrics.itemWidth, none, true, true, false, false},
        {"a badge out to the right lights the right arrow", 0, badge(7), false, true, false, true},
        {"a badge out to the left lights the left arrow", end, badge(1), true, false, true, false},
        {"a badge in view lights nothing", 0, badge(1), false, true, false, false},
        // At the end the first button is 5 widths to the left, fully out of view.
        {"a badge far left at the end", end, badge(0), true, false, true, false},
    };
    for (const auto& c : cases) {
        const auto state = tabBarLayout::arrows(input(c.offset, c.badges));
        EXPECT_EQ(state.leftArrow, c.leftArrow) << c.what;
        EXPECT_EQ(state.rightArrow, c.rightArrow) << c.what;
        EXPECT_EQ(state.leftBadge, c.leftBadge) << c.what;
        EXPECT_EQ(state.rightBadge, c.rightBadge) << c.what;
    }
}

TEST(TabBarLayoutTests, AButtonShowingMoreThanItsShareCountsAsInView)
{
    const auto metrics = tabBarLayout::metrics(390, 9);
    tabBarLayout::ArrowInput in;
    in.count = 9;
    in.metrics = metrics;
    in.viewWidth = 390;
    in.arrowWidth = 24;
    in.badges.assign(9, false);
    in.badges[4] = true;
    // Button 4 starts at inset + 4·w; the view ends at offset + 390.
    const double start = metrics.inset + 4 * metrics.itemWidth;
    // Button 4 starts at 363. An offset of 31.8 puts the view's right edge at 421.8, so 58.8 of
    // the 84 show; at 23.4 only 50.4 do. The limit is thus held between 60 % and 70 %, not to an
    // exact figure.
    in.contentOffset = start + 0.70 * metrics.itemWidth - 390; // 70 % shown
    EXPECT_FALSE(tabBarLayout::arrows(in).rightBadge);
    in.contentOffset = start + 0.60 * metrics.itemWidth - 390; // 60 % shown
    EXPECT_TRUE(tabBarLayout::arrows(in).rightBadge);
}

TEST(TabBarLayoutTests, NoArrowsWhileEveryButtonFits)
{
    for (int count = 1; count <= 4; ++count) {
        tabBarLayout::ArrowInput in;
        in.count = count;
        in.metrics = tabBarLayout::metrics(390, count);
        in.viewWidth = 390;
        in.arrowWidth = 24;
        // Every button carries a badge, so an arrow's badge would light if even one button counted
        // as out of view. The list needs one entry for each button.
        in.badges.assign(count, true);
        const auto state = tabBarLayout::arrows(in);
        EXPECT_FALSE(state.leftArrow || state.rightArrow || state.leftBadge || state.rightBadge) << count;
    }
    tabBarLayout::ArrowInput wide;
    wide.count = 9;
    wide.metrics = tabBarLayout::metrics(1600, 9);
    wide.viewWidth = 1600;
    wide.arrowWidth = 24;
    wide.badges.assign(9, true);
    EXPECT_FALSE(tabBarLayout::arrows(wide).rightArrow);
}

} // namespace
} // namespace fleet
