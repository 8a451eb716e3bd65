/*
 * Turns a panel's position and release velocity into one of three stops. The comparisons rely on
 * topY <= midY <= bottomY, with y growing downwards. Only resolved consults blockedViewStates, so
 * a stop from releaseTarget or overshootStop has to pass through it for blocks to count.
 */
#include "DraggableViewState.hpp"

#include <algorithm>

namespace fleet {

std::optional<DraggableViewState> draggableViewState(int rawValue)
{
    if (rawValue < 0 || rawValue > 2)
        return std::nullopt;
    return static_cast<DraggableViewState>(rawValue);
}

double DraggableStops::top(DraggableViewState state) const
{
    switch (state) {
    case DraggableViewState::min:
        return bottomY;
    case DraggableViewState::midl:
        return midY;
    case DraggableViewState::max:
        return topY;
    }
    return topY;
}

DraggableViewState DraggableStops::resolved(DraggableViewState requested, DraggableViewState current) const
{
    const bool blocked =
        std::find(blockedViewStates.begin(), blockedViewStates.end(), requested) != blockedViewStates.end();
    return blocked ? current : requested;
}

DraggableViewState DraggableStops::releaseTarget(DraggableViewState current, double frameTop, double velocity) const
{
    // Exactly 400 is not yet a flick. Downwards, max goes to midl, while midl and min both end at
    // min.
    if (velocity > flickVelocity)
        return current == DraggableViewState::max ? DraggableViewState::midl : DraggableViewState::min;
    if (velocity < -flickVelocity)
        return current == DraggableViewState::min ? DraggableViewState::midl : DraggableViewState::max;
    // With stops at 100, 300 and 700 the limits are 200 and 500: 199 gives max, 200 to 500 give
    // midl, 501 gives min.
    if (frameTop < topY + (midY - topY) * 0.5)
        return DraggableViewState::max;
    if (frameTop > midY + (bottomY - midY) * 0.5)
        return DraggableViewState::min;
    return DraggableViewState::midl;
}

std::optional<DraggableViewState> DraggableStops::overshootStop(double frameTop) const
{
    if (frameTop < topY)
        return DraggableViewState::max;
    if (frameTop > bottomY)
        return DraggableViewState::min;
    return std::nullopt;
}

} // namespace fleet
