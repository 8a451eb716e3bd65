#include "Maps/Views/GeofenceCircleView.hpp"

#include <QPainter>

#include <algorithm>

namespace fleet {

GeofenceCircleView::GeofenceCircleView(QWidget* parent) : QWidget(parent), color_(QColor::fromRgb(0xFF4087FE))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(tr("Geofence circle"));
}

void GeofenceCircleView::configure(std::uint32_t colorCode)
{
    color_ = QColor::fromRgba(colorCode | 0xFF000000u);
    drawn_ = QImage();
    update();
}

void GeofenceCircleView::setAppearance(const Appearance& appearance)
{
    appearance_ = appearance;
    drawn_ = QImage();
    update();
}

void GeofenceCircleView::paintEvent(QPaintEvent*)
{
    // Drawn once for its size, colour and pixel density, then only copied: a panel drag or a
    // pan repaints the ring in every frame, and its antialiased discs cost more than the copy.
    const qreal scale = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * scale).toSize();
    if (drawn_.size() != pixels || drawn_.devicePixelRatio() != scale) {
        drawn_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        drawn_.setDevicePixelRatio(scale);
        drawn_.fill(Qt::transparent);
        QPainter ring(&drawn_);
        draw(ring);
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), drawn_);
}

void GeofenceCircleView::draw(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // The ring is drawn inside the box, as a border is.
    const double radius = std::max(appearance_.size.width(), appearance_.size.height()) / 2;
    QColor fill = color_;
    fill.setAlphaF(0.2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(centre, radius, radius);
    painter.setPen(QPen(color_, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius - 1, radius - 1);
    const double dot = std::max(appearance_.centerViewSize.width(), appearance_.centerViewSize.height()) / 2;
    painter.setBrush(Qt::white);
    painter.setPen(QPen(color_, 2));
    painter.drawEllipse(centre, dot - 1, dot - 1);
}

} // namespace fleet
