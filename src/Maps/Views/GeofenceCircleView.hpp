#pragma once

#include <QColor>
#include <QImage>
#include <QSizeF>
#include <QWidget>

#include <cstdint>

namespace fleet {

// A circle geofence over a map: a disc in the geofence's colour at 20 %, a 2-point ring in
// the colour and a white centre dot with a ring of its own. It takes no mouse or touch
// input, so the map under it keeps panning and zooming; its owner places and sizes it.
class GeofenceCircleView : public QWidget {
    Q_OBJECT
public:
    struct Appearance {
        QSizeF centerViewSize{6, 6};
        QSizeF size{189, 189}; // the circle's box, centred in the view
    };

    explicit GeofenceCircleView(QWidget* parent = nullptr);

    // A 0xRRGGBB code; any alpha in its top byte is ignored, the ring is always opaque.
    void configure(std::uint32_t colorCode);
    void setAppearance(const Appearance& appearance);
    const Appearance& appearance() const { return appearance_; }
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void draw(QPainter& painter) const;

    Appearance appearance_;
    QColor color_;
    QImage drawn_;
};

} // namespace fleet
