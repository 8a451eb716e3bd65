/*
 * Shows two arcs turning as one. The first start builds the arcs as plain records, an endless
 * animation changes a single angle, and the paint handler rotates the whole drawing by it.
 * Stopping deletes the animation and resets the angle but keeps the arcs. Size and width are
 * therefore fixed at the first start, so give the widget its size before that.
 */
#include "ActivityView.hpp"

#include "Platform/Localization.hpp"
#include "Theme.hpp"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace fleet {

ActivityView::ActivityView(const Localization& texts, std::optional<QColor> color, qreal spacing, qreal lineWidth,
                           QWidget* parent)
    : QWidget(parent), color(std::move(color)), spacing(spacing), lineWidth(lineWidth)
{
    setAccessibleName(QString::fromStdString(texts.text("A11Y_LOADING")));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

const ActivityView::ArcLayer* ActivityView::sublayer(const QString& name) const
{
    // The result points into layers_, so it is valid only while that vector is unchanged.
    for (const ArcLayer& layer : layers_)
        if (layer.name == name)
            return &layer;
    return nullptr;
}

void ActivityView::startAnimating()
{
    if (!sublayer(QStringLiteral("part1LayerName")) && !sublayer(QStringLiteral("part2LayerName")))
        setupArcLayers(spacing, lineWidth);
    show();
    addRotationAnimation();
    animating_ = true;
}

void ActivityView::stopAnimating()
{
    hide();
    // The pointer is null before the first start and clears itself on deletion, so stopping twice
    // is harmless.
    delete rotation_.data();
    angle_ = 0;
    animating_ = false;
    update();
}

void ActivityView::setupArcLayers(qreal spacing, qreal lineWidth)
{
    // Each arc gives up half the gap at both ends. A spacing of 20 makes the first arc run from
    // 280 to 80 and the second from 100 to 260, leaving 80 to 100 open at the bottom and 260 to
    // 280 at the top.
    const qreal half = spacing * 0.5;
    ArcLayer first = makeArcLayer(lineWidth, 270 + half, 90 - half);
    first.name = QStringLiteral("part1LayerName");
    ArcLayer second = makeArcLayer(lineWidth, 90 + half, 270 - half);
    second.name = QStringLiteral("part2LayerName");
    layers_.push_back(first);
    layers_.push_back(second);
}

ActivityView::ArcLayer ActivityView::makeArcLayer(qreal lineWidth, qreal startAngle, qreal endAngle) const
{
    ArcLayer layer;
    layer.startAngle = startAngle;
    layer.endAngle = endAngle;
    layer.strokeColor = color.value_or(baseColor(*this));
    layer.lineWidth = lineWidth;
    layer.centre = QPointF(width() / 2.0, height() / 2.0);
    // The stroke is centred on the radius. With a height of 40 and a line of 2 the radius is 18
    // and the outer edge 19, inside the widget.
    layer.radius = height() / 2.0 - lineWidth;
    return layer;
}

void ActivityView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Built arcs hold a copy of the colour, so a theme change must be written into them; a colour
    // given by the caller stays.
    if (event->type() == QEvent::PaletteChange && !color)
        for (ArcLayer& layer : layers_)
            layer.strokeColor = baseColor(*this);
}

void ActivityView::addRotationAnimation()
{
    // Every start turns from the unrotated state again.
    delete rotation_.data();
    auto* animation = new QVariantAnimation(this);
    animation->setObjectName(QStringLiteral("rotationAnimation"));
    animation->setStartValue(0.0);
    animation->setEndValue(360.0);
    animation->setDuration(rotationDurationMs);
    // Repeats until the animation is deleted, which stopAnimating or the next start does.
    animation->setLoopCount(-1);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        angle_ = value.toReal();
        update();
    });
    rotation_ = animation;
    animation->start();
}

void ActivityView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moves the origin to the centre for the rotation and back again, since the arcs are stored in
    // widget coordinates.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(angle_);
    painter.translate(-width() / 2.0, -height() / 2.0);
    for (const ArcLayer& layer : layers_) {
        // Screen angles grow clockwise; Qt's grow counter-clockwise.
        const qreal sweep = std::fmod(layer.endAngle - layer.startAngle + 360.0, 360.0);
        QPainterPath arc;
        const QRectF circle(layer.centre.x() - layer.radius, layer.centre.y() - layer.radius, 2 * layer.radius,
                            2 * layer.radius);
        arc.arcMoveTo(circle, -layer.startAngle);
        // From 280 to 80 the difference is -200; adding 360 gives a sweep of 160, passed as -160
        // to turn clockwise.
        arc.arcTo(circle, -layer.startAngle, -sweep);
        painter.strokePath(arc, QPen(layer.strokeColor, layer.lineWidth, Qt::SolidLine, Qt::FlatCap));
    }
}

} // namespace fleet
