/*
 * Checks how the events of one day become the rows of a list, with their kind, texts, icons,
 * times, children and fold state. Events built by the fixtures or decoded from JSON go through
 * HistoryViewModel::eventRow, makeEventViewModels or the constructor, and the resulting
 * EventViewModel is compared field by field or through titlesOf and subtitleText. Unit names and
 * durations are expected from the same Localization that the row settings carry, so the tests fix
 * how a text is put together and not its wording. Times are written as seconds after march5, so an
 * offset reads as a clock time: 3600 shows as 01:00.
 */
#include "History/FollowUpHandlers.hpp"
#include "History/HistoryViewModel.hpp"
#include "HistoryFixtures.hpp"

#include "AppTexts.hpp"
#include "Platform/DateFormatting.hpp"
#include "Platform/Localization.hpp"

#include <gtest/gtest.h>

using namespace fleet;
using namespace fleet::test;

namespace {

// 2025-03-05 00:00 UTC.
constexpr double march5 = 1741132800;

// Sets only what folding, colours and equality are tested on; the other fields keep their
// defaults.
EventViewModel row(EventType type, std::uint64_t id,
                   EventViewModel::CollapseState state = EventViewModel::CollapseState::none,
                   std::vector<EventViewModel> childs = {})
{
    EventViewModel r;
    r.type = type;
    r.id = id;
    r.collapseState = state;
    r.childs = std::move(childs);
    return r;
}

// Absent titles and an empty list both come back as an empty vector, so a test that must tell them
// apart has to look at r.titles itself.
std::vector<std::string> titlesOf(const EventViewModel& r)
{
    std::vector<std::string> texts;
    // value_or returns a copy here, and the range-for keeps that temporary alive until the loop
    // ends.
    for (const auto& entry : r.titles.value_or(std::vector<TitleEntry>{}))
        texts.push_back(entry.title);
    return texts;
}

// Joins the runs with nothing between them; an absent subtitle reads as an empty string.
std::string subtitleText(const EventViewModel& r)
{
    std::string text;
    for (const auto& run : r.subtitle.value_or(std::vector<TitleRun>{}))
        text += run.text;
    return text;
}

// The amount in filled decides the kind of row: 20.5 gives a filling, while 0 gives a theft whose
// text is taken from theft.
HistoryModel::Lls fuel(double filled, const std::string& theft)
{
    Json json = llsJson(march5 + 3600);
    json["filled"] = filled;
    json["format"]["theft"] = theft;
    // The event is copied out before the decoded answer, a temporary, is destroyed at the end of
    // this statement.
    return decodeOrDie({{"id", 0}, {"lls", {json}}}).lls->front();
}

} // namespace

// The rows in English, as a fresh installation shows them.
class HistoryViewModels : public ::testing::Test {
protected:
    HistoryRowSettings settings(MeasureUnitsType units = MeasureUnitsType::si, bool twelveHours = false) const
    {
        HistoryRowSettings s(texts);
        s.context = context(march5 + 3 * 86400);
        // Has to follow the assignment of the context, which replaces the units along with
        // everything else in it.
        s.context.measureUnits = units;
        s.uses12HourClock = twelveHours;
        return s;
    }

    const Localization texts = test::appTexts();
};

TEST_F(HistoryViewModels, KindsAndFoldStatesReadOnlyTheirOwnValues)
{
    EXPECT_EQ(eventType("FUEL_EXPENSE"), EventType::fuelExpense);
    // The match is exact: lower case, mixed case, an empty text and a trailing space all give no
    // kind.
    for (const char* text : {"parking", "Trip", "", "TOTAL "})
        EXPECT_FALSE(eventType(text)) << text;
    // Takes the values 0 to 9 to their text and back, which fails if two kinds share a text or one
    // has none. A kind with a higher value is not reached by this bound.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(eventType(rawValue(static_cast<EventType>(i))), static_cast<EventType>(i));
    EXPECT_EQ(collapseState(1), EventViewModel::CollapseState::on);
    // Numbers outside the enum give an empty optional instead of being cast to a state that does
    // not exist.
    EXPECT_FALSE(collapseState(3));
    EXPECT_FALSE(collapseState(-1));

    // The id alone does not identify a row: with the same id 5, a trip and a parking must still
    // differ.
    EXPECT_NE(row(EventType::trip, 5), row(EventType::parking, 5));
    EXPECT_EQ(row(EventType::fuelExpense, 0), row(EventType::fuelExpense, 0));
    HistoryViewModel earlier, later;
    earlier.id = 1700000000;
    later.id = 1700086400;
    // Days are ordered by id; these two lie 86400 seconds apart.
    EXPECT_LT(earlier, later);
    EXPECT_TRUE(earlier <= earlier && earlier >= earlier);

    EXPECT_EQ(row(EventType::notification, 1).backgroundColor(), "light_orange_1");
    EXPECT_EQ(row(EventType::trip, 1).backgroundColor(), "light_green_1");
    EXPECT_EQ(row(EventType::total, 1).backgroundColor(), "theme");
    EXPECT_EQ(row(EventType::parking, 1).backgroundColor(), "white");
    EXPECT_FALSE(row(EventType::trip, 1).hasSpeedingChild());
    // The trip is folded and its speeding comes second, so the search must go past the first child
    // and must not depend on what is visible.
    EXPECT_TRUE(row(EventType::trip, 1, EventViewModel::CollapseState::off,
                    {row(EventType::fuelExpense, 0), row(EventType::speeding, 2)})
                    .hasSpeedingChild());
}

// Expected order: the total, then each event, followed by its children only if it is on. Trip 10
// is off and hides two children; trip 20 is on and shows both. Speeding 21 is on as well, yet its
// child 99 stays out because unfolding stops after one level. Parking 30 is on without children
// and adds just itself, which makes seven rows.
TEST_F(HistoryViewModels, VisibleRowsUnfoldOneLevel)
{
    using State = EventViewModel::CollapseState;
    HistoryViewModel day;
    EXPECT_TRUE(day.visibleEventViewModels().empty());
    day.totalEventViewModel = row(EventType::total, 1);
    // The total shows even while eventViewModels is still unset.
    EXPECT_EQ(day.visibleEventViewModels().size(), 1u);

    const auto grandChild = row(EventType::speeding, 99);
    day.eventViewModels = std::vector<EventViewModel>{
        row(EventType::trip, 10, State::off, {row(EventType::fuelExpense, 0), row(EventType::speeding, 11)}),
        row(EventType::trip, 20, State::on,
            {row(EventType::fuelExpense, 0), row(EventType::speeding, 21, State::on, {grandChild})}),
        row(EventType::parking, 30, State::on), row(EventType::parking, 40)};
    std::vector<std::pair<EventType, std::uint64_t>> visible;
    for (const auto& r : day.visibleEventViewModels())
        visible.emplace_back(r.type, r.id);
    const std::vector<std::pair<EventType, std::uint64_t>> expected{
        {EventType::total, 1},     {EventType::trip, 10},    {EventType::trip, 20},   {EventType::fuelExpense, 0},
        {EventType::speeding, 21}, {EventType::parking, 30}, {EventType::parking, 40}};
    EXPECT_EQ(visible, expected);
}

TEST_F(HistoryViewModels, ServerTextsGiveTheirFirstWordWhateverTheWhiteSpace)
{
    const auto si = settings();
    const std::string km = texts.text("km");
    // Only the number survives: the server's unit, present or not, is dropped and the localized
    // one is appended. Tabs, line breaks, vertical tabs and form feeds separate words just as
    // spaces do.
    for (const char* distance : {"12.5 km", "12.5", "  12.5\tkm", "\t12.5\r\nkm ", "12.5\v\fkm"}) {
        auto moving = trip(march5 + 3600, march5 + 5400);
        moving.format.distance = distance;
        // Index 1, because the duration comes first in a moving trip; a theft has its amount at
        // index 0.
        EXPECT_EQ(titlesOf(*HistoryViewModel::eventRow(moving, true, si)).at(1), "12.5" + km) << distance;
        EXPECT_EQ(titlesOf(*HistoryViewModel::eventRow(fuel(0, distance), true, si)).at(0), "12.5" + texts.text("lt"))
            << distance;
    }
}

// The second argument of eventRow tells a row of the day, with its time in the left column, from a
// child row. The result is optional, so the dereferences below rely on these kinds having a row.
TEST_F(HistoryViewModels, RowTextsOfEveryKind)
{
    const auto si = settings();
    const std::string km = texts.text("km"), kmh = texts.text("KMH");

    // A moving trip: duration, distance and top speed, the units appended without a space.
    auto moving = trip(march5 + 3600, march5 + 5400);
    moving.format.distance = "12.5 km";
    moving.max_speed = 95;
    auto r = *HistoryViewModel::eventRow(moving, true, si);
    EXPECT_EQ(r.type, EventType::trip);
    EXPECT_EQ(titlesOf(r), (std::vector<std::string>{durationString(1800, texts), "12.5" + km, "95" + kmh}));
    EXPECT_EQ(r.titles->at(1).icon->glyph, IconFontCode::path);
    EXPECT_EQ(r.normalIcon->imageName, "speed_normal");
    EXPECT_EQ(r.leftDetailTitle, "01:00");
    EXPECT_FALSE(r.leftDetailSubtitle);
    // The id is the start time in whole seconds; speedingOfChild later finds a speeding by such an
    // id.
    EXPECT_EQ(r.id, static_cast<std::uint64_t>(march5 + 3600));
    // Only the unit names change with the settings: 12.5 and 95 stay as they are, so the row
    // converts nothing.
    auto imperial = *HistoryViewModel::eventRow(moving, true, settings(MeasureUnitsType::us));
    EXPECT_EQ(titlesOf(imperial)[1], "12.5" + texts.text("MP"));
    EXPECT_EQ(titlesOf(imperial)[2], "95" + texts.text("MPH"));

    // A parking without coordinates; one with its ignition time.
    auto parked = trip(march5 + 6000, march5 + 9600, 0);
    parked.from.x = 0;
    parked.ignition = ignition(1, march5 + 6000, march5 + 7000);
    // Differs on purpose from the 1000 seconds between the ignition's start and end: the second
    // title must come from hours, which is read as seconds.
    parked.ignition->hours = 900;
    r = *HistoryViewModel::eventRow(parked, true, si);
    EXPECT_EQ(r.type, EventType::parking);
    EXPECT_EQ(subtitleText(r), texts.text("NO_DATA"));
    EXPECT_FALSE(r.isSelectable);
    EXPECT_EQ(titlesOf(r), (std::vector<std::string>{durationString(3600, texts), durationString(900, texts)}));
    parked.from.x = 27.5;
    parked.from.address = HistoryModel::Address{std::nullopt, std::string("Main street 1")};
    r = *HistoryViewModel::eventRow(parked, true, si);
    EXPECT_EQ(subtitleText(r), "Main street 1");
    EXPECT_TRUE(r.isSelectable);

    // Fuel: a filling shows the server's text, a drain its amount with the unit.
    auto filled = fuel(20.5, "0 l");
    r = *HistoryViewModel::eventRow(filled, true, si);
    EXPECT_EQ(r.type, EventType::fuelFilling);
    EXPECT_EQ(titlesOf(r), std::vector<std::string>{"20.5 l"});
    EXPECT_EQ(r.sensorId, static_cast<std::uint64_t>(march5 + 3600));
    r = *HistoryViewModel::eventRow(fuel(0, "12.5 l"), true, si);
    EXPECT_EQ(r.type, EventType::fuelTheft);
    EXPECT_EQ(r.normalIcon->imageName, "fuel theft _normal");
    EXPECT_EQ(titlesOf(r), std::vector<std::string>{"12.5" + texts.text("lt")});
    // The gallon setting changes the label alone; the amount remains 12.5.
    EXPECT_EQ(titlesOf(*HistoryViewModel::eventRow(fuel(0, "12.5 l"), true, settings(MeasureUnitsType::siGal))),
              std::vector<std::string>{"12.5" + texts.text("gal")});

    // A speeding: its top speed and the excess on red; the limit drawn on its icon.
    auto speeding = FollowUpHandlers::speeding(trip(march5 + 50700, march5 + 50800), 90);
    // With the limit of 90 passed above, a top speed of 95 gives the excess of 5. The trailing
    // space is part of the expected text.
    speeding.max_speed = 95;
    r = *HistoryViewModel::eventRow(speeding, true, si);
    EXPECT_EQ(titlesOf(r), (std::vector<std::string>{"95" + kmh, "+ 5" + kmh + " "}));
    EXPECT_EQ(r.titles->at(1).bgColor, "light_red_1");
    EXPECT_FALSE(r.titles->at(1).icon);
    EXPECT_EQ(r.normalIcon->imageName, "ic_90_normal");
    EXPECT_EQ(r.normalIcon->overlayText, "90");
    EXPECT_EQ(r.normalIcon->overlayColor, "dark_gray_5");
    EXPECT_EQ(r.selectedIcon->overlayColor, "white");
    // A child has no left column, so its time moves to the front of the titles. The start, 50700
    // seconds, is 14 hours and 5 minutes.
    r = *HistoryViewModel::eventRow(speeding, false, si);
    EXPECT_EQ(titlesOf(r).front(), "14:05 ") << "a child carries its time, ending in one space";
    EXPECT_FALSE(r.leftDetailTitle);
    r = *HistoryViewModel::eventRow(speeding, false, settings(MeasureUnitsType::si, true));
    // In the 12-hour form the text ends with the day period, without the space that follows the
    // 24-hour time.
    EXPECT_EQ(titlesOf(r).front(), "02:05 PM");

    // The clock: a 12-hour day period in its own column.
    r = *HistoryViewModel::eventRow(speeding, true, settings(MeasureUnitsType::si, true));
    EXPECT_EQ(r.leftDetailTitle, "02:05");
    EXPECT_EQ(r.leftDetailSubtitle, "PM");

    // An ignition interval: its duration and its sensor's name.
    auto engine = ignition(1, march5 + 100, march5 + 700);
    engine.name = "Engine";
    r = *HistoryViewModel::eventRow(engine, true, si);
    EXPECT_EQ(r.type, EventType::ignition);
    // Here the duration is end minus start, 700 - 100 = 600 seconds, unlike the ignition inside a
    // parking, which uses hours.
    EXPECT_EQ(titlesOf(r), std::vector<std::string>{durationString(600, texts)});
    EXPECT_EQ(subtitleText(r), "Engine");
    EXPECT_EQ(r.selectedIcon->imageName, "ic_ignition_active");

    // Notifications: a text folds under the row; without one the message type shows.
    auto notification = *HistoryModel::NotificationEvent::fromMessage(
        {{"t", march5 + 60}, {"p", {{"avl_trigger_type", "speed"}}}, {"x", 27.5}, {"y", 53.9}, {"et", "Too fast"}});
    notification.text = "Too fast";
    r = *HistoryViewModel::eventRow(notification, true, si);
    EXPECT_EQ(r.type, EventType::notification);
    EXPECT_EQ(r.collapsableText, "Too fast");
    // While there is text to unfold the subtitle stays empty, and the row starts folded.
    EXPECT_EQ(subtitleText(r), "");
    EXPECT_EQ(r.collapseState, EventViewModel::CollapseState::off);
    EXPECT_EQ(r.iconColor, "orange_1");
    EXPECT_TRUE(r.titles->empty());
    // An empty text counts as none: nothing is left to unfold, and the message type is looked up
    // in the localization for the subtitle.
    notification.text = "";
    notification.messageType = "Alarm";
    r = *HistoryViewModel::eventRow(notification, true, si);
    EXPECT_FALSE(r.collapsableText);
    EXPECT_EQ(subtitleText(r), texts.text("Alarm"));

    // Counters and summaries have no row.
    EXPECT_FALSE(HistoryViewModel::eventRow(
        decodeOrDie({{"id", 0}, {"counters", {counterJson(1, 2)}}}).counters->front(), true, si));
    EXPECT_FALSE(HistoryViewModel::eventRow(TotalEvent{}, true, si));
}

// consumptionRow takes the fuel used and the distance, already in the unit of the settings, and
// returns nothing for small amounts: 0.49 gives no row, 0.5 does.
TEST_F(HistoryViewModels, ConsumptionRows)
{
    EXPECT_FALSE(HistoryViewModel::consumptionRow(0.49, 50, settings()));
    // Metric consumption is fuel per 100 km: 5 / 50 * 100 = 10.0.
    auto metric = *HistoryViewModel::consumptionRow(5, 50000 / 1000.0, settings());
    EXPECT_EQ(titlesOf(metric), (std::vector<std::string>{"5.0" + texts.text("lt"), "10.0"}));
    EXPECT_EQ(metric.titles->at(1).icon->glyph, IconFontCode::ltOnHundreedKM);
    EXPECT_EQ(metric.titles->at(1).icon->pointSize, 30);
    EXPECT_EQ(metric.titles->at(1).iconWidth, 30);
    EXPECT_EQ(metric.type, EventType::fuelExpense);
    // Consumption rows have id 0 rather than a time, so ids are not unique among the children of
    // different trips.
    EXPECT_EQ(metric.id, 0u);
    EXPECT_FALSE(metric.isSelectable);
    EXPECT_EQ(titlesOf(*HistoryViewModel::consumptionRow(0.5, 10, settings(MeasureUnitsType::siGal)))[0],
              "0.5" + texts.text("gal"));
    // US units turn the ratio over into distance per fuel: 105600 / 5280 = 20 miles, and 20 / 2 =
    // 10.0.
    auto us = *HistoryViewModel::consumptionRow(2, 105600 / 5280.0, settings(MeasureUnitsType::us));
    EXPECT_EQ(titlesOf(us), (std::vector<std::string>{"2.0" + texts.text("gal"), "10.0"}));
    EXPECT_EQ(us.titles->at(1).icon->glyph, IconFontCode::mpg);
}

TEST_F(HistoryViewModels, TheDaysRowsTimesAndChildren)
{
    const auto si = settings();
    auto stopped = trip(march5 + 3600, march5 + 7200, 2, 50000);
    stopped.consumption = 3.2;
    stopped.speedings =
        std::vector<HistoryModel::Speeding>{FollowUpHandlers::speeding(trip(march5 + 3700, march5 + 3800), 90),
                                            FollowUpHandlers::speeding(trip(march5 + 4000, march5 + 4100), 90)};
    auto parked = trip(march5 + 7200, march5 + 9000, 0);
    // Given the same speedings and consumption as the trip, so that the missing children can only
    // be due to its kind.
    parked.speedings = stopped.speedings;
    parked.consumption = 3.2;
    const std::vector<EventProtocol> events{
        decodeOrDie({{"id", 0}, {"counters", {counterJson(march5 - 100, march5 + 100)}}}).counters->front(), stopped,
        parked, ignition(1, march5 + 9000, march5 + 9000 + 172800)};
    const auto rows = HistoryViewModel::makeEventViewModels(events, MeasureUnitsType::si, march5, si);
    // Stops the test on a wrong count, since the rows are indexed below. The four events give
    // three rows, so rows[0] belongs to events[1].
    ASSERT_EQ(rows.size(), 3u) << "the counter gives no row";
    EXPECT_EQ(rows[0].leftDetailTitle, "01:00") << "after a counter the trip is a middle event";
    ASSERT_EQ(rows[0].childs.size(), 3u);
    // The consumption comes first, then the speedings in their order, each with its start time as
    // id.
    EXPECT_EQ(rows[0].childs[0].type, EventType::fuelExpense);
    EXPECT_EQ(rows[0].childs[1].id, static_cast<std::uint64_t>(march5 + 3700));
    EXPECT_EQ(rows[0].childs[2].id, static_cast<std::uint64_t>(march5 + 4000));
    EXPECT_EQ(rows[0].collapseState, EventViewModel::CollapseState::off);
    EXPECT_TRUE(rows[1].childs.empty()) << "a parking has no children";
    EXPECT_EQ(rows[1].collapseState, EventViewModel::CollapseState::none);
    EXPECT_FALSE(rows[2].leftDetailTitle) << "a last ignition of two days shows no time";

    // One second less than the two days above, 172799 instead of 172800, and the last ignition
    // shows its time again.
    const std::vector<EventProtocol> shorter{trip(march5 + 10, march5 + 20),
                                             ignition(1, march5 + 30, march5 + 30 + 172799)};
    EXPECT_TRUE(HistoryViewModel::makeEventViewModels(shorter, MeasureUnitsType::si, march5, si)[1].leftDetailTitle);

    const std::vector<EventProtocol> fromYesterday{trip(march5 - 600, march5 + 600), trip(march5 + 900, march5 + 1000)};
    const auto crossing = HistoryViewModel::makeEventViewModels(fromYesterday, MeasureUnitsType::si, march5, si);
    EXPECT_FALSE(crossing[0].leftDetailTitle) << "the first event started the day before";
    // The trip starts within the day, at 00:01, but its end is openEventEnd, and that alone leaves
    // the time out.
    const std::vector<EventProtocol> open{trip(march5 + 60, openEventEnd)};
    EXPECT_FALSE(HistoryViewModel::makeEventViewModels(open, MeasureUnitsType::si, march5, si)[0].leftDetailTitle);
    EXPECT_TRUE(HistoryViewModel::makeEventViewModels({}, MeasureUnitsType::si, march5, si).empty());

    // Every speeding child shown can be found again, a stopped trip's too.
    EXPECT_TRUE(HistoryViewModel::speedingOfChild(events, rows[0].childs[2].id));
    // No speeding starts at this time, so the lookup returns empty.
    EXPECT_FALSE(HistoryViewModel::speedingOfChild(events, 12345));
}

TEST_F(HistoryViewModels, TheDayAndItsTotalRow)
{
    const auto si = settings();
    HistoryTransferModel day;
    day.fromTime = march5;
    day.totalEvent.state = TotalEvent::State::track;
    day.totalEvent.totalTripDuration = 3600;
    day.totalEvent.totalParkingDuration = 82800;
    EXPECT_FALSE(HistoryViewModel(day, MeasureUnitsType::si, si).totalEventViewModel);
    // An empty list differs from an unset one: the day now has its list of rows, though still no
    // total.
    day.events = std::vector<EventProtocol>{};
    const HistoryViewModel empty(day, MeasureUnitsType::si, si);
    EXPECT_FALSE(empty.totalEventViewModel);
    EXPECT_TRUE(empty.eventViewModels && empty.eventViewModels->empty());
    EXPECT_EQ(empty.id, static_cast<std::uint64_t>(march5));

    auto notification =
        *HistoryModel::NotificationEvent::fromMessage({{"t", march5 + 60}, {"p", {{"avl_trigger_type", "speed"}}}});
    day.events = std::vector<EventProtocol>{notification};
    const HistoryViewModel onlyNotifications(day, MeasureUnitsType::si, si);
    EXPECT_FALSE(onlyNotifications.totalEventViewModel);
    EXPECT_EQ(onlyNotifications.eventViewModels->size(), 1u);
    // One event other than a notification is enough to bring the total row; notifications alone
    // got rows but no total.
    day.events->push_back(trip(march5 + 100, march5 + 200, 0));

    // Above ten the decimals go, so 12.34 becomes 12; ten itself and smaller distances keep one
    // decimal.
    const std::pair<double, std::string> distances[] = {{12.34, "12"}, {10, "10.0"}, {7.5, "7.5"}};
    for (const auto& [distance, text] : distances) {
        day.totalEvent.totalTripDistance = distance;
        const auto total = HistoryViewModel(day, MeasureUnitsType::si, si).totalEventViewModel;
        ASSERT_TRUE(total);
        EXPECT_EQ(titlesOf(*total), (std::vector<std::string>{durationString(3600, texts), text + texts.text("km"),
                                                              durationString(82800, texts)}));
        EXPECT_EQ(total->leftDetailTitle, "05");
        EXPECT_EQ(total->leftDetailSubtitle, "Mar");
        EXPECT_EQ(total->type, EventType::total);
        EXPECT_EQ(total->normalIcon->imageName, "speed_total");
        EXPECT_EQ(total->titles->at(1).icon->imageName, "track_total");
    }
    // The distance is still 7.5 from the last pass of the loop; only its unit name changes.
    EXPECT_EQ(
        titlesOf(*HistoryViewModel(day, MeasureUnitsType::us, settings(MeasureUnitsType::us)).totalEventViewModel)[1],
        "7.5" + texts.text("MP"));

    day.totalEvent.state = TotalEvent::State::ignition;
    // In the ignition state each entry gives one title with its name as subtitle. The trip and
    // parking durations set earlier are still there but do not show.
    day.totalEvent.totalIgnitionsDurations = {{600, "Engine"}, {1200, "Pump"}};
    auto total = *HistoryViewModel(day, MeasureUnitsType::si, si).totalEventViewModel;
    EXPECT_EQ(titlesOf(total), (std::vector<std::string>{durationString(600, texts), durationString(1200, texts)}));
    EXPECT_EQ(total.titles->at(1).subtitle, "Pump");
    EXPECT_EQ(total.titles->at(0).icon->imageName, "total_ignition");
    EXPECT_FALSE(total.normalIcon);
    // Without ignitions the total row remains, with its date and an empty list of titles.
    day.totalEvent.totalIgnitionsDurations.clear();
    total = *HistoryViewModel(day, MeasureUnitsType::si, si).totalEventViewModel;
    EXPECT_TRUE(total.titles->empty());
    EXPECT_EQ(total.leftDetailTitle, "05");

    // The server's local day, not the GMT one: 4 March 22:00 UTC is 5 March at GMT+3.
    auto east = settings();
    // The offset is in seconds: 22:00 plus 10800 seconds is 01:00 of the next day, so the day
    // number is 05 and not 04.
    east.context.gmtOffset = 3 * 3600;
    day.fromTime = march5 - 7200;
    EXPECT_EQ(HistoryViewModel(day, MeasureUnitsType::si, east).totalEventViewModel->leftDetailTitle, "05");
}
