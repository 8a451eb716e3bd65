#pragma once

namespace fleet {

// The corner of its superview that a floating view rests in.
enum class FloatingViewPosition {
    topLeft = 0,
    topRight = 1,
    bottomLeft = 2,
    bottomRight = 3
};

struct FloatingPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const FloatingPoint&, const FloatingPoint&) = default;
};

// The arithmetic of a view that floats in a corner of its superview (the superview's bounds
// start at 0, 0), follows the finger while dragged and springs to the nearest corner.
namespace floating {

// The corner a released view goes to: the right half when its middle is at or right of the
// superview's middle, the bottom half likewise (ties go right and down).
FloatingViewPosition corner(FloatingPoint viewMiddle, double boundsWidth, double boundsHeight);

// The view's centre when it rests in the corner.
FloatingPoint restingCenter(FloatingViewPosition position, double viewWidth, double viewHeight, double boundsWidth,
                            double boundsHeight);

// Whether the view follows a finger at `finger` on one axis: only while the whole view stays
// strictly inside the superview's span [0, boundsLength] on that axis.
bool followsFinger(double finger, double viewLength, double boundsLength);

bool isTop(FloatingViewPosition position);
bool isLeft(FloatingViewPosition position);

} // namespace floating
} // namespace fleet
