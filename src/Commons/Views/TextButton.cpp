/*
 * Draws a button that consists of a title inside insets, over an optional layer look, and works
 * out its sizes from the same title and insets; the elide mode decides whether a layout may make
 * it narrower than its title.
 */
#include "TextButton.hpp"

#include "Platform/Qt/QtColors.hpp"
#include "Theme.hpp"

#include <QPainter>

namespace fleet {

TextButton::TextButton(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button, but a click leaves the focus where it was, for example in a text
    // field.
    setFocusPolicy(Qt::TabFocus);
}

QColor TextButton::titleColor() const
{
    return titleColor_.value_or(baseColor(*this));
}

void TextButton::setTitleColor(std::optional<QColor> color)
{
    titleColor_ = color;
    update();
}

void TextButton::setContentInsets(const QMargins& insets)
{
    insets_ = insets;
    updateGeometry();
    update();
}

void TextButton::setElideMode(Qt::TextElideMode mode)
{
    elideMode_ = mode;
    update();
}

QString TextButton::shownTitle() const
{
    const QRect area = rect().marginsRemoved(insets_);
    return elideMode_ == Qt::ElideNone ? text() : fontMetrics().elidedText(text(), elideMode_, area.width());
}

QSize TextButton::sizeHint() const
{
    const QSize title = fontMetrics().size(Qt::TextSingleLine, text());
    return QSize(title.width() + insets_.left() + insets_.right(),
                 std::max(title.height(), fontMetrics().height()) + insets_.top() + insets_.bottom());
}

QSize TextButton::minimumSizeHint() const
{
    if (elideMode_ == Qt::ElideNone)
        return sizeHint();
    // With eliding on, the width may shrink down to the insets alone, since shownTitle shortens
    // the title to fit.
    return QSize(insets_.left() + insets_.right(), sizeHint().height());
}

void TextButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    layer_.paint(painter, rect());
    QColor color = titleColor();
    // Disabled wins over held. The dimming multiplies the colour's own alpha, so 0.5 becomes 0.15.
    if (!isEnabled())
        color = namedQColor("dark_gray_1");
    else if (isDown())
        color.setAlphaF(color.alphaF() * 0.3);
    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(rect().marginsRemoved(insets_), Qt::AlignCenter, shownTitle());
}

} // namespace fleet
