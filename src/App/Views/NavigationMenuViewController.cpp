/*
 * Shows the bar's tabs and the hidden tabs in two lists and lets the user move rows within and
 * between them. The presenter in output_ holds the order, and reloadData rebuilds the lists from
 * it after a move. Keys and buttons both read the selection and go through move, which asks the
 * presenter, reloads, and selects the row at its new place. The two lists share one selection,
 * from which updateButtons derives the state of the buttons. setupInitialState has to run before
 * rows are loaded, since it creates the lists.
 */
#include "NavigationMenuViewController.hpp"

#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/NavigationController.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Session/TabLists.hpp"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace fleet {

namespace {

constexpr int rowHeight = 44;

// The dashed box that stands for an empty hidden list.
class DashedPlaceholder final : public QWidget {
public:
    DashedPlaceholder(const Localization& texts, QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(52);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* label = makeLabel(systemFont(13), namedQColor("dark_gray_2"), this);
        label->setText(text(texts, "NAVIGATION_MENU_HIDDEN_SECTION_PLACEHOLDER_TITLE"));
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
        setAccessibleName(label->text());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), namedQColor("white_with_alpha_50"));
        QPen pen(namedQColor("light_gray_4"), 1);
        pen.setDashPattern({5, 5});
        painter.setPen(pen);
        // A pen 1 wide is centred on its path, so the half pixel inset keeps the whole line inside
        // the widget: a box 52 high is drawn from 0.5 to 51.5.
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

} // namespace

void NavigationMenuViewController::viewDidLoad()
{
    closeOnEscape();
    if (output_)
        output_->viewDidLoad();
}

void NavigationMenuViewController::setupInitialState()
{
    QWidget* root = view();
    root->setAccessibleName(text(texts_, "NAVIGATION_MENU_HEADER_TITLE"));
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new HeaderView(texts_, root);
    header->titleLabel->setText(text(texts_, "NAVIGATION_MENU_HEADER_TITLE"));
    header->backButton->show();
    // The header is the connection's context object, so the lambda, which holds this, is
    // disconnected when the header is destroyed.
    QObject::connect(header->backButton, &QAbstractButton::clicked, header, [this] {
        if (output_)
            output_->backAction();
    });
    layout->addWidget(header);

    auto* scroll = new QScrollArea(root);
    scroll->setAccessibleName(text(texts_, "NAVIGATION_MENU_HEADER_TITLE"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Made without a parent: setWidget below hands it to the scroll area, which then owns it. That
    // call comes after the body has its layout, as QScrollArea needs.
    auto* body = new QWidget;
    QPalette palette = body->palette();
    palette.setColor(QPalette::Window, namedQColor("light_gray_1"));
    body->setPalette(palette);
    body->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(8);

    for (int section = 0; section < 2; ++section) {
        auto* title = makeLabel(systemFont(13), namedQColor("dark_gray_2"), body);
        title->setText(text(texts_, NavigationMenuPresenter::headerTitleKey(section)).toUpper());
        title->setMinimumHeight(NavigationMenuPresenter::headerHeight - 8);
        title->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        column->addWidget(title);
        auto* list = new QListWidget(body);
        list->setAccessibleName(title->text());
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        lists_[section] = list;
        // Alt with Up or Down moves the row and reports the key as handled, so that the list does
        // not also move its current row. Other keys return false and keep their usual effect.
        installEventHandler(*list, [this](QEvent& event) {
            if (event.type() != QEvent::KeyPress)
                return false;
            auto& key = static_cast<QKeyEvent&>(event);
            if (!(key.modifiers() & Qt::AltModifier))
                return false;
            if (key.key() == Qt::Key_Up || key.key() == Qt::Key_Down) {
                moveSelected(key.key() == Qt::Key_Up ? -1 : 1);
                return true;
            }
            return false;
        });
        // A click changes the current row before it selects it: the buttons follow the selection.
        QObject::connect(list, &QListWidget::itemSelectionChanged, list, [this, section] {
            // Selecting in one list clears the other, whose own signal then arrives with an empty
            // selection. The check keeps that second call from clearing the new selection in turn.
            if (!lists_[section]->selectedItems().isEmpty())
                lists_[1 - section]->clearSelection();
            updateButtons();
        });
        QObject::connect(list, &QListWidget::currentRowChanged, list, [this] { updateButtons(); });
        column->addWidget(list);
        if (section == NavigationMenuPresenter::hiddenSection) {
            placeholder_ = new DashedPlaceholder(texts_, body);
            column->addWidget(placeholder_);
        }
    }

    auto* buttons = new QHBoxLayout;
    upButton_ = new QPushButton(text(texts_, "NAVIGATION_MENU_MOVE_UP"), body);
    downButton_ = new QPushButton(text(texts_, "NAVIGATION_MENU_MOVE_DOWN"), body);
    sideButton_ = new QPushButton(text(texts_, "NAVIGATION_MENU_HIDE"), body);
    for (auto* button : {upButton_, downButton_, sideButton_}) {
        button->setAccessibleName(button->text());
        buttons->addWidget(button);
    }
    upButton_->setToolTip(text(texts_, "NAVIGATION_MENU_MOVE_UP_TOOLTIP"));
    downButton_->setToolTip(text(texts_, "NAVIGATION_MENU_MOVE_DOWN_TOOLTIP"));
    QObject::connect(upButton_, &QPushButton::clicked, body, [this] { moveSelected(-1); });
    QObject::connect(downButton_, &QPushButton::clicked, body, [this] { moveSelected(1); });
    QObject::connect(sideButton_, &QPushButton::clicked, body, [this] { moveSelectedToOtherSection(); });
    buttons->addStretch(1);
    column->addLayout(buttons);

    auto* info = makeLabel(systemFont(13), namedQColor("dark_gray_2"), body);
    info->setText(text(texts_, "NAVIGATION_MENU_HIDDEN_SECTION_INFO"));
    info->setWordWrap(true);
    column->addWidget(info);
    column->addStretch(1);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);
    // Focus given to the root goes to the first list, so the arrow keys work at once.
    root->setFocusProxy(lists_[0]);
}

void NavigationMenuViewController::setHiddenPlaceholderVisible(bool visible)
{
    if (placeholder_)
        placeholder_->setVisible(visible);
}

void NavigationMenuViewController::reloadData()
{
    if (!output_)
        return;
    for (int section = 0; section < 2; ++section) {
        auto* list = lists_[section];
        // Clearing and filling would fire selection and row signals for half-built lists. They are
        // blocked, and updateButtons runs once at the end instead.
        const QSignalBlocker blocker(list);
        list->clear();
        for (int row = 0; row < output_->numberOfRows(section); ++row) {
            const auto kind = output_->item(section, row);
            const QString title = titleOf ? titleOf(kind) : text(texts_, TabLists::titleKey(kind));
            auto* item = new QListWidgetItem(title, list);
            item->setData(Qt::AccessibleTextRole, title);
            item->setForeground(namedQColor("dark_gray_5"));
            item->setSizeHint(QSize(0, rowHeight));
            if (!output_->canMoveRow(section, row)) {
                item->setText(title + QStringLiteral("  ·  ") + text(texts_, "NAVIGATION_MENU_STAYS_IN_PLACE"));
                item->setForeground(namedQColor("dark_gray_2"));
                item->setData(Qt::AccessibleDescriptionRole, text(texts_, "NAVIGATION_MENU_CANNOT_BE_MOVED"));
            }
        }
        const int rows = list->count();
        // The list is as tall as its rows, since its own scroll bar is off and the outer area
        // scrolls: 3 rows take 132 plus the frame at top and bottom.
        list->setFixedHeight(rows * rowHeight + 2 * list->frameWidth());
        // An empty hidden list gives its place to the dashed placeholder.
        list->setVisible(rows > 0 || section == NavigationMenuPresenter::tabBarSection);
    }
    updateButtons();
}

std::pair<int, int> NavigationMenuViewController::selection() const
{
    for (int section = 0; section < 2; ++section) {
        auto* list = lists_[section];
        // clearSelection leaves the current row where it was, so a current row alone proves
        // nothing; it must also be selected.
        if (list && list->currentRow() >= 0 && list->currentItem() && list->currentItem()->isSelected())
            return {section, list->currentRow()};
    }
    return {-1, -1};
}

// The section must be 0 or 1, since it indexes lists_ directly and 1 - section names the other
// list.
void NavigationMenuViewController::select(int section, int row)
{
    lists_[1 - section]->clearSelection();
    lists_[section]->setCurrentRow(row);
    lists_[section]->setFocus(Qt::OtherFocusReason);
    updateButtons();
}

// Turns one step into a target place. With 4 rows in the bar, row 3 stepping down gives 4, past
// the end, and becomes hidden row 0; hidden row 0 stepping up gives -1 and becomes bar row 4,
// behind the last. At the bar's top and the hidden list's bottom the target is passed on as it is,
// and the presenter's moveRow decides.
bool NavigationMenuViewController::moveSelected(int step)
{
    const auto [section, row] = selection();
    if (section < 0 || !output_ || !output_->canMoveRow(section, row))
        return false;
    int toSection = section;
    int toRow = row + step;
    if (toRow < 0 && section == NavigationMenuPresenter::hiddenSection) {
        toSection = NavigationMenuPresenter::tabBarSection;
        toRow = output_->numberOfRows(toSection);
    } else if (toRow >= output_->numberOfRows(section) && section == NavigationMenuPresenter::tabBarSection) {
        toSection = NavigationMenuPresenter::hiddenSection;
        toRow = 0;
    }
    return move(section, row, toSection, toRow);
}

bool NavigationMenuViewController::moveSelectedToOtherSection()
{
    const auto [section, row] = selection();
    if (section < 0 || !output_)
        return false;
    // The other list's count before the move is the place behind its last row: with 3 rows there,
    // the moved one becomes row 3.
    return move(section, row, 1 - section, output_->numberOfRows(1 - section));
}

// Callers have checked output_. A refused move returns before anything on screen changes. After an
// accepted one the reload has dropped the selection, so it is set again at the new place, and a
// repeated Alt+Down carries the same row on.
bool NavigationMenuViewController::move(int section, int row, int toSection, int toRow)
{
    if (!output_->moveRow(section, row, toSection, toRow))
        return false;
    reloadData();
    select(toSection, toRow);
    return true;
}

void NavigationMenuViewController::updateButtons()
{
    // The lists are connected before the buttons exist, so a signal in between must find nothing
    // to update.
    if (!upButton_)
        return;
    const auto [section, row] = selection();
    const bool movable = section >= 0 && output_ && output_->canMoveRow(section, row);
    upButton_->setEnabled(movable);
    downButton_->setEnabled(movable);
    sideButton_->setEnabled(movable);
    // With nothing selected the section is -1, so the disabled button carries the hide text.
    const bool hidden = section == NavigationMenuPresenter::hiddenSection;
    sideButton_->setText(text(texts_, hidden ? "NAVIGATION_MENU_SHOW" : "NAVIGATION_MENU_HIDE"));
    sideButton_->setAccessibleName(sideButton_->text());
    sideButton_->setToolTip(text(texts_, hidden ? "NAVIGATION_MENU_SHOW_TOOLTIP" : "NAVIGATION_MENU_HIDE_TOOLTIP"));
}

void NavigationMenuViewController::viewDidDisappear()
{
    if (output_)
        output_->viewDidDisappear();
}

void NavigationMenuViewController::cancelFromKeyboard()
{
    if (output_)
        output_->backAction();
}

void NavigationMenuRouter::close()
{
    // The router holds the screen weakly: a close after the screen is gone, or while it is on no
    // stack, does nothing.
    if (auto screen = screen_.lock())
        if (auto navigation = screen->navigationController())
            navigation->popViewController(true);
}

// The screen holds the presenter, which is handed the screen weakly, as is the router, so no cycle
// keeps the screen alive. lists and texts are captured by reference in titleOf and must outlive
// the screen.
std::shared_ptr<NavigationMenuViewController> makeNavigationMenuModule(TabLists& lists, AppInfo& appInfo,
                                                                       const Localization& texts)
{
    auto screen = std::make_shared<NavigationMenuViewController>(texts);
    screen->titleOf = [&lists, &texts](TabContentType kind) {
        return QString::fromStdString(lists.title(kind, [&texts](std::string_view key) { return texts.text(key); }));
    };
    auto router = std::make_shared<NavigationMenuRouter>(screen);
    auto interactor = std::make_shared<NavigationMenuInteractor>(lists, appInfo);
    screen->setOutput(std::make_shared<NavigationMenuPresenter>(screen->weakAs<NavigationMenuViewInput>(),
                                                                std::move(interactor), std::move(router)));
    return screen;
}

} // namespace fleet
