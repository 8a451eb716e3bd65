/*
 * Shows a fixed list of period presets with a cancel row at the end, and acts as its own table's
 * data source and row delegate. The table reaches the view through a handle that owns nothing, so
 * neither keeps the other alive. Colours and texts are read each time a cell is filled, so a
 * changed appearance needs a reload to show. The texts are held by reference and must outlive the
 * view.
 */
#include "DatePeriodSelectionView.hpp"

#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Theme.hpp"
#include "ViewHelpers.hpp"

#include <array>

namespace fleet {

namespace {
// The position of a key is the index reported to the delegate, and the last key must be the cancel
// row. Another preset also needs the upper bound in didSelectRow() raised, or its row would report
// nothing.
constexpr std::array<const char*, 5> rowKeys{"TODAY", "YESTERDAY", "LOCATOR_1WEEK", "MONTH", "CANCEL"};
} // namespace

DatePeriodSelectionView::DatePeriodSelectionView(const Localization& texts, QWidget* parent)
    : View(parent), appearance{std::nullopt, namedQColor("dark_gray_5")}, self_(nonOwningHandle(this)), texts_(texts)
{
    setBackgroundColor(Qt::white);
    auto* table = new TableView(TableView::Style::plain, this);
    table->registerCell<BasicTableViewCell>(QString::fromLatin1(reuseIdentifier));
    table->setRowHeight(rowHeight);
    table->setSeparatorLeftInset(24);
    table->setSeparatorRightInset(24);
    table->setSeparatorColor(namedQColor("light_gray_3"));
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setAccessibleName(QString::fromStdString(texts_.text("A11Y_PERIOD")));
    // The cast pointers share ownership with self_, so weak references made from them expire when
    // self_ is destroyed.
    table->setDataSource(std::static_pointer_cast<TableViewDataSource>(self_));
    table->setDelegate(std::static_pointer_cast<TableViewDelegate>(self_));
    tableView = table;
    table->reloadData();
}

int DatePeriodSelectionView::numberOfRows(TableView&, int)
{
    return static_cast<int>(rowKeys.size());
}

TableViewCell& DatePeriodSelectionView::cellForRow(TableView& table, IndexPath indexPath)
{
    auto& cell = table.dequeue<BasicTableViewCell>(QString::fromLatin1(reuseIdentifier), indexPath);
    cell.setBackgroundColor(Qt::white);
    const bool cancel = indexPath.row == static_cast<int>(rowKeys.size()) - 1;
    // The row is clamped before the lookup, so one out of range still reads a valid key: -1 reads
    // the first and 7 the last.
    const std::size_t row = std::min<std::size_t>(std::max(indexPath.row, 0), rowKeys.size() - 1);
    cell.textLabel->setAlignment(Qt::AlignCenter);
    cell.textLabel->setText(QString::fromStdString(texts_.text(rowKeys[row])));
    cell.textLabel->setFont(systemFont(17, cancel ? QFont::DemiBold : QFont::Normal));
    setTextColor(*cell.textLabel,
                 cancel ? appearance.cancelButtonTitleColor.value_or(baseColor(table)) : appearance.textColor);
    return cell;
}

void DatePeriodSelectionView::didSelectRow(TableView& table, IndexPath indexPath)
{
    table.deselectRow(indexPath);
    auto owner = delegate.lock();
    if (!owner)
        return;
    // Cancel is tested first: of the five rows, row 4 cancels and rows 0 to 3 report themselves.
    if (indexPath.row == table.numberOfRows(indexPath.section) - 1)
        owner->didCancelPeriodSelection();
    else if (indexPath.row >= 0 && indexPath.row <= 3)
        owner->didSelectPeriod(indexPath.row);
}

void DatePeriodSelectionView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    // No layout manages the table, so it gets its size here.
    tableView->setGeometry(rect());
}

} // namespace fleet
