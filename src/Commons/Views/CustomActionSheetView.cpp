/*
 * Builds an action sheet as a table filling the view, and turns a tap on a row into a call on the
 * sheet's controller. The table asks the data source for rows and hands taps to the row delegate,
 * which reaches the controller through the sheet's sheetOwner(). The last row is treated as cancel
 * both when it is coloured and when it is tapped, so the titles must end with the cancel title. A
 * tap first hides the sheet and only afterwards reports, from the completion of hideActionSheet().
 */
#include "CustomActionSheetView.hpp"

#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Theme.hpp"
#include "ViewHelpers.hpp"

namespace fleet {

int CustomActionSheetDataSourceImpl::numberOfRows(TableView&, int)
{
    return static_cast<int>(titles.size());
}

// The colours are tried in order: disabled, destructive, last, plain. With four titles,
// destructive {1} and disabled {1, 3}, rows 1 and 3 are both grey, although one is destructive and
// the other is the cancel row. A row past the titles gets an empty label.
TableViewCell& CustomActionSheetDataSourceImpl::cellForRow(TableView& tableView, IndexPath indexPath)
{
    auto& cell = tableView.dequeue<BasicTableViewCell>(QString::fromLatin1(reuseIdentifier), indexPath);
    cell.setBackgroundColor(Qt::white);
    QLabel* label = cell.textLabel;
    label->setAlignment(Qt::AlignCenter);
    label->setFont(systemFont(15));
    label->setText(indexPath.row < titles.size() ? titles[indexPath.row] : QString());
    const bool last = indexPath.row == tableView.numberOfRows(indexPath.section) - 1;
    const QColor color = disabledRows.count(indexPath.row)      ? namedQColor("light_gray_4")
                         : destructiveRows.count(indexPath.row) ? namedQColor("red_1")
                         : last                                 ? baseColor(tableView)
                                                                : namedQColor("dark_gray_5");
    setTextColor(*label, color);
    return cell;
}

void CustomActionSheetDelegateImpl::didSelectRow(TableView& tableView, IndexPath indexPath)
{
    // Deselecting comes before the early returns, so a tap on a disabled row leaves no selection
    // behind.
    tableView.deselectRow(indexPath);
    const int rows = tableView.numberOfRows(indexPath.section);
    if (!delegate)
        return;
    if (auto* sheet = delegate.data(); sheet->dataSource && sheet->dataSource->disabledRows.count(indexPath.row))
        return;
    auto owner = delegate->sheetOwner();
    if (!owner)
        return;
    // The completion runs after the hiding, so it holds the controller weakly: if the controller
    // is gone by then, nothing is reported.
    std::weak_ptr<CustomActionSheetViewDelegate> weak = owner;
    // With four rows, row 3 dismisses and rows 0 to 2 report their own index. A sheet with a
    // single title has only a cancel row.
    if (indexPath.row == rows - 1) {
        owner->hideActionSheet([weak] {
            if (auto controller = weak.lock())
                controller->dismissActionSheet();
        });
        return;
    }
    owner->hideActionSheet([weak, row = indexPath.row] {
        if (auto controller = weak.lock())
            controller->didSelectAction(row);
    });
}

CustomActionSheetView::CustomActionSheetView(const Localization& texts, QWidget* parent)
    : View(parent), dataSource(std::make_shared<CustomActionSheetDataSourceImpl>()),
      delegate(std::make_shared<CustomActionSheetDelegateImpl>())
{
    auto* table = new TableView(TableView::Style::plain, this);
    table->registerCell<BasicTableViewCell>(QString::fromLatin1(CustomActionSheetDataSourceImpl::reuseIdentifier));
    table->setDelegate(delegate);
    table->setDataSource(dataSource);
    table->setRowHeight(rowHeight);
    table->setSeparatorLeftInset(24);
    table->setSeparatorColor(namedQColor("light_gray_3"));
    table->setBackgroundColor(Qt::transparent);
    table->setAccessibleName(QString::fromStdString(texts.text("ACTIONS")));
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView = table;
    // The cast holds because the initialiser list has just made this very type; the row delegate
    // needs this pointer to find the sheet.
    static_cast<CustomActionSheetDelegateImpl&>(*delegate).delegate = this;
    table->setGeometry(rect());
}

void CustomActionSheetView::setDataSource(std::shared_ptr<CustomActionSheetDataSourceProtocol> source)
{
    // The member must keep the new source, because the table's own reference does not keep it
    // alive.
    dataSource = std::move(source);
    tableView->setDataSource(dataSource);
    tableView->reloadData();
}

void CustomActionSheetView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    tableView->setGeometry(rect());
}

} // namespace fleet
