/*
 * Shows the trigger kinds as a list and passes the index of the chosen row to the presenter.
 * setupView builds the widgets and must run before show, which fills them. Outside a wizard a
 * click goes straight to the presenter; inside one it only sets `chosen_`, and stepForward sends
 * that index later. The table reads its rows from `values_` through the nested class, so the two
 * members are the state that the table, the wizard step and chosenKind share.
 */
#include "SingleSelectionListViewController.hpp"

#include "Commons/Views/KitText.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Notifications/Views/NotificationStepPrompts.hpp"
#include "Notifications/Views/RuleErrorStrip.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QVBoxLayout>

namespace fleet {

// Data source and delegate of the table in one object that keeps no rows of its own. It reads the
// screen's members through a plain reference, so it must not be used after the screen is gone, and
// a change of `values_` needs a reload to be seen.
class SingleSelectionListViewController::Rows final : public TableViewDataSource, public TableViewDelegate {
public:
    explicit Rows(SingleSelectionListViewController& screen) : screen_(screen) {}

    int numberOfRows(TableView&, int) override { return static_cast<int>(screen_.values_.size()); }
    qreal heightForRow(TableView&, IndexPath) override { return rowHeight; }
    TableViewCell& cellForRow(TableView& table, IndexPath path) override
    {
        auto& cell = table.dequeue<BasicTableViewCell>(QString::fromLatin1(cellIdentifier), path);
        const QString title = QString::fromStdString(screen_.values_.at(static_cast<std::size_t>(path.row)));
        cell.textLabel->setText(title);
        setTextColor(*cell.textLabel, namedQColor("dark_gray_5"));
        cell.setAccessibleName(title);
        // In the wizard the kind marked shows highlighted until Next goes on with it.
        cell.setSelectionStyle(screen_.wizard() ? TableViewCell::SelectionStyle::defaultStyle
                                                : TableViewCell::SelectionStyle::none);
        return cell;
    }
    void didSelectRow(TableView& table, IndexPath path) override
    {
        // In the wizard the row stays selected, the choice Next goes on with.
        if (screen_.wizard()) {
            screen_.chosen_ = static_cast<std::size_t>(path.row);
            // Told after `chosen_` is set, because isStepComplete and chosenKind answer from it.
            screen_.stepDidChange();
            return;
        }
        // Outside the wizard a row is a single action and not a lasting choice, so its selection
        // is taken back before the presenter hears of it.
        table.deselectRow(path);
        if (screen_.output)
            screen_.output->didSelectRow(static_cast<std::size_t>(path.row));
    }

private:
    SingleSelectionListViewController& screen_;
};

SingleSelectionListViewController::SingleSelectionListViewController(const Localization& texts) : RuleScreen(texts) {}

SingleSelectionListViewController::~SingleSelectionListViewController() = default;

void SingleSelectionListViewController::setupView()
{
    // addFrame sets `headerView`, so a second call finds it and returns instead of building a
    // second column on the same root.
    if (headerView)
        return;
    // The title is left empty here, as it arrives with show.
    auto& column = addFrame(namedQColor("light_gray_1"), {.title = {}, .saveShown = false, .shadowed = true});
    column.addSpacing(16);

    rows_ = std::make_shared<Rows>(*this);
    tableView = new TableView(TableView::Style::plain, view());
    tableView->setRowHeight(rowHeight);
    tableView->setBackgroundColor(namedQColor("light_gray_1"));
    tableView->setSeparatorColor(namedQColor("light_gray_3"));
    tableView->registerCell<BasicTableViewCell>(QString::fromLatin1(cellIdentifier));
    tableView->setDataSource(rows_);
    tableView->setDelegate(rows_);
    column.addWidget(tableView, 1);

    installLoadingView(*view(), texts_);
    closeOnEscape();
}

void SingleSelectionListViewController::show(const std::string& title, const std::vector<std::string>& values)
{
    // Set before the reload, during which the table asks for the row count and the cells.
    values_ = values;
    const QString shown = QString::fromStdString(title);
    headerView->titleLabel->setText(shown);
    view()->setAccessibleName(shown);
    tableView->setAccessibleName(shown);
    tableView->reloadData();
    // The choice is kept by index and not by text. With a choice of 2, a new list of two values
    // drops it, while a choice of 1 stays and marks whatever now stands in that row.
    if (chosen_ && *chosen_ >= values_.size())
        chosen_.reset();
    // The reload clears the table's own selection, so the mark is set again from `chosen_`.
    if (chosen_)
        tableView->selectRow({0, static_cast<int>(*chosen_)});
    // The arrow keys start from the marked row, or from the first one when nothing is marked. An
    // empty list has no row to start from.
    if (!values_.empty())
        tableView->setCurrentRow({0, chosen_ ? static_cast<int>(*chosen_) : 0});
    tableView->setFocus(Qt::OtherFocusReason);
    // Both the heading, read from the header's label, and the completeness may have changed above.
    stepDidChange();
}

// Replaces the base class's way through the header's save: the marked row reaches the presenter by
// the same call as a click outside the wizard. With nothing marked it does nothing.
void SingleSelectionListViewController::stepForward()
{
    if (chosen_ && output)
        output->didSelectRow(*chosen_);
}

std::optional<UnitNotification::ControlType> SingleSelectionListViewController::chosenKind() const
{
    if (!chosen_ || *chosen_ >= values_.size())
        return std::nullopt;
    // The kind is found from the row's text, so the values shown have to be titles localized with
    // these same texts.
    return controlTypeFromLocalizedTitle(values_[*chosen_], texts_);
}

void SingleSelectionListViewController::showNamePrompt(const std::string& title, const std::string& confirmTitle,
                                                       const std::string& cancelTitle,
                                                       std::function<void(std::optional<std::string>)> completion)
{
    presentNotificationNamePrompt(*this, title, {}, confirmTitle, cancelTitle, std::move(completion));
}

void SingleSelectionListViewController::showQuestion(const std::string& title, const std::string& message,
                                                     const std::string& noTitle, const std::string& yesTitle,
                                                     std::function<void(bool)> completion)
{
    presentNotificationQuestion(*this, title, message, noTitle, yesTitle, std::move(completion));
}

void SingleSelectionListViewController::showError(const std::string& text)
{
    // `errorView` is the slot that remembers the strip, which lets the next error replace it.
    showRuleErrorStrip(*view(), errorView, text);
}

} // namespace fleet
