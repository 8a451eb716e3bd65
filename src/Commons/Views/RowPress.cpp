/*
 * Watches a table and its viewport through one event filter and turns a right click, a long left
 * press or the menu key into a call of onPress for the row concerned. Mouse presses count only on
 * the viewport, key presses only on the table itself. A left press starts hold_ and stores its
 * position in pressedAt_; moving too far or releasing ends the wait. swallowRelease_ and
 * rightPressed_ tell later events what has already been acted on.
 */
#include "RowPress.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <utility>

namespace fleet {

RowPress::RowPress(TableView& table, std::function<void(IndexPath)> onPress)
    : QObject(&table), table_(table), viewport_(table.viewport()), onPress_(std::move(onPress))
{
    hold_.setSingleShot(true);
    hold_.setInterval(holdMs);
    connect(&hold_, &QTimer::timeout, this, [this] {
        if (!pressedAt_)
            return;
        // The button is still down; without this its release would go on to the list after the
        // hold has acted.
        swallowRelease_ = true;
        fire(table_.indexPathForRow(*pressedAt_));
        pressedAt_.reset();
    });
    table.viewport()->installEventFilter(this);
    table.installEventFilter(this);
}

void RowPress::fire(std::optional<IndexPath> row)
{
    // A press where there is no row does nothing.
    if (row && onPress_)
        onPress_(*row);
}

bool RowPress::eventFilter(QObject* watched, QEvent* event)
{
    const bool onViewport = watched == viewport_;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (!onViewport)
            break;
        if (auto* mouse = static_cast<QMouseEvent*>(event); mouse->button() == Qt::RightButton) {
            // The window system's context-menu report of the same click follows; it must not act again.
            rightPressed_ = true;
            fire(table_.indexPathForRow(mouse->position().toPoint()));
            return true;
        } else if (mouse->button() == Qt::LeftButton) {
            // The press itself still goes on to the list, so a short click works as usual.
            pressedAt_ = mouse->position().toPoint();
            swallowRelease_ = false;
            hold_.start();
        }
        break;
    case QEvent::MouseMove:
        // The distance is the sum of both axes: 5 across and 3 down is 8 and still holds, 5 and 4
        // is 9 and gives up.
        if (onViewport && pressedAt_ &&
            (static_cast<QMouseEvent*>(event)->position().toPoint() - *pressedAt_).manhattanLength() > 8) {
            hold_.stop();
            pressedAt_.reset();
        }
        break;
    case QEvent::MouseButtonRelease:
        if (!onViewport)
            break;
        hold_.stop();
        pressedAt_.reset();
        if (swallowRelease_) {
            swallowRelease_ = false;
            return true;
        }
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
            return true;
        break;
    case QEvent::ContextMenu: {
        // A right click whose press a widget of the row kept for itself reaches the list only as
        // this report; the menu key's was handled as a key.
        auto* menu = static_cast<QContextMenuEvent*>(event);
        // The exchange stands before the onViewport test, so a mouse report clears the flag on
        // whichever of the two objects it arrives.
        if (menu->reason() == QContextMenuEvent::Mouse && !std::exchange(rightPressed_, false) && onViewport)
            fire(table_.indexPathForRow(menu->pos()));
        return true;
    }
    case QEvent::KeyPress: {
        if (onViewport)
            break;
        auto* key = static_cast<QKeyEvent*>(event);
        const bool menuKey =
            key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers().testFlag(Qt::ShiftModifier));
        if (menuKey) {
            // From a control inside a row, the key is that row's.
            std::optional<IndexPath> row = table_.currentRow();
            if (QWidget* focused = QApplication::focusWidget(); focused && focused != &table_)
                if (auto holding = table_.indexPathForWidget(*focused))
                    row = holding;
            // A held key acts once; its repeats are consumed without firing.
            if (!key->isAutoRepeat())
                fire(row);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace fleet
