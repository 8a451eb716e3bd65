/*
 * Drives TableView through small data sources and delegates and checks reuse of cells, visible
 * sections, reloads, choice by mouse and keyboard, focus, accessibility, pull to refresh and
 * separators. Most tests use the Tables fixture, where one Rows object is both data source and
 * delegate: a test sets rowsPerSection, calls reloadData(), acts, then reads the cells or the
 * index paths that Rows recorded. Tests that need controls in their rows, or a table that gets
 * deleted, build their own table and window. A cell type is registered under its identifier before
 * the table loads rows, and keyboard tests first wait for an active window.
 */
#include "ViewsTestSupport.hpp"

#include "Commons/Views/Accessibility.hpp"
#include "Commons/Views/RefreshControlView.hpp"
#include "Commons/Views/RowPress.hpp"
#include "Commons/Views/TableView.hpp"
#include "WindowInput.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace fleet {
namespace {

// A cell with one label. The label is a child of contentView(), so a click on it arrives at a
// child of the cell and not at the table's viewport.
class TextCell final : public TableViewCell {
public:
    explicit TextCell(const QString& identifier) : TableViewCell(identifier), label(new QLabel(contentView()))
    {
        ++made;
    }
    void prepareForReuse() override { ++reused; }
    QLabel* label;
    // Static, so it counts over all tables and outlives a test; the fixture sets it back to 0.
    static inline int made = 0;
    int reused = 0;
};

// Sections of rows of one height; the table asks it as a whole fleet's list would.
class Rows final : public TableViewDataSource, public TableViewDelegate {
public:
    // One entry per section, holding its number of rows; 0 makes an empty section. A change takes
    // effect in the table after a reload or an update.
    std::vector<int> rowsPerSection;
    qreal rowHeight = 44;
    // At 0 viewForHeader() returns no view, so the sections have no header.
    qreal headerHeight = 0;
    std::vector<IndexPath> selected;
    std::vector<IndexPath> deselected;
    // The rows the table asked cells for, in the order of asking. It grows until a test clears it.
    std::vector<IndexPath> filled;

    int numberOfSections(TableView&) override { return static_cast<int>(rowsPerSection.size()); }
    int numberOfRows(TableView&, int section) override { return rowsPerSection[static_cast<std::size_t>(section)]; }
    TableViewCell& cellForRow(TableView& table, IndexPath indexPath) override
    {
        filled.push_back(indexPath);
        auto& cell = table.dequeue<TextCell>(QStringLiteral("text"), indexPath);
        // Set on each fill, because a dequeued cell may still show the text of the row it served
        // before. The text "section.row" lets a test tell which row a cell stands for.
        cell.label->setText(QStringLiteral("%1.%2").arg(indexPath.section).arg(indexPath.row));
        return cell;
    }
    qreal heightForRow(TableView&, IndexPath) override { return rowHeight; }
    qreal heightForHeader(TableView&, int) override { return headerHeight; }
    QWidget* viewForHeader(TableView&, int section) override
    {
        return headerHeight > 0 ? new QLabel(QStringLiteral("Section %1").arg(section)) : nullptr;
    }
    void didSelectRow(TableView&, IndexPath indexPath) override { selected.push_back(indexPath); }
    void didDeselectRow(TableView&, IndexPath indexPath) override { deselected.push_back(indexPath); }
};

class Tables : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::setUpViews();
        // Earlier tests in the same process have raised the count.
        TextCell::made = 0;
        table.registerCell<TextCell>(QStringLiteral("text"));
        table.setDataSource(rows);
        table.setDelegate(rows);
        // A height of 440 shows exactly ten rows of 44, the number the tests below count on.
        table.resize(390, 440);
        table.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    }

    // Gives the label's text for a row on screen and an empty string for one without a cell:
    // cellForRow() returns null there, and the cast keeps it null. The cast holds because TextCell
    // is the one type this fixture registers.
    QString textAt(IndexPath indexPath)
    {
        auto* cell = static_cast<TextCell*>(table.cellForRow(indexPath));
        return cell ? cell->label->text() : QString();
    }

    TableView table;
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
};

TEST_F(Tables, AWholeFleetGetsCellsOnlyForTheRowsOnScreen)
{
    rows->rowsPerSection = {50'000, 50'000};
    table.reloadData();
    EXPECT_EQ(table.numberOfRows(1), 50'000);
    // The height covers all 100,000 rows, 4,400,000 points, although cells exist for the visible
    // ones alone.
    EXPECT_DOUBLE_EQ(table.contentHeight(), 100'000 * 44.0);
    EXPECT_EQ(table.indexPathsForVisibleRows().size(), 10u);
    EXPECT_EQ(textAt({0, 9}), "0.9");

    // Scrolling hands the same cells round: deep into the second section, still ten of them.
    table.setContentOffset(75'000 * 44.0 + 22);
    // The offset skips 75,000 rows, the 50,000 of section 0 and 25,000 of section 1, and half a
    // row more. So row 25,000 of section 1 is on top with its upper 22 points cut off.
    EXPECT_EQ(textAt({1, 25'000}), "1.25000");
    EXPECT_EQ(table.cellForRow({1, 25'000})->y(), -22);
    // The half row on top leaves 418 points: nine full rows and another half, which makes eleven.
    EXPECT_EQ(table.indexPathsForVisibleRows().size(), 11u);
    // Two screenfuls have been shown by now, ten rows and then eleven, so this bound holds only if
    // the first cells were used again.
    EXPECT_LE(TextCell::made, 11);
    EXPECT_EQ(table.cellForRow({0, 0}), nullptr);
    // The top row reaches from -22 to 22, so y 30 falls in the row after it.
    EXPECT_EQ(table.indexPathForRow(QPoint(10, 30)), (IndexPath{1, 25'000 + 1}));
}

// A change of a thousand rows of a fleet's list refills only the changed rows on screen.
TEST_F(Tables, AChangeOfAThousandRowsTouchesOnlyTheVisibleOnes)
{
    rows->rowsPerSection = {10'000};
    table.reloadData();
    table.setContentOffset(5'000 * 44.0);
    const int made = TextCell::made;
    std::vector<IndexPath> changed;
    for (int row = 0; row < 10'000; row += 10)
        changed.push_back({0, row});
    // Drops what the reload and the scrolling asked for, so that the list holds the fills of
    // reloadRows() alone.
    rows->filled.clear();
    table.reloadRows(changed);
    // Worked out from what is visible: rows 5,000 to 5,009 are on screen, and of these just 5,000
    // is a multiple of ten.
    std::vector<IndexPath> expected;
    for (const IndexPath& row : table.indexPathsForVisibleRows())
        if (row.row % 10 == 0)
            expected.push_back(row);
    // Without a changed row on screen the comparison below would pass on two empty lists.
    ASSERT_FALSE(expected.empty());
    // The order in which the table refills its rows is left open; the check is about which rows.
    std::sort(rows->filled.begin(), rows->filled.end());
    EXPECT_EQ(rows->filled, expected);
    EXPECT_EQ(TextCell::made, made) << "their cells are reused, none made";
    EXPECT_EQ(textAt({0, 5'000}), "0.5000");
}

TEST_F(Tables, TellsWhichSectionsAreVisibleAfterItsStyle)
{
    rows->rowsPerSection = {3, 20, 0, 4};
    rows->headerHeight = 30;
    table.reloadData();
    // Section 0 takes a header of 30 and three rows, 162 points in all. Section 1 starts there,
    // and its 20 rows reach past the bottom edge at 440, so the later sections stay out of sight.
    EXPECT_EQ(table.visibleSections(), (std::vector<int>{0, 1}));
    EXPECT_EQ(table.visibleHeaderViews().size(), 2u);
    EXPECT_TRUE(table.indexPaths(2).empty());
    EXPECT_EQ(table.indexPaths(0), (std::vector<IndexPath>{{0, 0}, {0, 1}, {0, 2}}));

    // Section 1's header is scrolled away but its rows still show: visible in the plain style only.
    table.setContentOffset(table.rectForHeader(1).bottom() + 10);
    EXPECT_EQ(table.visibleSections(), (std::vector<int>{1}));
    // The same rows in the grouped style, where a section counts as visible by its header and not
    // by its rows.
    TableView grouped(TableView::Style::grouped);
    grouped.registerCell<TextCell>(QStringLiteral("text"));
    grouped.setDataSource(rows);
    grouped.setDelegate(rows);
    grouped.resize(390, 440);
    grouped.reloadData();
    grouped.setContentOffset(grouped.rectForHeader(1).bottom() + 10);
    EXPECT_TRUE(grouped.visibleSections().empty());
    grouped.setContentOffset(grouped.rectForHeader(3).top() - 100);
    // Section 2 has no rows but still a header, which lies less than 100 points above that of
    // section 3. Both headers are therefore in view.
    EXPECT_EQ(grouped.visibleSections(), (std::vector<int>{2, 3}));
}

TEST_F(Tables, ReloadCallsItsCompletionOnceAfterTheNewRowsAreLaidOut)
{
    rows->rowsPerSection = {5};
    int calls = 0;
    bool laidOut = false;
    // The completion writes to locals by reference, so the test has to wait for it before they go
    // out of scope. It reads the last row's text from inside, which shows whether the rows were
    // laid out by then.
    table.reloadData([&] {
        ++calls;
        laidOut = textAt({0, 4}) == "0.4";
    });
    // The completion must not run within reloadData() itself.
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(test::waitFor([&] { return calls > 0; }));
    // Gives a mistaken second call time to arrive before the count is checked.
    test::spin(20);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(laidOut);

    int updated = 0;
    // The change runs inside the call, so the new count of 7 can be read straight after; the
    // completion is waited for.
    table.performUpdates([&] { rows->rowsPerSection = {7}; }, [&] { ++updated; });
    EXPECT_EQ(table.numberOfRows(0), 7);
    ASSERT_TRUE(test::waitFor([&] { return updated == 1; }));
}

TEST_F(Tables, AClickOnARowSelectsItAndADragDoesNot)
{
    rows->rowsPerSection = {5};
    table.reloadData();
    TableViewCell* second = table.cellForRow({0, 1});
    EXPECT_TRUE(test::click(static_cast<TextCell*>(second)->label));
    EXPECT_EQ(rows->selected, (std::vector<IndexPath>{{0, 1}}));
    EXPECT_TRUE(second->isSelected());
    // Here the click goes to the viewport itself: y 137 lies in row 3, which covers 132 to 176.
    // With single selection, choosing row 3 also deselects row 1 and tells the delegate.
    EXPECT_TRUE(test::click(table.viewport(), Qt::LeftButton, {}, QPoint(20, 44 * 3 + 5)));
    EXPECT_EQ(rows->selected, (std::vector<IndexPath>{{0, 1}, {0, 3}}));
    EXPECT_EQ(rows->deselected, (std::vector<IndexPath>{{0, 1}}));
    EXPECT_FALSE(second->isSelected());

    // A press and a release 60 points apart, both within row 0, count as a drag, so the selection
    // stays as it was.
    EXPECT_TRUE(test::pressAt(table.viewport(), QPointF(20, 10)));
    EXPECT_TRUE(test::moveTo(table.viewport(), QPointF(80, 10)));
    EXPECT_TRUE(test::releaseAt(table.viewport(), QPointF(80, 10)));
    EXPECT_EQ(rows->selected.size(), 2u);
    EXPECT_TRUE(test::click(table.viewport(), Qt::LeftButton, {}, QPoint(20, 400))); // below the last row
    EXPECT_EQ(rows->selected.size(), 2u);
}

// Every form of a row's long press, as the window system delivers it over what the row
// shows, opens that row's menu and nothing else; a plain click still opens the row.
TEST_F(Tables, ARightClickAHoldAndTheMenuKeysOpenTheRowsMenuAndAClickOpensTheRow)
{
    rows->rowsPerSection = {6};
    table.reloadData();
    std::vector<IndexPath> menus;
    // Collects the rows whose menu is asked for, while rows->selected collects those that are
    // opened. Comparing both lists shows that a gesture did one thing and not the other as well.
    new RowPress(table, [&menus](IndexPath row) { menus.push_back(row); });
    // The two menu keys are sent to whatever has the focus, so the window has to be active first.
    table.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&table));
    // Looks the cell up when the gesture runs rather than when the table of cases is built, since
    // a cell can pass to another row in between.
    const auto labelOf = [this](int row) { return static_cast<TextCell*>(table.cellForRow({0, row}))->label; };
    // The cases build on one another and must keep their order. A hold lasts 300 ms beyond
    // RowPress::holdMs to be clear of the limit, while a press of 50 ms has to act as a click.
    const struct {
        const char* name;
        std::function<void()> act;
        std::vector<IndexPath> menus;
        std::vector<IndexPath> opened;
    } cases[] = {
        {"a right click", [&] { test::rightClick(labelOf(2)); }, {{0, 2}}, {}},
        {"a held press", [&] { test::pressAndHold(labelOf(3), RowPress::holdMs + 300); }, {{0, 3}}, {}},
        {"a short press", [&] { test::pressAndHold(labelOf(3), 50); }, {}, {{0, 3}}},
        {"a click", [&] { test::click(labelOf(1)); }, {}, {{0, 1}}},
        // The click made row 1 the current one; the keys act on it.
        {"the Menu key", [] { test::press(Qt::Key_Menu); }, {{0, 1}}, {}},
        {"Shift+F10", [] { test::pressSequence(QStringLiteral("Shift+F10")); }, {{0, 1}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        menus.clear();
        rows->selected.clear();
        c.act();
        // Lets events that the gesture left in the queue arrive before the lists are compared.
        QApplication::processEvents();
        EXPECT_EQ(menus, c.menus);
        EXPECT_EQ(rows->selected, c.opened);
    }
}

TEST_F(Tables, ArrowsMoveTheCurrentRowAcrossSectionsAndEnterOrSpaceChooseIt)
{
    rows->rowsPerSection = {3, 0, 40};
    table.reloadData();
    table.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&table));
    // The Tab reason stands for focus reached by keyboard, which is what gives the table its first
    // current row.
    table.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(table.hasFocus());
    EXPECT_EQ(table.currentRow(), (IndexPath{0, 0})) << "the focus lands on the first row";
    QTest::keyClick(&table, Qt::Key_Up);
    EXPECT_EQ(table.currentRow(), (IndexPath{0, 0})) << "the top does not wrap";
    // Three steps down from 0.0 go to 0.1, to 0.2 and then over the empty section 1 to 2.0.
    for (int step = 0; step < 3; ++step)
        QTest::keyClick(&table, Qt::Key_Down);
    EXPECT_EQ(table.currentRow(), (IndexPath{2, 0})) << "the empty section is stepped over";
    QTest::keyClick(&table, Qt::Key_Return);
    EXPECT_EQ(rows->selected, (std::vector<IndexPath>{{2, 0}}));
    EXPECT_TRUE(table.cellForRow({2, 0})->isSelected());

    QTest::keyClick(&table, Qt::Key_End);
    EXPECT_EQ(table.currentRow(), (IndexPath{2, 39}));
    ASSERT_NE(table.cellForRow({2, 39}), nullptr) << "the table scrolled to the last row";
    EXPECT_EQ(table.cellForRow({0, 0}), nullptr);
    QTest::keyClick(&table, Qt::Key_PageUp);
    // A page is shorter than the 40 rows of section 2, so the current row moves up but stays in
    // that section.
    EXPECT_LT(table.currentRow()->row, 39);
    EXPECT_EQ(table.currentRow()->section, 2);
    QTest::keyClick(&table, Qt::Key_Home);
    EXPECT_EQ(table.currentRow(), (IndexPath{0, 0}));
    QTest::keyClick(&table, Qt::Key_Space);
    // Space chooses like Return. The earlier choice, 2.0, is deselected even though the table has
    // scrolled to the end and back since.
    EXPECT_EQ(rows->selected, (std::vector<IndexPath>{{2, 0}, {0, 0}}));
    EXPECT_EQ(rows->deselected, (std::vector<IndexPath>{{2, 0}}));

    // In a multiple selection Space toggles the row.
    table.setAllowsMultipleSelection(true);
    // Row 0.0 is still selected from the Space before, so this press takes the selection away.
    QTest::keyClick(&table, Qt::Key_Space);
    EXPECT_EQ(rows->deselected, (std::vector<IndexPath>{{2, 0}, {0, 0}}));
    EXPECT_FALSE(table.cellForRow({0, 0})->isSelected());
}

// A row with controls of its own: a field whose Return ends the typing (it gives up the focus,
// as a value row's field does) and a button. What they pass on of Return, Enter or Space is
// theirs, no choice of the table's current row.
TEST(TablesWithControlsInTheirRows, AReturnTheControlsPassOnChoosesNoRow)
{
    test::setUpViews();
    class FieldCell final : public TableViewCell {
    public:
        explicit FieldCell(const QString& identifier)
            : TableViewCell(identifier), field(new QLineEdit(contentView())),
              button(new QPushButton(QStringLiteral("Pick"), contentView()))
        {
            field->setGeometry(0, 0, 200, 40);
            button->setGeometry(220, 0, 100, 40);
            // Stands for a field that finishes on Return: by the time the key could travel on to
            // the table, the field no longer has the focus.
            connect(field, &QLineEdit::returnPressed, field, [this] { field->clearFocus(); });
        }
        QLineEdit* field;
        QPushButton* button;
    };
    struct FieldRows final : TableViewDataSource, TableViewDelegate {
        std::vector<IndexPath> selected;
        int numberOfRows(TableView&, int) override { return 3; }
        TableViewCell& cellForRow(TableView& table, IndexPath indexPath) override
        {
            auto& cell = table.dequeue<FieldCell>(QStringLiteral("field"), indexPath);
            // test::findByName() finds the controls by these names, so they are set anew on each
            // fill to match the row that the cell now serves.
            cell.field->setAccessibleName(QStringLiteral("Value %1").arg(indexPath.row));
            cell.button->setAccessibleName(QStringLiteral("Pick %1").arg(indexPath.row));
            return cell;
        }
        void didSelectRow(TableView&, IndexPath indexPath) override { selected.push_back(indexPath); }
    };
    TableView table;
    auto rows = std::make_shared<FieldRows>();
    table.registerCell<FieldCell>(QStringLiteral("field"));
    table.setDataSource(rows);
    table.setDelegate(rows);
    table.resize(390, 440);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    table.reloadData();
    table.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&table));
    // Gives the table a current row before the controls are used. Without one, a Return that
    // leaked through would have nothing to choose and the test would prove little.
    ASSERT_TRUE(test::tabTo(&table));
    ASSERT_EQ(table.currentRow(), (IndexPath{0, 0}));

    // Qt reports the main Return key and the keypad's Enter as two different keys, and the table
    // must leave both to the controls.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(test::click(test::findByName(QStringLiteral("Value 1"))));
        ASSERT_EQ(test::focused(), test::findByName(QStringLiteral("Value 1")));
        test::type(QStringLiteral("90"));
        test::press(key);
        EXPECT_NE(test::focused(), test::findByName(QStringLiteral("Value 1"))) << "the field ended the typing";
        ASSERT_TRUE(test::tabTo(test::findByName(QStringLiteral("Pick 2"))));
        test::press(key);
        test::press(Qt::Key_Space);
        QApplication::processEvents();
        // The message reads front() only when the check fails, which is when the list has an
        // entry.
        EXPECT_TRUE(rows->selected.empty()) << "the table chose row " << rows->selected.front().row;
        // Keeps a failure with the first key from being reported again for the second.
        rows->selected.clear();
    }
    // The table's own keys still choose.
    ASSERT_TRUE(test::tabTo(&table));
    // The counterpart to the loop: with the focus on the table itself the same key does choose a
    // row.
    test::press(Qt::Key_Return);
    EXPECT_EQ(rows->selected.size(), 1u);
}

// A sheet's row whose action closes the sheet deletes the table from inside its own choice.
TEST(TablesClosedByTheirRow, AChoiceThatDeletesTheTableLeavesNothingOfItToRun)
{
    test::setUpViews();
    // Deletes the table as soon as a row is chosen, as the sheet's router does.
    struct Closing final : TableViewDataSource, TableViewDelegate {
        // Becomes null by itself when the table is destroyed, which is how the test sees that the
        // deletion took place.
        QPointer<TableView> table;
        int numberOfRows(TableView&, int) override { return 3; }
        TableViewCell& cellForRow(TableView& tableView, IndexPath indexPath) override
        {
            return tableView.dequeue<TextCell>(QStringLiteral("text"), indexPath);
        }
        // Runs while the table is still handling the click or key that led here. Once this
        // returns, the table's code must not touch its own members.
        void didSelectRow(TableView&, IndexPath) override { delete table.data(); }
    };
    // The three routes by which a choice is made: a click on a widget inside a cell, a click on
    // the bare viewport, and a key on the table.
    enum class Way {
        clickOnACellsChild,
        clickOnTheViewport,
        returnKey
    };
    for (const Way way : {Way::clickOnACellsChild, Way::clickOnTheViewport, Way::returnKey}) {
        SCOPED_TRACE(static_cast<int>(way));
        QWidget window;
        window.resize(390, 440);
        auto rows = std::make_shared<Closing>();
        // Made anew in each round, as the choice deletes it. The window is its parent, and a
        // deleted child leaves its parent's list, so the window does not delete it a second time.
        auto* table = new TableView(TableView::Style::plain, &window);
        table->registerCell<TextCell>(QStringLiteral("text"));
        table->setDataSource(rows);
        table->setDelegate(rows);
        table->resize(390, 440);
        rows->table = table;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        table->reloadData();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Focus by Tab makes the first row the current one, so the Return case has a row to
        // choose.
        table->setFocus(Qt::TabFocusReason);
        switch (way) {
        case Way::clickOnACellsChild:
            EXPECT_TRUE(test::click(static_cast<TextCell*>(table->cellForRow({0, 1}))->label));
            break;
        case Way::clickOnTheViewport:
            EXPECT_TRUE(test::click(table->viewport(), Qt::LeftButton, {}, QPoint(20, 44 + 5)));
            break;
        case Way::returnKey:
            QTest::keyClick(table, Qt::Key_Return);
            break;
        }
        EXPECT_TRUE(rows->table.isNull());
        // Runs whatever was queued during the choice, which must not reach back to the deleted
        // table.
        QApplication::processEvents();
    }
}

// A row that takes itself out with a button of its own (a notice's close button) reloads the
// table while that button has the focus: the reload is safe, and the focus goes to the nearest
// row, not to the window's next control. Scrolling such a row away keeps the focus in the list.
TEST(TablesLosingAFocusedCell, TheFocusGoesToTheNearestRowAndNotToTheNextControl)
{
    test::setUpViews();
    class ClosableCell final : public TableViewCell {
    public:
        explicit ClosableCell(const QString& identifier)
            : TableViewCell(identifier), close(new QPushButton(QStringLiteral("Close"), contentView()))
        {
            close->setGeometry(8, 6, 80, 32);
            connect(close, &QPushButton::clicked, this, [this] {
                // Empty until the data source fills the cell; calling an empty std::function would
                // throw.
                if (onClose)
                    onClose();
            });
        }
        QPushButton* close;
        std::function<void()> onClose;
    };
    struct Notices final : TableViewDataSource {
        std::vector<QString> rows;
        QPointer<TableView> table;
        int numberOfRows(TableView&, int) override { return static_cast<int>(rows.size()); }
        TableViewCell& cellForRow(TableView& tableView, IndexPath indexPath) override
        {
            auto& cell = tableView.dequeue<ClosableCell>(QStringLiteral("notice"), indexPath);
            cell.close->setAccessibleName(QStringLiteral("Close ") + rows[static_cast<std::size_t>(indexPath.row)]);
            // The row number is captured by value and is right until the list changes. The reload
            // after the erase fills the cells again and so hands them their new numbers.
            cell.onClose = [this, row = indexPath.row] {
                // Taken out before the reload, so that the table asks for the new count.
                rows.erase(rows.begin() + row);
                table->reloadData();
            };
            return cell;
        }
    };
    // Of five rows, closing row 2 moves D up into its place, so row 2 stays current. Closing row 4
    // leaves rows 0 to 3, and the nearest is 3.
    const struct {
        const char* name;
        int closed;
        IndexPath current;
    } cases[] = {
        {"a middle row", 2, {0, 2}},
        {"the last row", 4, {0, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto notices = std::make_shared<Notices>();
        notices->rows = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                         QStringLiteral("E")};
        auto* table = new TableView(TableView::Style::plain, &window);
        table->registerCell<ClosableCell>(QStringLiteral("notice"));
        table->setDataSource(notices);
        notices->table = table;
        column->addWidget(table);
        // The next control after the table. It is where the focus could end up when the focused
        // button goes away.
        column->addWidget(new QPushButton(QStringLiteral("Another tab"), &window));
        window.resize(390, 440);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        table->reloadData();
        // Built before the click, because the entry is gone from the rows afterwards.
        const QString name = QStringLiteral("Close ") + notices->rows[static_cast<std::size_t>(c.closed)];
        test::click(test::findByName(name));
        EXPECT_EQ(notices->rows.size(), 4u);
        // The table itself takes the focus and marks the row by currentRow(); the focus does not
        // go to another row's close button.
        EXPECT_EQ(test::focused(), table)
            << "not " << (test::focused() ? test::accessibleName(*test::focused()).toStdString() : "nothing");
        EXPECT_EQ(table->currentRow(), c.current);
        EXPECT_FALSE(test::findByName(name));
    }

    // A row's control scrolled out of view: the focus stays in the list, at that row.
    QWidget window;
    auto notices = std::make_shared<Notices>();
    for (int i = 0; i < 40; ++i)
        notices->rows.push_back(QString::number(i));
    auto* table = new TableView(TableView::Style::plain, &window);
    table->registerCell<ClosableCell>(QStringLiteral("notice"));
    table->setDataSource(notices);
    notices->table = table;
    table->resize(390, 300);
    (new QPushButton(QStringLiteral("Another tab"), &window))->move(0, 320);
    window.resize(390, 440);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    table->reloadData();
    // Notices are named by their index here, so this is the button of row 1. A QPointer, because
    // the button might not outlive the scrolling.
    QPointer<QWidget> first = test::findByName(QStringLiteral("Close 1"));
    ASSERT_TRUE(first);
    ASSERT_TRUE(test::tabTo(first));
    test::wheel(table, -2400);
    EXPECT_GT(table->contentOffset(), 200) << "the list scrolled";
    EXPECT_EQ(test::focused(), table);
    // The current row is the one whose button had the focus, even though the list has moved on.
    EXPECT_EQ(table->currentRow(), (IndexPath{0, 1}));
}

TEST_F(Tables, EachRowIsNamedByWhatItShows)
{
    rows->rowsPerSection = {30};
    table.reloadData();
    EXPECT_EQ(table.cellForRow({0, 2})->accessibleName(), QStringLiteral("0.2"));
    // Scrolls 30 rows to their end: 1,320 points less the height of 440 is 880, which shows rows
    // 20 to 29.
    table.setContentOffset(44 * 20);
    ASSERT_NE(table.cellForRow({0, 25}), nullptr);
    EXPECT_EQ(table.cellForRow({0, 25})->accessibleName(), QStringLiteral("0.25")) << "a reused cell is renamed";
}

// A screen reader reads the rows in the order of the list's items: after scrolling away and
// back, the reused cells still read top to bottom.
TEST_F(Tables, AScreenReaderReadsTheRowsInTheirOrderOnScreenAfterReuse)
{
    // Has to come before the table is asked for its accessible interface below.
    installKitAccessibility();
    rows->rowsPerSection = {40};
    table.reloadData();
    // Jumps down, back up and down again, so that the cells change rows several times and the
    // order in which they were made says nothing about their order on screen.
    table.setContentOffset(44 * 20);
    table.setContentOffset(44 * 3);
    table.setContentOffset(44 * 12);
    QApplication::processEvents();
    std::vector<QString> read;
    std::vector<int> tops;
    // Walks the accessible tree from the top as a reader would. It takes a list item without
    // looking inside, enters anything else, and passes over invisible children. A null interface
    // ends the walk of that branch.
    const std::function<void(QAccessibleInterface*)> collect = [&](QAccessibleInterface* face) {
        for (int i = 0; face && i < face->childCount(); ++i) {
            QAccessibleInterface* child = face->child(i);
            if (!child || child->state().invisible)
                continue;
            if (child->role() == QAccessible::ListItem) {
                read.push_back(child->text(QAccessible::Name));
                tops.push_back(child->rect().top());
            } else {
                collect(child);
            }
        }
    };
    collect(QAccessible::queryAccessibleInterface(&table));
    // About ten rows are on screen; with very few items read, the check of their order would mean
    // little.
    ASSERT_GE(read.size(), 8u);
    EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end()))
        << "read: " << QStringList(read.begin(), read.end()).join(QStringLiteral(" | ")).toStdString();
    // The last offset, 44 * 12, puts row 12 at the top.
    EXPECT_EQ(read.front(), QStringLiteral("0.12"));
}

TEST_F(Tables, PullingTheListDownOrPressingF5Refreshes)
{
    const Localization texts = test::appTexts();
    rows->rowsPerSection = {30};
    table.reloadData();
    auto* control = new RefreshControl;
    auto* content = new RefreshControlView(texts, control);
    content->resize(390, 60);
    int refreshes = 0;
    // Counts and does not end the refresh, so the control goes on refreshing until the test calls
    // endRefreshing().
    control->onRefresh = [&] { ++refreshes; };
    table.setRefreshControl(control);

    // A short drag springs back.
    QTest::mousePress(table.viewport(), Qt::LeftButton, {}, QPoint(100, 50));
    // The list follows at half the distance: 60 points of drag move the rows by 30, too little to
    // start a refresh.
    QTest::mouseMove(table.viewport(), QPoint(100, 110));
    EXPECT_TRUE(control->isVisible());
    EXPECT_EQ(table.cellForRow({0, 0})->y(), 30);
    QTest::mouseRelease(table.viewport(), Qt::LeftButton, {}, QPoint(100, 110));
    EXPECT_EQ(refreshes, 0);
    // The rows reach 0 while the spring-back still has a fraction of a pixel to go: the
    // control hides at the very end.
    const auto sprungBack = [&] { return table.cellForRow({0, 0})->y() == 0 && !control->isVisible(); };
    ASSERT_TRUE(test::waitFor(sprungBack));

    // A long one refreshes and keeps the control shown until the load ends.
    QTest::mousePress(table.viewport(), Qt::LeftButton, {}, QPoint(100, 50));
    QTest::mouseMove(table.viewport(), QPoint(100, 100));
    // A drag of 170 points in all goes far enough to refresh on release. The rows then rest at 60,
    // the height of the control's content, and not where the drag left them.
    QTest::mouseMove(table.viewport(), QPoint(100, 220));
    QTest::mouseRelease(table.viewport(), Qt::LeftButton, {}, QPoint(100, 220));
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(control->isRefreshing());
    EXPECT_EQ(table.cellForRow({0, 0})->y(), 60);
    control->endRefreshing();
    ASSERT_TRUE(test::waitFor(sprungBack));

    table.activateWindow();
    table.setFocus();
    // F5 is a key of the table, so the test waits until the table really has the focus.
    ASSERT_TRUE(test::waitFor([&] { return QApplication::focusWidget() == &table; }));
    QTest::keyClick(&table, Qt::Key_F5);
    EXPECT_EQ(refreshes, 2);
    QTest::keyClick(&table, Qt::Key_F5); // already refreshing
    EXPECT_EQ(refreshes, 2);
}

TEST_F(Tables, ACellGetsOneSeparatorPerEdge)
{
    TextCell cell(QStringLiteral("text"));
    cell.resize(300, 44);
    cell.addBottomSeparator(16);
    // Repeated on purpose: a second call for the same edge must not leave two lines behind.
    cell.addBottomSeparator(16);
    EXPECT_EQ(cell.findChildren<SeparatorLine*>().size(), 1);
    cell.addTopSeparator();
    const auto lines = cell.findChildren<SeparatorLine*>();
    ASSERT_EQ(lines.size(), 2);
    for (const SeparatorLine* line : lines)
        EXPECT_DOUBLE_EQ(line->thickness(), 0.5);
    // The top line sits at y 0, so the one with a y above 0 is the bottom line.
    const auto bottom = std::find_if(lines.begin(), lines.end(), [](auto* l) { return l->y() > 0; });
    ASSERT_NE(bottom, lines.end());
    EXPECT_EQ((*bottom)->geometry(), QRect(16, 43, 284, 1));
}

} // namespace
} // namespace fleet
