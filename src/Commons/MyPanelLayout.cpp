/*
 * Converts a layout's insets into screen positions and chooses the stop for a released panel. The
 * constructor builds anchors from the insets given, floatingPanelStopTops turns those into y
 * values, and floatingPanelReleaseTarget works on that map. An absent inset leaves no entry, so
 * that stop is skipped throughout.
 */
#include "MyPanelLayout.hpp"

#include "DraggableViewState.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace fleet {

MyPanelLayout::MyPanelLayout(FloatingPanelState initialState, FloatingPanelPosition position,
                             std::optional<double> fullTopInset, std::optional<double> halfBottomInset,
                             std::optional<double> tipBottomInset)
    : position(position), initialState(initialState), fullTopInset(fullTopInset), halfBottomInset(halfBottomInset),
      tipBottomInset(tipBottomInset)
{
    using Edge = FloatingPanelLayoutAnchor::Edge;
    // anchors is filled only here; changing an inset field later does not move the stop.
    if (fullTopInset)
        anchors[FloatingPanelState::full] = {*fullTopInset, Edge::top};
    if (halfBottomInset)
        anchors[FloatingPanelState::half] = {*halfBottomInset, Edge::bottom};
    if (tipBottomInset)
        anchors[FloatingPanelState::tip] = {*tipBottomInset, Edge::bottom};
}

std::map<FloatingPanelState, double> floatingPanelStopTops(const MyPanelLayout& layout, double safeAreaTop,
                                                           double safeAreaBottom)
{
    std::map<FloatingPanelState, double> tops;
    // In a safe area from 50 to 800, a top inset of 20 gives 70 and a bottom inset of 300 gives
    // 500.
    for (const auto& [state, anchor] : layout.anchors)
        tops[state] = anchor.edge == FloatingPanelLayoutAnchor::Edge::top ? safeAreaTop + anchor.absoluteInset
                                                                          : safeAreaBottom - anchor.absoluteInset;
    return tops;
}

FloatingPanelState floatingPanelReleaseTarget(const std::map<FloatingPanelState, double>& stopTops,
                                              FloatingPanelState current, double top, double velocity)
{
    if (stopTops.empty())
        return current;
    // The offered stops from the highest on screen to the lowest.
    std::vector<std::pair<double, FloatingPanelState>> ordered;
    for (const auto& [state, stopTop] : stopTops)
        ordered.emplace_back(stopTop, state);
    // Stops with equal tops are ordered by state: full, half, tip.
    std::sort(ordered.begin(), ordered.end());
    // The current stop must be in the map, or here would be the end iterator and could not be
    // stepped from; otherwise even a flick goes to the nearest stop.
    if (std::abs(velocity) > DraggableStops::flickVelocity && stopTops.count(current)) {
        const auto here = std::find_if(ordered.begin(), ordered.end(),
                                       [current](const auto& stop) { return stop.second == current; });
        if (velocity > 0)
            return std::next(here) == ordered.end() ? current : std::next(here)->second;
        return here == ordered.begin() ? current : std::prev(here)->second;
    }
    // The first of equals wins: with stops at 100 and 400, a top of 250 goes to 100, the higher
    // one.
    const auto nearest = std::min_element(ordered.begin(), ordered.end(), [top](const auto& a, const auto& b) {
        return std::abs(a.first - top) < std::abs(b.first - top);
    });
    return nearest->second;
}

} // namespace fleet
