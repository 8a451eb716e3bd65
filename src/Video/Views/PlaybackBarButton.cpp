/*
 * Draws the buttons and the background of the players' bars with QPainter, and builds the map
 * button that goes with them. A button is of fixed size and its picture is worked out from its own
 * rectangle on each paint, so no image has to be loaded or scaled. The colour follows the enabled
 * state, and the ring follows the keyboard focus. The map button differs: it is an ImageButton
 * with a font glyph, tied to a shortcut on the whole screen, so that a click and a key run the
 * same function.
 */
#include "Video/Views/PlaybackBarButton.hpp"

#include "Commons/Views/HeaderView.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QShortcut>

namespace fleet {

PlaybackBarButton::PlaybackBarButton(Glyph glyph, QWidget* parent) : QAbstractButton(parent), glyph(glyph)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(playbackButtonSide, playbackButtonSide);
}

void PlaybackBarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = isEnabled() ? QColor(Qt::white) : namedQColor("white_with_alpha_32");
    // The glyph's box: a 40-point side less 11 on each edge leaves 18 by 18. The cases below
    // offset from it in points, so another side or margin needs their numbers checked; the pause
    // bars, for one, are 18 / 3 = 6 wide with a gap of 6.
    const QRectF area = QRectF(rect()).adjusted(11, 11, -11, -11);
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (glyph) {
    case Glyph::play: {
        QPainterPath triangle;
        triangle.moveTo(area.left() + 2, area.top());
        triangle.lineTo(area.right(), area.center().y());
        triangle.lineTo(area.left() + 2, area.bottom());
        triangle.closeSubpath();
        painter.fillPath(triangle, color);
        break;
    }
    case Glyph::pause: {
        const double bar = area.width() / 3;
        painter.fillRect(QRectF(area.left(), area.top(), bar, area.height()), color);
        painter.fillRect(QRectF(area.right() - bar, area.top(), bar, area.height()), color);
        break;
    }
    case Glyph::trim:
        painter.drawLine(area.topLeft(), QPointF(area.left(), area.bottom()));
        painter.drawLine(QPointF(area.right(), area.top()), area.bottomRight());
        painter.drawLine(QPointF(area.left(), area.center().y()), QPointF(area.right(), area.center().y()));
        break;
    case Glyph::reset:
        // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock: this one
        // runs from 45 to 345 degrees and leaves a 60-degree gap on the right, by the short tick.
        painter.drawArc(area, 45 * 16, 300 * 16);
        painter.drawLine(QPointF(area.right() - 1, area.top() + 1), QPointF(area.right() - 1, area.top() + 6));
        break;
    case Glyph::save:
        painter.drawRect(area);
        painter.drawLine(QPointF(area.center().x(), area.top() + 3), QPointF(area.center().x(), area.bottom() - 4));
        painter.drawLine(QPointF(area.center().x() - 4, area.bottom() - 8),
                         QPointF(area.center().x(), area.bottom() - 4));
        painter.drawLine(QPointF(area.center().x() + 4, area.bottom() - 8),
                         QPointF(area.center().x(), area.bottom() - 4));
        break;
    case Glyph::close:
        painter.drawLine(area.topLeft(), area.bottomRight());
        painter.drawLine(QPointF(area.right(), area.top()), QPointF(area.left(), area.bottom()));
        break;
    }
    // QAbstractButton paints nothing itself, so without this a keyboard user could not see which
    // button has the focus.
    if (hasFocus()) {
        painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void PlaybackBarBackground::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), namedQColor("black_with_alpha_70"));
}

QAbstractButton* makeMapButton(QWidget* bar, QWidget* screen, int side, std::function<void()> toggle)
{
    auto* button = new ImageButton(bar);
    button->setFixedSize(side, side);
    button->setImage(HeaderView::glyph(IconFontCode::map, Qt::white));
    button->setFocusPolicy(Qt::StrongFocus);
    // This connection copies toggle and the one for the key moves it, so the two must stay in this
    // order. With screen as the context, both end when the screen is destroyed.
    QObject::connect(button, &QAbstractButton::clicked, screen, toggle);
    auto* key = new QShortcut(QKeySequence(Qt::Key_M), screen);
    // The key works while the focus is on the screen or on a widget inside it, not on the button
    // alone.
    key->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(key, &QShortcut::activated, screen, std::move(toggle));
    return button;
}

} // namespace fleet
