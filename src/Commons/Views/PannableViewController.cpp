/*
 * Turns a vertical drag into movement of the screen's view, and its release into a dismissal or a
 * return. viewDidLoad attaches the gesture, which feeds panGestureAction; the began state records
 * where the view rested, and the return relies on it. Both endings go through animateTop.
 */
#include "PannableViewController.hpp"

#include "ViewHelpers.hpp"

#include <QVariantAnimation>
#include <QWidget>

namespace fleet {

void PannableViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    panGestureRecognizer = new PanGesture(*view(), [this](const PanGesture::Pan& pan) { panGestureAction(pan); });
}

void PannableViewController::panGestureAction(const PanGesture::Pan& pan)
{
    QWidget* root = view();
    const qreal t = pan.translation.y();
    switch (pan.state) {
    case PanGesture::State::began:
        // The resting top is worked out from this centre: a view 800 high at 0 has it at 400, and
        // 400 - 800 / 2 gives 0 back.
        originalPosition = QRectF(root->geometry()).center();
        currentPositionTouched = root->mapFromGlobal(pan.globalPosition);
        break;
    case PanGesture::State::changed:
        if (t > 0)
            root->move(root->x(), qRound(t));
        break;
    case PanGesture::State::ended:
        if (pan.velocity.y() >= dismissVelocity)
            animateTop(root->height(), true);
        else
            animateTop(qRound(originalPosition.y() - root->height() / 2.0), false);
        break;
    case PanGesture::State::cancelled:
        // A drag the system took away leaves no screen half pulled down.
        animateTop(qRound(originalPosition.y() - root->height() / 2.0), false);
        break;
    }
}

void PannableViewController::animateTop(int top, bool dismissAfter)
{
    QWidget* root = view();
    // Read once, so the slide starts wherever the drag left the view.
    const int from = root->y();
    QVariantAnimation* slide = progressAnimation(*root, slideDurationMs, QEasingCurve::Linear, [=](qreal t) {
        root->move(root->x(), qRound(from + (top - from) * t));
    });
    if (dismissAfter)
        QObject::connect(slide, &QVariantAnimation::finished, root, [weak = weak_from_this()] {
            // The screen may be gone when the slide ends; the weak pointer does not prolong its
            // life.
            if (auto screen = weak.lock())
                screen->dismiss(false);
        });
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace fleet
