/*
 * Paints a widget's background, rounded corners and border from one LayerStyle value. The View
 * setters change that value and call update(), so several changes in a row can share one later
 * repaint, in which paintEvent hands the style the widget's rect.
 */
#include "View.hpp"

#include <QPainter>
#include <QPainterPath>

namespace fleet {

void LayerStyle::paint(QPainter& painter, const QRectF& bounds) const
{
    if (backgroundColor.alpha() == 0 && (borderWidth <= 0 || borderColor.alpha() == 0))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, cornerRadius > 0);
    // No radius exceeds half the shorter side: a 100 × 20 view with a corner radius of 16 is drawn
    // with 10.
    const qreal radius = std::min(cornerRadius, std::min(bounds.width(), bounds.height()) / 2);
    QPainterPath outer;
    if (roundsTopCornersOnly && radius > 0) {
        // The rounded top, square corners below it.
        outer.addRoundedRect(bounds.adjusted(0, 0, 0, radius), radius, radius);
        // The rectangle was made taller by the radius, so its lower curves lie outside the bounds:
        // at height 100 and radius 12 they span 100 to 112, and the clip cuts them off.
        QPainterPath clip;
        clip.addRect(bounds);
        outer = outer.intersected(clip);
    } else {
        outer.addRoundedRect(bounds, radius, radius);
    }
    painter.fillPath(outer, backgroundColor);
    if (borderWidth > 0 && borderColor.alpha() > 0) {
        // The border lies inside the bounds, as a layer's border does.
        const qreal half = borderWidth / 2;
        QPainterPath line;
        // A pen draws to both sides of its path, so a border of 2 runs 1 inside the edge, and a
        // radius of 10 becomes 9 to keep the outer curve at 10.
        const qreal inner = std::max<qreal>(0, radius - half);
        line.addRoundedRect(bounds.adjusted(half, half, -half, -half), inner, inner);
        painter.setPen(QPen(borderColor, borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(line);
    }
    painter.restore();
}

View::View(QWidget* parent) : QWidget(parent) {}

void View::setBackgroundColor(const QColor& color)
{
    layer_.backgroundColor = color;
    update();
}

void View::setBorder(const QColor& color, qreal width, qreal cornerRadius)
{
    layer_.borderColor = color;
    layer_.borderWidth = width;
    layer_.cornerRadius = cornerRadius;
    update();
}

void View::setCornerRadius(qreal radius)
{
    layer_.cornerRadius = radius;
    update();
}

void View::setRoundsTopCornersOnly(bool topOnly)
{
    layer_.roundsTopCornersOnly = topOnly;
    update();
}

void View::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    layer_.paint(painter, rect());
}

} // namespace fleet
