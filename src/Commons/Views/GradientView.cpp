/*
 * Fills a widget with a two-colour linear gradient, which the setters rebuild and paintEvent()
 * draws.
 */
#include "GradientView.hpp"

#include <QPainter>

namespace fleet {

GradientView::GradientView(QWidget* parent) : QWidget(parent)
{
    installGradient();
}

void GradientView::setFirstColor(const QColor& color)
{
    first_ = color;
    installGradient();
}

void GradientView::setSecondColor(const QColor& color)
{
    second_ = color;
    installGradient();
}

void GradientView::setVertical(bool vertical)
{
    vertical_ = vertical;
    installGradient();
}

void GradientView::installGradient()
{
    // Starting from a new gradient drops the old stops. In ObjectMode the points are fractions of
    // the filled rectangle, (0, 1) being its bottom left corner, so a resize needs no rebuild.
    gradient_ = QLinearGradient(QPointF(0, 0), vertical_ ? QPointF(0, 1) : QPointF(1, 0));
    gradient_.setCoordinateMode(QGradient::ObjectMode);
    gradient_.setColorAt(0, first_);
    gradient_.setColorAt(1, second_);
    update();
}

void GradientView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), gradient_);
}

} // namespace fleet
