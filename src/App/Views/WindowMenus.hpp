#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class QWidget;

namespace fleet {

class Localization;
class MainTabViewController;
class NavigationController;

// One thing a menu item does, and whether it can do it now.
struct MenuRoute {
    std::function<bool()> canAct = [] { return true; };
    std::function<void()> act;
};

// What the window's menus act on beyond the window itself, given by the composition root.
struct WindowMenuRoutes {
    MenuRoute signOut;
    MenuRoute switchAccount;
    MenuRoute help;
    MenuRoute questionsAndAnswers;
    MenuRoute whatIsNew;
    MenuRoute about;
    QString appName; // as the About item names it
    // The one navigation stack, and the main tabs when they exist.
    std::function<std::shared_ptr<NavigationController>()> navigation;
    std::function<std::shared_ptr<MainTabViewController>()> mainTabs;
};

// The window's menu bar. File: sign out, switch account, quit (Ctrl+Q). Edit: find (Ctrl+F),
// then undo, redo, cut, copy, paste and select all on the focused field. View: each tab in the
// tabs' order (Ctrl+1 … Ctrl+9), full screen (F11), the map's zoom in and out. Help: help (F1),
// questions and answers, what's new, about. Every item shows its keys; one that cannot act now
// is disabled, which its keys then are too. The states are brought up to date as a menu opens
// and before each key the window gets, and a screen's own shortcut for the same keys goes
// first. Main queue only.
class WindowMenus final : public QObject {
    Q_OBJECT
public:
    WindowMenus(QMainWindow& window, const Localization& texts, WindowMenuRoutes routes);
    ~WindowMenus() override;

    // Brings every item's state, and the View menu's tabs, up to date; as a menu opens, the
    // clipboard is asked too.
    void refresh(bool menuOpening = false);

    // The screen the user sees: the top screen, the one presented over it, or the main tabs'
    // selected tab; none without a stack.
    QWidget* shownScreen() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        QPointer<QAction> action;
        std::function<bool()> canAct;
    };
    QAction* addItem(QMenu& menu, const QString& title, const QList<QKeySequence>& keys, MenuRoute route,
                     QAction* before = nullptr);
    QMenu* addMenu(const QString& title);
    void rebuildTabItems();
    // Gives the keys to a screen's own shortcut that would take them now.
    void yieldToScreenShortcuts();
    QWidget* editField() const;
    void find();

    QMainWindow& window_;
    const Localization& texts_;
    WindowMenuRoutes routes_;
    std::vector<Item> items_;
    QPointer<QMenu> viewMenu_;
    QPointer<QAction> tabsEnd_; // the separator after the tabs' items
    std::vector<QPointer<QAction>> tabItems_;
    std::vector<QString> tabTitles_;
    QPointer<QAction> fullScreen_;
    // The field the Edit menu acts on: the one that had the focus as the menu opened.
    QPointer<QWidget> editField_;
    bool menuOpening_ = false;
};

} // namespace fleet
