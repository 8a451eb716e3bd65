#pragma once

#include "TableViewCell.hpp"

#include <QAbstractScrollArea>
#include <QPointer>

#include <compare>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <QVariantAnimation>

namespace fleet {

class TableView;
class RefreshControl;

struct IndexPath {
    int section = 0;
    int row = 0;
    friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSections(TableView&) { return 1; }
    virtual int numberOfRows(TableView& tableView, int section) = 0;
    // Returns a cell from tableView.dequeueReusableCell(), filled for the row.
    virtual TableViewCell& cellForRow(TableView& tableView, IndexPath indexPath) = 0;
};

class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    // Row heights in points; the table's rowHeight() when not overridden. Asked for every row
    // at each reload, so keep it a lookup.
    virtual qreal heightForRow(TableView& tableView, IndexPath indexPath);
    virtual qreal heightForHeader(TableView&, int) { return 0; }
    // A new widget each call; the table owns it and drops it at the next reload.
    virtual QWidget* viewForHeader(TableView&, int) { return nullptr; }
    virtual void didSelectRow(TableView&, IndexPath) {}
    virtual void didDeselectRow(TableView&, IndexPath) {}
};

// A scrolling list of sections of rows, the frame of every list screen. Only the rows on
// screen have a cell: cells are made through the registered factories and reused as rows
// scroll, and row positions are kept as running sums, so a table of a whole fleet (tens of
// thousands of rows) reloads in milliseconds and scrolls at the cost of the visible rows.
//
// A tap on a row (a click; no drag) selects it and tells the delegate. From the keyboard the
// arrows, Home, End and the page keys move a current row (framed while the table has the focus)
// and Enter or Space chooses it as a tap would; Escape goes on to the screen around. A refresh control
// (setRefreshControl) is pulled by dragging the list down past its top with the mouse, or by
// F5, as a phone's list is pulled with a finger.
class TableView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Style {
        plain,
        grouped
    };
    enum class SeparatorStyle {
        none,
        singleLine
    };
    static constexpr qreal defaultRowHeight = 44;

    explicit TableView(Style style = Style::plain, QWidget* parent = nullptr);
    ~TableView() override;

    Style style() const { return style_; }
    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource) { dataSource_ = std::move(dataSource); }
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate) { delegate_ = std::move(delegate); }

    void registerCell(const QString& reuseIdentifier, std::function<TableViewCell*(const QString&)> make);
    template <class Cell>
    void registerCell(const QString& reuseIdentifier)
    {
        registerCell(reuseIdentifier, [](const QString& identifier) { return new Cell(identifier); });
    }
    // A cell for the row: one that scrolled out of sight, or a new one from the factory.
    TableViewCell& dequeueReusableCell(const QString& reuseIdentifier, IndexPath indexPath);
    template <class Cell>
    Cell& dequeue(const QString& reuseIdentifier, IndexPath indexPath)
    {
        return static_cast<Cell&>(dequeueReusableCell(reuseIdentifier, indexPath));
    }

    void reloadData();
    // Reloads, then calls the completion once, on the main queue, after the new rows are laid out.
    void reloadData(std::function<void()> completion);
    // Runs the updates (model changes), reloads and then calls the completion as above.
    void performUpdates(const std::function<void()>& updates, std::function<void()> completion = {});
    void reloadRows(const std::vector<IndexPath>& indexPaths);

    int numberOfSections() const { return static_cast<int>(sections_.size()); }
    int numberOfRows(int section) const;
    std::vector<IndexPath> indexPaths(int section) const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    // Sections at least partly on screen, ascending: the whole section in the plain style,
    // its header in the grouped style.
    std::vector<int> visibleSections() const;
    std::vector<QWidget*> visibleHeaderViews() const;
    TableViewCell* cellForRow(IndexPath indexPath) const;
    std::optional<IndexPath> indexPathForRow(QPoint viewportPoint) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    // The row whose cell holds the widget (the cell itself or one of its children).
    std::optional<IndexPath> indexPathForWidget(const QWidget& widget) const;
    // In content coordinates (0 is the top of the first section).
    QRectF rectForRow(IndexPath indexPath) const;
    QRectF rectForSection(int section) const;
    QRectF rectForHeader(int section) const;

    qreal contentOffset() const;
    void setContentOffset(qreal y);
    void scrollToRow(IndexPath indexPath);
    qreal contentHeight() const { return contentHeight_; }

    qreal rowHeight() const { return rowHeight_; }
    void setRowHeight(qreal height) { rowHeight_ = height; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
    void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
    void selectRow(IndexPath indexPath);
    void deselectRow(IndexPath indexPath);
    std::optional<IndexPath> indexPathForSelectedRow() const;
    const std::set<IndexPath>& indexPathsForSelectedRows() const { return selected_; }
    // The row the keyboard acts on; none before the table first has the focus.
    std::optional<IndexPath> currentRow() const { return currentRow_; }
    void setCurrentRow(IndexPath indexPath);
    // Chooses the row as a tap on it does: selects it (or in a multiple selection toggles it)
    // and tells the delegate. The delegate may delete the table (a sheet's row that closes the
    // sheet): nothing of the table runs after it then, whether the choice came from a click,
    // a key or assistive technology.
    void chooseRow(IndexPath indexPath);

    void setSeparatorStyle(SeparatorStyle style);
    void setSeparatorColor(const QColor& color);
    void setSeparatorLeftInset(qreal inset);
    void setSeparatorRightInset(qreal inset);
    void setBackgroundColor(const QColor& color);
    // Views above the first and below the last section, owned by the table.
    void setTableHeaderView(QWidget* view);
    void setTableFooterView(QWidget* view);
    QWidget* tableFooterView() const { return footer_; }

    void setRefreshControl(RefreshControl* control);
    RefreshControl* refreshControl() const { return refreshControl_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    // The shown rows are filled again under a new palette, so colours their cells take from
    // the theme are the ones of the window the table is in.
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class RefreshControl;
    struct Section {
        qreal top = 0;
        qreal headerHeight = 0;
        std::vector<qreal> rowTops; // one more than rows: the last is the section's bottom
    };
    void rebuildGeometry();
    void layoutVisible();
    void orderCellsAsShown();
    void placeSupplementary();
    void recycle(TableViewCell* cell);
    // Recycles cells that leave; true when one of them held the focus and the table took it.
    bool recycleCells(const std::map<IndexPath, TableViewCell*>& cells);
    // The row itself if it is one, else the closest row before it, else the first.
    std::optional<IndexPath> nearestRow(IndexPath indexPath) const;
    void handleTap(QPoint viewportPoint);
    void setPullOffset(qreal offset);
    void triggerRefresh();
    void applySelection(TableViewCell& cell, IndexPath indexPath);
    void placeFocusFrame();
    // The row the given number of rows after (or before) the current one, across sections.
    std::optional<IndexPath> rowAfter(IndexPath from, int steps) const;
    std::optional<IndexPath> firstRow() const;
    std::optional<IndexPath> lastRow() const;
    qreal topInsetNow() const;
    std::pair<qreal, qreal> visibleContentRange() const;

    Style style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;
    std::map<QString, std::function<TableViewCell*(const QString&)>> factories_;
    std::map<QString, std::vector<TableViewCell*>> reusable_;
    std::map<IndexPath, TableViewCell*> visible_;
    std::map<int, QPointer<QWidget>> headers_;
    std::vector<Section> sections_;
    qreal sectionsHeight_ = 0;
    qreal contentHeight_ = 0;
    qreal rowHeight_ = defaultRowHeight;
    bool allowsSelection_ = true;
    bool allowsMultipleSelection_ = false;
    std::set<IndexPath> selected_;
    std::optional<IndexPath> currentRow_;
    QPointer<QWidget> focusFrame_;
    SeparatorStyle separatorStyle_ = SeparatorStyle::singleLine;
    QColor separatorColor_;
    qreal separatorInset_ = 16;
    qreal separatorRightInset_ = 0;
    QPointer<QWidget> header_;
    QPointer<QWidget> footer_;
    QPointer<RefreshControl> refreshControl_;
    bool inLayout_ = false;
    bool rescuingFocus_ = false;

    // Mouse tracking of a tap or a pull.
    std::optional<QPoint> pressAt_;
    bool dragging_ = false;
    qreal pullOffset_ = 0;
    QPointer<QVariantAnimation> pullAnimation_;
};

// The pull-to-refresh control of a TableView: a 60-point strip above the first row, shown
// while pulled and while refreshing. Screens put their content (a RefreshControlView) into it.
class RefreshControl final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal controlHeight = 60;

    explicit RefreshControl(QWidget* parent = nullptr);

    // Called when the user pulls the list (or presses F5); the owner starts its load.
    std::function<void()> onRefresh;

    bool isRefreshing() const { return refreshing_; }
    void beginRefreshing();
    void endRefreshing();

private:
    friend class TableView;
    QPointer<TableView> table_;
    bool refreshing_ = false;
};

} // namespace fleet
