/*
 * Draws an on/off switch over Qt's checkable button and keeps a tint for its on state. Clicks and
 * setOn() both end in updateOnTintColor(), which replaces whatever tint was set before. A tint of
 * the caller's own therefore has to be set after the state, and lasts until the next change or
 * setOn().
 */
#include "CustomSwitch.hpp"

#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Theme.hpp"

#include <QPainter>

namespace fleet {

CustomSwitch::CustomSwitch(const Localization& texts, QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QString::fromStdString(texts.text("A11Y_SWITCH")));
    // A switch the user turns (click, Space) takes the tint of its new state, as one set from code.
    connect(this, &QAbstractButton::toggled, this, [this] { updateOnTintColor(); });
}

void CustomSwitch::setOn(bool on)
{
    setChecked(on);
    // Needed besides the toggled() connection, since setChecked() emits nothing when the state
    // stays the same.
    updateOnTintColor();
}

QColor CustomSwitch::onTintColor() const
{
    return onTint_.value_or(baseColor(*this));
}

void CustomSwitch::setOnTintColor(std::optional<QColor> color)
{
    onTint_ = color;
    update();
}

void CustomSwitch::updateOnTintColor()
{
    if (isChecked())
        onTint_.reset();
    else
        onTint_ = namedQColor("light_gray_3");
    update();
}

void CustomSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the outline within the widget: 51 × 31 gives a track of 50 × 30
    // with a radius of 15.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(onTintColor());
    } else {
        painter.setPen(QPen(QColor(0xE5, 0xE5, 0xEA), 1.5));
        painter.setBrush(Qt::white);
    }
    painter.drawRoundedRect(track, radius, radius);
    const qreal knob = track.height() - 4;
    // The knob is 30 - 4 = 26 wide and keeps 2 from the track's end: its left edge is at 22.5 when
    // on and at 2.5 when off.
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    // Drawn last, so the translucent white fades track and knob alike.
    if (!isEnabled())
        painter.fillRect(rect(), QColor(255, 255, 255, 120));
}

} // namespace fleet
