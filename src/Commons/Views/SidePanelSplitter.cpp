/*
 * A draggable edge for a panel on its right, with helpers that limit the panel's width and store
 * it. The splitter never resizes anything itself: it asks one callback for the current width and
 * passes the wanted one to another, whose flag is false during a drag and true on release or a key
 * step. The wanted width is not limited here; sidePanelWidth() does that for whoever calls it.
 */
#include "SidePanelSplitter.hpp"

#include "Platform/Qt/QtColors.hpp"
#include "Platform/UserDefaults.hpp"
#include "Theme.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace fleet {

int sidePanelWidth(int wanted, int hostWidth, int minimum, int restMinimum)
{
    // For a host of 900, a minimum of 300 and 480 for the rest, a wanted 500 becomes 420. In a
    // host of 700 only 220 would be left, so the panel's minimum wins, which also keeps the
    // clamp's bounds in order.
    const int widest = std::max(minimum, hostWidth - restMinimum);
    return std::clamp(wanted, minimum, widest);
}

std::optional<int> rememberedSidePanelWidth(const UserDefaults* defaults, const std::string& key)
{
    if (!defaults)
        return std::nullopt;
    const auto value = defaults->integer(key);
    // A damaged or foreign value is no width: the panel opens at its own.
    if (!value || *value <= 0 || *value > 100000)
        return std::nullopt;
    // The range check above guarantees that the value fits an int.
    return static_cast<int>(*value);
}

void rememberSidePanelWidth(UserDefaults* defaults, const std::string& key, int width)
{
    if (defaults)
        defaults->set(key, width);
}

SidePanelSplitter::SidePanelSplitter(QWidget* parent, std::function<int()> panelWidth,
                                     std::function<void(int, bool)> resize)
    : QWidget(parent), panelWidth_(std::move(panelWidth)), resize_(std::move(resize))
{
    setCursor(Qt::SizeHorCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

void SidePanelSplitter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = hasFocus();
    const qreal middle = width() / 2.0;
    painter.setPen(QPen(focused ? baseColor(*this) : namedQColor("light_gray_3"), focused ? 2 : 1));
    painter.drawLine(QPointF(middle, 0), QPointF(middle, height()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(focused ? baseColor(*this) : namedQColor("dark_gray_1"));
    for (int dot = -1; dot <= 1; ++dot)
        painter.drawEllipse(QPointF(middle, height() / 2.0 + dot * 6), 1.5, 1.5);
}

void SidePanelSplitter::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Global coordinates stay valid if the splitter moves under the pointer as the panel is
    // resized. A set start also marks a drag as running.
    dragStartX_ = event->globalPosition().x();
    dragStartWidth_ = panelWidth_ ? panelWidth_() : 0;
}

void SidePanelSplitter::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragStartX_ || !resize_)
        return;
    // The panel is on the splitter's right: moving the edge left widens it.
    resize_(dragStartWidth_ - qRound(event->globalPosition().x() - *dragStartX_), false);
}

void SidePanelSplitter::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragStartX_ || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const double start = *dragStartX_;
    // Cleared before the callback runs, so the drag is already over if the callback leads back
    // here.
    dragStartX_.reset();
    if (resize_)
        resize_(dragStartWidth_ - qRound(event->globalPosition().x() - start), true);
}

void SidePanelSplitter::keyPressEvent(QKeyEvent* event)
{
    // Left widens the panel, as dragging left does; from 300 a step gives 300 plus keyStep. Each
    // press is reported as final, since no release follows it.
    const int step = event->key() == Qt::Key_Left ? keyStep : event->key() == Qt::Key_Right ? -keyStep : 0;
    if (!step || event->modifiers() != Qt::NoModifier || !resize_ || !panelWidth_)
        return QWidget::keyPressEvent(event);
    resize_(panelWidth_() + step, true);
}

} // namespace fleet
