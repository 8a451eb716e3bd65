/*
 * Computes the dashboard's frames, row corners and tile titles from plain numbers and strings,
 * keeping no state between calls. dashboardSections() turns a category count and a width into
 * metrics for tiles and card rows, and layoutDashboard() places such sections one below the other.
 * Their order matters, as the card is taken from section 1.
 */
#include "DashboardFlowLayout.hpp"

#include <algorithm>
#include <cmath>

namespace fleet {

DashboardLayout layoutDashboard(const std::vector<DashboardSectionMetrics>& sections, double width)
{
    DashboardLayout layout;
    double y = 0;
    for (const auto& section : sections) {
        const double y0 = y;
        const auto& in = section.insets;
        double height = in.top + in.bottom;
        double rowTop = y0 + in.top;
        double x = in.left;
        // The tallest item of the whole section so far: a wrap after a tall item advances by it.
        double tallest = 0;
        std::vector<DashboardRect> frames;
        frames.reserve(section.items.size());
        for (const auto& size : section.items) {
            // An item that ends exactly at `width` still fits; the right inset isn't part of this
            // test.
            if (x + size.width > width) {
                height += section.lineSpacing + tallest;
                rowTop += section.lineSpacing + tallest;
                x = in.left;
            }
            frames.push_back({x, rowTop, size.width, size.height});
            tallest = std::max(tallest, size.height);
            x += size.width + section.interItemSpacing;
        }
        // The last row has no wrap to add its height, so it is added here. Eight tiles of 94 in
        // two columns with 16 all round give 32 + 3 * (16 + 94) + 94 = 456.
        const double sectionHeight = height + tallest;
        layout.sections.push_back({0, y0, width, sectionHeight});
        layout.items.push_back(std::move(frames));
        y += sectionHeight;
    }
    if (layout.items.size() > 1 && !layout.items[1].empty()) {
        const auto& frame = layout.sections[1];
        const auto& in = sections[1].insets;
        layout.card = DashboardRect{frame.x + in.left, frame.y + in.top, frame.width - (in.left + in.right),
                                    frame.height - (in.top + in.bottom)};
    }
    layout.contentHeight = y;
    return layout;
}

DashboardItemCounts dashboardItemCounts(std::size_t categoryCount)
{
    if (categoryCount < 8)
        return {};
    // The card has 1 row at 8 categories, 2 at 9, 3 at 10, and stays at 4 from 11 on.
    return {8, categoryCount <= 10 ? categoryCount - 7 : 4};
}

std::vector<DashboardSectionMetrics> dashboardSections(std::size_t categoryCount, double width)
{
    const auto counts = dashboardItemCounts(categoryCount);
    const double m = width > 320 ? 16 : 8;
    DashboardSectionMetrics tiles;
    // Rounding may take up to a point from the right margin: at width 375 a tile is 163.5, rounded
    // to 164, so the second one ends at 16 + 164 + 16 + 164 = 360 and leaves 15.
    tiles.items.assign(counts.tiles, DashboardSize{std::round((width - 3 * m) / 2), 94});
    tiles.lineSpacing = m;
    tiles.interItemSpacing = m;
    tiles.insets = {m, m, m, m};
    DashboardSectionMetrics card;
    card.items.assign(counts.cardRows, DashboardSize{width - 2 * m, 52});
    card.lineSpacing = 0;
    card.interItemSpacing = m;
    // No top inset, because the bottom inset of the tiles already makes the gap.
    card.insets = {0, m, m, m};
    return {std::move(tiles), std::move(card)};
}

DashboardRowCorners dashboardRowCorners(std::size_t row, std::size_t rowCount)
{
    const bool first = row == 0;
    const bool last = row + 1 == rowCount;
    if (first && last)
        return DashboardRowCorners::all;
    if (first)
        return DashboardRowCorners::top;
    if (last)
        return DashboardRowCorners::bottom;
    return DashboardRowCorners::none;
}

std::string dashboardTileTitle(std::string_view title)
{
    // Byte offsets of the spaces and the number of code points before each.
    std::vector<std::pair<std::size_t, std::size_t>> spaces;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < title.size(); ++i) {
        const auto byte = static_cast<unsigned char>(title[i]);
        // UTF-8 continuation bytes belong to the character before them and aren't counted.
        if ((byte & 0xC0) == 0x80)
            continue;
        if (byte == ' ')
            spaces.emplace_back(i, characters);
        ++characters;
    }
    if (spaces.empty())
        return std::string(title);
    // At least one space was found, so `characters` can't be 0 here. "Speed limit zone" has 16
    // characters, mid is 7, and the space at 11 becomes the break; "No data" has none past 3, so
    // its last space is used.
    const std::size_t mid = (characters - 1) / 2;
    auto at = std::find_if(spaces.begin(), spaces.end(), [mid](const auto& space) { return space.second > mid; });
    if (at == spaces.end())
        at = spaces.end() - 1;
    std::string broken(title);
    broken[at->first] = '\n';
    return broken;
}

} // namespace fleet
