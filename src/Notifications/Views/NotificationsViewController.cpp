/*
 * Builds the screen of received messages and carries calls both ways between its widgets and
 * output. User actions arrive as widget callbacks or header delegate calls and are passed to
 * output; output's answers come back through methods such as updateNotifications, showEmptyState
 * and setEditing. The trash and cross buttons only ask for edit mode to start or end: the screen
 * switches when setEditing is called, and editing_ records the result. viewDidLoad has to run
 * before the methods that change the screen, because they use its widgets mostly without checking
 * them.
 */
#include "NotificationsViewController.hpp"

#include "Commons/Views/ActionSheetViewController.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/TextButton.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Notifications/Views/NotificationTypesStripView.hpp"
#include "Notifications/Views/NotificationsListView.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace fleet {

namespace {

constexpr int toolbarHeight = 49;

// A plain QWidget paints no background of its own, so without autoFillBackground the colour in the
// palette would not show. The height is fixed at 1 and the width comes from the column.
QWidget* separator(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setAutoFillBackground(true);
    auto palette = line->palette();
    palette.setColor(QPalette::Window, namedQColor("dark_gray_2"));
    line->setPalette(palette);
    line->setFixedHeight(1);
    return line;
}

} // namespace

// No widget exists yet; the dependencies are kept until viewDidLoad hands them to the header and
// the table.
NotificationsViewController::NotificationsViewController(const Localization& texts,
                                                         NotificationsViewDependencies dependencies)
    : texts_(texts), dependencies_(std::move(dependencies))
{
}

NotificationsViewController::~NotificationsViewController() = default;

void NotificationsViewController::viewDidLoad()
{
    QWidget* root = view();
    root->setAutoFillBackground(true);
    auto rootPalette = root->palette();
    rootPalette.setColor(QPalette::Window, Qt::white);
    root->setPalette(rootPalette);

    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    headerView = new HeaderView(texts_, root);
    headerView->setFixedHeight(HeaderView::headerHeight);
    headerView->delegate = weakAs<HeaderViewDelegate>();
    headerView->backButton->hide();
    headerView->notificationSettingsButton->setVisible(dependencies_.showsNotificationSettings);
    headerView->titleLabel->setText(text(texts_, "NOTIFICATIONS"));
    headerView->trashButton->show();
    headerView->crossButton->hide();
    // setEditing takes this shadow away and puts it back with its own copy of these values, so the
    // two places must be changed together.
    addShadow(*headerView, namedQColor("light_gray_4"), {0, 3}, 1, 9);
    column->addWidget(headerView);

    topCollectionSeparator = separator(root);
    column->addWidget(topCollectionSeparator);

    collectionView = new NotificationTypesStripView(root);
    collectionView->setAccessibleName(text(texts_, "A11Y_NOTIFICATION_TYPES"));
    // A type cannot be chosen while editing. setEditing also disables the strip; this check covers
    // a choice that arrives by another way.
    collectionView->didSelectType = [this](int index) {
        if (output && !editing_)
            output->didSelectType(index);
    };
    column->addWidget(collectionView);

    bottomCollectionSeparator = separator(root);
    column->addWidget(bottomCollectionSeparator);

    // The table's room stays when the table hides, so the header stays at the top.
    auto* content = new QWidget(root);
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    tableView = new NotificationsListView(texts_, content);
    contentColumn->addWidget(tableView);
    tableView->formattedTime = dependencies_.formattedTime;
    tableView->iconUrl = dependencies_.iconUrl;
    tableView->iconLoader = dependencies_.iconLoader;
    tableView->rowChosen = [this](const NotificationInfo& row) {
        if (output)
            output->didSelect(row);
    };
    tableView->rowDeleted = [this](const NotificationInfo& row) {
        if (output)
            output->didDelete(row);
    };
    tableView->rowCopied = [this](const NotificationInfo& row) { copy(row); };
    tableView->menuRequested = [this](const NotificationInfo& row) { showMenu(row); };
    // The Delete key in the table and the toolbar's button share one path, so both end the table's
    // edit state.
    tableView->deleteSelectedRequested = [this] { handleDelete(); };
    // The table is wired before selectAllButton is made further down, hence the check.
    tableView->allSelectedChanged = [this](bool all) {
        if (selectAllButton)
            selectAllButton->setText(text(texts_, all ? "DESELECT_ALL" : "SELECT_ALL"));
    };
    tableView->updateDidFinish = [this] {
        if (output)
            output->didFinishUpdating();
    };
    // With stretch 1 against 0 for the other items, this area takes the spare height.
    column->addWidget(content, 1);

    toolbar = new QWidget(root);
    toolbar->setAccessibleName(text(texts_, "A11Y_EDIT_TOOLBAR"));
    toolbar->setFixedHeight(toolbarHeight);
    toolbar->setAutoFillBackground(true);
    auto barPalette = toolbar->palette();
    barPalette.setColor(QPalette::Window, namedQColor("light_gray_1"));
    toolbar->setPalette(barPalette);
    auto* bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(16, 0, 16, 0);
    deleteButton = new TextButton(toolbar);
    deleteButton->setText(text(texts_, "DELETE"));
    deleteButton->setAccessibleName(deleteButton->text());
    deleteButton->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(deleteButton, &QAbstractButton::clicked, deleteButton, [this] { handleDelete(); });
    selectAllButton = new TextButton(toolbar);
    selectAllButton->setText(text(texts_, "SELECT_ALL"));
    selectAllButton->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(selectAllButton, &QAbstractButton::clicked, selectAllButton, [this] { handleSelectAll(); });
    bar->addWidget(deleteButton);
    bar->addStretch(1);
    bar->addWidget(selectAllButton);
    // A hidden widget takes no room in the column, so the table has the full height until edit
    // mode, when the bar takes 49 from it.
    toolbar->hide();
    column->addWidget(toolbar);

    // The label is a child of root but not in the column, so it is centred on the whole screen and
    // no layout sizes it; the resize handler below does.
    noMessagesLabel = makeLabel(systemFont(15), namedQColor("dark_gray_2"), root);
    noMessagesLabel->setText(text(texts_, "NO_NOTIFICATIONS"));
    noMessagesLabel->setAlignment(Qt::AlignCenter);
    noMessagesLabel->hide();
    onResize(*root, [this, root] {
        if (noMessagesLabel)
            noMessagesLabel->setGeometry(root->rect());
    });

    installLoadingView(*root, texts_);
    closeOnEscape();
    QWidget::setTabOrder(headerView->trashButton, collectionView);
    QWidget::setTabOrder(collectionView, tableView);
    // This comes last because output may answer at once with calls that need the widgets and
    // callbacks set up above.
    if (output)
        output->viewIsReady();
}

void NotificationsViewController::viewWillAppear()
{
    if (output)
        output->viewWillAppear();
}

void NotificationsViewController::cancelFromKeyboard()
{
    // Escape ends edit mode; a tab screen itself is never dismissed.
    if (editing_ && output)
        output->didTapCancelEditing();
}

// The rows stay in the table; only the views are switched. The top separator is left out because
// setEditing controls it.
void NotificationsViewController::showEmptyState()
{
    tableView->hide();
    collectionView->hide();
    bottomCollectionSeparator->hide();
    noMessagesLabel->show();
    noMessagesLabel->raise();
    // The label has just been raised and covers the whole root, so the loading view must be raised
    // again to stay above it.
    if (loadingView)
        loadingView->raise();
}

void NotificationsViewController::showContentState()
{
    tableView->show();
    collectionView->show();
    bottomCollectionSeparator->show();
    noMessagesLabel->hide();
}

void NotificationsViewController::setShowsNotificationName(bool shows)
{
    tableView->setShouldDisplayNotificationName(shows);
}

void NotificationsViewController::updateTypes(const std::vector<NotificationTypeInfo>& types)
{
    collectionView->setTypes(types);
}

void NotificationsViewController::clearNotifications()
{
    // With no positions given the table reloads as a whole. The list is an empty vector, not a
    // null pointer.
    tableView->updateRows(std::make_shared<const std::vector<NotificationInfo>>(), {}, {});
}

// Deleted positions count in the old rows, inserted ones in the new. From A, B, C to A, C, D,
// deleted is {1} for B and inserted is {2} for D.
void NotificationsViewController::updateNotifications(NotificationRows rows, std::vector<int> deleted,
                                                      std::vector<int> inserted)
{
    tableView->updateRows(std::move(rows), deleted, inserted);
}

void NotificationsViewController::setEditing(bool editing)
{
    editing_ = editing;
    headerView->trashButton->setVisible(!editing);
    headerView->crossButton->setVisible(editing);
    if (editing)
        removeShadow(*headerView);
    else
        addShadow(*headerView, namedQColor("light_gray_4"), {0, 3}, 1, 9);
    topCollectionSeparator->setVisible(!editing);
    tableView->setEditState(editing);
    collectionView->setEnabled(!editing);
    toolbar->setVisible(editing);
    if (editing) {
        // The button may still read DESELECT_ALL from an earlier edit.
        selectAllButton->setText(text(texts_, "SELECT_ALL"));
        // In the empty state the table is hidden and is not given the focus.
        if (tableView->isVisible())
            tableView->setFocus(Qt::OtherFocusReason);
    } else if (headerView->crossButton->hasFocus() || !view()->focusWidget()) {
        // Focus held elsewhere in the view is left alone; if nothing there has it, the trash
        // button gives the keyboard a place to go on from.
        headerView->trashButton->setFocus(Qt::OtherFocusReason);
    }
}

void NotificationsViewController::refreshRowTexts()
{
    tableView->refreshTexts();
}

// Loading is tested first, so view() is not called before the view exists. Qt also counts a widget
// covered by another window as visible.
bool NotificationsViewController::isOnScreen() const
{
    return const_cast<NotificationsViewController*>(this)->isViewLoaded() &&
           const_cast<NotificationsViewController*>(this)->view()->isVisible();
}

void NotificationsViewController::didPressNotificationSettingsButton(HeaderView&)
{
    if (output)
        output->didTapNotificationSettings();
}

void NotificationsViewController::didPressTrashButton(HeaderView&)
{
    if (output)
        output->didTapEdit();
}

void NotificationsViewController::didPressCrossButton(HeaderView&)
{
    if (output)
        output->didTapCancelEditing();
}

void NotificationsViewController::handleDelete()
{
    if (!tableView)
        return;
    // The selection belongs to edit mode, so it is read before that mode ends in the table. With
    // nothing ticked, output still gets a call, with an empty list.
    auto rows = tableView->selectedItems();
    tableView->setEditState(false);
    if (output)
        output->didDeleteSelected(std::move(rows));
}

void NotificationsViewController::handleSelectAll()
{
    // With 3 of 5 rows selected this selects all 5; with all 5 selected it clears them. The
    // button's text follows through allSelectedChanged.
    if (tableView)
        tableView->setAllSelected(!tableView->isAllSelected());
}

void NotificationsViewController::copy(const NotificationInfo& row)
{
    // fromStdString reads the text as UTF-8.
    banner_.copy(QString::fromStdString(row.text), *view(), headerView, texts_);
}

void NotificationsViewController::showMenu(const NotificationInfo& row)
{
    std::vector<ChoiceRow> rows;
    // The choice may be taken after the rows have changed or the screen has gone, so it holds a
    // copy of the row and a weak pointer. The controller must be owned by a shared_ptr, or the
    // lock gives null and the choice does nothing.
    rows.emplace_back(text(texts_, "COPY"), [weak = weak_from_this(), row] {
        if (auto self = std::static_pointer_cast<NotificationsViewController>(weak.lock()))
            self->copy(row);
    });
    // In edit mode the menu offers only copying; deletion there goes through the selection.
    if (!editing_) {
        ChoiceRow remove(text(texts_, "DELETE"), [weak = weak_from_this(), row] {
            auto self = std::static_pointer_cast<NotificationsViewController>(weak.lock());
            if (self && self->output)
                self->output->didDelete(row);
        });
        remove.isDestructive = true;
        rows.push_back(std::move(remove));
    }
    ActionSheetViewController::showChoices(*this, texts_, std::move(rows));
}

} // namespace fleet
