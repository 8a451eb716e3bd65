#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace fleet {

// Where a menu, a popover or a dialog opens: under the control that asked for it, or at a
// point (where a right click was). Called on the main queue.
class ChoiceAnchor {
public:
    // Under the control, its leading edges aligned; a control in the right half of its window
    // aligns the menu's right edge with its own, so that the menu opens towards the window.
    static ChoiceAnchor below(const QWidget& control);
    // At a point of the screen: the menu's top left corner there.
    static ChoiceAnchor at(QPoint globalPoint);
    // Where the user acted last in the widget's window: under the button the pointer last
    // pressed, at the pointer's last press elsewhere (a right click, a held press), or, when
    // the last input was a key, under the focused control (a table's current row). Screens
    // whose choice comes back from a presenter open at this one.
    static ChoiceAnchor lastInput(const QWidget& inWindow);

    // The menu's top left corner for a menu of that size.
    QPoint topLeft(QSize menuSize) const;
    // The top left corner of a window of that size kept inside `bounds` (global coordinates,
    // the window's or the screen's): under the target, or above it where there is no room
    // under it, moved sideways as far as it takes to stay inside.
    QPoint placed(QSize size, const QRect& bounds) const;
    QRect target() const { return target_; }
    bool isPoint() const { return isPoint_; }

private:
    QRect target_;
    bool isPoint_ = true;
    bool alignsRight_ = false;
};

// The area a window that belongs to `widget`'s window may take: that window's, within the
// screen's available area.
QRect anchoredBounds(const QWidget& widget);

} // namespace fleet
