/*
 * Checks the small unit card on two levels: the functions that turn a unit, a clock and the user's
 * measure units into texts and colours, and the presenter that decides which parts of the card to
 * redraw. A recording view notes each redrawn part with its value. Snapshots and server-time ticks
 * do their drawing on a manual queue, so a test changes its input, pumps the queue and compares
 * the parts that were touched. Server time, zone and user are fixture members read through the
 * dependencies, which lets a test move them while a card is open.
 */
#include "Base/Signal.hpp"
#include "Platform/AppLanguageFixture.hpp"
#include "Platform/ManualQueue.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/StoreTestSupport.hpp"
#include "Units/UnitDetails/UnitCardValues.hpp"
#include "Units/UnitDetails/UnitDetailsPresenter.hpp"

#include "AppTexts.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace fleet::test {
namespace {

using namespace std::chrono_literals;

constexpr double now = 1'700'000'000; // 2023-11-14 22:13:20 UTC

// Drops the highlighting and keeps the wording. Tests that care about highlighted pieces look at
// the pieces themselves.
std::string joined(const UnitCardText& text)
{
    std::string result;
    for (const auto& piece : text)
        result += piece.text;
    return result;
}

// Records every render call by the part it redraws, with the values it was given.
class RecordingCard final : public UnitDetailsViewInput {
public:
    // Tests clear calls between steps but leave last alone, so last may hold a value from an
    // earlier step. Whether a part was redrawn just now has to be read from calls.
    std::vector<std::string> calls;
    std::map<std::string, std::string> last;

    void record(const std::string& part, std::string value)
    {
        calls.push_back(part);
        last[part] = std::move(value);
    }
    // Repeated calls for one part collapse into one entry. A test that needs to know how often a
    // part was drawn counts in calls.
    std::set<std::string> parts() const { return {calls.begin(), calls.end()}; }

    void setHasInfo(bool hasInfo) override { record("hasInfo", hasInfo ? "yes" : "no"); }
    void setLastMessageAge(const std::string& color, const std::optional<std::string>& text) override
    {
        record("age", color + "|" + text.value_or("-"));
    }
    void setParkingVisible(bool visible) override { record("parking", visible ? "shown" : "hidden"); }
    void setSpeed(const std::optional<std::string>& speed, const std::string& measure) override
    {
        // Without a speed the measure is dropped as well. With a speed and an empty measure the
        // space remains, as in "100 ".
        record("speed", speed ? *speed + " " + measure : "-");
    }
    void setStartInfo(const std::optional<UnitCardText>& start) override
    {
        record("start", start ? joined(*start) : "-");
    }
    void setDuration(const std::optional<UnitCardText>& d) override { record("duration", d ? joined(*d) : "-"); }
    void setDistance(const std::optional<UnitCardText>& d) override { record("distance", d ? joined(*d) : "-"); }
    void setAddress(const std::string& address) override { record("address", address); }
    void setGeofences(const std::vector<UnitCardGeofence>& geofences) override
    {
        std::string text;
        for (const auto& g : geofences)
            text += (text.empty() ? "" : ", ") + g.name;
        // Shares the "address" part with setAddress(), because both fill the same place on the
        // card. The prefix shows which of the two drew last.
        record("address", "zones:" + text);
    }
    // Three results: on, off, and "-" when the card shows no ignition at all.
    void setIgnition(std::optional<bool> on) override { record("ignition", on ? (*on ? "on" : "off") : "-"); }
    void setIcon(const std::string& url) override { record("icon", url); }
    void setRingVisible(bool visible) override { record("ring", visible ? "shown" : "hidden"); }
    void setName(const std::string& name) override { record("name", name); }
};

class FakeContainer final : public UnitDetailsContainer {
public:
    DraggableViewState state = DraggableViewState::midl;
    std::vector<DraggableViewState> moves;
    int iconTaps = 0;
    DraggableViewState currentUnitDetailsViewState() const override { return state; }
    // Takes over the new position, so that the next step starts from it, and requires that a move
    // asked for by the presenter is animated.
    void setUnitDetailsViewState(DraggableViewState s, bool animated) override
    {
        EXPECT_TRUE(animated);
        moves.push_back(s);
        state = s;
    }
    void didTapUnitIcon() override { ++iconTaps; }
};

// The common starting point: a unit on a trip, with a message 30 seconds old. Tests copy it and
// change one thing, so a new default value here shifts the expected texts in many of them.
Unit movingUnit(std::int64_t id = 7)
{
    Unit unit(id);
    unit.name = "Truck 7";
    unit.position = Position{};
    unit.position->time = now - 30;
    unit.position->speed = 100;
    unit.lastAddress = "Main Street 1";
    unit.ignitionState = IgnitionState::on;
    unit.imageInfo = ItemImage{"/avl_library_image/7.png", std::nullopt};
    Trip trip;
    trip.unitId = id;
    trip.state = TripState::trip;
    // The trip began 3720 seconds before now, which gives the "1h 2min" and, counted back from
    // 22:13:20, the start at 21:11 that the full refresh expects.
    trip.timeFrom = static_cast<std::int64_t>(now) - 3600 - 120;
    trip.formatDistance = "12.3 km";
    unit.trip = trip;
    return unit;
}

User userWithUnits(MeasureUnitsType units)
{
    User user(42);
    user.name = "demo";
    user.measureUnits = units;
    return user;
}

// Texts in English from a private user-defaults file.
class UnitCardValues : public AppLanguageTest {
protected:
    const Localization texts = test::appTexts();
};

// Runs the presenter with a hand-pumped queue. The dependency functions read the members when they
// are called, so changing user or serverTime takes effect on a card that is already open.
class UnitCardTest : public AppLanguageTest {
protected:
    const Localization texts = test::appTexts();
    void SetUp() override
    {
        AppLanguageTest::SetUp();
        dependencies.mainQueue = queue;
        dependencies.currentUser = [this] { return user; };
        dependencies.serverTime = [this] { return serverTime; };
        dependencies.gmtOffset = [this] { return gmtOffset; };
        dependencies.iconUrl = [](const ItemImage& image) -> std::optional<std::string> {
            if (!image.uri)
                return std::nullopt;
            return "https://server" + *image.uri;
        };
        // Returns the connection to the caller instead of keeping it here, so the subscription
        // belongs to whoever asked for it.
        dependencies.observeServerTime = [this](std::function<void()> tick) {
            return ticks.connect([tick] { tick(); });
        };
        dependencies.languageCode = [] { return std::string("en"); };
    }

    // Draws the card once and drains the queue, so that a test which then clears the calls starts
    // from an idle card. Opening again replaces the presenter but keeps the same view and
    // container.
    std::shared_ptr<UnitDetailsPresenter> open(const Unit& unit)
    {
        presenter = makeUnitDetailsModule(view, unit, container, dependencies, texts);
        presenter->updateView();
        presenter->observeSettings();
        queue->pump();
        return presenter;
    }
    // Hands the snapshot over and returns the parts it redrew.
    std::set<std::string> snapshot(const Unit& unit)
    {
        // Cleared first so the returned set belongs to this snapshot alone.
        view->calls.clear();
        presenter->update(unit);
        EXPECT_TRUE(view->calls.empty()) << "a snapshot is drawn on a later turn of the main queue";
        queue->pump();
        return view->parts();
    }

    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>();
    std::shared_ptr<RecordingCard> view = std::make_shared<RecordingCard>();
    std::shared_ptr<FakeContainer> container = std::make_shared<FakeContainer>();
    std::optional<User> user = userWithUnits(MeasureUnitsType::si);
    double serverTime = now;
    double gmtOffset = 0;
    Signal<> ticks;
    UnitDetailsDependencies dependencies;
    std::shared_ptr<UnitDetailsPresenter> presenter;
};

TEST_F(UnitCardValues, AgeTextsAndColoursFollowTheThresholds)
{
    struct Case {
        double messageAge;
        const char* text;
        const char* color;
    };
    // Each threshold belongs to the later colour: 299 seconds is still green, 300 is orange. Texts
    // are rounded down to whole units, so 299 seconds reads 4 min and 86399 reads 23 h.
    const Case cases[] = {
        {0, "0 sec", "light_green_1"},
        {59, "59 sec", "light_green_1"},
        {299, "4 min", "light_green_1"},
        {300, "5 min", "light_orange_1"},
        {3599, "59 min", "light_orange_1"},
        {3600, "1 h", "light_red_1"},
        {86399, "23 h", "light_red_1"},
        {86400, "1 d", "light_gray_1"},
        {10 * 86400 + 5, "10 d", "light_gray_1"},
        // A message stamped later than the server time (clocks apart) is shown as just now.
        {-5, "0 sec", "light_green_1"},
        {-65, "0 sec", "light_green_1"},
    };
    for (const Case& c : cases) {
        Unit unit(1);
        // Here the age comes from the last update time, with no position set. The card tests set
        // the position's time instead, and either one alone is enough for an age.
        unit.lastUpdateTime = now - c.messageAge;
        const auto age = unitCard::lastMessageAge(unit, UnitCardClock{now, 0, {}});
        EXPECT_EQ(unitCard::lastMessageAgeText(age, texts).value_or("-"), c.text) << c.messageAge;
        EXPECT_EQ(unitCard::lastMessageAgeColorName(age), c.color) << c.messageAge;
    }
    // A unit that has sent nothing has no age, which leads to no text and an empty colour name
    // rather than a zero.
    Unit silent(2);
    EXPECT_FALSE(unitCard::lastMessageAgeText(unitCard::lastMessageAge(silent, UnitCardClock{now, 0, {}}), texts));
    EXPECT_EQ(unitCard::lastMessageAgeColorName(std::nullopt), "");
}

TEST_F(UnitCardValues, DurationTextsInHoursAndMinutesOrDaysAndHours)
{
    // From one day on the text changes to days and hours and the minutes are dropped: 90061
    // seconds is one day, one hour and 61 seconds, shown as "1d 1h". Negative durations are shown
    // as zero.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0h 0min"},   {3599, "0h 59min"}, {3600, "1h 0min"}, {86399, "23h 59min"},
        {86400, "1d 0h"}, {90061, "1d 1h"},   {-90, "0h 0min"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(joined(unitCard::durationText(seconds, texts)), text) << seconds;
    const UnitCardText pieces = unitCard::durationText(90061, texts);
    // Stops the test before the pieces are indexed, should there be fewer than two.
    ASSERT_GE(pieces.size(), 2u);
    EXPECT_TRUE(pieces[0].highlighted);
    EXPECT_EQ(pieces[0].text, "1");
    EXPECT_FALSE(pieces[1].highlighted);
}

TEST_F(UnitCardValues, TripStartTodayShowsTheTimeOtherDaysTheDateInTheServerZone)
{
    // 22:13:20 UTC; three hours east of GMT the server's wall clock reads 01:13:20 on the
    // next day, so a trip that started at 21:00 UTC is yesterday there.
    Unit unit = movingUnit();
    unit.trip.edit().timeFrom = static_cast<std::int64_t>(now) - 4400; // 21:00:00 UTC
    const UnitCardClock utc{now, 0, {}};
    ASSERT_TRUE(unitCard::isTripStartToday(unit, utc));
    EXPECT_EQ(joined(unitCard::startText(*unitCard::tripStartDate(unit, utc), true, false, "en")), "21:00");
    // The third argument selects the twelve-hour clock; the same start reads 21:00 without it.
    EXPECT_EQ(joined(unitCard::startText(*unitCard::tripStartDate(unit, utc), true, true, "en")), "09:00 PM");

    // Three hours east, the start falls on 00:00 and the present on 01:13:20, just inside the same
    // day. Moving the start one hour back, as below, puts it on the day before.
    const UnitCardClock east{now, 3 * 3600, {}};
    EXPECT_TRUE(unitCard::isTripStartToday(unit, east)) << "00:00 and 01:13 are the same day there";
    unit.trip.edit().timeFrom = static_cast<std::int64_t>(now) - 8000; // 20:00 UTC, 23:00 there
    EXPECT_FALSE(unitCard::isTripStartToday(unit, east));
    const UnitCardText date = unitCard::startText(*unitCard::tripStartDate(unit, east), false, false, "en");
    ASSERT_EQ(date.size(), 2u);
    EXPECT_EQ(date[0].text, "14");
    EXPECT_TRUE(date[0].highlighted);
    EXPECT_EQ(date[1].text, " Nov");
    EXPECT_FALSE(date[1].highlighted);

    // The daylight-saving shift moves the wall clock another hour.
    const UnitCardClock summer{now, 3600, [](double) { return 3600.0; }};
    EXPECT_EQ(joined(unitCard::startText(*unitCard::tripStartDate(unit, summer), true, false, "en")), "22:00");
    // A start of 0 means that the time is unknown, so there is neither a date nor a duration,
    // instead of a date in 1970.
    unit.trip.edit().timeFrom = 0;
    EXPECT_FALSE(unitCard::tripStartDate(unit, utc));
    EXPECT_FALSE(unitCard::tripDuration(unit, utc));
    EXPECT_EQ(unitCard::tripState(unit), TripState::trip) << "a start of 0 still names the state";
}

TEST_F(UnitCardValues, SpeedInTheUsersUnitsAndWhenItShows)
{
    struct Case {
        std::optional<MeasureUnitsType> user;
        std::optional<TripState> trip;
        std::int64_t speed;
        const char* text;
        const char* measure;
    };
    // Speeds arrive in km/h; 100 becomes about 62.1 and shows as 62 mph. A parking hides the speed
    // whatever it is, while a stop shows even 0. Without a trip the converted value must reach 1,
    // so 1 km/h shows for a metric user but not as 0.6 mph.
    const Case cases[] = {
        {MeasureUnitsType::si, TripState::trip, 100, "100", "km/h"},
        {MeasureUnitsType::siGal, TripState::trip, 100, "100", "km/h"},
        {MeasureUnitsType::us, TripState::trip, 100, "62", "mph"},
        {MeasureUnitsType::ip, TripState::stop, 100, "62", "mph"},
        {std::nullopt, TripState::trip, 100, "100", ""},
        {MeasureUnitsType::si, TripState::stop, 0, "0", "km/h"},
        {MeasureUnitsType::si, TripState::parking, 40, "-", "km/h"},
        {MeasureUnitsType::si, std::nullopt, 0, "-", "km/h"},
        {MeasureUnitsType::si, std::nullopt, 1, "1", "km/h"},
        {MeasureUnitsType::us, std::nullopt, 1, "-", "mph"}, // 0.6 mph
    };
    for (const Case& c : cases) {
        Unit unit = movingUnit();
        unit.position->speed = c.speed;
        // No state means no trip at all, so the whole trip is removed instead of just its state.
        if (c.trip)
            unit.trip.edit().state = *c.trip;
        else
            unit.trip.reset();
        const auto text = unitCard::speedText(unit, unitCard::speed(unit, c.user), texts);
        EXPECT_EQ(text.value_or("-"), c.text) << c.speed;
        EXPECT_EQ(unitCard::speedMeasure(c.user, texts), c.measure);
    }
    EXPECT_EQ(unitCard::distanceMeasure(MeasureUnitsType::us, texts), "mi");
    EXPECT_EQ(unitCard::distanceMeasure(MeasureUnitsType::si, texts), "km");
}

TEST_F(UnitCardValues, DistanceIsTheNumberOfTheFormattedDistance)
{
    // Spaces in front are skipped and the text is cut at the unit, because the card adds its own
    // measure word. Empty, blank and missing texts all give an empty distance.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {"12.3 km", "12.3"}, {"  7 mi", "7"}, {"12", "12"}, {"", ""}, {"   ", ""}, {std::nullopt, ""},
    };
    for (const auto& [format, distance] : cases) {
        Unit unit = movingUnit();
        unit.trip.edit().formatDistance = format;
        EXPECT_EQ(unitCard::tripDistance(unit, texts), distance) << format.value_or("(none)");
    }
}

TEST_F(UnitCardTest, AFullRefreshDrawsEveryPartFromTheSnapshot)
{
    open(movingUnit());
    EXPECT_EQ(view->last["hasInfo"], "yes");
    EXPECT_EQ(view->last["age"], "light_green_1|30 sec");
    EXPECT_EQ(view->last["speed"], "100 km/h");
    EXPECT_EQ(view->last["parking"], "hidden");
    EXPECT_EQ(view->last["start"], "21:11");
    EXPECT_EQ(view->last["duration"], "1h 2min");
    // The number and the measure word are separate pieces without a space between them, unlike the
    // speed, where the recording view adds one.
    EXPECT_EQ(view->last["distance"], "12.3km");
    EXPECT_EQ(view->last["address"], "Main Street 1");
    EXPECT_EQ(view->last["ignition"], "on");
    EXPECT_EQ(view->last["icon"], "https://server/avl_library_image/7.png");
    EXPECT_EQ(view->last["ring"], "shown");
    EXPECT_EQ(view->last["name"], "Truck 7");
}

TEST_F(UnitCardTest, AUsUserSeesMilesPerHourAndMiles)
{
    user = userWithUnits(MeasureUnitsType::us);
    open(movingUnit());
    EXPECT_EQ(view->last["speed"], "62 mph");
    // The speed is converted, from 100 to 62. The distance keeps the number of the formatted text
    // and takes just its measure word from the user.
    EXPECT_EQ(view->last["distance"], "12.3mi");
}

TEST_F(UnitCardTest, AParkingBadgeOnlyForAParkingYoungerThanAWeek)
{
    struct Case {
        double messageAge;
        const char* parking;
        const char* distance;
    };
    // A week is 604800 seconds, and the badge needs a smaller age: one second less still shows it,
    // the full week hides it. The distance stays away on both sides of that limit.
    const Case cases[] = {
        {60, "shown", "-"},
        {604799, "shown", "-"},
        {604800, "hidden", "-"},
        {700000, "hidden", "-"},
    };
    for (const Case& c : cases) {
        Unit unit = movingUnit();
        unit.trip.edit().state = TripState::parking;
        unit.position->time = now - c.messageAge;
        open(unit);
        EXPECT_EQ(view->last["parking"], c.parking) << c.messageAge;
        EXPECT_EQ(view->last["distance"], c.distance) << c.messageAge;
        EXPECT_EQ(view->last["speed"], "-") << "a parking shows no speed";
    }
}

TEST_F(UnitCardTest, ACardWithoutDataHidesTheIgnitionAndShowsNoStart)
{
    Unit silent(9);
    silent.name = "Silent";
    // The ignition is set on purpose: without any data the card must hide it even though the unit
    // has a value.
    silent.ignitionState = IgnitionState::on;
    open(silent);
    EXPECT_EQ(view->last["hasInfo"], "no");
    EXPECT_EQ(view->last["ignition"], "-");
    EXPECT_EQ(view->last["start"], "-");
    EXPECT_EQ(view->last["age"], "|-");
    EXPECT_EQ(view->last["icon"], "") << "no image: the placeholder";
}

TEST_F(UnitCardTest, ASnapshotRedrawsOnlyWhatChanged)
{
    const Unit first = movingUnit();
    open(first);
    // These parts are drawn for each snapshot, even an identical one. The age and the duration
    // depend on the clock as well as on the unit, so comparing units would not show that they are
    // out of date.
    const std::set<std::string> always = {"hasInfo", "age", "duration"};
    auto with = [&](std::set<std::string> extra) {
        extra.insert(always.begin(), always.end());
        return extra;
    };

    Unit same = first;
    EXPECT_EQ(snapshot(same), always);

    // Each step below starts from the unit of the step before, because the presenter compares with
    // the last snapshot it received. Starting from the first unit again would mix in the undoing
    // of earlier changes.
    Unit faster = first;
    faster.position->speed = 80;
    faster.position->latitude = 54; // the card shows nothing of the place itself
    EXPECT_EQ(snapshot(faster), with({"speed"}));
    EXPECT_EQ(view->last["speed"], "80 km/h");

    Unit renamed = faster;
    renamed.name = "Truck 7b";
    EXPECT_EQ(snapshot(renamed), with({"name"}));

    Unit parked = renamed;
    // One change of state touches four parts: a parking has a badge but no speed and no distance,
    // and the start is redrawn with them.
    parked.trip.edit().state = TripState::parking;
    EXPECT_EQ(snapshot(parked), with({"speed", "start", "distance", "parking"}));
    EXPECT_EQ(view->last["parking"], "shown");

    Unit moved = parked;
    moved.lastAddress = "Second Street 2";
    EXPECT_EQ(snapshot(moved), with({"address"}));

    Unit ignitionOff = moved;
    ignitionOff.ignitionState = IgnitionState::off;
    EXPECT_EQ(snapshot(ignitionOff), with({"ignition"}));
    Unit ignitionUnknown = ignitionOff;
    ignitionUnknown.ignitionState.reset();
    EXPECT_EQ(snapshot(ignitionUnknown), with({"ignition"}));
    EXPECT_EQ(view->last["ignition"], "-");

    Unit newIcon = ignitionUnknown;
    newIcon.imageInfo.edit().uri = "/avl_library_image/8.png";
    EXPECT_EQ(snapshot(newIcon), with({"icon"}));

    Unit imperial = newIcon;
    // Changes the measure units held by the unit while the user stays metric. The parts that
    // depend on the trip and its measures are redrawn all the same.
    imperial.measureUnits = MeasureUnitsType::us;
    EXPECT_EQ(snapshot(imperial), with({"speed", "start", "distance", "parking"}));

    Unit other = movingUnit(8);
    const auto all = snapshot(other);
    // Twelve is the number of different part names that the recording view can note, so nothing on
    // the card may be left over from the previous unit.
    EXPECT_EQ(all.size(), 12u) << "another unit redraws the whole card";
    EXPECT_EQ(view->last["name"], "Truck 7");
}

TEST_F(UnitCardTest, ServerTimeTicksRedrawTheAgeAndTheDurationOnly)
{
    open(movingUnit());
    view->calls.clear();
    // Adds five minutes to what the card showed: the message is now 330 seconds old, past the
    // orange threshold, and the trip has lasted 4020 seconds, which is 1h 7min.
    serverTime = now + 300;
    ticks.emit();
    EXPECT_TRUE(view->calls.empty()) << "ticks arrive on the poll's thread and hop to the main queue";
    queue->pump();
    EXPECT_EQ(view->parts(), (std::set<std::string>{"age", "duration"}));
    EXPECT_EQ(view->last["age"], "light_orange_1|5 min");
    EXPECT_EQ(view->last["duration"], "1h 7min");
}

TEST_F(UnitCardTest, ACardThatHadNoDataIsDrawnWholeWhenDataArrives)
{
    // Made from the usual unit with its data removed, so the id, name and ignition stay the same.
    // The full redraw below can then be caused by the arriving data alone, not by a change of
    // unit.
    Unit silent = movingUnit();
    silent.position.reset();
    silent.lastAddress.reset();
    silent.trip.reset();
    open(silent);
    ASSERT_EQ(view->last["ignition"], "-");
    const auto parts = snapshot(movingUnit());
    EXPECT_EQ(view->last["ignition"], "on") << "the ignition did not change, yet it was hidden";
    EXPECT_EQ(view->last["speed"], "100 km/h");
    EXPECT_TRUE(parts.count("name"));

    const auto lost = snapshot(silent);
    EXPECT_EQ(view->last["hasInfo"], "no");
    EXPECT_EQ(view->last["ignition"], "-");
    EXPECT_TRUE(lost.count("hasInfo"));
}

TEST_F(UnitCardTest, TheStepButtonsMoveThePanelOneStopAndTheIconAsksForMonitoring)
{
    open(movingUnit());
    struct Case {
        DraggableViewState from;
        bool up;
        DraggableViewState to;
    };
    // One press moves one stop, and a press at either end leaves the panel where it is.
    const Case cases[] = {
        {DraggableViewState::min, true, DraggableViewState::midl},
        {DraggableViewState::midl, true, DraggableViewState::max},
        {DraggableViewState::max, true, DraggableViewState::max},
        {DraggableViewState::max, false, DraggableViewState::midl},
        {DraggableViewState::midl, false, DraggableViewState::min},
        {DraggableViewState::min, false, DraggableViewState::min},
    };
    for (const Case& c : cases) {
        container->state = c.from;
        c.up ? presenter->expendedUpButtonPressed() : presenter->expendedOutButtonPressed();
        EXPECT_EQ(container->state, c.to);
    }
    presenter->unitIconPressed();
    EXPECT_EQ(container->iconTaps, 1);

    // A list row has no container: the buttons and the icon do nothing.
    presenter->container.reset();
    // The fixture's own reference goes too, so no container is left to receive the calls. The test
    // is that the two calls return without one.
    container.reset();
    presenter->expendedUpButtonPressed();
    presenter->unitIconPressed();
}

TEST_F(UnitCardTest, AGoneViewOrPresenterMakesQueuedWorkDoNothing)
{
    open(movingUnit());
    // Leaves work waiting in the queue on purpose: this snapshot is not pumped until the presenter
    // is gone.
    presenter->update(movingUnit(8));
    // Shows that neither the waiting work nor the tick subscription holds the presenter. If one
    // did, a closed card would stay alive and go on drawing.
    std::weak_ptr<UnitDetailsPresenter> weak = presenter;
    presenter.reset();
    EXPECT_TRUE(weak.expired()) << "the module lives exactly as long as whoever holds the presenter";
    view->calls.clear();
    queue->pump();
    // The second way in after the first: a tick that comes once the presenter is gone must not
    // draw either.
    ticks.emit();
    queue->pump();
    EXPECT_TRUE(view->calls.empty());
}

// The display settings come from the real store: turning geofences-as-addresses on shows the
// geofences at once, without a new snapshot, and two snapshots that differ only in the
// geofences' names do not redraw the address.
TEST_F(UnitCardTest, GeofencesTakeThePlaceOfTheAddressWhenTheSettingIsOn)
{
    TemporaryFolder folder;
    auto storage = DataStorage::create(folder.path());
    dependencies.storage = storage;
    Settings settings;
    // The same id as the fixture's user, since the presenter observes the settings of the
    // signed-in user.
    settings.id = 42;
    ASSERT_TRUE(storage->saveSettings(settings));

    Unit unit = movingUnit();
    Geofence depot("Depot", 3, 100);
    depot.color = 0x80FF0000;
    Geofence yard("Yard", 4, 100);
    unit.lastGeofences = std::vector<Geofence>{depot, yard};
    open(unit);
    // Settings come from the store in their own time, so the test waits for the value instead of
    // expecting it after one pump.
    ASSERT_TRUE(queue->pumpUntil([&] { return view->last["address"] == "Main Street 1"; }, 2s));

    view->calls.clear();
    settings.isGeofencesAsAddresses = true;
    ASSERT_TRUE(storage->saveSettings(settings));
    ASSERT_TRUE(queue->pumpUntil([&] { return view->last["address"] == "zones:Depot, Yard"; }, 2s));
    EXPECT_EQ(view->parts(), std::set<std::string>{"address"});

    Unit renamedZones = unit;
    renamedZones.lastGeofences.edit()[0].name = "Depot (old)";
    EXPECT_FALSE(snapshot(renamedZones).count("address"));
    Unit otherZones = unit;
    // Fewer geofences is a real change, unlike a new name, so the address part is drawn again with
    // the one that is left.
    otherZones.lastGeofences.edit().pop_back();
    EXPECT_TRUE(snapshot(otherZones).count("address"));
    EXPECT_EQ(view->last["address"], "zones:Depot");

    // A unit in no geofence keeps showing its address.
    Unit nowhere = otherZones;
    nowhere.lastGeofences.reset();
    EXPECT_TRUE(snapshot(nowhere).count("address"));
    EXPECT_EQ(view->last["address"], "Main Street 1");

    // Observing again replaces the observation: one change, one redraw.
    presenter->observeSettings();
    presenter->observeSettings();
    // Lets the first results of the new observations arrive before the calls are cleared;
    // otherwise they would be counted as redraws of the change below.
    queue->pumpFor(200ms);
    view->calls.clear();
    settings.isGeofencesAsAddresses = false;
    ASSERT_TRUE(storage->saveSettings(settings));
    // Waits a fixed time instead of stopping at the first redraw, so that a second one from an
    // observation left behind would still be caught. The count reads calls, because the set of
    // parts would hide a repeat.
    queue->pumpFor(300ms);
    EXPECT_EQ(std::count(view->calls.begin(), view->calls.end(), "address"), 1);
}

TEST_F(UnitCardTest, WithoutASignedInUserNoSettingsAreObserved)
{
    TemporaryFolder folder;
    auto storage = DataStorage::create(folder.path());
    dependencies.storage = storage;
    // Signed out before open(), because the settings to observe are chosen by the user's id.
    user.reset();
    Unit unit = movingUnit();
    unit.lastGeofences = std::vector<Geofence>{Geofence("Depot", 3, 100)};
    open(unit);
    // Leaves time for settings that should not be observed to show up. The unit is in a geofence,
    // so a card that took the geofence setting from somewhere could draw zones here.
    queue->pumpFor(100ms);
    EXPECT_EQ(view->last["address"], "Main Street 1");
    EXPECT_EQ(view->last["speed"], "100 ") << "no user: km/h without a measure word";
}

} // namespace
} // namespace fleet::test
