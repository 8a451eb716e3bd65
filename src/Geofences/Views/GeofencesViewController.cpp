/*
 * Shows the geofences as a one-section table and holds the table, empty-text and error-banner
 * helpers for geofence lists. Source reads rows_ from the controller and reports clicks to output,
 * and the selection comes back through selectRow or reload. Both store the index in selected_,
 * which setBottomInset uses to centre the row again when the list's height changes. Calls that
 * arrive before viewDidLoad find no table_: reload then only stores its data, and the others do
 * nothing.
 */
#include "Geofences/Views/GeofencesViewController.hpp"

#include "Commons/Views/ResultView.hpp"
#include "Commons/Views/RowPress.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QTimer>

namespace fleet {

TableView* makeGeofenceListTable(QWidget& root, const QString& name)
{
    root.setAccessibleName(name);
    auto* table = new TableView(TableView::Style::plain, &root);
    table->setAccessibleName(name);
    table->setBackgroundColor(Qt::white);
    table->setSeparatorColor(namedQColor("light_gray_3"));
    table->setSeparatorLeftInset(0);
    fillParent(table);
    return table;
}

QLabel* makeEmptyListLabel(TableView& table, const Localization& texts)
{
    auto* label = makeLabel(systemFont(15), namedQColor("dark_gray_5"), &table);
    label->setText(QString::fromStdString(texts.text("GEOFENCES_LIST_IS_EMPTY")));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->hide();
    // Follows the table's size with 16 points free on each side: a table 360 wide gives a label
    // 328 wide. Below 32 the width stays at 0 instead of going negative.
    onResize(table,
             [table = &table, label] { label->setGeometry(16, 0, std::max(0, table->width() - 32), table->height()); });
    return label;
}

void ListErrorBanner::show(QWidget& list, const std::string& message)
{
    // A new message replaces the one on screen, so banners don't pile up. banner_ is a QPointer
    // and turns null once its widget is deleted, whether here or by the timer.
    if (banner_)
        banner_->deleteLater();
    auto* banner = new ResultView(QString::fromStdString(message), ResultViewState::error, std::nullopt, 0, &list);
    banner->setAccessibleName(QString::fromStdString(message));
    banner->setGeometry(0, 0, list.width(), banner->height());
    banner->show();
    banner->raise();
    banner_ = banner;
    // The banner is the timer's context object, so the call is dropped if the banner is destroyed
    // earlier, for example with the list. The lambda holds its own banner, not banner_, so an old
    // timer can't remove a newer message.
    QTimer::singleShot(shownMs, banner, [banner] { banner->deleteLater(); });
}

// Rows are looked up in the owner's rows_ as the table asks for them, so rows_ and the table must
// change together, as reload does.
class GeofencesViewController::Source final : public TableViewDataSource, public TableViewDelegate {
public:
    explicit Source(GeofencesViewController& owner) : owner_(owner) {}

    int numberOfRows(TableView&, int) override { return static_cast<int>(owner_.rows_.size()); }
    TableViewCell& cellForRow(TableView& table, IndexPath indexPath) override
    {
        auto& cell = table.dequeue<GeofenceTableViewCell>(GeofenceTableViewCell::reuseId, indexPath);
        cell.fill(owner_.rows_.viewModel(static_cast<std::size_t>(indexPath.row)));
        return cell;
    }
    void didSelectRow(TableView&, IndexPath indexPath) override
    {
        // The presenter selects the row again, scrolled to the middle.
        if (owner_.output)
            owner_.output->didSelectGeofence(static_cast<std::size_t>(indexPath.row));
    }

private:
    GeofencesViewController& owner_;
};

GeofencesViewController::GeofencesViewController(const Localization& texts, GeofenceIconLoader iconLoader)
    : texts_(texts), iconLoader_(std::move(iconLoader))
{
}

GeofencesViewController::~GeofencesViewController() = default;

void GeofencesViewController::viewDidLoad()
{
    QWidget* root = view();
    table_ = makeGeofenceListTable(*root, QString::fromStdString(texts_.text("GEOFENCES")));
    table_->setRowHeight(GeofenceViewModel::rowHeight);
    // The factory captures a pointer to the texts and its own copy of the icon loader, so it
    // doesn't depend on the controller's members.
    table_->registerCell(GeofenceTableViewCell::reuseId, [texts = &texts_, loader = iconLoader_](const QString& id) {
        return new GeofenceTableViewCell(id, *texts, loader);
    });
    source_ = std::make_shared<Source>(*this);
    table_->setDataSource(source_);
    table_->setDelegate(source_);
    new RowPress(*table_, [this](IndexPath indexPath) {
        if (output)
            output->didLongPressGeofence(static_cast<std::size_t>(indexPath.row));
    });
    empty_ = makeEmptyListLabel(*table_, texts_);
    installLoadingView(*root, texts_);
    // Comes last because output may call reload, showEmpty or showLoading from inside it, and
    // these need the widgets made above.
    if (output)
        output->viewIsReady();
}

void GeofencesViewController::viewWillAppear()
{
    if (output)
        output->viewWillAppear();
}

void GeofencesViewController::reload(GeofenceRows rows, std::optional<std::size_t> selectedIndex)
{
    rows_ = std::move(rows);
    selected_ = selectedIndex;
    if (!table_)
        return;
    for (auto row :
         std::vector<IndexPath>(table_->indexPathsForSelectedRows().begin(), table_->indexPathsForSelectedRows().end()))
        table_->deselectRow(row);
    table_->reloadData();
    // An index past the end selects nothing: with 5 rows, index 5 is ignored.
    if (selectedIndex && *selectedIndex < rows_.size())
        table_->selectRow({0, static_cast<int>(*selectedIndex)});
}

void GeofencesViewController::selectRow(std::size_t index, bool)
{
    if (!table_ || index >= rows_.size())
        return;
    // Kept so that setBottomInset can bring the same row back to the middle later.
    selected_ = index;
    const IndexPath row{0, static_cast<int>(index)};
    table_->selectRow(row);
    table_->setCurrentRow(row);
    // The row in the middle of the list, as far as the list lets it.
    const QRectF frame = table_->rectForRow(row);
    // The offset is the row's centre less half the viewport: a centre at 900 in a viewport 300
    // high gives 750.
    table_->setContentOffset(frame.center().y() - table_->viewport()->height() / 2.0);
}

void GeofencesViewController::showEmpty(bool empty)
{
    if (!table_)
        return;
    empty_->setVisible(empty);
    table_->setBackgroundColor(empty ? namedQColor("light_gray_1") : QColor(Qt::white));
}

void GeofencesViewController::setBottomInset(double, bool scrollToSelection)
{
    // The panel shrinks the list with it, so no row lies under it: only the selection is kept
    // in view.
    if (scrollToSelection && selected_)
        selectRow(*selected_, true);
}

void GeofencesViewController::showError(const std::string& message)
{
    if (isViewLoaded())
        error_.show(*view(), message);
}

} // namespace fleet
