/*
 * Builds three panels of the geofence editor as tables: a settings list, a multiple-choice list
 * and a visible-range form. In each, viewDidLoad creates the table, registers its cells and then
 * installs a nested Source, which reads its rows from the owning controller and turns them into
 * cells. Data comes in through update, show or the range editor's model, and the user's choices go
 * out through the output or the callbacks given by the owner. The first two panels store incoming
 * rows before they look for a table, so data may arrive before the view is loaded. A cell type
 * must be registered under the identifier its Source later dequeues.
 */
#include "Geofences/Views/GeofenceEditorPanels.hpp"

#include "Commons/Views/CompactItemCell.hpp"
#include "Commons/Views/ImageDrawing.hpp"
#include "Commons/Views/ImageView.hpp"
#include "Commons/Views/ItemsListTableViewCell.hpp"
#include "Commons/Views/NameValueTableViewCell.hpp"
#include "Commons/Views/TextInputAlertController.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Geofences/GeofenceRows.hpp"
#include "Geofences/Views/ColorsTableViewCell.hpp"
#include "Geofences/Views/GeofenceCells.hpp"
#include "Geofences/Views/TitleSubtitleTableViewCell.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QImage>

namespace fleet {

namespace {

QString text(const Localization& texts, const char* key)
{
    return QString::fromStdString(texts.text(key));
}

// The notification row: its title and a direction arrow; greyed and inert while it is off.
class NotificationRowCell final : public TableViewCell {
public:
    static constexpr const char* identifier = "GeofenceNotificationRowCell";

    explicit NotificationRowCell(const QString& reuseIdentifier) : TableViewCell(reuseIdentifier)
    {
        setSelectionStyle(SelectionStyle::defaultStyle);
        title_ = makeLabel(systemFont(15), namedQColor("dark_gray_5"), contentView());
        arrow_ = new ImageView(contentView());
        arrow_->setContentMode(ImageView::ContentMode::center);
        arrow_->setImage(iconImage(IconImage{IconFontCode::arrowRight, namedColor("dark_gray_1"), 24}));
    }
    // Everything that depends on the enabled flag is set for both outcomes, so a cell dequeued
    // again after a disabled row carries no grey text, hidden arrow or stale description into its
    // next use.
    void configure(const ItemsListViewModel& model, bool enabled)
    {
        title_->setText(QString::fromStdString(model.title));
        // Qt hands out the palette read-only, so it is copied, changed and set again; changing the
        // copy alone would leave the label as it was.
        QPalette palette = title_->palette();
        palette.setColor(QPalette::WindowText, namedQColor(enabled ? "dark_gray_5" : "light_gray_4"));
        title_->setPalette(palette);
        arrow_->setVisible(enabled);
        setAccessibleName(title_->text());
        setAccessibleDescription(enabled ? QString() : QStringLiteral("unavailable"));
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        TableViewCell::resizeEvent(event);
        // The arrow is placed first because the title's width is taken from its x. In a cell 320
        // wide and 50 high the arrow sits at 280, 13 and the title runs from 16 to 272, leaving 8
        // before the arrow. The lower bound of 0 keeps a very narrow cell from asking for a
        // negative width.
        arrow_->setGeometry(width() - 16 - 24, (height() - 24) / 2, 24, 24);
        title_->setGeometry(16, 0, std::max(0, arrow_->x() - 24), height());
    }

private:
    QLabel* title_;
    ImageView* arrow_;
};

} // namespace

// --- The settings panel ---------------------------------------------------------------------------

class GeofenceSettingsViewController::Source final : public TableViewDataSource, public TableViewDelegate {
public:
    // The owner is held by reference, so every table callback reads the controller's current rows
    // and output, not a copy; the source must not be called after its controller is gone.
    explicit Source(GeofenceSettingsViewController& owner) : owner_(owner) {}

    int numberOfRows(TableView&, int) override { return static_cast<int>(owner_.rows_.size()); }
    qreal heightForRow(TableView&, IndexPath indexPath) override
    {
        // Using at() makes a row outside the list throw instead of reading past its end. The
        // table's row count and rows_ therefore have to stay in step, which is why update reloads
        // the table straight after replacing the rows.
        return owner_.rows_.at(static_cast<std::size_t>(indexPath.row)).height();
    }
    // Chooses the cell by row type and fills it from the model held in the row's item. Type and
    // item must be paired as the cases below expect: std::get throws if, say, a color row carries
    // a NameValueViewModel.
    TableViewCell& cellForRow(TableView& table, IndexPath indexPath) override
    {
        const GeofenceSettingsRow& row = owner_.rows_.at(static_cast<std::size_t>(indexPath.row));
        switch (row.type) {
        case GeofenceRowType::name:
        case GeofenceRowType::description: {
            auto& cell = table.dequeue<NameValueTableViewCell>(NameValueTableViewCell::identifier, indexPath);
            const auto& model = std::get<NameValueViewModel>(row.item);
            cell.configure(model);
            cell.setAccessibleName(QString::fromStdString(model.title));
            // An empty value is described by its placeholder, and by an empty string if there is
            // none, so the description follows what stands in for the value.
            cell.setAccessibleDescription(
                QString::fromStdString(model.value.empty() ? model.placeholder.value_or("") : model.value));
            return cell;
        }
        case GeofenceRowType::color: {
            auto& cell = table.dequeue<ColorsTableViewCell>(ColorsTableViewCell::identifier, indexPath);
            cell.configure(std::get<ColorsViewModel>(row.item));
            // The cell holds the output weakly, so a cell that lives on does not keep it alive,
            // and a color picked after it is gone does nothing. The output is captured when the
            // cell is filled; replacing it later takes effect here only after the row is filled
            // again.
            cell.colorPicked = [output =
                                    std::weak_ptr<GeofenceSettingsViewOutput>(owner_.output)](std::uint32_t color) {
                if (auto panel = output.lock())
                    panel->didSelectColor(color);
            };
            return cell;
        }
        case GeofenceRowType::visibility: {
            auto& cell = table.dequeue<TitleSubtitleTableViewCell>(TitleSubtitleTableViewCell::identifier, indexPath);
            const auto& model = std::get<VisibilityViewModel>(row.item);
            cell.configure(model);
            cell.setAccessibleName(QString::fromStdString(model.title));
            // Both levels are read as one phrase: 3 and 15 become "3 - 15".
            cell.setAccessibleDescription(QString::fromStdString(model.fromValue + " - " + model.toValue));
            return cell;
        }
        // A geofence's groups and a group's geofences use the same model and cell; the two types
        // differ only for whoever builds the rows.
        case GeofenceRowType::group:
        case GeofenceRowType::geofences: {
            auto& cell = table.dequeue<ItemsListTableViewCell>(ItemsListTableViewCell::identifier, indexPath);
            const auto& model = std::get<ItemsListViewModel>(row.item);
            cell.configure(model);
            cell.setAccessibleName(QString::fromStdString(model.title));
            return cell;
        }
        case GeofenceRowType::createNotification: {
            auto& cell = table.dequeue<NotificationRowCell>(NotificationRowCell::identifier, indexPath);
            // The enabled flag is passed on for the cell's look; didSelectRow forwards the row
            // index without reading it.
            cell.configure(std::get<ItemsListViewModel>(row.item), row.isEnabled);
            return cell;
        }
        }
        // The switch has no default, so a compiler can warn when a new row type is left out. This
        // return covers a value outside the listed types, since a reference must be returned on
        // every path.
        return table.dequeue<NameValueTableViewCell>(NameValueTableViewCell::identifier, indexPath);
    }
    void didSelectRow(TableView& table, IndexPath indexPath) override
    {
        // Deselected at once, whatever the row does.
        table.deselectRow(indexPath);
        // The index is a position in the rows last given to update, so the receiver must read it
        // against that same list.
        if (owner_.output)
            owner_.output->didSelectRow(static_cast<std::size_t>(indexPath.row));
    }

private:
    GeofenceSettingsViewController& owner_;
};

GeofenceSettingsViewController::GeofenceSettingsViewController(const Localization& texts) : texts_(texts) {}

GeofenceSettingsViewController::~GeofenceSettingsViewController() = default;

// Order matters here: cells are registered before the source is installed, and the output is told
// last, so that an update it makes in reply finds a table to reload.
void GeofenceSettingsViewController::viewDidLoad()
{
    QWidget* root = view();
    root->setAccessibleName(text(texts_, "A11Y_GEOFENCE_SETTINGS"));
    table_ = new TableView(TableView::Style::plain, root);
    table_->setAccessibleName(root->accessibleName());
    table_->setBackgroundColor(Qt::white);
    table_->setSeparatorColor(namedQColor("light_gray_3"));
    fillParent(table_);
    table_->registerCell<NameValueTableViewCell>(NameValueTableViewCell::identifier);
    // This cell needs the texts as well as its identifier, hence a factory. It captures the
    // address of the Localization itself, not the controller, so the Localization has to outlive
    // the table.
    table_->registerCell(ColorsTableViewCell::identifier,
                         [texts = &texts_](const QString& id) { return new ColorsTableViewCell(*texts, id); });
    table_->registerCell<TitleSubtitleTableViewCell>(TitleSubtitleTableViewCell::identifier);
    table_->registerCell(ItemsListTableViewCell::identifier,
                         [texts = &texts_](const QString& id) { return new ItemsListTableViewCell(*texts, id); });
    table_->registerCell<NotificationRowCell>(NotificationRowCell::identifier);
    // One object serves as both data source and delegate, and source_ keeps it alive as long as
    // the controller.
    source_ = std::make_shared<Source>(*this);
    table_->setDataSource(source_);
    table_->setDelegate(source_);
    if (output)
        output->viewDidLoad();
}

void GeofenceSettingsViewController::update(const std::vector<GeofenceSettingsRow>& rows)
{
    // Stored before the table is checked, so rows given before viewDidLoad are kept for the table
    // to read once it exists.
    rows_ = rows;
    if (table_)
        table_->reloadData();
}

// Wraps both callbacks to convert between Qt and standard strings, then shows the prompt now or
// keeps it until the panel is on screen. The done callback receives no value when the prompt hands
// none back, which keeps a cancelled prompt distinct from an empty name.
void GeofenceSettingsViewController::askName(const std::string& title, const std::string& current,
                                             std::function<bool(const std::string&)> acceptable,
                                             std::function<void(std::optional<std::string>)> done)
{
    auto prompt = std::make_shared<TextInputAlertController>(
        QString::fromStdString(title), QString::fromStdString(current), text(texts_, "SAVE"), text(texts_, "CANCEL"),
        [acceptable = std::move(acceptable)](const QString& typed) {
            // Without an acceptance check every text is refused, since the empty function is
            // tested before it is called.
            return acceptable && acceptable(typed.toStdString());
        },
        [done = std::move(done)](const std::optional<QString>& typed) {
            if (done)
                done(typed ? std::optional<std::string>(typed->toStdString()) : std::nullopt);
        });
    // Only pendingPrompt_ owns the prompt while it waits; prompt_ is weak and lets prompt() find
    // it for as long as something else keeps it. A second request made before the first is shown
    // takes its place.
    prompt_ = prompt;
    pendingPrompt_ = prompt;
    // A loaded view can still be off screen, since Qt counts a widget as visible only when its
    // ancestors are shown too. In that case the prompt waits for a call to presentPendingPrompt.
    if (isViewLoaded() && view()->isVisible())
        presentPendingPrompt();
}

void GeofenceSettingsViewController::presentPendingPrompt()
{
    // Moving the pointer out leaves pendingPrompt_ empty, so a repeated call presents nothing and
    // the same prompt is not shown twice.
    if (auto prompt = std::move(pendingPrompt_))
        present(prompt, true);
}

// --- The choice list ------------------------------------------------------------------------------

class SelectGeofenceGroupsViewController::Source final : public TableViewDataSource, public TableViewDelegate {
public:
    explicit Source(SelectGeofenceGroupsViewController& owner) : owner_(owner) {}

    int numberOfRows(TableView&, int) override { return static_cast<int>(owner_.items_.size()); }
    TableViewCell& cellForRow(TableView& table, IndexPath indexPath) override
    {
        auto& cell = table.dequeue<CompactItemCell>(QStringLiteral("CompactItemCell"), indexPath);
        const SelectableItem& item = owner_.items_.at(static_cast<std::size_t>(indexPath.row));
        cell.titleLabel->setText(QString::fromStdString(item.name()));
        cell.setAccessibleName(cell.titleLabel->text());
        if (const Geofence* geofence = item.geofence()) {
            cell.iconImageContentView->show();
            // The type's icon is set before the loader is asked, so a row has a picture while it
            // waits and a loader that answers at once is not overwritten.
            cell.iconImageView->setImage(
                geofenceImage(geofenceTypeIcon(geofence->type), 22, namedQColor("dark_gray_2"), cell));
            if (owner_.icons_)
                owner_.icons_(*geofence, [image = QPointer<ImageView>(cell.iconImageView)](QImage loaded) {
                    // The guarded pointer turns null if the image view is destroyed before the
                    // answer comes, and an empty image leaves the type's icon in place.
                    if (image && !loaded.isNull())
                        image->setImage(loaded);
                });
        } else {
            // An item without a geofence has no icon; hiding the holder here and showing it above
            // keeps a reused cell from carrying over the former row's state.
            cell.iconImageContentView->hide();
        }
        cell.setSelected(item.isSelected);
        return cell;
    }
    void didSelectRow(TableView&, IndexPath indexPath) override { change(indexPath, true); }
    void didDeselectRow(TableView&, IndexPath indexPath) override { change(indexPath, false); }

private:
    // Records the mark in the owner's items before telling the output, so a row filled again later
    // shows the same state. A negative row becomes a huge unsigned number and fails the bounds
    // test along with rows past the end.
    void change(IndexPath indexPath, bool selected)
    {
        const auto row = static_cast<std::size_t>(indexPath.row);
        if (row < owner_.items_.size())
            owner_.items_[row].isSelected = selected;
        if (owner_.output)
            owner_.output->didChangeSelection(row, selected);
    }
    SelectGeofenceGroupsViewController& owner_;
};

SelectGeofenceGroupsViewController::SelectGeofenceGroupsViewController(const Localization& texts, IconLoader icons)
    : texts_(texts), icons_(std::move(icons))
{
}

SelectGeofenceGroupsViewController::~SelectGeofenceGroupsViewController() = default;

void SelectGeofenceGroupsViewController::viewDidLoad()
{
    QWidget* root = view();
    root->setAccessibleName(text(texts_, "SELECT_GROUPS"));
    table_ = new TableView(TableView::Style::plain, root);
    table_->setAccessibleName(root->accessibleName());
    table_->setBackgroundColor(Qt::white);
    table_->setSeparatorColor(namedQColor("light_gray_3"));
    table_->setSeparatorLeftInset(0);
    table_->setRowHeight(52);
    // With multiple selection rows are marked independently, and selecting or deselecting one
    // reaches the source as a separate change.
    table_->setAllowsMultipleSelection(true);
    fillParent(table_);
    table_->registerCell<CompactItemCell>(QStringLiteral("CompactItemCell"));
    source_ = std::make_shared<Source>(*this);
    table_->setDataSource(source_);
    table_->setDelegate(source_);
    if (output)
        output->viewDidLoad();
}

void SelectGeofenceGroupsViewController::show(const std::vector<SelectableItem>& items)
{
    items_ = items;
    if (!table_)
        return;
    // Reloading comes first so that the table already counts the new items when the loop below
    // selects among them.
    table_->reloadData();
    // The table's selection follows the items, so a tap flips the mark the row shows.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const IndexPath row{0, static_cast<int>(i)};
        // Unmarked rows are deselected explicitly, so a selection left from the former items does
        // not stay on a row that now holds something else.
        if (items_[i].isSelected)
            table_->selectRow(row);
        else
            table_->deselectRow(row);
    }
}

// --- The visible range ----------------------------------------------------------------------------

class GeofenceEditVisibleViewController::Source final : public TableViewDataSource, public TableViewDelegate {
public:
    explicit Source(GeofenceEditVisibleViewController& owner) : owner_(owner) {}

    int numberOfRows(TableView&, int) override { return 1; }
    qreal heightForRow(TableView&, IndexPath) override { return 170; }
    TableViewCell& cellForRow(TableView& table, IndexPath indexPath) override
    {
        auto& cell = table.dequeue<FromToTableViewCell>(FromToTableViewCell::identifier, indexPath);
        const VisibilityViewModel& model = owner_.editor_.model();
        // Edits in the cell come back through this delegate to fromToCell, which passes them to
        // the editor.
        cell.delegate = owner_.weakAs<FromToCellDelegate>();
        cell.setup(QString::fromStdString(model.fromValueTitle), QString::fromStdString(model.toValueTitle),
                   std::nullopt, text(owner_.texts_, "GEOFENCE_VISIBILITY"),
                   text(owner_.texts_, "GEOFENCES_VISIBILITY_DESCRIPTION"));
        cell.fromValue = QString::fromStdString(model.fromValue);
        cell.toValue = QString::fromStdString(model.toValue);
        // The same levels serve as values and placeholders, so a field that is emptied can still
        // hint at a level. They are read back from the cell, so both values must be set before
        // this call.
        cell.setPlaceholders(cell.fromValue.value_or(QString()), cell.toValue.value_or(QString()));
        return cell;
    }

private:
    GeofenceEditVisibleViewController& owner_;
};

GeofenceEditVisibleViewController::GeofenceEditVisibleViewController(const Localization& texts,
                                                                     VisibilityViewModel model,
                                                                     std::function<void(VisibilityViewModel)> saved)
    : texts_(texts), saved_(std::move(saved)), editor_(
                                                   std::move(model),
                                                   [this](bool visible) {
                                                       // The header does not exist until viewDidLoad, so
                                                       // what the editor reports before then is dropped
                                                       // here.
                                                       if (header_)
                                                           header_->saveButton->setVisible(visible);
                                                   },
                                                   [this](VisibilityViewModel changed) {
                                                       if (saved_)
                                                           saved_(std::move(changed));
                                                   })
{
}

GeofenceEditVisibleViewController::~GeofenceEditVisibleViewController() = default;

void GeofenceEditVisibleViewController::viewDidLoad()
{
    QWidget* root = view();
    applyKitPalette(*root);
    root->setAccessibleName(text(texts_, "GEOFENCE_VISIBILITY"));
    header_ = new HeaderView(texts_, root);
    header_->delegate = weakAs<HeaderViewDelegate>();
    header_->backButton->hide();
    header_->crossButton->show();
    header_->saveButton->setAccessibleName(text(texts_, "A11Y_SAVE"));
    // Save starts hidden and appears when the editor's visibility callback asks for it.
    header_->saveButton->hide();
    header_->titleLabel->setText(QString::fromStdString(editor_.model().geofenceName));
    table_ = new TableView(TableView::Style::plain, root);
    table_->setBackgroundColor(namedQColor("light_gray_1"));
    table_->setSeparatorStyle(TableView::SeparatorStyle::none);
    table_->registerCell(FromToTableViewCell::identifier,
                         [texts = &texts_](const QString& id) { return new FromToTableViewCell(*texts, id); });
    source_ = std::make_shared<Source>(*this);
    table_->setDataSource(source_);
    table_->setDelegate(source_);
    closeOnEscape();
    // The header keeps its fixed height and the table takes what is left, or 0 when the root is
    // shorter than the header. The callback uses both widgets, so it is installed after they are
    // created.
    onResize(*root, [this, root] {
        const int top = 0;
        header_->setGeometry(0, top, root->width(), HeaderView::headerHeight);
        table_->setGeometry(0, top + HeaderView::headerHeight, root->width(),
                            std::max(0, root->height() - top - HeaderView::headerHeight));
    });
    table_->reloadData();
}

void GeofenceEditVisibleViewController::fromToCell(FromToTableViewCell&, const std::vector<std::string>& texts)
{
    // The first text is the lower field and the last the upper: {"3", "15"} passes 3 and 15, a
    // single "7" passes 7 twice, and an empty list passes two empty strings.
    editor_.didChange(texts.empty() ? std::string() : texts.front(), texts.empty() ? std::string() : texts.back());
}

void GeofenceEditVisibleViewController::didPressCrossButton(HeaderView&)
{
    // Leaves without calling save on the editor, so the edits are not handed to saved_.
    if (close)
        close();
}

void GeofenceEditVisibleViewController::didPressSaveButton(HeaderView&)
{
    // The save is tried first, so it happens even when no close callback is set; if it returns
    // false the screen stays open with the edits in place.
    if (editor_.save() && close)
        close();
}

void GeofenceEditVisibleViewController::cancelFromKeyboard()
{
    if (close)
        close();
}

} // namespace fleet
