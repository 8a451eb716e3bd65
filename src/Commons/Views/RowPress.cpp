#include "RowPress.hpp"

#include <QKeyEvent>
#include <QMouseEvent>

namespace fleet {

RowPress::RowPress(TableView& table, std::function<void(IndexPath)> onPress)
    : QObject(&table), table_(table), viewport_(table.viewport()), onPress_(std::move(onPress))
{
    hold_.setSingleShot(true);
    hold_.setInterval(holdMs);
    connect(&hold_, &QTimer::timeout, this, [this] {
        if (!pressedAt_)
            return;
        swallowRelease_ = true;
        fire(table_.indexPathForRow(*pressedAt_));
        pressedAt_.reset();
    });
    table.viewport()->installEventFilter(this);
    table.installEventFilter(this);
}

void RowPress::fire(std::optional<IndexPath> row)
{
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
            fire(table_.indexPathForRow(mouse->position().toPoint()));
            return true;
        } else if (mouse->button() == Qt::LeftButton) {
            pressedAt_ = mouse->position().toPoint();
            swallowRelease_ = false;
            hold_.start();
        }
        break;
    case QEvent::MouseMove:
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
    case QEvent::ContextMenu:
        // Right clicks and the menu key are handled above; the platform's second report of them
        // must not act again.
        return true;
    case QEvent::KeyPress: {
        if (onViewport)
            break;
        auto* key = static_cast<QKeyEvent*>(event);
        const bool menuKey =
            key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers().testFlag(Qt::ShiftModifier));
        if (menuKey) {
            if (!key->isAutoRepeat())
                fire(table_.currentRow());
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
