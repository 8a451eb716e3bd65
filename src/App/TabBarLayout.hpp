#pragma once

#include <vector>

namespace fleet {

// The geometry of the swipeable tab bar, without a display: which buttons make a page, how
// wide a button is, where a page scrolls to, and which arrows and arrow badges show. All
// positions are in the bar's content coordinates (device-independent pixels), the first
// button starting at `inset`.
namespace tabBarLayout {

constexpr double iconWidth = 30;
constexpr int phoneButtonsPerPage = 4;
// The narrowest button a wide window still gives a tab before it pages.
constexpr double minimumButtonWidth = 96;
// A badged button showing at most this share of its width counts as out of view.
constexpr double visibleShareLimit = 0.675;

// How many buttons one page holds: four as on a phone, or as many as the width fits.
int buttonsPerPage(double width, int count);

// The pages the arrows step through: runs of `perPage` buttons, the last one moved back to
// overlap its predecessor so that it is full too (9 in fours: 0–3, 4–7, 5–8).
std::vector<std::vector<int>> pages(int count, int perPage = phoneButtonsPerPage);
// The first page holding the button; 0 when none does.
int pageContaining(const std::vector<std::vector<int>>& pages, int index);

struct Metrics {
    int perPage = 0;
    double inset = 0;     // the bar's leading and trailing margin
    double itemWidth = 0; // one button
};
// With m the smaller of the count and the page size: inset = (W − 30·m) / (m + 1) · 0.5 and
// item width = (W − 2·inset) / m, so the icons of one page sit in equal gaps.
Metrics metrics(double width, int count);

// Where page `page` starts: its first button's index times the item width.
double pageOffset(const std::vector<std::vector<int>>& pages, int page, double itemWidth);

struct Span {
    double from = 0;
    double to = 0;
    bool overlaps(const Span& other) const { return from < other.to && other.from < to; }
    double overlap(const Span& other) const;
};

struct ArrowInput {
    int count = 0;
    Metrics metrics;
    double contentOffset = 0;
    double viewWidth = 0;
    double arrowWidth = 0;
    std::vector<bool> badges; // each button's own dot
};

struct ArrowState {
    bool leftArrow = false;
    bool rightArrow = false;
    bool leftBadge = false;
    bool rightBadge = false;
    // The buttons whose titles the shown arrows cover; -1 for none.
    int titleUnderLeftArrow = -1;
    int titleUnderRightArrow = -1;
};

Span buttonSpan(const Metrics& metrics, int index);
// The arrows and their badges: both arrows hidden while every button fits; a badged button
// that is out of view lights the badge of the arrow on its side.
ArrowState arrows(const ArrowInput& input);

} // namespace tabBarLayout

} // namespace fleet
