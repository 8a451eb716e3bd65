/*
 * Turns raw mouse and key events on a widget into tap, long-press, swipe and pan callbacks. The
 * four gestures are event filters parented to the widget they watch, so they are destroyed with
 * it, and they keep the state of a press between events. A filter that returns true consumes the
 * event; one that falls through lets the widget handle it as usual. A pan also needs a temporary
 * filter on the whole application, installed when the pan begins and deleted in finish(), so that
 * Escape and deactivation reach it wherever the focus is.
 */
#include "Gestures.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace fleet {

TapGesture::TapGesture(QWidget& widget, std::function<void()> onTap) : QObject(&widget), onTap_(std::move(onTap))
{
    widget.setCursor(Qt::PointingHandCursor);
    widget.installEventFilter(this);
}

bool TapGesture::eventFilter(QObject* watched, QEvent* event)
{
    // The cast holds because this filter is installed only on the QWidget passed to the
    // constructor.
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        pressed_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        // Only a left press is consumed; other buttons go on to the widget and clear pressed_.
        return pressed_;
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !pressed_)
            break;
        pressed_ = false;
        // A release outside the widget is still consumed but makes no tap: in a 100 by 44 widget,
        // letting go at (120, 10) abandons the click.
        if (widget->rect().contains(mouse->position().toPoint()) && onTap_)
            onTap_();
        return true;
    }
    case QEvent::KeyPress: {
        // Only the widget's own keys: a child's key that the child passes on is no tap.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && widget->hasFocus() && onTap_) {
            onTap_();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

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
        // The press is noted but passed on, so the widget still reacts to an ordinary click.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            pressedAt_ = mouse->position().toPoint();
            timer_.start();
        }
        break;
    }
    case QEvent::MouseMove:
        // Moving the finger away turns a long press into a drag.
        if (timer_.isActive() &&
            (static_cast<QMouseEvent*>(event)->position().toPoint() - pressedAt_).manhattanLength() >=
                QApplication::startDragDistance())
            timer_.stop();
        break;
    case QEvent::MouseButtonRelease:
        timer_.stop();
        break;
    case QEvent::ContextMenu:
        // Stopping the timer first keeps a context-menu event that arrives during a left-button
        // hold from firing the callback a second time.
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
            // The start point is cleared whether or not the drag counts as a swipe, so one press
            // is judged once.
            pressedAt_.reset();
            // The drag must be long enough and more than twice as wide as it is high: 50 across
            // and 20 down passes (50 > 40), while 50 across and 25 down does not (50 > 50 is
            // false).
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

namespace {

// Watches the whole application while a pan runs: Escape and a lost focus cancel it.
class PanCancelWatcher final : public QObject {
public:
    PanCancelWatcher(QObject* parent, std::function<void()> onCancel) : QObject(parent), onCancel_(std::move(onCancel))
    {
        // Installed on the application because the key may go to another widget than the panned
        // one. QObject's destructor removes the filter again.
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        const bool escape =
            event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
        if (escape || event->type() == QEvent::ApplicationDeactivate) {
            // The cancel deletes this watcher: leave it to the event loop.
            QMetaObject::invokeMethod(parent(), onCancel_, Qt::QueuedConnection);
            // Escape is consumed so that it does not also act on the focused widget; the
            // deactivation goes on to its other receivers.
            return escape;
        }
        return false;
    }

private:
    std::function<void()> onCancel_;
};

} // namespace

PanGesture::PanGesture(QWidget& widget, std::function<void(const Pan&)> onPan)
    : QObject(&widget), widget_(widget), onPan_(std::move(onPan))
{
    widget.installEventFilter(this);
}

void PanGesture::report(State state, QPointF globalPosition)
{
    Pan pan;
    pan.state = state;
    // Without a recorded press the position is subtracted from itself, which gives a translation
    // of zero.
    pan.translation = globalPosition - pressedAt_.value_or(globalPosition);
    pan.globalPosition = globalPosition;
    // Set only during a release, so the other states report a velocity of zero.
    if (releaseVelocity_)
        pan.velocity = QPointF(releaseVelocity_->x, releaseVelocity_->y);
    if (onPan_)
        onPan_(pan);
}

void PanGesture::setWatchingApplication(bool watching)
{
    if (watching && !applicationWatcher_) {
        applicationWatcher_ = new PanCancelWatcher(this, [this] { cancel(); });
    } else if (!watching && applicationWatcher_) {
        delete applicationWatcher_;
        applicationWatcher_ = nullptr;
    }
}

// Returns to the idle state and is harmless when already idle. With pressedAt_ empty, further
// moves are ignored until the next left press, even if the button is still held after a cancel.
void PanGesture::finish()
{
    setWatchingApplication(false);
    panning_ = false;
    pressedAt_.reset();
    releaseVelocity_.reset();
    tracker_.reset();
}

void PanGesture::cancel()
{
    if (!panning_) {
        finish();
        return;
    }
    // Cleared before the callback: if the callback hides the widget, the Hide event calls cancel()
    // again, which then only cleans up and reports nothing twice. The QPointer covers a callback
    // that deletes the widget, and this gesture with it.
    panning_ = false;
    const QPointer<PanGesture> alive(this);
    report(State::cancelled, lastPosition_);
    if (alive)
        finish();
}

bool PanGesture::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && !panning_) {
            pressedAt_ = mouse->globalPosition();
            tracker_.reset();
            tracker_.addSample(static_cast<std::int64_t>(mouse->timestamp()), pressedAt_->x(), pressedAt_->y());
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!pressedAt_ || !(mouse->buttons() & Qt::LeftButton))
            break;
        const QPointF position = mouse->globalPosition();
        tracker_.addSample(static_cast<std::int64_t>(mouse->timestamp()), position.x(), position.y());
        lastPosition_ = position;
        if (!panning_) {
            // Manhattan length adds both axes: with a drag distance of 10, a move of 7 across and
            // 4 down makes 11 and begins the pan. Shorter moves are passed on to the widget.
            if ((position - *pressedAt_).manhattanLength() < QApplication::startDragDistance())
                break;
            panning_ = true;
            setWatchingApplication(true);
            // The move that begins the pan is reported twice, as began and then as changed, and
            // both already carry the distance covered since the press.
            report(State::began, position);
        }
        report(State::changed, position);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        if (!panning_) {
            finish();
            break;
        }
        const QPointF position = mouse->globalPosition();
        // The release counts as a last sample and must be added before the velocity is asked for
        // at the same timestamp.
        tracker_.addSample(static_cast<std::int64_t>(mouse->timestamp()), position.x(), position.y());
        releaseVelocity_ = tracker_.velocity(static_cast<std::int64_t>(mouse->timestamp()));
        panning_ = false;
        // As in cancel(), the callback may destroy this gesture, so no member is touched
        // afterwards unless it is still alive.
        const QPointer<PanGesture> alive(this);
        report(State::ended, position);
        if (alive)
            finish();
        return true;
    }
    case QEvent::Hide:
    case QEvent::WindowDeactivate:
        // A hidden widget or inactive window may never see the release, so the pan ends here;
        // without a pan this only drops the noted press.
        cancel();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace fleet
