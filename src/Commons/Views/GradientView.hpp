#pragma once

#include <QColor>
#include <QWidget>

namespace fleet {

// A two-colour gradient from the top to the bottom (or from left to right) edge. Changing a
// colour or the direction applies the gradient again.
class GradientView : public QWidget {
    Q_OBJECT
public:
    explicit GradientView(QWidget* parent = nullptr);

    QColor firstColor() const { return first_; }
    QColor secondColor() const { return second_; }
    bool isVertical() const { return vertical_; }
    void setFirstColor(const QColor& color);
    void setSecondColor(const QColor& color);
    void setVertical(bool vertical);
    void installGradient();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor first_ = Qt::black;
    QColor second_ = Qt::transparent;
    bool vertical_ = true;
    QLinearGradient gradient_;
};

} // namespace fleet
