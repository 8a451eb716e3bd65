#include "NotificationsItemsListViewController.hpp"

#include "Commons/Views/CompactItemCell.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QShortcut>
#include <QVBoxLayout>

namespace fleet {

namespace {

constexpr int searchAreaHeight = 52;
constexpr int segmentAreaHeight = 64;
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
        cell.isEnabled = true;
        cell.overlay->setVisible(false);
        cell.iconImageContentView->setVisible(false);
        cell.titleLabel->setText(QString::fromStdString(row.item.name));
        cell.setAccessibleName(QString::fromStdString(row.item.name));
        cell.updateSelection();
        return cell;
    }
    qreal heightForRow(TableView&, IndexPath) override { return rowHeight; }
    void didSelectRow(TableView&, IndexPath indexPath) override { toggle(indexPath); }
    void didDeselectRow(TableView&, IndexPath indexPath) override { toggle(indexPath); }

private:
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

NotificationsItemsListViewController::NotificationsItemsListViewController(const Localization& texts) : texts_(texts) {}

NotificationsItemsListViewController::~NotificationsItemsListViewController() = default;

void NotificationsItemsListViewController::viewDidLoad()
{
    if (output)
        output->viewDidLoad();
}

void NotificationsItemsListViewController::setupView(bool showsSave)
{
    QWidget* root = view();
    root->setAutoFillBackground(true);
    auto palette = root->palette();
    palette.setColor(QPalette::Window, Qt::white);
    root->setPalette(palette);
    const QString title = QString::fromStdString(texts_.text("NOTIFICATION_SELECT_UNITS"));
    root->setAccessibleName(title);

    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    headerView = new HeaderView(texts_, root);
    headerView->setFixedHeight(HeaderView::headerHeight);
    headerView->delegate = weakAs<HeaderViewDelegate>();
    headerView->titleLabel->setText(title);
    headerView->backButton->show();
    headerView->saveButton->setVisible(false);
    column->addWidget(headerView);

    // The search on the theme's colour under the header.
    auto* searchArea = new View(root);
    searchArea->setBackgroundColor(baseColor(*root));
    searchArea->setFixedHeight(searchAreaHeight);
    auto* searchRow = new QVBoxLayout(searchArea);
    searchRow->setContentsMargins(8, 8, 8, 8);
    searchBar = new SearchBar(texts_, searchArea);
    searchBar->applyDefaultStyle();
    const QString search = QString::fromStdString(texts_.text("SEARCH"));
    searchBar->setPlaceholder(search);
    searchBar->setAccessibleName(search);
    searchBar->textField()->setAccessibleName(search);
    searchBar->delegate = weakAs<SearchBarDelegate>();
    searchRow->addWidget(searchBar);
    addShadow(*searchArea, namedQColor("light_gray_4"), {0, 3}, 1, 9);
    column->addWidget(searchArea);

    auto* segmentArea = new View(root);
    segmentArea->setBackgroundColor(namedQColor("light_gray_1"));
    segmentArea->setFixedHeight(segmentAreaHeight);
    auto* segmentRow = new QVBoxLayout(segmentArea);
    segmentRow->setContentsMargins(16, 16, 16, 16);
    segmentedControl = new CustomSegmentedControl(segmentArea);
    segmentedControl->setButtonTitles(
        {QString::fromStdString(texts_.text("UNITS_SIDE_MENU")), QString::fromStdString(texts_.text("GROUPS"))});
    segmentedControl->delegate = weakAs<CustomSegmentedControlDelegate>();
    segmentRow->addWidget(segmentedControl);
    column->addWidget(segmentArea);

    source_ = std::make_shared<Source>(*this);
    tableView = new TableView(TableView::Style::plain, root);
    tableView->setAccessibleName(title);
    tableView->setAllowsMultipleSelection(true);
    tableView->setSeparatorColor(namedQColor("light_gray_3"));
    tableView->setSeparatorLeftInset(0);
    tableView->registerCell<CompactItemCell>(QString::fromLatin1(cellIdentifier));
    tableView->setDataSource(source_);
    tableView->setDelegate(source_);
    column->addWidget(tableView, 1);

    installLoadingView(*root, texts_);
    closeOnEscape();
    auto* find = new QShortcut(QKeySequence::Find, root);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(find, &QShortcut::activated, root,
                     [this] { searchBar->textField()->setFocus(Qt::ShortcutFocusReason); });
    if (showsSave) {
        auto* save = new QShortcut(QKeySequence::Save, root);
        save->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(save, &QShortcut::activated, root, [this] {
            if (headerView->saveButton->isVisible() && output)
                output->didTapSave();
        });
    }
}

void NotificationsItemsListViewController::showRows(EditRows rows, bool scrollToTop)
{
    rows_ = rows ? std::move(rows) : std::make_shared<const std::vector<EditRow>>();
    const auto current = tableView->currentRow();
    tableView->reloadData();
    // A reload clears the table's own selection: the rows' marks set it again.
    for (std::size_t i = 0; i < rows_->size(); ++i)
        if ((*rows_)[i].isSelected)
            tableView->selectRow({0, static_cast<int>(i)});
    if (current && current->row < static_cast<int>(rows_->size()))
        tableView->setCurrentRow(*current);
    if (scrollToTop)
        tableView->setContentOffset(0);
}

void NotificationsItemsListViewController::showSegment(int segment)
{
    segmentedControl->selectSegment(segment);
}

void NotificationsItemsListViewController::setSaveButtonHidden(bool hidden)
{
    headerView->saveButton->setVisible(!hidden);
}

void NotificationsItemsListViewController::didPressBackButton(HeaderView&)
{
    if (output)
        output->didTapBack();
}

void NotificationsItemsListViewController::didPressSaveButton(HeaderView&)
{
    if (output)
        output->didTapSave();
}

void NotificationsItemsListViewController::searchBarTextDidChange(SearchBar&, const QString& text)
{
    if (output)
        output->searchTextDidChange(text.toStdString());
}

void NotificationsItemsListViewController::customSegmentedControl(CustomSegmentedControl&, int segment)
{
    if (output)
        output->didSelectSegment(segment);
}

void NotificationsItemsListViewController::cancelFromKeyboard()
{
    if (output)
        output->didTapBack();
}

} // namespace fleet
