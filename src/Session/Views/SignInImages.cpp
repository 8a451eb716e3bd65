/*
 * Renders a bundled SVG into a pixmap whose pixel count follows the screen's scale, while its
 * logical size stays the SVG's own.
 */
#include "SignInImages.hpp"

#include <QPainter>
#include <QSvgRenderer>

namespace fleet {

QPixmap signInImage(SignInImage image, qreal devicePixelRatio)
{
    const char* path = ":/images/splash_logo.svg";
    switch (image) {
    case SignInImage::splashLogo:
        path = ":/images/splash_logo.svg";
        break;
    case SignInImage::sideMenuLogo:
        path = ":/images/side_menu_logo.svg";
        break;
    case SignInImage::close:
        path = ":/images/oauthView_close.svg";
        break;
    }
    QSvgRenderer renderer{QString::fromLatin1(path)};
    const QSize size = renderer.defaultSize().isValid() ? renderer.defaultSize() : QSize(24, 24);
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    // A 24 × 24 image at ratio 2 gets 48 × 48 pixels. The ratio is set before the painter opens,
    // so drawing still uses 24 × 24 coordinates.
    QPixmap pixmap(size * ratio);
    pixmap.fill(Qt::transparent);
    pixmap.setDevicePixelRatio(ratio);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

} // namespace fleet
