// The window's frame as a desktop user meets it: the menu bar, whose items act by a click and
// by their keys and are disabled while they cannot act; the navigation column at the side,
// by the pointer, by Ctrl and a digit and by Tab, the arrows and Return; and the status bar,
// which says how the connection fares, how old the last poll is, how many units show and who
// is signed in, and nothing before a sign-in.
#include "AppEndToEndFixture.hpp"

#include "App/Views/WindowStatusBar.hpp"
#include "Commons/Views/ResultView.hpp"
#include "Commons/Views/SearchBar.hpp"
#include "Help/Views/FAQViewController.hpp"
#include "Help/Views/HelpViewController.hpp"
#include "Help/Views/WhatIsNewViewController.hpp"
#include "Monitoring/LiveFleet.hpp"
#include "WindowInput.hpp"

#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include <cmath>

namespace fleet::test {
namespace {

class DesktopWindowEndToEndTest : public AppEndToEndTest {
protected:
    QString textOf(std::string_view key) const { return QString::fromStdString(services->texts().text(key)); }
    static QString plain(QString title) { return title.remove(QLatin1Char('&')); }

    // The menu bar's menu of that title, opened by a click on its title.
    QPointer<QMenu> openMenu(const QString& title)
    {
        QMenuBar* bar = window->menuBar();
        const auto entries = bar->actions();
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [&](QAction* action) { return plain(action->text()) == plain(title); });
        if (entry == entries.end()) {
            ADD_FAILURE() << "no menu " << title.toStdString();
            return nullptr;
        }
        if (!click(bar, Qt::LeftButton, {}, bar->actionGeometry(*entry).center()))
            return nullptr;
        QPointer<QMenu> menu;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return menu && menu->isVisible();
            },
            5000))
            << "the menu " << title.toStdString() << " did not open";
        return menu;
    }
    static QAction* itemOf(const QMenu& menu, const QString& title)
    {
        for (QAction* action : menu.actions())
            if (plain(action->text()) == plain(title))
                return action;
        ADD_FAILURE() << "no item " << title.toStdString() << " in " << menu.title().toStdString();
        return nullptr;
    }
    // The item's state as its menu shows it; the menu closes again.
    struct ItemState {
        bool enabled = false;
        bool checked = false;
        QString keys; // as the menu shows them
    };
    ItemState stateOf(const QString& menuTitle, const QString& itemTitle)
    {
        ItemState state;
        const QPointer<QMenu> menu = openMenu(menuTitle);
        if (!menu)
            return state;
        if (QAction* item = itemOf(*menu, itemTitle))
            state = {item->isEnabled(), item->isChecked(), item->shortcut().toString(QKeySequence::NativeText)};
        press(Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !menu || !menu->isVisible(); }, 5000)) << "Escape closed no menu";
        // The menu bar keeps the keyboard after its menu closed by a key, until a second Escape.
        if (qobject_cast<QMenuBar*>(focused()))
            press(Qt::Key_Escape);
        return state;
    }
    // A click on the item of the menu; it must be enabled.
    void choose(const QString& menuTitle, const QString& itemTitle)
    {
        const QPointer<QMenu> menu = openMenu(menuTitle);
        ASSERT_TRUE(menu);
        QAction* item = itemOf(*menu, itemTitle);
        ASSERT_TRUE(item);
        ASSERT_TRUE(item->isEnabled()) << itemTitle.toStdString() << " is disabled";
        ASSERT_TRUE(click(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu || !menu->isVisible(); }, 5000));
        QApplication::processEvents();
    }

    // The tabs' navigation the window shows, and a tab's button in it.
    QWidget* navigation() const { return findByName(QStringLiteral("Tabs"), window.get()); }
    QAbstractButton* tabButton(TabContentType kind) const
    {
        const int index = tabIndex(kind);
        if (index < 0 || !navigation())
            return nullptr;
        return find<QAbstractButton>(mainTabs()->tabScreens()[static_cast<std::size_t>(index)].item.title,
                                     navigation());
    }
    bool showsTab(TabContentType kind) const { return mainTabs() && mainTabs()->selectedIndex() == tabIndex(kind); }
    void openTabByClick(TabContentType kind)
    {
        QAbstractButton* button = tabButton(kind);
        ASSERT_TRUE(button) << describeShowing(navigation());
        ASSERT_TRUE(click(button));
        ASSERT_TRUE(QTest::qWaitFor([&] { return showsTab(kind); }, longWait));
        settle();
    }

    // What the status bar shows now: the texts of its showing parts.
    QStringList statusParts() const
    {
        QStringList parts;
        if (QStatusBar* bar = window->statusBar())
            for (auto* label : bar->findChildren<QLabel*>())
                if (label->isVisible() && !label->text().isEmpty())
                    parts << label->text();
        return parts;
    }
    // The seconds of the shown age of the last poll; none while none shows.
    std::optional<int> shownPollAge() const
    {
        const QString format = textOf("STATUS_LAST_POLL");
        const QString prefix = format.section(QStringLiteral("%@"), 0, 0);
        for (const QString& part : statusParts())
            if (part.startsWith(prefix)) {
                const QStringList words = part.mid(prefix.size()).split(QLatin1Char(' '));
                const int number = words.value(0).toInt();
                return words.value(1) == textOf("SEC") ? number : number * 60;
            }
        return std::nullopt;
    }

    // The search field of the units tab.
    QLineEdit* unitsSearch() const
    {
        auto screen =
            mainTabs()->tabScreens()[static_cast<std::size_t>(tabIndex(TabContentType::monitoring))].controller;
        auto* bar = screen->view()->findChild<SearchBar*>();
        return bar ? bar->textField() : nullptr;
    }
    TileMapView* shownMapView() const
    {
        auto screen = std::dynamic_pointer_cast<MainMapScreenViewController>(mainTabs()->selectedViewController());
        auto* maps = screen ? static_cast<MapsViewController*>(screen->mapsController().get()) : nullptr;
        return maps ? maps->mapView() : nullptr;
    }
};

// Ctrl and a digit, Ctrl+F, the map's zoom, full screen and help, each by its item and by its
// keys, from a state in which it can act; each item shows the keys that do it.
TEST_F(DesktopWindowEndToEndTest, EachMenuItemDoesItsActionByAClickAndByItsKeys)
{
    signIn();
    const QString view = textOf("MENU_VIEW");
    const QString edit = textOf("MENU_EDIT");
    const int settingsTab = tabIndex(TabContentType::settings);
    const QString settingsTitle = mainTabs()->tabScreens()[static_cast<std::size_t>(settingsTab)].item.title;
    const QString mapTitle =
        mainTabs()->tabScreens()[static_cast<std::size_t>(tabIndex(TabContentType::map))].item.title;
    double zoomBefore = 0;

    struct Case {
        const char* what;
        QString menu, item;
        QKeySequence keys;
        std::function<void()> prepare;
        std::function<bool()> done;
    };
    const std::vector<Case> cases = {
        {"a tab", view, settingsTitle, QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + settingsTab)),
         [&] { openTabByClick(TabContentType::monitoring); }, [&] { return showsTab(TabContentType::settings); }},
        {"find, the keyboard in the navigation", edit, textOf("MENU_FIND"), QKeySequence(Qt::CTRL | Qt::Key_F),
         [&] {
             openTabByClick(TabContentType::monitoring);
             ASSERT_TRUE(tabTo(tabButton(TabContentType::monitoring)));
         },
         [&] { return unitsSearch() && unitsSearch()->hasFocus(); }},
        {"zoom in on the map", view, textOf("MENU_ZOOM_IN"), QKeySequence(Qt::CTRL | Qt::Key_Plus),
         [&] {
             openTabByClick(TabContentType::map);
             ASSERT_TRUE(QTest::qWaitFor([&] { return shownMapView() && shownMapView()->isVisible(); }, longWait));
             QTest::qWait(500); // the camera has fitted the units
             zoomBefore = std::floor(shownMapView()->currentZoom() + 1e-3);
         },
         [&] { return std::abs(shownMapView()->currentZoom() - (zoomBefore + 1)) < 1e-2; }},
        {"zoom out on the map", view, textOf("MENU_ZOOM_OUT"), QKeySequence(Qt::CTRL | Qt::Key_Minus),
         [&] { zoomBefore = std::ceil(shownMapView()->currentZoom() - 1e-3); },
         [&] { return std::abs(shownMapView()->currentZoom() - (zoomBefore - 1)) < 1e-2; }},
        {"full screen", view, textOf("MENU_FULL_SCREEN"), QKeySequence(Qt::Key_F11),
         [&] {
             if (window->isFullScreen())
                 window->setWindowState(window->windowState() & ~Qt::WindowFullScreen);
             ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isFullScreen(); }, 5000));
         },
         [&] { return window->isFullScreen(); }},
        {"help", textOf("MENU_HELP"), textOf("MENU_HELP_CONTENTS"), QKeySequence(Qt::Key_F1),
         [&] {
             window->setWindowState(window->windowState() & ~Qt::WindowFullScreen);
             if (std::dynamic_pointer_cast<HelpViewController>(top())) {
                 press(Qt::Key_Escape);
                 settle();
             }
             activate();
         },
         [&] { return std::dynamic_pointer_cast<HelpViewController>(top()) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool byKeys : {false, true}) {
            SCOPED_TRACE(byKeys ? "by its keys" : "by a click");
            c.prepare();
            activate();
            const ItemState state = stateOf(c.menu, c.item);
            EXPECT_TRUE(state.enabled);
            EXPECT_EQ(state.keys, c.keys.toString(QKeySequence::NativeText)) << "the menu shows the keys";
            ASSERT_FALSE(c.done()) << "done before it was asked";
            if (byKeys)
                ASSERT_TRUE(pressSequence(c.keys.toString()));
            else
                choose(c.menu, c.item);
            EXPECT_TRUE(QTest::qWaitFor(c.done, 10000));
            settle();
        }
    }
    // The View menu marks the tab shown; the map's zoom has nothing to act on off the map.
    press(Qt::Key_Escape);
    settle();
    activate();
    EXPECT_TRUE(stateOf(view, mapTitle).checked);
    openTabByClick(TabContentType::settings);
    EXPECT_FALSE(stateOf(view, mapTitle).checked);
    EXPECT_FALSE(stateOf(view, textOf("MENU_ZOOM_IN")).enabled);
    EXPECT_FALSE(stateOf(view, textOf("MENU_ZOOM_OUT")).enabled);

    // Ctrl+F with the keyboard in the list is the list's own.
    openTabByClick(TabContentType::monitoring);
    ASSERT_TRUE(click(unitsSearch()));
    press(Qt::Key_Down); // into the list
    ASSERT_FALSE(unitsSearch()->hasFocus());
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(unitsSearch()->hasFocus());
}

// The Edit menu acts on the field the keyboard is in, as the field's own keys do; with the
// keyboard elsewhere its field items are disabled.
TEST_F(DesktopWindowEndToEndTest, TheEditMenuUndoesCutsCopiesAndPastesInTheFocusedField)
{
    signIn();
    activate();
    const QString edit = textOf("MENU_EDIT");
    QLineEdit* field = unitsSearch();
    ASSERT_TRUE(field);
    ASSERT_TRUE(click(field));
    ASSERT_TRUE(type(QStringLiteral("Bus 1")));
    ASSERT_EQ(field->text(), QStringLiteral("Bus 1"));

    struct Step {
        const char* item;
        QKeySequence::StandardKey keys;
        QString text;     // the field's text after it
        QString selected; // the field's selection after it
        QString clipboard;
    };
    // By a click on each item, then again by its keys.
    for (const bool byKeys : {false, true}) {
        SCOPED_TRACE(byKeys ? "by its keys" : "by a click");
        activate();
        field->setText(QStringLiteral("Bus 1"));
        QGuiApplication::clipboard()->clear();
        for (const Step& step : {Step{"MENU_SELECT_ALL", QKeySequence::SelectAll, "Bus 1", "Bus 1", ""},
                                 Step{"MENU_COPY", QKeySequence::Copy, "Bus 1", "Bus 1", "Bus 1"},
                                 Step{"MENU_CUT", QKeySequence::Cut, "", "", "Bus 1"},
                                 Step{"MENU_PASTE", QKeySequence::Paste, "Bus 1", "", "Bus 1"},
                                 Step{"MENU_UNDO", QKeySequence::Undo, "", "", "Bus 1"}}) {
            SCOPED_TRACE(step.item);
            if (byKeys)
                pressSequence(QKeySequence(step.keys).toString());
            else
                choose(edit, textOf(step.item));
            EXPECT_TRUE(field->hasFocus()) << "the focus stays in the field";
            EXPECT_EQ(field->text(), step.text);
            EXPECT_EQ(field->selectedText(), step.selected);
            EXPECT_EQ(QGuiApplication::clipboard()->text(), step.clipboard);
        }
    }
    // Undone, the paste can be redone.
    choose(edit, textOf("MENU_REDO"));
    EXPECT_EQ(field->text(), QStringLiteral("Bus 1"));

    // The keyboard on a tab's button: nothing to edit.
    ASSERT_TRUE(tabTo(tabButton(TabContentType::monitoring)));
    for (const char* item : {"MENU_UNDO", "MENU_CUT", "MENU_COPY", "MENU_PASTE", "MENU_SELECT_ALL"})
        EXPECT_FALSE(stateOf(edit, textOf(item)).enabled) << item;
    EXPECT_TRUE(stateOf(edit, textOf("MENU_FIND")).enabled) << "the list's search shows";
}

// The File and Help menus lead to the account screen, the questions and answers, what's new and
// the app's version, and sign out; before a sign-in the account's items and the tabs' are
// disabled and their keys do nothing.
TEST_F(DesktopWindowEndToEndTest, TheFileAndHelpMenusOpenTheirScreensAndSignOut)
{
    signIn();
    activate();
    const QString file = textOf("MENU_FILE");
    const QString help = textOf("MENU_HELP");

    choose(file, textOf("MENU_SWITCH_ACCOUNT"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return std::dynamic_pointer_cast<LogoutViewController>(top()) != nullptr; }, longWait));
    settle();
    EXPECT_FALSE(stateOf(file, textOf("MENU_SWITCH_ACCOUNT")).enabled) << "the account screen is open";
    press(Qt::Key_Escape);
    settle();

    choose(help, textOf("MENU_QUESTIONS_ANSWERS"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return std::dynamic_pointer_cast<FAQViewController>(top()) != nullptr; }, longWait));
    settle();
    EXPECT_FALSE(stateOf(help, textOf("MENU_QUESTIONS_ANSWERS")).enabled) << "they are open";
    press(Qt::Key_Escape);
    settle();
    ASSERT_EQ(top(), mainTabs());

    choose(help, textOf("WHAT_IS_NEW_TITLE"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::dynamic_pointer_cast<WhatIsNewViewController>(top()->presentedViewController()) != nullptr; },
        longWait));
    EXPECT_FALSE(stateOf(help, textOf("WHAT_IS_NEW_TITLE")).enabled) << "it is open";
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !top()->presentedViewController(); }, longWait));

    choose(help,
           textOf("MENU_ABOUT").replace(QStringLiteral("%@"), QString::fromStdString(AppServices::appDisplayName())));
    QPointer<QMessageBox> about;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (about = window->findChild<QMessageBox*>(QStringLiteral("aboutBox"))) && about->isVisible(); },
        5000));
    EXPECT_TRUE(about->text().contains(QString::fromStdString(services->options().appVersion)));
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !about || !about->isVisible(); }, 5000));

    // Signing out ends on the login screen, where the account's items and the tabs are disabled.
    activate();
    choose(file, textOf("LOGOUT"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return controller->navigation()->viewControllers().size() == 1 &&
                   std::dynamic_pointer_cast<LoginViewController>(top()) != nullptr;
        },
        longWait));
    settle();
    activate();
    EXPECT_FALSE(services->session().sessionId());
    EXPECT_FALSE(stateOf(file, textOf("LOGOUT")).enabled);
    EXPECT_FALSE(stateOf(file, textOf("MENU_SWITCH_ACCOUNT")).enabled);
    const QPointer<QMenu> viewMenu = openMenu(textOf("MENU_VIEW"));
    ASSERT_TRUE(viewMenu);
    for (QAction* item : viewMenu->actions())
        if (item->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_2)) {
            EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
        }
    press(Qt::Key_Escape);
    press(Qt::Key_2, Qt::ControlModifier);
    EXPECT_TRUE(std::dynamic_pointer_cast<LoginViewController>(top()) != nullptr);
    EXPECT_TRUE(statusParts().isEmpty()) << statusParts().join(", ").toStdString();
}

TEST_F(DesktopWindowEndToEndTest, CtrlQQuitsTheApp)
{
    signIn();
    EXPECT_EQ(stateOf(textOf("MENU_FILE"), textOf("MENU_QUIT")).keys,
              QKeySequence(Qt::CTRL | Qt::Key_Q).toString(QKeySequence::NativeText));
    activate();
    ASSERT_TRUE(window->isVisible());
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 5000)) << "the window stays";
}

// The tabs in the user's order as a column at the side: a click, Ctrl and a digit, or Tab to the
// column (one stop, the tab shown), the arrows along it and Return choose a tab; a narrower
// window shows the icons alone, and a narrow one the bar at the bottom.
TEST_F(DesktopWindowEndToEndTest, TheNavigationColumnHoldsTheTabsInTheUsersOrderAndTheKeysWalkIt)
{
    // The user put the map first.
    const std::vector<int> order{1, 0, 2, 3, 4, 5, 7, 8, 6};
    services->userDefaults().set(std::string(TabLists::tabOrderKeyPrefix) + "1001", Json(order));
    signIn();
    activate();
    ASSERT_EQ(mainTabs()->tabScreens().front().kind, TabContentType::map);

    QWidget* column = navigation();
    ASSERT_TRUE(column);
    EXPECT_EQ(column, mainTabs()->navigationColumn());
    EXPECT_FALSE(mainTabs()->bottomBar()->isVisible());
    std::vector<QString> shown;
    for (auto* button :
         findAll([](QWidget& widget) { return qobject_cast<QAbstractButton*>(&widget) != nullptr; }, column))
        shown.push_back(accessibleName(*button));
    std::vector<QString> titles;
    for (const auto& screen : mainTabs()->tabScreens())
        titles.push_back(screen.item.title);
    EXPECT_EQ(shown, titles) << "the column holds the tabs, in the user's order, named after them";
    EXPECT_LT(column->geometry().right(), window->width() / 4) << "at the window's leading edge";

    // A click.
    openTabByClick(TabContentType::settings);
    // Ctrl and a digit; Ctrl+Tab and Ctrl+Shift+Tab to the next and the previous tab.
    press(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(mainTabs()->selectedIndex(), 1);
    // (Round past the first; the notifications tab, which would read the message below, left
    // unvisited.)
    const int last = static_cast<int>(mainTabs()->tabScreens().size()) - 1;
    for (const auto& [forward, expected] :
         {std::pair{false, 0}, std::pair{false, last}, std::pair{true, 0}, std::pair{true, 1}}) {
        if (forward)
            press(Qt::Key_Tab, Qt::ControlModifier);
        else
            press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(mainTabs()->selectedIndex(), expected) << (forward ? "Ctrl+Tab" : "Ctrl+Shift+Tab");
    }
    EXPECT_TRUE(mainTabs()->navigationColumn()->buttons()[1]->isSelected()) << "the column marks the tab shown";

    // An unread message: the notifications tab's dot, which every form of the tabs shows.
    const auto notificationsDot = [&] {
        auto* button = qobject_cast<TabBarButton*>(tabButton(TabContentType::notifications));
        return button && button->isBadgeVisible();
    };
    const bool hasNotifications = tabIndex(TabContentType::notifications) >= 0;
    if (hasNotifications) {
        pushes.inject({{"aps", {{"alert", {{"body", "Speed 93 km/h"}}}}},
                       {"p", {{"uid", 1}, {"tm", 1700000000}, {"nf", "Speeding"}}},
                       {"cp", {{"ui", services->session().user()->id}}}});
        ASSERT_TRUE(QTest::qWaitFor(notificationsDot, longWait)) << "no unread dot";
    }

    // Tab from the list's search reaches the column at the tab shown, and only there.
    ASSERT_TRUE(click(unitsSearch()));
    std::vector<QWidget*> reached;
    for (int i = 0; i < 60 && reached.size() < 2; ++i) {
        press(Qt::Key_Tab);
        if (focused() && column->isAncestorOf(focused()))
            reached.push_back(focused());
    }
    ASSERT_EQ(reached.size(), 2u) << "Tab goes round and comes back to the column";
    EXPECT_EQ(reached[0], tabButton(TabContentType::monitoring));
    EXPECT_EQ(reached[1], reached[0]) << "one stop: the other tabs are reached by the arrows";
    // The arrows move along it without choosing; Return chooses.
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), tabButton(mainTabs()->tabScreens()[2].kind));
    EXPECT_EQ(mainTabs()->selectedIndex(), 1);
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_EQ(focused(), tabButton(TabContentType::map));
    press(Qt::Key_End);
    EXPECT_EQ(focused(), tabButton(mainTabs()->tabScreens().back().kind));
    press(Qt::Key_Home);
    press(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsTab(TabContentType::map); }, longWait));
    EXPECT_EQ(focused(), tabButton(TabContentType::map)) << "the keyboard stays on the tab chosen";

    // Narrower, the icons alone, each still named; narrow, the bar of a phone.
    struct Width {
        int width;
        bool column, titles;
    };
    for (const Width& w : {Width{1280, true, true}, Width{900, true, false}, Width{680, false, false}}) {
        SCOPED_TRACE(w.width);
        window->resize(w.width, 700);
        QTest::qWait(100);
        EXPECT_EQ(mainTabs()->navigationColumn()->isVisible(), w.column);
        EXPECT_EQ(mainTabs()->bottomBar()->isVisible(), !w.column);
        if (w.column) {
            EXPECT_EQ(mainTabs()->navigationColumn()->areTitlesShown(), w.titles);
        }
        QAbstractButton* settings = tabButton(TabContentType::settings);
        ASSERT_TRUE(settings) << "the tab is found by its name in every form";
        EXPECT_TRUE(reachable(settings) || !w.column) << describeShowing(navigation());
        EXPECT_TRUE(!hasNotifications || notificationsDot()) << "the dot is kept";
    }
    window->resize(1280, 800);
}

// Before a sign-in the status bar says nothing: no account, no age, no units, no connection.
TEST_F(DesktopWindowEndToEndTest, BeforeASignInTheStatusBarSaysNothing)
{
    start();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return std::dynamic_pointer_cast<LoginViewController>(top()) != nullptr; }, longWait));
    QTest::qWait(1500); // a turn of its clock
    EXPECT_TRUE(statusParts().isEmpty()) << statusParts().join(", ").toStdString();
    EXPECT_FALSE(stateOf(textOf("MENU_FILE"), textOf("LOGOUT")).enabled);
    EXPECT_TRUE(stateOf(textOf("MENU_HELP"), textOf("MENU_HELP_CONTENTS")).enabled);
}

// The status bar under the content: the connection, the poll's age kept current, the units and
// the account; while the server does not answer it says so there, and no banner lies over the
// tab's header.
TEST_F(DesktopWindowEndToEndTest, TheStatusBarKeepsThePollsAgeAndSaysWhenTheServerDoesNotAnswer)
{
    signIn();
    const auto shows = [&](const QString& part) { return statusParts().contains(part); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(textOf("STATUS_CONNECTED")); }, longWait));
    EXPECT_TRUE(shows(textOf("STATUS_ACCOUNT").replace(QStringLiteral("%@"), QStringLiteral("demo"))));
    // As many units show as the monitored list's stored units the fleet holds.
    const auto unitsText = [&] {
        const auto fleet = services->liveFleet()->snapshot();
        return textOf("STATUS_UNITS")
            .replace(textOf("STATUS_UNITS").indexOf(QStringLiteral("%@")), 2, QString::number(fleet->unitCount()))
            .replace(QStringLiteral("%@"), QString::number(fleet->monitoredUnitIds().size()));
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return services->liveFleet()->snapshot()->unitCount() > 0; }, longWait));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(unitsText()); }, 5000)) << statusParts().join(", ").toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownPollAge().has_value(); }, longWait));
    EXPECT_LE(*shownPollAge(), 3) << "a poll a second";
    QStatusBar* bar = window->statusBar();
    EXPECT_GE(bar->geometry().top(), window->centralWidget()->geometry().bottom()) << "under the content";

    // The server stops answering the polls: the age grows, second by second, and the status
    // bar says why.
    ASSERT_TRUE(control("/sim/fault", R"({"op": "avl_evts", "kind": "fail", "status": 500, "count": -1})"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(textOf("SERVER_NOT_ANSWERING")); }, 20000))
        << statusParts().join(", ").toStdString();
    EXPECT_FALSE(shows(textOf("STATUS_CONNECTED")));
    std::vector<int> ages;
    for (int i = 0; i < 4; ++i) {
        ages.push_back(shownPollAge().value_or(-1));
        QTest::qWait(1500);
    }
    for (std::size_t i = 1; i < ages.size(); ++i)
        EXPECT_GT(ages[i], ages[i - 1]) << "the age advances: " << ages[i - 1] << " then " << ages[i];
    shoot("desktop-window-server-not-answering-1280x800.png", {1280, 800});
    // Nothing over the tab's content says it.
    for (QWidget* widget : findAll([&](QWidget& widget) {
             return !bar->isAncestorOf(&widget) && accessibleName(widget) == textOf("SERVER_NOT_ANSWERING");
         }))
        ADD_FAILURE() << "over the content: " << widget->metaObject()->className();
    EXPECT_TRUE(window->centralWidget()->findChildren<ResultView*>().isEmpty());

    // It answers again: the next good poll ends the state and the age is fresh.
    ASSERT_TRUE(simControl("DELETE", "/sim/fault"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(textOf("STATUS_CONNECTED")); }, 20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownPollAge() && *shownPollAge() <= 2; }, 10000));
}

// The map, the units and the settings tabs at three desktop sizes, for looking at.
TEST_F(DesktopWindowEndToEndTest, TheTabsAtThreeDesktopSizes)
{
    signIn();
    std::filesystem::create_directories(screenshotFolder() / "desktop-window");
    for (const auto kind : {TabContentType::map, TabContentType::monitoring, TabContentType::settings}) {
        openTabByClick(kind);
        if (kind == TabContentType::map) {
            ASSERT_TRUE(showMapTab());
        }
        const char* name = kind == TabContentType::map          ? "map"
                           : kind == TabContentType::monitoring ? "units"
                                                                : "settings";
        for (const QSize size : {QSize(1024, 700), QSize(1280, 800), QSize(1920, 1080)}) {
            QTest::qWait(kind == TabContentType::map ? 1500 : 300);
            shoot("desktop-window/" + std::string(name) + "-" + std::to_string(size.width()) + "x" +
                      std::to_string(size.height()) + ".png",
                  size);
            EXPECT_TRUE(mainTabs()->navigationColumn()->isVisible());
        }
    }
}

} // namespace
} // namespace fleet::test
