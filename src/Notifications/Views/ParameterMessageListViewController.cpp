/*
 * Shows the parameter names as a checkable list and reports the chosen one to output by its index
 * in rows_. The table's source reads rows_ and chosenName_ straight from the screen, so a change
 * to either shows up after a reload. Outside the wizard a click goes to output at once; inside it
 * the click just records the name, and stepForward reports it later. The choice is kept by name
 * because showRows can replace the list in between. setupView must run before showRows, which uses
 * the table without a check.
 */
#include "ParameterMessageListViewController.hpp"

#include "Commons/Views/KitText.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QVBoxLayout>

namespace fleet {

namespace {

// A parameter's name with a check mark in the theme's colour at the trailing edge when chosen.
class ParameterCell final : public BasicTableViewCell {
public:
    explicit ParameterCell(const QString& identifier) : BasicTableViewCell(identifier), check_(new QLabel(this))
    {
        check_->setText(QStringLiteral("✓"));
        check_->setAlignment(Qt::AlignCenter);
        auto font = textLabel->font();
        font.setPixelSize(15);
        textLabel->setFont(font);
    }
    void configure(const QString& name, bool isSelected)
    {
        textLabel->setText(name);
        setTextColor(*check_, baseColor(*this));
        // Cells are reused, so the mark is set both ways: a cell that was checked for another row
        // has to lose it here.
        check_->setVisible(isSelected);
        setAccessibleName(name);
        setAccessibleDescription(isSelected ? QStringLiteral("✓") : QString());
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        BasicTableViewCell::resizeEvent(event);
        // At a width of 400 the mark spans 356 to 388 and the name 16 to 352, leaving 4 points
        // between them. Below a width of 64 the name's width is held at 0 instead of going
        // negative.
        check_->setGeometry(width() - 44, 0, 32, height());
        textLabel->setGeometry(16, 0, std::max(0, width() - 16 - 48), height());
    }

private:
    QLabel* check_;
};

} // namespace

class ParameterMessageListViewController::Source final : public TableViewDataSource, public TableViewDelegate {
public:
    explicit Source(ParameterMessageListViewController& screen) : screen_(screen) {}

    int numberOfRows(TableView&, int) override { return static_cast<int>(screen_.rows_.size()); }
    qreal heightForRow(TableView&, IndexPath) override { return rowHeight; }
    TableViewCell& cellForRow(TableView& table, IndexPath path) override
    {
        auto& cell = table.dequeue<ParameterCell>(QString::fromLatin1(cellIdentifier), path);
        const auto& row = screen_.rows_.at(static_cast<std::size_t>(path.row));
        // Two sources of a check: the flag that came with the row, and the name picked in the
        // wizard. chosenName_ stays empty outside the wizard.
        cell.configure(QString::fromStdString(row.name), row.isSelected || row.name == screen_.chosenName_);
        return cell;
    }
    void didSelectRow(TableView& table, IndexPath path) override
    {
        table.deselectRow(path);
        if (screen_.wizard()) {
            screen_.chosenName_ = screen_.rows_.at(static_cast<std::size_t>(path.row)).name;
            // The full reload moves the check mark from the old row to the new one. The current
            // row is set again afterwards so the keyboard stays where the click was.
            table.reloadData();
            table.setCurrentRow(path);
            screen_.stepDidChange();
            return;
        }
        if (screen_.output)
            screen_.output->didSelectRow(static_cast<std::size_t>(path.row));
    }

private:
    ParameterMessageListViewController& screen_;
};

ParameterMessageListViewController::ParameterMessageListViewController(const Localization& texts)
    : RuleSearchScreen(texts)
{
}

ParameterMessageListViewController::~ParameterMessageListViewController() = default;

void ParameterMessageListViewController::viewDidLoad()
{
    if (output)
        output->viewIsReady();
}

void ParameterMessageListViewController::setupView()
{
    // A repeated call leaves the views as they are, rather than building a second table over the
    // first.
    if (headerView)
        return;
    const QString title = QString::fromStdString(texts_.text("NOTIFICATION_PARAMETER_MESSAGE"));
    auto& column = addFrame(Qt::white, {.title = title});
    addSearch(column);
    column.addSpacing(8);

    // The screen shares ownership of the source through source_, while the source holds a plain
    // reference back, so it must not be used after the screen is gone.
    source_ = std::make_shared<Source>(*this);
    tableView = new TableView(TableView::Style::plain, view());
    tableView->setAccessibleName(title);
    tableView->setRowHeight(rowHeight);
    tableView->setBackgroundColor(namedQColor("light_gray_1"));
    tableView->setSeparatorColor(namedQColor("light_gray_3"));
    tableView->setSeparatorLeftInset(0);
    tableView->registerCell(QString::fromLatin1(cellIdentifier),
                            [](const QString& identifier) { return new ParameterCell(identifier); });
    tableView->setDataSource(source_);
    tableView->setDelegate(source_);
    column.addWidget(tableView, 1);

    installLoadingView(*view(), texts_);
    closeOnEscape();
    addSaveShortcut();
}

void ParameterMessageListViewController::showRows(std::vector<ParameterMessageRow> rows)
{
    rows_ = std::move(rows);
    // The position is read before the reload and kept by index, not by name. With row 4 current, a
    // new list of 10 keeps row 4 whatever it now holds, while a list of 3 falls back to row 0.
    const auto current = tableView->currentRow();
    tableView->reloadData();
    if (current && current->row < static_cast<int>(rows_.size()))
        tableView->setCurrentRow(*current);
    else if (!rows_.empty())
        tableView->setCurrentRow({0, 0});
    // New rows can add or drop the checked name, which changes the answer of isStepComplete.
    stepDidChange();
}

void ParameterMessageListViewController::setSaveButtonHidden(bool hidden)
{
    showSaveButton(!hidden);
}

void ParameterMessageListViewController::searchBarSearchButtonClicked(SearchBar&)
{
    tableView->setFocus(Qt::OtherFocusReason);
}

namespace {

// Gives the index of the first row with this name. An empty name matches nothing, so "nothing
// chosen" can't pick out a row with an empty name.
std::optional<std::size_t> rowNamed(const std::vector<ParameterMessageRow>& rows, const std::string& name)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!name.empty() && rows[i].name == name)
            return i;
    return std::nullopt;
}

} // namespace

bool ParameterMessageListViewController::isStepComplete() const
{
    return rowNamed(rows_, chosenName_).has_value() || RuleScreen::isStepComplete();
}

void ParameterMessageListViewController::stepForward()
{
    if (!output)
        return;
    // The index is looked up at this moment because the rows may have changed since the click. If
    // the checked name is not among them, the step goes on by the save path instead.
    if (const auto row = rowNamed(rows_, chosenName_))
        output->didSelectRow(*row);
    else
        output->didTapSave();
}

} // namespace fleet
