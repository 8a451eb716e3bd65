/*
 * Shows the day chips as one horizontal Qt list and turns clicks, the wheel and keys into
 * scrolling, focus or a picked day. The manager holds the chips in sections; the model and the
 * painter keep none and fetch a chip by turning Qt's flat row into a section path through the
 * strip. Two Qt states are kept apart: the current index is the keyboard focus, and the selection
 * mirrors the chip the manager marks as selected. Since nothing is cached, reloadData has to run
 * after the manager's chips change, and setManager before anything shows.
 */
#include "HistoryDatesStripView.hpp"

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

namespace fleet {

// Flattens the manager's sections into list rows. It stores no chip, so a row's text is as fresh
// as the manager's answer.
class DatesStripModel final : public QAbstractListModel {
public:
    explicit DatesStripModel(UnitInfoHistoryDatesScrollView& strip) : strip_(strip) {}
    // Null until setManager; the list is then empty instead of failing.
    UnitInfoHistoryDatesDisplayManager* manager = nullptr;

    int rowCount(const QModelIndex& parent = {}) const override
    {
        if (parent.isValid() || !manager)
            return 0;
        // Sections follow one another without header rows: sections of 1 and 7 chips give 8 rows.
        int rows = 0;
        for (int section = 0; section < manager->numberOfSections(); ++section)
            rows += manager->numberOfItems(section);
        return rows;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!manager || !index.isValid())
            return {};
        const auto chip = manager->chip(strip_.indexPath(index.row()));
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
            // A chip without a date is known by its title alone; a dated one joins week day, day
            // and month with spaces.
            if (!chip.date)
                return QString::fromStdString(chip.title);
            return QString::fromStdString(chip.date->weekDay + " " + chip.date->day + " " + chip.date->month);
        }
        return {};
    }
    // A reset makes Qt drop the current index and the selection, so reloadData puts both back
    // afterwards.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    UnitInfoHistoryDatesScrollView& strip_;
};

namespace {

// Paints a chip straight from the manager. The selected look comes from the chip's own flag, not
// from Qt's selection state.
class ChipDelegate final : public QStyledItemDelegate {
public:
    ChipDelegate(UnitInfoHistoryDatesScrollView& strip, QObject* parent) : QStyledItemDelegate(parent), strip_(strip) {}
    UnitInfoHistoryDatesDisplayManager* manager = nullptr;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The same size for each row, which setUniformItemSizes in the strip's constructor relies
        // on.
        return {static_cast<int>(UnitInfoHistoryDatesDisplayManager::chipWidth), 51};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!manager)
            return;
        const auto chip = manager->chip(strip_.indexPath(index.row()));
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Neighbouring items touch, so the inset of 3 on both sides leaves a gap of 6 between two
        // chips.
        const QRectF box = QRectF(option.rect).adjusted(3, 4, -3, -4);
        const QColor base = baseColor(option.palette);
        QPainterPath shape;
        shape.addRoundedRect(box, 16, 16);
        if (chip.selected) {
            painter->fillPath(shape, base);
            painter->setPen(QPen(base, 2));
        } else {
            painter->setPen(QPen(namedQColor("light_gray_4"), 1));
        }
        painter->drawPath(shape);
        // The dotted ring marks the focused chip, which can be another one than the chosen chip.
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(option.palette.highlight().color(), 1, Qt::DotLine));
            painter->drawRoundedRect(box.adjusted(2, 2, -2, -2), 14, 14);
        }
        const QColor white(Qt::white);
        if (!chip.date) {
            painter->setFont(systemFont(13, QFont::Medium));
            painter->setPen(chip.selected ? white : namedQColor("dark_gray_5"));
            painter->drawText(box, Qt::AlignCenter, QString::fromStdString(chip.title));
        } else {
            // Three text bands stacked by each other's bottom edge. With the box's top at 4 they
            // run 6 to 19, 19 to 36 and 36 to 48. This needs QRectF: the bottom of an integer
            // QRect lies one less than top plus height.
            const QRectF top(box.left(), box.top() + 2, box.width(), 13);
            const QRectF middle(box.left(), top.bottom(), box.width(), 17);
            const QRectF bottom(box.left(), middle.bottom(), box.width(), 12);
            painter->setFont(systemFont(10));
            painter->setPen(chip.selected ? white : namedQColor("dark_gray_2"));
            painter->drawText(top, Qt::AlignCenter, QString::fromStdString(chip.date->weekDay));
            painter->setPen(chip.selected ? white : namedQColor("dark_gray_5"));
            painter->setFont(systemFont(15, QFont::Medium));
            painter->drawText(middle, Qt::AlignCenter, QString::fromStdString(chip.date->day));
            painter->setFont(systemFont(10));
            painter->drawText(bottom, Qt::AlignCenter, QString::fromStdString(chip.date->month));
        }
        painter->restore();
    }

private:
    UnitInfoHistoryDatesScrollView& strip_;
};

} // namespace

UnitInfoHistoryDatesScrollView::UnitInfoHistoryDatesScrollView(QWidget* parent)
    : QWidget(parent), collectionView_(new QListView(this)), model_(new DatesStripModel(*this))
{
    // The model is created without a parent; this hands it to Qt's ownership, so the strip deletes
    // it.
    model_->setParent(this);
    setAccessibleName(QStringLiteral("Dates"));
    collectionView_->setAccessibleName(QStringLiteral("Dates"));
    collectionView_->setFlow(QListView::LeftToRight);
    collectionView_->setWrapping(false);
    collectionView_->setUniformItemSizes(true);
    collectionView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    collectionView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    collectionView_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    collectionView_->setFrameShape(QFrame::NoFrame);
    // Keeps clicks and keys from changing the selection by themselves. The selection model still
    // accepts the selection that reloadData sets from code.
    collectionView_->setSelectionMode(QAbstractItemView::NoSelection);
    collectionView_->setModel(model_);
    collectionView_->setItemDelegate(new ChipDelegate(*this, collectionView_));
    // Keys arrive at the list and wheel turns at its viewport, so the filter has to sit on both.
    collectionView_->installEventFilter(this);
    collectionView_->viewport()->installEventFilter(this);
    connect(collectionView_, &QListView::clicked, this, [this](const QModelIndex& index) { pick(index.row()); });
    auto palette = collectionView_->palette();
    // The list takes the window's colour as its background, so no box shows behind the chips.
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    collectionView_->setPalette(palette);
    addShadow(*this, namedQColor("light_gray_3"), {0, 0}, 1, 6);
}

UnitInfoHistoryDatesScrollView::~UnitInfoHistoryDatesScrollView() = default;

// Gives the same pointer to the strip, the model and the delegate, which must agree on it. The
// strip does not own the manager. The cast holds because the constructor installs a ChipDelegate.
void UnitInfoHistoryDatesScrollView::setManager(UnitInfoHistoryDatesDisplayManager* manager)
{
    manager_ = manager;
    model_->manager = manager;
    static_cast<ChipDelegate*>(collectionView_->itemDelegate())->manager = manager;
    reloadData();
}

// Adds up the sections before the chip's own. With sections of 1 and 7 chips, item 2 of section 1
// is row 1 + 2 = 3.
int UnitInfoHistoryDatesScrollView::row(DateIndexPath indexPath) const
{
    if (!manager_)
        return 0;
    int row = 0;
    for (int section = 0; section < indexPath.section; ++section)
        row += manager_->numberOfItems(section);
    return row + indexPath.item;
}

// The inverse of row: it takes off whole sections until the rest fits. With sections of 1 and 7
// chips, row 3 leaves 2 after the first section, so it is item 2 of section 1. Callers pass rows
// that exist; pick checks the range before it asks.
DateIndexPath UnitInfoHistoryDatesScrollView::indexPath(int row) const
{
    if (!manager_)
        return {};
    for (int section = 0; section < manager_->numberOfSections(); ++section) {
        const int items = manager_->numberOfItems(section);
        if (row < items)
            return {row, section};
        row -= items;
    }
    return {row, 0};
}

void UnitInfoHistoryDatesScrollView::reloadData()
{
    // The focus is kept by position, not by day. If the list became shorter than this row, the
    // index made from it is invalid and no chip is current.
    const int current = collectionView_->currentIndex().row();
    model_->reset();
    if (current >= 0)
        collectionView_->selectionModel()->setCurrentIndex(model_->index(current), QItemSelectionModel::NoUpdate);
    // The chosen day is the strip's selection, so a screen reader hears it as selected; the
    // user moves the focus with the arrows and picks with Return, never selecting by the way.
    QItemSelection chosen;
    for (int row = 0; manager_ && row < model_->rowCount(); ++row)
        if (manager_->chip(indexPath(row)).selected)
            chosen.select(model_->index(row), model_->index(row));
    // Replaces the whole selection, so a chip that lost its mark is cleared in the same step.
    collectionView_->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
}

// Jumps without animation, whatever the flag says. The focus moves along, so the arrow keys go on
// from the centred chip; the chosen chip stays as it is.
void UnitInfoHistoryDatesScrollView::scrollToCentre(DateIndexPath indexPath, bool)
{
    const auto index = model_->index(row(indexPath));
    if (!index.isValid())
        return;
    collectionView_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    collectionView_->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

// Reports the chip to the manager and changes nothing in the strip itself; the new look comes with
// the next reloadData.
void UnitInfoHistoryDatesScrollView::pick(int row)
{
    if (manager_ && row >= 0 && row < model_->rowCount())
        manager_->didSelect(indexPath(row));
}

void UnitInfoHistoryDatesScrollView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the list, so it is fitted to the strip by hand.
    collectionView_->setGeometry(rect());
}

// Returning true consumes the event, so the list's own scrolling and key handling don't act on it
// a second time.
bool UnitInfoHistoryDatesScrollView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        // A vertical wheel moves along the chips too.
        auto* wheel = static_cast<QWheelEvent*>(event);
        // The vertical turn wins when both axes move; the horizontal one counts only when the
        // vertical is zero.
        const int delta = wheel->angleDelta().y() != 0 ? wheel->angleDelta().y() : wheel->angleDelta().x();
        auto* bar = collectionView_->horizontalScrollBar();
        // A usual wheel notch of 120 moves the strip 60 pixels, and the scroll bar limits the
        // value to its range. Turning away from the user moves to the left.
        bar->setValue(bar->value() - delta / 2);
        return true;
    }
    if (event->type() == QEvent::KeyPress && watched == collectionView_) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Without a current chip the row is -1 and counts as 0, so Return then picks the first
        // chip.
        const int current = std::max(collectionView_->currentIndex().row(), 0);
        // The chips run from today on the left to older days on the right.
        if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) {
            const int next = std::clamp(current + (key->key() == Qt::Key_Right ? 1 : -1), 0, model_->rowCount() - 1);
            const auto index = model_->index(next);
            collectionView_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            // Scrolls just far enough to show the chip, unlike scrollToCentre.
            collectionView_->scrollTo(index);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space) {
            pick(current);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace fleet
