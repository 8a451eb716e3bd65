#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>

#include <functional>

namespace fleet {

// A round map control: a white disc with a soft shadow, and what it shows drawn on top,
// turned by `angle`. GUI thread. Defined with the map's controller, which makes them.
class MapControlButton final : public QAbstractButton {
public:
    // Draws what the control shows within the disc's box, in the control's coordinates.
    using Painter = std::function<void(QPainter&, const QRectF&, const MapControlButton&)>;

    // Of the map's control size.
    MapControlButton(QString name, Painter paint, QWidget* parent);

    // The image `drawImage` shows in the middle of the control.
    void setImage(QImage image);
    const QImage& image() const { return image_; }
    // Degrees the drawing is turned by, and the control's opacity: the next paint shows them.
    double angle = 0;
    double opacity = 1;

    // The painter that shows the control's image in its middle.
    static void drawImage(QPainter& painter, const QRectF& box, const MapControlButton& button);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the drawing depends on besides the painter, which stays.
    struct Look {
        QSize size;
        qreal scale = 0;
        double opacity = 0, angle = 0;
        bool focused = false;
        QColor ring;
        qint64 image = 0;
        bool operator==(const Look&) const = default;
    };
    Look look() const;
    // The disc with what it shows; unless `layered`, the shadow under it and the focus ring
    // too, which the kept control has in images of their own.
    void drawDisc(QPainter& painter, const Look& look, bool layered) const;
    static void drawShadow(QPainter& painter, const QRectF& box);
    static void drawRing(QPainter& painter, const QRectF& box, const QColor& ring);
    QImage layer(const Look& look, const std::function<void(QPainter&, const QRectF&)>& draw) const;

    Painter paint_;
    QImage image_;
    // The control as last drawn and what for: the map under it repaints at every frame, and
    // its smoothed discs and paths cost more each time than copying images. Each image holds
    // what, drawn straight over the map, blends with nothing but the map and the images under
    // it, so copying them over the map gives the pixels drawing the control there gives. Only
    // the opaque control is kept: a faded one (the compass fading out) changes at every frame.
    QImage shadow_, disc_, ring_;
    Look drawnLook_;
};

} // namespace fleet
