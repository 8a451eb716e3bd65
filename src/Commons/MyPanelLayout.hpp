#pragma once

#include <map>
#include <optional>

namespace fleet {

// The stops of the floating bottom panel: full (high up), half and tip (only a strip shows).
enum class FloatingPanelState {
    full,
    half,
    tip
};

// The edge of the screen the panel sits at.
enum class FloatingPanelPosition {
    top,
    left,
    bottom,
    right
};

// Where one stop lies: an absolute inset from an edge of the safe area.
struct FloatingPanelLayoutAnchor {
    enum class Edge {
        top,
        bottom
    };
    double absoluteInset = 0;
    Edge edge = Edge::bottom;

    friend bool operator==(const FloatingPanelLayoutAnchor&, const FloatingPanelLayoutAnchor&) = default;
};

// The layout a screen hands to the floating bottom panel: which stop it opens at and where
// its full, half and tip stops lie. A stop whose inset is absent is not offered.
class MyPanelLayout {
public:
    MyPanelLayout(FloatingPanelState initialState, FloatingPanelPosition position, std::optional<double> fullTopInset,
                  std::optional<double> halfBottomInset, std::optional<double> tipBottomInset);

    FloatingPanelPosition position;
    FloatingPanelState initialState;
    std::map<FloatingPanelState, FloatingPanelLayoutAnchor> anchors;
    std::optional<double> fullTopInset;
    std::optional<double> halfBottomInset;
    std::optional<double> tipBottomInset;

    // The panel never dims the screen behind it.
    double backdropAlpha(FloatingPanelState) const { return 0; }

    friend bool operator==(const MyPanelLayout&, const MyPanelLayout&) = default;
};

// The panel's top at each offered stop, in the coordinates of the view it floats over, whose
// safe area runs from safeAreaTop to safeAreaBottom.
std::map<FloatingPanelState, double> floatingPanelStopTops(const MyPanelLayout& layout, double safeAreaTop,
                                                           double safeAreaBottom);

// The stop a released drag ends at: a flick faster than 400 points per second (positive
// downwards) moves one offered stop on from the current one in its direction; a slower
// release goes to the offered stop nearest to the panel's top. The current stop when none
// is offered.
FloatingPanelState floatingPanelReleaseTarget(const std::map<FloatingPanelState, double>& stopTops,
                                              FloatingPanelState current, double top, double velocity);

} // namespace fleet
