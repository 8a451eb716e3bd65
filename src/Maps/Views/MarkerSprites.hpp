#pragma once

#include "Maps/MarkerViewModel.hpp"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QString>

#include <map>

namespace fleet {

class IconFontProvider;

// A marker's finished image and the point of it that stands on the marker's place, in
// logical pixels.
struct MarkerSprite {
    QImage image;
    QPointF anchor;
};

// Draws the images of unit markers and clusters. The three state images are drawn once and
// shared; a cluster image is kept per label. GUI thread.
class MarkerSprites {
public:
    MarkerSprites(const IconFontProvider& icons, QColor baseColor, QColor directionColor);

    // The unit's image: the state image turned by its angle, the direction arrow ahead of it
    // and the caption under it when `withTitle`.
    MarkerSprite unitSprite(const MarkerViewModel& model, bool withTitle, qreal scale);
    // A disc in the base colour with a white ring and the count, "99+" above 99.
    const MarkerSprite& clusterSprite(std::size_t count, qreal scale);
    const MarkerSprite& userLocationSprite(qreal scale);

    static QString clusterLabel(std::size_t count);

private:
    const QImage& stateImage(const MarkerImage& image, qreal scale);

    const IconFontProvider& icons_;
    QColor baseColor_;
    QColor directionColor_;
    qreal scale_ = 0;
    std::map<int, QImage> stateImages_;
    std::map<QString, MarkerSprite> clusters_;
    MarkerSprite user_;
};

} // namespace fleet
