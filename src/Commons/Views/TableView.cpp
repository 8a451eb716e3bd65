/*
 * Shows a scrolling list of rows with cell widgets just for the rows in view, reusing those that
 * scroll out. rebuildGeometry() asks the data source and delegate for counts and heights and
 * stores them as running y positions in content coordinates. layoutVisible() compares those with
 * the scroll position, recycles cells, asks for new ones and places them, so changed data needs a
 * reload, which does both in that order. A content y becomes a viewport y by adding pullOffset_
 * and subtracting contentOffset(). Mouse events over cells are passed on to the viewport, so taps
 * and pulls are handled in viewportEvent(), while keys move currentRow_, which is kept apart from
 * the selection. RefreshControl drives the table through its pull offset.
 */
#include "TableView.hpp"

#include "Accessibility.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Theme.hpp"
#include "View.hpp"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

namespace fleet {

namespace {
constexpr int pullAnimationMs = 250;
// A pull counts once the list has moved by half the distance the mouse was dragged.
constexpr qreal pullResistance = 0.5;
// Marks a name given by nameRow(), which tells it from a name the cell brought along.
constexpr const char* automaticNameProperty = "fleetAutomaticName";

// A row is read out by what its cell shows, unless the cell was given a name of its own; a
// reused cell is named anew for its new row.
void nameRow(TableViewCell& cell)
{
    // A name without the mark belongs to the cell and stays; a marked one came from an earlier row
    // and is replaced.
    if (!cell.accessibleName().isEmpty() && !cell.property(automaticNameProperty).toBool())
        return;
    cell.setAccessibleName(shownTexts(cell));
    cell.setProperty(automaticNameProperty, true);
}
} // namespace

// The fallback for a delegate that sets no heights of its own: the table's one row height for rows
// of any section.
qreal TableViewDelegate::heightForRow(TableView& tableView, IndexPath)
{
    return tableView.rowHeight();
}

TableView::TableView(Style style, QWidget* parent)
    : QAbstractScrollArea(parent), style_(style), separatorColor_(namedQColor("light_gray_3"))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(20);
    // Transparent also switches the viewport's own fill off, so what lies behind the table shows
    // through.
    setBackgroundColor(Qt::transparent);
    auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // With the window as its context, F5 works while the focus is elsewhere in the window; the
    // isVisible() check below keeps a table on a hidden page from answering.
    refresh->setContext(Qt::WindowShortcut);
    connect(refresh, &QShortcut::activated, this, [this] {
        if (refreshControl_ && !refreshControl_->isRefreshing() && isVisible())
            triggerRefresh();
    });
}

TableView::~TableView() = default;

void TableView::setBackgroundColor(const QColor& color)
{
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Window, color);
    viewport()->setPalette(palette);
    // A fully transparent colour has nothing to fill with, so filling is turned on just for an
    // alpha above 0.
    viewport()->setAutoFillBackground(color.alpha() > 0);
    // When this changes the table's palette, changeEvent() follows and reloads the rows on show.
    setPalette(palette);
}

void TableView::registerCell(const QString& reuseIdentifier, std::function<TableViewCell*(const QString&)> make)
{
    // A second factory under the same identifier replaces the first, but cells already pooled
    // under it are still handed out.
    factories_[reuseIdentifier] = std::move(make);
}

// Takes the cell recycled last under this identifier, after prepareForReuse(), or makes one with
// the registered factory when the pool is empty.
TableViewCell& TableView::dequeueReusableCell(const QString& reuseIdentifier, IndexPath)
{
    TableViewCell* cell = nullptr;
    auto& pool = reusable_[reuseIdentifier];
    if (!pool.empty()) {
        cell = pool.back();
        pool.pop_back();
        cell->prepareForReuse();
    } else {
        auto factory = factories_.find(reuseIdentifier);
        // An identifier without a factory ends the program here, so registerCell() has to come
        // before the first layout that asks for the cell.
        if (factory == factories_.end())
            qFatal("No cell is registered under the reuse identifier %s", qPrintable(reuseIdentifier));
        cell = factory->second(reuseIdentifier);
        // Parent and event filter are set once, at the making: a pooled cell keeps both, and a
        // second filter is not needed.
        cell->setParent(viewport());
        cell->installEventFilter(this);
    }
    // Set on reused cells too, because setSeparatorStyle() reaches just the visible ones and a
    // pooled cell may still carry an older colour or inset.
    cell->setTableSeparator(separatorStyle_ == SeparatorStyle::singleLine ? separatorColor_ : QColor(Qt::transparent),
                            separatorInset_, separatorRightInset_);
    return *cell;
}

// The cell is hidden, not deleted, and stays a child of the viewport. Its own reuseIdentifier()
// picks the pool, so it is found again just by a request for that same identifier.
void TableView::recycle(TableViewCell* cell)
{
    cell->hide();
    reusable_[cell->reuseIdentifier()].push_back(cell);
}

bool TableView::recycleCells(const std::map<IndexPath, TableViewCell*>& cells)
{
    // A cell that goes while one of its controls has the focus hands it to the table, at its
    // row, before it hides: else Qt would give it to the window's next control (another tab),
    // and the table's own focus handling would lay the rows out again in the middle of this.
    bool rescued = false;
    if (QWidget* focused = QApplication::focusWidget())
        for (const auto& [indexPath, cell] : cells)
            if (cell == focused || cell->isAncestorOf(focused)) {
                // Set before setFocus(), as focusInEvent() returns early during a rescue and would
                // not choose a row itself.
                currentRow_ = indexPath;
                // The earlier value is put back rather than false, so a rescue nested in another
                // does not end the outer one.
                const bool wasRescuing = std::exchange(rescuingFocus_, true);
                setFocus(Qt::OtherFocusReason);
                rescuingFocus_ = wasRescuing;
                rescued = hasFocus();
                break;
            }
    for (const auto& [indexPath, cell] : cells)
        recycle(cell);
    // Tells reloadData() that the table now holds the focus, so that it can announce the row once
    // the new cells are laid out.
    return rescued;
}

// Finds a row for a path that may no longer exist: the same section with the row clamped, else the
// last row of the closest earlier section that has rows, else the first row of the table. With
// sections of 3, 0 and 2 rows, {0, 7} gives {0, 2}, {1, 0} gives {0, 2} and {5, 0} gives {2, 1}. A
// table without rows gives none.
std::optional<IndexPath> TableView::nearestRow(IndexPath indexPath) const
{
    if (indexPath.section >= 0 && indexPath.section < numberOfSections() && numberOfRows(indexPath.section) > 0)
        return IndexPath{indexPath.section, std::clamp(indexPath.row, 0, numberOfRows(indexPath.section) - 1)};
    for (int s = std::min(indexPath.section, numberOfSections() - 1); s >= 0; --s)
        if (numberOfRows(s) > 0)
            return IndexPath{s, numberOfRows(s) - 1};
    return firstRow();
}

// Drops headers, cells and selection, then measures and lays out again. The delegate hears nothing
// of the lost selection.
void TableView::reloadData()
{
    // deleteLater() lets a header finish its own event handler when that handler is what asked for
    // the reload.
    for (auto& [section, header] : headers_)
        if (header)
            header->deleteLater();
    headers_.clear();
    // visible_ is emptied before the cells are recycled, so code that runs on the focus change
    // finds no outgoing cell in it.
    const bool rescued = recycleCells(std::exchange(visible_, {}));
    // Index paths may name other rows after the reload, so a kept selection could mark the wrong
    // ones.
    selected_.clear();
    rebuildGeometry();
    // The keyboard's row stays where it was while the new rows have it, else it goes to the
    // nearest one; a table that has the focus starts at the first row.
    if (currentRow_ &&
        (currentRow_->section >= numberOfSections() || currentRow_->row >= numberOfRows(currentRow_->section)))
        currentRow_ = nearestRow(*currentRow_);
    if (!currentRow_ && hasFocus())
        currentRow_ = firstRow();
    layoutVisible();
    // The row that took the focus from its cell's control is the one a screen reader hears of.
    if (rescued && currentRow_)
        setCurrentRow(*currentRow_);
}

void TableView::reloadData(std::function<void()> completion)
{
    reloadData();
    // Runs on a later turn of the event loop, with the table as context: if the table is destroyed
    // first, the completion is dropped.
    if (completion)
        QTimer::singleShot(0, this, std::move(completion));
}

// The updates change the data first; a full reload then reads the result, so the selection is lost
// here as well.
void TableView::performUpdates(const std::function<void()>& updates, std::function<void()> completion)
{
    if (updates)
        updates();
    reloadData(std::move(completion));
}

// Asks for the cells of these rows again and measures the whole table, as their heights may differ
// now. Unlike reloadData() it keeps headers and selection; layoutVisible() puts the selected state
// back on the new cells. Rows out of view need no new cell and are skipped.
void TableView::reloadRows(const std::vector<IndexPath>& indexPaths)
{
    auto dataSource = dataSource_.lock();
    // Without a data source the rebuild would leave no sections at all, so the present rows are
    // left as they are.
    if (!dataSource)
        return;
    rebuildGeometry();
    std::map<IndexPath, TableViewCell*> leaving;
    for (const IndexPath& indexPath : indexPaths)
        if (auto found = visible_.find(indexPath); found != visible_.end()) {
            // A path listed twice is harmless: the first pass takes it out of visible_, and the
            // second does not find it.
            leaving.insert(*found);
            visible_.erase(found);
        }
    recycleCells(leaving);
    layoutVisible();
}

// Turns counts and heights into positions. rowTops holds one entry more than there are rows, the
// last being the section's bottom, so a row's height is the difference of two neighbours and an
// empty section still has one entry. With no header view, a section header of 30 and two rows of
// 44, rowTops is {30, 74, 118} and the next section starts at 118. Negative counts and heights are
// taken as 0.
void TableView::rebuildGeometry()
{
    auto dataSource = dataSource_.lock();
    auto delegate = delegate_.lock();
    sections_.clear();
    qreal y = header_ ? header_->height() : 0;
    const int sectionCount = dataSource ? std::max(0, dataSource->numberOfSections(*this)) : 0;
    sections_.resize(static_cast<std::size_t>(sectionCount));
    for (int s = 0; s < sectionCount; ++s) {
        Section& section = sections_[static_cast<std::size_t>(s)];
        section.top = y;
        section.headerHeight = delegate ? std::max<qreal>(0, delegate->heightForHeader(*this, s)) : 0;
        y += section.headerHeight;
        const int rows = std::max(0, dataSource->numberOfRows(*this, s));
        section.rowTops.resize(static_cast<std::size_t>(rows) + 1);
        for (int r = 0; r < rows; ++r) {
            section.rowTops[static_cast<std::size_t>(r)] = y;
            y += delegate ? std::max<qreal>(0, delegate->heightForRow(*this, {s, r})) : rowHeight_;
        }
        section.rowTops[static_cast<std::size_t>(rows)] = y;
    }
    sectionsHeight_ = y;
    contentHeight_ = y + (footer_ ? footer_->height() : 0);
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    // The range comes last because narrowing it can move the scroll value and so run
    // layoutVisible() from within this call, when the sections must already be complete. Content
    // of 118 in a viewport of 100 gives the range 0 to 18.
    bar->setRange(0, std::max(0, qCeil(contentHeight_) - viewport()->height()));
}

// Answers from the last rebuildGeometry(), not from the data source. A section out of range has 0
// rows, so callers that compare a row with this count also turn away a bad section.
int TableView::numberOfRows(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return 0;
    return static_cast<int>(sections_[static_cast<std::size_t>(section)].rowTops.size()) - 1;
}

std::vector<IndexPath> TableView::indexPaths(int section) const
{
    std::vector<IndexPath> paths;
    const int rows = numberOfRows(section);
    paths.reserve(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r)
        paths.push_back({section, r});
    return paths;
}

qreal TableView::topInsetNow() const
{
    return pullOffset_;
}

// The part of the content in view. A pull moves the content down, so the range starts above it: at
// offset 0 with a pull of 30, a viewport of 400 shows -30 to 370.
std::pair<qreal, qreal> TableView::visibleContentRange() const
{
    const qreal top = contentOffset() - topInsetNow();
    return {top, top + viewport()->height()};
}

// In content coordinates; callers add the pull and subtract the scroll offset to place a widget. A
// path that does not exist gives a null rectangle, which scrollToRow() relies on.
QRectF TableView::rectForRow(IndexPath indexPath) const
{
    if (indexPath.row < 0 || indexPath.row >= numberOfRows(indexPath.section))
        return {};
    const auto& tops = sections_[static_cast<std::size_t>(indexPath.section)].rowTops;
    const auto row = static_cast<std::size_t>(indexPath.row);
    return {0, tops[row], static_cast<qreal>(viewport()->width()), tops[row + 1] - tops[row]};
}

QRectF TableView::rectForSection(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return {};
    const Section& s = sections_[static_cast<std::size_t>(section)];
    return {0, s.top, static_cast<qreal>(viewport()->width()), s.rowTops.back() - s.top};
}

QRectF TableView::rectForHeader(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return {};
    const Section& s = sections_[static_cast<std::size_t>(section)];
    return {0, s.top, static_cast<qreal>(viewport()->width()), s.headerHeight};
}

// In the plain style a section counts while its header or rows are in view, otherwise just while
// its header is. Touching an edge is not enough, as both comparisons are strict.
std::vector<int> TableView::visibleSections() const
{
    const auto [top, bottom] = visibleContentRange();
    std::vector<int> result;
    for (int s = 0; s < numberOfSections(); ++s) {
        const QRectF rect = style_ == Style::plain ? rectForSection(s) : rectForHeader(s);
        if (rect.bottom() > top && rect.top() < bottom)
            result.push_back(s);
    }
    return result;
}

std::vector<QWidget*> TableView::visibleHeaderViews() const
{
    std::vector<QWidget*> views;
    for (int section : visibleSections()) {
        auto found = headers_.find(section);
        if (found != headers_.end() && found->second)
            views.push_back(found->second.data());
    }
    return views;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const
{
    std::vector<IndexPath> paths;
    for (const auto& [indexPath, cell] : visible_)
        paths.push_back(indexPath);
    return paths;
}

TableViewCell* TableView::cellForRow(IndexPath indexPath) const
{
    auto found = visible_.find(indexPath);
    return found == visible_.end() ? nullptr : found->second;
}

// Maps a viewport point back to a row by two binary searches, first for the section, then for the
// row. With rowTops {30, 74, 118} and the section at 0, y = 80 finds 118 as the first larger
// entry, at index 2, and so row 1; y = 10 lies on the header and gives none.
std::optional<IndexPath> TableView::indexPathForRow(QPoint viewportPoint) const
{
    const qreal y = viewportPoint.y() + contentOffset() - topInsetNow();
    auto section = std::upper_bound(sections_.begin(), sections_.end(), y,
                                    [](qreal value, const Section& s) { return value < s.top; });
    // The point is above the first section, on the header view or in the gap of a pull, or there
    // are no sections.
    if (section == sections_.begin())
        return std::nullopt;
    --section;
    const auto& tops = section->rowTops;
    if (tops.size() < 2 || y < tops.front() || y >= tops.back())
        return std::nullopt;
    // Where rows of no height share a top, the search passes them and ends at the row that really
    // covers y.
    const auto row = std::upper_bound(tops.begin(), tops.end(), y) - tops.begin() - 1;
    return IndexPath{static_cast<int>(section - sections_.begin()), static_cast<int>(row)};
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const
{
    for (const auto& [indexPath, visibleCell] : visible_)
        if (visibleCell == &cell)
            return indexPath;
    return std::nullopt;
}

// Lets a control inside a cell, such as a button, be traced to its row. Recycled cells are not in
// visible_, so their controls give none.
std::optional<IndexPath> TableView::indexPathForWidget(const QWidget& widget) const
{
    for (const auto& [indexPath, cell] : visible_)
        if (cell == &widget || cell->isAncestorOf(&widget))
            return indexPath;
    return std::nullopt;
}

qreal TableView::contentOffset() const
{
    return verticalScrollBar()->value();
}

void TableView::setContentOffset(qreal y)
{
    // The scroll bar rounds to whole pixels here and clamps to its range, so the offset reached
    // may differ from the one asked for.
    verticalScrollBar()->setValue(qRound(y));
    // A changed value has already laid the rows out through scrollContentsBy(); this call covers a
    // value that stayed the same.
    layoutVisible();
}

// Moves by the least that brings the row into view and not at all if it is wholly there. With a
// viewport of 100 at offset 0, a row from 74 to 118 scrolls to 18.
void TableView::scrollToRow(IndexPath indexPath)
{
    const QRectF rect = rectForRow(indexPath);
    if (rect.isNull())
        return;
    if (rect.top() < contentOffset())
        setContentOffset(rect.top());
    else if (rect.bottom() > contentOffset() + viewport()->height())
        setContentOffset(rect.bottom() - viewport()->height());
}

// Brings cells in line with the scroll position in three steps: list the rows that cross the
// visible range, recycle cells outside that list, then fetch cells for rows that lack one.
void TableView::layoutVisible()
{
    // Placing cells calls the data source, delegate and focus code, which may scroll or resize the
    // table; a layout asked for from there returns at once instead of changing visible_ under the
    // loops below.
    if (inLayout_)
        return;
    inLayout_ = true;
    const auto [top, bottom] = visibleContentRange();
    const qreal offset = topInsetNow() - contentOffset();
    std::vector<std::pair<IndexPath, QRectF>> wanted;
    auto section = std::upper_bound(sections_.begin(), sections_.end(), top,
                                    [](qreal value, const Section& s) { return value < s.top; });
    // The search gives the first section that starts below the top edge; the one before it may
    // still reach into view.
    if (section != sections_.begin())
        --section;
    for (; section != sections_.end() && section->top < bottom; ++section) {
        const auto& tops = section->rowTops;
        const int s = static_cast<int>(section - sections_.begin());
        auto first = std::upper_bound(tops.begin(), tops.end(), top);
        // Same step back for rows: the row that starts at or above the top edge is the first
        // candidate. Rows of no height are left out in the loop below and get no cell.
        std::size_t row = first == tops.begin() ? 0 : static_cast<std::size_t>(first - tops.begin() - 1);
        for (; row + 1 < tops.size() && tops[row] < bottom; ++row)
            if (tops[row + 1] > top && tops[row + 1] > tops[row])
                wanted.push_back(
                    {{s, static_cast<int>(row)}, QRectF(0, tops[row], viewport()->width(), tops[row + 1] - tops[row])});
    }
    std::map<IndexPath, TableViewCell*> kept;
    for (const auto& [indexPath, rect] : wanted) {
        auto found = visible_.find(indexPath);
        if (found != visible_.end()) {
            kept.insert(*found);
            visible_.erase(found);
        }
    }
    // visible_ now holds just the leftovers, and is swapped for the kept cells before those are
    // recycled. Recycling before the data source is asked lets a cell that leaves at one edge
    // serve a row that enters at the other in the same pass.
    recycleCells(std::exchange(visible_, std::move(kept)));
    auto dataSource = dataSource_.lock();
    for (const auto& [indexPath, rect] : wanted) {
        TableViewCell* cell = nullptr;
        if (auto found = visible_.find(indexPath); found != visible_.end()) {
            cell = found->second;
        } else if (dataSource) {
            // The table stores the address of this cell, so the cell has to live on for as long as
            // it is shown or pooled.
            cell = &dataSource->cellForRow(*this, indexPath);
            visible_[indexPath] = cell;
            applySelection(*cell, indexPath);
            nameRow(*cell);
        }
        if (!cell)
            continue;
        // Rounding outwards to whole pixels keeps fractional heights from leaving gaps between
        // rows.
        cell->setGeometry(rect.translated(0, offset).toAlignedRect());
        cell->show();
    }
    // The order matters: putting cells in order may raise them over their siblings, and the focus
    // frame is raised after that to end up on top.
    orderCellsAsShown();
    placeSupplementary();
    placeFocusFrame();
    inLayout_ = false;
}

void TableView::orderCellsAsShown()
{
    // A screen reader reads a list's items in the order of its children: reused cells are put
    // back in the order of their rows, as they show.
    const QObjectList& children = viewport()->children();
    qsizetype previous = -1;
    for (const auto& [indexPath, cell] : visible_) {
        const qsizetype at = children.indexOf(cell);
        // One child out of order is enough to restack: raise() moves a widget to the end of its
        // parent's children, so raising the cells in row order leaves them in that order.
        // Positions 5 then 3 trigger it, 3 then 5 do not, and a table already in order is not
        // restacked.
        if (at < previous) {
            for (const auto& [row, shown] : visible_)
                shown->raise();
            return;
        }
        previous = at;
    }
}

// Makes headers when their section first comes into view and keeps them until reloadData(), then
// moves what is not a row along with the content.
void TableView::placeSupplementary()
{
    const qreal offset = topInsetNow() - contentOffset();
    const int width = viewport()->width();
    auto delegate = delegate_.lock();
    for (int s : visibleSections()) {
        const Section& section = sections_[static_cast<std::size_t>(s)];
        if (section.headerHeight <= 0 || headers_.count(s) || !delegate)
            continue;
        if (QWidget* header = delegate->viewForHeader(*this, s)) {
            header->setParent(viewport());
            headers_[s] = header;
            header->show();
        }
    }
    // Headers out of view are moved too, else they would stay behind at their old place in the
    // viewport.
    for (auto& [s, header] : headers_)
        if (header)
            header->setGeometry(rectForHeader(s).translated(0, offset).toAlignedRect());
    if (header_)
        header_->setGeometry(0, qRound(offset), width, header_->height());
    if (footer_)
        footer_->setGeometry(0, qRound(sectionsHeight_ + offset), width, footer_->height());
    if (refreshControl_) {
        // Its lower edge meets the top of the content, so without a pull it lies just above the
        // viewport, and a pull of controlHeight brings it wholly into view.
        refreshControl_->setGeometry(0, qRound(offset - RefreshControl::controlHeight), width,
                                     qRound(RefreshControl::controlHeight));
        refreshControl_->setVisible(pullOffset_ > 0);
    }
}

// A reused cell may still carry the state of its former row. Comparing first avoids a needless
// setSelected().
void TableView::applySelection(TableViewCell& cell, IndexPath indexPath)
{
    const bool selected = selected_.count(indexPath) > 0;
    if (cell.isSelected() != selected)
        cell.setSelected(selected, false);
}

// Selects without telling the delegate; chooseRow() adds the reports for a choice made by the
// user. A path that does not exist is ignored.
void TableView::selectRow(IndexPath indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= numberOfRows(indexPath.section))
        return;
    if (!allowsMultipleSelection_) {
        // Loops over a copy, because deselectRow() erases from selected_ and would invalidate the
        // iterator.
        for (const IndexPath& old : std::set<IndexPath>(selected_))
            if (old != indexPath)
                deselectRow(old);
    }
    // The path is stored even if the row has no cell now; applySelection() marks the cell when the
    // row comes into view.
    selected_.insert(indexPath);
    if (auto* cell = cellForRow(indexPath))
        cell->setSelected(true, false);
}

void TableView::deselectRow(IndexPath indexPath)
{
    selected_.erase(indexPath);
    if (auto* cell = cellForRow(indexPath))
        cell->setSelected(false, false);
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const
{
    if (selected_.empty())
        return std::nullopt;
    // With several rows selected this is the one with the lowest path, not the one chosen last.
    return *selected_.begin();
}

void TableView::handleTap(QPoint viewportPoint)
{
    if (!allowsSelection_)
        return;
    if (const auto indexPath = indexPathForRow(viewportPoint)) {
        // The tapped row also becomes the keyboard's row, so arrow keys go on from there. A tap on
        // a header finds no row and changes nothing.
        currentRow_ = *indexPath;
        // The row's action may close the screen that holds the table: then nothing is left to frame.
        const QPointer<TableView> alive(this);
        chooseRow(*indexPath);
        if (alive)
            placeFocusFrame();
    }
}

// The shared way for taps and keys to choose a row, and the one that reports to the delegate.
// Where several rows may be selected, choosing a selected row deselects it; otherwise choosing it
// again just reports didSelectRow() once more.
void TableView::chooseRow(IndexPath row)
{
    if (!allowsSelection_ || row.section < 0 || row.section >= numberOfSections() || row.row < 0 ||
        row.row >= numberOfRows(row.section))
        return;
    const std::optional<IndexPath> indexPath = row;
    auto delegate = delegate_.lock();
    if (allowsMultipleSelection_ && selected_.count(*indexPath)) {
        deselectRow(*indexPath);
        if (delegate)
            delegate->didDeselectRow(*this, *indexPath);
        return;
    }
    // Gathered before selectRow(), which clears the other rows from selected_ and would leave
    // nothing to report.
    std::vector<IndexPath> deselected;
    if (!allowsMultipleSelection_)
        for (const IndexPath& old : selected_)
            if (old != *indexPath)
                deselected.push_back(old);
    selectRow(*indexPath);
    if (!delegate)
        return;
    // The selection is complete before the delegate hears of it. As didDeselectRow() may delete
    // the table, this is checked after the call and before members or `*this` are used again.
    const QPointer<TableView> alive(this);
    for (const IndexPath& old : deselected) {
        delegate->didDeselectRow(*this, old);
        if (!alive)
            return;
    }
    delegate->didSelectRow(*this, *indexPath);
}

// Also the way colour and inset changes reach the visible cells: those setters call it with the
// style unchanged. No separator means a transparent colour, not another cell layout.
void TableView::setSeparatorStyle(SeparatorStyle style)
{
    separatorStyle_ = style;
    for (auto& [indexPath, cell] : visible_)
        cell->setTableSeparator(style == SeparatorStyle::singleLine ? separatorColor_ : QColor(Qt::transparent),
                                separatorInset_, separatorRightInset_);
}

void TableView::setSeparatorColor(const QColor& color)
{
    separatorColor_ = color;
    setSeparatorStyle(separatorStyle_);
}

void TableView::setSeparatorLeftInset(qreal inset)
{
    separatorInset_ = inset;
    setSeparatorStyle(separatorStyle_);
}

void TableView::setSeparatorRightInset(qreal inset)
{
    separatorRightInset_ = inset;
    setSeparatorStyle(separatorStyle_);
}

// The table owns the view: the previous one is deleted and the new one becomes a child of the
// viewport; null just removes it. The height is read in rebuildGeometry(), so a later change of it
// counts from the next rebuild.
void TableView::setTableHeaderView(QWidget* view)
{
    delete header_.data();
    header_ = view;
    if (view) {
        view->setParent(viewport());
        view->show();
    }
    rebuildGeometry();
    layoutVisible();
}

// Ownership is as for the header view. The footer follows the last section and scrolls with the
// content, so it adds to the scroll range.
void TableView::setTableFooterView(QWidget* view)
{
    delete footer_.data();
    footer_ = view;
    if (view) {
        view->setParent(viewport());
        view->show();
    }
    rebuildGeometry();
    layoutVisible();
}

void TableView::setRefreshControl(RefreshControl* control)
{
    delete refreshControl_.data();
    refreshControl_ = control;
    if (control) {
        control->setParent(viewport());
        // The link back lets the control open and close the pull by itself. No rebuild is needed,
        // as the control takes no part in the content height.
        control->table_ = this;
    }
    layoutVisible();
}

void TableView::setPullOffset(qreal offset)
{
    // An upward drag would give a negative pull; it is held at 0, so the list does not rise above
    // its top.
    pullOffset_ = std::max<qreal>(0, offset);
    layoutVisible();
}

// Callers make sure a refresh control is set. The refreshing state comes before the callback, so
// an onRefresh that ends at once still has it to undo; otherwise it lasts until endRefreshing().
void TableView::triggerRefresh()
{
    refreshControl_->beginRefreshing();
    if (refreshControl_->onRefresh)
        refreshControl_->onRefresh();
}

// Watches the cells and sends their mouse events on to the viewport. Events that a control inside
// a cell accepts do not reach the cell, so a button in a row works without choosing the row.
bool TableView::eventFilter(QObject* watched, QEvent* event)
{
    auto* source = qobject_cast<QWidget*>(watched);
    if (!source || !qobject_cast<TableViewCell*>(source))
        return QAbstractScrollArea::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The position is turned from the cell's coordinates into the viewport's, which pressAt_
        // and indexPathForRow() are measured in.
        QMouseEvent mapped(event->type(), QPointF(source->mapTo(viewport(), mouse->position().toPoint())),
                           mouse->globalPosition(), mouse->button(), mouse->buttons(), mouse->modifiers());
        mapped.setTimestamp(mouse->timestamp());
        // Sent as the viewport's own, so that what watches the viewport (a row's long press)
        // sees a press over a row as one beside it.
        QCoreApplication::sendEvent(viewport(), &mapped);
        // The event is consumed, so the cell does not handle the same press a second time.
        return true;
    }
    default:
        return QAbstractScrollArea::eventFilter(watched, event);
    }
}

void TableView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() != QEvent::PaletteChange || visible_.empty())
        return;
    // The paths are copied first, since reloadRows() takes entries out of visible_. The rows are
    // fetched again so that their cells are set up under the new palette.
    std::vector<IndexPath> shown;
    for (const auto& [indexPath, cell] : visible_)
        shown.push_back(indexPath);
    reloadRows(shown);
}

// Follows one left press to its end: below the drag distance it is a tap on a row, beyond it a
// pull that may start a refresh.
bool TableView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            pressAt_ = mouse->position().toPoint();
            dragging_ = false;
            // The mouse reason keeps focusInEvent() from scrolling to the old current row, which
            // would move the rows under the pointer before the release.
            setFocus(Qt::MouseFocusReason);
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!pressAt_ || !(mouse->buttons() & Qt::LeftButton))
            return true;
        const QPoint moved = mouse->position().toPoint() - *pressAt_;
        if (!dragging_ && moved.manhattanLength() >= QApplication::startDragDistance())
            dragging_ = true;
        // A pull starts just at the top of the list and not during a refresh. Dragging down by 120
        // moves the list by 60, as pullResistance halves it.
        if (dragging_ && refreshControl_ && !refreshControl_->isRefreshing() && contentOffset() <= 0)
            setPullOffset(moved.y() * pullResistance);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !pressAt_)
            return true;
        // Cleared before the tap is handled, since afterwards the table may be gone.
        pressAt_.reset();
        if (!dragging_) {
            // A tap may close the table and delete it: nothing of it is touched after.
            handleTap(mouse->position().toPoint());
            return true;
        }
        // Released at controlHeight or more, the pull becomes a refresh; a shorter one calls
        // endRefreshing() just for its slide back to 0.
        if (refreshControl_ && !refreshControl_->isRefreshing() && pullOffset_ > 0) {
            if (pullOffset_ >= RefreshControl::controlHeight)
                triggerRefresh();
            else
                refreshControl_->endRefreshing();
        }
        dragging_ = false;
        return true;
    }
    case QEvent::Resize:
        // Page step and scroll range depend on the viewport's height, and row widths on its width.
        rebuildGeometry();
        layoutVisible();
        return QAbstractScrollArea::viewportEvent(event);
    default:
        return QAbstractScrollArea::viewportEvent(event);
    }
}

void TableView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    rebuildGeometry();
    layoutVisible();
}

void TableView::scrollContentsBy(int, int)
{
    // Cells have fixed places in the viewport, so scrolling means placing them anew and swapping
    // those at the edges.
    layoutVisible();
}

// Makes a row the keyboard's row and scrolls it into view; a path that does not exist leaves the
// current one in place.
void TableView::setCurrentRow(IndexPath indexPath)
{
    if (indexPath.section < 0 || indexPath.section >= numberOfSections() || indexPath.row < 0 ||
        indexPath.row >= numberOfRows(indexPath.section))
        return;
    currentRow_ = indexPath;
    scrollToRow(indexPath);
    // Needed even when nothing scrolled, as the focus frame has to move to the new row.
    layoutVisible();
    // The keyboard focus stays on the table itself, so a screen reader is told of the row by the
    // description and by a focus event sent for its cell.
    if (TableViewCell* cell = cellForRow(indexPath); cell && hasFocus()) {
        setAccessibleDescription(cell->accessibleName());
        QAccessibleEvent focus(cell, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

std::optional<IndexPath> TableView::firstRow() const
{
    for (int s = 0; s < numberOfSections(); ++s)
        if (numberOfRows(s) > 0)
            return IndexPath{s, 0};
    return std::nullopt;
}

std::optional<IndexPath> TableView::lastRow() const
{
    for (int s = numberOfSections() - 1; s >= 0; --s)
        if (numberOfRows(s) > 0)
            return IndexPath{s, numberOfRows(s) - 1};
    return std::nullopt;
}

// Moves by `steps` rows, up if negative, passing over empty sections. With sections of 2, 0 and 3
// rows, one step from {0, 1} leads to {2, 0}, and five steps end at {2, 2}.
std::optional<IndexPath> TableView::rowAfter(IndexPath from, int steps) const
{
    IndexPath at = from;
    const int direction = steps < 0 ? -1 : 1;
    for (int left = std::abs(steps); left > 0; --left) {
        IndexPath next{at.section, at.row + direction};
        while (next.section >= 0 && next.section < numberOfSections() &&
               (next.row < 0 || next.row >= numberOfRows(next.section))) {
            next.section += direction;
            if (next.section >= 0 && next.section < numberOfSections())
                next.row = direction > 0 ? 0 : numberOfRows(next.section) - 1;
        }
        if (next.section < 0 || next.section >= numberOfSections())
            break; // the ends stop the move; they do not wrap
        at = next;
    }
    return at;
}

void TableView::keyPressEvent(QKeyEvent* event)
{
    // Without a current row the keys start from the first one; a table without rows leaves the key
    // to the base class.
    const auto start = currentRow_ ? currentRow_ : firstRow();
    if (!start) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Held at 1 or more so that the division below cannot be by 0.
    const auto rowHeightNow = std::max<qreal>(1, rowHeight_);
    // One row less than fits, so a row of the old page stays in view: 440 high with rows of 44
    // moves by 9. It goes by the table's own row height, even when the delegate gives others, and
    // is at least 1.
    const int page = std::max(1, static_cast<int>(viewport()->height() / rowHeightNow) - 1);
    std::optional<IndexPath> target;
    switch (event->key()) {
    case Qt::Key_Up:
        // With no current row yet, the first arrow key goes to the starting row instead of past
        // it.
        target = currentRow_ ? rowAfter(*start, -1) : start;
        break;
    case Qt::Key_Down:
        target = currentRow_ ? rowAfter(*start, 1) : start;
        break;
    case Qt::Key_PageUp:
        target = rowAfter(*start, -page);
        break;
    case Qt::Key_PageDown:
        target = rowAfter(*start, page);
        break;
    case Qt::Key_Home:
        target = firstRow();
        break;
    case Qt::Key_End:
        target = lastRow();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!currentRow_) {
            setCurrentRow(*start);
        }
        // The choice may delete the table, so just the event is touched afterwards. A table that
        // allows no selection ignores the choice, yet its rows can still be walked through.
        chooseRow(*currentRow_);
        event->accept();
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    if (target)
        setCurrentRow(*target);
    event->accept();
}

void TableView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Taken from a cell that goes: its row is already the current one, framed once laid out.
    if (rescuingFocus_)
        return;
    if (!currentRow_ || currentRow_->section >= numberOfSections() ||
        currentRow_->row >= numberOfRows(currentRow_->section)) {
        // No current row, or one that no longer exists: start at the lowest selected row, else at
        // the first.
        currentRow_ = selected_.empty() ? firstRow() : std::optional(*selected_.begin());
    }
    // Focus by Tab or from code scrolls to the row and announces it; focus by a click does not, as
    // the tap picks its own row.
    if (event->reason() != Qt::MouseFocusReason && currentRow_)
        setCurrentRow(*currentRow_);
    placeFocusFrame();
}

void TableView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // The table has lost the focus by now, so this hides the frame.
    placeFocusFrame();
}

// Shows the frame around the current row while the table itself has the focus, and hides it
// otherwise. The frame is made on first use and belongs to the viewport.
void TableView::placeFocusFrame()
{
    if (!focusFrame_) {
        auto* frame = new View(viewport());
        // The frame lies over the row, so clicks must pass through it to the cell.
        frame->setAttribute(Qt::WA_TransparentForMouseEvents);
        frame->setFocusPolicy(Qt::NoFocus);
        followTheme(*frame, [frame] { frame->setBorder(baseColor(*frame), 2, 4); });
        focusFrame_ = frame;
    }
    const bool shown = hasFocus() && currentRow_ && currentRow_->section < numberOfSections() &&
                       currentRow_->row < numberOfRows(currentRow_->section);
    if (!shown) {
        focusFrame_->hide();
        return;
    }
    const qreal offset = topInsetNow() - contentOffset();
    // Drawn one pixel inside the row: a row from 74 to 118 at scroll offset 18 lies at 56 to 100
    // in the viewport, and the frame at 57 to 99.
    focusFrame_->setGeometry(rectForRow(*currentRow_).translated(0, offset).toAlignedRect().adjusted(1, 1, -1, -1));
    focusFrame_->show();
    focusFrame_->raise();
}

RefreshControl::RefreshControl(QWidget* parent) : QWidget(parent)
{
    // Stays hidden until placeSupplementary() finds a pull above 0.
    hide();
}

void RefreshControl::beginRefreshing()
{
    // Set before the pull is changed, so a slide back that is still running sees it and leaves the
    // offset alone. Without a table just the state changes.
    refreshing_ = true;
    if (table_)
        table_->setPullOffset(controlHeight);
}

// Ends a refresh, or takes back a pull too short to start one, by sliding the list to 0 from
// wherever it is.
void RefreshControl::endRefreshing()
{
    refreshing_ = false;
    if (!table_)
        return;
    TableView* table = table_.data();
    // An earlier slide that still runs would set the same offset in turn with the new one.
    delete table->pullAnimation_.data();
    auto* animation = new QVariantAnimation(table);
    animation->setDuration(pullAnimationMs);
    animation->setStartValue(table->pullOffset_);
    animation->setEndValue(0.0);
    QObject::connect(animation, &QVariantAnimation::valueChanged, table, [table](const QVariant& value) {
        // A refresh begun during the slide keeps its open pull. If the control is gone meanwhile,
        // the slide still goes on, so the list is not left pulled down; the animation belongs to
        // the table for that.
        if (!table->refreshControl_ || !table->refreshControl_->isRefreshing())
            table->setPullOffset(value.toReal());
    });
    table->pullAnimation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace fleet
