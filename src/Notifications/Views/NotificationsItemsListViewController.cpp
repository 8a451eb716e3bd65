/*
 * Shows units and groups as a searchable list with selection marks. The presenter hands over a
 * shared list of rows, the nested source feeds them to the table, and a tap travels back to the
 * presenter as an item id with its new state. A tap leaves the rows here as they are; they change
 * when the next list is shown. setupView() has to come first, since the calls that show rows or a
 * segment use the widgets it creates.
 */
#include "NotificationsItemsListViewController.hpp"

#include "Commons/Views/CompactItemCell.hpp"
#include "Platform/Localization.hpp"

namespace fleet {

namespace {

constexpr int rowHeight = 52;

} // namespace

// One section of item rows; the table's selection is the rows' marks.
class NotificationsItemsListViewController::Source final : public TableViewDataSource, public TableViewDelegate {
public:
    explicit Source(NotificationsItemsListViewController& owner) : owner_(owner) {}

    int numberOfRows(TableView&, int) override { return static_cast<int>(owner_.rows_->size()); }
    TableViewCell& cellForRow(TableView& table, IndexPath indexPath) override
    {
        auto& cell = table.dequeue<CompactItemCell>(QString::fromLatin1(cellIdentifier), indexPath);
        const auto& row = (*owner_.rows_)[static_cast<std::size_t>(indexPath.row)];
        rulescreen::showCheckedItem(cell, QString::fromStdString(row.item.name));
        return cell;
    }
    qreal heightForRow(TableView&, IndexPath) override { return rowHeight; }
    void didSelectRow(TableView&, IndexPath indexPath) override { toggle(indexPath); }
    void didDeselectRow(TableView&, IndexPath indexPath) override { toggle(indexPath); }

private:
    // Select and deselect both end here, and the new state comes from the row and not from the
    // table: a row with isSelected false is reported as true. A row number past the list or a
    // missing presenter is ignored.
    void toggle(IndexPath indexPath)
    {
        const auto index = static_cast<std::size_t>(indexPath.row);
        if (index >= owner_.rows_->size() || !owner_.output)
            return;
        const auto& row = (*owner_.rows_)[index];
        owner_.output->didToggle(row.item.id, !row.isSelected);
    }

    NotificationsItemsListViewController& owner_;
};

NotificationsItemsListViewController::NotificationsItemsListViewController(const Localization& texts)
    : RuleSearchScreen(texts)
{
}

NotificationsItemsListViewController::~NotificationsItemsListViewController() = default;

void NotificationsItemsListViewController::setupView(bool showsSave)
{
    QWidget* root = view();
    const QString title = QString::fromStdString(texts_.text("NOTIFICATION_SELECT_UNITS"));
    auto& column = addFrame(Qt::white, {.title = title});
    addSearch(column);
    segmentedControl = rulescreen::addSegmentStrip(
        column, *root,
        {QString::fromStdString(texts_.text("UNITS_SIDE_MENU")), QString::fromStdString(texts_.text("GROUPS"))},
        weakAs<CustomSegmentedControlDelegate>());
    // The one source acts as both data source and delegate of the table.
    source_ = std::make_shared<Source>(*this);
    tableView =
        rulescreen::addCheckedItemsTable(column, *root, title, QString::fromLatin1(cellIdentifier), source_, source_);

    installLoadingView(*root, texts_);
    closeOnEscape();
    if (showsSave)
        addSaveShortcut();
}

void NotificationsItemsListViewController::showRows(EditRows rows, bool scrollToTop)
{
    // A null list becomes an empty one, so that rows_ can be dereferenced without a check.
    rows_ = rows ? std::move(rows) : std::make_shared<const std::vector<EditRow>>();
    rulescreen::reloadMarkedRows(
        *tableView, rows_->size(), [this](std::size_t i) { return (*rows_)[i].isSelected; }, scrollToTop);
}

void NotificationsItemsListViewController::showSegment(int segment)
{
    segmentedControl->selectSegment(segment);
}

void NotificationsItemsListViewController::setSaveButtonHidden(bool hidden)
{
    showSaveButton(!hidden);
}

void NotificationsItemsListViewController::customSegmentedControl(CustomSegmentedControl&, int segment)
{
    // A segment change with no presenter set is dropped.
    if (output)
        output->didSelectSegment(segment);
}

} // namespace fleet
