// Keyboard focus on the main screens, as a user who only has the keyboard meets it: Tab goes
// round every control a screen shows, and the control with the focus looks it.
#include "AppEndToEndFixture.hpp"

#include "Commons/Views/TableView.hpp"
#include "Units/Views/UnitInfoContainerViewController.hpp"
#include "WindowInput.hpp"

#include <QImage>

#include <set>

namespace fleet::test {
namespace {

class FocusEndToEndTest : public AppEndToEndTest {
protected:
    // Where a control and its focus ring lie in the window.
    QRect ringArea(QWidget* control) const
    {
        return QRect(control->mapTo(window.get(), QPoint(0, 0)), control->size()).adjusted(-3, -3, 3, 3);
    }
    QImage look(QWidget* control) const { return window->grab(ringArea(control)).toImage(); }
    QString tr(const char* key) const { return QString::fromStdString(services->texts().text(key)); }

    struct Round {
        std::vector<QWidget*> visited; // in Tab order, from the first
        std::vector<QString> unshown;  // controls that looked the same with and without the focus
        bool closed = false;           // Tab came back to the first
    };
    // Presses Tab from `first` until the focus comes back to it, looking at each control as it
    // takes the focus and again once it has passed it on.
    Round tabRound(QWidget* first)
    {
        Round round;
        tabTo(first, 300);
        QApplication::processEvents();
        QWidget* current = QApplication::focusWidget();
        for (int step = 0; step < 200 && current; ++step) {
            round.visited.push_back(current);
            QTest::qWait(20);
            const QImage focused = look(current);
            press(Qt::Key_Tab);
            QTest::qWait(20);
            QWidget* next = QApplication::focusWidget();
            if (look(current) == focused && next != current)
                round.unshown.push_back(describe(current));
            if (!next || next == round.visited.front()) {
                round.closed = next != nullptr;
                break;
            }
            if (std::find(round.visited.begin(), round.visited.end(), next) != round.visited.end())
                break; // a loop that leaves the first out
            current = next;
        }
        return round;
    }
    // The controls under `screen` that a user can Tab to: shown, enabled, taking Tab focus.
    static std::vector<QWidget*> tabbable(QWidget* screen)
    {
        std::vector<QWidget*> found;
        for (QWidget* widget : screen->findChildren<QWidget*>())
            if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
                !widget->focusProxy() && widget->window() == screen->window())
                found.push_back(widget);
        return found;
    }
    static QString describe(QWidget* widget)
    {
        return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char('(') + widget->accessibleName() +
               QLatin1Char(')');
    }
    // Every tabbable control of `screen` is on the round, and each shows its focus.
    void expectRoundReaches(QWidget* screen, QWidget* first, const std::string& what)
    {
        activate();
        const Round round = tabRound(first);
        EXPECT_TRUE(round.closed) << what << ": Tab does not come back round";
        const std::set<QWidget*> visited(round.visited.begin(), round.visited.end());
        QStringList missed;
        for (QWidget* control : tabbable(screen))
            if (!visited.count(control))
                missed << describe(control);
        EXPECT_TRUE(missed.isEmpty()) << what << ": Tab never reaches " << missed.join(", ").toStdString();
        EXPECT_TRUE(round.unshown.empty())
            << what << ": the focus does not show on "
            << QStringList(round.unshown.begin(), round.unshown.end()).join(", ").toStdString();
        // Round again to the second control, to be looked at.
        if (round.visited.size() > 1)
            press(Qt::Key_Tab);
        const auto file =
            screenshotFolder() / ("focus-" + QString::fromStdString(what).replace(' ', '-').toStdString() + ".png");
        EXPECT_TRUE(saveScreenshot(*window, QString::fromStdString(file.string())));
    }
};

TEST_F(FocusEndToEndTest, TabReachesEveryControlOfTheListTheMapAndTheCardAndShowsWhereItIs)
{
    signIn();
    window->resize(1600, 1000);
    QTest::qWait(100);

    // The units list, from its search.
    QWidget* list = mainTabs()->selectedViewController()->view();
    auto* listSearch = list->findChild<QLineEdit*>();
    ASSERT_TRUE(listSearch);
    expectRoundReaches(window.get(), listSearch, "the units list");

    // The map tab, from the map.
    TileMapView* mapView = showMapTab();
    ASSERT_TRUE(mapView) << "no units on the map";
    expectRoundReaches(window.get(), mapView, "the map tab");

    // The card beside the map, from its tabs.
    ASSERT_TRUE(clickUnitOnMap(*mapView, *firstShownUnit(*mapView)));
    ASSERT_TRUE(waitForCard());
    settle();
    QTest::qWait(300);
    expectRoundReaches(window.get(), card()->headerView->backButton, "the unit card");
}

TEST_F(FocusEndToEndTest, TabReachesEveryControlOfTheTabOrderEditor)
{
    signIn();
    ASSERT_TRUE(openTabOrderEditor());
    settle();
    auto editor = [&] { return topAs<NavigationMenuViewController>(); };
    expectRoundReaches(editor()->view(), editor()->list(0), "the tab-order editor");
}

TEST_F(FocusEndToEndTest, EscapeFromACardGivesTheFocusBackToTheRowThatOpenedIt)
{
    signIn();
    activate();
    TableView* table = nullptr;
    for (auto* shown : mainTabs()->selectedViewController()->view()->findChildren<TableView*>())
        if (shown->isVisible())
            table = shown;
    ASSERT_TRUE(table);
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->numberOfRows(0) > 3; }, 20000));
    ASSERT_TRUE(keyToRow(*table, {0, 3}));
    const auto row = table->currentRow();
    ASSERT_TRUE(row);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitForCard());
    settle();
    activate();
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_TRUE(card()->view()->isAncestorOf(QApplication::focusWidget())) << "the card takes the focus";

    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card() && !controller->navigation()->isTransitioning(); }, 10000));
    EXPECT_TRUE(table->hasFocus())
        << "the focus is on "
        << (QApplication::focusWidget() ? describe(QApplication::focusWidget()) : "nothing").toStdString();
    EXPECT_EQ(table->currentRow(), row) << "on the row that opened the card";
}

// The reports tab by Tab alone, from its tab button: past the tab bar to the parameter rows,
// the period's start, end and presets in the rows' order, then Run report.
TEST_F(FocusEndToEndTest, TabGoesThroughTheReportsTabInTheOrderItShows)
{
    signIn();
    window->resize(1600, 1000);
    QTest::qWait(100);
    activate();
    const int index = tabIndex(TabContentType::reports);
    if (index < 0)
        GTEST_SKIP() << "this configuration has no reports tab";
    ASSERT_TRUE(click(mainTabs()->tabBar()->buttons()[index]));
    settle();
    const QStringList wanted = {QStringLiteral("TableView"), tr("BEGIN_PERIOD"), tr("END_PERIOD"),
                                tr("A11Y_PERIOD_PRESETS"), tr("REPORT_FROM_MENU")};
    QStringList reached;
    for (int step = 0; step < 25 && reached.size() < wanted.size(); ++step) {
        QWidget* now = QApplication::focusWidget();
        const QString name = now ? accessibleName(*now) : QString();
        if (qobject_cast<TableView*>(now))
            reached << QStringLiteral("TableView");
        else if (!reached.isEmpty())
            reached << name;
        press(Qt::Key_Tab);
        QTest::qWait(20);
    }
    ASSERT_EQ(reached.size(), wanted.size()) << reached.join(" | ").toStdString();
    for (int i = 0; i < wanted.size(); ++i)
        EXPECT_TRUE(reached[i].startsWith(wanted[i])) << i << ": " << reached.join(" | ").toStdString();
}

} // namespace
} // namespace fleet::test
