/*
 * Makes pictures in memory at the screen's pixel density. Sizes come in points; canvas() turns
 * them into a transparent image that carries the scale as its device pixel ratio, so a QPainter on
 * it works in points again. The overlays and circles draw on such a canvas, while tinting
 * recolours a copy of its input and so keeps that image's own scale.
 */
#include "ImageDrawing.hpp"

#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QGuiApplication>
#include <QPainter>

namespace fleet {

namespace {

QImage canvas(QSizeF points)
{
    const qreal scale = screenScale();
    // Rounded up so that a fractional size keeps its last partial pixel: 10.5 points at a scale of
    // 1.5 is 15.75, which gives 16 pixels.
    const QSize pixels(qCeil(points.width() * scale), qCeil(points.height() * scale));
    // A side of zero or less gives a null image, which callers test for before they open a painter
    // on it.
    if (pixels.isEmpty())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // A new QImage's pixels are uninitialised, so they are cleared before anything is blended over
    // them.
    image.fill(Qt::transparent);
    return image;
}

} // namespace

qreal screenScale()
{
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

QImage overlay(const QImage& image, const QImage& top, QPointF at)
{
    // The canvas has the size of the lower image alone: whatever part of the top one reaches past
    // it is cut off.
    QImage result = canvas(image.deviceIndependentSize());
    if (result.isNull())
        return image;
    QPainter painter(&result);
    painter.drawImage(QPointF(0, 0), image);
    painter.drawImage(at, top);
    return result;
}

QImage overlayCentered(const QImage& image, const QImage& top, QPointF centre)
{
    const QSizeF size = top.deviceIndependentSize();
    return overlay(image, top, centre - QPointF(size.width() / 2, size.height() / 2));
}

QImage tinted(const QImage& image, const QColor& color)
{
    if (image.isNull())
        return image;
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    // SourceIn weights the colour by the alpha already there, so transparent pixels stay clear and
    // soft edges stay soft.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), color);
    return result;
}

QImage circle(const QColor& color, qreal radius)
{
    QImage result = canvas(QSizeF(2 * radius, 2 * radius));
    if (result.isNull())
        return {};
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, 2 * radius, 2 * radius));
    return result;
}

QImage circle(const QColor& strokeColor, std::optional<QColor> fillColor, qreal radius, qreal lineWidth)
{
    QImage result = canvas(QSizeF(2 * radius, 2 * radius));
    if (result.isNull())
        return {};
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    // For a radius of 10 and a line of 2 the rectangle runs from 2 to 18, and the stroke covers 1
    // to 3 points from the edge.
    const QRectF ring(lineWidth, lineWidth, 2 * (radius - lineWidth), 2 * (radius - lineWidth));
    painter.setPen(QPen(strokeColor, lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ring);
    if (fillColor) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*fillColor);
        painter.drawEllipse(ring);
    }
    return result;
}

QImage iconImage(const std::optional<IconImage>& icon)
{
    if (!icon)
        return {};
    return IconFontLoader().image(icon->code, toQColor(icon->color), std::nullopt, std::nullopt, icon->size);
}

} // namespace fleet
