/*
 * Draws the scale ruler and runs its fade. update() passes the distance to the model, which works
 * out the layout, then shows the ruler at full opacity and restarts the delay; when that runs out,
 * the animation lowers opacity_ and asks for repaints. Painting copies an image kept at full
 * opacity and applies the current opacity to the copy, so a fade needs no new drawing.
 */
#include "Maps/Views/MapScaleLine.hpp"

#include "Platform/Localization.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

namespace fleet {

MapScaleLine::MapScaleLine(const Localization& texts, QWidget* parent)
    : QWidget(parent), fadeDelay_(new QTimer(this)), fade_(new QVariantAnimation(this)), texts_(texts)
{
    setFixedSize(int(MapScaleLineModel::width), int(MapScaleLineModel::height));
    // The ruler lies over the map, so clicks and drags on it must reach the map.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString::fromStdString(texts_.text("MAP_SCALE")));
    fadeDelay_->setSingleShot(true);
    fadeDelay_->setInterval(2200); // the 0.2 s move, then two seconds
    fade_->setDuration(500);
    fade_->setStartValue(1.0);
    fade_->setEndValue(0.0);
    connect(fadeDelay_, &QTimer::timeout, fade_, [this] { fade_->start(); });
    // The value falls evenly from 1 to 0: 250 ms into the fade the opacity is 0.5.
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        opacity_ = value.toReal();
        QWidget::update();
    });
}

// Empty until the model has a number to show.
QString MapScaleLine::metersText() const
{
    const auto& layout = model_.layout();
    if (layout.metersNumber.empty())
        return {};
    return QString::fromStdString(layout.metersNumber + " " + texts_.text(layout.metersUnit));
}

QString MapScaleLine::feetText() const
{
    const auto& layout = model_.layout();
    if (layout.feetNumber.empty())
        return {};
    return QString::fromStdString(layout.feetNumber + " " + texts_.text(layout.feetUnit));
}

void MapScaleLine::update(double distance)
{
    // A running fade would go on lowering the opacity set on the next line.
    fade_->stop();
    opacity_ = 1;
    model_.apply(distance);
    setAccessibleDescription(metersText() + QStringLiteral(", ") + feetText());
    // Starting a running timer begins its interval anew, so during a series of updates the ruler
    // stays up and fades after the last one.
    fadeDelay_->start();
    // Qualified because update(double) hides QWidget's own update().
    QWidget::update();
}

void MapScaleLine::paintEvent(QPaintEvent*)
{
    if (opacity_ <= 0)
        return;
    // The image is drawn anew when the pixel ratio (a move to another screen), the layout or the
    // font changes. Anything else that comes to affect draw() must be added to this check.
    const qreal scale = devicePixelRatioF();
    if (drawn_.isNull() || drawn_.devicePixelRatio() != scale || !(drawnLayout_ == model_.layout()) ||
        drawnFont_ != font()) {
        drawn_ = draw(scale);
        drawnLayout_ = model_.layout();
        drawnFont_ = font();
    }
    QPainter painter(this);
    painter.setOpacity(opacity_);
    painter.drawImage(QPointF(0, 0), drawn_);
}

QImage MapScaleLine::draw(qreal scale) const
{
    constexpr double w = MapScaleLineModel::width;
    constexpr double h = MapScaleLineModel::height;
    constexpr double t = MapScaleLineModel::lineThickness;
    // Sized in device pixels: 90 × 31 points at a ratio of 2 give 180 × 62. Setting the ratio on
    // the image lets the drawing below stay in points.
    QImage image((QSizeF(w, h) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const auto& layout = model_.layout();
    const double barTop = (h - t) / 2;

    // The bar: black with a white border of one point.
    const QRectF bar(layout.centerLineLeading, barTop, w - layout.centerLineLeading, t);
    painter.fillRect(bar, Qt::white);
    painter.fillRect(bar.adjusted(1, 1, -1, -1), Qt::black);
    // The ticks: white with a black core, open towards the bar.
    const QRectF top(layout.topLineCenterX - t / 2, 0, t, barTop + 1);
    painter.fillRect(top, Qt::white);
    painter.fillRect(QRectF(top.left() + 1, top.top() + 1, 1, top.height() - 1), Qt::black);
    const QRectF bottom(layout.bottomLineCenterX - t / 2, barTop + t - 1, t, h - (barTop + t - 1));
    painter.fillRect(bottom, Qt::white);
    painter.fillRect(QRectF(bottom.left() + 1, bottom.top(), 1, bottom.height() - 1), Qt::black);

    QFont font = this->font();
    font.setPixelSize(10);
    auto drawLabel = [&](const QString& text, const QRectF& box) {
        QPainterPath path;
        const QFontMetricsF metrics(font);
        const double x = box.right() - metrics.horizontalAdvance(text) - 1;
        // Puts the baseline where the text's ascent and descent together are centred in the box.
        const double y = box.top() + (box.height() + metrics.ascent() - metrics.descent()) / 2;
        path.addText(QPointF(x, y), font, text);
        painter.setRenderHint(QPainter::Antialiasing);
        // The outline goes first: it is centred on the glyph edges, and the fill then covers its
        // inner half, leaving 1.5 points of halo outside.
        painter.strokePath(path, QPen(QColor(255, 255, 255, 220), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.fillPath(path, Qt::black);
    };
    drawLabel(metersText(), QRectF(0, 0, w, barTop));
    drawLabel(feetText(), QRectF(0, barTop + t, w, h - barTop - t));
    painter.end();
    return image;
}

} // namespace fleet
