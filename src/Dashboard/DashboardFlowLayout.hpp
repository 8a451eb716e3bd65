#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

struct DashboardRect {
    double x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const DashboardRect&, const DashboardRect&) = default;
};

struct DashboardSize {
    double width = 0, height = 0;
    friend bool operator==(const DashboardSize&, const DashboardSize&) = default;
};

struct DashboardInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
};

// What one section of the dashboard asks of the layout.
struct DashboardSectionMetrics {
    std::vector<DashboardSize> items;
    double lineSpacing = 0;
    double interItemSpacing = 0;
    DashboardInsets insets;
};

struct DashboardLayout {
    // Per section, each item's frame.
    std::vector<std::vector<DashboardRect>> items;
    std::vector<DashboardRect> sections;
    // The card behind section 1, when it has a first item.
    std::optional<DashboardRect> card;
    double contentHeight = 0;
};

// The dashboard's flow: items left to right, a new row when an item's right edge would pass
// `width`, each row advanced by the tallest item of the section so far. A pure function of the
// sizes and the width, run when the width changes, not per scroll step.
DashboardLayout layoutDashboard(const std::vector<DashboardSectionMetrics>& sections, double width);

// The items the dashboard shows of n categories: none before the first count (n < 8), then
// the eight tiles and a card of the header row and up to three geofences.
struct DashboardItemCounts {
    std::size_t tiles = 0;
    std::size_t cardRows = 0;
};
DashboardItemCounts dashboardItemCounts(std::size_t categoryCount);

// The two sections at a view width: tiles (width − 3m) / 2 by 94 in two columns, card rows
// width − 2m by 52, with the margin m 16 above 320 points of width and 8 up to it.
std::vector<DashboardSectionMetrics> dashboardSections(std::size_t categoryCount, double width);

// Which corners of a card row are rounded (radius 4).
enum class DashboardRowCorners {
    none,
    top,
    bottom,
    all,
};
DashboardRowCorners dashboardRowCorners(std::size_t row, std::size_t rowCount);

// The title of a tile on two lines: the first space past the middle character (the last space
// when none is) becomes a line break; a title without a space stays as it is. Characters are
// code points.
std::string dashboardTileTitle(std::string_view title);

} // namespace fleet
