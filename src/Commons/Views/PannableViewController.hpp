#pragma once

#include "Gestures.hpp"
#include "ViewController.hpp"

#include <QPointer>

#include <optional>

namespace fleet {

// A base for screens presented modally that the user closes by dragging them down: the view
// follows a downward drag (never above its resting place); let go at 1,500 points per second
// or faster it slides off in 0.2 s and is dismissed, otherwise it springs back in 0.2 s. Only
// the release speed decides, not how far it was dragged. A cancelled drag springs back too.
// Subclasses that override viewDidLoad() call this one's first.
class PannableViewController : public ViewController {
public:
    static constexpr qreal dismissVelocity = 1500;
    static constexpr int slideDurationMs = 200;

    QPointer<PanGesture> panGestureRecognizer;
    QPointF originalPosition;
    std::optional<QPointF> currentPositionTouched;

    void panGestureAction(const PanGesture::Pan& pan);

protected:
    void viewDidLoad() override;

private:
    void animateTop(int top, bool dismissAfter);
};

} // namespace fleet
