#include "TableViewCell.hpp"

#include "Platform/Qt/QtColors.hpp"

#include <QPainter>

namespace fleet {

namespace {
constexpr int topSeparatorTag = 111;
constexpr int bottomSeparatorTag = 222;
constexpr const char* tagProperty = "fleet.tag";
constexpr const char* insetProperty = "fleet.leftInset";
constexpr qreal cellSeparatorThickness = 0.5;

qreal hairline(qreal thickness, const QWidget& widget)
{
    return std::max(thickness, 1.0 / widget.devicePixelRatioF());
}
} // namespace

SeparatorLine::SeparatorLine(const QColor& color, qreal thickness, bool alignBottom, QWidget* parent)
    : QWidget(parent), color_(color), thickness_(thickness), alignBottom_(alignBottom)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SeparatorLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal line = hairline(thickness_, *this);
    painter.fillRect(QRectF(0, alignBottom_ ? height() - line : 0, width(), line), color_);
}

TableViewCell::TableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : View(parent), reuseIdentifier_(reuseIdentifier), contentView_(new QWidget(this))
{
    contentView_->setObjectName(QStringLiteral("contentView"));
}

void TableViewCell::setSelected(bool selected, bool)
{
    selected_ = selected;
}

void TableViewCell::addTopSeparator(qreal leftInset)
{
    addSeparator(topSeparatorTag, true, leftInset);
}

void TableViewCell::addBottomSeparator(qreal leftInset)
{
    addSeparator(bottomSeparatorTag, false, leftInset);
}

void TableViewCell::addSeparator(int tag, bool top, qreal leftInset)
{
    for (auto* line : findChildren<SeparatorLine*>())
        if (line->property(tagProperty).toInt() == tag)
            delete line;
    auto* line = new SeparatorLine(namedQColor("light_gray_3"), cellSeparatorThickness, !top, contentView_);
    line->setProperty(tagProperty, tag);
    line->setProperty(insetProperty, leftInset);
    layoutSeparators();
    line->show();
}

void TableViewCell::setTableSeparator(const QColor& color, qreal leftInset)
{
    tableSeparatorColor_ = color;
    tableSeparatorInset_ = leftInset;
    update();
}

void TableViewCell::layoutSeparators()
{
    for (auto* line : contentView_->findChildren<SeparatorLine*>(QString(), Qt::FindDirectChildrenOnly)) {
        const int inset = qRound(line->property(insetProperty).toDouble());
        const bool top = line->property(tagProperty).toInt() == topSeparatorTag;
        line->setGeometry(inset, top ? 0 : height() - 1, std::max(0, width() - inset), 1);
        line->raise();
    }
}

void TableViewCell::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    contentView_->setGeometry(rect());
    layoutSeparators();
}

void TableViewCell::paintEvent(QPaintEvent* event)
{
    View::paintEvent(event);
    if (tableSeparatorColor_.alpha() == 0)
        return;
    QPainter painter(this);
    const qreal line = hairline(cellSeparatorThickness, *this);
    painter.fillRect(QRectF(tableSeparatorInset_, height() - line, width() - tableSeparatorInset_, line),
                     tableSeparatorColor_);
}

} // namespace fleet
