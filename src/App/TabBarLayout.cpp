/*
 * Computes the swipeable tab bar's layout from plain numbers and keeps no state between calls.
 * metrics() takes its page size from buttonsPerPage() and derives the margin and button width;
 * pages() groups the button indices, and pageOffset() turns a page into a scroll position.
 * arrows() then works from the current scroll offset, with buttonSpan() giving each button's
 * place.
 */
#include "TabBarLayout.hpp"

#include <algorithm>
#include <cmath>

namespace fleet::tabBarLayout {

// 1000 wide fits 10 buttons: 12 tabs give 10 a page, 6 tabs give 6. A width of 300 fits 3 but
// still gives 4, and so do 3 tabs, so the result can exceed the count.
int buttonsPerPage(double width, int count)
{
    const int fitting = width > 0 ? static_cast<int>(std::floor(width / minimumButtonWidth)) : 0;
    return std::max(phoneButtonsPerPage, std::min(count, fitting));
}

std::vector<std::vector<int>> pages(int count, int perPage)
{
    std::vector<std::vector<int>> result;
    if (perPage <= 0)
        return result;
    int next = 0;
    while (next < count) {
        const int remaining = count - next;
        // Ten buttons in fours: after 0–3 and 4–7 two remain, so the last page is 6, 7 from its
        // predecessor plus 8, 9. Only with no full page before it does a page stay short.
        if (remaining >= perPage) {
            std::vector<int> page;
            for (int i = 0; i < perPage; ++i)
                page.push_back(next + i);
            result.push_back(std::move(page));
            next += perPage;
        } else if (!result.empty()) {
            // The last page without its first `remaining` buttons, then the remaining ones.
            std::vector<int> page(result.back().begin() + remaining, result.back().end());
            for (int i = next; i < count; ++i)
                page.push_back(i);
            result.push_back(std::move(page));
            next = count;
        } else {
            std::vector<int> page;
            for (int i = next; i < count; ++i)
                page.push_back(i);
            result.push_back(std::move(page));
            next = count;
        }
    }
    return result;
}

int pageContaining(const std::vector<std::vector<int>>& pages, int index)
{
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (std::find(pages[i].begin(), pages[i].end(), index) != pages[i].end())
            return static_cast<int>(i);
    return 0;
}

Metrics metrics(double width, int count)
{
    Metrics result;
    result.perPage = buttonsPerPage(width, count);
    // At least 1, so that an empty bar does not divide by zero. Width 400 with 5 tabs: m is 4, the
    // inset 280 / 5 · 0.5 = 28 and the item width 344 / 4 = 86, leaving 56 before, between and
    // after the icons.
    const int m = std::max(1, std::min(count, result.perPage));
    result.inset = (width - iconWidth * m) / (m + 1) * 0.5;
    result.itemWidth = (width - 2 * result.inset) / m;
    return result;
}

double pageOffset(const std::vector<std::vector<int>>& pages, int page, double itemWidth)
{
    if (page < 0 || page >= static_cast<int>(pages.size()) || pages[page].empty())
        return 0;
    // The position of the first occurrence of the page's first button among all pages laid
    // end to end, which for these pages is that button's own index.
    return pages[page].front() * itemWidth;
}

double Span::overlap(const Span& other) const
{
    return std::max(0.0, std::min(to, other.to) - std::max(from, other.from));
}

Span buttonSpan(const Metrics& metrics, int index)
{
    const double from = metrics.inset + index * metrics.itemWidth;
    return {from, from + metrics.itemWidth};
}

ArrowState arrows(const ArrowInput& input)
{
    ArrowState state;
    if (input.count <= input.metrics.perPage)
        return state;

    const Span view{input.contentOffset, input.contentOffset + input.viewWidth};
    const Span leftArrow{view.from, view.from + input.arrowWidth};
    const Span rightArrow{view.to - input.arrowWidth, view.to};
    const double contentWidth = 2 * input.metrics.inset + input.count * input.metrics.itemWidth;

    state.leftArrow = input.contentOffset > 0;
    // With 9 such buttons the content is 56 + 774 = 830 wide. The last page starts at 5 · 86 =
    // 430, and 430 + 400 reaches 830, so the right arrow goes. Rounding down keeps fractions of a
    // pixel from holding it there.
    state.rightArrow =
        input.contentOffset <= 0 || std::floor(input.viewWidth + input.contentOffset) < std::floor(contentWidth);

    // The last button touching the left arrow and the first touching the right one divide the row:
    // hidden badges up to the former count as left, those from the latter on as right.
    int leftReference = -1;
    int rightReference = -1;
    for (int i = 0; i < input.count; ++i) {
        const Span button = buttonSpan(input.metrics, i);
        if (button.overlaps(leftArrow))
            leftReference = i;
        if (rightReference < 0 && button.overlaps(rightArrow))
            rightReference = i;
    }
    for (int i = 0; i < input.count; ++i) {
        const bool badged = i < static_cast<int>(input.badges.size()) && input.badges[i];
        if (!badged)
            continue;
        const Span button = buttonSpan(input.metrics, i);
        const bool outOfView = button.overlap(view) <= input.metrics.itemWidth * visibleShareLimit;
        if (!outOfView)
            continue;
        if (leftReference >= 0 && i <= leftReference)
            state.leftBadge = true;
        else if (rightReference >= 0 && i >= rightReference)
            state.rightBadge = true;
    }
    // Runs after the arrows are decided, since a hidden arrow covers no title. Each arrow takes
    // the first button it overlaps.
    for (int i = 0; i < input.count; ++i) {
        const Span button = buttonSpan(input.metrics, i);
        if (state.leftArrow && state.titleUnderLeftArrow < 0 && button.overlaps(leftArrow))
            state.titleUnderLeftArrow = i;
        if (state.rightArrow && state.titleUnderRightArrow < 0 && button.overlaps(rightArrow))
            state.titleUnderRightArrow = i;
    }
    return state;
}

} // namespace fleet::tabBarLayout
