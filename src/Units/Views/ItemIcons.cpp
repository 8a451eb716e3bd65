#include "Units/Views/ItemIcons.hpp"

#include "Commons/Views/ImageDrawing.hpp"
#include "Commons/Views/ImageView.hpp"

#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>
#include <QtMath>

#include <algorithm>

namespace fleet {

namespace {
// The address a view waits for, so that a late icon of the row's previous item is dropped.
constexpr const char* awaitedProperty = "fleetIconAddress";
constexpr const char* loadedProperty = "fleetIconLoaded";
} // namespace

std::optional<std::string> ItemIcons::addressOf(const ItemImage* image) const
{
    if (!image || !address)
        return std::nullopt;
    auto url = address(*image);
    if (!url || url->empty())
        return std::nullopt;
    return url;
}

void ItemIcons::show(ImageView& view, const std::string& url, const QImage& placeholder) const
{
    const QString awaited = QString::fromStdString(url);
    // A row bound again to the icon it already shows keeps it, without a flash of the placeholder.
    if (!url.empty() && view.property(awaitedProperty).toString() == awaited && view.property(loadedProperty).toBool())
        return;
    view.setProperty(awaitedProperty, awaited);
    view.setProperty(loadedProperty, false);
    view.setImage(placeholder);
    if (!load || url.empty())
        return;
    load(url, [target = QPointer<ImageView>(&view), awaited](QImage image) {
        if (!target || target->property(awaitedProperty).toString() != awaited || image.isNull())
            return;
        target->setProperty(loadedProperty, true);
        target->setImage(image);
    });
}

QImage itemIconPlaceholder(int side)
{
    QSvgRenderer renderer(QStringLiteral(":/images/ic_car_default.svg"));
    const qreal scale = std::max<qreal>(2, screenScale());
    QImage drawn(QSize(qCeil(side * scale), qCeil(side * scale)), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    drawn.setDevicePixelRatio(scale);
    return drawn;
}

} // namespace fleet
