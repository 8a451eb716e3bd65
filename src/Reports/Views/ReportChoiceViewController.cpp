/*
 * Presents a searchable list of choices and passes each user action out through the callbacks in
 * output, doing no filtering of its own. setupView builds the widgets; show then stores the rows
 * and the marked index and reloads the table, which reads them back through numberOfRows and
 * cellForRow. Typed text leaves through output.search, and the list changes when show is called
 * again. A picked row, the back button and the keyboard cancel all end in output.select, the last
 * two with the marked index. Server icons reach the cells later, through the loader handed to
 * configure.
 */
#include "Reports/Views/ReportChoiceViewController.hpp"

#include "Commons/Views/KitText.hpp"
#include "Commons/Views/ScreenLayout.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QPainter>
#include <QPainterPath>

namespace fleet {
namespace {

constexpr int choiceIconSide = 32;

// The three area shapes share one glyph. none gives a null image, which configure avoids by asking
// for unitDefault instead.
QImage choiceBuiltInImage(ReportObjectImage image)
{
    const QColor color = namedQColor("dark_gray_1");
    switch (image) {
    case ReportObjectImage::line:
    case ReportObjectImage::polygon:
    case ReportObjectImage::circle:
        return IconFontLoader().image(IconFontCode::geofence, color, std::nullopt, std::nullopt, 20);
    case ReportObjectImage::unitDefault:
        return IconFontLoader().image(IconFontCode::units, color, std::nullopt, std::nullopt, 20);
    case ReportObjectImage::none:
        break;
    }
    return {};
}

} // namespace

ReportCheckmarkTableViewCell::ReportCheckmarkTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent)
{
    setBackgroundColor(Qt::white);
    iconImageView = new ImageView(contentView());
    iconImageView->setContentMode(ImageView::ContentMode::scaleAspectFit);
    titleLabel = new ElidedLabel(contentView(), Qt::ElideRight);
    titleLabel->setFont(systemFont(16));
    setTextColor(*titleLabel, namedQColor("dark_gray_5"));
    titleLabel->setTextFormat(Qt::PlainText);
    checkImageView = new ImageView(contentView());
    checkImageView->setContentMode(ImageView::ContentMode::center);
    checkImageView->setImage(
        IconFontLoader().image(IconFontCode::check, baseColor(*this), std::nullopt, std::nullopt, 24));
}

// A cell is reused for other rows, so each call rewrites the text, check mark, icon and address,
// including the parts this row lacks.
void ReportCheckmarkTableViewCell::configure(const ReportChoiceRow& row, bool checked, const ReportIconLoader& loader)
{
    titleLabel->setText(text(row.name));
    checkImageView->setVisible(checked);
    setAccessibleName(text(row.name));
    setAccessibleDescription(checked ? QStringLiteral("✓") : QString());
    // A row with neither an address nor a built-in image has no icon, and resizeEvent then gives
    // that space to the title.
    hasIcon_ = row.iconAddress.has_value() || row.image != ReportObjectImage::none;
    iconImageView->setVisible(hasIcon_);
    // The glyph stands in until the server's icon arrives, and stays if there is no loader or the
    // icon comes back null. A row with an address but image none starts with the units glyph.
    iconImageView->setImage(
        choiceBuiltInImage(row.image == ReportObjectImage::none ? ReportObjectImage::unitDefault : row.image));
    // Set before the loader runs, since its callback compares against this value and may be called
    // at once. A row without an address clears it, so an icon still on its way for the previous
    // row no longer matches.
    address_ = row.iconAddress.value_or(std::string());
    if (row.iconAddress && loader) {
        // A reused cell may show another row by the time the icon arrives.
        loader(*row.iconAddress,
               [cell = QPointer<ReportCheckmarkTableViewCell>(this), address = *row.iconAddress](QImage image) {
                   // The QPointer turns null if the cell is deleted before the icon arrives.
                   if (cell && cell->address_ == address && !image.isNull())
                       cell->iconImageView->setImage(image);
               });
    }
    // hasIcon_ may have changed while the size did not, so the layout is run by hand; the null
    // event skips the base class handler.
    resizeEvent(nullptr);
}

void ReportCheckmarkTableViewCell::resizeEvent(QResizeEvent* event)
{
    if (event)
        TableViewCell::resizeEvent(event);
    const int w = width();
    const int h = height();
    const int leading = hasIcon_ ? 12 : 16;
    iconImageView->setGeometry(leading, (h - choiceIconSide) / 2, choiceIconSide, choiceIconSide);
    checkImageView->setGeometry(w - 16 - 24, (h - 24) / 2, 24, 24);
    const int left = hasIcon_ ? leading + choiceIconSide + 12 : leading;
    // At width 360 with an icon the title starts at 12 + 32 + 12 = 56 and is 360 - 16 - 24 - 8 -
    // 56 = 256 wide; without one it starts at 16 and is 296 wide. The check mark's space is kept
    // on unchecked rows too, and a very narrow cell gives width 0.
    titleLabel->setGeometry(left, 0, std::max(0, w - 16 - 24 - 8 - left), h);
}

// The texts are held by reference and must outlive this controller.
ReportChoiceViewController::ReportChoiceViewController(const Localization& texts, ReportIconLoader loader)
    : texts_(texts), loader_(std::move(loader))
{
}

ReportChoiceViewController::~ReportChoiceViewController() = default;

void ReportChoiceViewController::viewDidLoad()
{
    // Each callback is optional, and calling an empty std::function would throw, hence the test
    // before every call.
    if (output.viewDidLoad)
        output.viewDidLoad();
}

void ReportChoiceViewController::viewWillAppear()
{
    if (output.viewWillAppear)
        output.viewWillAppear();
}

void ReportChoiceViewController::viewDidDisappear()
{
    if (output.viewDidDisappear)
        output.viewDidDisappear();
}

// The setup calls come first because the lines after them use the header, search bar and table
// they provide.
void ReportChoiceViewController::setupView(const std::string& title)
{
    QWidget* root = view();
    applyKitPalette(*root);
    root->setAccessibleName(text(title));
    setupTableView(TableView::Style::plain);
    setupHeaderView(texts_);
    setupSafeAreaLayoutGuideView();
    setupSearchBar(texts_);
    setupHeaderViewConstraints();
    setupSafeAreaLayoutGuideViewConstraints();
    setupSearchBarConstraints();
    setupSearchBarContentView();
    pinTableViewBelowSearchBar();
    headerView->titleLabel->setText(text(title));
    headerView->backButton->show();
    addShadow(*headerView, namedQColor("light_gray_4"), QPointF(0, 3), 1, 9);

    tableView->setSeparatorLeftInset(0);
    tableView->setAccessibleName(text(title));
    tableView->registerCell(QString::fromLatin1(ReportCheckmarkTableViewCell::identifier),
                            [](const QString& id) { return new ReportCheckmarkTableViewCell(id); });
    tableView->setDataSource(weakAs<TableViewDataSource>());
    tableView->setDelegate(weakAs<TableViewDelegate>());

    emptyLabel_ = makeLabel(systemFont(17), namedQColor("dark_gray_5"), root);
    emptyLabel_->setTextFormat(Qt::PlainText);
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setWordWrap(true);
    emptyLabel_->hide();
    ScreenLayout::Placement below;
    below.below = searchBar.data();
    below.top = 8;
    ScreenLayout::of(*root).place(emptyLabel_, below);
    // Siblings created later are stacked above the header and would cover its shadow.
    headerView->raise();
    closeOnEscape();
}

// The marked index counts within these same rows. Before the table exists, the rows and the mark
// are stored and nothing is drawn.
void ReportChoiceViewController::show(const std::vector<ReportChoiceRow>& rows, std::optional<std::size_t> marked,
                                      const std::optional<std::string>& emptyText)
{
    rows_ = rows;
    marked_ = marked;
    if (!tableView)
        return;
    tableView->reloadData();
    // The empty text shows only over an empty list, and goes again with the next rows.
    const bool empty = rows_.empty() && emptyText;
    emptyLabel_->setText(empty ? text(*emptyText) : QString());
    emptyLabel_->setVisible(empty);
    if (marked_)
        tableView->setCurrentRow({0, static_cast<int>(*marked_)});
}

int ReportChoiceViewController::numberOfRows(TableView&, int)
{
    return static_cast<int>(rows_.size());
}

TableViewCell& ReportChoiceViewController::cellForRow(TableView& table, IndexPath indexPath)
{
    auto& cell = table.dequeue<ReportCheckmarkTableViewCell>(
        QString::fromLatin1(ReportCheckmarkTableViewCell::identifier), indexPath);
    const auto row = static_cast<std::size_t>(indexPath.row);
    // An index beyond the rows leaves the cell as it was dequeued. With no marked row the
    // comparison is false for each row, so no check mark shows.
    if (row < rows_.size())
        cell.configure(rows_[row], marked_ == row, loader_);
    return cell;
}

// Passes on the index within the rows last shown. marked_ is left alone here, so the check mark
// moves when show is called with a new mark.
void ReportChoiceViewController::didSelectRow(TableView& table, IndexPath indexPath)
{
    table.deselectRow(indexPath);
    if (output.select)
        output.select(static_cast<std::size_t>(indexPath.row));
}

// Going back counts as choosing the row already marked, or nullopt if there is none; leaving the
// screen is up to the callback.
void ReportChoiceViewController::didPressBackButton(HeaderView&)
{
    if (output.select)
        output.select(marked_);
}

void ReportChoiceViewController::cancelFromKeyboard()
{
    if (output.select)
        output.select(marked_);
}

void ReportChoiceViewController::searchBarTextDidChange(SearchBar&, const QString& value)
{
    if (output.search)
        output.search(value.toStdString());
}

void ReportChoiceViewController::searchBarSearchButtonClicked(SearchBar& bar)
{
    // Return in the search field moves to the list, whose arrows then pick a row.
    bar.textField()->clearFocus();
    if (tableView && !rows_.empty()) {
        tableView->setFocus(Qt::OtherFocusReason);
        // A row that is already current, such as the marked one, is kept; otherwise the arrows
        // start from the first.
        if (!tableView->currentRow())
            tableView->setCurrentRow({0, 0});
    }
}

} // namespace fleet
