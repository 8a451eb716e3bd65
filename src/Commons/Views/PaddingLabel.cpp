#include "PaddingLabel.hpp"

#include <QPainter>

namespace fleet {

PaddingLabel::PaddingLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void PaddingLabel::setInsets(qreal top, qreal left, qreal bottom, qreal right)
{
    top_ = top;
    left_ = left;
    bottom_ = bottom;
    right_ = right;
    // The label's size hint and its text rectangle both follow the contents margins.
    setContentsMargins(qRound(left), qRound(top), qRound(right), qRound(bottom));
}

void PaddingLabel::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        layer_.paint(painter, rect());
    }
    QLabel::paintEvent(event);
}

} // namespace fleet
