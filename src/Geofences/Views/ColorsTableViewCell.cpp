/*
 * Draws a row of checkable colour circles and keeps at most one of them chosen. configure throws
 * the old circles away, builds one per palette colour and lays them out; a click then goes through
 * pick, which moves the check, records the colour in model_ and last of all calls colorPicked.
 * circles_, model_.colors and selected_ share one index, so they have to change together;
 * selected_ is -1 while no circle is chosen.
 */
#include "Geofences/Views/ColorsTableViewCell.hpp"

#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace fleet {

namespace {

// One circle of the palette; drawn chosen with its white ring and shadow, 1.2 times larger.
class ColorCircle final : public QAbstractButton {
public:
    ColorCircle(QColor color, QWidget* parent) : QAbstractButton(parent), color_(color)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        const double radius = ColorsTableViewCell::circleRadius * (isChecked() ? 1.2 : 1.0);
        if (isChecked()) {
            // The shadow: rings of "light_gray_3" fading outwards, 5 points wide.
            QColor shadow = namedQColor("light_gray_3");
            // The largest disc goes first and the smaller ones add up on top of it, so the shadow
            // is densest at the circle's edge: alpha is 0.05 at i = 5 and 0.25 at i = 1. With the
            // chosen radius of 17.75 * 1.2 = 21.3 it reaches 26.3 from the centre.
            for (int i = 5; i >= 1; --i) {
                shadow.setAlphaF(0.25 * (6 - i) / 5.0);
                painter.setPen(Qt::NoPen);
                painter.setBrush(shadow);
                painter.drawEllipse(centre, radius + i, radius + i);
            }
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(centre, radius, radius);
        if (isChecked()) {
            // A pen is centred on its path, so a 2 wide ring drawn at radius - 1 stays inside the
            // circle, from 19.3 to 21.3.
            painter.setPen(QPen(Qt::white, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(centre, radius - 1, radius - 1);
        }
        if (hasFocus()) {
            painter.setPen(QPen(namedQColor("dark_gray_5"), 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(centre, radius + 3, radius + 3);
        }
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        // Left and Right move along the row, as in a radio group.
        if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
            // Children come in the order configure created them, which is the palette's. The focus
            // stops at either end instead of wrapping, and moving it chooses nothing.
            const auto siblings = parentWidget()->findChildren<ColorCircle*>(QString(), Qt::FindDirectChildrenOnly);
            const auto at = siblings.indexOf(this) + (event->key() == Qt::Key_Left ? -1 : 1);
            if (at >= 0 && at < siblings.size())
                siblings[at]->setFocus(Qt::TabFocusReason);
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

private:
    QColor color_;
};

} // namespace

ColorsTableViewCell::ColorsTableViewCell(const Localization& texts, const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent), texts_(texts)
{
    setSelectionStyle(SelectionStyle::none);
}

void ColorsTableViewCell::prepareForReuse()
{
    // Out of the row at once (a reload may come from a circle's own click), deleted later.
    for (auto* circle : circles_) {
        circle->hide();
        circle->setParent(nullptr);
        circle->deleteLater();
    }
    circles_.clear();
    selected_ = -1;
}

void ColorsTableViewCell::configure(const ColorsViewModel& model)
{
    prepareForReuse();
    model_ = model;
    const QString format = QString::fromStdString(texts_.text("A11Y_GEOFENCE_COLOR"));
    for (std::size_t i = 0; i < model_.colors.size(); ++i) {
        const std::uint32_t color = model_.colors[i];
        auto* circle = new ColorCircle(QColor::fromRgba(color), contentView());
        circle->setAccessibleName(QString(format).replace(QStringLiteral("%@"), QString::number(i + 1)));
        circle->setAccessibleDescription(QColor::fromRgb(color).name());
        // Only the first match is checked when the palette holds a colour twice. The whole value
        // is compared, so a colour that differs in alpha alone does not match.
        if (color == model_.selectedColor && selected_ < 0) {
            selected_ = static_cast<int>(i);
            circle->setChecked(true);
        }
        const int index = static_cast<int>(i);
        QObject::connect(circle, &QAbstractButton::clicked, this, [this, index] { pick(index); });
        circle->show();
        circles_.push_back(circle);
    }
    layoutCircles();
}

void ColorsTableViewCell::pick(int index)
{
    if (index < 0 || index >= static_cast<int>(circles_.size()) || index >= static_cast<int>(model_.colors.size()))
        return;
    // A click has already toggled the chosen circle off when this runs, so it is checked again;
    // otherwise the row would lose its ring while selected_ still named it.
    if (index == selected_) {
        circles_[static_cast<std::size_t>(index)]->setChecked(true);
        return;
    }
    if (selected_ >= 0)
        circles_[static_cast<std::size_t>(selected_)]->setChecked(false);
    selected_ = index;
    circles_[static_cast<std::size_t>(index)]->setChecked(true);
    model_.selectedColor = model_.colors[static_cast<std::size_t>(index)];
    // Comes last because the handler may configure the row again, which empties circles_; nothing
    // of the cell is read after it.
    if (colorPicked)
        colorPicked(model_.selectedColor);
}

void ColorsTableViewCell::resizeEvent(QResizeEvent* event)
{
    TableViewCell::resizeEvent(event);
    layoutCircles();
}

void ColorsTableViewCell::layoutCircles()
{
    if (circles_.empty())
        return;
    // 16 from the leading edge, 23 from the trailing one, 16 from the top and 12 from the bottom;
    // the circles spaced equally, each with room for its ring and shadow.
    const double left = 16, right = 23, top = 16, bottom = 12;
    // At 375 by 64 with six circles: side is 64 - 28 = 36, room 36 * 1.2 + 12 = 55.2, span 375 -
    // 16 - 23 - 36 = 300 and step 60. The centres run from 34 to 334, so the last circle ends at
    // 352, 23 short of the edge. A single circle has step 0, which avoids dividing by zero.
    const double side = std::max(0.0, height() - top - bottom);
    const double room = side * 1.2 + 12;
    const double span = std::max(0.0, width() - left - right - side);
    const double step = circles_.size() > 1 ? span / static_cast<double>(circles_.size() - 1) : 0;
    for (std::size_t i = 0; i < circles_.size(); ++i) {
        const double cx = left + side / 2 + step * static_cast<double>(i);
        const double cy = top + side / 2;
        circles_[i]->setGeometry(qRound(cx - room / 2), qRound(cy - room / 2), qRound(room), qRound(room));
    }
}

} // namespace fleet
