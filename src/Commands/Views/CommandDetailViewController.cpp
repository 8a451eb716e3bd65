#include "Commands/Views/CommandDetailViewController.hpp"

#include "Commons/Views/CustomButton.hpp"
#include "Commons/Views/ImageView.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/NavigationController.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtColors.hpp"

namespace fleet {
namespace {

constexpr const char* valueCellIdentifier = "Cell";
constexpr const char* unitCellIdentifier = "UnitCell";
constexpr int checkSide = 16;

// A choice: its name, and the theme's check mark at the trailing edge when it is the current one.
class CommandValueTableViewCell final : public TableViewCell {
public:
    explicit CommandValueTableViewCell(const QString& identifier) : TableViewCell(identifier)
    {
        setBackgroundColor(Qt::white);
        setSelectionStyle(SelectionStyle::none);
        textLabel = makeLabel(systemFont(15), namedQColor("dark_gray_5"), contentView());
        textLabel->setTextFormat(Qt::PlainText);
        checkView = new ImageView(contentView());
        checkView->setContentMode(ImageView::ContentMode::scaleAspectFit);
    }

    void configure(const QString& title, bool checked)
    {
        textLabel->setText(title);
        checkView->setImage(checked ? IconFontLoader().image(IconFontCode::check, baseColor(*this), std::nullopt,
                                                             std::nullopt, checkSide)
                                    : QImage());
        setAccessibleName(title);
        setAccessibleDescription(checked ? QStringLiteral("✓") : QString());
    }

    QLabel* textLabel = nullptr;
    ImageView* checkView = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        TableViewCell::resizeEvent(event);
        checkView->setGeometry(width() - 16 - checkSide, (height() - checkSide) / 2, checkSide, checkSide);
        textLabel->setGeometry(16, 0, std::max(0, width() - 48 - checkSide), height());
    }
};

} // namespace

CommandDetailViewController::CommandDetailViewController(const Localization& texts) : texts_(texts) {}

void CommandDetailViewController::viewDidLoad()
{
    QWidget* root = view();
    applyKitPalette(*root);
    setupTableView(TableView::Style::plain);
    setupHeaderView(texts_);
    setupSafeAreaLayoutGuideView();
    setupTableViewConstraints();
    setupHeaderViewConstraints();
    setupSafeAreaLayoutGuideViewConstraints();
    headerView->addBottomSeparator();
    headerView->backButton->show();
    const QString title = viewModel ? text(viewModel->title) : QString();
    headerView->titleLabel->setText(title);
    root->setAccessibleName(title);
    tableView->setAccessibleName(title);
    tableView->setBackgroundColor(Qt::white);
    tableView->registerCell<CommandValueTableViewCell>(QString::fromLatin1(valueCellIdentifier));
    tableView->setDataSource(weakAs<TableViewDataSource>());
    tableView->setDelegate(weakAs<TableViewDelegate>());
    tableView->reloadData();
    if (viewModel)
        for (std::size_t i = 0; i < viewModel->values.size(); ++i)
            if (viewModel->values[i].key == viewModel->currentValue) {
                tableView->setCurrentRow({0, static_cast<int>(i)});
                break;
            }
    closeOnEscape();
}

int CommandDetailViewController::numberOfRows(TableView&, int)
{
    return viewModel ? static_cast<int>(viewModel->values.size()) : 0;
}

TableViewCell& CommandDetailViewController::cellForRow(TableView& table, IndexPath indexPath)
{
    auto& cell = table.dequeue<CommandValueTableViewCell>(QString::fromLatin1(valueCellIdentifier), indexPath);
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (viewModel && row < viewModel->values.size())
        cell.configure(text(viewModel->values[row].key), viewModel->values[row].key == viewModel->currentValue);
    return cell;
}

qreal CommandDetailViewController::heightForRow(TableView&, IndexPath)
{
    return rowHeight;
}

void CommandDetailViewController::didSelectRow(TableView& table, IndexPath indexPath)
{
    table.deselectRow(indexPath);
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (!viewModel || row >= viewModel->values.size())
        return;
    viewModel->currentValue = viewModel->values[row].key;
    table.reloadData();
    table.setCurrentRow(indexPath);
    if (auto form = delegate.lock())
        form->didSelectValue(viewModel->currentValue, viewModel->id);
}

void CommandDetailViewController::close()
{
    auto navigation = navigationController();
    if (navigation && navigation->topViewController().get() == this)
        navigation->popViewController(true);
}

void CommandDetailViewController::didPressBackButton(HeaderView&)
{
    close();
}

void CommandDetailViewController::cancelFromKeyboard()
{
    close();
}

void CommandDetailViewController::viewDidAppear()
{
    if (tableView)
        tableView->setFocus();
}

CommandUnitsPopUpViewController::CommandUnitsPopUpViewController(std::string title, std::vector<std::string> unitNames,
                                                                 const Localization& texts)
    : title_(std::move(title)), unitNames_(std::move(unitNames)), texts_(texts)
{
}

std::optional<QSize> CommandUnitsPopUpViewController::dialogSize()
{
    const int rows = static_cast<int>(std::min<std::size_t>(unitNames_.size(), 5));
    return QSize(width, 56 + rows * rowHeight + 72);
}

void CommandUnitsPopUpViewController::viewDidLoad()
{
    QWidget* root = view();
    applyKitPalette(*root);
    root->setAccessibleName(text(title_));
    titleLabel = makeLabel(systemFont(17, QFont::DemiBold), namedQColor("dark_gray_5"), root);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setText(text(title_));
    titleLabel->setAlignment(Qt::AlignCenter);
    tableView = new TableView(TableView::Style::plain, root);
    tableView->setBackgroundColor(Qt::white);
    tableView->setSeparatorColor(namedQColor("light_gray_3"));
    tableView->setAllowsSelection(false);
    tableView->setAccessibleName(text(title_));
    tableView->registerCell<BasicTableViewCell>(QString::fromLatin1(unitCellIdentifier));
    tableView->setDataSource(weakAs<TableViewDataSource>());
    tableView->setDelegate(weakAs<TableViewDelegate>());
    auto* button = new CustomButton(root);
    button->setText(text(texts_, "OK"));
    button->setAccessibleName(button->text());
    button->setFont(systemFont(16));
    button->setCornerRadius(4);
    button->setEnabled(true);
    button->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(button, &QPushButton::clicked, root, [this] { dismiss(); });
    closeButton = button;
    onResize(*root, [this, root] {
        const int w = root->width();
        const int h = root->height();
        titleLabel->setGeometry(16, 0, std::max(0, w - 32), 56);
        closeButton->setGeometry(24, h - 16 - 44, std::max(0, w - 48), 44);
        tableView->setGeometry(0, 56, w, std::max(0, h - 56 - 72));
    });
    tableView->reloadData();
    closeOnEscape();
}

int CommandUnitsPopUpViewController::numberOfRows(TableView&, int)
{
    return static_cast<int>(unitNames_.size());
}

TableViewCell& CommandUnitsPopUpViewController::cellForRow(TableView& table, IndexPath indexPath)
{
    auto& cell = table.dequeue<BasicTableViewCell>(QString::fromLatin1(unitCellIdentifier), indexPath);
    const auto row = static_cast<std::size_t>(indexPath.row);
    cell.textLabel->setTextFormat(Qt::PlainText);
    cell.textLabel->setFont(systemFont(15));
    setTextColor(*cell.textLabel, namedQColor("dark_gray_5"));
    cell.textLabel->setText(row < unitNames_.size() ? text(unitNames_[row]) : QString());
    cell.setAccessibleName(cell.textLabel->text());
    return cell;
}

qreal CommandUnitsPopUpViewController::heightForRow(TableView&, IndexPath)
{
    return rowHeight;
}

void CommandUnitsPopUpViewController::viewDidAppear()
{
    if (closeButton)
        closeButton->setFocus();
}

} // namespace fleet
