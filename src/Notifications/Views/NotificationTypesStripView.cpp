/*
 * Shows a horizontal, scrolling strip of chips, built on a Qt list view with its own model and
 * painter. The strip owns the entries; the model and the delegate are its children and read them
 * through a reference, so new entries mean replacing the vector and resetting the model. A click
 * or key press reports an index through the callback and leaves the entries alone: a chip looks
 * chosen once the caller sets entries that say so.
 */
#include "NotificationTypesStripView.hpp"

#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include <cmath>

namespace fleet {

// Reads the strip's own vector and keeps no copy, so there is no second list to hold in step.
class NotificationTypesModel final : public QAbstractListModel {
public:
    explicit NotificationTypesModel(NotificationTypesStripView& strip) : QAbstractListModel(&strip), strip_(strip) {}

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(strip_.types_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const auto& type = strip_.types_[static_cast<std::size_t>(index.row())];
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return QString::fromStdString(type.name);
        // Chosen wins over unread: an entry with both marks is read out as chosen.
        if (role == Qt::AccessibleDescriptionRole)
            return QString::fromLatin1(type.isSelected ? "chosen" : (type.hasUnread ? "unread" : ""));
        return {};
    }
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    NotificationTypesStripView& strip_;
};

class NotificationChipDelegate final : public QStyledItemDelegate {
public:
    explicit NotificationChipDelegate(NotificationTypesStripView& strip) : QStyledItemDelegate(&strip), strip_(strip) {}

    // Each item is its chip and the gap after it; the first one also the strip's left inset, so
    // that the chips scroll to the very edge.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const int inset = index.row() == 0 ? NotificationTypesStripView::spacing : 0;
        // A chip of 84 gives the first item 8 + 84 + 8 = 100 and a later one 92. paint() and
        // chipFrame() take the same inset and gap off again, so the three must change together.
        return {inset + strip_.chipWidth(index.data().toString()) + NotificationTypesStripView::spacing,
                NotificationTypesStripView::chipHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.row() >= static_cast<int>(strip_.types_.size()))
            return;
        const auto& type = strip_.types_[static_cast<std::size_t>(index.row())];
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Locked while the list is edited: the chips dimmed to half.
        if (!strip_.isEnabled())
            painter->setOpacity(0.5);
        const int inset = index.row() == 0 ? NotificationTypesStripView::spacing : 0;
        // A row of one line gives its items the whole height: the chip is the top of it.
        QRectF chip = QRectF(option.rect).adjusted(inset + 0.5, 0.5, -NotificationTypesStripView::spacing - 0.5, 0);
        // One less than the chip's height, since the outline is moved half a pixel in so that a
        // 1-pixel pen falls on whole pixels.
        chip.setHeight(NotificationTypesStripView::chipHeight - 1);
        const QColor base = baseColor(option.palette);
        QPainterPath shape;
        shape.addRoundedRect(chip, 16, 16);
        if (type.isSelected) {
            painter->fillPath(shape, base);
        } else {
            painter->setPen(QPen(namedQColor("light_gray_4"), 1));
            painter->drawPath(shape);
        }
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(type.isSelected ? QColor(Qt::white) : base, 1, Qt::DotLine));
            painter->drawRoundedRect(chip.adjusted(3, 3, -3, -3), 13, 13);
        }
        const QString title = index.data().toString();
        painter->setFont(systemFont(14));
        painter->setPen(type.isSelected ? QColor(Qt::white) : namedQColor("dark_gray_2"));
        // The title is shortened only when the chip is capped.
        const QRectF text = chip.adjusted(8, 0, -8, 0);
        painter->drawText(
            text, Qt::AlignCenter,
            QFontMetrics(systemFont(14)).elidedText(title, Qt::ElideRight, static_cast<int>(text.width())));
        if (type.hasUnread) {
            // The dot sits on the chip's top right, ringed in white.
            const QRectF dot(chip.right() - 11, chip.top() - 1, 10, 10);
            painter->setPen(QPen(Qt::white, 2));
            painter->setBrush(base);
            painter->drawEllipse(dot);
        }
        painter->restore();
    }

private:
    NotificationTypesStripView& strip_;
};

NotificationTypesStripView::NotificationTypesStripView(QWidget* parent)
    : QListView(parent), model_(new NotificationTypesModel(*this))
{
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    // The chips' cap follows the strip's width.
    setResizeMode(QListView::Adjust);
    setSpacing(0);
    // 18 above and 32 for the chips leave 16 of the strip's 66 below them.
    setViewportMargins(0, topInset, 0, 0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    // The chosen look comes from the entries, so Qt's selection stays off; the current index
    // serves the keyboard.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFixedHeight(stripHeight);
    setModel(model_);
    setItemDelegate(new NotificationChipDelegate(*this));
    auto palette = this->palette();
    palette.setColor(QPalette::Base, namedQColor("light_gray_1"));
    palette.setColor(QPalette::Window, namedQColor("light_gray_1"));
    setPalette(palette);
    setAutoFillBackground(true);
    titleWidth = [](const QString& title) { return QFontMetricsF(systemFont(14)).horizontalAdvance(title); };
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) { pick(index.row()); });
}

NotificationTypesStripView::~NotificationTypesStripView() = default;

// The title plus 24, rounded up, within 0.8 of the strip. In a strip 300 wide the cap is 240: a
// title of 100 gives 124, one of 250 gives 240 and is elided when painted. Without a measuring
// function the title counts as 0.
int NotificationTypesStripView::chipWidth(const QString& title) const
{
    const qreal measured = titleWidth ? titleWidth(title) : 0;
    // Capped by the strip's own width, not the screen's: a window half a screen wide still
    // shows the chip whole.
    const qreal limit = 0.8 * std::max(width(), 1);
    return static_cast<int>(std::ceil(std::min(measured + 24, limit)));
}

// The item's rectangle without its inset and gap, moved from viewport to strip coordinates, so it
// follows the scroll position and includes the top margin. An index out of range gives an empty
// rectangle.
QRect NotificationTypesStripView::chipFrame(int index) const
{
    const auto item = model_->index(index);
    if (!item.isValid())
        return {};
    const QRect rect = visualRect(item);
    const int inset = index == 0 ? spacing : 0;
    return QRect(viewport()->mapTo(this, rect.topLeft()) + QPoint(inset, 0),
                 QSize(rect.width() - inset - spacing, chipHeight));
}

int NotificationTypesStripView::contentWidth() const
{
    // The scroll bar counts pixels here, so its maximum is the part that does not fit: 300 visible
    // and a maximum of 120 make 420.
    return viewport()->width() + horizontalScrollBar()->maximum();
}

void NotificationTypesStripView::setTypes(const std::vector<NotificationTypeInfo>& types)
{
    types_ = types;
    // Read before the reset, which clears the current index.
    const int current = currentIndex().row();
    model_->reset();
    int selected = -1;
    for (std::size_t i = 0; i < types_.size() && selected < 0; ++i)
        if (types_[i].isSelected)
            selected = static_cast<int>(i);
    // The first chosen entry becomes current; with none chosen the old position is kept within the
    // new list. With current 5 and 3 entries left that is 2. An empty list, or no earlier current
    // chip, gives -1 and nothing is set.
    const int keep = selected >= 0 ? selected : std::min(current, static_cast<int>(types_.size()) - 1);
    if (keep >= 0) {
        setCurrentIndex(model_->index(keep));
        if (selected >= 0)
            scrollTo(model_->index(selected), QAbstractItemView::PositionAtCenter);
    }
}

void NotificationTypesStripView::pick(int row)
{
    // The row is -1 when Return or Space comes with no current chip.
    if (row >= 0 && row < static_cast<int>(types_.size()) && didSelectType)
        didSelectType(row);
}

void NotificationTypesStripView::keyPressEvent(QKeyEvent* event)
{
    const int count = static_cast<int>(types_.size());
    const int current = std::max(currentIndex().row(), 0);
    if ((event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) && count > 0) {
        // Stops at both ends. No current chip counts as chip 0, so Right then goes to 1. Moving
        // does not pick.
        const int next = std::clamp(current + (event->key() == Qt::Key_Right ? 1 : -1), 0, count - 1);
        setCurrentIndex(model_->index(next));
        scrollTo(model_->index(next));
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        pick(currentIndex().row());
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        // Left unaccepted, so that the widget around can use these keys.
        event->ignore();
        return;
    }
    QListView::keyPressEvent(event);
}

void NotificationTypesStripView::wheelEvent(QWheelEvent* event)
{
    // A vertical wheel moves along the chips too.
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    // A usual wheel notch is 120, so turning it up moves the strip 60 pixels towards the start.
    // The scroll bar clamps the value at both ends.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta / 2);
    event->accept();
}

} // namespace fleet
