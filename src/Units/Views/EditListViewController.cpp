/*
 * Shows rows with selection marks and turns taps, typing and shortcuts into calls on `output`. The
 * marks belong to the rows, a read-only list that show() replaces as a whole: a tap only asks for
 * a change, and the screen shows it when new rows come. showMode() decides whether taps count at
 * all, and updateSelectAll() sets the select-all button. setupInitialState() builds the widgets
 * and has to run before these calls, which use them unchecked.
 */
#include "Units/Views/EditListViewController.hpp"

#include "Commons/Views/CompactItemCell.hpp"
#include "Commons/Views/ImageDrawing.hpp"
#include "Commons/Views/ImageView.hpp"
#include "Commons/Views/ResultView.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QEvent>
#include <QShortcut>

namespace fleet {

namespace {
constexpr const char* editCellId = "UnitsEditListDataDisplayManager.cellReuseId";
constexpr int editHeaderHeight = 95;
constexpr int syncHeight = 44;
} // namespace

// Reads the owner's rows and mode at each call, so it stays valid when show() swaps the list; the
// table only needs a reload.
class EditListViewController::Source final : public TableViewDataSource, public TableViewDelegate {
public:
    explicit Source(EditListViewController& owner) : owner_(owner) {}

    int numberOfRows(TableView&, int) override { return static_cast<int>(owner_.rows_->size()); }
    TableViewCell& cellForRow(TableView& table, IndexPath indexPath) override
    {
        auto& cell = table.dequeue<CompactItemCell>(editCellId, indexPath);
        const auto& row = (*owner_.rows_)[static_cast<std::size_t>(indexPath.row)];
        // In the read-only mode the rows stay visible but disabled under the overlay.
        cell.isEnabled = owner_.allowsEditing_;
        cell.overlay->setVisible(!owner_.allowsEditing_);
        cell.titleLabel->setText(QString::fromStdString(row.item.name));
        cell.setAccessibleName(QString::fromStdString(row.item.name));
        // Every bind starts again: an item with an icon shows the placeholder until its icon
        // arrives, one without an image has no icon area; a reused row keeps nothing.
        const auto icon = owner_.itemIcons_.addressOf(row.item.imageInfo);
        cell.iconImageContentView->setVisible(icon.has_value());
        owner_.itemIcons_.show(*cell.iconImageView, icon.value_or(std::string()),
                               icon ? owner_.iconPlaceholder_ : QImage());
        cell.updateSelection();
        return cell;
    }
    qreal heightForRow(TableView&, IndexPath) override { return 52; }
    void didSelectRow(TableView& table, IndexPath indexPath) override { toggle(table, indexPath); }
    void didDeselectRow(TableView& table, IndexPath indexPath) override { toggle(table, indexPath); }

private:
    // Selecting and deselecting both end here, because the direction is taken from the row's mark
    // and not from the table. A tap on an unmarked row sends didToggle(id, true), on a marked one
    // didToggle(id, false).
    void toggle(TableView& table, IndexPath indexPath)
    {
        const auto index = static_cast<std::size_t>(indexPath.row);
        if (index >= owner_.rows_->size())
            return;
        const auto& row = (*owner_.rows_)[index];
        // By now the table has already changed its own selection for the tap, so it is set back to
        // match the row.
        if (!owner_.allowsEditing_) {
            // The hosting list is read-only: the row keeps its mark.
            if (row.isSelected)
                table.selectRow(indexPath);
            else
                table.deselectRow(indexPath);
            return;
        }
        if (owner_.output)
            owner_.output->didToggle(row.item.id, !row.isSelected);
    }

    EditListViewController& owner_;
};

EditListViewController::EditListViewController(const Localization& texts, ItemIcons itemIcons)
    : texts_(texts), itemIcons_(std::move(itemIcons))
{
}

QString EditListViewController::text(std::string_view key) const
{
    return QString::fromStdString(texts_.text(key));
}
EditListViewController::~EditListViewController() = default;

void EditListViewController::viewDidLoad()
{
    if (output)
        output->viewDidLoad();
}

// `error_` is a QPointer, so the text turns empty by itself once the error view has been deleted.
QString EditListViewController::errorText() const
{
    return error_ && error_->titleLabel ? error_->titleLabel->text() : QString();
}

void EditListViewController::setupInitialState()
{
    QWidget* root = view();
    root->setAutoFillBackground(true);
    QPalette white = root->palette();
    white.setColor(QPalette::Window, Qt::white);
    root->setPalette(white);

    header_ = new QWidget(root);
    header_->setAutoFillBackground(true);
    addShadow(*header_, namedQColor("light_gray_4"), {0, 3}, 1, 9);

    auto button = [&](std::string_view name) {
        auto* made = new QToolButton(header_);
        made->setAutoRaise(true);
        made->setIconSize(QSize(20, 20));
        // The button has only an icon, so its name is given to screen readers and, as the tool
        // tip, to the mouse user.
        made->setAccessibleName(text(name));
        made->setToolTip(made->accessibleName());
        return made;
    };
    cancel_ = button("CANCEL");
    save_ = button("A11Y_SAVE");
    QObject::connect(cancel_, &QToolButton::clicked, cancel_, [this] {
        if (output)
            output->didTapCancel();
    });
    QObject::connect(save_, &QToolButton::clicked, save_, [this] {
        // The message of the previous attempt goes first, so an error seen after this belongs to
        // the new save. deleteLater() acts when control returns to the event loop; until then
        // `error_` is still set.
        if (error_)
            error_->deleteLater();
        if (output)
            output->didTapSave();
    });

    title_ = makeLabel(systemFont(17, QFont::DemiBold), Qt::white, header_);
    count_ = makeLabel(systemFont(12, QFont::DemiBold), Qt::white, header_);
    // The band in the base colour; its icons and titles in the active colour.
    followTheme(*header_, [this] {
        // Runs again when the theme changes; the icons are redrawn because their colour is part of
        // the image and does not follow the palette.
        QPalette base = header_->palette();
        base.setColor(QPalette::Window, baseColor(*header_));
        header_->setPalette(base);
        const QColor active = activeColor(*header_);
        IconFontLoader icons;
        for (auto [made, glyph] : {std::pair{cancel_, IconFontCode::cross}, std::pair{save_, IconFontCode::check}})
            made->setIcon(QIcon(QPixmap::fromImage(icons.image(glyph, active, std::nullopt, std::nullopt, 20))));
        setTextColor(*title_, active);
        setTextColor(*count_, active);
    });
    count_->setAlignment(Qt::AlignCenter);
    count_->setStyleSheet(QStringLiteral("background: rgba(255,255,255,26); border-radius: 9px; padding: 0 4px;"));
    count_->setText(QStringLiteral("0"));

    searchBar_ = new SearchBar(texts_, header_);
    searchBar_->applyDefaultStyle();
    searchBar_->setPlaceholder(text("SEARCH"));
    searchBar_->setAccessibleName(text("SEARCH"));
    searchBar_->textField()->setAccessibleName(text("SEARCH"));
    // Held weakly: the search bar is a part of this screen and must not keep it alive.
    searchBar_->delegate = weakAs<SearchBarDelegate>();

    selectAll_ = new QToolButton(header_);
    selectAll_->setAutoRaise(true);
    selectAll_->setIconSize(QSize(24, 24));
    selectAll_->setAccessibleName(text("A11Y_SELECT_ALL"));
    selectAll_->setToolTip(selectAll_->accessibleName());
    // Off until showMode() or updateSelectAll() says that there is something to select.
    selectAll_->setEnabled(false);
    // The check mark is painted in the base colour, so a new palette needs a new image. The
    // current state is passed back in, and only the colour changes.
    installEventHandler(*selectAll_, [this](QEvent& event) {
        if (event.type() == QEvent::PaletteChange)
            updateSelectAll(isAllSelected_, selectAll_->isEnabled());
        return false;
    });
    // Asks for the opposite of the state last shown. `isAllSelected_` itself changes only in
    // updateSelectAll().
    QObject::connect(selectAll_, &QToolButton::clicked, selectAll_, [this] {
        if (output)
            output->didTapSelectAll(!isAllSelected_);
    });

    syncRow_ = new QWidget(root);
    syncRow_->setAutoFillBackground(true);
    syncRow_->setPalette(white);
    syncLabel_ = makeLabel(systemFont(15), namedQColor("dark_gray_5"), syncRow_);
    syncLabel_->setText(text("hosting_monitoring_enabled"));
    switch_ = new CustomSwitch(texts_, syncRow_);
    switch_->setAccessibleName(syncLabel_->text());
    // The switch does not keep a tap: it goes back, and shows the new mode once the list of
    // that mode is built.
    QObject::connect(switch_, &CustomSwitch::toggled, switch_, [this](bool on) {
        // setOn() below can raise this signal again; the flag keeps the screen's own changes from
        // being taken for taps.
        if (refreshing_)
            return;
        refreshing_ = true;
        switch_->setOn(!on);
        refreshing_ = false;
        // The switch is on for the hosting list, the inverse of `isMobile` in showMode(). A tap on
        // the switch while off gives on = true: it is put back to off and false is reported;
        // showMode(false) then turns it on.
        if (output)
            output->syncSwitchDidChange(!on);
    });

    table_ = new TableView(TableView::Style::plain, root);
    table_->setAccessibleName(text("VISIBLE_OBJECTS"));
    // Each marked row is a selected row of the table, so several must be possible at once.
    table_->setAllowsMultipleSelection(true);
    table_->setSeparatorColor(namedQColor("light_gray_3"));
    table_->setSeparatorLeftInset(0);
    table_->registerCell<CompactItemCell>(editCellId);
    source_ = std::make_shared<Source>(*this);
    table_->setDataSource(source_);
    table_->setDelegate(source_);

    installLoadingView(*root, texts_);
    onResize(*root, [this] { layout(); });
    layout();
    closeOnEscape();

    auto* find = new QShortcut(QKeySequence::Find, root);
    // The shortcut works only while the focus is within this screen, so the same keys stay free
    // elsewhere in the window.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(find, &QShortcut::activated, root,
                     [this] { searchBar_->textField()->setFocus(Qt::ShortcutFocusReason); });
    auto* saveKey = new QShortcut(QKeySequence::Save, root);
    saveKey->setContext(Qt::WidgetWithChildrenShortcut);
    // Goes through the button, so the key also clears the old error, and does nothing while the
    // button is disabled.
    QObject::connect(saveKey, &QShortcut::activated, root, [this] { save_->click(); });
    // Tab follows the order of work, not the places on screen: Save sits at the top but comes
    // last, after the rows. Each call links one pair, so a new control has to be put between two
    // neighbours.
    QWidget::setTabOrder(cancel_, searchBar_->textField());
    QWidget::setTabOrder(searchBar_->textField(), selectAll_);
    QWidget::setTabOrder(selectAll_, switch_);
    QWidget::setTabOrder(switch_, table_);
    QWidget::setTabOrder(table_, save_);
}

void EditListViewController::cancelFromKeyboard()
{
    if (output)
        output->didTapCancel();
}

void EditListViewController::layout()
{
    QWidget* root = view();
    const int width = root->width();
    header_->setGeometry(0, 0, width, editHeaderHeight);
    cancel_->setGeometry(0, 0, 44, 44);
    save_->setGeometry(width - 44, 0, 44, 44);
    const int countWidth = std::max(20, count_->sizeHint().width() + 8);
    // Leaves room for both 44-wide buttons, the count and the gaps; a longer title is cut to this.
    // At width 400 with a count of 20, the title gets at most 276.
    const int titleWidth = std::min(title_->sizeHint().width(), std::max(0, width - 2 * 44 - countWidth - 16));
    // Centres title, gap and count as one group. At width 400, a title of 150 and a count of 20
    // start at (400 - 150 - 8 - 20) / 2 = 111 and end at 289, leaving 111 on both sides.
    const int titleLeft = (width - titleWidth - 8 - countWidth) / 2;
    title_->setGeometry(titleLeft, 0, titleWidth, 44);
    count_->setGeometry(titleLeft + titleWidth + 8, 13, countWidth, 18);
    searchBar_->setGeometry(8, 50, std::max(0, width - 8 - 46), 36);
    selectAll_->setGeometry(width - 6 - 44, 50, 44, 36);
    syncRow_->setGeometry(0, editHeaderHeight, width, syncHeight);
    switch_->setGeometry(width - 16 - 51, (syncHeight - 31) / 2, 51, 31);
    // Takes its width from the switch's left edge, so the switch must be placed first.
    syncLabel_->setGeometry(16, 0, std::max(0, switch_->x() - 8 - 16), syncHeight);
    // Starts at 95 + 44 + 1 = 140; the one point left free shows the root as a line under the
    // switch row.
    table_->setGeometry(0, editHeaderHeight + syncHeight + 1, width,
                        std::max(0, root->height() - editHeaderHeight - syncHeight - 1));
    // The order of the raise() calls is the stacking order: the header over the rows so its shadow
    // is not covered, the error over the header, and the loading view over all.
    header_->raise();
    if (error_) {
        error_->setGeometry(0, editHeaderHeight, width, error_->height());
        error_->raise();
    }
    if (loadingView) {
        loadingView->setGeometry(root->rect());
        loadingView->raise();
    }
}

void EditListViewController::setTitle(const std::string& value)
{
    title_->setText(QString::fromStdString(value));
    layout();
}

void EditListViewController::showMode(bool isMobile)
{
    // Marks the switch change as the screen's own, so it is not reported as a tap.
    refreshing_ = true;
    switch_->setOn(!isMobile);
    refreshing_ = false;
    allowsEditing_ = isMobile;
    // Select-all needs both an editable list and at least one row.
    selectAll_->setEnabled(isMobile && !rows_->empty());
}

void EditListViewController::show(EditRows rows, bool scrollToTop)
{
    // A null list becomes an empty one, so `rows_` is never null and the other methods read it
    // without a check.
    rows_ = rows ? std::move(rows) : std::make_shared<const std::vector<EditRow>>();
    count_->setText(QString::fromStdString(std::to_string(rows_->size())));
    table_->reloadData();
    // The table's own selection is the rows' marks (a reload clears it).
    for (std::size_t i = 0; i < rows_->size(); ++i)
        if ((*rows_)[i].isSelected)
            table_->selectRow({0, static_cast<int>(i)});
    if (scrollToTop)
        table_->setContentOffset(0);
    // The count's width depends on its digits, and the title is centred together with it, so both
    // are placed again.
    layout();
}

void EditListViewController::updateSelectAll(bool isAllSelected, bool isEnabled)
{
    isAllSelected_ = isAllSelected;
    const QColor white(Qt::white);
    // All selected gives a filled circle, otherwise an outline one device pixel thin: at a screen
    // scale of 2 that is 0.5 points.
    QImage image = isAllSelected ? circle(white, 11) : circle(white, std::nullopt, 11, 1.0 / screenScale());
    if (isAllSelected) {
        IconFontLoader icons;
        const QImage check = icons.image(IconFontCode::check, baseColor(*selectAll_), std::nullopt, std::nullopt, 12);
        // If the icon font gives no check mark, the filled circle alone still tells the state.
        if (!check.isNull())
            image = overlayCentered(image, check,
                                    QPointF(image.width() / 2.0 / image.devicePixelRatio(),
                                            image.height() / 2.0 / image.devicePixelRatio()));
    }
    selectAll_->setIcon(QIcon(QPixmap::fromImage(image)));
    selectAll_->setChecked(isAllSelected);
    selectAll_->setEnabled(isEnabled);
}

void EditListViewController::showError(const std::string& message)
{
    // At most one error is kept. The old view may already be waiting for deletion after a tap on
    // Save; a second deleteLater() changes nothing.
    if (error_)
        error_->deleteLater();
    error_ = new ResultView(QString::fromStdString(message), ResultViewState::error, std::nullopt, 0, view());
    error_->setAccessibleName(QString::fromStdString(message));
    // Qt does not show a child added to a parent that is already visible, so it is shown here;
    // layout() then places it under the header.
    error_->show();
    layout();
}

void EditListViewController::searchBarTextDidChange(SearchBar&, const QString& value)
{
    if (output)
        output->searchTextDidChange(value.toStdString());
}

void EditListViewController::searchBarSearchButtonClicked(SearchBar&)
{
    // The text was already reported with each change, so Enter starts no new search and only moves
    // the focus to the rows.
    table_->setFocus(Qt::OtherFocusReason);
}

} // namespace fleet
