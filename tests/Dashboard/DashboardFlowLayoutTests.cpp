// The dashboard's flow layout, its two sections and the tile titles.
#include "Dashboard/DashboardFlowLayout.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

TEST(DashboardFlowLayout, ShowsNothingBeforeTheFirstCountThenTheTilesAndUpToThreeGeofences)
{
    const std::vector<std::pair<std::size_t, std::size_t>> cases = {{0, 0},  {7, 0},  {8, 1}, {9, 2},
                                                                    {10, 3}, {11, 4}, {40, 4}};
    for (const auto& [categories, rows] : cases) {
        const auto counts = dashboardItemCounts(categories);
        EXPECT_EQ(counts.tiles, categories < 8 ? 0u : 8u) << categories;
        EXPECT_EQ(counts.cardRows, rows) << categories;
    }
    using R = DashboardRowCorners;
    EXPECT_EQ(dashboardRowCorners(0, 1), R::all);
    std::vector<R> four;
    for (std::size_t row = 0; row < 4; ++row)
        four.push_back(dashboardRowCorners(row, 4));
    EXPECT_EQ(four, (std::vector<R>{R::top, R::none, R::none, R::bottom}));
}

TEST(DashboardFlowLayout, PlacesTilesInTwoColumnsAndTheCardBelowAt375Points)
{
    const auto layout = layoutDashboard(dashboardSections(11, 375), 375);
    ASSERT_EQ(layout.items.size(), 2u);
    ASSERT_EQ(layout.items[0].size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(layout.items[0][i],
                  (DashboardRect{i % 2 == 0 ? 16.0 : 196.0, 16.0 + 110.0 * static_cast<double>(i / 2), 164, 94}));
    }
    EXPECT_EQ(layout.sections[0], (DashboardRect{0, 0, 375, 456}));
    std::vector<double> rowTops;
    for (const auto& frame : layout.items[1])
        rowTops.push_back(frame.y);
    EXPECT_EQ(rowTops, (std::vector<double>{456, 508, 560, 612}));
    EXPECT_EQ(layout.items[1][0].width, 343);
    ASSERT_TRUE(layout.card);
    EXPECT_EQ(*layout.card, (DashboardRect{16, 456, 343, 208}));
    EXPECT_EQ(layout.contentHeight, 680);

    // Only the header row: the card is that row.
    const auto header = layoutDashboard(dashboardSections(8, 375), 375);
    ASSERT_TRUE(header.card);
    EXPECT_EQ(header.card->height, 52);
    // Before the first count: the insets alone, and no card.
    const auto empty = layoutDashboard(dashboardSections(3, 375), 375);
    EXPECT_EQ(empty.contentHeight, 48);
    EXPECT_FALSE(empty.card);
    // A narrow view takes the small margin; tiles round halves away from zero.
    const auto narrow = layoutDashboard(dashboardSections(8, 301), 301);
    EXPECT_EQ(narrow.items[0][0], (DashboardRect{8, 8, 139, 94}));
    EXPECT_EQ(narrow.items[0][1].x, 155);
}

TEST(DashboardFlowLayout, WrapsByTheWidthAndAdvancesByTheTallestItemSoFar)
{
    DashboardSectionMetrics section;
    section.lineSpacing = 10;
    section.interItemSpacing = 5;
    section.insets = {3, 4, 3, 4};
    // Wider than the view: a new row even as the first item.
    section.items = {{200, 20}};
    auto layout = layoutDashboard({section}, 100);
    EXPECT_EQ(layout.items[0][0], (DashboardRect{4, 13, 200, 20}));
    EXPECT_EQ(layout.contentHeight, 3 + 3 + 10 + 20);
    // A tall item, then short ones: each later wrap advances by the tall one's height.
    section.items = {{40, 50}, {40, 10}, {40, 10}, {40, 10}};
    layout = layoutDashboard({section}, 100);
    std::vector<double> tops;
    for (const auto& frame : layout.items[0])
        tops.push_back(frame.y);
    EXPECT_EQ(tops, (std::vector<double>{3, 3, 63, 63}));
    EXPECT_EQ(layout.contentHeight, 3 + 60 + 50 + 3);
}

TEST(DashboardFlowLayout, BreaksATileTitleAtTheFirstSpacePastItsMiddle)
{
    struct Case {
        std::string title;
        std::string expected;
    };
    const std::vector<Case> cases = {
        // 27 characters, spaces at 10, 15 and 24: the middle is 13.
        {"abcdefghij klmn opqrstuv wx", "abcdefghij klmn\nopqrstuv wx"},
        {"Stationary", "Stationary"},
        {"", ""},
        {"No messages", "No\nmessages"},
        {"Online now   ", "Online now\n  "},
        {"a b cdefghijklmnop", "a b\ncdefghijklmnop"},
        // Characters, not bytes: the Cyrillic title breaks as its English twin would.
        {"\u041d\u0435\u0442 \u0430\u043a\u0442\u0443\u0430\u043b\u044c\u043d\u043e\u0433\u043e "
         "\u0441\u043e\u0441\u0442\u043e\u044f\u043d\u0438\u044f",
         "\u041d\u0435\u0442 \u0430\u043a\u0442\u0443\u0430\u043b\u044c\u043d\u043e\u0433\u043e\n"
         "\u0441\u043e\u0441\u0442\u043e\u044f\u043d\u0438\u044f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dashboardTileTitle(c.title), c.expected) << c.title;
}

} // namespace
} // namespace fleet
