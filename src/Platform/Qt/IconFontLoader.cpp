/*
 * Turns icon codes into glyph texts or drawn images, using a font that is registered on first
 * need. Both routes get their font from one method, which first makes sure that the family is
 * known, and both give an empty result without it. The drawing itself is static and works for any
 * text and font.
 */
#include "IconFontLoader.hpp"

#include <cmath>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <spdlog/spdlog.h>

namespace fleet {

IconFontLoader::IconFontLoader(QString family, QString fontFile)
    : family_(std::move(family)), fontFile_(std::move(fontFile))
{
}

bool IconFontLoader::isFontAvailable() const
{
    // The font database needs a running GUI application.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    // Reached only with an application running, so a call made too early does not use up the one
    // registration attempt. A family that is already known, perhaps through another instance, is
    // not loaded again.
    std::call_once(registered_, [this] {
        if (QFontDatabase::hasFamily(family_))
            return;
        if (QFontDatabase::addApplicationFont(fontFile_) < 0)
            spdlog::warn("The icon font {} could not be loaded; icons are left out", fontFile_.toStdString());
    });
    // Asked again because a file may load and still not provide this family.
    return QFontDatabase::hasFamily(family_);
}

std::optional<QFont> IconFontLoader::font(double size) const
{
    if (!isFontAvailable())
        return std::nullopt;
    QFont font(family_);
    // Qt takes only pixel sizes above zero, so 0.3 becomes 1, while 15.5 rounds to 16.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    return font;
}

QImage IconFontLoader::image(IconFontCode code, const QColor& color, const std::optional<QColor>& strokeColor,
                             std::optional<double> strokeWidth, double size) const
{
    const auto iconFont = font(size);
    if (!iconFont)
        return {};
    return textImage(QString::fromStdString(rawValue(code)), *iconFont, color, strokeColor, strokeWidth);
}

AttributedGlyph IconFontLoader::attributedGlyph(IconFontCode code, const QColor& color, double size) const
{
    const auto iconFont = font(size);
    if (!iconFont)
        return {};
    return {QString::fromStdString(rawValue(code)), *iconFont, color};
}

QImage IconFontLoader::textImage(const QString& text, const QFont& font, const QColor& color,
                                 const std::optional<QColor>& strokeColor, std::optional<double> strokeWidth,
                                 std::optional<qreal> scale)
{
    const QFontMetricsF metrics(font);
    const qreal width = std::ceil(metrics.horizontalAdvance(text));
    const qreal height = std::ceil(metrics.height());
    if (text.isEmpty() || width <= 0 || height <= 0)
        return {};
    qreal ratio = 1;
    if (scale)
        ratio = *scale;
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        ratio = screen->devicePixelRatio();

    QImage image(static_cast<int>(std::ceil(width * ratio)), static_cast<int>(std::ceil(height * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    // Set before painting starts, so that the coordinates below are device-independent and the
    // painter scales them to the pixels.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);

    QPainterPath path;
    // Text in a path is placed by its baseline; moving it down by the ascent puts the top of the
    // line at 0.
    path.addText(0, metrics.ascent(), font, text);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // No width or 0 only fills, a positive width only outlines, and a negative one fills first and
    // outlines on top. For a 20 pixel font, -5 gives a pen of 5 * 20 / 100 = 1 pixel.
    const double stroke = strokeWidth.value_or(0);
    if (stroke <= 0)
        painter.fillPath(path, color);
    if (stroke != 0) {
        const qreal penWidth = std::abs(stroke) * QFontInfo(font).pixelSize() / 100.0;
        painter.strokePath(path, QPen(strokeColor.value_or(color), penWidth));
    }
    painter.end();
    return image;
}

} // namespace fleet
