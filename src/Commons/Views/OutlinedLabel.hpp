#pragma once

#include <QLabel>

#include <optional>

namespace fleet {

// A label whose text has a stroke around it: the stroke is drawn first (with the label's
// shadow, when it has one), then the text in its own colour on top, without shadow.
class OutlinedLabel : public QLabel {
    Q_OBJECT
public:
    explicit OutlinedLabel(QWidget* parent = nullptr);

    QColor outlineColor() const { return outlineColor_.value_or(QColor(Qt::transparent)); }
    void setOutlineColor(const QColor& color);
    qreal outlineWidth() const { return outlineWidth_.value_or(0); }
    void setOutlineWidth(qreal width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> outlineColor_;
    std::optional<qreal> outlineWidth_;
};

} // namespace fleet
