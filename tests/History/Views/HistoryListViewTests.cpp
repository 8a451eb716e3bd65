// The history list as a user drives it: keys, clicks on the fold arrows, the chosen row's icon.
#include "History/UnitInfoHistoryDisplayManager.hpp"
#include "History/Views/HistoryListView.hpp"

#include "Commons/Views/ViewHelpers.hpp"
#include "Commons/Views/ViewsTestSupport.hpp"
#include "Platform/Qt/IconFontLoader.hpp"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace fleet;

namespace {

// Notes the id of each row reported as chosen, in order and with repeats, so a test sees every
// call and not just the final choice.
class Choices final : public UnitInfoHistoryDisplayManagerDelegate {
public:
    void loadNextDay() override {}
    void selectDate(std::uint64_t) override {}
    void didSelect(const HistoryViewModel&, const EventViewModel& event) override { chosen.push_back(event.id); }
    std::vector<std::uint64_t> chosen;
};

EventViewModel row(std::uint64_t id, EventType type, std::string text = {})
{
    EventViewModel event;
    event.id = id;
    event.type = type;
    event.leftDetailTitle = "10:2" + std::to_string(id);
    // A text makes the row foldable and leaves it folded. Without one the collapse state keeps its
    // default.
    if (!text.empty()) {
        event.collapsableText = std::move(text);
        event.collapseState = EventViewModel::CollapseState::off;
    }
    return event;
}

struct ListFixture {
    ListFixture()
    {
        test::setUpViews();
        manager.delegate = &choices;
        manager.tableView = &list;
        list.endRequested = [this](HistoryListView::End end) { ends.push_back(end); };
        list.dayRequested = [this](HistoryListView::Day day) { days.push_back(day); };
        list.resize(440, 760);
        list.show();
    }
    void show(std::vector<EventViewModel> rows)
    {
        // The whole list is one day, section 0. The total takes row 0, so the first of the given
        // rows is {0, 1}.
        HistoryViewModel day;
        day.id = 100;
        day.totalEventViewModel = row(100, EventType::total);
        day.eventViewModels = std::move(rows);
        manager.add(day);
        list.setFocus();
        // Lets the layout and the focus settle before a test sends keys or asks for row
        // rectangles.
        QApplication::processEvents();
    }
    void key(int key) { QTest::keyClick(&list, static_cast<Qt::Key>(key)); }
    // Clicks 14 pixels in from the row's right edge at half its height, whether or not an arrow is
    // drawn there. A path counts within its day, so flatRow has to turn it into the row of the
    // list's model.
    void clickArrow(HistoryIndexPath path)
    {
        const QRect rect = list.visualRect(list.model()->index(list.flatRow(path), 0));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 14, rect.center().y()));
    }
    int height(HistoryIndexPath path) const
    {
        return list.visualRect(list.model()->index(list.flatRow(path), 0)).height();
    }

    // The list keeps working with the manager, icons and texts passed to it, so these are declared
    // before it: members are built in this order and destroyed in reverse.
    Choices choices;
    UnitInfoHistoryDisplayManager manager{[](double t) { return t; }};
    const IconFontLoader icons;
    const Localization texts = test::appTexts();
    HistoryListView list{manager, icons, texts};
    std::vector<HistoryListView::End> ends;
    std::vector<HistoryListView::Day> days;
};

// Long enough not to fit into a folded row, and without a space to break at.
const std::string longText(400, 'w');

} // namespace

TEST(HistoryListView, UpAndDownChooseRowsLeftRightAndHomeChangeTheDay)
{
    ListFixture f;
    auto parking = row(2, EventType::parking);
    parking.isSelectable = false;
    f.show({row(1, EventType::trip), parking, row(3, EventType::notification)});

    // Five times Down makes only four stops: ids 100, 1 and 3, then the later day's row, where the
    // fifth press finds nothing further below. Up comes back to id 3 and reports it again, hence
    // the second 3.
    for (int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up})
        f.key(key);
    // The total, the trip, the parking that cannot be chosen passed over, the notification,
    // the row of the later day (which only takes the focus), back to the notification.
    EXPECT_EQ(f.choices.chosen, (std::vector<std::uint64_t>{100, 1, 3, 3}));
    // The manager's own mark and Qt's selection are kept separately, so both are checked to point
    // at the same single row.
    EXPECT_TRUE(f.manager.row({0, 3}).selected);
    ASSERT_EQ(f.list.selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(f.list.selectionModel()->selectedRows().front().row(), f.list.flatRow({0, 3}));

    for (int key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Home})
        f.key(key);
    using Day = HistoryListView::Day;
    EXPECT_EQ(f.days, (std::vector<Day>{Day::older, Day::older, Day::newer, Day::today}));
    // Moving through the rows and changing the day must not report an end of the list; only the
    // paging keys below do.
    EXPECT_TRUE(f.ends.empty());
    f.key(Qt::Key_PageUp);
    f.key(Qt::Key_PageDown);
    EXPECT_EQ(f.ends, (std::vector<HistoryListView::End>{HistoryListView::End::top, HistoryListView::End::bottom}))
        << "a list that fits shows both ends";
}

TEST(HistoryListView, TheFoldArrowShowsWhereThereIsMoreToShow)
{
    ListFixture f;
    auto trip = row(3, EventType::trip);
    // This trip has no text of its own; the child row alone is what gives it something to unfold.
    trip.childs = {row(31, EventType::speeding)};
    trip.collapseState = EventViewModel::CollapseState::off;
    auto open = row(4, EventType::notification, "Left the depot");
    open.collapseState = EventViewModel::CollapseState::on;
    f.show({row(1, EventType::notification, "Speed over 90"), row(2, EventType::notification, longText), trip, open});

    struct Case {
        HistoryIndexPath at;
        bool arrow;
    };
    // The first text fits on the folded row, so it has no arrow. The long text and the trip with a
    // child have one. The last text is short too, but its row is already unfolded and needs the
    // arrow to fold again.
    const Case cases[] = {{{0, 1}, false}, {{0, 2}, true}, {{0, 3}, true}, {{0, 4}, true}};
    for (const auto& c : cases)
        EXPECT_EQ(f.list.showsFoldArrow(c.at), c.arrow) << c.at.row;

    // Where no arrow shows, a click there chooses the row; on an arrow it unfolds.
    f.clickArrow({0, 1});
    EXPECT_EQ(f.manager.row({0, 1}).event.collapseState, EventViewModel::CollapseState::off);
    EXPECT_EQ(f.choices.chosen, std::vector<std::uint64_t>{1});
    f.clickArrow({0, 3});
    // The total, the four given rows and the one child make six.
    EXPECT_EQ(f.manager.numberOfRows(0), 6) << "the trip's child under it";

    // Unfolded, a long text shows all its lines, 18 points apart.
    const int folded = f.height({0, 2});
    // The keys act on the current row, so the long text is made current first. It lies above the
    // unfolded trip, so its path is still {0, 2}.
    f.list.setCurrentIndex(f.list.model()->index(f.list.flatRow({0, 2}), 0));
    f.key(Qt::Key_Space);
    QApplication::processEvents();
    ASSERT_EQ(f.manager.row({0, 2}).event.collapseState, EventViewModel::CollapseState::on);
    const int unfolded = f.height({0, 2});
    EXPECT_GT(unfolded, folded + 18);
    // Only the remainder is checked, because the number of lines depends on the font. A growth of
    // 50 passes, as 50 + 40 = 90 is five times 18; a growth of 54 would not.
    EXPECT_EQ((unfolded - folded + 40) % 18, 0) << folded << " folded, " << unfolded << " unfolded";
    // Minus and Plus each have a fixed direction, unlike a toggle, so the state is checked after
    // both.
    f.key(Qt::Key_Minus);
    EXPECT_EQ(f.manager.row({0, 2}).event.collapseState, EventViewModel::CollapseState::off);
    f.key(Qt::Key_Plus);
    EXPECT_EQ(f.manager.row({0, 2}).event.collapseState, EventViewModel::CollapseState::on);
}

TEST(HistoryListView, AChosenRowsIconGrowsInAThirdOfASecond)
{
    ListFixture f;
    f.show({row(1, EventType::trip), row(2, EventType::parking)});
    // The first press lands on the total, the second on the trip at {0, 1}.
    f.key(Qt::Key_Down);
    f.key(Qt::Key_Down);
    // The scale is read right after the key press, so the bound leaves room for the little time
    // that has passed since the growth began.
    EXPECT_LT(f.list.iconScale({0, 1}), 1.05) << "it starts from its size at rest";
    // Well over the third of a second that the growth takes, so the final size can be compared
    // exactly.
    QTest::qWait(600);
    EXPECT_DOUBLE_EQ(f.list.iconScale({0, 1}), 1.4);

    // Moving the choice starts two animations at once, one row shrinking from 1.4 while the other
    // grows from 1.
    f.key(Qt::Key_Down);
    EXPECT_GT(f.list.iconScale({0, 1}), 1.35) << "the row losing the choice shrinks from there";
    EXPECT_LT(f.list.iconScale({0, 2}), 1.05);
    QTest::qWait(600);
    EXPECT_DOUBLE_EQ(f.list.iconScale({0, 1}), 1);
    EXPECT_DOUBLE_EQ(f.list.iconScale({0, 2}), 1.4);
}

TEST(HistoryListView, DigitsColonsAndPlusSignsStandOutInTheRowsValues)
{
    const QFont large = systemFont(15, QFont::Medium), small = systemFont(12);
    struct Case {
        QString text;
        std::vector<std::pair<QString, QFont>> runs;
    };
    // Neighbouring characters of the same size form one run. A space or a dot counts as small, so
    // it splits "+" from "5" and "12" from "5", while the space at the end simply joins "KMH". Put
    // together, the runs give back the whole text.
    const Case cases[] = {
        {"10:25PM", {{"10:25", large}, {"PM", small}}},
        {"+ 5KMH ", {{"+", large}, {" ", small}, {"5", large}, {"KMH ", small}}},
        {"12.5km", {{"12", large}, {".", small}, {"5", large}, {"km", small}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(highlightedRuns(c.text), c.runs) << c.text.toStdString();
}

TEST(HistoryListView, TheFocusComesToARowInViewNotToTheEarlierDayRowAboveIt)
{
    ListFixture f;
    std::vector<EventViewModel> rows;
    for (std::uint64_t id = 1; id <= 12; ++id)
        rows.push_back(row(id, EventType::trip));
    // At this height the total and twelve trips do not fit, so the list can be scrolled.
    f.list.resize(440, 240);
    f.show(rows);
    // Another window takes the focus that show gave to the list, so that the list can receive it
    // anew.
    QLineEdit elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    elsewhere.setFocus();
    // With no current row left, the list has to pick one by itself when the focus arrives.
    f.list.selectionModel()->clearCurrentIndex();
    f.list.scrollToTop({0, 0});
    QApplication::processEvents();
    // Row 0 of the model belongs to the earlier day. Scrolling the total to the top has pushed it
    // out of view, which is checked because the test would prove nothing otherwise.
    const auto earlierDay = f.list.model()->index(0, 0);
    ASSERT_FALSE(f.list.viewport()->rect().intersects(f.list.visualRect(earlierDay))) << "scrolled past it";

    f.list.activateWindow();
    f.list.setFocus(Qt::TabFocusReason);
    // The window system may hand over the focus with a delay, so the test waits for it instead of
    // checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.list.hasFocus(); }, 5000));
    EXPECT_EQ(f.list.currentIndex().row(), f.list.flatRow({0, 0})) << "the day's first row, at the top of the view";
}
