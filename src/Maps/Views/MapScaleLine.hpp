#pragma once

#include "Maps/MapScaleLineModel.hpp"

#include <QImage>
#include <QWidget>

class QVariantAnimation;
class QTimer;

namespace fleet {

class Localization;

// The scale ruler over the map: 90 × 31 points, the metric length above the bar and the
// imperial one below it. It shows at each update and fades out two seconds later.
class MapScaleLine : public QWidget {
    Q_OBJECT
public:
    explicit MapScaleLine(const Localization& texts, QWidget* parent = nullptr);

    // The ground distance in metres across the ruler's width.
    void update(double distance);
    const ScaleLineLayout& layout() const { return model_.layout(); }
    qreal opacity() const { return opacity_; }
    // The label texts as shown ("1 km", "2000 ft").
    QString metersText() const;
    QString feetText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Draws the ruler at full opacity for the given device pixel ratio.
    QImage draw(qreal scale) const;

    MapScaleLineModel model_;
    // The ruler as last drawn and what it was drawn for: the map under it repaints at every
    // frame, and stroking the labels' outlines costs half a millisecond and a wait on Qt's
    // pool each time, where copying the image costs neither.
    QImage drawn_;
    ScaleLineLayout drawnLayout_;
    QFont drawnFont_;
    qreal opacity_ = 0;
    QTimer* fadeDelay_;
    QVariantAnimation* fade_;
    const Localization& texts_;
};

} // namespace fleet
