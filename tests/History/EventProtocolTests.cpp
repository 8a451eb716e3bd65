/*
 * Builds trips, ignitions, fuel events, totals and notifications in memory and checks how they
 * behave once wrapped in EventProtocol, which gives them one interface for id, times and pin.
 * Fixtures decode the records from JSON, then tests change single members so that a value read
 * back can be traced to its source. Other tests cover copying, comparison, building a notification
 * from a raw message, choosing its image name, and the day-level HistoryTransferModel, whose order
 * and equality follow the day rather than the contents.
 */
#include "Base/RawValue.hpp"
#include "History/EventProtocol.hpp"
#include "History/HistoryTransferModel.hpp"
#include "HistoryFixtures.hpp"
#include "Models/UnitNotification.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>

using namespace fleet;
using namespace fleet::test;
using Notification = HistoryModel::NotificationEvent;

TEST(HistoryEvents, EachKindAnswersTheInterface)
{
    // The id is the start time cut to a whole number, 1000.9 giving 1000, while fromTime keeps the
    // fraction. The pin comes from the fixture's default point, where y is the latitude and x the
    // longitude.
    const EventProtocol t = trip(1000.9, 4600);
    EXPECT_EQ(t.eventId(), 1000u);
    EXPECT_EQ(t.fromTime(), 1000.9);
    EXPECT_EQ(t.toTime(), 4600);
    EXPECT_EQ(t.pointLatitude(), 53.9);
    EXPECT_EQ(t.pointLongitude(), 27.5);

    // Moving `from` to time 100 and point 1, 2 while timeDiff stays 500 shows that a fuel event
    // takes its id and both times from timeDiff, and its pin from neither coordinate of `from`.
    auto fuel = decodeOrDie({{"id", 0}, {"lls", {llsJson(500)}}}).lls->front();
    fuel.from = {100, 1, 2, std::nullopt};
    const EventProtocol lls = fuel;
    EXPECT_EQ(lls.eventId(), 500u);
    EXPECT_EQ(lls.fromTime(), 500);
    EXPECT_EQ(lls.toTime(), 500);
    EXPECT_EQ(lls.pointLatitude(), 0) << "the pin is at latDiff/lonDiff, 0 when absent";
    EXPECT_EQ(lls.pointLongitude(), 0);
    fuel.latDiff = 6;
    fuel.lonDiff = 5;
    EXPECT_EQ(EventProtocol(fuel).pointLatitude(), 6);
    EXPECT_EQ(EventProtocol(fuel).pointLongitude(), 5);

    // A total carries its own id: 77 is far from its start time 10, so an id derived from the time
    // would fail here.
    TotalEvent total;
    total.id = 77;
    total.from = {10, 0, 0, std::nullopt};
    total.to = {20, 0, 0, std::nullopt};
    EXPECT_EQ(EventProtocol(total).eventId(), 77u);
    EXPECT_EQ(EventProtocol(total).toTime(), 20);
}

// The day's first hand-over is a copy of the list the look-ups go on writing to: each copy
// of an event owns its value, whichever way it is kept.
TEST(HistoryEvents, ACopyOwnsItsEvent)
{
    // A trip and a total stand side by side so that both ways of keeping an event go through the
    // same copy, assignment and move.
    std::vector<EventProtocol> day = {trip(1000, 4600), TotalEvent{}};
    auto handedOver = day;
    for (auto& event : day)
        event.setFrom({5, 6, 7, HistoryModel::Address{std::nullopt, std::string("Main street")}});
    // as<>() gives a pointer to the stored event itself, so this write changes day[0] in place and
    // must not reach the copy taken before the loop.
    day[0].as<HistoryModel::Trip>()->format.distance = "9 km";
    EXPECT_EQ(handedOver[0].fromTime(), 1000);
    EXPECT_FALSE(handedOver[0].from().address);
    EXPECT_EQ(handedOver[1].fromTime(), 0);
    EXPECT_NE(handedOver[0].as<HistoryModel::Trip>()->format.distance, "9 km");

    // The assignment overwrites elements that already hold events, unlike the first copy. The move
    // comes after it, so handedOver must still have its own trip when day's has gone to moved.
    handedOver = day;
    auto moved = std::move(day);
    ASSERT_TRUE(handedOver[0].as<HistoryModel::Trip>() && moved[0].as<HistoryModel::Trip>());
    EXPECT_NE(handedOver[0].as<HistoryModel::Trip>(), moved[0].as<HistoryModel::Trip>());
    EXPECT_EQ(handedOver[0].from().address->address, "Main street");
    EXPECT_EQ(moved[0].as<HistoryModel::Trip>()->format.distance, "9 km");
    // Asking for the wrong kind gives null, which is how callers tell the kinds apart.
    EXPECT_FALSE(moved[1].as<HistoryModel::Trip>());
}

TEST(HistoryEvents, ANotificationHasOneComputedPoint)
{
    // With just timeInterval set, the point is computed as time 300 with absent coordinates read
    // as 0.
    Notification n;
    n.timeInterval = 300;
    EventProtocol event = n;
    EXPECT_EQ(event.from().t, 300);
    EXPECT_EQ(event.to().x, 0);
    EXPECT_FALSE(event.from().address);

    // Both ends map onto the same three members: t to timeInterval, x to longitude, y to latitude.
    // Setting the end therefore moves the start as well, and from() then reads 100 and 6.
    event.setTo({100, 5, 6, HistoryModel::Address{std::nullopt, "somewhere"}});
    const auto* stored = event.as<Notification>();
    EXPECT_EQ(stored->timeInterval, 100);
    EXPECT_EQ(stored->longitude, 5);
    EXPECT_EQ(stored->latitude, 6);
    EXPECT_EQ(event.from().t, 100);
    EXPECT_EQ(event.from().y, 6);
    EXPECT_FALSE(event.from().address) << "the address is dropped";
}

TEST(HistoryEvents, TimeBoundsAndIdsOfOddTimes)
{
    // A start of 0 means no start, and openEventEnd marks an event that is still running. The
    // marker is the largest finite double, so infinity is a different value and counts as a real
    // end.
    EXPECT_FALSE(EventProtocol(trip(0, 100)).hasTimeBounds());
    EXPECT_FALSE(EventProtocol(trip(10, openEventEnd)).hasTimeBounds());
    EXPECT_EQ(openEventEnd, 1.7976931348623157e308);
    EXPECT_TRUE(EventProtocol(trip(10, INFINITY)).hasTimeBounds());
    EXPECT_TRUE(EventProtocol(trip(10, 20)).hasTimeBounds());

    // Converting a negative, NaN or too large double to an unsigned integer is undefined in C++,
    // so the id is clamped first: to 0 for -5 and NaN, to UINT64_MAX for infinity and 1e30.
    EXPECT_EQ(eventIdOfTime(-5), 0u);
    EXPECT_EQ(eventIdOfTime(NAN), 0u);
    EXPECT_EQ(eventIdOfTime(INFINITY), UINT64_MAX);
    EXPECT_EQ(eventIdOfTime(1e30), UINT64_MAX);
}

TEST(HistoryEvents, EqualityHashAndTheIgnitionOrder)
{
    // The two trips share times and state and differ in distance alone, 100 against 999.
    auto a = trip(10, 20, 1, 100);
    auto b = trip(10, 20, 1, 999);
    EXPECT_TRUE(a == b) << "distances take no part";
    EXPECT_FALSE(a == trip(10, 21));
    // Unordered containers need equal values to have equal hashes, so a member left out of == must
    // stay out of the hash too.
    EXPECT_EQ(std::hash<HistoryModel::Trip>{}(a), std::hash<HistoryModel::Trip>{}(b));

    EXPECT_FALSE(ignition(1, 10, 20) == ignition(2, 10, 20)) << "different sensors";
    EXPECT_TRUE(ignition(1, 10, 20) == ignition(1, 10, 20));

    // x runs 10 to 50 and encloses y, 20 to 30. It starts first, so x < y, and it ends last, so x
    // > y holds as well. Code must not treat > as the mirror of <.
    const auto x = ignition(1, 10, 50);
    const auto y = ignition(1, 20, 30);
    EXPECT_TRUE(x < y);
    EXPECT_TRUE(x > y) << "> compares the ends";
    EXPECT_FALSE(y < x);

    // Whole models compare by id: m2 has a trip list and m1 has none, yet they are equal until the
    // id changes to 6.
    HistoryModel m1;
    m1.id = 5;
    HistoryModel m2;
    m2.id = 5;
    m2.trips.emplace();
    EXPECT_TRUE(m1 == m2);
    m2.id = 6;
    EXPECT_TRUE(m1 < m2);
}

TEST(HistoryEvents, NotificationFromARawMessage)
{
    struct Case {
        const char* name;
        Json message;
        bool made;
    };
    // A message becomes a notification when t is a number and p is an object with a text trigger;
    // each failing row breaks one of these conditions.
    const Case cases[] = {
        {"minimal", {{"t", 500}, {"p", {{"avl_trigger_type", "speed"}}}}, true},
        {"time as text", {{"t", "500"}, {"p", {{"avl_trigger_type", "speed"}}}}, false},
        {"no trigger", {{"t", 500}, {"p", Json::object()}}, false},
        {"p not an object", {{"t", 500}, {"p", "speed"}}, false},
        {"no p", {{"t", 500}}, false},
        {"trigger a number", {{"t", 500}, {"p", {{"avl_trigger_type", 1}}}}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Notification::fromMessage(c.message).has_value(), c.made) << c.name;

    const auto minimal = *Notification::fromMessage(cases[0].message);
    EXPECT_EQ(minimal.timeInterval, 500);
    EXPECT_EQ(minimal.avlTriggerTypeString, "speed");
    EXPECT_FALSE(minimal.text || minimal.registrationTime || minimal.mask || minimal.messageType || minimal.longitude ||
                 minimal.latitude);

    // Here rt and y have unusable values among good ones. The notification is still made, in
    // contrast to a bad t or trigger, which rejects the whole message.
    const auto full = *Notification::fromMessage({{"t", 500.5},
                                                  {"p", {{"avl_trigger_type", "geozone"}}},
                                                  {"et", "Entered"},
                                                  {"rt", 1.5},
                                                  {"mask", 4},
                                                  {"tp", "evt"},
                                                  {"x", 27.5},
                                                  {"y", "53.9"}});
    EXPECT_EQ(full.text, "Entered");
    EXPECT_FALSE(full.registrationTime) << "1.5 is no integer";
    EXPECT_EQ(full.mask, 4);
    EXPECT_EQ(full.messageType, "evt");
    EXPECT_EQ(full.longitude, 27.5);
    EXPECT_FALSE(full.latitude) << "a wrongly typed optional key only leaves its member absent";
}

TEST(HistoryEvents, TheSixtySixImageNamesAndTheirFallbacks)
{
    // Returns the three forms in a fixed order: normal, active, pin. Without a hasImage callback
    // the name is given without asking whether the image exists.
    const auto names = [](const std::string& trigger, std::function<bool(std::string_view)> hasImage = nullptr) {
        Notification n;
        n.avlTriggerTypeString = trigger;
        return std::vector<std::string>{n.iconName(Notification::ImageForm::normal, hasImage),
                                        n.iconName(Notification::ImageForm::active, hasImage),
                                        n.iconName(Notification::ImageForm::pin, hasImage)};
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(names("speed"),
              (Names{"speed_normal_notification", "speed_active_notification", "pin_speed_notification"}));
    // The stem may differ from the trigger: idling uses the downtime images.
    EXPECT_EQ(names("idling"),
              (Names{"downtime_normal_notification", "downtime_active_notification", "pin_downtime_notification"}));
    // Triggers are matched with their case, so "SPEED" falls back like an unknown or empty one.
    const Names defaults{"default_normal_notification", "default_active_notification", "pin_default_notification"};
    for (const char* trigger : {"speeding_gis", "unknown", "", "SPEED", "nonsense"})
        EXPECT_EQ(names(trigger), defaults) << trigger;
    // rfind at position 0 is a prefix test, so this callback claims that the default images alone
    // exist.
    EXPECT_EQ(names("geozone", [](std::string_view name) { return name.rfind("default", 0) == 0; }), defaults)
        << "a missing image falls back to the default of its form";

    // The set drops repeated names, so the count proves distinct images: 22 stems times 3 forms is
    // 66.
    std::unordered_set<std::string> all;
    for (const auto type : allCases<UnitNotification::ControlType>())
        for (const auto& name : names(std::string(rawValue(type))))
            all.insert(name);
    EXPECT_EQ(all.size(), 66u) << "22 stems, three forms each";
}

TEST(DayTransferModel, EqualAndOrderedByTheDayAlone)
{
    // a and b share day 86400 but differ in total and event list, which must not affect their
    // equality; c has a's total on day 0 and differs.
    TotalEvent total;
    total.id = 1;
    HistoryTransferModel a{86400, total, std::nullopt};
    TotalEvent other;
    other.totalTripDistance = 5;
    HistoryTransferModel b{86400, other, std::vector<EventProtocol>{trip(1, 2)}};
    HistoryTransferModel c{0, total, std::nullopt};
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_TRUE(c < a);
    EXPECT_TRUE(a > c && a >= b && a <= b);

    std::vector<HistoryTransferModel> days{a, c};
    std::sort(days.begin(), days.end());
    EXPECT_EQ(days.front().fromTime, 0);

    // An absent event list and an empty one both leave the total alone in the result.
    EXPECT_EQ(a.allEvents().size(), 1u);
    EXPECT_EQ(HistoryTransferModel({0, total, std::vector<EventProtocol>{}}).allEvents().size(), 1u);
    // The total starts at 1000 and the trip at 1, so sorting everything by start time would put
    // the trip first and break this.
    TotalEvent late;
    late.from.t = 1000;
    const auto all = HistoryTransferModel{0, late, std::vector<EventProtocol>{trip(1, 2)}}.allEvents();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(all.front().as<TotalEvent>()) << "the total stays first even when an event starts earlier";
}
