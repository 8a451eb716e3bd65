/*
 * Paints a unit's icon, name and one line of state by hand, without child widgets. `update`
 * compares the unit with the one it keeps, prepares the state text and asks for a repaint;
 * `paintEvent` only reads what was prepared. The text is therefore made once per change, not once
 * per paint.
 */
#include "Units/Views/UnitRowCard.hpp"

#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace fleet {

PlaceholderUnitCard::PlaceholderUnitCard(const Localization& texts, QWidget* parent) : QWidget(parent), texts_(texts)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

UnitRowCardFactory PlaceholderUnitCard::factory(const Localization& texts)
{
    // The reference is kept inside the returned function, so `texts` must outlive the factory as
    // well as the cards it makes.
    return [&texts](QWidget* parent) -> std::unique_ptr<UnitRowCard> {
        return std::make_unique<PlaceholderUnitCard>(texts, parent);
    };
}

void PlaceholderUnitCard::update(const Unit& unit)
{
    // Units compare by id; the card compares what it draws.
    if (hasUnit_ && unit.id == unit_.id && unit.name == unit_.name && unit.position == unit_.position &&
        unit.lastAddress == unit_.lastAddress && unit.hasData() == unit_.hasData())
        return;
    // Another unit: nothing of the last one stays, its icon least of all.
    if (!hasUnit_ || unit.id != unit_.id)
        icon_ = QImage();
    // Until the first unit is stored, `hasUnit_` keeps the comparison above from matching the
    // default unit, so the first bind always draws.
    unit_ = unit;
    hasUnit_ = true;
    if (!unit.hasData()) {
        stateText_ = QString::fromStdString(texts_.text("NO_DATA"));
    } else if (unit.position) {
        // Coordinates have five decimals: latitude 52.1, longitude 21 and speed 60 give "52.10000,
        // 21.00000 · 60" and then the unit text. A position wins over the last address.
        stateText_ = QStringLiteral("%1, %2 · %3 %4")
                         .arg(unit.position->latitude, 0, 'f', 5)
                         .arg(unit.position->longitude, 0, 'f', 5)
                         .arg(unit.position->speed)
                         .arg(QString::fromStdString(texts_.text("KMH")));
    } else {
        // With data but neither position nor address, the line stays empty.
        stateText_ = QString::fromStdString(unit.lastAddress.value_or(std::string()));
    }
    ++redraws_;
    // Needs the class name, because this class's own `update` hides the one from QWidget.
    QWidget::update();
}

void PlaceholderUnitCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal ring = 45;
    const QRectF ringRect(16, 12, ring, ring);
    painter.setPen(QPen(namedQColor("light_gray_2"), 1));
    painter.setBrush(namedQColor("light_gray_1"));
    painter.drawEllipse(ringRect);
    if (icon_.isNull()) {
        // The placeholder: a small car body.
        painter.setPen(Qt::NoPen);
        painter.setBrush(namedQColor("dark_gray_1"));
        painter.drawRoundedRect(QRectF(ringRect.center().x() - 10, ringRect.center().y() - 5, 20, 10), 3, 3);
    } else {
        painter.drawImage(QRectF(ringRect.center().x() - 12, ringRect.center().y() - 12, 24, 24), icon_);
    }
    // The ring ends at 16 + 45 = 61, so the text starts at 77. In a card 320 wide it gets 227,
    // which leaves 16 on the right; a very narrow card gets 0, not a negative width.
    const qreal left = ringRect.right() + 16;
    const qreal width = std::max<qreal>(0, this->width() - left - 16);
    painter.setPen(namedQColor("dark_gray_5"));
    painter.setFont(systemFont(15, QFont::DemiBold));
    const QFontMetrics nameMetrics(painter.font());
    painter.drawText(
        QRectF(left, 14, width, 20), Qt::AlignLeft | Qt::AlignVCenter,
        nameMetrics.elidedText(QString::fromStdString(unit_.name), Qt::ElideRight, static_cast<int>(width)));
    painter.setPen(namedQColor("dark_gray_2"));
    painter.setFont(systemFont(13));
    const QFontMetrics stateMetrics(painter.font());
    painter.drawText(QRectF(left, 38, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     stateMetrics.elidedText(stateText_, Qt::ElideRight, static_cast<int>(width)));
}

} // namespace fleet
