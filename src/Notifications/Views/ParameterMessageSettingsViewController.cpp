/*
 * Shows a set of cell controllers as table rows and hands the user's edits back to those same
 * controllers. setupViews builds the frame and table once; showRows then swaps the set and
 * reloads, and the table asks the controllers for heights and contents. Field and checkbox cells
 * carry their row number in a property, by which the edit callbacks find the controller again. A
 * click goes to the row's controller and then to output, and showChoice opens a menu under the row
 * clicked last. setupViews must come before the calls that touch the header or the table.
 */
#include "ParameterMessageSettingsViewController.hpp"

#include "Commons/Views/ActionSheetTableViewCell.hpp"
#include "Commons/Views/ActionSheetViewController.hpp"
#include "Commons/Views/CheckboxTableViewCell.hpp"
#include "Commons/Views/DefaultCellDelegate.hpp"
#include "Commons/Views/FromToTableViewCell.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Notifications/Views/NotificationStepPrompts.hpp"
#include "Notifications/Views/RuleErrorStrip.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QVBoxLayout>

namespace fleet {

namespace {

// The fields' cell: a title line of 32 points over a 44-point line per field.
constexpr int fieldsTitleHeight = 32;
constexpr int fieldHeight = 44;

// Keeps absent and empty apart: no text stays nullopt, while an empty text becomes a present,
// empty QString.
std::optional<QString> qtext(const std::optional<std::string>& text)
{
    return text ? std::optional(QString::fromStdString(*text)) : std::nullopt;
}

} // namespace

// The rows' cells, made by each controller's kind, and their edits handed to the controllers.
class ParameterMessageSettingsViewController::Source final : public TableViewDataSource,
                                                             public TableViewDelegate,
                                                             public FromToCellDelegate,
                                                             public DefaultCellDelegate,
                                                             public std::enable_shared_from_this<Source> {
public:
    explicit Source(ParameterMessageSettingsViewController& screen) : screen_(screen) {}

    // Gives null when there are no rows or the index is out of range, so callers test the result.
    // The pointer is borrowed from rows_ and must not be kept, since showRows may free the
    // controllers.
    NotificationTableCellController* controller(int row) const
    {
        const auto& rows = screen_.rows_;
        if (!rows || row < 0 || static_cast<std::size_t>(row) >= rows->cellControllers().size())
            return nullptr;
        return rows->cellControllers()[static_cast<std::size_t>(row)].get();
    }

    int numberOfRows(TableView&, int) override
    {
        return screen_.rows_ ? static_cast<int>(screen_.rows_->cellControllers().size()) : 0;
    }
    qreal heightForRow(TableView&, IndexPath path) override
    {
        const auto* shown = controller(path.row);
        if (!shown)
            return 0;
        // Two fields take 32 + 2 * 44 = 120 points and one takes 32 + 44 = 76. Checkbox rows grow
        // with their number of values. A new cell type needs a case here, or its rows get height 0
        // and can't be seen.
        switch (shown->cellType()) {
        case NotificationCellType::fromTo:
            return fieldsTitleHeight + 2 * fieldHeight;
        case NotificationCellType::from:
            return fieldsTitleHeight + fieldHeight;
        case NotificationCellType::actionSheet:
            return choiceRowHeight;
        case NotificationCellType::checkbox:
            if (const auto* trigger = std::get_if<ParameterMessageTriggerViewModel>(&shown->item()))
                return CheckboxTableViewCell::heightForValues(trigger->values.size());
            return CheckboxTableViewCell::heightForValues(0);
        }
        return 0;
    }

    TableViewCell& cellForRow(TableView& table, IndexPath path) override
    {
        // The controller's class decides first, then its cell type: fields, then checkboxes, and
        // everything else becomes an action sheet cell. A null controller passes through both
        // casts as null and ends in that last branch too.
        auto* shown = controller(path.row);
        if (auto* fields = dynamic_cast<NotificationFromToTableCellController*>(shown))
            return fieldsCell(table, path, *fields);
        auto* choice = dynamic_cast<NotificationChoiceTableCellController*>(shown);
        if (choice && choice->cellType() == NotificationCellType::checkbox) {
            auto& cell =
                table.dequeue<CheckboxTableViewCell>(QString::fromLatin1(CheckboxTableViewCell::identifier), path);
            // setup gets the values before the loop below looks for the chosen one, as the boxes
            // are matched by their titles.
            const auto* trigger = std::get_if<ParameterMessageTriggerViewModel>(&choice->item());
            if (trigger)
                cell.setup(qtext(trigger->sectionTitle), trigger->values);
            // The first box of the chosen title alone is ticked.
            const QString chosen = QString::fromStdString(choice->currentValue());
            // value_or returns a vector by value, which lives until the loop ends, and is empty
            // when the cell has no boxes. The copied QPointers still point at the cell's own
            // views, so ticking one changes what is shown.
            for (const auto& box : cell.checkboxViews.value_or(std::vector<QPointer<CheckboxView>>{}))
                if (box && box->titleLabel->text() == chosen) {
                    box->isChecked = true;
                    box->updateImage();
                    break;
                }
            // The edit callbacks read this number to find their controller. It is written on each
            // pass because a reused cell may hold another row's number, and an unset property
            // would read as 0 and send the edit to the first row.
            cell.setProperty("row", path.row);
            // shared_from_this works because setupViews creates the source with make_shared; a
            // source made on the stack would throw here.
            cell.delegate = std::static_pointer_cast<DefaultCellDelegate>(shared_from_this());
            cell.setAccessibleName(trigger && trigger->sectionTitle ? QString::fromStdString(*trigger->sectionTitle)
                                                                    : QString());
            return cell;
        }
        auto& cell =
            table.dequeue<ActionSheetTableViewCell>(QString::fromLatin1(ActionSheetTableViewCell::identifier), path);
        if (choice) {
            if (const auto* kind = std::get_if<SpeedControlTypeViewModel>(&choice->item()))
                cell.configure(*kind);
            cell.subtitleLabel->setText(QString::fromStdString(choice->currentValue()));
            // Built from the labels, so it comes after both have their text: a title "A" with the
            // value "B" is read out as "A: B".
            cell.setAccessibleName(cell.titleLabel->text() + QStringLiteral(": ") + cell.subtitleLabel->text());
        }
        return cell;
    }

    void didSelectRow(TableView& table, IndexPath path) override
    {
        table.deselectRow(path);
        if (auto* shown = controller(path.row))
            shown->didSelect();
        // Stored before output is told, because showChoice uses it to find the row its menu opens
        // under.
        screen_.chosenRow_ = path.row;
        if (screen_.output)
            screen_.output->didSelectRow(static_cast<std::size_t>(path.row));
    }

    void fromToCell(FromToTableViewCell& cell, const std::vector<std::string>& texts) override
    {
        // Marks the wizard step as having entries. Typing a value and then restoring the old one
        // still counts, as the flag is not compared with the values.
        screen_.edited_ = true;
        if (auto* fields =
                dynamic_cast<NotificationFromToTableCellController*>(controller(cell.property("row").toInt())))
            fields->fromToCellDidChangeValues(texts);
    }
    void cell(TableViewCell& cell, const std::string& chosen) override
    {
        screen_.edited_ = true;
        if (auto* choice =
                dynamic_cast<NotificationChoiceTableCellController*>(controller(cell.property("row").toInt())))
            choice->didChooseValue(chosen);
    }

private:
    TableViewCell& fieldsCell(TableView& table, IndexPath path, NotificationFromToTableCellController& fields)
    {
        auto& cell = table.dequeue<FromToTableViewCell>(QString::fromLatin1(FromToTableViewCell::identifier), path);
        // Each kind of row fills the cell's setup differently: the parameter row has a section
        // title and no measure, the speed rows have a measure and no section title, and
        // SpeedGisViewModel has no second field. A new kind needs its own branch, since without
        // one the code still compiles and the cell gets no setup.
        std::visit(
            [&cell](const auto& row) {
                using Row = std::decay_t<decltype(row)>;
                if constexpr (std::is_same_v<Row, ParameterMessageFromToViewModel>)
                    cell.setup(QString::fromStdString(row.fromTitle), QString::fromStdString(row.toTitle), std::nullopt,
                               qtext(row.sectionTitle), std::nullopt);
                else if constexpr (std::is_same_v<Row, SpeedViewModel>)
                    cell.setup(QString::fromStdString(row.fromTitle), QString::fromStdString(row.toTitle),
                               QString::fromStdString(row.measure), std::nullopt, std::nullopt);
                else if constexpr (std::is_same_v<Row, SpeedGisViewModel>)
                    cell.setup(QString::fromStdString(row.fromTitle), std::nullopt, QString::fromStdString(row.measure),
                               std::nullopt, std::nullopt);
            },
            fields.item());
        cell.setProperty("row", path.row);
        cell.delegate = std::static_pointer_cast<FromToCellDelegate>(shared_from_this());
        const auto& texts = fields.currentValues();
        // The first text goes to the from field and the last to the to field. {"10", "50"} gives
        // 10 and 50, and a single {"10"} gives 10 to both.
        if (!texts.empty()) {
            cell.setPlaceholders(QString::fromStdString(texts.front()), QString::fromStdString(texts.back()));
        } else {
            // A reused cell may still hold another row's values, so texts and values are both
            // cleared. The default text is written last, or setPlaceholders would replace it.
            cell.setPlaceholders({}, {});
            cell.fromValue.reset();
            cell.toValue.reset();
            cell.fromPlaceholderLabel->setText(cell.defaultPlaceholderText);
            cell.toPlaceholderLabel->setText(cell.defaultPlaceholderText);
        }
        return cell;
    }

    ParameterMessageSettingsViewController& screen_;
};

ParameterMessageSettingsViewController::ParameterMessageSettingsViewController(const Localization& texts)
    : RuleScreen(texts)
{
}

ParameterMessageSettingsViewController::~ParameterMessageSettingsViewController() = default;

void ParameterMessageSettingsViewController::setupViews()
{
    if (headerView)
        return;
    QWidget* root = view();
    // The header starts with no title and no save button; setHeaderTitle and setSaveButtonHidden
    // supply them later.
    auto& column = addFrame(Qt::white, {.title = {}, .saveShown = false, .shadowed = true});

    source_ = std::make_shared<Source>(*this);
    tableView = new TableView(TableView::Style::plain, root);
    tableView->setBackgroundColor(namedQColor("light_gray_1"));
    tableView->setSeparatorColor(namedQColor("light_gray_3"));
    // This cell needs the texts as well as an identifier, hence its own factory. The capture binds
    // to the Localization object itself, not to this screen's member, so that object has to
    // outlive the table's use of the factory.
    tableView->registerCell(
        QString::fromLatin1(FromToTableViewCell::identifier),
        [&texts = texts_](const QString& identifier) { return new FromToTableViewCell(texts, identifier); });
    tableView->registerCell<ActionSheetTableViewCell>(QString::fromLatin1(ActionSheetTableViewCell::identifier));
    tableView->registerCell<CheckboxTableViewCell>(QString::fromLatin1(CheckboxTableViewCell::identifier));
    tableView->setDataSource(source_);
    tableView->setDelegate(source_);
    column.addWidget(tableView, 1);

    addSaveShortcut();
    installLoadingView(*root, texts_);
    closeOnEscape();
}

void ParameterMessageSettingsViewController::showRows(std::shared_ptr<ParameterMessageSettingsRows> rows)
{
    // Releases the previous set, and with it the controllers if nobody else holds them. The reload
    // follows directly so that the table asks for the new ones. A null set is allowed and gives an
    // empty table.
    rows_ = std::move(rows);
    tableView->reloadData();
    if (rows_ && !rows_->cellControllers().empty())
        tableView->setCurrentRow({0, 0});
}

// Gives null before the table exists. The path is written section first, then row.
TableViewCell* ParameterMessageSettingsViewController::cell(int row) const
{
    return tableView ? tableView->cellForRow({0, row}) : nullptr;
}

// The title also serves as the accessible name of the screen and its table. Header and table are
// used unchecked, so setupViews must have run.
void ParameterMessageSettingsViewController::setHeaderTitle(const std::string& title)
{
    const QString shown = QString::fromStdString(title);
    headerView->titleLabel->setText(shown);
    view()->setAccessibleName(shown);
    tableView->setAccessibleName(shown);
    stepDidChange();
}

void ParameterMessageSettingsViewController::setSaveButtonHidden(bool hidden)
{
    showSaveButton(!hidden);
}

void ParameterMessageSettingsViewController::showChoice(std::vector<std::string> titles, const std::string&,
                                                        std::function<void(std::optional<std::size_t>)> completion)
{
    // One completion is shared by the handlers of all the rows, so copying a handler does not copy
    // the function and its state.
    auto answer = std::make_shared<std::function<void(std::optional<std::size_t>)>>(std::move(completion));
    std::vector<ChoiceRow> rows;
    // The handlers hold the screen weakly, so an open menu doesn't keep it alive. If the screen is
    // gone, edited_ is skipped but the completion still gets the index; with three titles the rows
    // answer 0, 1 and 2.
    auto screen = weakAs<ParameterMessageSettingsViewController>();
    for (std::size_t index = 0; index < titles.size(); ++index)
        rows.emplace_back(QString::fromStdString(titles[index]), [screen, answer, index] {
            if (auto shown = screen.lock())
                shown->edited_ = true;
            if (*answer)
                (*answer)(index);
        });
    // Under the row that asked; by keys that is the current row too.
    std::optional<ChoiceAnchor> anchor;
    // Without a cell for that row, for example before a first click while chosenRow_ is -1 and no
    // cell is found, the menu is opened with no anchor.
    if (auto* asked = cell(chosenRow_))
        anchor = ChoiceAnchor::below(*asked);
    // choice_ is a weak pointer, so it does not prolong the menu's life, and choice() gives null
    // once the menu is gone.
    choice_ = ActionSheetViewController::showChoices(*this, texts_, std::move(rows), anchor);
}

void ParameterMessageSettingsViewController::showNamePrompt(const std::string& title, const std::string& confirmTitle,
                                                            const std::string& cancelTitle,
                                                            std::function<void(std::optional<std::string>)> completion)
{
    // A name entered here does not set edited_, which follows edits in the rows and picks from the
    // menu.
    presentNotificationNamePrompt(*this, title, {}, confirmTitle, cancelTitle, std::move(completion));
}

void ParameterMessageSettingsViewController::showQuestion(const std::string& title, const std::string& message,
                                                          const std::string& noTitle, const std::string& yesTitle,
                                                          std::function<void(bool)> completion)
{
    presentNotificationQuestion(*this, title, message, noTitle, yesTitle, std::move(completion));
}

void ParameterMessageSettingsViewController::showError(const std::string& text)
{
    // errorView is a QPointer, so it turns null by itself when the view it points to is destroyed.
    showRuleErrorStrip(*view(), errorView, text);
}

} // namespace fleet
