/*
 * Builds a header, a list area, a blank view and a loading view, passes the user's actions to
 * `output` and takes display orders in return. Loading the view only tells `output` that it is
 * ready: the widgets are created by setupInitialState(), which must run before layout(), embed()
 * or a setter that touches them. Positions are computed by hand in layout(), which runs on resize
 * and after an embed. The embedded controller is shared state: layout() sizes its view, and the
 * search field hands focus to the table found inside it.
 */
#include "Units/Views/ObjectsListViewController.hpp"

#include "Commons/Views/TableView.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QKeyEvent>
#include <QShortcut>

namespace fleet {

namespace {
constexpr int objectsHeaderHeight = 94;
} // namespace

ObjectsListViewController::ObjectsListViewController(const Localization& texts) : texts_(texts) {}

QString ObjectsListViewController::text(std::string_view key) const
{
    return QString::fromStdString(texts_.text(key));
}
ObjectsListViewController::~ObjectsListViewController() = default;

void ObjectsListViewController::viewDidLoad()
{
    if (output)
        output->viewIsReady();
}

void ObjectsListViewController::viewWillAppear()
{
    if (output)
        output->viewWillAppear();
}

void ObjectsListViewController::setupInitialState()
{
    QWidget* root = view();
    root->setAccessibleName(text("UNITS_SIDE_MENU"));
    root->setAutoFillBackground(true);

    listView_ = new QWidget(root);
    listView_->setAccessibleName(text("A11Y_UNITS_AND_GROUPS"));

    header_ = new QWidget(root);
    header_->setAutoFillBackground(true);
    addShadow(*header_, namedQColor("light_gray_4"), {0, 3}, 1, 9);

    searchBar_ = new SearchBar(texts_, header_);
    searchBar_->applyDefaultStyle();
    searchBar_->setAccessibleName(text("SEARCH"));
    searchBar_->textField()->setAccessibleName(text("SEARCH"));
    searchBar_->delegate = weakAs<SearchBarDelegate>();

    editButton_ = new QToolButton(header_);
    editButton_->setAutoRaise(true);
    editButton_->setIconSize(QSize(28, 28));
    editButton_->setAccessibleName(text("A11Y_EDIT_MONITORED_LIST"));
    editButton_->setToolTip(editButton_->accessibleName());
    // The button is also the connection's context, so the handler goes away with it. The index is
    // read at the click, so `output` gets the segment chosen at that moment.
    QObject::connect(editButton_, &QToolButton::clicked, editButton_, [this] {
        if (output)
            output->didTapEdit(segments_->selectedIndex());
    });

    segments_ = new CustomSegmentedControl(header_);
    // The list and its header on the base colour; the segments and the edit icon in the
    // active colour, the chosen segment's title in the base colour.
    followTheme(*root, [this, root] {
        const QColor base = baseColor(*root);
        const QColor active = activeColor(*root);
        segments_->selectorViewColor = active;
        segments_->noSelectorTextColor = active;
        segments_->selectorTextColor = base;
        // Comes after the three colours are set; passing the current index back leaves the choice
        // as it was.
        segments_->selectSegment(segments_->selectedIndex());
        IconFontLoader icons;
        editButton_->setIcon(
            QIcon(QPixmap::fromImage(icons.image(IconFontCode::edit, active, std::nullopt, std::nullopt, 28))));
        QPalette palette = root->palette();
        palette.setColor(QPalette::Window, base);
        root->setPalette(palette);
        header_->setPalette(palette);
    });
    segments_->setButtonTitles({text("UNITS_SIDE_MENU"), text("GROUPS")});
    segments_->setAccessibleName(text("A11Y_UNITS_AND_GROUPS"));
    segments_->delegate = weakAs<CustomSegmentedControlDelegate>();
    segments_->selectSegment(0);

    auto* separator = new QWidget(header_);
    // layout() finds this line by its object name, since no field keeps it; a new name here has to
    // be used there too.
    separator->setObjectName("separatorView");
    separator->setAutoFillBackground(true);
    QPalette line = separator->palette();
    line.setColor(QPalette::Window, namedQColor("light_gray_4"));
    separator->setPalette(line);

    blankView_ = new QWidget(root);
    blankView_->setAutoFillBackground(true);
    QPalette blank = blankView_->palette();
    blank.setColor(QPalette::Window, namedQColor("light_gray_1"));
    blankView_->setPalette(blank);
    blankTitle_ = makeLabel(systemFont(15), namedQColor("dark_gray_2"), blankView_);
    blankTitle_->setAlignment(Qt::AlignCenter);
    blankTitle_->setWordWrap(true);
    blankTitle_->setText(text("WORKLIST_IS_EMPTY"));
    blankView_->setAccessibleName(blankTitle_->text());
    blankView_->hide();

    installLoadingView(*root, texts_);
    onResize(*root, [this] { layout(); });
    layout();

    // Ctrl+F: the search field, as in every desktop list.
    auto* find = new QShortcut(QKeySequence::Find, root);
    // The shortcut works only while the focus is in this view or one of its children.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(find, &QShortcut::activated, root, [this] {
        searchBar_->textField()->setFocus(Qt::ShortcutFocusReason);
        searchBar_->textField()->selectAll();
    });
    // Down from the search goes to the list.
    installEventHandler(*searchBar_->textField(), [this](QEvent& event) {
        // Only a Down press with a list embedded is taken over. True is returned once the focus
        // has moved; when the child holds no table, the key goes on to the field as usual.
        if (event.type() != QEvent::KeyPress || static_cast<QKeyEvent&>(event).key() != Qt::Key_Down || !child_)
            return false;
        if (auto* table = child_->view()->findChild<TableView*>()) {
            table->setFocus(Qt::TabFocusReason);
            return true;
        }
        return false;
    });
}

// Works from the view's current size. At width 320 the search bar gets 320 - 58 - 8 = 254 and ends
// at 262, just where the edit button begins, and the segments run from 16 to 304. The max(0, ...)
// calls keep a very small view from producing negative sizes.
void ObjectsListViewController::layout()
{
    QWidget* root = view();
    const int width = root->width();
    header_->setGeometry(0, 0, width, objectsHeaderHeight);
    const int editWidth = 58;
    searchBar_->setGeometry(8, 4, std::max(0, width - editWidth - 8), 44);
    editButton_->setGeometry(width - editWidth, 4, editWidth, 44);
    segments_->setGeometry(16, 52, std::max(0, width - 32), 32);
    if (auto* separator = header_->findChild<QWidget*>("separatorView"))
        separator->setGeometry(0, objectsHeaderHeight - 1, width, 1);
    listView_->setGeometry(0, objectsHeaderHeight, width, std::max(0, root->height() - objectsHeaderHeight));
    blankView_->setGeometry(listView_->geometry());
    blankTitle_->setGeometry(30, 0, std::max(0, width - 60), blankView_->height());
    if (child_ && child_->isViewLoaded())
        child_->view()->setGeometry(listView_->rect());
    // The stacking order counts: the header lies above the list so that its shadow can fall on it,
    // the blank view above both, and the loading view, when there is one, on top.
    header_->raise();
    blankView_->raise();
    if (loadingView)
        loadingView->raise();
}

void ObjectsListViewController::embed(std::shared_ptr<ViewController> child)
{
    if (!child)
        return;
    // The check keeps an old child whose view was never loaded from creating one just to have it
    // removed. Detaching takes the view out of listView_ before its controller is released.
    if (child_ && child_->isViewLoaded()) {
        child_->view()->hide();
        child_->view()->setParent(nullptr);
    }
    // The old list goes with its controller once the new one is in place.
    child_ = std::move(child);
    QWidget* childView = child_->view();
    childView->setParent(listView_);
    childView->setGeometry(listView_->rect());
    // Qt hides a widget when its parent changes, so it has to be shown again.
    childView->show();
    layout();
}

void ObjectsListViewController::selectSegment(int index)
{
    segments_->selectSegment(index);
}

void ObjectsListViewController::setSearchPlaceholder(const std::string& placeholder)
{
    searchBar_->setPlaceholder(QString::fromStdString(placeholder));
}

void ObjectsListViewController::setSearchText(const std::string& value)
{
    // While the flag is up, searchBarTextDidChange() drops the change, so text set from code is
    // not reported to `output` as typing.
    settingText_ = true;
    searchBar_->setText(QString::fromStdString(value));
    settingText_ = false;
}

void ObjectsListViewController::endSearchEditing()
{
    // Focus moves only if the search field holds it, so a call at another time leaves the user's
    // focus alone. Without an embedded table the field keeps it.
    if (searchBar_->textField()->hasFocus() && child_)
        if (auto* table = child_->view()->findChild<TableView*>())
            table->setFocus(Qt::OtherFocusReason);
}

void ObjectsListViewController::setEmptyViewVisible(bool visible)
{
    blankView_->setVisible(visible);
    if (visible)
        blankView_->raise();
}

void ObjectsListViewController::searchBarTextDidChange(SearchBar&, const QString& value)
{
    if (!settingText_ && output)
        output->searchTextDidChange(value.toStdString());
}

void ObjectsListViewController::searchBarSearchButtonClicked(SearchBar&)
{
    endSearchEditing();
}

void ObjectsListViewController::customSegmentedControl(CustomSegmentedControl&, int index)
{
    if (output)
        output->didChangeTab(index);
}

} // namespace fleet
