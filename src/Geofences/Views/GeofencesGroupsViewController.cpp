/*
 * Shows geofence groups as table sections, where row 0 is the group's header and the rows after it
 * are its geofences. The nested Source answers the table from the controller's groups_ and turns
 * clicks into calls on output, while held presses and the Left and Right keys are wired in
 * viewDidLoad. New data arrives through update or reloadGroup, which replace groups_, reload the
 * table and put the selection back. All these paths share selected_, so it is written before
 * output is called: a reload made during that call already finds the right row.
 */
#include "Geofences/Views/GeofencesGroupsViewController.hpp"

#include "Commons/Views/RowPress.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QKeyEvent>

namespace fleet {

// Reads the owner's groups_ on each call and keeps no copy, so a change to groups_ has to be
// followed by reloadData, or the table's row counts no longer match the data.
class GeofencesGroupsViewController::Source final : public TableViewDataSource, public TableViewDelegate {
public:
    explicit Source(GeofencesGroupsViewController& owner) : owner_(owner) {}

    int numberOfSections(TableView&) override { return static_cast<int>(owner_.groups_.size()); }
    int numberOfRows(TableView&, int section) override
    {
        return static_cast<int>(owner_.groups_[static_cast<std::size_t>(section)].rowCount());
    }
    TableViewCell& cellForRow(TableView& table, IndexPath indexPath) override
    {
        const auto& group = owner_.groups_[static_cast<std::size_t>(indexPath.section)];
        if (indexPath.row == 0) {
            auto& cell = table.dequeue<GeofenceGroupTableViewCell>(GeofenceGroupTableViewCell::reuseId, indexPath);
            cell.fill(group);
            // Set on each fill, because a dequeued cell may have served another section: the
            // handler must carry the section the cell shows now.
            cell.onMore = [this, section = indexPath.section] {
                owner_.selected_ = IndexPath{section, 0};
                if (owner_.output)
                    owner_.output->didLongPressGroup(static_cast<std::size_t>(section));
            };
            return cell;
        }
        auto& cell = table.dequeue<GeofenceTableViewCell>(GeofenceTableViewCell::reuseId, indexPath);
        // The header takes row 0, so the geofence index is one less than the row: row 3 shows
        // geofencesModels[2].
        cell.fill(group.geofencesModels[static_cast<std::size_t>(indexPath.row - 1)]);
        return cell;
    }
    qreal heightForRow(TableView&, IndexPath indexPath) override
    {
        return owner_.groups_[static_cast<std::size_t>(indexPath.section)].rowHeight(
            static_cast<std::size_t>(indexPath.row));
    }
    void didSelectRow(TableView& table, IndexPath indexPath) override
    {
        owner_.selected_ = indexPath;
        // A header acts as a button and doesn't stay highlighted; selected_ still remembers it for
        // the next reload.
        if (indexPath.row == 0)
            table.deselectRow(indexPath);
        if (!owner_.output)
            return;
        const auto section = static_cast<std::size_t>(indexPath.section);
        if (indexPath.row == 0)
            owner_.output->didTapGroup(section);
        else
            owner_.output->didTapGeofence(section, static_cast<std::size_t>(indexPath.row - 1));
    }

private:
    GeofencesGroupsViewController& owner_;
};

GeofencesGroupsViewController::GeofencesGroupsViewController(const Localization& texts, GeofenceIconLoader iconLoader)
    : texts_(texts), iconLoader_(std::move(iconLoader)), icons_(std::make_unique<IconFontLoader>())
{
}

GeofencesGroupsViewController::~GeofencesGroupsViewController() = default;

// Builds the table, its cells and handlers first and calls viewIsReady last, since output may
// answer at once with update or showEmpty, which need table_ and empty_.
void GeofencesGroupsViewController::viewDidLoad()
{
    QWidget* root = view();
    table_ = makeGeofenceListTable(*root, QString::fromStdString(texts_.text("GROUPS")));
    table_->registerCell(GeofenceGroupTableViewCell::reuseId,
                         [icons = icons_.get(), texts = &texts_](const QString& id) {
                             return new GeofenceGroupTableViewCell(id, *icons, *texts);
                         });
    table_->registerCell(GeofenceTableViewCell::reuseId, [texts = &texts_, loader = iconLoader_](const QString& id) {
        return new GeofenceTableViewCell(id, *texts, loader);
    });
    source_ = std::make_shared<Source>(*this);
    table_->setDataSource(source_);
    table_->setDelegate(source_);
    new RowPress(*table_, [this](IndexPath indexPath) {
        // The press may name a section that groups_ no longer has, so it is checked before the
        // index is passed on.
        if (!output || static_cast<std::size_t>(indexPath.section) >= groups_.size())
            return;
        selected_ = indexPath;
        const auto section = static_cast<std::size_t>(indexPath.section);
        if (indexPath.row == 0)
            output->didLongPressGroup(section);
        else
            output->didLongPressGeofence(section, static_cast<std::size_t>(indexPath.row - 1));
    });
    // Right opens the group of the current row, Left closes it and goes to its header.
    installEventHandler(*table_, [this](QEvent& event) {
        if (event.type() != QEvent::KeyPress || !output)
            return false;
        const int key = static_cast<QKeyEvent&>(event).key();
        const auto current = table_->currentRow();
        if ((key != Qt::Key_Left && key != Qt::Key_Right) || !current ||
            static_cast<std::size_t>(current->section) >= groups_.size())
            return false;
        // Closing the group takes its geofence rows away, so the current row moves to the header
        // first: Left on row 4 of section 2 goes to row 0 of section 2, then asks for group 2 to
        // be closed.
        if (key == Qt::Key_Left && current->row > 0)
            table_->setCurrentRow({current->section, 0});
        selected_ = IndexPath{current->section, 0};
        output->setGroupExpanded(static_cast<std::size_t>(current->section), key == Qt::Key_Right);
        return true;
    });
    empty_ = makeEmptyListLabel(*table_, texts_);
    installLoadingView(*root, texts_);
    if (output)
        output->viewIsReady();
}

void GeofencesGroupsViewController::update(const std::vector<GeofencesGroupViewModel>& groups)
{
    // selected_ is a position, not an identity. With another number of groups its section could
    // mean a different group, so it is dropped; with the same number it is kept.
    const bool sameCount = groups.size() == groups_.size();
    groups_ = groups;
    if (!table_)
        return;
    if (!sameCount)
        selected_.reset();
    table_->reloadData();
    restoreSelection();
}

void GeofencesGroupsViewController::reloadGroup(std::size_t section, const GeofencesGroupViewModel& group)
{
    if (section >= groups_.size())
        return;
    groups_[section] = group;
    if (!table_)
        return;
    // The header is the one row a group has whether open or closed, so the selection goes there.
    selected_ = IndexPath{static_cast<int>(section), 0};
    // The table keeps its geometry as running sums and rebuilds it in one pass.
    table_->reloadData();
    restoreSelection();
}

void GeofencesGroupsViewController::restoreSelection()
{
    // A remembered row can lie past the end of a group that has since closed: with row 3 stored
    // and one row left, nothing is selected and selected_ stays as it was.
    if (!selected_ || static_cast<std::size_t>(selected_->section) >= groups_.size() ||
        selected_->row >= static_cast<int>(groups_[static_cast<std::size_t>(selected_->section)].rowCount()))
        return;
    // Only geofence rows get the highlight; a header just becomes the current row, as after a
    // click on it.
    if (selected_->row > 0)
        table_->selectRow(*selected_);
    table_->setCurrentRow(*selected_);
}

void GeofencesGroupsViewController::showEmpty(bool empty)
{
    if (!table_)
        return;
    empty_->setVisible(empty);
    table_->setBackgroundColor(empty ? namedQColor("light_gray_1") : QColor(Qt::white));
}

void GeofencesGroupsViewController::setBottomInset(double, bool scrollToSelection)
{
    // The panel shrinks the list with it: only the selection is kept in view.
    if (!table_ || !scrollToSelection || !selected_ || static_cast<std::size_t>(selected_->section) >= groups_.size() ||
        selected_->row >= static_cast<int>(groups_[static_cast<std::size_t>(selected_->section)].rowCount()))
        return;
    const QRectF frame = table_->rectForRow(*selected_);
    // Puts the row's centre at the middle of the viewport: a centre at 700 in a viewport 400 high
    // gives an offset of 500.
    table_->setContentOffset(frame.center().y() - table_->viewport()->height() / 2.0);
}

void GeofencesGroupsViewController::showError(const std::string& message)
{
    // A message that comes before the view is loaded is dropped, not kept for later.
    if (isViewLoaded())
        error_.show(*view(), message);
}

} // namespace fleet
