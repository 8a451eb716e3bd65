/*
 * Finds SVG resources by name, reports their size and draws them to pixels on demand. Existence
 * and size are read from the resource on each call, while drawn images stay in a map for the life
 * of the object, so a repeated request parses nothing.
 */
#include "AssetImages.hpp"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace fleet {

namespace {

QString pathOf(std::string_view name)
{
    return QStringLiteral(":/images/%1.svg").arg(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

} // namespace

bool AssetImages::has(std::string_view name)
{
    return !name.empty() && QFile::exists(pathOf(name));
}

std::optional<QSizeF> AssetImages::naturalSize(std::string_view name)
{
    if (!has(name))
        return std::nullopt;
    QSvgRenderer renderer(pathOf(name));
    if (!renderer.isValid())
        return std::nullopt;
    return renderer.viewBoxF().size();
}

const QImage& AssetImages::image(std::string_view name, QSizeF size, qreal scale) const
{
    const auto key = std::make_tuple(std::string(name), size.width(), size.height(), static_cast<double>(scale));
    if (auto it = drawn_.find(key); it != drawn_.end())
        return it->second;
    QImage image;
    if (has(name) && size.width() > 0 && size.height() > 0 && scale > 0) {
        QSvgRenderer renderer(pathOf(name));
        if (renderer.isValid()) {
            // Rounded up so that no part of a pixel is cut off: 10.5 points at scale 1.5 are
            // 15.75, hence 16 pixels.
            image = QImage(QSize(static_cast<int>(std::ceil(size.width() * scale)),
                                 static_cast<int>(std::ceil(size.height() * scale))),
                           QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
            painter.end();
            // Set only after painting: the render rectangle above is in raw pixels and would be
            // scaled a second time otherwise.
            image.setDevicePixelRatio(scale);
        }
    }
    // A null image is kept too, so a missing name is looked up once per size and scale. Map
    // entries do not move, so the returned reference outlasts later insertions.
    return drawn_.emplace(key, std::move(image)).first->second;
}

} // namespace fleet
