#include "FloatingPanel.hpp"

#include "Platform/Qt/QtColors.hpp"
#include "ScreenLayout.hpp"
#include "ViewHelpers.hpp"

#include <QVariantAnimation>

namespace fleet {

FloatingPanel::FloatingPanel(QWidget* host, const MyPanelLayout& layout)
    : View(host), host_(host), layout_(layout), state_(layout.initialState), content_(new QWidget(this)),
      grabber_(new View(this))
{
    setBackgroundColor(Qt::white);
    setCornerRadius(12);
    setRoundsTopCornersOnly(true);
    addShadow(*this, namedQColor("light_gray_3"), QPointF(0, 0), 1, 6);
    grabber_->setBackgroundColor(namedQColor("light_gray_3"));
    grabber_->setCornerRadius(2.5);
    new PanGesture(*this, [this](const PanGesture::Pan& pan) { this->pan(pan); });
    if (host)
        onResize(*host, [this] {
            if (!animation_)
                moveTo(state_, false);
        });
    moveTo(state_, false);
}

void FloatingPanel::setPanelLayout(const MyPanelLayout& layout)
{
    layout_ = layout;
    moveTo(layout_.anchors.count(state_) ? state_ : layout_.initialState, false);
}

std::map<FloatingPanelState, double> FloatingPanel::stopTops() const
{
    // A desktop window has no safe-area insets below its top.
    const double bottom = host_ ? host_->height() : 0;
    return floatingPanelStopTops(layout_, ScreenLayout::safeAreaTopInset, bottom);
}

void FloatingPanel::moveTo(FloatingPanelState state, bool animated)
{
    const auto tops = stopTops();
    const auto stop = tops.find(state);
    if (stop == tops.end())
        return;
    state_ = state;
    if (animation_)
        animation_->stop();
    if (!animated) {
        place(stop->second);
        return;
    }
    const qreal from = y();
    const qreal to = stop->second;
    QVariantAnimation* animation = progressAnimation(*this, moveDurationMs, QEasingCurve::OutCubic,
                                                     [=, this](qreal t) { place(from + (to - from) * t); });
    animation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void FloatingPanel::place(qreal top)
{
    if (!host_)
        return;
    const int y = qRound(top);
    setGeometry(0, y, host_->width(), std::max(0, host_->height() - y));
}

void FloatingPanel::pan(const PanGesture::Pan& pan)
{
    switch (pan.state) {
    case PanGesture::State::began:
        if (animation_)
            animation_->stop();
        dragStartTop_ = y();
        break;
    case PanGesture::State::changed: {
        // The pointer moves the panel, but never above the highest offered stop.
        const auto tops = stopTops();
        qreal highest = dragStartTop_;
        for (const auto& [state, top] : tops)
            highest = std::min<qreal>(highest, top);
        place(std::max(highest, dragStartTop_ + pan.translation.y()));
        break;
    }
    case PanGesture::State::ended:
        moveTo(floatingPanelReleaseTarget(stopTops(), state_, y(), pan.velocity.y()), true);
        break;
    case PanGesture::State::cancelled:
        moveTo(state_, true);
        break;
    }
}

void FloatingPanel::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    grabber_->setGeometry((width() - 36) / 2, 8, 36, 5);
    content_->setGeometry(0, grabberAreaHeight, width(), std::max(0, height() - grabberAreaHeight));
}

} // namespace fleet
