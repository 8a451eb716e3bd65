#pragma once

#include "Platform/IconImage.hpp"

#include <QColor>
#include <QImage>
#include <QPointF>

#include <optional>

namespace fleet {

// Marker and badge pictures. Sizes are in points; the images are drawn at the screen's scale
// and carry it as their device pixel ratio.

// The image with the second one drawn with its top-left corner at the point.
QImage overlay(const QImage& image, const QImage& top, QPointF at);
// The same, with the second image centred on the point.
QImage overlayCentered(const QImage& image, const QImage& top, QPointF centre);
// The image's shape filled with the colour.
QImage tinted(const QImage& image, const QColor& color);
// A filled disc of the radius; an empty image for a radius of 0.
QImage circle(const QColor& color, qreal radius);
// A ring whose stroke is centred on the circle lineWidth in from the edge, optionally filled
// (a fill covers the inner half of the stroke).
QImage circle(const QColor& strokeColor, std::optional<QColor> fillColor, qreal radius, qreal lineWidth);

// The glyph a row model names, drawn; a null image for none.
QImage iconImage(const std::optional<IconImage>& icon);

// The scale of the screen (device pixels per point).
qreal screenScale();

} // namespace fleet
