/*
 * Implements the table's cells and the thin lines drawn in them. A cell paints its selection
 * highlight and the table's own separator on itself, beneath its content view. The separators
 * added through addTopSeparator and addBottomSeparator are instead child widgets of the content
 * view, with their edge and inset kept as dynamic properties, so that later calls can find,
 * replace and move them. A resize stretches the content view and places these lines again; a
 * subclass calls the base resizeEvent and then lays out its own content.
 */
#include "TableViewCell.hpp"

#include "Platform/Qt/QtColors.hpp"

#include <QKeyEvent>
#include <QPainter>

namespace fleet {

namespace {
constexpr int topSeparatorTag = 111;
constexpr int bottomSeparatorTag = 222;
constexpr const char* tagProperty = "fleet.tag";
constexpr const char* insetProperty = "fleet.leftInset";
constexpr qreal cellSeparatorThickness = 0.5;

// With a thickness of 0.5 the result is 1.0 at a pixel ratio of 1, and stays 0.5 at a ratio of 2,
// which is exactly one device pixel.
qreal hairline(qreal thickness, const QWidget& widget)
{
    return std::max(thickness, 1.0 / widget.devicePixelRatioF());
}
} // namespace

SeparatorLine::SeparatorLine(const QColor& color, qreal thickness, bool alignBottom, QWidget* parent)
    : QWidget(parent), color_(color), thickness_(thickness), alignBottom_(alignBottom)
{
    // Mouse events pass through to whatever lies under the line, so it takes no click from the
    // content it crosses.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

SeparatorLine::SeparatorLine(const QColor& color, qreal thickness, Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), color_(color), thickness_(thickness), orientation_(orientation)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // One pixel of room, whatever the thickness; the line is drawn at its own.
    if (orientation == Qt::Vertical)
        setFixedWidth(1);
    else
        setFixedHeight(1);
}

QSize SeparatorLine::sizeHint() const
{
    return orientation_ == Qt::Vertical ? QSize(1, 0) : QSize(0, 1);
}

void SeparatorLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal line = hairline(thickness_, *this);
    if (orientation_ == Qt::Vertical)
        painter.fillRect(QRectF(0, 0, line, height()), color_);
    else
        painter.fillRect(QRectF(0, alignBottom_ ? height() - line : 0, width(), line), color_);
}

TableViewCell::TableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : View(parent), reuseIdentifier_(reuseIdentifier), contentView_(new QWidget(this))
{
    contentView_->setObjectName(QStringLiteral("contentView"));
}

void TableViewCell::setSelected(bool selected, bool)
{
    // The state is kept even when the style draws nothing, so a later setSelectionStyle shows it
    // correctly.
    selected_ = selected;
    if (selectionStyle_ != SelectionStyle::none)
        update();
}

void TableViewCell::setSelectionStyle(SelectionStyle style)
{
    selectionStyle_ = style;
    update();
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
    // findChildren returns a list of its own, so deleting a line does not disturb the loop. A line
    // without the property reads as tag 0 and matches neither edge.
    for (auto* line : findChildren<SeparatorLine*>())
        if (line->property(tagProperty).toInt() == tag)
            delete line;
    auto* line = new SeparatorLine(namedQColor("light_gray_3"), cellSeparatorThickness, !top, contentView_);
    line->setProperty(tagProperty, tag);
    line->setProperty(insetProperty, leftInset);
    layoutSeparators();
    // A child created after its parent became visible stays hidden until it is shown.
    line->show();
}

void TableViewCell::setTableSeparator(const QColor& color, qreal leftInset, qreal rightInset)
{
    tableSeparatorColor_ = color;
    tableSeparatorInset_ = leftInset;
    tableSeparatorRightInset_ = rightInset;
    update();
}

void TableViewCell::layoutSeparators()
{
    for (auto* line : contentView_->findChildren<SeparatorLine*>(QString(), Qt::FindDirectChildrenOnly)) {
        const int inset = qRound(line->property(insetProperty).toDouble());
        const bool top = line->property(tagProperty).toInt() == topSeparatorTag;
        // In a cell 320 wide and 44 high, an inset of 16 puts a bottom line at x 16, y 43, 304
        // wide. The lower bound of 0 covers a cell narrower than its inset.
        line->setGeometry(inset, top ? 0 : height() - 1, std::max(0, width() - inset), 1);
        // Subviews added after the line would otherwise be stacked above it.
        line->raise();
    }
}

void TableViewCell::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        event->accept();
        return;
    default:
        View::keyPressEvent(event);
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
    QPainter painter(this);
    if (selected_ && selectionStyle_ == SelectionStyle::defaultStyle)
        painter.fillRect(rect(), namedQColor("light_gray_2"));
    // A fully transparent colour, which is also the initial one, means no table separator.
    if (tableSeparatorColor_.alpha() == 0)
        return;
    const qreal line = hairline(cellSeparatorThickness, *this);
    painter.fillRect(
        QRectF(tableSeparatorInset_, height() - line, width() - tableSeparatorInset_ - tableSeparatorRightInset_, line),
        tableSeparatorColor_);
}

BasicTableViewCell::BasicTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent), textLabel(new QLabel(contentView()))
{
    // Model text is shown literally; the label's default format would interpret markup in it.
    textLabel->setTextFormat(Qt::PlainText);
}

void BasicTableViewCell::resizeEvent(QResizeEvent* event)
{
    TableViewCell::resizeEvent(event);
    textLabel->setGeometry(16, 0, std::max(0, width() - 32), height());
}

} // namespace fleet
