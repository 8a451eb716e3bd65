/*
 * Reduces a control, a point or the last input to one target rectangle in global coordinates, then
 * derives window corners from it. topLeft gives the plain position with no regard to edges, and
 * placed corrects it to fit given bounds, which anchoredBounds can supply.
 */
#include "ChoiceAnchor.hpp"

#include "MainWindow.hpp"
#include "TableView.hpp"
#include "TableViewCell.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>

#include <algorithm>

namespace fleet {

ChoiceAnchor ChoiceAnchor::below(const QWidget& control)
{
    ChoiceAnchor anchor;
    anchor.target_ = QRect(control.mapToGlobal(QPoint(0, 0)), control.size());
    anchor.isPoint_ = false;
    const QWidget* window = control.window();
    const int middle = control.mapTo(window, control.rect().center()).x();
    // In a window 1000 wide, a control centred at 800 aligns right, one centred at exactly 500
    // aligns left.
    anchor.alignsRight_ = middle > window->width() / 2;
    return anchor;
}

ChoiceAnchor ChoiceAnchor::at(QPoint globalPoint)
{
    ChoiceAnchor anchor;
    anchor.target_ = QRect(globalPoint, QSize(1, 1));
    return anchor;
}

ChoiceAnchor ChoiceAnchor::lastInput(const QWidget& inWindow)
{
    const QWidget* window = inWindow.window();
    if (const auto* main = qobject_cast<const MainWindow*>(window); main && main->lastInput().isPointer) {
        // A button's menu hangs under the button; anything else opens at the pointer.
        const auto& pressed = main->lastInput().pressed;
        // The press may have landed on a child of a button, so the search climbs the parents and
        // stops at the window. With no pressed widget the loop is skipped and the pointer position
        // is used.
        for (const QWidget* widget = pressed; widget && widget != window; widget = widget->parentWidget())
            if (auto* button = qobject_cast<const QAbstractButton*>(widget); button && button->isVisible())
                return below(*button);
        return at(main->lastInput().globalPosition);
    }
    QWidget* focused = QApplication::focusWidget();
    if (focused && focused->window() == window) {
        // A table has the focus as a whole; the row it shows as current is what was acted on.
        for (QWidget* widget = focused; widget && widget != window; widget = widget->parentWidget())
            if (auto* table = qobject_cast<TableView*>(widget)) {
                if (auto row = table->currentRow())
                    if (TableViewCell* cell = table->cellForRow(*row); cell && cell->isVisible())
                        return below(*cell);
                // Without a visible current row the focused widget itself becomes the target.
                break;
            }
        return below(*focused);
    }
    return at(window->mapToGlobal(window->rect().center()));
}

QPoint ChoiceAnchor::topLeft(QSize menuSize) const
{
    if (isPoint_)
        return target_.topLeft();
    // QRect::right() is the last pixel inside, hence the + 1. A target at 700, 100 wide, puts a
    // 220-wide menu at 800 - 220 = 580.
    const int x = alignsRight_ ? target_.right() + 1 - menuSize.width() : target_.left();
    return {x, target_.bottom() + 1};
}

QPoint ChoiceAnchor::placed(QSize size, const QRect& bounds) const
{
    QPoint corner = topLeft(size);
    if (corner.y() + size.height() > bounds.bottom() + 1) {
        const int above = target_.top() - size.height();
        // With bounds from 0 to 800 and a target from 700 to 740, a window 200 high would end at
        // 940, so it moves up to 500. If there is no room above either, it sits on the bottom edge
        // and may cover the target.
        corner.setY(above >= bounds.top() ? above : bounds.bottom() + 1 - size.height());
    }
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp does
    // not allow; a window that is too wide starts at the left edge.
    corner.setX(std::clamp(corner.x(), bounds.left(), std::max(bounds.left(), bounds.right() + 1 - size.width())));
    corner.setY(std::max(corner.y(), bounds.top()));
    return corner;
}

QRect anchoredBounds(const QWidget& widget)
{
    const QWidget* window = widget.window();
    QRect bounds(window->mapToGlobal(QPoint(0, 0)), window->size());
    if (const QScreen* screen = window->screen())
        bounds = bounds.intersected(screen->availableGeometry());
    // A window entirely outside the screen's available area leaves an empty intersection, so its
    // full rectangle is used instead.
    return bounds.isEmpty() ? QRect(window->mapToGlobal(QPoint(0, 0)), window->size()) : bounds;
}

} // namespace fleet
