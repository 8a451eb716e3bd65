/*
 * Turns a drag into moves between stops without ever setting the panel's own geometry.
 * panHandler() follows the pointer and setState() picks a stop and goes there, at once or
 * animated. Both end in updateFrame(), which writes the top into the owner's constraint and tells
 * the owner, so the panel can't move without a living delegate. The rules for choosing a stop are
 * in DraggableStops.
 */
#include "DraggableView.hpp"

#include "Platform/Qt/QtColors.hpp"
#include "ViewHelpers.hpp"

#include <QVariantAnimation>

namespace fleet {

DraggableView::DraggableView(QWidget* parent)
    : View(parent), midY(mainScreenSize().height() / 2.0), bottomY(mainScreenSize().height())
{
    panGestureRecognizer = new PanGesture(*this, [this](const PanGesture::Pan& pan) { panHandler(pan); });
}

DraggableStops DraggableView::stops() const
{
    // Built anew on each call from the public fields, so a changed stop or blocked state counts
    // from the next use.
    return DraggableStops{topY, midY, bottomY, blockedViewStates};
}

void DraggableView::panHandler(const PanGesture::Pan& pan)
{
    // Read before the switch, so the overshoot check at the end judges the top as it was before
    // this event moved the panel.
    const qreal frameTop = geometry().top();
    const QSize screen = mainScreenSize();
    switch (pan.state) {
    case PanGesture::State::began:
        // QRectF keeps half pixels that the centre of an integer QRect would round away.
        currentCenter = QRectF(geometry()).center();
        break;
    case PanGesture::State::changed: {
        // Half the drag is added to the starting centre, then half the height is taken off to get
        // the top. A panel 600 high with its top at 200 has its centre at 500; a drag of 100 gives
        // 500 + 50 - 300 = 250.
        const qreal y = currentCenter.y() + 0.5 * pan.translation.y() - 0.5 * height();
        updateFrame(QRectF(0, y, screen.width(), screen.height() - y));
        break;
    }
    case PanGesture::State::ended:
        setState(stops().releaseTarget(state, frameTop, pan.velocity.y()), true);
        break;
    case PanGesture::State::cancelled:
        break;
    }
    // Also runs after a release: past an outer stop, this immediate snap stops the animation just
    // started above.
    if (const auto stop = stops().overshootStop(frameTop))
        setState(*stop, false);
}

void DraggableView::setState(DraggableViewState requested, bool animated)
{
    // Two running animations would both write the owner's constraint.
    if (animation_)
        animation_->stop();
    // The state takes its new value before the animation starts, so it names the target while the
    // panel is still on its way.
    state = stops().resolved(requested, state);
    const qreal y = stops().top(state);
    const qreal width = geometry().width();
    const qreal height = mainScreenSize().height() - y;
    if (!animated) {
        updateFrame(QRectF(0, y, width, height));
        return;
    }
    const qreal from = geometry().top();
    QVariantAnimation* animation =
        progressAnimation(*this, snapDurationMs, QEasingCurve::InOutQuad, [=, this](qreal t) {
            // From 400 to 100, a progress of 0.25 gives 400 - 300 * 0.25 = 325. The values are
            // captured by copy because the steps run after setState() has returned.
            const qreal top = from + (y - from) * t;
            updateFrame(QRectF(0, top, width, mainScreenSize().height() - top));
        });
    // The animation deletes itself when it stops; the QPointer then turns null, which the check at
    // the top of setState() relies on.
    animation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void DraggableView::updateFrame(const QRectF& frame)
{
    const auto owner = delegate.lock();
    if (!owner)
        return;
    std::optional<TopConstraint> top = owner->topConstraint();
    // qFatal() ends the program: an owner must have a valid constraint before the panel first
    // moves.
    if (!top || !top->isValid())
        qFatal("The owner of a DraggableView has no top constraint");
    // Only the top of the frame is used, and it is set before the owner is told, so the owner
    // hears of the move with the constraint already updated.
    top->setConstant(frame.top());
    owner->draggableViewDidMove(*this);
}

DraggableViewLine::DraggableViewLine(QWidget* parent) : DraggableView(parent)
{
    setBackgroundColor(Qt::white);
    setCornerRadius(12);
    setRoundsTopCornersOnly(true);
    addShadow(*this, namedQColor("light_gray_3"), QPointF(0, 0), 1, 6);
    auto* line = new View(this);
    line->setBackgroundColor(namedQColor("light_gray_3"));
    // The border is transparent and has no width; the call is there for the corner radius.
    line->setBorder(Qt::transparent, 0, appearance.lineCornerRadius);
    tableHeaderViewLine = line;
}

void DraggableViewLine::resizeEvent(QResizeEvent* event)
{
    DraggableView::resizeEvent(event);
    const QSize line = appearance.lineSize.toSize();
    // Centred and 6 below the top edge: in a panel 375 wide, the line of 42 starts at 166.
    tableHeaderViewLine->setGeometry((width() - line.width()) / 2, 6, line.width(), line.height());
}

} // namespace fleet
