/*
 * Picks a corner from a view's middle and turns that corner back into a centre point, using plain
 * arithmetic without stored state.
 */
#include "FloatingViewPosition.hpp"

namespace fleet::floating {

FloatingViewPosition corner(FloatingPoint viewMiddle, double boundsWidth, double boundsHeight)
{
    const bool right = viewMiddle.x >= boundsWidth / 2;
    const bool bottom = viewMiddle.y >= boundsHeight / 2;
    if (bottom)
        return right ? FloatingViewPosition::bottomRight : FloatingViewPosition::bottomLeft;
    return right ? FloatingViewPosition::topRight : FloatingViewPosition::topLeft;
}

FloatingPoint restingCenter(FloatingViewPosition position, double viewWidth, double viewHeight, double boundsWidth,
                            double boundsHeight)
{
    // A view 100 wide in bounds 400 wide rests with its centre at x 50 on the left or 350 on the
    // right.
    return {isLeft(position) ? viewWidth / 2 : boundsWidth - viewWidth / 2,
            isTop(position) ? viewHeight / 2 : boundsHeight - viewHeight / 2};
}

bool followsFinger(double finger, double viewLength, double boundsLength)
{
    // For the same sizes the finger must lie strictly between 50 and 350; at 50 the view would
    // touch the edge, which already gives false.
    return finger + viewLength / 2 < boundsLength && 0 < finger - viewLength / 2;
}

bool isTop(FloatingViewPosition position)
{
    return position == FloatingViewPosition::topLeft || position == FloatingViewPosition::topRight;
}

bool isLeft(FloatingViewPosition position)
{
    return position == FloatingViewPosition::topLeft || position == FloatingViewPosition::bottomLeft;
}

} // namespace fleet::floating
