/*
 * Checks how a stored notification is turned into what the user sees: the text of its time and the
 * point on the map. Each test runs a table of cases through one call and compares the results. The
 * time cases pass the current moment, the offset and the summer rule in with each call, so the
 * outcome does not depend on the machine's clock or time zone.
 */
#include "Notifications/NotificationInfo.hpp"
#include "Notifications/NotificationTimeFormatter.hpp"

#include "AppTexts.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

XJNotification at(std::int64_t time)
{
    XJNotification notification;
    notification.time = time;
    return notification;
}

// 2026-03-29 (a Sunday) 00:00 UTC, the day a European summer time starts at 01:00 UTC.
constexpr std::int64_t march29 = 1774742400;

TEST(NotificationRecordTest, TheTimeTextIsWrittenInTheUsersServerTime)
{
    const auto english = test::appTexts("en");
    const auto russian = test::appTexts("ru");
    const NotificationTimeFormatter clock24(english, false);
    const NotificationTimeFormatter clock12(english, true);
    const NotificationTimeFormatter clockRu(russian, false);
    // Gives the extra seconds in force at the moment asked about, so a message and the current
    // time can get different answers on either side of the change.
    const auto summerFromMarch29 = [](double t) { return t >= march29 + 3600 ? 3600.0 : 0.0; };
    struct Case {
        const NotificationTimeFormatter& formatter;
        std::int64_t time;
        NotificationClock clock;
        std::string text;
    };
    // The day words compare local dates. In the second row the message is at 21:30 UTC on March 30
    // and now is 22:00 UTC; with 3 hours added both fall on March 31, hence "Today". An empty last
    // field means no summer hour is added.
    const std::vector<Case> cases = {
        // +3 h and a summer hour in force: 21:30 UTC is already the next local day.
        {clock24,
         march29 + 86400 + 21 * 3600 + 1800,
         {march29 + 2 * 86400 + 3600, 10800, summerFromMarch29},
         "Today, 01:30"},
        {clock24, march29 + 86400 + 21 * 3600 + 1800, {march29 + 86400 + 22 * 3600, 10800, {}}, "Today, 00:30"},
        // Before the change the hour is not added: 23:30 UTC + 3 h is 02:30 of the next day.
        {clock24, march29 - 1800, {march29 + 7200, 10800, summerFromMarch29}, "Today, 02:30"},
        {clock24, march29 - 86400 + 3600, {march29 + 7200, 0, {}}, "Yesterday, 01:00"},
        {clock24, march29 - 2 * 86400 + 13 * 3600 + 5 * 60, {march29 + 7200, 0, {}}, "Mar 27, 2026, 13:05"},
        {clockRu, march29 - 2 * 86400 + 13 * 3600 + 5 * 60, {march29 + 7200, 0, {}}, "27 мар. 2026\u202fг., 13:05"},
        // Two-digit hours of each clock.
        {clock12, march29 + 13 * 3600 + 5 * 60, {march29 + 20 * 3600, 0, {}}, "Today, 01:05 PM"},
        {clock12, march29 + 5 * 60, {march29 + 20 * 3600, 0, {}}, "Today, 12:05 AM"},
        {clock24, march29 + 5 * 60, {march29 + 20 * 3600, 0, {}}, "Today, 00:05"},
        // A negative offset takes a morning message back to the day before.
        {clock24, march29 + 2 * 3600, {march29 + 20 * 3600, -3 * 3600, {}}, "Yesterday, 23:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.formatter.formattedTime(at(c.time), c.clock), c.text) << c.time;
}

TEST(NotificationRecordTest, ThePositionIsReadFromEitherPairOfNumbers)
{
    // Only a complete pair of real numbers counts. "lon" and "lat" are tried first, then "x" and
    // "y", and the pairs are never mixed: "lon" with "y" gives nothing. Numbers written as text
    // are passed over, which lets the second pair win when it is there. Missing, empty, broken or
    // non-object params give no point.
    const std::vector<std::pair<std::optional<std::string>, std::optional<Point>>> cases = {
        {R"({"lon": 30.5, "lat": 50.4})", Point{30.5, 50.4}},
        {R"({"lon": 30, "lat": 50, "x": 1, "y": 2})", Point{30, 50}},
        {R"({"x": 1.5, "y": 2})", Point{1.5, 2}},
        {R"({"lon": "30.5", "lat": "50.4", "x": 1, "y": 2})", Point{1, 2}},
        {R"({"lon": 30.5, "y": 2})", std::nullopt},
        {R"({"lon": 30.5, "x": 1, "y": 2})", Point{1, 2}},
        {R"({"lon": "30.5", "lat": "50.4"})", std::nullopt},
        {"", std::nullopt},
        {"[30.5, 50.4]", std::nullopt},
        {"{\"lon\": 30.5,", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [params, expected] : cases) {
        XJNotification notification;
        notification.params = params;
        EXPECT_EQ(position(notification), expected) << params.value_or("(none)");
    }
}

} // namespace
} // namespace fleet
