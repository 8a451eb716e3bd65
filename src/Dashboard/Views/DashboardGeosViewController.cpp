/*
 * Lists geofences in a table, with a share bar along the bottom of every row. Data comes in
 * through update, which keeps copies of the rows and shares; the table then reads them back
 * through numberOfRows and cellForRow. Row clicks, the back button and Escape go out through
 * `output`, so no navigation is decided here. The widgets are made in setupInitialState, and until
 * then update stores the data and leaves the display alone. Icons may arrive after a cell has been
 * reused, so the cell's "iconAddress" property records which download it is waiting for.
 */
#include "Dashboard/Views/DashboardGeosViewController.hpp"

#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/AssetImages.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QLocale>
#include <QPainter>

namespace fleet {

namespace {

constexpr const char* geosCellId = "DashboardDataDisplayManager.Cell";

} // namespace

DashboardGeosCategoriesCell::DashboardGeosCategoriesCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent)
{
    setBackgroundColor(Qt::white);
    setSelectionStyle(SelectionStyle::none);
}

void DashboardGeosCategoriesCell::configure(const QString& category, const QString& count, double proportion,
                                            const QColor& color)
{
    category_ = category;
    count_ = count;
    proportion_ = proportion;
    color_ = color;
    setAccessibleName(category + QStringLiteral(", ") + count);
    update();
}

// Kept apart from configure because a downloaded image can come after the texts are already on
// screen. With `hasIcon` true and a null image the row still draws the disc and indents the name.
void DashboardGeosCategoriesCell::setIcon(QImage icon, bool hasIcon)
{
    icon_ = std::move(icon);
    hasIcon_ = hasIcon;
    update();
}

// The base class paints first, so that the row and the bar lie over what it draws. The bar goes
// last, over the bottom edge: a proportion of 0.25 in a row 400 wide gives a bar 100 wide and 2
// high.
void DashboardGeosCategoriesCell::paintEvent(QPaintEvent* event)
{
    TableViewCell::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = rect();
    DashboardRowLook look;
    look.category = category_;
    look.count = count_;
    look.icon = icon_;
    look.hasIcon = hasIcon_;
    look.categoryFont = systemFont(15);
    look.countFont = systemFont(15);
    look.countColor = namedQColor("dark_gray_2");
    look.arrowColor = namedQColor("dark_gray_2");
    paintDashboardRow(painter, frame, look);
    // Smoothing would blur the edges of a bar this thin when its width is fractional.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(0, frame.height() - 2, proportion_ * frame.width(), 2), color_);
}

DashboardGeosViewController::DashboardGeosViewController(const Localization& texts, DashboardImages images)
    : texts_(texts), images_(std::move(images))
{
}

DashboardGeosViewController::~DashboardGeosViewController() = default;

void DashboardGeosViewController::viewDidLoad()
{
    if (output)
        output->viewIsReady();
}

void DashboardGeosViewController::setupInitialState()
{
    QWidget* root = view();
    applyKitPalette(*root);
    root->setAccessibleName(text(texts_, "GEOFENCES"));
    setupTableView(TableView::Style::plain);
    setupHeaderView(texts_);
    setupSafeAreaLayoutGuideView();
    setupTableViewConstraints();
    setupHeaderViewConstraints();
    setupSafeAreaLayoutGuideViewConstraints();
    headerView->titleLabel->setText(text(texts_, "GEOFENCES"));
    headerView->backButton->show();
    headerView->delegate = weakAs<HeaderViewDelegate>();
    headerView->raise();
    tableView->setAccessibleName(text(texts_, "GEOFENCES"));
    tableView->setBackgroundColor(Qt::white);
    tableView->setSeparatorLeftInset(0);
    tableView->setRowHeight(rowHeight);
    tableView->registerCell(QString::fromLatin1(geosCellId),
                            [](const QString& id) { return new DashboardGeosCategoriesCell(id); });
    tableView->setDataSource(weakAs<TableViewDataSource>());
    tableView->setDelegate(weakAs<TableViewDelegate>());
    blank_ = makeLabel(systemFont(15), namedQColor("dark_gray_2"), tableView);
    blank_->setText(text(texts_, "WORKLIST_IS_EMPTY"));
    blank_->setAlignment(Qt::AlignCenter);
    blank_->setWordWrap(true);
    blank_->setAutoFillBackground(true);
    QPalette palette = blank_->palette();
    palette.setColor(QPalette::Window, namedQColor("light_gray_1"));
    blank_->setPalette(palette);
    blank_->hide();
    // The label covers the whole table and is in no layout, so its geometry has to follow every
    // resize by hand. Both pointers are tested because the callback can run after either widget is
    // gone.
    onResize(*tableView, [this] {
        if (blank_ && tableView)
            blank_->setGeometry(0, 0, tableView->width(), tableView->height());
    });
    closeOnEscape();
}

void DashboardGeosViewController::update(const std::vector<DashboardCategoryInfo>& rows,
                                         const std::vector<double>& shares)
{
    rows_ = rows;
    shares_ = shares;
    // Without a table there is nothing to reload, and blank_ is made in the same setup as the
    // table, so this one test covers both.
    if (!tableView)
        return;
    tableView->reloadData();
    blank_->setVisible(rows_.empty());
}

int DashboardGeosViewController::numberOfRows(TableView&, int)
{
    return static_cast<int>(rows_.size());
}

TableViewCell& DashboardGeosViewController::cellForRow(TableView& table, IndexPath indexPath)
{
    auto& cell = table.dequeue<DashboardGeosCategoriesCell>(QString::fromLatin1(geosCellId), indexPath);
    const auto row = static_cast<std::size_t>(indexPath.row);
    // A negative row turns into a huge std::size_t in the cast above, so this one comparison stops
    // both ends of the range. The cell then goes back as it was dequeued.
    if (row >= rows_.size())
        return cell;
    const auto& category = rows_[row];
    // A list of shares shorter than the rows gives an empty bar: with three rows and two shares,
    // the third row gets 0.
    cell.configure(QString::fromStdString(category.name), QLocale().toString(static_cast<qulonglong>(category.count)),
                   row < shares_.size() ? shares_[row] : 0, dashboardColor(category.colorState, cell));
    static const AssetImages images;
    const QImage named = category.imageName && AssetImages::has(*category.imageName)
                             ? images.image(*category.imageName, QSizeF(22, 22), cell.devicePixelRatioF())
                             : QImage();
    // The flag follows the name, not the picture: a category whose image is not among the assets
    // still gets an empty disc, and its text stays in line with the other rows.
    cell.setIcon(named, category.imageName.has_value());
    // Cleared before the early returns below, so that a download begun for the row this cell
    // showed earlier no longer matches and is dropped.
    cell.setProperty("iconAddress", QString());
    if (!category.imagePath || !images_.geofenceAddress || !images_.load)
        return cell;
    const auto address = images_.geofenceAddress(*category.imagePath);
    if (!address)
        return cell;
    const QString url = QString::fromStdString(*address);
    cell.setProperty("iconAddress", url);
    // The download can outlive the cell, hence the guarded pointer; it can also outlive the cell's
    // use for this row, hence the comparison of addresses. A null image leaves the current icon in
    // place.
    QPointer<DashboardGeosCategoriesCell> target(&cell);
    images_.load(*address, [target, url](QImage image) {
        if (target && !image.isNull() && target->property("iconAddress").toString() == url)
            target->setIcon(std::move(image), true);
    });
    return cell;
}

void DashboardGeosViewController::didSelectRow(TableView& table, IndexPath indexPath)
{
    table.deselectRow(indexPath);
    if (output)
        output->didSelectItem(static_cast<std::size_t>(indexPath.row));
}

void DashboardGeosViewController::didPressBackButton(HeaderView&)
{
    if (output)
        output->didTapBack();
}

void DashboardGeosViewController::cancelFromKeyboard()
{
    // Escape makes the same call as the back button, so the presenter handles a single way out.
    if (output)
        output->didTapBack();
}

void DashboardGeosViewController::viewDidAppear()
{
    // Gives the keyboard to the rows as soon as the screen is shown, without a click first.
    if (tableView)
        tableView->setFocus();
}

} // namespace fleet
