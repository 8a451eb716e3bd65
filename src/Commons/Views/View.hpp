#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

namespace fleet {

// The look that a phone view keeps on its layer: background, border and rounded corners.
// Widgets of the kit paint it first, then their content.
struct LayerStyle {
    QColor backgroundColor = Qt::transparent;
    QColor borderColor = Qt::transparent;
    qreal borderWidth = 0;
    qreal cornerRadius = 0;
    // Only the two top corners rounded, as a sheet that rises from the bottom edge has them.
    bool roundsTopCornersOnly = false;

    void paint(QPainter& painter, const QRectF& bounds) const;
};

// A plain view: a widget that paints its LayerStyle. Children are laid out by their owner.
class View : public QWidget {
    Q_OBJECT
public:
    explicit View(QWidget* parent = nullptr);

    const LayerStyle& layer() const { return layer_; }
    void setBackgroundColor(const QColor& color);
    void setBorder(const QColor& color, qreal width, qreal cornerRadius);
    void setCornerRadius(qreal radius);
    void setRoundsTopCornersOnly(bool topOnly);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LayerStyle layer_;
};

} // namespace fleet
