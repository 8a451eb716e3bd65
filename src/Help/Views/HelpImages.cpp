/*
 * Draws a named asset into a pixmap for the screen's density, using the asset's own size when none
 * is given and a ratio of 1 when the given one is not positive.
 */
#include "HelpImages.hpp"

#include "Platform/Qt/AssetImages.hpp"

namespace fleet {

QPixmap helpImage(const QString& name, qreal devicePixelRatio, QSize size)
{
    const std::string key = name.toStdString();
    const auto natural = AssetImages::naturalSize(key);
    if (!natural)
        return {};
    const QSizeF drawn = size.isValid() && !size.isEmpty() ? QSizeF(size) : *natural;
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    QPixmap pixmap = QPixmap::fromImage(AssetImages().image(key, drawn, ratio));
    // Without this mark a picture drawn at ratio 2 would show twice as large.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace fleet
