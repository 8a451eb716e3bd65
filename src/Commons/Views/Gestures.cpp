#include "Gestures.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace fleet {

LongPressGesture::LongPressGesture(QWidget& widget, std::function<void()> onLongPress)
    : QObject(&widget), onLongPress_(std::move(onLongPress))
{
    timer_.setSingleShot(true);
    timer_.setInterval(minimumPressDurationMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (onLongPress_)
            onLongPress_();
    });
    widget.installEventFilter(this);
}

bool LongPressGesture::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            pressedAt_ = mouse->position().toPoint();
            timer_.start();
        }
        break;
    }
    case QEvent::MouseMove:
        // Moving the finger away turns a long press into a drag.
        if (timer_.isActive()
            && (static_cast<QMouseEvent*>(event)->position().toPoint() - pressedAt_).manhattanLength()
                >= QApplication::startDragDistance())
            timer_.stop();
        break;
    case QEvent::MouseButtonRelease:
        timer_.stop();
        break;
    case QEvent::ContextMenu:
        timer_.stop();
        if (onLongPress_)
            onLongPress_();
        return true;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

SwipeGesture::SwipeGesture(QWidget& widget, std::function<void(int)> onSwipe)
    : QObject(&widget), onSwipe_(std::move(onSwipe))
{
    widget.installEventFilter(this);
}

bool SwipeGesture::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            pressedAt_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        break;
    case QEvent::MouseButtonRelease:
        if (pressedAt_) {
            const QPoint moved = static_cast<QMouseEvent*>(event)->position().toPoint() - *pressedAt_;
            pressedAt_.reset();
            if (std::abs(moved.x()) >= minimumDistance && std::abs(moved.x()) > 2 * std::abs(moved.y()) && onSwipe_) {
                onSwipe_(moved.x() < 0 ? -1 : 1);
                return true;
            }
        }
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Left || key == Qt::Key_Right) && onSwipe_) {
            onSwipe_(key == Qt::Key_Left ? -1 : 1);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace fleet
