#include "CustomButton.hpp"

#include "Theme.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QEvent>
#include <QPainter>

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
    background_ = enabled ? baseColor() : namedQColor("light_gray_2");
    update();
}

void CustomButton::setHighlighted(bool highlighted)
{
    background_ = highlighted ? namedQColor("pressed_primary") : baseColor();
    update();
}

void CustomButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        background_ = isEnabled() ? baseColor() : namedQColor("light_gray_2");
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
    if (background_)
        LayerStyle{*background_, Qt::transparent, 0, cornerRadius_}.paint(painter, rect());
    painter.setPen(titleColor());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace fleet
