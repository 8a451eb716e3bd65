/*
 * Builds the window's menu bar and keeps each item's enabled state in step with what is on screen.
 * An item is an action paired with a test of whether it can act, and a refresh runs all the tests.
 * The refresh comes from two places: a menu about to open, and an application-wide event filter
 * that sees a key before the shortcuts do. In the filter a second pass then disables items whose
 * keys a screen's own shortcut wants. The targets (the shown screen, its map, its search bar, the
 * field with the focus) are looked up at each use rather than stored, except for the field, which
 * is remembered while a popup is open.
 */
#include "WindowMenus.hpp"

#include "App/Views/MainTabViewController.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/NavigationController.hpp"
#include "Commons/Views/SearchBar.hpp"
#include "Maps/Views/TileMapView.hpp"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>

#include <algorithm>

namespace fleet {

namespace {

// The keys of an item: the one the menu shows first, then the desktop's others for it.
QList<QKeySequence> keysOf(const QKeySequence& shown, std::optional<QKeySequence::StandardKey> standard = {})
{
    // The first key in the list is the one a menu displays, so `shown` must stay in front. The
    // desktop's bindings are added only if new: where Quit is already Ctrl+Q, the list keeps a
    // single Ctrl+Q.
    QList<QKeySequence> keys{shown};
    if (standard)
        for (const auto& other : QKeySequence::keyBindings(*standard))
            if (!keys.contains(other))
                keys.append(other);
    return keys;
}

// What the Edit menu can do on a field now. The clipboard is asked only when a menu opens: on
// a desktop another program may own it and answer slowly.
struct FieldAbilities {
    // All start as false, so a null field or a widget that is no text field leaves every Edit item
    // disabled.
    bool undo = false, redo = false, cut = false, copy = false, paste = false, selectAll = false;
};

// With `askClipboard` false, a writable field counts as able to paste whatever the clipboard
// holds. That keeps the check before each key quick, and the paste key is not lost to a stale
// answer.
FieldAbilities abilitiesOf(QWidget* field, bool askClipboard)
{
    FieldAbilities can;
    const auto hasClipboardText = [askClipboard] {
        return !askClipboard || !QGuiApplication::clipboard()->text().isEmpty();
    };
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        const bool writable = !line->isReadOnly();
        // A field that masks its text, such as a password, must not give it away, so cut and copy
        // are off there. Paste and undo stay possible.
        const bool secret = line->echoMode() != QLineEdit::Normal;
        can.undo = writable && line->isUndoAvailable();
        can.redo = writable && line->isRedoAvailable();
        can.cut = writable && !secret && line->hasSelectedText();
        can.copy = !secret && line->hasSelectedText();
        can.paste = writable && hasClipboardText();
        can.selectAll = !line->text().isEmpty();
        return can;
    }
    // The two multi-line editors share no base class with these calls, so each passes its document
    // and flags to this one piece of code.
    const auto fromDocument = [&](QTextDocument* document, bool writable, bool selection) {
        can.undo = writable && document->isUndoAvailable();
        can.redo = writable && document->isRedoAvailable();
        can.cut = writable && selection;
        can.copy = selection;
        can.paste = writable && hasClipboardText();
        can.selectAll = !document->isEmpty();
    };
    if (auto* text = qobject_cast<QTextEdit*>(field))
        fromDocument(text->document(), !text->isReadOnly(), text->textCursor().hasSelection());
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        fromDocument(plain->document(), !plain->isReadOnly(), plain->textCursor().hasSelection());
    return can;
}

// The map of the screen that the keyboard is in, else its largest.
TileMapView* shownMap(QWidget* screen)
{
    if (!screen)
        return nullptr;
    // Holds the largest visible map so far, by area: 800 × 600 wins over 1000 × 400. On equal
    // areas the first one found stays.
    TileMapView* found = nullptr;
    QWidget* focus = QApplication::focusWidget();
    for (auto* map : screen->findChildren<TileMapView*>()) {
        if (!map->isVisible())
            continue;
        // The parent is tested too, so that focus on a control lying beside the map in the same
        // container also picks that map. The maps are found as descendants of `screen`, so the
        // parent is never null.
        if (focus && (map == focus || map->parentWidget()->isAncestorOf(focus)))
            return map;
        if (!found || map->width() * map->height() > found->width() * found->height())
            found = map;
    }
    return found;
}

// The first search bar that is visible and takes typing; the Find item is enabled exactly when
// there is one.
SearchBar* shownSearch(QWidget* screen)
{
    if (!screen)
        return nullptr;
    for (auto* search : screen->findChildren<SearchBar*>())
        if (search->isVisible() && search->textField()->isEnabled())
            return search;
    return nullptr;
}

// Whether the shortcut would take its keys now, with the focus there.
bool takesKeysNow(const QShortcut& shortcut, const QWidget* focus, const QWidget& window)
{
    const auto* owner = qobject_cast<const QWidget*>(shortcut.parent());
    // A shortcut whose parent is not a widget, or is hidden or in another window, takes no keys
    // here.
    if (!shortcut.isEnabled() || !owner || !owner->isVisible() || owner->window() != &window)
        return false;
    switch (shortcut.context()) {
    case Qt::WidgetShortcut:
        return focus == owner;
    case Qt::WidgetWithChildrenShortcut:
        return focus && (focus == owner || owner->isAncestorOf(focus));
    case Qt::WindowShortcut:
    case Qt::ApplicationShortcut:
        // These contexts do not depend on the focus, and the window was already checked above.
        return true;
    }
    return false;
}

// Removes the mnemonic marks, so that "&File" is announced as "File".
QString plainTitle(QString title)
{
    return title.remove(QLatin1Char('&'));
}

} // namespace

// The window becomes the parent and so owns this object, which is why plain references to it are
// enough. `texts` is kept by reference too and must live as long.
WindowMenus::WindowMenus(QMainWindow& window, const Localization& texts, WindowMenuRoutes routes)
    : QObject(&window), window_(window), texts_(texts), routes_(std::move(routes))
{
    window_.menuBar()->setAccessibleName(text(texts_, "A11Y_MENU_BAR"));

    QMenu* file = addMenu(text(texts_, "MENU_FILE"));
    addItem(*file, text(texts_, "LOGOUT"), {}, routes_.signOut);
    addItem(*file, text(texts_, "MENU_SWITCH_ACCOUNT"), {}, routes_.switchAccount);
    file->addSeparator();
    addItem(*file, text(texts_, "MENU_QUIT"), keysOf(QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence::Quit),
            {[] { return true; }, [this] { window_.close(); }});

    QMenu* edit = addMenu(text(texts_, "MENU_EDIT"));
    addItem(*edit, text(texts_, "MENU_FIND"), keysOf(QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence::Find),
            {[this] { return shownSearch(shownScreen()) != nullptr; }, [this] { find(); }});
    edit->addSeparator();
    struct FieldItem {
        const char* title;
        QKeySequence::StandardKey keys;
        const char* slot;
        // Points to one flag of the abilities, so a single loop can serve all six items.
        bool FieldAbilities::*ability;
    };
    const FieldItem fieldItems[] = {
        {"MENU_UNDO", QKeySequence::Undo, "undo", &FieldAbilities::undo},
        {"MENU_REDO", QKeySequence::Redo, "redo", &FieldAbilities::redo},
        {"MENU_CUT", QKeySequence::Cut, "cut", &FieldAbilities::cut},
        {"MENU_COPY", QKeySequence::Copy, "copy", &FieldAbilities::copy},
        {"MENU_PASTE", QKeySequence::Paste, "paste", &FieldAbilities::paste},
        {"MENU_SELECT_ALL", QKeySequence::SelectAll, "selectAll", &FieldAbilities::selectAll},
    };
    for (const FieldItem& item : fieldItems) {
        // Splits the items into three groups: undo and redo, then cut, copy and paste, then select
        // all.
        if (item.keys == QKeySequence::Cut || item.keys == QKeySequence::SelectAll)
            edit->addSeparator();
        const QList<QKeySequence> bindings = QKeySequence::keyBindings(item.keys);
        MenuRoute route;
        // `menuOpening_` is true only during a refresh for an opening menu, so only then is the
        // clipboard read. The test run again on triggering does not read it.
        route.canAct = [this, ability = item.ability] { return abilitiesOf(editField(), menuOpening_).*ability; };
        // The field's own slot: what its keys and its context menu do.
        route.act = [this, slot = item.slot] {
            // The slot is called by name because the field may be any of three classes that each
            // have slots so named. The field may have gone since the menu opened, hence the check.
            if (QWidget* field = editField())
                QMetaObject::invokeMethod(field, slot);
        };
        addItem(*edit, text(texts_, item.title), bindings, std::move(route));
    }

    viewMenu_ = addMenu(text(texts_, "MENU_VIEW"));
    // Made before any tab item exists: the tabs are inserted in front of this separator, which
    // keeps them at the top of the menu in order.
    tabsEnd_ = viewMenu_->addSeparator();
    fullScreen_ = addItem(
        *viewMenu_, text(texts_, "MENU_FULL_SCREEN"), keysOf(QKeySequence(Qt::Key_F11), QKeySequence::FullScreen),
        {[] { return true; }, [this] { window_.setWindowState(window_.windowState() ^ Qt::WindowFullScreen); }});
    fullScreen_->setCheckable(true);
    viewMenu_->addSeparator();
    const auto zoom = [this](bool in) {
        return MenuRoute{[this, in] {
                             const TileMapView* map = shownMap(shownScreen());
                             if (!map)
                                 return false;
                             // The margin absorbs rounding left by fractional zooms. With a
                             // maximum of 19, a map at 18.9995 counts as fully zoomed in, as
                             // 18.9995 is not below 18.999, and the item is disabled.
                             return in ? map->currentZoom() < map->maxZoom() - 1e-3
                                       : map->currentZoom() > map->minZoom() + 1e-3;
                         },
                         [this, in] {
                             // The map's own steps, as its + and − keys take them.
                             if (TileMapView* map = shownMap(shownScreen()))
                                 in ? map->zoomIn() : map->zoomOut();
                         }};
    };
    addItem(*viewMenu_, text(texts_, "MENU_ZOOM_IN"),
            keysOf(QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence::ZoomIn)
                << QKeySequence(Qt::CTRL | Qt::Key_Equal),
            zoom(true));
    addItem(*viewMenu_, text(texts_, "MENU_ZOOM_OUT"),
            keysOf(QKeySequence(Qt::CTRL | Qt::Key_Minus), QKeySequence::ZoomOut), zoom(false));

    QMenu* help = addMenu(text(texts_, "MENU_HELP"));
    addItem(*help, text(texts_, "MENU_HELP_CONTENTS"), keysOf(QKeySequence(Qt::Key_F1), QKeySequence::HelpContents),
            routes_.help);
    addItem(*help, text(texts_, "MENU_QUESTIONS_ANSWERS"), {}, routes_.questionsAndAnswers);
    addItem(*help, text(texts_, "WHAT_IS_NEW_TITLE"), {}, routes_.whatIsNew);
    help->addSeparator();
    addItem(*help, text(texts_, "MENU_ABOUT").replace(QStringLiteral("%@"), routes_.appName), {}, routes_.about);

    // Installed on the application, not the window, because key events are sent to the focused
    // widget and a filter on the window would not see them.
    qApp->installEventFilter(this);
    refresh();
}

WindowMenus::~WindowMenus()
{
    qApp->removeEventFilter(this);
}

QMenu* WindowMenus::addMenu(const QString& title)
{
    QMenu* menu = window_.menuBar()->addMenu(title);
    // A menu is a window of its own and inherits nothing: it takes the window's palette,
    // which is the kit's with the theme.
    menu->setPalette(window_.palette());
    menu->setAccessibleName(plainTitle(title));
    // The refresh runs before the menu is drawn, so it opens with the right states and tabs.
    connect(menu, &QMenu::aboutToShow, this, [this] { refresh(true); });
    return menu;
}

// A null `before` puts the item at the end of the menu. The menu owns the action; `items_` only
// watches it.
QAction* WindowMenus::addItem(QMenu& menu, const QString& title, const QList<QKeySequence>& keys, MenuRoute route,
                              QAction* before)
{
    auto* action = new QAction(title, &menu);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    menu.insertAction(before, action);
    // A route without a test gives an item that is never enabled.
    auto canAct = route.canAct ? route.canAct : [] { return false; };
    connect(action, &QAction::triggered, this, [canAct, act = std::move(route.act)] {
        // Asked again at this moment, since things may have changed after the last refresh.
        if (act && canAct())
            act();
    });
    items_.push_back({action, std::move(canAct)});
    return action;
}

// Follows what covers what. Screens presented over the whole stack come first; if there are none,
// the stack's top screen is taken and then whatever is presented over that. If this ends at the
// main tabs, the selected tab is the answer.
QWidget* WindowMenus::shownScreen() const
{
    auto navigation = routes_.navigation ? routes_.navigation() : nullptr;
    if (!navigation)
        return nullptr;
    std::shared_ptr<ViewController> screen = navigation;
    while (auto over = screen->presentedViewController())
        screen = over;
    if (screen == navigation)
        screen = navigation->topViewController();
    while (screen && screen->presentedViewController())
        screen = screen->presentedViewController();
    if (auto tabs = std::dynamic_pointer_cast<MainTabViewController>(screen))
        screen = tabs->selectedViewController();
    // A view not loaded yet counts as none, so that merely refreshing a menu does not build a
    // screen.
    return screen && screen->isViewLoaded() ? screen->view() : nullptr;
}

QWidget* WindowMenus::editField() const
{
    return editField_;
}

void WindowMenus::find()
{
    QWidget* screen = shownScreen();
    if (!screen)
        return;
    // A screen's own Find does what its keys do there.
    const auto findKeys = QKeySequence::keyBindings(QKeySequence::Find);
    for (QShortcut* own : screen->findChildren<QShortcut*>())
        if (const auto* owner = qobject_cast<QWidget*>(own->parent());
            own->isEnabled() && findKeys.contains(own->key()) && owner && owner->isVisible()) {
            // Emitting the signal runs the screen's own handler even when the focus is outside the
            // shortcut's context. The first fitting shortcut wins, and the search bar below is
            // tried only if there is none.
            Q_EMIT own->activated();
            return;
        }
    if (SearchBar* search = shownSearch(screen)) {
        search->textField()->setFocus(Qt::ShortcutFocusReason);
        search->textField()->selectAll();
    }
}

void WindowMenus::rebuildTabItems()
{
    auto tabs = routes_.mainTabs ? routes_.mainTabs() : nullptr;
    std::vector<QString> titles;
    if (tabs)
        for (const auto& screen : tabs->tabScreens())
            titles.push_back(screen.item.title);
    // This runs before each key, so the actions are rebuilt only when the titles differ, in text,
    // number or order.
    if (titles != tabTitles_) {
        for (auto& item : tabItems_) {
            // The entry is erased first, while `item` still holds the action's address. Deleting
            // the action clears both guarded pointers, and there would be no address left to
            // match.
            std::erase_if(items_, [&](const Item& kept) { return kept.action == item; });
            delete item.data();
        }
        tabItems_.clear();
        tabTitles_ = titles;
        for (int i = 0; i < static_cast<int>(titles.size()); ++i) {
            QList<QKeySequence> keys;
            // The first tab gets Ctrl+1 and the ninth Ctrl+9; a tenth has an item but no key.
            if (i < 9)
                keys << QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i));
            const auto mainTabs = routes_.mainTabs;
            QAction* action = addItem(*viewMenu_, titles[static_cast<std::size_t>(i)], keys,
                                      {[mainTabs, i] {
                                           auto shown = mainTabs ? mainTabs() : nullptr;
                                           return shown && shown->isShownInWindow() &&
                                                  i < static_cast<int>(shown->tabScreens().size());
                                       },
                                       [mainTabs, i] {
                                           if (auto shown = mainTabs ? mainTabs() : nullptr)
                                               shown->tabSelected(i);
                                       }},
                                      tabsEnd_);
            action->setCheckable(true);
            tabItems_.push_back(action);
        }
    }
    for (std::size_t i = 0; i < tabItems_.size(); ++i)
        if (tabItems_[i])
            tabItems_[i]->setChecked(tabs && tabs->selectedIndex() == static_cast<int>(i));
}

void WindowMenus::refresh(bool menuOpening)
{
    menuOpening_ = menuOpening;
    // The Edit menu acts on the field the focus was in when it opened; an open menu has it.
    if (!QApplication::activePopupWidget()) {
        QWidget* focus = QApplication::focusWidget();
        QWidget* field = focus && focus->window() == &window_ ? focus : nullptr;
        // A spin box has its text in an inner line edit, and that is the widget with the undo and
        // clipboard slots.
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
            field = spin->findChild<QLineEdit*>();
        editField_ = field;
    }
    // Comes before the loop, so that tab items just created get their state in the same pass.
    rebuildTabItems();
    for (const Item& item : items_)
        if (item.action)
            item.action->setEnabled(item.canAct());
    if (fullScreen_)
        fullScreen_->setChecked(window_.isFullScreen());
    menuOpening_ = false;
}

void WindowMenus::yieldToScreenShortcuts()
{
    const QWidget* focus = QApplication::focusWidget();
    std::vector<QKeySequence> taken;
    for (const QShortcut* shortcut : window_.findChildren<QShortcut*>())
        if (takesKeysNow(*shortcut, focus, window_))
            taken.push_back(shortcut->key());
    // The usual case: no shortcut of the screen is active, and the items stay as the refresh left
    // them.
    if (taken.empty())
        return;
    for (const Item& item : items_) {
        if (!item.action || !item.action->isEnabled())
            continue;
        const auto keys = item.action->shortcuts();
        if (std::any_of(keys.begin(), keys.end(), [&](const QKeySequence& key) {
                return std::find(taken.begin(), taken.end(), key) != taken.end();
            }))
            item.action->setEnabled(false);
    }
}

// Qt sends `ShortcutOverride` ahead of matching a key to shortcuts, which is the last moment to
// change who is enabled. The filter returns false on every path, so the event goes on to its
// receiver.
bool WindowMenus::eventFilter(QObject*, QEvent* event)
{
    // Before the window's shortcuts take a key: the states of this moment, and the screens'
    // own shortcuts first.
    // The key goes to the focus widget; the object watched may be one of the web engine's own,
    // whose type this code cannot see, so it is not asked.
    const QWidget* focus = event->type() == QEvent::ShortcutOverride ? QApplication::focusWidget() : nullptr;
    if (!focus || focus->window() != &window_)
        return false;
    // The refresh must come first: it enables whatever can act, and would undo the yielding if it
    // ran second.
    refresh();
    yieldToScreenShortcuts();
    return false;
}

} // namespace fleet
