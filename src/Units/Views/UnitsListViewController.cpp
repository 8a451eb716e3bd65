/*
 * Shows a list of units as rows that each embed a card, and reports taps, long presses, scrolling
 * and visibility to `output`. `update` swaps the shared list `rows_`, and the nested `Source`
 * answers the table from that list, so it must be replaced before the table is touched. Cards stay
 * with their cells and are bound to other units as rows change. Rows are rebound in place where
 * the layout allows it and reloaded otherwise.
 */
#include "Units/Views/UnitsListViewController.hpp"

#include "Commons/Views/RowPress.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Units/Views/ListTable.hpp"

#include <QEvent>
#include <QScrollBar>

namespace fleet {

// Calls the factory once per cell, so `cards` must not be empty; the controller's constructor sees
// to that.
UnitTableViewCell::UnitTableViewCell(const QString& reuseIdentifier, const UnitRowCardFactory& cards)
    : TableViewCell(reuseIdentifier), card_(cards(contentView()))
{
    setSelectionStyle(SelectionStyle::none);
    card_->widget()->setParent(contentView());
    // Qt hides a widget when its parent is set, so the card has to be shown again.
    card_->widget()->show();
}

void UnitTableViewCell::bind(const Unit& unit)
{
    card_->update(unit);
    // A row reads as its card shows: the name, then the state, the speed and the age.
    const QString summary = card_->spokenSummary();
    setAccessibleName(summary.isEmpty() ? QString::fromStdString(unit.name) : summary);
}

void UnitTableViewCell::resizeEvent(QResizeEvent* event)
{
    TableViewCell::resizeEvent(event);
    // The card fills the whole content area, which the base class's resize has to lay out first.
    card_->widget()->setGeometry(contentView()->rect());
}

class UnitsListViewController::Source final : public TableViewDataSource, public TableViewDelegate {
public:
    explicit Source(UnitsListViewController& owner) : owner_(owner) {}

    // `update` stores an empty list in place of a null one, so the pointer can be followed here
    // without a check.
    int numberOfRows(TableView&, int) override { return static_cast<int>(owner_.rows_->size()); }
    TableViewCell& cellForRow(TableView& table, IndexPath indexPath) override
    {
        auto& cell = table.dequeue<UnitTableViewCell>(UnitTableViewCell::reuseId, indexPath);
        cell.bind(*(*owner_.rows_)[static_cast<std::size_t>(indexPath.row)]);
        return cell;
    }
    qreal heightForRow(TableView&, IndexPath indexPath) override
    {
        const auto row = static_cast<std::size_t>(indexPath.row);
        // An index past the end of the list gets height 0 instead of a read outside it.
        return row < owner_.rows_->size() ? UnitRowModel::height(*(*owner_.rows_)[row]) : 0;
    }
    void didSelectRow(TableView& table, IndexPath indexPath) override
    {
        table.deselectRow(indexPath);
        const auto row = static_cast<std::size_t>(indexPath.row);
        if (owner_.output && row < owner_.rows_->size())
            owner_.output->didSelect(*(*owner_.rows_)[row]);
    }

private:
    UnitsListViewController& owner_;
};

UnitsListViewController::UnitsListViewController(const Localization& texts, UnitRowCardFactory cards)
    : texts_(texts), cards_(cards ? std::move(cards) : PlaceholderUnitCard::factory(texts))
{
}

UnitsListViewController::~UnitsListViewController() = default;

void UnitsListViewController::viewDidLoad()
{
    // Comes before the visibility hook below, so `output` hears that the view is ready before any
    // show or hide from that hook.
    if (output)
        output->viewIsReady();
    onShownOrHidden(*view(), [this](bool shown) {
        if (output)
            shown ? output->viewDidShow() : output->viewDidHide();
    });
}

void UnitsListViewController::setupInitialState()
{
    QWidget* root = view();
    root->setAccessibleName(QString::fromStdString(texts_.text("UNITS_SIDE_MENU")));
    table_ = makeListTable(*root, root->accessibleName(), [this] {
        // Starting to scroll ends the tab's search editing.
        if (output)
            output->didBeginScrolling();
    });
    table_->setTableFooterView(new QWidget);
    // The maker holds its own copy of the factory, so building a cell doesn't go through this
    // controller.
    table_->registerCell(UnitTableViewCell::reuseId,
                         [cards = cards_](const QString& id) { return new UnitTableViewCell(id, cards); });
    // Kept in a member so that it lives on after this method; one object serves as both data
    // source and delegate.
    source_ = std::make_shared<Source>(*this);
    table_->setDataSource(source_);
    table_->setDelegate(source_);
    new RowPress(*table_, [this](IndexPath indexPath) {
        const auto row = static_cast<std::size_t>(indexPath.row);
        // The row is checked against the current list, which may be shorter than the one the table
        // last showed.
        if (output && row < rows_->size())
            output->didLongPress(*(*rows_)[row]);
    });
    installLoadingView(*root, texts_);
}

void UnitsListViewController::scrollToTop()
{
    if (table_)
        table_->setContentOffset(0);
}

void UnitsListViewController::update(UnitRows rows)
{
    // From here on null and empty mean the same, and the code that reads `rows_` needs only one
    // case.
    if (!rows)
        rows = std::make_shared<const std::vector<FleetUnit>>();
    // Holds the old list alive until its heights have been compared with the new ones.
    const auto old = rows_;
    rows_ = std::move(rows);
    if (!table_)
        return;
    // The same number of rows with the same heights: the rows on screen are bound again in
    // place, their cards stay. Anything else lays the table out anew.
    bool inPlace = !old->empty() && old->size() == rows_->size() && table_->numberOfRows(0) > 0;
    // Stops at the first difference. Heights 70, 70, 90 against 70, 90, 70 fail at the second row
    // and lead to a reload, though the count and the total are the same. The units themselves
    // aren't compared, since a changed order with equal heights can be bound in place too.
    for (std::size_t i = 0; inPlace && i < rows_->size(); ++i)
        inPlace = UnitRowModel::height(*(*old)[i]) == UnitRowModel::height(*(*rows_)[i]);
    if (inPlace) {
        lastUpdate_ = LastUpdate::inPlace;
        // Only rows on screen are bound; the others pick up the new list when `cellForRow` is
        // asked for them. The indexes fit the new list because both have the same size.
        for (const auto& indexPath : table_->indexPathsForVisibleRows())
            if (auto* cell = static_cast<UnitTableViewCell*>(table_->cellForRow(indexPath)))
                cell->bind(*(*rows_)[static_cast<std::size_t>(indexPath.row)]);
    } else {
        lastUpdate_ = LastUpdate::reload;
        table_->reloadData();
    }
}

bool UnitsListViewController::isShown() const
{
    // The loaded check comes first, so `view()` isn't touched for a view that isn't loaded. The
    // cast is there only because `view()` isn't const.
    return isViewLoaded() && const_cast<UnitsListViewController*>(this)->view()->isVisible();
}

// Binds the visible rows again to the list already held, without a new layout, so row heights stay
// as they are. Each card decides for itself whether anything has to be redrawn.
void UnitsListViewController::reloadData()
{
    if (!table_)
        return;
    for (const auto& indexPath : table_->indexPathsForVisibleRows())
        if (auto* cell = static_cast<UnitTableViewCell*>(table_->cellForRow(indexPath)))
            cell->bind(*(*rows_)[static_cast<std::size_t>(indexPath.row)]);
}

} // namespace fleet
