/*
 * Shows the saved accounts as a table and passes the user's choices to output, which supplies the
 * rows, titles and loading state. Loading the view tells output that it is ready;
 * setupInitialState() then has to build the table before reloads or spinners can show. Picking a
 * row goes straight to output, while removal goes through a menu or key press and then a
 * confirmation alert. During a sign-in loadingPosition_ remembers the busy row, and the table
 * takes no input until hideLoading() undoes it.
 */
#include "KeychainUsersListViewController.hpp"

#include "Commons/Views/ActivityView.hpp"
#include "Commons/Views/AlertFactory.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QResizeEvent>

namespace fleet {

namespace {
} // namespace

KeychainUserCell::KeychainUserCell(const Localization& texts, const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent),
      titleLabel(makeLabel(systemFont(17), namedQColor("dark_gray_5"), contentView())),
      subtitleLabel(makeLabel(systemFont(12), namedQColor("dark_gray_5_with_alpha_50"), contentView())),
      spinner(new ActivityView(texts, std::nullopt, 45, 1, contentView()))
{
    spinner->resize(20, 20);
    spinner->hide();
}

// Visibility and animation change together, so a hidden spinner does not keep animating.
void KeychainUserCell::setLoading(bool loading)
{
    spinner->setVisible(loading);
    if (loading)
        spinner->startAnimating();
    else
        spinner->stopAnimating();
}

// Centres the title and subtitle as one block and keeps room at the right for the spinner, whether
// or not it shows. In a cell 320 wide and 52 high, with text heights of 20 and 14, both labels are
// 260 wide, the title starts at 9 and the subtitle at 29. Without a subtitle the title alone is
// centred, at 16.
void KeychainUserCell::resizeEvent(QResizeEvent* event)
{
    TableViewCell::resizeEvent(event);
    const int trailing = 16 + 20 + 8;
    const bool hasSubtitle = !subtitleLabel->text().isEmpty();
    const int titleHeight = titleLabel->sizeHint().height();
    const int subtitleHeight = hasSubtitle ? subtitleLabel->sizeHint().height() : 0;
    const int top = (height() - titleHeight - subtitleHeight) / 2;
    titleLabel->setGeometry(16, top, width() - 16 - trailing, titleHeight);
    subtitleLabel->setGeometry(16, top + titleHeight, width() - 16 - trailing, subtitleHeight);
    subtitleLabel->setVisible(hasSubtitle);
    spinner->move(width() - 16 - spinner->width(), (height() - spinner->height()) / 2);
}

// output must be set before the view loads, since this is the one place that reports
// viewIsReady().
void KeychainUsersListViewController::viewDidLoad()
{
    view()->setAccessibleName(text(texts_.text("A11Y_SAVED_ACCOUNTS")));
    if (output)
        output->viewIsReady();
}

void KeychainUsersListViewController::setupInitialState()
{
    auto* root = view();
    // The owner's background shows through.
    root->setAutoFillBackground(false);
    tableView_ = new TableView(TableView::Style::plain, root);
    tableView_->setAccessibleName(text(texts_.text("A11Y_SAVED_ACCOUNTS")));
    tableView_->setBackgroundColor(Qt::transparent);
    tableView_->setRowHeight(rowHeight);
    tableView_->setSeparatorColor(namedQColor("light_gray_3"));
    tableView_->setSeparatorLeftInset(16);
    auto* footer = new QWidget;
    footer->setFixedHeight(0); // no separators below the last row
    tableView_->setTableFooterView(footer);
    tableView_->registerCell(QString::fromLatin1(KeychainUserCell::identifier),
                             [this](const QString& identifier) { return new KeychainUserCell(texts_, identifier); });
    tableView_->setDataSource(weakAs<TableViewDataSource>());
    tableView_->setDelegate(weakAs<TableViewDelegate>());
    fillParent(tableView_);

    // The desktop's forms of the row's swipe action.
    installEventHandler(*tableView_->viewport(), [this](QEvent& event) {
        // Every context-menu event on the viewport is reported as handled, even when it hits no
        // row and opens no menu.
        if (event.type() != QEvent::ContextMenu)
            return false;
        const auto& menuEvent = static_cast<QContextMenuEvent&>(event);
        auto indexPath = tableView_->indexPathForRow(menuEvent.pos());
        // A menu opened from the keyboard may carry a position outside any row, so the current row
        // is used. A right click on empty space gets no such fallback.
        if (!indexPath && menuEvent.reason() == QContextMenuEvent::Keyboard)
            indexPath = tableView_->currentRow();
        if (indexPath)
            requestRemoval(indexPath->row);
        return true;
    });
    installEventHandler(*tableView_, [this](QEvent& event) {
        if (event.type() != QEvent::KeyPress)
            return false;
        const auto key = static_cast<QKeyEvent&>(event).key();
        // Without a current row the key is not consumed and goes on to the usual handling.
        if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && tableView_->currentRow()) {
            if (output)
                output->didRequestRemoval(tableView_->currentRow()->row);
            return true;
        }
        return false;
    });
}

// Offers no menu for a row that is loading, nor for any row while loadingPosition_ is set.
void KeychainUsersListViewController::requestRemoval(int row)
{
    if (!output || output->isLoading(row) || loadingPosition_)
        return;
    QMenu menu(tableView_);
    auto* remove = menu.addAction(text(texts_.text("REMOVE")));
    remove->setIcon(QIcon());
    menu.setAccessibleName(text(output->title(row)));
    // exec() runs its own event loop, so output may have changed by the time it returns and is
    // checked again. A dismissed menu returns null, which never equals the action, and nothing is
    // removed.
    if (menu.exec(QCursor::pos()) == remove && output)
        output->didRequestRemoval(row);
}

void KeychainUsersListViewController::showLoading(int row)
{
    // Recorded before the table check, so requestRemoval() and hideLoading() know the busy row
    // even if the table does not exist yet.
    loadingPosition_ = row;
    if (!tableView_)
        return;
    tableView_->scrollToRow({0, row});
    // The cast gives null when there is no cell for the row. A cell configured later gets its
    // spinner from output->isLoading() instead.
    if (auto* cell = dynamic_cast<KeychainUserCell*>(tableView_->cellForRow({0, row})))
        cell->setLoading(true);
    // The whole list takes no input while an account signs in.
    tableView_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // Ignoring the mouse is not enough: without this the table could still be given focus by Tab
    // or a click.
    tableView_->setFocusPolicy(Qt::NoFocus);
}

void KeychainUsersListViewController::hideLoading()
{
    if (tableView_) {
        tableView_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        tableView_->setFocusPolicy(Qt::StrongFocus);
        if (loadingPosition_)
            if (auto* cell = dynamic_cast<KeychainUserCell*>(tableView_->cellForRow({0, *loadingPosition_})))
                cell->setLoading(false);
    }
    // Cleared last, because the position is needed above to find the cell whose spinner must stop.
    loadingPosition_.reset();
}

void KeychainUsersListViewController::reloadData()
{
    if (tableView_)
        tableView_->reloadData();
}

// Only asks; the removal itself is left to output once OK is chosen. Cancel has no handler, so it
// changes nothing.
void KeychainUsersListViewController::showRemovalConfirmation(int row, const std::string& title,
                                                              const std::string& message)
{
    auto alert = AlertFactory::makeAlert(text(title), text(message));
    alert->addAction(std::make_shared<AlertAction>(text(texts_.text("CANCEL")), AlertAction::Style::defaultStyle));
    // The action holds output weakly, so an open alert does not keep it alive, and OK does nothing
    // once it is gone. The row is captured as an index, so it means the account at that position
    // when the alert was made.
    auto ok = std::make_shared<AlertAction>(text(texts_.text("OK")), AlertAction::Style::defaultStyle,
                                            [weak = std::weak_ptr(output), row](AlertAction&) {
                                                if (auto presenter = weak.lock())
                                                    presenter->didConfirmRemoval(row);
                                            });
    alert->addAction(ok);
    alert->setPreferredAction(ok);
    present(alert);
}

int KeychainUsersListViewController::numberOfRows(TableView&, int)
{
    return output ? output->numberOfRows() : 0;
}

TableViewCell& KeychainUsersListViewController::cellForRow(TableView& table, IndexPath indexPath)
{
    auto& cell = table.dequeue<KeychainUserCell>(QString::fromLatin1(KeychainUserCell::identifier), indexPath);
    configure(cell, indexPath.row);
    return cell;
}

// Needs output to be set; without it numberOfRows() reports no rows to configure. Every visible
// property is set on each call, including an empty subtitle and a stopped spinner, so a reused
// cell keeps nothing from its former row.
void KeychainUsersListViewController::configure(KeychainUserCell& cell, int row)
{
    const QString title = text(output->title(row));
    const auto subtitle = output->subtitle(row);
    cell.titleLabel->setText(title);
    cell.subtitleLabel->setText(subtitle ? text(*subtitle) : QString());
    cell.setAccessibleName(subtitle ? title + QStringLiteral(", ") + text(*subtitle) : title);
    cell.setLoading(output->isLoading(row));
    // New texts do not change the cell's size, so Qt would send no resize event and the labels
    // would keep their old geometry. An event with equal old and new sizes runs the layout at
    // once.
    QResizeEvent relayout(cell.size(), cell.size());
    QCoreApplication::sendEvent(&cell, &relayout);
}

void KeychainUsersListViewController::didSelectRow(TableView& table, IndexPath indexPath)
{
    // Selection serves only as a click here, so the highlight is cleared before output is told.
    table.deselectRow(indexPath);
    if (output)
        output->didSelectRow(indexPath.row);
}

} // namespace fleet
