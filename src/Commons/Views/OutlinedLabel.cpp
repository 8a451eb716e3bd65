/*
 * Draws a label's text as a filled glyph path over a stroke of the same path, in place of QLabel's
 * own painting. The setters store a value and ask for a repaint; font, alignment and palette are
 * read again at each paint. The text is one line, elided when too wide.
 */
#include "OutlinedLabel.hpp"

#include <QPainter>
#include <QPainterPath>

namespace fleet {

OutlinedLabel::OutlinedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void OutlinedLabel::setOutlineColor(const QColor& color)
{
    outlineColor_ = color;
    update();
}

void OutlinedLabel::setOutlineWidth(qreal width)
{
    outlineWidth_ = width;
    update();
}

void OutlinedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect area = contentsRect();
    const QFontMetricsF metrics(font());
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, area.width());
    const qreal width = metrics.horizontalAdvance(shown);
    qreal x = area.left();
    if (alignment() & Qt::AlignHCenter)
        x += (area.width() - width) / 2;
    else if (alignment() & Qt::AlignRight)
        x += area.width() - width;
    const qreal baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
    QPainterPath path;
    path.addText(QPointF(x, baseline), font(), shown);
    // Without an outline colour the stroke pass still runs, in the default text colour.
    const QColor stroke = outlineColor_.value_or(QColor(Qt::black));
    painter.strokePath(path, QPen(stroke, outlineWidth(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(path, palette().color(QPalette::WindowText));
}

} // namespace fleet
