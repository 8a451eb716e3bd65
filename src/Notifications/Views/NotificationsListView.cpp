/*
 * Draws the list of notifications and turns mouse, keyboard and timer events into callbacks for
 * the screen around it. The view holds the current list through a shared pointer; the model holds
 * bare pointers into that list, and the delegate paints rows through the view, which supplies
 * layout, time text and icon. updateRows() keeps the old list alive while the model walks from it
 * to the new one. In edit mode the selection model holds the ticks, and a change in them ends in
 * selectionDidChange(); outside it a click chooses a row instead.
 */
#include "NotificationsListView.hpp"

#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/IconFontCode.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QAbstractListModel>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <algorithm>
#include <optional>

namespace fleet {

namespace {

constexpr int rowRingLeft = 12;
constexpr int rowRingTop = 12;
constexpr int rowRingSide = 36;
constexpr int rowIconSide = 20;
// 12 + 36 + 8 = 56, the left edge of the name, badge, message and separator.
constexpr int rowTextLeft = rowRingLeft + rowRingSide + 8;
constexpr int rowTextRight = 16;
constexpr int badgeTop = 36;
constexpr int badgeHeight = 18;
constexpr int messageLineHeight = 17;
constexpr int checkSide = 22;

QFont unitNameFont()
{
    return systemFont(15, QFont::DemiBold);
}

QFont rowMessageFont()
{
    return systemFont(13);
}

QFont rowSmallFont()
{
    return systemFont(12);
}

// Key of the icon cache. A uri "a" with ugi 7 gives "a#7" and an image with neither gives "#"; the
// separator keeps the two parts apart.
std::string iconKey(const ItemImage& image)
{
    return image.uri.value_or("") + "#" + (image.ugi ? std::to_string(*image.ugi) : std::string());
}

// Draws at most `maxLines` lines of the text broken at the width, `messageLineHeight` apart;
// the last one shown ends in an ellipsis when text is left over.
void drawLines(QPainter& painter, const QString& wholeText, const QRect& box, int maxLines)
{
    const QFont font = rowMessageFont();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Only the start of a long text is laid out: as much as the lines take, more when they do
    // not fill up with it.
    qsizetype taken = std::min<qsizetype>(wholeText.size(), qsizetype{maxLines + 1} * 256);
    QString text;
    std::optional<QTextLayout> layout;
    // For 2 lines the first try takes up to 768 characters, the next 3072 and so on. The loop ends
    // once there is a line more than fits or the whole text is laid out.
    while (true) {
        text = wholeText.left(taken);
        layout.emplace(text, font);
        layout->setTextOption(option);
        layout->beginLayout();
        // Goes past maxLines, because a further line is what tells that text is left over.
        for (QTextLine line = layout->createLine(); line.isValid() && layout->lineCount() <= maxLines + 1;
             line = layout->createLine())
            line.setLineWidth(box.width());
        layout->endLayout();
        if (layout->lineCount() > maxLines || taken >= wholeText.size())
            break;
        taken = std::min(wholeText.size(), taken * 4);
    }
    const int shown = std::min(layout->lineCount(), maxLines);
    const bool more = layout->lineCount() > maxLines;
    painter.setFont(font);
    for (int i = 0; i < shown; ++i) {
        QTextLine line = layout->lineAt(i);
        const double top = box.top() + i * messageLineHeight;
        if (i + 1 == shown && more) {
            // The rest starts at this line and is not cut at its break, so the ellipsis falls at
            // the box's edge. simplified() turns line breaks into spaces, which keeps it on one
            // line.
            const QString rest = text.mid(line.textStart()).simplified();
            painter.drawText(QPointF(box.left(), top + line.ascent()),
                             QFontMetrics(font).elidedText(rest, Qt::ElideRight, box.width()));
        } else {
            line.draw(&painter, QPointF(box.left(), top - line.y()));
        }
    }
}

} // namespace

// The rows as the view shows them. While a change is applied, row by row, `rows_` points into
// the old and the new list at once, so that every step reads a consistent table.
class NotificationsListModel final : public QAbstractListModel {
public:
    explicit NotificationsListModel(NotificationsListView& list) : QAbstractListModel(&list), list_(list) {}

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return list_.accessibleText(index.row());
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    // Null for a row outside the table, so that callers can pass -1. The pointer is good as long
    // as the list it points into is kept.
    const NotificationInfo* row(int row) const
    {
        return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)] : nullptr;
    }

    // Brings the table from the old list to the new one. Deletions are positions in the old list
    // and insertions positions in the new one, both ascending and without repeats. Moving row by
    // row instead of resetting preserves the ticks and the current row. The caller must keep both
    // lists alive during the call.
    void apply(const NotificationRows& old, const NotificationRows& next, const std::vector<int>& deletions,
               const std::vector<int>& insertions)
    {
        const bool sameRows = deletions.empty() && insertions.empty();
        // An empty table goes on to the reset, as dataChanged needs a valid first and last index.
        if (sameRows && old && !old->empty() && old->size() == next->size()) {
            // The same messages in the same order (read marks or a unit's name changed).
            point(*next);
            emit dataChanged(index(0), index(rowCount() - 1));
            return;
        }
        if (sameRows) {
            beginResetModel();
            point(*next);
            endResetModel();
            return;
        }
        // Removals from the bottom up, so that the positions of the rest hold; contiguous
        // rows go in one step.
        for (std::size_t k = deletions.size(); k > 0;) {
            // With deletions 1, 2, 5 the first pass removes row 5 and the second rows 1 to 2.
            std::size_t first = k - 1;
            while (first > 0 && deletions[first - 1] == deletions[first] - 1)
                --first;
            const int from = deletions[first];
            const int to = deletions[k - 1];
            if (from >= 0 && to < rowCount()) {
                beginRemoveRows({}, from, to);
                rows_.erase(rows_.begin() + from, rows_.begin() + to + 1);
                endRemoveRows();
            }
            k = first;
        }
        // Insertions go from the top down, because their positions count the new rows above them.
        // With 0, 1, 4 rows 0 to 1 go in first, and after that 4 is a final place.
        for (std::size_t k = 0; k < insertions.size();) {
            std::size_t last = k;
            while (last + 1 < insertions.size() && insertions[last + 1] == insertions[last] + 1)
                ++last;
            const int from = insertions[k];
            const int to = insertions[last];
            if (from >= 0 && from <= rowCount() && to < static_cast<int>(next->size())) {
                beginInsertRows({}, from, to);
                std::vector<const NotificationInfo*> added;
                for (int i = from; i <= to; ++i)
                    added.push_back(&(*next)[static_cast<std::size_t>(i)]);
                rows_.insert(rows_.begin() + from, added.begin(), added.end());
                endInsertRows();
            }
            k = last + 1;
        }
        // The old size less the deletions plus the insertions must give the new size, such as 5 -
        // 2 + 3 = 6.
        if (rows_.size() != next->size()) {
            // Changes that do not lead from the old rows to the new ones: the table anew.
            beginResetModel();
            point(*next);
            endResetModel();
            return;
        }
        // The rows that stayed may have changed in place.
        point(*next);
        if (rowCount() > 0)
            emit dataChanged(index(0), index(rowCount() - 1));
    }

private:
    // Takes the addresses of the elements, so the vector must not change or go away while the
    // table uses it.
    void point(const std::vector<NotificationInfo>& rows)
    {
        rows_.clear();
        rows_.reserve(rows.size());
        for (const auto& row : rows)
            rows_.push_back(&row);
    }

    NotificationsListView& list_;
    std::vector<const NotificationInfo*> rows_;
};

class NotificationRowDelegate final : public QStyledItemDelegate {
public:
    explicit NotificationRowDelegate(NotificationsListView& list) : QStyledItemDelegate(&list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {std::max(option.rect.width(), list_.viewport()->width()), NotificationsListView::rowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto* row = list_.rowAt(index.row());
        if (!row)
            return;
        const auto layout = list_.rowLayout(index.row());
        const QRect r = option.rect;
        const QColor base = baseColor(option.palette);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillRect(r, option.palette.color(QPalette::Base));
        if (layout.editState == NotificationsListView::EditState::editSelected)
            painter->fillRect(r, withAlpha(base, 0.08));

        // The half pixel puts the 1-pixel pen on whole pixels; a diameter of 35 plus the pen fills
        // the 36-point ring.
        const QRectF ring(r.left() + rowRingLeft + 0.5, r.top() + rowRingTop + 0.5, rowRingSide - 1, rowRingSide - 1);
        painter->setPen(QPen(namedQColor("light_gray_2"), 1));
        painter->setBrush(namedQColor("light_gray_1"));
        painter->drawEllipse(ring);
        const QImage icon = list_.icon(*row);
        if (!icon.isNull()) {
            const QRectF target(ring.center().x() - rowIconSide / 2.0, ring.center().y() - rowIconSide / 2.0,
                                rowIconSide, rowIconSide);
            // Keeps the proportions: an icon of 40 by 20 is drawn 20 by 10, centred in the ring.
            const QSizeF fitted = QSizeF(icon.size()).scaled(target.size(), Qt::KeepAspectRatio);
            painter->drawImage(QRectF(target.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted),
                               icon);
        }

        const int right = r.right() + 1 - layout.timeTrailing;
        const QString time = QString::fromStdString(list_.formattedTime ? list_.formattedTime(row->notification) : "");
        painter->setFont(rowSmallFont());
        const int timeWidth = QFontMetrics(rowSmallFont()).horizontalAdvance(time);
        painter->setPen(namedQColor("dark_gray_2"));
        painter->drawText(QRect(right - timeWidth, r.top() + 12, timeWidth, 20), Qt::AlignRight | Qt::AlignVCenter,
                          time);

        const int left = r.left() + rowTextLeft;
        const QFont nameFont = unitNameFont();
        painter->setFont(nameFont);
        painter->setPen(namedQColor("dark_gray_5"));
        // The name gets what the time leaves. In a row 360 wide in edit mode, right is 360 - 54 =
        // 306; a time of 40 leaves 306 - 40 - 8 - 56 = 202. A narrow row gives 0, not a negative
        // width.
        const int nameWidth = std::max(0, right - timeWidth - 8 - left);
        painter->drawText(QRect(left, r.top() + 10, nameWidth, 24), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(nameFont).elidedText(QString::fromStdString(row->unitName.value_or("")),
                                                            Qt::ElideRight, nameWidth));

        const int textWidth = std::max(20, r.right() + 1 - layout.timeTrailing - left);
        if (layout.showsBadge) {
            const QFontMetrics metrics(rowSmallFont());
            const QString name =
                metrics.elidedText(QString::fromStdString(row->name), Qt::ElideRight, std::max(0, textWidth - 12));
            const QRectF badge(left, r.top() + badgeTop, metrics.horizontalAdvance(name) + 12, badgeHeight);
            QPainterPath path;
            path.addRoundedRect(badge, 4, 4);
            painter->fillPath(path, namedQColor("light_gray_1"));
            painter->setPen(namedQColor("dark_gray_2"));
            painter->setFont(rowSmallFont());
            painter->drawText(badge, Qt::AlignCenter, name);
        }
        painter->setPen(namedQColor("dark_gray_2"));
        drawLines(*painter, QString::fromStdString(row->text),
                  QRect(left, r.top() + layout.messageTop, textWidth, layout.messageLines * messageLineHeight),
                  layout.messageLines);

        if (layout.editState != NotificationsListView::EditState::common) {
            const QRectF box(r.right() + 1 - rowTextRight - checkSide + 0.5,
                             r.top() + (r.height() - checkSide) / 2 + 0.5, checkSide - 1, checkSide - 1);
            if (layout.editState == NotificationsListView::EditState::editSelected) {
                painter->setPen(QPen(base, 1));
                painter->setBrush(base);
                painter->drawEllipse(box);
                // The image is made at the first ticked row and kept for later paints; paint() is
                // const, hence the mutable member.
                if (check_.isNull())
                    check_ = IconFontLoader().image(IconFontCode::check, Qt::white, std::nullopt, std::nullopt, 12);
                const QImage& check = check_;
                // The image's size is in device pixels: 24 wide at a ratio of 2 is 12 points, so
                // it starts 6 left of the centre.
                painter->drawImage(QPointF(box.center().x() - check.width() / (2 * check.devicePixelRatio()),
                                           box.center().y() - check.height() / (2 * check.devicePixelRatio())),
                                   check);
            } else {
                painter->setPen(QPen(namedQColor("dark_gray_1"), 1));
                painter->setBrush(Qt::NoBrush);
                painter->drawEllipse(box);
            }
        }

        painter->setPen(QPen(namedQColor("light_gray_3"), 1));
        painter->drawLine(QPointF(left, r.bottom() + 0.5), QPointF(r.right() + 1, r.bottom() + 0.5));
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(base, 1, Qt::DotLine));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(QRectF(r).adjusted(1.5, 1.5, -1.5, -1.5));
        }
        painter->restore();
    }

private:
    NotificationsListView& list_;
    mutable QImage check_;
};

NotificationsListView::NotificationsListView(const Localization& texts, QWidget* parent)
    : QListView(parent), texts_(texts), model_(new NotificationsListModel(*this)),
      list_(std::make_shared<const std::vector<NotificationInfo>>())
{
    setAccessibleName(QString::fromStdString(texts_.text("NOTIFICATIONS")));
    setModel(model_);
    setItemDelegate(new NotificationRowDelegate(*this));
    // The delegate gives one fixed height, so Qt may measure a single row and use it for the rest.
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(false);
    // Must follow setModel(), which gives the view a new selection model.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionDidChange(); });
    hold_.setSingleShot(true);
    hold_.setInterval(longPressMs);
    connect(&hold_, &QTimer::timeout, this, [this] {
        // Set before the request, so that the release that ends the hold is not taken for a click.
        heldMenuShown_ = true;
        askForMenu(heldRow_);
    });
}

NotificationsListView::~NotificationsListView() = default;

const NotificationInfo* NotificationsListView::rowAt(int row) const
{
    return model_->row(row);
}

void NotificationsListView::updateRows(NotificationRows list, const std::vector<int>& deletions,
                                       const std::vector<int>& insertions)
{
    // Null counts as an empty list, since the model dereferences what it gets.
    if (!list)
        list = std::make_shared<const std::vector<NotificationInfo>>();
    // The model still points into the old list, so it is held here until apply() has moved the
    // pointers to the new one.
    auto old = std::exchange(list_, std::move(list));
    model_->apply(old, list_, deletions, insertions);
    // New or removed rows can change whether all are ticked without a change of the ticks: 3 of 3
    // becomes 3 of 4.
    if (editing_)
        selectionDidChange();
    finishSoon();
}

// The timer is tied to the view, so it does not fire after the view is gone.
void NotificationsListView::finishSoon()
{
    // The presenter hears of the end on a later turn, as a table's animation would end.
    QTimer::singleShot(0, this, [this] {
        if (updateDidFinish)
            updateDidFinish();
    });
}

void NotificationsListView::setShouldDisplayNotificationName(bool shows)
{
    if (showsName_ == shows)
        return;
    showsName_ = shows;
    // A repaint is enough: the badge changes what is inside a row, not its height.
    viewport()->update();
}

// Enters or leaves edit mode with no ticks. editing_ changes first, because clearing the selection
// can call selectionDidChange(), which reads it.
void NotificationsListView::setEditState(bool editing)
{
    editing_ = editing;
    // A press begun in the other mode must not open the menu.
    hold_.stop();
    if (editing) {
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        selectionModel()->clearSelection();
    } else {
        selectionModel()->clearSelection();
        setSelectionMode(QAbstractItemView::NoSelection);
    }
    allSelected_ = false;
    // Reported in either case, since clearing an empty selection sends no signal.
    if (allSelectedChanged)
        allSelectedChanged(false);
    viewport()->update();
}

// The ticked rows, ascending; none outside edit mode. The selection model promises no order, hence
// the sort.
std::vector<int> NotificationsListView::selectedRows() const
{
    std::vector<int> rows;
    if (!editing_)
        return rows;
    for (const auto& index : selectionModel()->selectedRows())
        if (index.row() < model_->rowCount())
            rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<NotificationInfo> NotificationsListView::selectedItems() const
{
    std::vector<NotificationInfo> items;
    for (int row : selectedRows())
        if (const auto* info = rowAt(row))
            items.push_back(*info);
    return items;
}

// Ignored outside edit mode. With an empty table, asking for all clears the selection and reports
// false.
void NotificationsListView::setAllSelected(bool select)
{
    if (!editing_)
        return;
    if (select && model_->rowCount() > 0)
        selectionModel()->select(QItemSelection(model_->index(0), model_->index(model_->rowCount() - 1)),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        selectionModel()->clearSelection();
    selectionDidChange();
}

// Runs from the selection signal and also directly, after changes that may send none. All is true
// when the tick count equals the row count, and an empty table does not count as all selected.
void NotificationsListView::selectionDidChange()
{
    const int rows = model_->rowCount();
    const bool all = editing_ && rows > 0 && static_cast<int>(selectionModel()->selectedRows().size()) == rows;
    allSelected_ = all;
    if (allSelectedChanged)
        allSelectedChanged(all);
    viewport()->update();
}

NotificationsListView::RowLayout NotificationsListView::rowLayout(int row) const
{
    RowLayout layout;
    layout.showsBadge = showsName_;
    // With the badge, which ends at 36 + 18 = 54, the message starts at 57 and two lines end at 57
    // + 34 = 91; without it three lines run from 38 to 89.
    layout.messageTop = showsName_ ? 57 : 38;
    layout.messageLines = showsName_ ? 2 : 3;
    if (editing_) {
        // 16 to the edge, 22 for the tick circle and 16 between it and the text.
        layout.timeTrailing = 54;
        layout.editState = selectionModel()->isRowSelected(row, {}) ? EditState::editSelected : EditState::edit;
    }
    return layout;
}

QString NotificationsListView::accessibleText(int row) const
{
    const auto* info = rowAt(row);
    if (!info)
        return {};
    QStringList parts;
    parts << QString::fromStdString(info->unitName.value_or(""));
    parts << QString::fromStdString(formattedTime ? formattedTime(info->notification) : "");
    if (showsName_)
        parts << QString::fromStdString(info->name);
    parts << QString::fromStdString(info->text);
    // Drops empty parts, so that a missing time leaves no stray comma: "Van", "" and "Low fuel"
    // give "Van, Low fuel".
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

void NotificationsListView::refreshTexts()
{
    viewport()->update();
}

// Returns the icon if it is there; otherwise starts loading it and returns a null image, for which
// the delegate leaves the ring empty. The arrival triggers a repaint, which finds it. The caches
// change although the method is const, as painting calls it.
QImage NotificationsListView::icon(const NotificationInfo& row) const
{
    if (!row.image)
        return {};
    const auto key = iconKey(*row.image);
    if (const auto found = icons_.find(key); found != icons_.end())
        return found->second;
    if (loading_.count(key) || !iconUrl || !iconLoader)
        return {};
    const auto url = iconUrl(*row.image);
    if (!url)
        return {};
    // Marked before the call, because a loader that answers at once erases the mark inside it.
    // While it stands, repaints do not start a second load.
    loading_[key] = true;
    iconLoader(*url, [view = QPointer<const NotificationsListView>(this), key](QImage image) {
        // The answer may come after the view is gone.
        if (!view)
            return;
        view->loading_.erase(key);
        // A null image is stored as well, so this key is not asked for again.
        view->icons_[key] = std::move(image);
        view->viewport()->update();
    });
    return {};
}

void NotificationsListView::askForMenu(int row)
{
    const auto* info = rowAt(row);
    if (!info || !menuRequested)
        return;
    // The row asked about becomes current, so that the keyboard goes on from it.
    setCurrentIndex(model_->index(row));
    menuRequested(*info);
}

// Tells Qt how an event changes the ticks. Outside edit mode nothing does. In it a plain press
// toggles a row, while Ctrl and Shift with the mouse, and Shift alone with the arrows, fall
// through to the base class and its range selection.
QItemSelectionModel::SelectionFlags NotificationsListView::selectionCommand(const QModelIndex& index,
                                                                            const QEvent* event) const
{
    if (!editing_)
        return QItemSelectionModel::NoUpdate;
    if (event) {
        const auto modifiers = event->type() == QEvent::KeyPress
                                   ? static_cast<const QKeyEvent*>(event)->modifiers()
                                   : (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
                                              event->type() == QEvent::MouseButtonRelease
                                          ? static_cast<const QMouseEvent*>(event)->modifiers()
                                          : Qt::NoModifier);
        const bool plain = !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier));
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // A click ticks the row's box as a tap on it does; Ctrl and Shift keep their meaning.
            if (plain)
                return QItemSelectionModel::Toggle | QItemSelectionModel::Rows;
            break;
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            // The press has done the toggling; a drag or the release must not change it again.
            if (plain)
                return QItemSelectionModel::NoUpdate;
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<const QKeyEvent*>(event)->key();
            if (key == Qt::Key_Space && plain)
                return QItemSelectionModel::Toggle | QItemSelectionModel::Rows;
            // The arrows move the current row without touching the ticks.
            if (plain || (modifiers & Qt::ControlModifier))
                return QItemSelectionModel::NoUpdate;
            break;
        }
        default:
            break;
        }
    }
    return QListView::selectionCommand(index, event);
}

// Return, Enter and Space choose the current row outside edit mode; in it they go on to the base
// class, where Space comes back to selectionCommand() as a toggle. Copy acts on the current row in
// both modes, whatever is ticked.
void NotificationsListView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    const auto* row = current.isValid() ? rowAt(current.row()) : nullptr;
    if (event->matches(QKeySequence::Copy)) {
        if (row && rowCopied)
            rowCopied(*row);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        // In edit mode Delete means the ticked rows and does nothing without ticks; otherwise it
        // means the current row.
        if (editing_) {
            if (deleteSelectedRequested && !selectedRows().empty())
                deleteSelectedRequested();
        } else if (row && rowDeleted) {
            // Copied, because the handler may replace the list that row points into.
            const auto deleted = *row;
            rowDeleted(deleted);
        }
        event->accept();
        return;
    }
    if (!editing_ &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        if (row && rowChosen) {
            const auto chosen = *row;
            rowChosen(chosen);
        }
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        event->ignore(); // the screen around decides
        return;
    }
    QListView::keyPressEvent(event);
}

// Starts the hold that may become the menu. heldRow_ stays -1 for other buttons and for a press
// beside the rows, which keeps the release from choosing.
void NotificationsListView::mousePressEvent(QMouseEvent* event)
{
    heldMenuShown_ = false;
    heldRow_ = -1;
    if (event->button() == Qt::LeftButton) {
        const auto index = indexAt(event->position().toPoint());
        if (index.isValid()) {
            heldRow_ = index.row();
            pressedAt_ = event->position().toPoint();
            hold_.start();
        }
    }
    QListView::mousePressEvent(event);
}

void NotificationsListView::mouseMoveEvent(QMouseEvent* event)
{
    // Across plus down: 5 and 3 make 8 and end the hold. The release then finds the timer stopped,
    // so a drag does not choose a row either.
    if (hold_.isActive() && (event->position().toPoint() - pressedAt_).manhattanLength() >= 8)
        hold_.stop();
    QListView::mouseMoveEvent(event);
}

void NotificationsListView::mouseReleaseEvent(QMouseEvent* event)
{
    // Both are read before the timer is stopped. A running timer means a press that was short and
    // stayed near its place.
    const bool wasHeld = heldMenuShown_;
    const bool wasPressed = hold_.isActive();
    hold_.stop();
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || wasHeld || editing_ || !wasPressed)
        return;
    const auto index = indexAt(event->position().toPoint());
    if (index.isValid() && index.row() == heldRow_)
        if (const auto* row = rowAt(index.row()); row && rowChosen) {
            const auto chosen = *row;
            rowChosen(chosen);
        }
}

void NotificationsListView::contextMenuEvent(QContextMenuEvent* event)
{
    // Otherwise the timer could ask for a second menu.
    hold_.stop();
    int row = -1;
    // The mouse asks for the row under it, the menu key for the current one; with neither, -1 asks
    // for nothing.
    if (event->reason() == QContextMenuEvent::Mouse) {
        row = indexAt(event->pos()).row();
    } else if (currentIndex().isValid()) {
        row = currentIndex().row();
    }
    askForMenu(row);
    event->accept();
}

} // namespace fleet
