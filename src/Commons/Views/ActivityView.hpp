#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

#include <QVariantAnimation>

namespace fleet {

class Localization;

// A spinner of two arcs with a gap of `spacing` degrees between them at the top and at the
// bottom, turning clockwise once per second. The arcs are built by the first start, from the
// size, colour, spacing and width of that moment, and kept for every later start.
class ActivityView final : public QWidget {
    Q_OBJECT
public:
    // One built arc: clockwise from startAngle to endAngle, in degrees with 0 pointing right.
    struct ArcLayer {
        QString name;
        qreal startAngle = 0;
        qreal endAngle = 0;
        QColor strokeColor;
        qreal lineWidth = 0;
        QPointF centre;
        qreal radius = 0;
    };
    static constexpr int rotationDurationMs = 1000;

    // Without a colour the arcs take the theme colour, and follow it.
    ActivityView(const Localization& texts, std::optional<QColor> color, qreal spacing, qreal lineWidth,
                 QWidget* parent = nullptr);

    std::optional<QColor> color;
    qreal spacing;
    qreal lineWidth;
    bool isAnimating() const { return animating_; }

    void startAnimating();
    void stopAnimating();

    const ArcLayer* sublayer(const QString& name) const;
    // The running rotation ("rotationAnimation"); none while stopped.
    QVariantAnimation* rotationAnimation() const { return rotation_; }
    qreal rotationAngle() const { return angle_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setupArcLayers(qreal spacing, qreal lineWidth);
    ArcLayer makeArcLayer(qreal lineWidth, qreal startAngle, qreal endAngle) const;
    void addRotationAnimation();

    bool animating_ = false;
    std::vector<ArcLayer> layers_;
    QPointer<QVariantAnimation> rotation_;
    qreal angle_ = 0;
};

} // namespace fleet
