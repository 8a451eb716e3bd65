/*
 * Keeps a small view in a corner of its parent and lets a drag choose another corner. position
 * names the corner, and active_ marks the two edges that placeByConstraints() holds whenever the
 * view or its parent changes size. moveToPosition() switches the edges off for the length of a
 * move and on again at its end, so a resize on the way doesn't pull against the spring. All of it
 * starts when the view gets a parent, in event().
 */
#include "FloatingView.hpp"

#include "ViewHelpers.hpp"

#include <QEvent>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QVariantAnimation>

namespace fleet {

FloatingView::FloatingView() : View(nullptr)
{
    setCornerRadius(16);
}

bool FloatingView::event(QEvent* event)
{
    const bool handled = View::event(event);
    if (event->type() == QEvent::ParentChange) {
        // A pan of its own for each superview it moves into, as a new recognizer is added.
        delete pan_.data();
        pan_ = new PanGesture(*this, [this](const PanGesture::Pan& pan) { handleMovingWithGesture(pan); });
        if (QWidget* superview = parentWidget()) {
            setupConstraints(superview);
            moveToPosition(superview, false);
        }
    }
    return handled;
}

void FloatingView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    // Children are clipped to the rounded corners.
    QPainterPath path;
    // The radius matches the corner radius set in the constructor. The mask has a fixed shape, so
    // it is built again for each size.
    path.addRoundedRect(QRectF(rect()), 16, 16);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
    placeByConstraints();
}

void FloatingView::setupConstraints(QWidget* superview)
{
    active_ = {};
    constraintsMade_ = superview != nullptr;
    // Setting up again for the same superview adds no second handler. Handlers left on former
    // superviews stay there but do nothing, as they compare the present parent first.
    if (superview && superview != watchedSuperview_) {
        watchedSuperview_ = superview;
        // The handler lives as long as the superview, which may outlive this view: it must
        // not reach a view already deleted (a floating map closed and made again).
        onResize(*superview, [self = QPointer<FloatingView>(this), superview] {
            if (self && self->parentWidget() == superview)
                self->placeByConstraints();
        });
    }
}

void FloatingView::handleMovingWithGesture(const PanGesture::Pan& pan)
{
    QWidget* superview = parentWidget();
    if (!superview)
        return;
    const QPointF finger = superview->mapFromGlobal(pan.globalPosition);
    const QRectF frame = geometry();
    QPointF center = frame.center();
    // Each axis is tested by itself, so the view can still slide along one edge when the other
    // axis no longer follows.
    if (floating::followsFinger(finger.x(), frame.width(), superview->width()))
        center.setX(finger.x());
    if (floating::followsFinger(finger.y(), frame.height(), superview->height()))
        center.setY(finger.y());
    QRectF moved = frame;
    moved.moveCenter(center);
    move(moved.topLeft().toPoint());
    if (pan.state == PanGesture::State::ended) {
        // Read after the move above, so the finger's last position counts in the choice of the
        // corner.
        const QPointF middle = QRectF(geometry()).center();
        position = floating::corner({middle.x(), middle.y()}, superview->width(), superview->height());
        moveToPosition(superview, true);
    }
}

void FloatingView::moveToPosition(QWidget* superview, bool animated)
{
    if (!superview)
        return;
    const FloatingPoint target =
        floating::restingCenter(position, width(), height(), superview->width(), superview->height());
    // The target is a centre: for a view of 120 by 80, a centre at (340, 60) gives the top left
    // (280, 20).
    const QPoint topLeft(qRound(target.x - width() / 2.0), qRound(target.y - height() / 2.0));
    deactivateAllConstraints();
    if (spring_)
        spring_->stop();
    if (!animated) {
        move(topLeft);
        activatePositionConstraints();
        return;
    }
    // A critically damped spring settles without overshooting.
    const QPointF from = pos();
    QVariantAnimation* spring = progressAnimation(*this, springDurationMs, QEasingCurve::OutCubic, [=, this](qreal t) {
        move((from + (QPointF(topLeft) - from) * t).toPoint());
    });
    // A spring stopped by a later move doesn't emit finished, so it can't switch the edges on
    // while its successor is still running.
    connect(spring, &QVariantAnimation::finished, this, [this] { activatePositionConstraints(); });
    spring_ = spring;
    spring->start(QAbstractAnimation::DeleteWhenStopped);
}

void FloatingView::activatePositionConstraints()
{
    if (!constraintsMade_)
        return;
    // One vertical and one horizontal edge are set: topRight gives top and right.
    active_ = {};
    active_[static_cast<int>(floating::isTop(position) ? Edge::top : Edge::bottom)] = true;
    active_[static_cast<int>(floating::isLeft(position) ? Edge::left : Edge::right)] = true;
    placeByConstraints();
}

void FloatingView::deactivateAllConstraints()
{
    active_ = {};
}

void FloatingView::placeByConstraints()
{
    QWidget* superview = parentWidget();
    if (!superview)
        return;
    // An axis without an active edge keeps its position. In a superview of 400 by 800, a view of
    // 120 by 90 held right and bottom goes to (280, 710).
    QPoint topLeft = pos();
    if (isConstraintActive(Edge::top))
        topLeft.setY(0);
    if (isConstraintActive(Edge::bottom))
        topLeft.setY(superview->height() - height());
    if (isConstraintActive(Edge::left))
        topLeft.setX(0);
    if (isConstraintActive(Edge::right))
        topLeft.setX(superview->width() - width());
    if (topLeft != pos())
        move(topLeft);
}

} // namespace fleet
