#pragma once

#include "Commons/VelocityTracker.hpp"

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QTimer>

#include <functional>
#include <optional>

class QWidget;

namespace fleet {

// The desktop forms of a phone's tap on a plain view: a left click that is pressed and
// released inside the widget, or Return or Space while the widget has the focus. The click
// does not reach the widgets under it.
class TapGesture final : public QObject {
    Q_OBJECT
public:
    TapGesture(QWidget& widget, std::function<void()> onTap);

    // Does what a tap does (assistive technologies press the widget this way).
    void tap()
    {
        if (onTap_)
            onTap_();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> onTap_;
    bool pressed_ = false;
};

// The desktop forms of a phone's long press: holding the left button still for 0.5 s, or a
// right click, or the context-menu key while the widget has the focus. Lives as long as the
// widget it watches.
class LongPressGesture final : public QObject {
    Q_OBJECT
public:
    static constexpr int minimumPressDurationMs = 500;

    LongPressGesture(QWidget& widget, std::function<void()> onLongPress);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> onLongPress_;
    QTimer timer_;
    QPoint pressedAt_;
};

// The desktop forms of a horizontal swipe: dragging the mouse 40 points sideways, or the
// Left and Right arrow keys while the widget has the focus. `direction` is -1 for a swipe
// to the left, 1 for one to the right.
class SwipeGesture final : public QObject {
    Q_OBJECT
public:
    static constexpr int minimumDistance = 40;

    SwipeGesture(QWidget& widget, std::function<void(int direction)> onSwipe);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(int)> onSwipe_;
    std::optional<QPoint> pressedAt_;
};

// The desktop form of a pan: dragging the mouse with the left button held. The pan begins
// once the pointer has moved the platform's drag distance from where the button went down,
// so a click on a control in the widget stays a click. It ends with the release, or is
// cancelled by Escape, by the window losing the focus or by cancel(). Positions are taken
// on the screen, so a widget that moves with the drag does not change what it measures.
class PanGesture final : public QObject {
    Q_OBJECT
public:
    enum class State {
        began,
        changed,
        ended,
        cancelled
    };
    struct Pan {
        State state = State::began;
        // From where the button went down, in points.
        QPointF translation;
        // Points per second at the end of the pan (0 before it).
        QPointF velocity;
        QPointF globalPosition;
    };

    PanGesture(QWidget& widget, std::function<void(const Pan&)> onPan);

    bool isPanning() const { return panning_; }
    void cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void report(State state, QPointF globalPosition);
    void finish();

    void setWatchingApplication(bool watching);

    QWidget& widget_;
    std::function<void(const Pan&)> onPan_;
    std::optional<QPointF> pressedAt_;
    bool panning_ = false;
    QObject* applicationWatcher_ = nullptr;
    QPointF lastPosition_;
    VelocityTracker tracker_;
    std::optional<VelocityTracker::Velocity> releaseVelocity_;
};

} // namespace fleet
