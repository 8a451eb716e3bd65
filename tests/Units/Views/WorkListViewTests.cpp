// The list screens' widgets with recording presenters: rows bound in place, presses, keys.
#include "Commons/Views/ViewsTestSupport.hpp"

#include "Commons/Views/CompactItemCell.hpp"
#include "Commons/Views/KitInput.hpp"
#include "Commons/Views/RowPress.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/Screenshot.hpp"
#include "Units/Views/CompactUnitsListViews.hpp"
#include "Units/Views/EditListViewController.hpp"
#include "Units/Views/GroupsListViewController.hpp"
#include "Units/Views/UnitsListViewController.hpp"

#include <QApplication>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace fleet {
namespace {

// Built on first use and kept until the program ends, so screens and cells can be handed the
// reference without a test having to keep the texts alive.
const Localization& texts()
{
    static const Localization english(Localization::defaultStringsFolder(), "en");
    return english;
}

// Makes units with ids from 1, so row 0 holds unit 1. Despite its name, withoutData is the first
// index that does have data: makeRows(5, "Car", 2) leaves units 1 and 2 without an update time and
// gives one to units 3 to 5. The default is the largest std::size_t, which no index reaches, so no
// unit has data. Each call creates new Unit objects, even for equal arguments.
UnitRows makeRows(std::size_t count, const std::string& prefix, std::size_t withoutData = static_cast<std::size_t>(-1))
{
    auto rows = std::make_shared<std::vector<FleetUnit>>();
    for (std::size_t i = 0; i < count; ++i) {
        auto unit = std::make_shared<Unit>(static_cast<std::int64_t>(i + 1));
        unit->name = prefix + " " + std::to_string(i + 1);
        if (i >= withoutData)
            unit->lastUpdateTime = 1767268800;
        rows->push_back(std::move(unit));
    }
    return rows;
}

// Records the ids of chosen and long-pressed units and counts arrivals and departures. The screen
// is held weakly because it is given this object as its output, and a strong pointer back could
// keep both alive.
class RecordingUnitsOutput final : public UnitsListViewOutput {
public:
    std::weak_ptr<UnitsListViewController> view;
    void viewIsReady() override
    {
        // The recorder stands in for the presenter's first step: it answers viewIsReady by having
        // the screen set itself up. If the screen is already gone, nothing happens.
        if (auto screen = view.lock())
            screen->setupInitialState();
    }
    void didSelect(const Unit& unit) override { selected.push_back(unit.id); }
    void didLongPress(const Unit& unit) override { pressed.push_back(unit.id); }
    void didBeginScrolling() override {}
    void viewDidShow() override { ++shows; }
    void viewDidHide() override { ++hides; }
    std::vector<std::int64_t> selected;
    std::vector<std::int64_t> pressed;
    int shows = 0;
    int hides = 0;
};

// Gives each test a fresh list in a shown window of fixed size, already linked to its recorder.
class UnitsListViewTest : public ::testing::Test {
protected:
    UnitsListViewTest()
    {
        test::setUpViews();
        // Both links are made before view() is first called, so that a viewIsReady sent while the
        // view is made finds the recorder, and the recorder finds the screen.
        output->view = screen;
        screen->output = output;
        screen->view()->resize(420, 760);
        screen->view()->show();
        (void)QTest::qWaitForWindowExposed(screen->view());
    }
    ~UnitsListViewTest() override { screen->view()->hide(); }
    TableView& table() const { return *screen->tableView(); }
    QPoint centreOfRow(int row) const { return table().cellForRow({0, row})->geometry().center(); }

    std::shared_ptr<UnitsListViewController> screen =
        std::make_shared<UnitsListViewController>(texts(), UnitRowCardFactory());
    std::shared_ptr<RecordingUnitsOutput> output = std::make_shared<RecordingUnitsOutput>();
};

TEST_F(UnitsListViewTest, ASameSizedListRebindsTheRowsOnScreenInPlaceAndAnyOtherReloads)
{
    screen->update(makeRows(10000, "Truck"));
    QApplication::processEvents();
    const auto visible = table().indexPathsForVisibleRows();
    ASSERT_FALSE(visible.empty());
    // At 67 points a row, the 760 points of the view hold about 11 rows, so the limit of 15 leaves
    // room for rows cut off at the edges while still failing if cells were made for all 10000.
    EXPECT_LT(visible.size(), 15u); // only the rows on screen have cells
    // The cells' addresses are kept to compare identity after the update: equal texts alone would
    // not tell a rebound cell from a new one.
    std::vector<TableViewCell*> cells;
    for (const auto& indexPath : visible)
        cells.push_back(table().cellForRow(indexPath));

    // A poll renamed every unit: the same cells, and so the same cards, show the new units.
    screen->update(makeRows(10000, "Van"));
    EXPECT_EQ(screen->lastUpdate(), UnitsListViewController::LastUpdate::inPlace);
    for (std::size_t i = 0; i < visible.size(); ++i) {
        auto* cell = static_cast<UnitTableViewCell*>(table().cellForRow(visible[i]));
        EXPECT_EQ(cell, cells[i]);
        auto& card = static_cast<PlaceholderUnitCard&>(cell->card());
        // Names count from 1 and rows from 0, so the cell at row 0 has to show "Van 1".
        EXPECT_EQ(card.unit().name, "Van " + std::to_string(visible[i].row + 1));
        EXPECT_EQ(cell->accessibleName().toStdString(), card.unit().name);
    }
    // A bind with nothing new draws nothing.
    auto& first = static_cast<PlaceholderUnitCard&>(static_cast<UnitTableViewCell*>(cells[0])->card());
    // The second "Van" list has equal contents in new Unit objects. An unchanged count therefore
    // shows that the card compares what it would draw and not the objects' addresses.
    const int redraws = first.redrawCount();
    screen->update(makeRows(10000, "Van"));
    EXPECT_EQ(first.redrawCount(), redraws);

    // The text in what names the case in a failure message; the rows are the list that must not be
    // taken in place.
    struct Case {
        const char* what;
        UnitRows rows;
    };
    for (const Case& c :
         {Case{"one unit fewer", makeRows(9999, "Van")}, Case{"a row of another height", makeRows(10000, "Van", 3)},
          Case{"no units", makeRows(0, "Van")}}) {
        // Each case starts again from the full list of units without data, so the result depends
        // on that case's own difference. In the second case the count stays 10000, but rows from
        // index 3 on have data and so another height, which is enough to force a reload.
        screen->update(makeRows(10000, "Van"));
        screen->update(c.rows);
        EXPECT_EQ(screen->lastUpdate(), UnitsListViewController::LastUpdate::reload) << c.what;
        EXPECT_EQ(table().numberOfRows(0), static_cast<int>(c.rows->size())) << c.what;
    }
    // Heights: 67 points without data, 105 with.
    screen->update(makeRows(5, "Car", 2));
    QApplication::processEvents();
    // Data begins at index 2 here, so row 0 has the lower height and row 3 the greater one.
    EXPECT_EQ(table().rectForRow({0, 0}).height(), 67);
    EXPECT_EQ(table().rectForRow({0, 3}).height(), 105);
}

TEST_F(UnitsListViewTest, APressActsOnceAndEveryDesktopFormOfItReachesTheRowUnderIt)
{
    screen->update(makeRows(3, "Bus"));
    QApplication::processEvents();
    QWidget* viewport = table().viewport();

    // Holding the button: one sheet when the hold is recognised, and the release is no tap.
    ASSERT_TRUE(test::holdRow(table(), {0, 1}, RowPress::holdMs + 300));
    // Row 1 holds unit 2. The hold lasts 300 ms longer than the recognition time, so the release
    // comes after the long press was reported and must not add a selection.
    EXPECT_EQ(output->pressed, std::vector<std::int64_t>{2});
    EXPECT_TRUE(output->selected.empty());

    // A right click, and the context-menu key or Shift+F10 on the current row.
    ASSERT_TRUE(test::rightClickRow(table(), {0, 2}));
    ASSERT_TRUE(test::keyToRow(table(), {0, 0}));
    test::press(Qt::Key_Menu);
    test::press(Qt::Key_F10, Qt::ShiftModifier);
    // In order: unit 2 from the hold, unit 3 from the right click on row 2, then unit 1 twice,
    // from the menu key and from Shift+F10 on row 0.
    EXPECT_EQ(output->pressed, (std::vector<std::int64_t>{2, 3, 1, 1}));

    // Below the last row there is nothing to act on.
    ASSERT_TRUE(test::rightClick(viewport, QPoint(50, viewport->height() - 5)));
    // Three rows of 67 points end at 201, far above the point clicked near the viewport's lower
    // edge, so the count stays at the four presses made before.
    EXPECT_EQ(output->pressed.size(), 4u);

    // A click and Enter open the row.
    ASSERT_TRUE(test::clickRow(table(), {0, 0}));
    test::press(Qt::Key_Down);
    test::press(Qt::Key_Return);
    // The click opens unit 1 and leaves row 0 current. Down moves to row 1, and Return opens unit
    // 2.
    EXPECT_EQ(output->selected, (std::vector<std::int64_t>{1, 2}));
}

// The list in one page of a stack, as the tabs hold it: it is shown with its page in a shown
// window only, and says so each time it comes on screen and each time it leaves it.
TEST(UnitsListShownTest, TheListIsShownWithItsPageInAShownWindowAndReportsEachArrivalAndDeparture)
{
    test::setUpViews();
    auto screen = std::make_shared<UnitsListViewController>(texts(), UnitRowCardFactory());
    auto output = std::make_shared<RecordingUnitsOutput>();
    output->view = screen;
    screen->output = output;
    QStackedWidget pages;
    // The stack takes ownership when the page is added, so this widget is not deleted here.
    auto* other = new QWidget;
    pages.addWidget(other);
    pages.addWidget(screen->view());
    pages.resize(420, 760);

    // The counts are running totals since the start of the test, not the change made by one step.
    struct Step {
        const char* what;
        std::function<void()> act;
        bool shown;
        int shows;
        int hides;
    };
    // The order matters, as each step starts from the state the one before left. Hiding the window
    // while the list's page is current raises the departures from 1 to 2, and showing it again
    // raises the arrivals from 2 to 3 without a change of page.
    const std::vector<Step> steps{
        {"the window not shown yet", [] {}, false, 0, 0},
        {"the window shown on the other page", [&] { pages.show(); }, false, 0, 0},
        {"the list's page chosen", [&] { pages.setCurrentWidget(screen->view()); }, true, 1, 0},
        {"the other page chosen", [&] { pages.setCurrentWidget(other); }, false, 1, 1},
        {"the list's page chosen again", [&] { pages.setCurrentWidget(screen->view()); }, true, 2, 1},
        {"the window hidden", [&] { pages.hide(); }, false, 2, 2},
        {"the window shown again", [&] { pages.show(); }, true, 3, 2},
    };
    for (const Step& step : steps) {
        step.act();
        // Lets pending show and hide events run before the counts are compared.
        QApplication::processEvents();
        EXPECT_EQ(screen->isShown(), step.shown) << step.what;
        EXPECT_EQ(output->shows, step.shows) << step.what;
        EXPECT_EQ(output->hides, step.hides) << step.what;
    }
}

// Keeps the arguments of each call in order, so a test can compare the whole sequence and would
// also notice an extra report.
class RecordingEditOutput final : public EditListViewOutput {
public:
    void viewDidLoad() override {}
    void searchTextDidChange(const std::string&) override {}
    void didTapSelectAll(bool select) override { selectAll.push_back(select); }
    // The argument is the switch's position before the press: pressing a switch that is on reports
    // true.
    void syncSwitchDidChange(bool wasOn) override { switches.push_back(wasOn); }
    void didToggle(std::int64_t id, bool selected) override { toggles.emplace_back(id, selected); }
    void didTapSave() override { ++saves; }
    void didTapCancel() override { ++cancels; }
    std::vector<bool> selectAll;
    std::vector<bool> switches;
    std::vector<std::pair<std::int64_t, bool>> toggles;
    int saves = 0;
    int cancels = 0;
};

// Builds rows from pairs of id and selected mark. Item names follow from the ids, and no item has
// an image.
EditRows editRows(std::initializer_list<std::pair<std::int64_t, bool>> rows)
{
    auto list = std::make_shared<std::vector<EditRow>>();
    for (const auto& [id, selected] : rows)
        list->push_back({EditInfo{id, "Item " + std::to_string(id), std::nullopt}, selected});
    return list;
}

TEST(EditListViewTest, TheHostingListKeepsItsMarksAndTheOwnListReportsToggles)
{
    test::setUpViews();
    auto screen = std::make_shared<EditListViewController>(texts());
    auto output = std::make_shared<RecordingEditOutput>();
    screen->output = output;
    screen->view()->resize(420, 700);
    screen->setupInitialState();
    screen->view()->show();
    (void)QTest::qWaitForWindowExposed(screen->view());
    auto& table = *screen->tableView();

    // The mode and the switch are opposites: showMode(false) turns the switch on, for the list
    // that takes its marks from the host, and showMode(true) turns it off, for the list with its
    // own marks.
    screen->showMode(false);
    EXPECT_TRUE(screen->syncSwitch()->isOn());
    screen->show(editRows({{1, true}, {2, false}}), true);
    QApplication::processEvents();
    // The label counts the items in the list, not the marked ones, of which there is only one.
    EXPECT_EQ(screen->countLabel()->text(), "2");
    EXPECT_EQ(table.indexPathsForSelectedRows(), (std::set<IndexPath>{{0, 0}}));
    auto* cell = static_cast<CompactItemCell*>(table.cellForRow({0, 1}));
    EXPECT_TRUE(cell->overlay->isVisible()); // the read-only look
    ASSERT_TRUE(test::clickRow(table, {0, 0}));
    ASSERT_TRUE(test::clickRow(table, {0, 1}));
    EXPECT_TRUE(output->toggles.empty());
    // A table could still change its own selection on a click even when nothing is reported, so
    // the marks are compared again as well as the empty list of toggles.
    EXPECT_EQ(table.indexPathsForSelectedRows(), (std::set<IndexPath>{{0, 0}}));

    // The switch does not move by itself: it asks, and shows the mode it is told.
    ASSERT_TRUE(test::click(screen->syncSwitch()));
    // The press is reported once, with the old position, and the switch stays on until
    // showMode(true) is called below.
    EXPECT_EQ(output->switches, std::vector<bool>{true});
    EXPECT_TRUE(screen->syncSwitch()->isOn());
    screen->showMode(true);
    screen->show(editRows({{1, true}, {2, false}}), false);
    QApplication::processEvents();
    EXPECT_FALSE(screen->syncSwitch()->isOn());
    ASSERT_TRUE(test::keyToRow(table, {0, 1}));
    test::press(Qt::Key_Space);
    ASSERT_TRUE(test::clickRow(table, {0, 0}));
    // Each pair holds the id and the new mark: Space marks item 2, which was unmarked, and the
    // click unmarks item 1.
    EXPECT_EQ(output->toggles, (std::vector<std::pair<std::int64_t, bool>>{{2, true}, {1, false}}));

    // The first argument says whether all items are marked now, and the button asks for the
    // opposite: false leads to a request to select all, true to a request to clear.
    screen->updateSelectAll(false, true);
    ASSERT_TRUE(test::click(screen->selectAllButton()));
    screen->updateSelectAll(true, true);
    ASSERT_TRUE(test::click(screen->selectAllButton()));
    EXPECT_EQ(output->selectAll, (std::vector<bool>{true, false}));

    // Ctrl+S saves, Escape cancels; a failed save's error stays on screen.
    screen->showError("The server refused the change");
    EXPECT_EQ(screen->errorText(), "The server refused the change");
    // Focus is put in the table first, so both shortcuts have to work from inside the list and not
    // only from the buttons.
    ASSERT_TRUE(test::tabTo(&table));
    test::press(Qt::Key_S, Qt::ControlModifier);
    test::press(Qt::Key_Escape);
    EXPECT_EQ(output->saves, 1);
    EXPECT_EQ(output->cancels, 1);
    for (auto* button : {screen->saveButton(), screen->cancelButton(), screen->selectAllButton()})
        EXPECT_FALSE(button->accessibleName().isEmpty());
    screen->view()->hide();
}

// Fills one cell twice, from a long name and an expanded group to a short, collapsed one, so
// anything left over from the first fill would show.
TEST(GroupRowTest, AFillShowsTheGroupsOwnStateWhateverTheCellShowedBefore)
{
    test::setUpViews();
    IconFontLoader icons;
    GroupTableViewCell cell("id", icons, texts());
    cell.resize(380, 69);
    cell.show();
    (void)QTest::qWaitForWindowExposed(&cell);
    cell.fill({"Depot 01 with a rather long name that will not fit before the arrow", "Units: 3", true, std::nullopt});
    EXPECT_TRUE(cell.isExpanded());
    EXPECT_EQ(cell.unitCountLabel()->text(), "Units: 3");
    cell.resize(381, 69); // lay out again
    QApplication::processEvents();
    // The name has to end at least 48 points before the button: for a button at x 337, its right
    // edge may be at 289 at most. A long name must be cut short and not run under the button.
    EXPECT_LE(cell.nameLabel()->geometry().right() + 8 + 24 + 16, cell.moreButton()->x());
    EXPECT_EQ(cell.moreButton()->width(), 44);
    // The opposite state is given on purpose: a fill that only ever set the expanded mark and
    // never cleared it would fail here.
    cell.fill({"North", "Units: 0", false, std::nullopt});
    EXPECT_FALSE(cell.isExpanded());
    EXPECT_EQ(cell.accessibleName(), "North, Units: 0");
    int mores = 0;
    cell.onMore = [&] { ++mores; };
    // The press goes to the button inside the cell, and the callback must run exactly once for it.
    ASSERT_TRUE(test::click(cell.moreButton()));
    EXPECT_EQ(mores, 1);
}

} // namespace
} // namespace fleet

namespace fleet {
namespace {

// Plays the module that opened the compact list and keeps the chosen ids and the number of times
// the list said it closed.
class CompactHost final : public UnitsListModuleOutput {
public:
    void didSelectUnit(std::int64_t id) override { chosen.push_back(id); }
    void didCloseUnitsList() override { ++closes; }
    std::vector<std::int64_t> chosen;
    int closes = 0;
};

// Ids count from 1, like the names, so the first row is unit 1.
std::vector<CompactUnitRow> compactRows(int count)
{
    std::vector<CompactUnitRow> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({i, "Unit " + std::to_string(i), ""});
    return rows;
}

TEST(CompactUnitsListViewTest, TheSheetRisesToAtMostFiveRowsAndAChosenRowIsReportedAndLowersIt)
{
    test::setUpViews();
    struct Case {
        int rows;
        double height;
    };
    // A row is 52 points high: three rows need 156, while seven stop at the limit of five, 5 * 52
    // = 260.
    for (const Case& c : {Case{3, 156}, Case{7, 260}}) {
        auto host = std::make_shared<CompactHost>();
        auto screen = std::make_shared<SimpleUnitsListViewController>(texts());
        screen->output = std::make_shared<SimpleUnitsListPresenter>(compactRows(c.rows), host);
        // The screen owns its presenter, so the link back is weak; two strong links would keep
        // both alive after the test.
        screen->output->view = screen->weakAs<SimpleUnitsListViewInput>();
        screen->view()->resize(390, 700);
        screen->view()->show();
        (void)QTest::qWaitForWindowExposed(screen->view());
        screen->output->show(std::nullopt);
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->tableView()->height() == static_cast<int>(c.height); }, 3000))
            << c.rows;
        // The label tells the full number of units, 7 in the second case, even though only five
        // rows fit in the sheet.
        EXPECT_EQ(screen->countLabel()->text().toStdString(), "Units: " + std::to_string(c.rows));
        EXPECT_FALSE(screen->titleLabel()->isVisible());
        EXPECT_TRUE(
            saveScreenshot(*screen->view(), test::screenshotPath(QString("compact-units-list-%1").arg(c.rows))));

        // Enter on a row reports it; the sheet then lowers and the host hears of it once.
        ASSERT_TRUE(test::tabTo(screen->tableView()));
        test::press(Qt::Key_Down);
        test::press(Qt::Key_Return);
        // The report of the close is awaited, because the sheet takes time to lower. By then its
        // height must already be 0.
        ASSERT_TRUE(QTest::qWaitFor([&] { return host->closes == 1; }, 3000));
        EXPECT_EQ(host->chosen.size(), 1u);
        EXPECT_EQ(screen->tableView()->height(), 0);
        // A second report could still come after the first, so the test waits a little longer
        // before it compares the count again.
        QTest::qWait(100);
        EXPECT_EQ(host->closes, 1);
        screen->view()->hide();
    }
}

TEST(CompactUnitsListViewTest, TheSearchListClosesOnAClickOnlyWithoutResults)
{
    test::setUpViews();
    auto host = std::make_shared<CompactHost>();
    auto screen = std::make_shared<SearchUnitsListViewController>(texts());
    screen->output = std::make_shared<SearchUnitsListPresenter>(compactRows(2), host);
    screen->output->view = screen->weakAs<SearchUnitsListViewInput>();
    screen->view()->resize(390, 700);
    screen->view()->show();
    (void)QTest::qWaitForWindowExposed(screen->view());
    // Clicks are sent to the viewport, the part of the table that holds the rows, so their points
    // are measured from the top of the list.
    QWidget* viewport = screen->tableView()->viewport();
    ASSERT_TRUE(test::click(viewport, Qt::LeftButton, {}, QPoint(100, 600))); // below the two rows
    EXPECT_EQ(host->closes, 0);
    // The height 26 is the middle of the first 52-point row, so unit 1 is chosen.
    ASSERT_TRUE(test::click(viewport, Qt::LeftButton, {}, QPoint(100, 26)));
    EXPECT_EQ(host->chosen, std::vector<std::int64_t>{1});
    // With the rows gone, the point that chose a unit a moment ago lies on the empty list, and the
    // same click closes it.
    screen->output->update({});
    ASSERT_TRUE(test::click(viewport, Qt::LeftButton, {}, QPoint(100, 26)));
    EXPECT_EQ(host->closes, 1);
    screen->view()->hide();
}

// A name from the server is text in every kind of list row: a group's, a compact list's, an
// edit list's and a unit's.
// A loader that answers only when told, as a slow server does.
struct HeldIcons {
    // Returns the two functions a row needs: one turns an image into its address, the other asks
    // for the picture. The second captures this object, so it has to outlive the widgets that may
    // ask; the test declares it before them.
    ItemIcons icons()
    {
        return {[](const ItemImage& image) { return image.uri; },
                [this](const std::string& url, std::function<void(QImage)> done) {
                    // The callback is only stored, so a request stays open until answer is called
                    // for its address.
                    asked.emplace_back(url, std::move(done));
                }};
    }
    // Answers every request of the address with a picture of that colour.
    void answer(const std::string& url, QColor colour)
    {
        QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        // The callback is taken out of its entry before it is called, so each request is answered
        // once. A later answer for the same address reaches only requests made since.
        for (auto& [asking, done] : asked)
            if (asking == url && done)
                std::exchange(done, nullptr)(image);
    }
    std::vector<std::pair<std::string, std::function<void(QImage)>>> asked;
};

// The pictures are filled with one colour, so a single pixel is enough to recognise them. The
// check for a null image comes first, because such an image has no pixel to read.
bool showsColour(const ImageView& view, QColor colour)
{
    return !view.image().isNull() && view.image().pixelColor(0, 0) == colour;
}

TEST(ListRowsTest, GroupEditAndCompactRowsLoadTheirItemsIconsAndAReusedRowDropsALateOne)
{
    test::setUpViews();
    IconFontLoader glyphs;
    HeldIcons held;

    GroupTableViewCell group("id", glyphs, texts(), held.icons());
    group.fill({"North", "Units: 3", false, ItemImage{"/north.png", 0}});
    group.fill({"South", "Units: 1", false, ItemImage{"/south.png", 0}}); // the row shows another group
    // The request for North is still open although the cell now shows South. Its late answer has
    // to be dropped, and the answer for South has to be taken.
    held.answer("/north.png", Qt::red);
    EXPECT_FALSE(showsColour(*group.iconView(), Qt::red)) << "the last group's icon reached a reused row";
    held.answer("/south.png", Qt::green);
    EXPECT_TRUE(showsColour(*group.iconView(), Qt::green));
    // A group without an image sends no new request that could replace the picture, so the fill
    // itself has to clear it.
    group.fill({"Depot", "Units: 2", false, std::nullopt});
    EXPECT_FALSE(showsColour(*group.iconView(), Qt::green)) << "a group without an image kept the last icon";

    auto edit = std::make_shared<EditListViewController>(texts(), held.icons());
    edit->output = std::make_shared<RecordingEditOutput>();
    edit->view()->resize(420, 700);
    edit->setupInitialState();
    edit->view()->show();
    auto rows = std::make_shared<std::vector<EditRow>>();
    rows->push_back({EditInfo{1, "North", ItemImage{"/north.png", 0}}, false});
    rows->push_back({EditInfo{2, "Plain", std::nullopt}, false});
    edit->show(rows, false);
    // Running the events creates the visible cells, which send their requests, so the answer below
    // has something to reach.
    QApplication::processEvents();
    // The group cell's request for this address was already used up, so this answer serves the
    // edit list's row alone.
    held.answer("/north.png", Qt::blue);
    auto* withIcon = dynamic_cast<CompactItemCell*>(edit->tableView()->cellForRow({0, 0}));
    auto* without = dynamic_cast<CompactItemCell*>(edit->tableView()->cellForRow({0, 1}));
    ASSERT_TRUE(withIcon && without);
    EXPECT_TRUE(showsColour(*withIcon->iconImageView, Qt::blue));
    EXPECT_TRUE(withIcon->iconImageContentView->isVisible());
    EXPECT_FALSE(without->iconImageContentView->isVisible()) << "an item without an image shows an icon area";
    edit->view()->hide();

    auto compact = std::make_shared<SimpleUnitsListViewController>(texts(), held.icons());
    compact->output = std::make_shared<SimpleUnitsListPresenter>(
        std::vector<CompactUnitRow>{{1, "Truck", "/truck.png"}, {2, "Van", ""}}, std::make_shared<CompactHost>());
    compact->output->view = compact->weakAs<SimpleUnitsListViewInput>();
    compact->view()->resize(390, 700);
    compact->view()->show();
    compact->output->show(std::nullopt);
    // Waits for the second row, so the sheet has risen far enough for both cells to exist.
    ASSERT_TRUE(QTest::qWaitFor([&] { return compact->tableView()->cellForRow({0, 1}) != nullptr; }, 3000));
    // The rising sheet binds its rows again: each bind asks anew, and the answer ends up shown.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The condition is run again and again while waiting, so requests made by later binds
            // are answered too. The cell is looked up afresh each time, as an earlier pointer
            // might no longer belong to the row.
            held.answer("/truck.png", Qt::magenta);
            auto* truck = dynamic_cast<CompactItemCell*>(compact->tableView()->cellForRow({0, 0}));
            return truck && showsColour(*truck->iconImageView, Qt::magenta);
        },
        3000));
    auto* van = dynamic_cast<CompactItemCell*>(compact->tableView()->cellForRow({0, 1}));
    ASSERT_TRUE(van);
    EXPECT_FALSE(van->iconImageContentView->isVisible());
    compact->view()->hide();
}

// Gives each name to a group cell, a compact list and an edit list in turn, with new widgets for
// every name so that nothing carries over from the last one.
TEST(ListRowsTest, AHostileNameShowsAsItIsInEveryKindOfRow)
{
    test::setUpViews();
    IconFontLoader icons;
    for (const QString& name : test::hostileNames) {
        // Adds the name to the message of any failure in this round, since the checks themselves
        // are the same for all names.
        SCOPED_TRACE(name.toStdString());
        const std::string raw = name.toStdString();

        GroupTableViewCell group("id", icons, texts());
        group.resize(380, 69);
        group.fill({raw, "Units: 3", false, std::nullopt});
        group.show();
        EXPECT_TRUE(test::showsAsPlainText(group, name));
        // Text taken as markup could change its size, for instance as a heading, and make the
        // label taller. The limit of 40 catches this even where the letters themselves look right.
        EXPECT_LT(group.nameLabel()->sizeHint().height(), 40) << "the name restyled its row";

        auto compact = std::make_shared<SimpleUnitsListViewController>(texts());
        compact->output = std::make_shared<SimpleUnitsListPresenter>(std::vector<CompactUnitRow>{{1, raw, ""}},
                                                                     std::make_shared<CompactHost>());
        compact->output->view = compact->weakAs<SimpleUnitsListViewInput>();
        compact->view()->resize(390, 700);
        compact->view()->show();
        compact->output->show(std::nullopt);
        // The compact list's row exists only once the sheet has begun to rise, so the cell is
        // awaited before the view is searched for the name.
        ASSERT_TRUE(QTest::qWaitFor([&] { return compact->tableView()->cellForRow({0, 0}) != nullptr; }, 3000));
        EXPECT_TRUE(test::showsAsPlainText(*compact->view(), name));
        compact->view()->hide();

        auto edit = std::make_shared<EditListViewController>(texts());
        edit->output = std::make_shared<RecordingEditOutput>();
        edit->view()->resize(420, 700);
        edit->setupInitialState();
        edit->view()->show();
        auto rows = std::make_shared<std::vector<EditRow>>();
        rows->push_back({EditInfo{1, raw, std::nullopt}, true});
        edit->show(rows, false);
        // The edit list has no rising sheet to wait for; one run of the events is enough to lay
        // out its row.
        QApplication::processEvents();
        EXPECT_TRUE(test::showsAsPlainText(*edit->view(), name));
        edit->view()->hide();
    }
}

} // namespace
} // namespace fleet
