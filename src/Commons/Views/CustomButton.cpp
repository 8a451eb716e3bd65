/*
 * Paints a push button entirely by hand from a small fill state, and places such a button at the
 * end of a form. Presses, releases and changes of the enabled state set the fill; painting turns
 * it into a colour at that moment, so a new theme colour needs no stored copy to be refreshed. The
 * title's colour depends on the enabled state alone, not on the fill.
 */
#include "CustomButton.hpp"

#include "ChoiceMenu.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Theme.hpp"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace fleet {

CustomButton::CustomButton(QWidget* parent) : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    connect(this, &QPushButton::pressed, this, [this] { setHighlighted(true); });
    connect(this, &QPushButton::released, this, [this] { setHighlighted(false); });
}

void CustomButton::setEnabled(bool enabled)
{
    QPushButton::setEnabled(enabled);
    // Set here as well as in changeEvent(), since Qt sends no EnabledChange when the state stays
    // the same. A new button is already enabled, so setEnabled(true) gets its first background
    // from this line.
    fill_ = enabled ? Fill::theme : Fill::disabled;
    update();
}

void CustomButton::setHighlighted(bool highlighted)
{
    fill_ = highlighted ? Fill::pressed : Fill::theme;
    update();
}

void CustomButton::changeEvent(QEvent* event)
{
    // The base class goes first, so the fill chosen below stands even if disabling a held button
    // releases it. This path also covers a change made through a QWidget pointer or by a parent,
    // which bypasses the setEnabled() above.
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        fill_ = isEnabled() ? Fill::theme : Fill::disabled;
}

std::optional<QColor> CustomButton::backgroundColor() const
{
    switch (fill_) {
    case Fill::none:
        break;
    case Fill::theme:
        return baseColor(*this);
    case Fill::pressed:
        return namedQColor("pressed_primary");
    case Fill::disabled:
        return namedQColor("light_gray_2");
    }
    return std::nullopt;
}

QColor CustomButton::titleColor() const
{
    return isEnabled() ? QColor(Qt::white) : namedQColor("light_gray_4");
}

void CustomButton::setCornerRadius(qreal radius)
{
    cornerRadius_ = radius;
    update();
}

void CustomButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (const auto background = backgroundColor())
        LayerStyle{*background, Qt::transparent, 0, cornerRadius_}.paint(painter, rect());
    painter.setPen(titleColor());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus()) {
        // Where the keys are: a ring inside the edge, in the title's colour on a fill.
        const auto background = backgroundColor();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(background ? titleColor() : baseColor(*this), 1.5, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        const qreal inset = 3;
        // The ring's corners run parallel to the button's: a radius of 12 gives 9, and one below 3
        // gives square corners.
        const qreal radius = std::max<qreal>(0, cornerRadius_ - inset);
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
    }
}

QRect formEndButtonGeometry(const QPushButton& button, const QRect& across)
{
    if (!isDesktopWidth(button))
        return across;
    constexpr int padding = 32;
    constexpr int minimumWidth = 160;
    // A natural width of 120 becomes 120 + 64 = 184, one of 80 is raised to 160, and the band's
    // own width caps both.
    const int width = std::min(across.width(), std::max(minimumWidth, button.sizeHint().width() + 2 * padding));
    // QRect::right() is the last pixel inside, hence the + 1: a band from 0 of width 600 puts a
    // button of 184 at 416.
    return {across.right() + 1 - width, across.top(), width, across.height()};
}

} // namespace fleet
