/*
 * Draws and drives a single tab button in its three forms, and holds the small base class that the
 * tab navigations share. The setters store state and ask for a repaint; paintEvent() then picks
 * the stacked or the column drawing from the form and adds the focus frame on top. Keys either
 * press the button or go out through onArrow, onHome and onEnd, so the button itself needs no
 * knowledge of its neighbours.
 */
#include "TabNavigation.hpp"

#include "Commons/Views/ImageDrawing.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QKeyEvent>
#include <QPainter>

namespace fleet {

namespace {

// The icon tinted and fitted into the box, centred.
void paintIcon(QPainter& painter, const QImage& icon, const QRectF& box, const QColor& color)
{
    if (icon.isNull())
        return;
    const QImage image = tinted(icon, color);
    QSizeF size = image.deviceIndependentSize();
    // Scaling keeps the proportions and also enlarges small icons: a 60 by 40 icon in a 30 by 26
    // box becomes 30 by 20, with 3 free above and below.
    size.scale(box.size(), Qt::KeepAspectRatio);
    painter.drawImage(
        QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(), size.height()),
        image);
}

} // namespace

// The pen is centred on the ellipse's edge, so the ring reaches 0.8 beyond the rectangle on each
// side: a 10.6 dot covers 12.2 in all. The painter's pen and brush stay changed afterwards.
void paintTabBadge(QPainter& painter, const QRectF& rect, const QColor& color)
{
    painter.setPen(QPen(Qt::white, 1.6));
    painter.setBrush(color);
    painter.drawEllipse(rect);
}

TabBarButton::TabBarButton(Form form, QWidget* parent) : QAbstractButton(parent), form_(form)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void TabBarButton::setItem(const TabBarItem& item)
{
    item_ = item;
    setText(item.title);
    setAccessibleName(item.title);
    setToolTip(item.title);
    update();
}

void TabBarButton::setForm(Form form)
{
    if (form_ == form)
        return;
    form_ = form;
    // sizeHint() depends on the form, so the surrounding layout has to be told to ask for it
    // again.
    updateGeometry();
    update();
}

// Marks this button alone and emits no signal; clearing the mark on the others is up to the
// navigation that owns them.
void TabBarButton::setSelected(bool selected)
{
    selected_ = selected;
    // Read out after the tab's name, as the bar's buttons always said it.
    setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    update();
}

void TabBarButton::setBadgeVisible(bool visible)
{
    badge_ = visible;
    update();
}

// Has an effect in the stacked form only; the column drawing does not look at this flag.
void TabBarButton::setTitleVisible(bool visible)
{
    titleVisible_ = visible;
    update();
}

QSize TabBarButton::sizeHint() const
{
    switch (form_) {
    case Form::stacked:
        return {iconWidth + 16, 49};
    case Form::beside:
        return {160, rowHeight};
    case Form::iconOnly:
        return {iconWidth + 20, rowHeight};
    }
    return {};
}

void TabBarButton::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    // The form decides which arrows count: Left and Right in the bottom bar, Up and Down in a
    // column.
    const bool column = form_ != Form::stacked;
    const int key = event->key();
    const bool back = column ? key == Qt::Key_Up : key == Qt::Key_Left;
    const bool forward = column ? key == Qt::Key_Down : key == Qt::Key_Right;
    // Arrow keys can arrive with KeypadModifier set, so it is accepted like no modifier. With
    // Shift, Ctrl or Alt, or with no handler set, the key falls through to QAbstractButton.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if ((back || forward) && onArrow) {
            onArrow(back ? -1 : 1);
            return;
        }
        if (key == Qt::Key_Home && onHome) {
            onHome();
            return;
        }
        if (key == Qt::Key_End && onEnd) {
            onEnd();
            return;
        }
    }
    QAbstractButton::keyPressEvent(event);
}

void TabBarButton::enterEvent(QEnterEvent* event)
{
    // Only the column forms draw a pointed button differently; the stacked form looks the same.
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TabBarButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TabBarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (form_ == Form::stacked)
        paintStacked(painter);
    else
        paintInColumn(painter);
    // Drawn last, because both drawings begin by filling the whole button with white and would
    // cover it.
    if (hasFocus()) {
        painter.setPen(QPen(baseColor(*this), 1.5, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 4, 4);
    }
}

void TabBarButton::paintStacked(QPainter& painter)
{
    painter.fillRect(rect(), Qt::white);
    const QColor theme = baseColor(*this);
    const QColor iconColor = selected_ ? theme : namedQColor("dark_gray_1");
    const QColor titleColor = selected_ ? theme : namedQColor("dark_gray_2");
    // In a button 80 wide and 48 high the icon box covers x 25 to 55 and y 2 to 28, and the title
    // gets the 18 pixels from y 30 down, 76 wide.
    const QRectF icon((width() - iconWidth) / 2.0, 2, iconWidth, iconHeight);
    paintIcon(painter, item_.icon, icon, iconColor);
    if (titleVisible_) {
        painter.setFont(systemFont(12));
        painter.setPen(titleColor);
        const QRectF titleRect(2, icon.bottom() + 2, width() - 4, height() - icon.bottom() - 2);
        const QString shown = painter.fontMetrics().elidedText(item_.title, Qt::ElideMiddle, int(titleRect.width()));
        painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignTop, shown);
    }
    if (badge_)
        paintTabBadge(painter, QRectF(icon.right() - badgeSide, icon.top(), badgeSide, badgeSide), theme);
}

void TabBarButton::paintInColumn(QPainter& painter)
{
    painter.fillRect(rect(), Qt::white);
    const QColor theme = baseColor(*this);
    // The selected tab: a grey band with the theme's mark at its leading edge; a pointed one
    // the band alone.
    const QRectF band = QRectF(rect()).adjusted(4, 2, -4, -2);
    if (selected_ || hovered_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(namedQColor("light_gray_1"));
        painter.drawRoundedRect(band, 6, 6);
    }
    // No outline appears around the mark, because the block above has already set NoPen for a
    // selected button. In a row 40 high the mark runs from y 10 to 30.
    if (selected_) {
        painter.setBrush(theme);
        painter.drawRoundedRect(QRectF(band.left(), band.top() + 8, 3, band.height() - 16), 1.5, 1.5);
    }
    const QColor iconColor = selected_ ? theme : namedQColor("dark_gray_1");
    const double iconLeft = form_ == Form::iconOnly ? (width() - iconWidth) / 2.0 : 14;
    const QRectF icon(iconLeft, (height() - 22) / 2.0, iconWidth, 22);
    paintIcon(painter, item_.icon, icon, iconColor);
    if (form_ == Form::beside) {
        QFont font = systemFont(14, selected_ ? QFont::DemiBold : QFont::Normal);
        // The font is set before the title is measured, since fontMetrics() follows the painter's
        // current font and the selected tab's heavier one takes more room.
        painter.setFont(font);
        painter.setPen(selected_ ? theme : namedQColor("dark_gray_5"));
        // The icon ends at x 44 here, so the title starts at 54 and, keeping 12 free at the right,
        // gets 94 of a 160 wide button.
        const QRectF titleRect(icon.right() + 10, 0, width() - icon.right() - 10 - 12, height());
        const QString shown = painter.fontMetrics().elidedText(item_.title, Qt::ElideRight, int(titleRect.width()));
        painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
    // The dot sticks out past the icon's corner, by 2 to the right and 3 upwards.
    if (badge_)
        paintTabBadge(painter, QRectF(icon.right() - badgeSide + 2, icon.top() - 3, badgeSide, badgeSide), theme);
}

TabNavigation::TabNavigation(QWidget* parent) : QWidget(parent) {}

} // namespace fleet
