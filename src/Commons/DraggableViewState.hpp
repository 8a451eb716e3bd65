#pragma once

#include <optional>
#include <vector>

namespace fleet {

// The three stops of a draggable bottom panel, from the lowest to the highest.
enum class DraggableViewState : int {
    min = 0,
    midl = 1,
    max = 2
};

// The state of a raw value 0 to 2; none for any other value.
std::optional<DraggableViewState> draggableViewState(int rawValue);

// Where the stops lie (the panel's top in its superview's coordinates, growing downwards)
// and which of them the panel may not go to. A drag moves the panel freely; on release a
// flick faster than flickVelocity moves it one stop in the flick's direction, a slower
// release goes to the stop whose half of the way it is in.
struct DraggableStops {
    static constexpr double flickVelocity = 400;

    double topY = 0;
    double midY = 0;
    double bottomY = 0;
    std::vector<DraggableViewState> blockedViewStates;

    double top(DraggableViewState state) const;

    // The state a move to `requested` ends in: the current one when `requested` is blocked
    // (even when the current one is blocked too).
    DraggableViewState resolved(DraggableViewState requested, DraggableViewState current) const;

    // The stop a released drag asks for, before blocked stops are taken into account:
    // `frameTop` is the panel's top when released, `velocity` its vertical speed in points
    // per second (positive downwards).
    DraggableViewState releaseTarget(DraggableViewState current, double frameTop, double velocity) const;

    // The stop the panel jumps to at once, without animation, when a drag has carried its
    // top beyond the highest or the lowest stop; none while it is between them.
    std::optional<DraggableViewState> overshootStop(double frameTop) const;
};

} // namespace fleet
