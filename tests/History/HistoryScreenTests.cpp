// The history tab's logic: the dates strip, the day list, and the presenter with its
// interactor over the real loader, the real store and the loopback server; the view and the
// map are fakes that record what they are asked.
#include "AppTexts.hpp"
#include "LoadingSupport.hpp"

#include "History/UnitInfoHistoryDatesDisplayManager.hpp"
#include "History/UnitInfoHistoryDisplayManager.hpp"
#include "History/UnitInfoHistoryPresenter.hpp"
#include "Platform/UserDefaults.hpp"

#include <gtest/gtest.h>

using namespace fleet;
using namespace fleet::test;

namespace {

// 2026-03-03 12:00 UTC, a Tuesday.
constexpr double noon = 1772539200;

// Records the last centred path and a reload count instead of drawing. The path stays empty until
// the strip asks for a scroll, so a test can tell "never centred" from "centred on item 0". The
// animation flag is dropped, as no test checks it.
class FakeStrip final : public DatesStripView {
public:
    void reloadData() override { ++reloads; }
    void scrollToCentre(DateIndexPath indexPath, bool) override { centred = indexPath; }
    int reloads = 0;
    std::optional<DateIndexPath> centred;
};

// Keeps single days and intervals in two separate lists, so a test can also show that picking one
// kind did not report the other. The days are UTC instants of local midnights, not the
// local-seconds ids that the chips carry.
class PickedDates final : public UnitInfoHistoryDatesDisplayManagerDelegate {
public:
    void datesDisplayManagerDidSelectDate(double unixDayStart) override { picked.push_back(unixDayStart); }
    void datesDisplayManagerDidSelectInterval(double from, double to) override { intervals.emplace_back(from, to); }
    std::vector<double> picked;
    std::vector<std::pair<double, double>> intervals;
};

// The strip's clocks, held where a test can move them. The lambdas from make() capture this object
// and read serverTime and gmtOffset at each call, so a change made later is seen by a strip
// already built. For the same reason the object must stay in place and outlive the strip: declare
// it first and don't copy it after make().
struct StripClock {
    double serverTime = noon;
    double gmtOffset = 3 * 3600;
    std::shared_ptr<const DstOffsetSource> dst;
    std::vector<AnalyticsPathEvent> logged;
    Localization texts = appTexts();

    DatesStripClock make()
    {
        DatesStripClock clock;
        clock.serverTime = [this] { return serverTime; };
        clock.gmtOffset = [this] { return gmtOffset; };
        // Unlike the two values above, this pointer is copied here, so a test has to set dst
        // before it calls make(); a later assignment would not reach the strip.
        clock.dst = dst;
        // The device's clock stays at noon even when a test moves serverTime, which keeps the two
        // sources of time apart.
        clock.deviceNow = [] { return noon; };
        clock.logEvent = [this](AnalyticsPathEvent event) { logged.push_back(event); };
        return clock;
    }
};

TEST(DatesStrip, HoldsThreeYearsOfDaysAndPagesBeyondThem)
{
    StripClock clock;
    FakeStrip view;
    UnitInfoHistoryDatesDisplayManager strip(&view, DatesDisplayManagerMode::onlyDates, clock.make(), clock.texts);
    PickedDates host;
    strip.delegate = &host;

    // Local midnight written as local seconds: noon plus three hours is 1772550000, which is 54000
    // past a multiple of 86400, so the result is 1772496000. Chip ids use this scale. The instants
    // given to the host are three hours less, 1772485200 for today; mixing the two scales shifts a
    // day by the offset.
    const double localToday = 1772539200 + 3 * 3600 - (1772539200 + 3 * 3600) % 86400;
    ASSERT_EQ(strip.dates().size(), 1095u);
    EXPECT_EQ(strip.dates()[0].id, static_cast<std::uint64_t>(localToday));
    // Ids count local seconds, so neighbours differ by exactly 86400 and run from the newest day
    // to the oldest. The index of a chip is therefore its age in days.
    for (std::size_t i = 1; i < strip.dates().size(); ++i)
        ASSERT_EQ(strip.dates()[i - 1].id - strip.dates()[i].id, 86400u) << i;
    EXPECT_EQ(strip.dates()[0].weekDay, "Tue");
    EXPECT_EQ(strip.dates()[0].day, "3");
    EXPECT_EQ(strip.dates()[0].month, "Mar");
    // The side insets let the first and last chips reach the centre: 160 on each side of 390
    // leaves 70 in the middle.
    EXPECT_EQ(strip.sectionInsets(0, 390), std::make_pair(160.0, 160.0));

    // Today is the newest day there is; older days go on past the last chip.
    EXPECT_EQ(strip.nextBottomDate(), localToday - 3 * 3600);
    double oldest = 0;
    // 1100 steps run past index 1094, the last chip, so the later ones have no entry in dates() to
    // lean on. Each step is a pair: nextTopDate() names the next older day and
    // commitRequestedDate() makes it the new top end. Without the commit the end would not move
    // and the same day would be named again.
    for (int i = 0; i < 1100; ++i) {
        oldest = strip.nextTopDate();
        strip.commitRequestedDate();
    }
    EXPECT_EQ(oldest, localToday - 3 * 3600 - 1100 * 86400.0);
    EXPECT_EQ(strip.topLastSelectedIndexPath().item, 1100);
    // No request is pending here, so the commit has nothing to apply and the top end stays at
    // 1100.
    strip.commitRequestedDate();
    EXPECT_EQ(strip.topLastSelectedIndexPath().item, 1100) << "a second commit changes nothing";

    // Picking a chip reports its day, logs it and makes it the whole range.
    strip.didSelect({5, 0});
    // One entry after 1100 paged days shows that paging does not go through the host's pick
    // callback; the log two lines on holds a single event for the same reason.
    ASSERT_EQ(host.picked.size(), 1u);
    EXPECT_EQ(host.picked[0], localToday - 3 * 3600 - 5 * 86400.0);
    EXPECT_EQ(clock.logged, std::vector<AnalyticsPathEvent>{AnalyticsPathEvent::path_unit_select_date});
    // Both ends collapse onto item 5. The range that had grown to 1100 days is dropped, so paging
    // starts again from the picked day in either direction. A DateIndexPath is written item first,
    // then section.
    EXPECT_EQ(strip.topLastSelectedIndexPath(), (DateIndexPath{5, 0}));
    EXPECT_EQ(strip.bottomLastSelectedIndexPath(), (DateIndexPath{5, 0}));
    EXPECT_EQ(view.centred, (DateIndexPath{5, 0}));
    // A scroll of the list only moves the highlight.
    strip.selectDate(strip.dates()[8].id);
    EXPECT_EQ(strip.displayIndexPath(), (DateIndexPath{8, 0}));
    EXPECT_EQ(strip.topLastSelectedIndexPath(), (DateIndexPath{5, 0}));
    EXPECT_EQ(host.picked.size(), 1u);

    // A reset acts like picking today: the host is told, so it receives a second day, and that day
    // is the start of today rather than the one picked before.
    strip.resetSelection();
    ASSERT_EQ(host.picked.size(), 2u);
    EXPECT_EQ(host.picked[1], localToday - 3 * 3600);
}

// In this mode the strip has three sections: the month chip, the week chip and then the days. The
// paths below are item first, so {0, 1} is the single chip of section 1 and {0, 2} is today, the
// first of 1095 days. A null view is accepted, as nothing here needs drawing.
TEST(DatesStrip, TheMonthAndWeekChipsReportPeriodsOfTheDevice)
{
    StripClock clock;
    clock.texts = appTexts("ru");
    UnitInfoHistoryDatesDisplayManager strip(nullptr, DatesDisplayManagerMode::all, clock.make(), clock.texts);
    PickedDates host;
    strip.delegate = &host;
    EXPECT_EQ(strip.numberOfSections(), 3);
    EXPECT_EQ(strip.numberOfItems(0), 1);
    EXPECT_EQ(strip.numberOfItems(2), 1095);
    EXPECT_EQ(strip.chip({0, 0}).title, "Месяц");
    EXPECT_EQ(strip.chip({0, 1}).title, "Неделя");
    EXPECT_EQ(strip.chip({0, 2}).title, "Сегодня");
    // Today's chip shows its word in place of a date, so code that reads the date of a chip must
    // allow for none.
    EXPECT_FALSE(strip.chip({0, 2}).date);
    strip.didSelect({0, 0});
    strip.didSelect({0, 1});
    strip.didSelect({0, 2});
    // The periods run back from the current moment and are not cut to midnights: the month is noon
    // minus 30 × 86400 to noon, the week noon minus 7 × 86400 to noon. They reach the host through
    // the interval callback, which is why the list of picked days below holds today alone.
    EXPECT_EQ(host.intervals,
              (std::vector<std::pair<double, double>>{{noon - 30 * 86400.0, noon}, {noon - 7 * 86400.0, noon}}));
    ASSERT_EQ(host.picked.size(), 1u);
    EXPECT_EQ(host.picked[0], strip.unixDayStart(0));
}

TEST(DatesStrip, FollowsTheLocalDayAndKeepsTheHighlightedDay)
{
    StripClock clock;
    UnitInfoHistoryDatesDisplayManager strip(nullptr, DatesDisplayManagerMode::onlyDates, clock.make(), clock.texts);
    // Item 3 is three days ago. Its id is saved because the index is about to stop meaning the
    // same day.
    strip.didSelect({3, 0});
    const auto highlighted = strip.dates()[3].id;
    // Moving the clock does nothing by itself; the next call into the strip notices that the local
    // day has changed and rebuilds the days. The saved day is now four days old, so today's id is
    // its id plus 4 × 86400.
    clock.serverTime += 86400;
    strip.nextTopDate();
    EXPECT_EQ(strip.dates()[0].id, highlighted + 4 * 86400);
    // The highlight and both ends of the range move from 3 to 4 so that they still stand for the
    // same day. The top end is 4 and not 5, because the day named by nextTopDate() was not
    // committed.
    EXPECT_EQ(strip.displayIndexPath(), (DateIndexPath{4, 0}));
    EXPECT_EQ(strip.bottomLastSelectedIndexPath(), (DateIndexPath{4, 0}));
    EXPECT_EQ(strip.topLastSelectedIndexPath(), (DateIndexPath{4, 0}));
}

TEST(DatesStrip, EveryPagedDayStartsAtItsOwnLocalMidnight)
{
    // Summer time (one hour) ended ten days ago: the older days are an hour earlier in UTC.
    StripClock clock;
    clock.gmtOffset = 3600;
    // The change falls at noon UTC of the day ten days back, in the middle of a local day. Days
    // after it start at 23:00 UTC of the evening before, days up to and including it at 22:00.
    const double change = noon - 10 * 86400;
    clock.dst = std::make_shared<FixedDst>(0, change);
    UnitInfoHistoryDatesDisplayManager strip(nullptr, DatesDisplayManagerMode::onlyDates, clock.make(), clock.texts);
    // The context that the loader side uses for days gets the same offset and rules, so the loop
    // checks that the strip and the context cut time at the same instants. If they disagreed, a
    // requested range would leave a gap or overlap its neighbour.
    HistoryContext context;
    context.gmtOffset = clock.gmtOffset;
    context.dst = clock.dst;
    // Holds the start of the day requested one step earlier, which must equal the end of the day
    // requested now. In the step with i = 9 the two are 25 hours apart.
    double newer = strip.unixDayStart(0);
    for (int i = 0; i < 20; ++i) {
        const double from = strip.nextTopDate();
        strip.commitRequestedDate();
        // Each day asked for begins at the local midnight the chip stands for and ends where
        // the newer one begins: the day of the change lasts 25 hours.
        ASSERT_EQ(context.localTime(from), static_cast<double>(strip.dates()[i + 1].id)) << i;
        ASSERT_EQ(context.dayOf(from).end, newer) << i;
        newer = from;
    }
    // Fifteen local days that span the change: 1296000 seconds plus the extra hour. Subtracting
    // multiples of 86400 from today's start would miss the older midnights by that hour.
    EXPECT_EQ(strip.unixDayStart(0) - strip.unixDayStart(15), 15 * 86400.0 + 3600);
}

// ---- The day list ----

class FakeTable final : public HistoryTableView {
public:
    void reloadData() override { ++reloads; }
    void reloadSection(int section) override { reloadedSections.push_back(section); }
    void scrollToTop(HistoryIndexPath indexPath) override { scrolled.push_back(indexPath); }
    // The test sets the answer through top. While it is empty, no row counts as visible and a
    // scroll does not move the strip.
    std::optional<HistoryIndexPath> topVisibleRow() const override { return top; }
    void setCellSelected(HistoryIndexPath indexPath, bool selected) override
    {
        // Keeps the whole sequence of look changes, since the order in which rows gain and lose
        // the look is part of what is checked.
        looks.emplace_back(indexPath, selected);
    }
    int reloads = 0;
    std::vector<int> reloadedSections;
    std::vector<HistoryIndexPath> scrolled;
    std::optional<HistoryIndexPath> top;
    std::vector<std::pair<HistoryIndexPath, bool>> looks;
};

class ListHost final : public UnitInfoHistoryDisplayManagerDelegate {
public:
    void loadNextDay() override { ++nextDays; }
    void selectDate(std::uint64_t localDayStart) override { dates.push_back(localDayStart); }
    void didSelect(const HistoryViewModel& history, const EventViewModel& event) override
    {
        selected.emplace_back(history.id, event.id, event.type);
    }
    int nextDays = 0;
    std::vector<std::uint64_t> dates;
    std::vector<std::tuple<std::uint64_t, std::uint64_t, EventType>> selected;
};

// A row with children starts folded, so its children take no place in the row count until it is
// toggled. A row without children keeps the model's default state.
EventViewModel row(std::uint64_t id, EventType type, std::vector<EventViewModel> children = {})
{
    EventViewModel event;
    event.id = id;
    event.type = type;
    event.childs = std::move(children);
    if (!event.childs.empty())
        event.collapseState = EventViewModel::CollapseState::off;
    return event;
}

// The total row borrows the id of its day, so that id alone doesn't tell a day from its total.
// Without a total the first event becomes row 0, and an empty list of events then gives a day with
// no rows at all.
HistoryViewModel day(std::uint64_t id, std::optional<std::vector<EventViewModel>> events, bool withTotal = true)
{
    HistoryViewModel model;
    model.id = id;
    if (withTotal)
        model.totalEventViewModel = row(id, EventType::total);
    model.eventViewModels = std::move(events);
    return model;
}

// The list works on UTC day starts and turns them into local ones with this function, here two
// hours ahead. Expected dates are therefore 7200 more than the ids passed in: 200000 is reported
// as 207200. The list holds pointers to the other two members, so the fixture must not be copied.
struct ListFixture {
    FakeTable table;
    ListHost host;
    UnitInfoHistoryDisplayManager list{[](double t) { return t + 7200; }};
    ListFixture()
    {
        list.tableView = &table;
        list.delegate = &host;
    }
};

TEST(HistoryList, AddsDaysInOrderAndScrollsToTheRowThatJoinsThem)
{
    ListFixture f;
    const auto three =
        std::vector<EventViewModel>{row(10, EventType::trip), row(11, EventType::parking), row(12, EventType::trip)};
    // The ids are 86400 apart: a first day, the day after it, the day before it, then the first
    // day again with one event instead of three, and last a much older day without rows. Days are
    // kept sorted by id whatever the order of arrival.
    f.list.add(day(200000, three));
    f.list.add(day(286400, three));
    f.list.add(day(113600, three));
    f.list.add(day(200000, std::vector<EventViewModel>{row(13, EventType::trip)}));
    f.list.add(day(27200, std::vector<EventViewModel>{}, false));

    ASSERT_EQ(f.list.numberOfSections(), 4) << "a day that arrives again replaces itself";
    EXPECT_EQ(f.list.viewModels()[0].id, 27200u);
    EXPECT_EQ(f.list.numberOfRows(0), 0);
    // Section 2 is day 200000 once 27200 and 113600 stand before it. Its two rows are the total
    // and event 13, so the three earlier events were replaced and not merged.
    EXPECT_EQ(f.list.numberOfRows(2), 2);
    // The first day at its top, a later day at its top, an earlier one at its last row; the
    // replaced day is neither the last nor alone.
    EXPECT_EQ(f.table.scrolled, (std::vector<HistoryIndexPath>{{0, 0}, {1, 0}, {0, 3}, {1, 1}}));
    // The strip follows the newest day, then the oldest; a day without rows moves nothing.
    EXPECT_EQ(f.host.dates, (std::vector<std::uint64_t>{207200, 293600, 120800, 293600}));
    EXPECT_EQ(f.list.lastSectionId, 286400u);
}

TEST(HistoryList, ConnectingLinesAndBlankDaysFollowThePlaceOfEachRow)
{
    ListFixture f;
    // Six days chosen so that each rule for the lines meets its edge: a notification in last
    // place, a day with a total and no events, a parking and a trip in last place, and days
    // without a total that hold two rows, one parking, or one notification.
    f.list.update({day(100, std::vector<EventViewModel>{row(1, EventType::trip), row(2, EventType::notification)}),
                   day(200, std::vector<EventViewModel>{}),
                   day(300, std::vector<EventViewModel>{row(3, EventType::trip), row(4, EventType::parking)}),
                   day(400, std::vector<EventViewModel>{row(5, EventType::parking), row(6, EventType::trip)}, false),
                   day(500, std::vector<EventViewModel>{row(7, EventType::parking)}, false),
                   day(600, std::vector<EventViewModel>{row(8, EventType::notification)}, false)});
    EXPECT_EQ(f.list.lastSectionId, 600u);
    struct Case {
        HistoryIndexPath at;
        bool total, top, bottom, noEvents, separator;
    };
    // The expected rules: the last row of a day loses its lower line, and a first row without a
    // total above it loses its upper one. {4, 0} is both first and last, and there the first rule
    // wins: it keeps the lower line. A notification loses neither, even when it stands alone as in
    // {5, 0}. These paths are section first, then row, the reverse of DateIndexPath.
    const Case cases[] = {
        {{0, 0}, true, true, true, false, true},   {{0, 1}, false, true, true, false, true},
        {{0, 2}, false, true, true, false, true}, // a notification keeps both lines
        {{1, 0}, true, true, true, true, false},  // no events, the next day has some
        {{2, 2}, false, true, false, false, true}, {{3, 0}, false, false, true, false, true},
        {{3, 1}, false, true, false, false, true}, {{4, 0}, false, false, true, false, true},
        {{5, 0}, false, true, true, false, true},
    };
    for (const auto& c : cases) {
        const auto r = f.list.row(c.at);
        EXPECT_EQ(r.isTotal, c.total) << c.at.section << "/" << c.at.row;
        EXPECT_EQ(r.showsTopConnectingLine, c.top) << c.at.section << "/" << c.at.row;
        EXPECT_EQ(r.showsBottomConnectingLine, c.bottom) << c.at.section << "/" << c.at.row;
        EXPECT_EQ(r.showsNoEvents, c.noEvents) << c.at.section << "/" << c.at.row;
        EXPECT_EQ(r.showsBottomSeparator, c.separator) << c.at.section << "/" << c.at.row;
    }
}

TEST(HistoryList, FoldsKeepsTheSelectionAndPagesPastTheEnd)
{
    ListFixture f;
    auto locked = row(3, EventType::parking);
    locked.isSelectable = false;
    f.list.add(day(
        100, std::vector<EventViewModel>{
                 row(1, EventType::trip, {row(21, EventType::speeding), row(22, EventType::fuelExpense)}), locked}));
    // Total, trip and the locked parking; the two children are folded away. Unfolding the trip
    // puts them at rows 2 and 3 and moves the parking from row 2 to row 4, so a path taken before
    // a toggle may name another row after it.
    ASSERT_EQ(f.list.numberOfRows(0), 3);
    f.list.toggleCollapseState({0, 1});
    ASSERT_EQ(f.list.numberOfRows(0), 5);
    EXPECT_EQ(f.list.row({0, 2}).event.id, 21u);
    f.list.toggleCollapseState({0, 2}); // a child's own state changes nothing
    EXPECT_EQ(f.list.numberOfRows(0), 5);
    EXPECT_EQ(f.table.reloadedSections, (std::vector<int>{0}));

    EXPECT_FALSE(f.list.willSelect({0, 4})) << "a row that may not be chosen";
    // The same two steps as a table view makes: willSelect() decides whether the row may be chosen
    // and clears the old look, didSelect() stores the choice and tells the host.
    ASSERT_TRUE(f.list.willSelect({0, 2}));
    f.list.didSelect({0, 2});
    // A child is reported with the id of the day, not that of its parent trip. The type goes along
    // because ids are start times and may coincide.
    EXPECT_EQ(f.host.selected,
              (std::vector<std::tuple<std::uint64_t, std::uint64_t, EventType>>{{100, 21, EventType::speeding}}));
    f.list.didSelect({0, 0});
    EXPECT_EQ(std::get<2>(f.host.selected.back()), EventType::total);
    // Choosing another row takes the look from the last one first; a reload keeps it.
    f.list.willSelect({0, 3});
    EXPECT_EQ(f.table.looks.back(), std::make_pair(HistoryIndexPath{0, 0}, false));
    f.list.didSelect({0, 3});
    // The new day makes the table load its rows afresh. Row 3 of section 0 is still the chosen
    // child, so both the unfolded state and the selection outlive the change.
    f.list.add(day(200, std::vector<EventViewModel>{row(5, EventType::trip)}));
    EXPECT_TRUE(f.list.row({0, 3}).selected);
    EXPECT_FALSE(f.list.row({0, 1}).selected);

    // Pulled up past the end: more than 22.5 % of the table's height asks for the next day.
    f.list.didScroll(100, 1000, 900 + 200); // all of it shows, not pulled
    // The arguments are offset, content height and table height. The pull is offset + table −
    // content: 300 + 900 − 1000 = 200, or 22.2 % of 900. An offset of 305 gives 205, about 22.8 %,
    // and passes the limit of 202.5.
    f.list.didScroll(300, 1000, 900);       // 22.2 %
    EXPECT_EQ(f.host.nextDays, 0);
    f.list.didScroll(305, 1000, 900);
    f.list.didScroll(400, 1000, 900);
    // Each scroll past the limit asks again; the list does not remember that it has asked. Keeping
    // repeated requests from starting several loads is left to the receiver.
    EXPECT_EQ(f.host.nextDays, 2);
    // The day at the top of the list moves the strip to it.
    f.table.top = HistoryIndexPath{1, 0};
    f.list.didScroll(10, 1000, 900);
    EXPECT_EQ(f.host.dates.back(), 200u + 7200);
}

// ---- The presenter and the interactor ----

class FakeView final : public UnitInfoHistoryViewInput {
public:
    // The list gets an identity function, so day ids and strip dates are equal in the presenter
    // tests. The strip has no view of its own: the tests read its state directly.
    FakeView(DatesStripClock clock, const Localization& texts)
        : list([](double t) { return t; }), strip(nullptr, DatesDisplayManagerMode::onlyDates, std::move(clock), texts)
    {
        list.tableView = &table;
    }
    void showLoading() override
    {
        loading = true;
        calls.push_back("showLoading");
    }
    void hideLoading() override
    {
        loading = false;
        calls.push_back("hideLoading");
    }
    void setupView() override { calls.push_back("setupView"); }
    void reloadLastSelectedEventRow() override {}
    void loadInitialDay() override
    {
        // The call is recorded before the hook runs, so anything the load reports at once comes
        // after it in calls.
        calls.push_back("loadInitialDay");
        if (onInitialDay)
            onInitialDay();
    }
    void stopLoading() override
    {
        // Without an argument all three indicators end, and the entry has no number. The overload
        // below ends one indicator and adds its value, so the two are distinct strings in calls.
        loading = top = bottom = false;
        calls.push_back("stopLoading");
    }
    void stopLoading(HistoryLoadIndicator indicator) override
    {
        if (indicator == HistoryLoadIndicator::top)
            top = false;
        else if (indicator == HistoryLoadIndicator::bottom)
            bottom = false;
        else
            loading = false;
        calls.push_back("stopLoading " + std::to_string(static_cast<int>(indicator)));
    }
    void showLoadFailure(HistoryLoadIndicator indicator, const std::string& message) override
    {
        calls.push_back("showLoadFailure " + std::to_string(static_cast<int>(indicator)) + ": " + message);
    }
    // Reports the main indicator alone; the rows at the top and bottom ends are tracked separately
    // and don't count as loading here.
    bool isLoadingShown() const override { return loading; }
    UnitInfoHistoryDisplayManager& historyDisplayManager() override { return list; }
    UnitInfoHistoryDatesDisplayManager& datesDisplayManager() override { return strip; }
    void scrollToSelectedRow() override { calls.push_back("scrollToSelectedRow"); }

    FakeTable table;
    UnitInfoHistoryDisplayManager list;
    UnitInfoHistoryDatesDisplayManager strip;
    std::vector<std::string> calls;
    bool loading = false, top = false, bottom = false;
    std::function<void()> onInitialDay;
};

// Plays the host and its map in one object and turns each call into a line of text, so a test
// compares the complete sequence, including the clear that comes before a drawing.
class FakeMap final : public HistoryMap, public HistoryMapHost {
public:
    HistoryMap* currentMap() override { return this; }
    void clearDrawnObjects() override { drawn.push_back("clear"); }
    void showEventMarker(const HistoryPin& pin) override
    {
        // std::to_string prints a double with six decimals, hence 53.900000 in the expected lines.
        // The last word only separates parking from everything else, so a notification's pin also
        // ends in "fuel".
        drawn.push_back("pin " + pin.imageName + " " + std::to_string(pin.latitude) + "," +
                        std::to_string(pin.longitude) + (pin.kind == HistoryPinKind::parking ? " parking" : " fuel"));
    }
    void drawTrack(const std::string& path) override { drawn.push_back("track " + path); }
    void drawTracks(const std::vector<std::string>& paths) override
    {
        std::string joined;
        for (const auto& path : paths)
            joined += (joined.empty() ? "" : "|") + path;
        drawn.push_back("tracks " + joined);
    }
    void drawTrack(const std::string& path, const std::string& highlighted) override
    {
        drawn.push_back("track " + path + " highlighted " + highlighted);
    }
    void drawHighlightedPath(const std::string& path) override { drawn.push_back("highlighted " + path); }
    void drawIgnitionInterval(const HistoryModel::Ignition& ignition) override
    {
        // The cast drops the fraction, so the line holds whole seconds and can be compared with an
        // id.
        drawn.push_back("ignition " + std::to_string(static_cast<std::int64_t>(ignition.from.t)));
    }
    std::vector<std::string> drawn;
};

class Container final : public UnitInfoContainerModuleInput {
public:
    void showEventMode() override { ++shown; }
    int shown = 0;
};

// Wires the real presenter and interactor to the loader, storage and queue from LoadingTest, with
// fakes at the view, map and container. Replies arrive through mainQueue, so nothing asynchronous
// is seen until a test pumps it. A test sets its replies and calls makeScreen() before it uses the
// presenter.
class HistoryScreenTest : public LoadingTest {
protected:
    void makeScreen(Unit unit)
    {
        DatesStripClock clock;
        // The middle of the day under test, so item 0 of the strip is dayStart's day.
        clock.serverTime = [] { return dayStart + 43200; };
        view = std::make_shared<FakeView>(clock, texts);
        defaults = std::make_shared<UserDefaults>(folder / "defaults.json");
        UnitInfoHistoryInteractorDependencies dependencies;
        dependencies.loader = facade;
        dependencies.actions = factory;
        dependencies.storage = storage;
        dependencies.mainQueue = mainQueue;
        dependencies.user = [this] { return user; };
        dependencies.defaults = defaults.get();
        dependencies.currentHourFormat = [this] { return hourFormat; };
        UnitInfoHistoryPresenterSettings settings;
        // Built anew at each call, so the rows follow the current hourFormat. In a time pattern
        // the letter 'a' stands for the AM/PM mark: "h:mm a" turns the 12-hour clock on, "HH:mm"
        // leaves it off.
        settings.rowSettings = [this] {
            HistoryRowSettings rows(texts);
            rows.context = context(dayStart + 43200);
            rows.uses12HourClock = hourFormat.find('a') != std::string::npos;
            return rows;
        };
        settings.logEvent = [this](AnalyticsPathEvent event) { logged.push_back(event); };
        presenter = std::make_shared<UnitInfoHistoryPresenter>(texts, settings);
        presenter->interactor = UnitInfoHistoryInteractor::make(std::move(unit), dependencies);
        // The interactor reports results through output and the presenter sends requests through
        // interactor, so both directions must be joined before the first load. A result without an
        // output would have nowhere to go.
        presenter->interactor->output = presenter;
        presenter->view = view;
        presenter->mapsModuleInput = map;
        presenter->unitInfoModuleInput = container;
        // Stands in for the view's own reaction to loadInitialDay(): it asks the presenter for
        // today under the main indicator. Tests that don't call viewIsReady() start their loads
        // themselves.
        view->onInitialDay = [this] { presenter->load(false, dayStart, dayEnd, HistoryLoadIndicator::loadingView); };
    }
    void pumpUntil(const std::function<bool()>& condition)
    {
        mainQueue->pumpUntil(condition, std::chrono::seconds(10));
        // Goes on for 30 ms after the condition holds, so an extra callback that arrives late
        // still lands in the records and fails an exact comparison. If the condition is not met
        // within 10 seconds this returns as well, and the checks that follow have to catch it.
        mainQueue->pumpFor(std::chrono::milliseconds(30));
    }
    bool called(const std::string& call) const
    {
        // Matches the whole entry: "stopLoading" is not found in "stopLoading 1". Waiting for the
        // plain form thus waits for the end of a real load, not for a dropped request.
        return std::find(view->calls.begin(), view->calls.end(), call) != view->calls.end();
    }
    void answerDays(const Json& trips)
    {
        platform.on("unit/get_report_settings", [](const Json&) { return Json{{"speedLimit", 0}}; });
        // One method serves several kinds of request, told apart by the selector. The first two
        // kinds get empty answers, and only the remaining one carries the trips.
        platform.on("events/load", [trips](const Json& params) {
            if (params["selector"].contains("expr"))
                return intervalsReply(Json::array(), false);
            if (params["selector"]["detalization"] == 51)
                return dayReply(Json::array());
            // Each day's trips shifted to the day asked for (the reply starts a day early).
            Json shifted = Json::array();
            // For dayStart itself the request begins 86400 earlier, so the shift is 0. For the day
            // two days before, timeFrom is dayStart − 3 × 86400 and the shift is −172800, which
            // puts a trip that began 3600 seconds into the day at the same place in the older one.
            const double offset = params["timeFrom"].get<double>() + 86400 - dayStart;
            for (auto trip : trips) {
                trip["from"]["t"] = trip["from"]["t"].get<double>() + offset;
                trip["to"]["t"] = trip["to"]["t"].get<double>() + offset;
                shifted.push_back(trip);
            }
            return dayReply(shifted);
        });
        platform.onGeocode([](const Json& coords) {
            // One address for each coordinate asked for, so the reply has the length of the
            // request.
            return ScriptedReply::json(Json(std::vector<std::string>(coords.size(), "Main street")));
        });
    }

    const Localization texts = appTexts();
    std::shared_ptr<FakeView> view;
    std::shared_ptr<FakeMap> map = std::make_shared<FakeMap>();
    std::shared_ptr<Container> container = std::make_shared<Container>();
    std::shared_ptr<UnitInfoHistoryPresenter> presenter;
    std::shared_ptr<UserDefaults> defaults;
    std::optional<User> user;
    std::string hourFormat = "HH:mm";
    std::vector<AnalyticsPathEvent> logged;
};

TEST_F(HistoryScreenTest, TheFirstDisplayAsksForMissingSensorsOnceThenLoadsToday)
{
    answerDays(Json::array({dayTrip(dayStart + 3600, dayStart + 7200)}));
    platform.on("core/update_data_flags", [](const Json&) { return Json::array(); });
    for (const bool withSensors : {true, false}) {
        SCOPED_TRACE(withSensors);
        // The server's record of requests goes on from pass to pass, so each pass compares with
        // the count at its own start.
        const auto asked = paramsOf("core/update_data_flags").size();
        Unit unit(unitId);
        // An empty list means the sensors are known and there are none; an absent one means they
        // were never fetched. Only the absent list leads to a request.
        if (withSensors)
            unit.sensors = std::vector<Sensor>{};
        makeScreen(unit);
        presenter->viewIsReady();
        pumpUntil([&] { return called("stopLoading"); });
        const auto flags = paramsOf("core/update_data_flags");
        if (withSensors) {
            EXPECT_EQ(flags.size(), asked);
        } else {
            ASSERT_EQ(flags.size(), asked + 1);
            EXPECT_EQ(flags.back()["spec"][0]["mode"], 1);
            EXPECT_EQ(flags.back()["spec"][0]["flags"], 4096);
        }
        // The exact order matters: the indicator is shown before the initial day is asked for, and
        // the single stopLoading comes last, so it also covers the wait for the sensors.
        EXPECT_EQ(view->calls, (std::vector<std::string>{"setupView", "showLoading", "loadInitialDay", "stopLoading"}));
        ASSERT_EQ(view->list.numberOfSections(), 1);
        EXPECT_EQ(view->list.viewModels()[0].id, static_cast<std::uint64_t>(dayStart));
        EXPECT_FALSE(view->loading);
    }
}

TEST_F(HistoryScreenTest, EveryDroppedRequestEndsOnlyTheIndicatorItStarted)
{
    answerDays(Json::array({dayTrip(dayStart + 3600, dayStart + 7200)}));
    // Keeps the first load open long enough for the later requests to meet it while it runs.
    platform.delayBatches(std::chrono::milliseconds(300));
    makeScreen(Unit(unitId));
    // load() does not raise the indicator itself; whoever starts the load does. That is why no
    // showLoading is expected in calls below.
    view->loading = true;
    presenter->load(false, dayStart, dayEnd, HistoryLoadIndicator::loadingView);
    // The rows at either end, asked for while the day loads: each ends at once, alone.
    view->top = view->bottom = true;
    presenter->load(false, dayStart - 86400, dayEnd - 86400, HistoryLoadIndicator::top);
    presenter->load(false, dayStart + 86400, dayEnd + 86400, HistoryLoadIndicator::bottom);
    pumpUntil([&] { return !view->top && !view->bottom; });
    EXPECT_TRUE(view->loading) << "the running load keeps its own indicator";
    // The value 1 belongs to the top row and 2 to the bottom one. No plain "stopLoading" is there
    // yet, so the wait further down cannot be met by an old entry.
    EXPECT_EQ(view->calls, (std::vector<std::string>{"stopLoading 1", "stopLoading 2"}));

    // A picked date waits for the running load, whose day no longer counts, then loads.
    view->list.clear();
    // The first argument marks a picked date: such a request is kept until the running load ends,
    // where the two paging requests above were dropped.
    presenter->load(true, dayStart - 2 * 86400, dayEnd - 2 * 86400, HistoryLoadIndicator::loadingView);
    pumpUntil([&] { return called("stopLoading"); });
    // One model, and it is the picked day's: the answer for dayStart still came in but was filed
    // neither here nor in the list.
    ASSERT_EQ(presenter->interactor->transferModels().size(), 1u);
    EXPECT_EQ(presenter->interactor->transferModels()[0].fromTime, dayStart - 2 * 86400);
    ASSERT_EQ(view->list.numberOfSections(), 1);
    EXPECT_EQ(view->list.viewModels()[0].id, static_cast<std::uint64_t>(dayStart - 2 * 86400));
    EXPECT_FALSE(view->loading);
}

TEST_F(HistoryScreenTest, ADroppedRequestForAnOlderDayTakesBackItsPlaceOnTheStrip)
{
    answerDays(Json::array({dayTrip(dayStart + 3600, dayStart + 7200)}));
    platform.delayBatches(std::chrono::milliseconds(300));
    makeScreen(Unit(unitId));
    auto& strip = view->strip;
    const double yesterday = strip.unixDayStart(1);
    // Page Up while today loads: the view asks the strip for the older day, as it does.
    view->loading = true;
    presenter->load(false, dayStart, dayEnd, HistoryLoadIndicator::loadingView);
    view->top = true;
    // Leaves yesterday pending on the strip. The load after it is dropped, so the presenter has to
    // withdraw that pending day; otherwise the commit made when today arrives would count
    // yesterday as loaded.
    const double asked = strip.nextTopDate();
    ASSERT_EQ(asked, yesterday);
    presenter->load(false, asked, asked + 86399, HistoryLoadIndicator::top);
    pumpUntil([&] { return called("stopLoading"); });
    ASSERT_EQ(view->list.numberOfSections(), 1);

    // Today's arrival does not count yesterday as loaded: the next Page Up asks for it again.
    EXPECT_EQ(strip.topLastSelectedIndexPath().item, 0);
    EXPECT_EQ(strip.nextTopDate(), yesterday) << "yesterday would be skipped";

    // A request dropped while another one's extension is pending gives that one back.
    strip.nextBottomDate();
    strip.withdrawRequestedDate();
    strip.commitRequestedDate();
    EXPECT_EQ(strip.topLastSelectedIndexPath().item, 1);
}

// A failed load ends every indicator and says why, with its own indicator to ask again by; a
// load that found nothing only ends them. Neither leaves the day it asked for on the strip.
TEST_F(HistoryScreenTest, AFailedOrEmptyLoadEndsEveryIndicator)
{
    makeScreen(Unit(unitId));
    // The message has two lines: the general text, then the text of the server's error code, here
    // the 5 sent by the reply below.
    const std::string failure = "showLoadFailure " + std::to_string(static_cast<int>(HistoryLoadIndicator::top)) +
                                ": " + texts.text("HISTORY_DAY_NOT_LOADED") + "\n" + texts.text("ERROR_CODE_5");
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails);
        // Needed on the second pass: called() would otherwise find the stopLoading of the first
        // and the wait would end before the load does.
        view->calls.clear();
        platform.on("unit/get_report_settings", [](const Json&) { return Json{{"speedLimit", 0}}; });
        // Registered again in each pass with a new answer: first an error, then an object without
        // any data. The second is a success with nothing in it, so the indicators end and no
        // failure is shown.
        platform.on("events/load", [fails](const Json&) { return fails ? Json{{"error", 5}} : Json::object(); });
        view->loading = view->top = true;
        presenter->load(false, dayStart - 86400, dayEnd - 86400, HistoryLoadIndicator::top);
        pumpUntil([&] { return called("stopLoading"); });
        EXPECT_FALSE(view->loading || view->top || view->bottom);
        EXPECT_EQ(view->list.numberOfSections(), 0);
        EXPECT_EQ(std::count(view->calls.begin(), view->calls.end(), failure), fails ? 1 : 0)
            << testing::PrintToString(view->calls);
    }
}

// A day of every kind of event, filed straight into the interactor.
HistoryTransferModel everyKind(double start)
{
    auto model = decodeOrDie({{"id", 0},
                              {"trips",
                               {tripJson(start + 3600, start + 7200, 1), tripJson(start + 7200, start + 9000, 0),
                                tripJson(start + 9000, start + 12600, 2)}},
                              {"lls", {llsJson(start + 8000)}},
                              {"ignition", {ignitionJson(1, start + 3500, start + 7300)}}});
    HistoryTransferModel day;
    day.fromTime = start;
    day.totalEvent.id = static_cast<std::uint64_t>(start);
    day.totalEvent.state = TotalEvent::State::track;
    day.totalEvent.from.t = start;
    day.totalEvent.to.t = start + 86399;
    auto moving = (*model.trips)[0];
    moving.track = "trip-track";
    auto stop = (*model.trips)[2];
    auto speeding =
        decodeOrDie({{"id", 0}, {"speedings", {speedingJson(start + 9500, start + 9800)}}}).speedings->front();
    speeding.track = "speeding-track";
    // The speeding hangs under the third trip, a stop, and is not an event of the day by itself.
    // Finding it means looking through the children of stops as well as those of moving trips.
    stop.speedings = std::vector<HistoryModel::Speeding>{speeding};
    stop.track = "stop-track";
    for (auto& lls : *model.lls) {
        lls.latDiff = 53.9;
        lls.lonDiff = 27.5;
    }
    // Copied after the loop so that it carries the same coordinates. With nothing filled it counts
    // as a theft, and the 100 seconds added give it a start, and so an id, different from the
    // filling's.
    auto theft = (*model.lls)[0];
    theft.filled = 0;
    theft.timeDiff += 100;
    HistoryModel::NotificationEvent notification;
    notification.timeInterval = start + 20000;
    notification.avlTriggerTypeString = "speed";
    // The parking in the second place is put in without a track, which gives the total row a trip
    // to leave out. The notification keeps its default coordinates, so its pin is expected at
    // zero.
    day.events = std::vector<EventProtocol>{moving, (*model.trips)[1],    stop,        (*model.lls)[0],
                                            theft,  (*model.ignition)[0], notification};
    return day;
}

TEST_F(HistoryScreenTest, EachKindOfRowIsDrawnOnTheMapItsOwnWay)
{
    makeScreen(Unit(unitId));
    const auto day = everyKind(dayStart);
    // Filed without a load: a selection looks its event up among the interactor's days, so the day
    // must be there first. The list of the view stays empty and takes no part in this test.
    presenter->interactor->append(day);
    HistoryViewModel history;
    history.id = static_cast<std::uint64_t>(dayStart);
    auto select = [&](std::uint64_t id, EventType type) {
        // Cleared each time, so a result shows this selection alone; a row that matches no event
        // leaves the map untouched and gives an empty list, without even "clear".
        map->drawn.clear();
        EventViewModel event;
        event.id = id;
        event.type = type;
        presenter->didSelect(history, event);
        return map->drawn;
    };
    const auto at = [](double t) { return static_cast<std::uint64_t>(t); };
    using Drawn = std::vector<std::string>;
    EXPECT_EQ(select(at(dayStart + 3600), EventType::trip), (Drawn{"clear", "track trip-track"}));
    EXPECT_EQ(select(at(dayStart + 7200), EventType::parking),
              (Drawn{"clear", "pin pin_parking 53.900000,27.500000 parking"}));
    EXPECT_EQ(select(at(dayStart + 8000), EventType::fuelFilling),
              (Drawn{"clear", "pin pin_fuel_filling 53.900000,27.500000 fuel"}));
    EXPECT_EQ(select(at(dayStart + 8100), EventType::fuelTheft),
              (Drawn{"clear", "pin pin_fuel_theft 53.900000,27.500000 fuel"}));
    EXPECT_EQ(select(at(dayStart + 3500), EventType::ignition),
              (Drawn{"clear", "ignition " + std::to_string(at(dayStart + 3500))}));
    EXPECT_EQ(select(at(dayStart + 20000), EventType::notification),
              (Drawn{"clear", "pin pin_speed_notification 0.000000,0.000000 fuel"}));
    // The speeding under a stop (not only under a trip) is found, and drawn on its trip.
    EXPECT_EQ(select(at(dayStart + 9500), EventType::speeding),
              (Drawn{"clear", "track stop-track highlighted speeding-track"}));
    // The day's total: the trips' tracks by start time, without trips that have none.
    EXPECT_EQ(select(history.id, EventType::total), (Drawn{"clear", "tracks trip-track|stop-track"}));
    EXPECT_EQ(select(12345, EventType::trip), Drawn{}) << "a row of no loaded event";
    // Eight of the nine selections matched an event. The one that did not is neither logged nor
    // passed to the container.
    EXPECT_EQ(logged.size(), 8u);
    EXPECT_EQ(container->shown, 8);
    EXPECT_FALSE(view->loading) << "nothing was asked for";

    // An ignition-state total only writes a line; the card still shows the event mode.
    auto quiet = day;
    quiet.totalEvent.state = TotalEvent::State::ignition;
    // The same day filed again takes the place of the first copy, so the total now has the
    // ignition state and the map is left as it was.
    presenter->interactor->append(quiet);
    EXPECT_EQ(select(history.id, EventType::total), Drawn{});
    EXPECT_EQ(container->shown, 9);
    // Repeats the last selection. Had the presenter kept the last selection that drew something,
    // tracks would appear here.
    presenter->showLastSelectedEvent();
    EXPECT_EQ(map->drawn, Drawn{}) << "the last selection was that total";
}

// The list's choices reach the presenter, as the history screen passes them on.
class ListToPresenter final : public UnitInfoHistoryDisplayManagerDelegate {
public:
    explicit ListToPresenter(UnitInfoHistoryPresenter& presenter) : presenter_(presenter) {}
    void loadNextDay() override {}
    void selectDate(std::uint64_t) override {}
    void didSelect(const HistoryViewModel& history, const EventViewModel& event) override
    {
        presenter_.didSelect(history, event);
    }

private:
    UnitInfoHistoryPresenter& presenter_;
};

TEST_F(HistoryScreenTest, AChosenRowIsFoundByItsKindWhereverItStands)
{
    makeScreen(Unit(unitId));
    ListToPresenter forward(*presenter);
    view->list.delegate = &forward;
    auto choose = [&](HistoryIndexPath at) {
        // ASSERT_TRUE returns from the function it stands in, so a refused row ends this lambda
        // and not the test. The lambda must return nothing for the macro to compile.
        map->drawn.clear();
        ASSERT_TRUE(view->list.willSelect(at));
        view->list.didSelect(at);
    };
    auto show = [&](const HistoryTransferModel& day) {
        view->list.clear();
        presenter->interactor->setUnit(Unit(unitId));
        // The day goes to both sides: the interactor, which finds the event behind a chosen row,
        // and the list, which holds the rows to choose from. With only one of them there would be
        // no row, or a row without an event.
        presenter->interactor->append(day);
        presenter->show(day);
    };

    // A day of notifications alone has no total row: its first row is a notification.
    HistoryTransferModel notifications;
    notifications.fromTime = dayStart;
    notifications.totalEvent.state = TotalEvent::State::ignition;
    HistoryModel::NotificationEvent speed;
    speed.timeInterval = dayStart + 20000;
    speed.avlTriggerTypeString = "speed";
    speed.latitude = 53.9;
    speed.longitude = 27.5;
    notifications.events = std::vector<EventProtocol>{speed};
    show(notifications);
    ASSERT_EQ(view->list.numberOfRows(0), 1);
    choose({0, 0});
    EXPECT_EQ(map->drawn, (std::vector<std::string>{"clear", "pin pin_speed_notification 53.900000,27.500000 fuel"}));
    // Checks the stored event as well as the drawing, since a later showLastSelectedEvent()
    // depends on it.
    ASSERT_TRUE(presenter->lastSelectedEvent());
    EXPECT_TRUE(presenter->lastSelectedEvent()->second.as<HistoryModel::NotificationEvent>());

    // A speeding from the first second of its trip: its row, unfolded under the trip's, is
    // the speeding's.
    auto model = decodeOrDie({{"id", 0},
                              {"trips", {tripJson(dayStart + 3600, dayStart + 7200, 1)}},
                              {"speedings", {speedingJson(dayStart + 3600, dayStart + 3900)}}});
    auto trip = model.trips->front();
    trip.track = "trip-track";
    auto speeding = model.speedings->front();
    speeding.track = "speeding-track";
    trip.speedings = std::vector<HistoryModel::Speeding>{speeding};
    HistoryTransferModel driven;
    driven.fromTime = dayStart;
    driven.totalEvent.state = TotalEvent::State::track;
    driven.events = std::vector<EventProtocol>{trip};
    show(driven);
    view->list.toggleCollapseState({0, 1});
    ASSERT_EQ(view->list.row({0, 2}).event.type, EventType::speeding);
    choose({0, 2});
    EXPECT_EQ(map->drawn, (std::vector<std::string>{"clear", "track trip-track highlighted speeding-track"}));
    choose({0, 1});
    EXPECT_EQ(map->drawn, (std::vector<std::string>{"clear", "track trip-track"})) << "and the trip's is the trip's";
    // The way back from the stored pair to a path must use the type too: the trip is row 1 and the
    // speeding row 2, under one id.
    EXPECT_EQ(view->list.indexPath(view->list.lastSelectedEvent->first, view->list.lastSelectedEvent->second),
              (HistoryIndexPath{0, 1}));
}

TEST_F(HistoryScreenTest, ASpeedingWithoutItsTracksAsksForBothInOneBatch)
{
    // Each reply names the start of its own range, so the drawing shows which answer was used for
    // the trip and which for the speeding.
    platform.on("messages/get_packed_messages", [](const Json& params) {
        return Json{{"messages", "packed-" + std::to_string(params["timeFrom"].get<std::int64_t>())}};
    });
    makeScreen(Unit(unitId));
    auto day = everyKind(dayStart);
    // as() gives a pointer into the day's own event, so the reset changes the day itself and has
    // to come before append() files it.
    auto* stop = (*day.events)[2].as<HistoryModel::Trip>();
    stop->track.reset();
    presenter->interactor->append(day);
    HistoryViewModel history;
    history.id = static_cast<std::uint64_t>(dayStart);
    EventViewModel speeding;
    speeding.id = static_cast<std::uint64_t>(dayStart + 9500);
    speeding.type = EventType::speeding;
    presenter->didSelect(history, speeding);
    EXPECT_TRUE(view->loading);
    // Two entries: the clear and the one drawing. The map is drawn when both tracks are there, not
    // once for each.
    pumpUntil([&] { return map->drawn.size() == 2; });

    ASSERT_EQ(batches(), (std::vector<std::vector<std::string>>{
                             {"messages/get_packed_messages", "messages/get_packed_messages"}}));
    const auto asked = paramsOf("messages/get_packed_messages");
    // The first range is the whole stop, 9000 to 12600, and the second the speeding inside it,
    // 9500 to 9800. The order of the requests decides which reply becomes the track and which the
    // highlight.
    EXPECT_EQ(asked[0], (Json{{"itemId", unitId}, {"timeFrom", dayStart + 9000}, {"timeTo", dayStart + 12600}}));
    EXPECT_EQ(asked[1], (Json{{"itemId", unitId}, {"timeFrom", dayStart + 9500}, {"timeTo", dayStart + 9800}}));
    const std::string trip = "packed-" + std::to_string(static_cast<std::int64_t>(dayStart + 9000));
    const std::string part = "packed-" + std::to_string(static_cast<std::int64_t>(dayStart + 9500));
    // The speeding still had "speeding-track", yet the fetched one is drawn: a missing trip track
    // is enough to ask for both again.
    EXPECT_EQ(map->drawn, (std::vector<std::string>{"clear", "track " + trip + " highlighted " + part}));
    EXPECT_FALSE(view->loading);
}

TEST_F(HistoryScreenTest, AChangedClockStyleRebuildsTheDaysOnce)
{
    makeScreen(Unit(unitId));
    presenter->show(everyKind(dayStart));
    presenter->interactor->append(everyKind(dayStart));
    // Joins the two detail texts of the first row under the total, where the time is shown, so
    // that a change in either part is noticed.
    auto time = [this] {
        const auto event = view->list.row({0, 1}).event;
        return event.leftDetailTitle.value_or("") + event.leftDetailSubtitle.value_or("");
    };
    const auto before = time();
    const int reloads = view->table.reloads;
    presenter->applicationDidBecomeActive();
    // The format is the one the rows were built with, so coming back to the foreground must not
    // reload the table and disturb its position.
    EXPECT_EQ(view->table.reloads, reloads) << "nothing changed";
    hourFormat = "h:mm a";
    presenter->applicationDidBecomeActive();
    presenter->applicationDidBecomeActive();
    // Two activations, one reload: the first stores the new format, and the second finds it equal.
    // The days are rebuilt from the models held by the interactor, without a request to the
    // server.
    EXPECT_EQ(view->table.reloads, reloads + 1);
    EXPECT_NE(time(), before);
    EXPECT_EQ(defaults->string("HOUR_TIME_FORMAT"), "h:mm a");
}

TEST(HistoryInteractor, GeofencesReplaceAddressesOnlyForANonZeroNumber)
{
    // The property is text and must read as a number other than zero. A negative one counts, while
    // a word such as "yes" does not. The last entry leaves the property out, which gives the same
    // answer as having no user at all.
    const std::pair<std::optional<std::string>, bool> cases[] = {{"1", true},    {"-2", true}, {"0", false},
                                                                 {"yes", false}, {"", false},  {std::nullopt, false}};
    for (const auto& [value, expected] : cases) {
        User user(1);
        if (value)
            user.customProps["m_gia"] = *value;
        EXPECT_EQ(UnitInfoHistoryInteractor::geofencesAsAddresses(user), expected) << value.value_or("(none)");
    }
    EXPECT_FALSE(UnitInfoHistoryInteractor::geofencesAsAddresses(std::nullopt));
}

} // namespace
