#pragma once

#include <QObject>
#include <QPoint>
#include <QTimer>

#include <functional>
#include <optional>

class QWidget;

namespace fleet {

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

} // namespace fleet
