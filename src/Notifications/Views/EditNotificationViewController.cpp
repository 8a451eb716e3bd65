/*
 * Turns the presenter's sections into table rows and sends what the user does in them back to
 * `output`. The nested `Rows` object serves the table as data source and delegate and the checkbox
 * cell as delegate; it keeps no list of its own but reads `viewModels_` through the screen at each
 * call. `showRows` replaces that list whole and reloads the table, so a change on screen comes
 * from a new list and not from edits to a cell. `setupView` has to run before the title or the
 * save button is set, since those use the header and the table without a check.
 */
#include "EditNotificationViewController.hpp"

#include "Commons/Views/CheckboxTableViewCell.hpp"
#include "Commons/Views/DefaultCellDelegate.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/RightDetailTableViewCell.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Notifications/Views/EditNotificationCells.hpp"
#include "Notifications/Views/NotificationStepPrompts.hpp"
#include "Notifications/Views/RuleErrorStrip.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace fleet {

namespace {

QString localized(const Localization& texts, EditNotificationListType type)
{
    return QString::fromStdString(texts.text(titleKey(type)));
}

// The pointer form of `any_cast` gives null instead of throwing, so a row with no value, or one
// that holds another type, reads as empty text.
std::string selectedText(const EditNotificationViewModel& row)
{
    const auto* value = std::any_cast<std::string>(&row.selectedValue);
    return value ? *value : std::string();
}

} // namespace

// The table's data source and delegate: a cell per row kind, the sections' header heights.
class EditNotificationViewController::Rows final : public TableViewDataSource,
                                                   public TableViewDelegate,
                                                   public DefaultCellDelegate {
public:
    // Keeps a plain reference to the screen that owns this object through `rows_`, so its methods
    // may run only while the screen is alive.
    explicit Rows(EditNotificationViewController& screen) : screen_(screen) {}

    // Null for a path outside the list, be it the section or the row. The pointer leads into
    // `viewModels_` and is good only until the next `showRows`.
    const EditNotificationViewModel* row(IndexPath path) const
    {
        const auto& sections = screen_.viewModels_;
        if (path.section < 0 || path.row < 0 || static_cast<std::size_t>(path.section) >= sections.size())
            return nullptr;
        const auto& section = sections[static_cast<std::size_t>(path.section)];
        return static_cast<std::size_t>(path.row) < section.size() ? &section[static_cast<std::size_t>(path.row)]
                                                                   : nullptr;
    }

    int numberOfSections(TableView&) override { return static_cast<int>(screen_.viewModels_.size()); }
    int numberOfRows(TableView&, int section) override
    {
        // `at` throws for a section that does not exist, unlike `row()`, which answers null.
        return static_cast<int>(screen_.viewModels_.at(static_cast<std::size_t>(section)).size());
    }
    qreal heightForHeader(TableView&, int section) override
    {
        // The gap above a section comes from its first row alone; `sectionHeight` of the later
        // rows is not read. An empty section takes no gap.
        const auto& rows = screen_.viewModels_.at(static_cast<std::size_t>(section));
        return rows.empty() ? 0 : rows.front().sectionHeight;
    }
    // A header carries no text: it is only the gap whose size `heightForHeader` gives.
    QWidget* viewForHeader(TableView&, int) override { return new QWidget(); }
    qreal heightForRow(TableView&, IndexPath path) override
    {
        const auto* shown = row(path);
        return shown && shown->type == EditNotificationListType::geofenceControlType ? checkboxRowHeight : rowHeight;
    }

    // The path must lie within the list, as the row is read without a null check. Each kind takes
    // its cell by the identifier that `setupView` registered for it.
    TableViewCell& cellForRow(TableView& table, IndexPath path) override
    {
        // A copy: the cell holds nothing of the list, which the presenter replaces whole.
        const EditNotificationViewModel shown = *row(path);
        const auto& texts = screen_.texts_;
        const QString title = localized(texts, shown.type);
        // Kept optional so that the push cell is told of a missing detail apart from an empty one;
        // the right-detail cell at the end shows both as empty text.
        const auto detail = shown.detail ? std::optional(QString::fromStdString(*shown.detail)) : std::nullopt;
        switch (shown.type) {
        case EditNotificationListType::units:
        case EditNotificationListType::settings: {
            auto& cell = table.dequeue<PushNotificationTableViewCell>(
                QString::fromLatin1(PushNotificationTableViewCell::identifier), path);
            cell.configure(title, detail);
            return cell;
        }
        case EditNotificationListType::remove: {
            auto& cell = table.dequeue<BasicTableViewCell>(QString::fromLatin1(removeIdentifier), path);
            cell.textLabel->setText(title);
            cell.textLabel->setAlignment(Qt::AlignCenter);
            setTextColor(*cell.textLabel, namedQColor("red_1"));
            cell.setAccessibleName(title);
            return cell;
        }
        case EditNotificationListType::geofenceControlType: {
            auto& cell =
                table.dequeue<CheckboxTableViewCell>(QString::fromLatin1(CheckboxTableViewCell::identifier), path);
            // A row without values is set up with an empty list. The choice is then matched by the
            // box's text and not by an index, so `selectedValue` must equal a title exactly,
            // letter case included, for its box to be ticked.
            cell.setup(title, shown.values.value_or(std::vector<std::string>{}));
            // The first box of the chosen title alone is ticked.
            const QString chosen = QString::fromStdString(selectedText(shown));
            for (const auto& box : cell.checkboxViews.value_or(std::vector<QPointer<CheckboxView>>{}))
                if (box && box->titleLabel->text() == chosen) {
                    box->isChecked = true;
                    box->updateImage();
                    break;
                }
            // A tick comes back through `cell()` of this same object, which hands the chosen title
            // to the presenter.
            cell.delegate = std::static_pointer_cast<DefaultCellDelegate>(screen_.rows_);
            cell.setAccessibleName(title);
            return cell;
        }
        case EditNotificationListType::registerEvent: {
            auto& cell = table.dequeue<NotificationSwitchTableViewCell>(
                QString::fromLatin1(NotificationSwitchTableViewCell::identifier), path);
            cell.configure(title, isSwitchValueOn(selectedText(shown)));
            // Set anew each time a cell is taken for the row. It captures no index path, so it
            // stays right when the rows around the switch change. The presenter gets the state as
            // text, "1" for on and "0" for off.
            cell.switchDidChange = [this](bool isOn) {
                if (screen_.output)
                    screen_.output->didChangeRegisterEvent(isOn ? "1" : "0");
            };
            return cell;
        }
        // These two kinds leave the switch and share the right-detail cell below it.
        case EditNotificationListType::name:
        case EditNotificationListType::controlType:
            break;
        }
        auto& cell =
            table.dequeue<RightDetailTableViewCell>(QString::fromLatin1(RightDetailTableViewCell::identifier), path);
        cell.configure(title, detail.value_or(QString()));
        // A screen reader gets title and value as one phrase: "Name" with the detail "Trucks"
        // reads "Name: Trucks", and without a detail just "Name".
        cell.setAccessibleName(detail ? title + QStringLiteral(": ") + *detail : title);
        return cell;
    }

    void didSelectRow(TableView& table, IndexPath path) override
    {
        // A row acts as a button, so it does not stay selected. This is done before the presenter
        // is told, because its answer may replace the rows that the path refers to.
        table.deselectRow(path);
        if (screen_.output)
            screen_.output->didSelectRow(static_cast<std::size_t>(path.section), static_cast<std::size_t>(path.row));
    }

    // The inside/outside choice.
    void cell(TableViewCell&, const std::string& chosen) override
    {
        if (screen_.output)
            screen_.output->didChangeControlTypeSettings(chosen);
    }

private:
    EditNotificationViewController& screen_;
};

EditNotificationViewController::EditNotificationViewController(const Localization& texts) : RuleScreen(texts) {}

EditNotificationViewController::~EditNotificationViewController() = default;

// Builds the frame first, then the table with its cells, then the keys and the loading view. The
// presenter's other calls count on what is made here.
void EditNotificationViewController::setupView()
{
    QWidget* root = view();
    auto& column = addFrame(Qt::white, {.title = {}, .saveShown = true, .shadowed = true});

    rows_ = std::make_shared<Rows>(*this);
    tableView = new TableView(TableView::Style::plain, root);
    tableView->setRowHeight(rowHeight);
    tableView->setBackgroundColor(namedQColor("light_gray_1"));
    tableView->setSeparatorColor(namedQColor("light_gray_3"));
    tableView->registerCell<PushNotificationTableViewCell>(
        QString::fromLatin1(PushNotificationTableViewCell::identifier));
    tableView->registerCell<RightDetailTableViewCell>(QString::fromLatin1(RightDetailTableViewCell::identifier));
    tableView->registerCell<CheckboxTableViewCell>(QString::fromLatin1(CheckboxTableViewCell::identifier));
    // The switch cell needs the texts when it is made, so it is registered with a factory. The
    // factory keeps a reference, so the `Localization` object must outlive the table.
    tableView->registerCell(QString::fromLatin1(NotificationSwitchTableViewCell::identifier),
                            [&texts = texts_](const QString& identifier) {
                                return new NotificationSwitchTableViewCell(texts, identifier);
                            });
    tableView->registerCell<BasicTableViewCell>(QString::fromLatin1(removeIdentifier));
    // Set after the cells are registered: from here on the table can ask `rows_` for a cell, which
    // dequeues by those identifiers.
    tableView->setDataSource(rows_);
    tableView->setDelegate(rows_);
    // Space on the switch's row flips it; on any other row, and Enter, it goes on as a tap.
    installEventHandler(*tableView, [this](QEvent& event) {
        // False lets the event go on to the table's own handling, which covers everything but
        // Space on the switch's row.
        if (event.type() != QEvent::KeyPress || static_cast<QKeyEvent&>(event).key() != Qt::Key_Space)
            return false;
        // There may be no current row, and `row()` also answers null for a position the list no
        // longer has; the key then passes on untouched.
        const auto current = tableView->currentRow();
        const auto* shown = current ? rows_->row(*current) : nullptr;
        if (!shown || shown->type != EditNotificationListType::registerEvent)
            return false;
        flipSwitch(*current);
        // Taken here, so the table does not treat the same Space as a tap as well.
        return true;
    });
    column.addWidget(tableView, 1);

    addSaveShortcut();
    installLoadingView(*root, texts_);
    closeOnEscape();
}

void EditNotificationViewController::showRows(std::vector<std::vector<EditNotificationViewModel>> sections)
{
    // The list is stored before the reload, because the reload reads it through `Rows`. Without a
    // table yet, the list is simply kept.
    viewModels_ = std::move(sections);
    if (tableView)
        tableView->reloadData();
}

// The title also names the view and the table for screen readers. Call it only after `setupView`:
// neither the header nor the table is checked.
void EditNotificationViewController::setHeaderTitle(const std::string& title)
{
    headerView->titleLabel->setText(QString::fromStdString(title));
    view()->setAccessibleName(QString::fromStdString(title));
    tableView->setAccessibleName(QString::fromStdString(title));
}

void EditNotificationViewController::setSaveButtonHidden(bool hidden)
{
    headerView->saveButton->setVisible(!hidden);
}

// Toggles the switch in the shown cell and leaves `viewModels_` as it is. The cast gives null both
// when no cell is shown and when it is of another kind, and then nothing happens.
void EditNotificationViewController::flipSwitch(IndexPath indexPath)
{
    if (auto* shown = dynamic_cast<NotificationSwitchTableViewCell*>(tableView->cellForRow(indexPath)))
        shown->switch_->toggle();
}

TableViewCell* EditNotificationViewController::cell(IndexPath indexPath) const
{
    return tableView ? tableView->cellForRow(indexPath) : nullptr;
}

void EditNotificationViewController::showNamePrompt(const std::string& title, const std::string& text,
                                                    const std::string& confirmTitle, const std::string& cancelTitle,
                                                    std::function<void(std::optional<std::string>)> completion)
{
    presentNotificationNamePrompt(*this, title, text, confirmTitle, cancelTitle, std::move(completion));
}

void EditNotificationViewController::showQuestion(const std::string& title, const std::string& message,
                                                  const std::string& noTitle, const std::string& yesTitle,
                                                  std::function<void(bool)> completion)
{
    presentNotificationQuestion(*this, title, message, noTitle, yesTitle, std::move(completion));
}

void EditNotificationViewController::showError(const std::string& message)
{
    showRuleErrorStrip(*view(), errorView, message);
}

} // namespace fleet
