/*
 * Lists the units of one category under a title, a count badge and a search field. Rows come in
 * through update and are kept for the table, which asks for them in cellForRow; title and rows are
 * set by separate calls. Clicks, requests for actions, search text and going back are all passed
 * to `output`, and rows are named there by their position in the list last given to update.
 * Nothing is filtered here. Unit icons are downloaded after the row is shown, and matched to
 * reused cells by the "iconAddress" property.
 */
#include "Dashboard/Views/DashboardUnitsListViewController.hpp"

#include "Commons/Views/CompactItemCell.hpp"
#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/ImageView.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/RowPress.hpp"
#include "Commons/Views/SearchBar.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/View.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/AssetImages.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QKeyEvent>
#include <QLocale>
#include <QShortcut>

namespace fleet {

namespace {

constexpr const char* unitsListCellId = "DashboardUnitsListDisplayManager.cell";

// Shown while a unit's own icon is on its way. `scale` is the device pixel ratio, which keeps the
// picture sharp on dense screens.
QImage unitPlaceholder(qreal scale)
{
    static const AssetImages images;
    return images.image("ic_car_default", QSizeF(24, 24), scale);
}

} // namespace

DashboardUnitsListViewController::DashboardUnitsListViewController(const Localization& texts, DashboardImages images)
    : texts_(texts), images_(std::move(images))
{
}

DashboardUnitsListViewController::~DashboardUnitsListViewController() = default;

void DashboardUnitsListViewController::viewDidLoad()
{
    if (output)
        output->viewIsReady();
}

void DashboardUnitsListViewController::setupInitialState()
{
    QWidget* root = view();
    applyKitPalette(*root);
    setupTableView(TableView::Style::plain);
    setupHeaderView(texts_);
    setupSearchBar(texts_);
    setupSafeAreaLayoutGuideView();
    setupTableViewConstraints();
    setupHeaderViewConstraints();
    setupSearchBarConstraints();
    pinTableViewBelowSearchBar();
    setupSafeAreaLayoutGuideViewConstraints();
    headerView->backButton->show();
    headerView->delegate = weakAs<HeaderViewDelegate>();
    headerView->raise();
    // The search field sits on a band of the theme's colour under the header, as its style
    // (a translucent white field) expects.
    auto* band = new QWidget(root);
    band->setAutoFillBackground(true);
    QPalette bandPalette = band->palette();
    bandPalette.setColor(QPalette::Window, baseColor(*root));
    band->setPalette(bandPalette);
    band->show();
    // A new child lies above its older siblings, so without this the band would cover the search
    // field.
    band->stackUnder(searchBar);
    addShadow(*band, namedQColor("light_gray_4"), QPointF(0, 3), 1, 9);
    // QRect::bottom() is the last pixel row inside the rectangle, hence the added 1: a header at 0
    // with a height of 56 has its bottom at 55, and the band starts at 56. The band is a child of
    // the very widget whose resizing is followed, while the header is tested before use.
    onResize(*root, [band, header = headerView] {
        if (header)
            band->setGeometry(0, header->geometry().bottom() + 1, band->parentWidget()->width(), 52);
    });
    searchBar->applyDefaultStyle();
    searchBar->setAccessibleName(text(texts_, "SEARCH"));
    searchBar->textField()->setAccessibleName(text(texts_, "SEARCH"));
    searchBar->results = tableView;

    tableView->setBackgroundColor(Qt::white);
    tableView->setSeparatorLeftInset(0);
    tableView->setRowHeight(rowHeight);
    tableView->registerCell(QString::fromLatin1(unitsListCellId),
                            [](const QString& id) { return new CompactItemCell(id); });
    tableView->setDataSource(weakAs<TableViewDataSource>());
    tableView->setDelegate(weakAs<TableViewDelegate>());
    new RowPress(*tableView, [this](IndexPath indexPath) {
        if (output)
            output->didRequestActions(static_cast<std::size_t>(indexPath.row));
    });

    blank_ = makeLabel(systemFont(17), namedQColor("dark_gray_2"), tableView);
    blank_->setText(text(texts_, "WORKLIST_IS_EMPTY"));
    blank_->setAlignment(Qt::AlignCenter);
    blank_->setWordWrap(true);
    blank_->hide();
    onResize(*tableView, [this] {
        // Leaves 30 free on both sides: a table 400 wide gives a label 340 wide. A table narrower
        // than 60 would make the width negative, so it is held at 0.
        if (blank_ && tableView)
            blank_->setGeometry(30, 0, std::max(0, tableView->width() - 60), tableView->height());
    });

    auto* find = new QShortcut(QKeySequence::Find, root);
    // The shortcut works while the focus is on this screen or inside it, so other screens in the
    // same window do not react to it.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(find, &QShortcut::activated, root, [this] {
        searchBar->textField()->setFocus(Qt::ShortcutFocusReason);
        // With the old search text selected, typing replaces it.
        searchBar->textField()->selectAll();
    });
    closeOnEscape();
}

// May be called before the widgets exist, so they are tested one by one; a title set that early is
// not stored.
void DashboardUnitsListViewController::setTitle(const std::string& title)
{
    if (headerView)
        headerView->titleLabel->setText(QString::fromStdString(title));
    if (view())
        view()->setAccessibleName(QString::fromStdString(title));
    if (tableView)
        tableView->setAccessibleName(QString::fromStdString(title));
}

// The badge shows `count` as it was handed in, while the empty label depends on `rows`. The two
// can differ: a count of 12 with no rows shows both "12" and the label.
void DashboardUnitsListViewController::update(const std::vector<FleetUnit>& rows, std::size_t count)
{
    rows_ = rows;
    // The header and the label come from the same setup as the table, so testing the table covers
    // them too.
    if (!tableView)
        return;
    headerView->setCountText(QLocale().toString(static_cast<qulonglong>(count)));
    tableView->reloadData();
    blank_->setVisible(rows_.empty());
}

int DashboardUnitsListViewController::numberOfRows(TableView&, int)
{
    return static_cast<int>(rows_.size());
}

TableViewCell& DashboardUnitsListViewController::cellForRow(TableView& table, IndexPath indexPath)
{
    auto& cell = table.dequeue<CompactItemCell>(QString::fromLatin1(unitsListCellId), indexPath);
    cell.setSelectionStyle(TableViewCell::SelectionStyle::none);
    // Cells are reused, so these parts are set every time and do not depend on what the cell
    // showed before.
    cell.overlay->show();
    cell.selectionMark->hide();
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (row >= rows_.size())
        return cell;
    // Relies on update having been given units that are not null.
    const Unit& unit = *rows_[row];
    // QLabel guesses the format by default, and a unit name that looks like markup, such as
    // "<b>7</b>", would lose its tags.
    cell.titleLabel->setTextFormat(Qt::PlainText);
    cell.titleLabel->setText(QString::fromStdString(unit.name));
    cell.setAccessibleName(QString::fromStdString(unit.name));
    const auto address = images_.unitIconAddress ? images_.unitIconAddress(unit) : std::nullopt;
    // Reset ahead of the early return, so that a unit without an icon does not take the download
    // of the unit shown here before.
    cell.setProperty("iconAddress", QString());
    cell.iconImageContentView->setVisible(address.has_value());
    if (!address || !images_.load)
        return cell;
    const QString url = QString::fromStdString(*address);
    cell.setProperty("iconAddress", url);
    // Takes the place of the previous unit's icon at once. It also stays if the download fails,
    // since a null image is ignored below.
    cell.iconImageView->setImage(unitPlaceholder(cell.devicePixelRatioF()));
    QPointer<CompactItemCell> target(&cell);
    images_.load(*address, [target, url](QImage image) {
        // A reused row that shows another unit by now keeps its own icon.
        if (target && !image.isNull() && target->property("iconAddress").toString() == url)
            target->iconImageView->setImage(std::move(image));
    });
    return cell;
}

void DashboardUnitsListViewController::didSelectRow(TableView& table, IndexPath indexPath)
{
    table.deselectRow(indexPath);
    if (output)
        output->didSelectUnit(static_cast<std::size_t>(indexPath.row));
}

void DashboardUnitsListViewController::searchBarTextDidChange(SearchBar&, const QString& text)
{
    // toStdString gives UTF-8, and the text is passed on untrimmed, including when it is empty.
    if (output)
        output->filterUnits(text.toStdString());
}

void DashboardUnitsListViewController::didPressBackButton(HeaderView&)
{
    if (output)
        output->didTapBack();
}

void DashboardUnitsListViewController::cancelFromKeyboard()
{
    if (output)
        output->didTapBack();
}

void DashboardUnitsListViewController::viewDidAppear()
{
    // The rows get the focus first, not the search field, so the keyboard works on the list right
    // away.
    if (tableView)
        tableView->setFocus();
}

} // namespace fleet
