/*
 * Checks that LocalDay::containing turns an instant, a zone offset and an optional daylight-saving
 * source into the stretch from one local midnight up to the next. One test compares chosen
 * instants with known midnights around both clock changes. The other walks through two years,
 * feeding each day's end back in as the next instant, and checks the edges against
 * HistoryContext::isSameLocalDay. Times are whole seconds held in doubles, so they can be compared
 * exactly.
 */
#include "History/LocalDay.hpp"
#include "HistoryFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace fleet;
using namespace fleet::test;

namespace {

// Central European time in 2025: one hour east of GMT, summer time from 30 March 01:00 UTC to
// 26 October 01:00 UTC.
constexpr double cet = 3600;
constexpr double springChange = 1743296400;
constexpr double autumnChange = 1761440400;
// The second bound is the last second still in summer time, hence the minus one: at autumnChange
// itself the clock has already gone back.
const FixedDst europe(springChange, autumnChange - 1);

} // namespace

TEST(LocalDay, EachDayRunsFromItsOwnMidnightToTheNext)
{
    struct Case {
        const char* name;
        double at;
        double start, end;
    };
    // The bounds are UTC seconds of local midnights. 15 January starts at 23:00 UTC the evening
    // before, one hour east; 15 June starts at 22:00 UTC, as summer time adds another hour.
    const Case cases[] = {
        {"a winter day", 1736935200, 1736895600, 1736982000}, // 15 January
        {"a summer day", 1749988800, 1749938400, 1750024800}, // 15 June
        {"the spring change day, before the change", springChange - 60, 1743289200, 1743372000},
        {"the spring change day, after it", springChange + 60, 1743289200, 1743372000},
        {"the autumn change day, the repeated hour's first pass", autumnChange - 1800, 1761429600, 1761519600},
        {"the autumn change day, its second pass", autumnChange + 1800, 1761429600, 1761519600},
        {"the autumn change day's last second", 1761519599, 1761429600, 1761519600},
        {"the day after it, from its first second", 1761519600, 1761519600, 1761606000},
    };
    for (const auto& c : cases) {
        const auto day = LocalDay::containing(c.at, cet, &europe);
        EXPECT_EQ(day.start, c.start) << c.name;
        EXPECT_EQ(day.end, c.end) << c.name;
        EXPECT_EQ(day.last(), c.end - 1) << c.name;
    }
    // The change day in spring runs from 1743289200 to 1743372000, which is 82800 seconds or 23
    // hours; the one in autumn lasts 90000 seconds.
    EXPECT_EQ(LocalDay::containing(springChange, cet, &europe).length(), 23 * 3600.0);
    EXPECT_EQ(LocalDay::containing(autumnChange, cet, &europe).length(), 25 * 3600.0);
    // The instant is 10:00 UTC, 05:00 on the local clock, so the day starts at 05:00 UTC. A null
    // source means the offset holds all year.
    EXPECT_EQ(LocalDay::containing(1736935200, -5 * 3600, nullptr), (LocalDay{1736917200, 1737003600}))
        << "a zone west of GMT without daylight saving";
}

TEST(LocalDay, TheDaysOfTwoYearsFollowOneAnotherWithoutGapOrOverlap)
{
    // Compared with the wall clock read second by second at each day's edges: the day's first
    // second reads midnight, the second before it reads the last second of the day before.
    struct Zone {
        const char* name;
        double gmtOffset;
        const DstOffsetSource* dst;
    };
    // A zone that changes its clocks at midnight itself: 00:00 is skipped, then repeated.
    const FixedDst midnight(1743379200 + 3 * 3600, 1761523200 + 3 * 3600 - 1);
    const Zone zones[] = {
        {"central Europe", cet, &europe}, {"three hours west", -3 * 3600, &midnight}, {"GMT", 0, nullptr}};
    for (const auto& zone : zones) {
        HistoryContext context;
        context.gmtOffset = zone.gmtOffset;
        // The sources are not heap objects owned by the context, so the deleter does nothing; the
        // default one would try to delete them.
        context.dst = std::shared_ptr<const DstOffsetSource>(zone.dst, [](const DstOffsetSource*) {});
        auto day = LocalDay::containing(1735689600, zone.gmtOffset, zone.dst); // 1 January 2025
        double total = 0;
        int shorter = 0, longer = 0;
        for (int i = 0; i < 730; ++i) {
            // Each day's end is the first second of the following day, so an equal start proves
            // that there is neither a gap nor an overlap.
            const auto next = LocalDay::containing(day.end, zone.gmtOffset, zone.dst);
            ASSERT_EQ(next.start, day.end) << zone.name << ", day " << i;
            ASSERT_TRUE(day.length() == 82800 || day.length() == 86400 || day.length() == 90000)
                << zone.name << ", day " << i << " lasts " << day.length();
            ASSERT_TRUE(context.isSameLocalDay(day.start, day.last())) << zone.name << ", day " << i;
            ASSERT_FALSE(context.isSameLocalDay(day.start - 1, day.start)) << zone.name << ", day " << i;
            // An instant from the middle of the day must lead back to the same bounds, not only
            // its first second.
            ASSERT_EQ(LocalDay::containing(day.start + day.length() / 2, zone.gmtOffset, zone.dst), day);
            total += day.length();
            shorter += day.length() < 86400;
            longer += day.length() > 86400;
            day = next;
        }
        EXPECT_EQ(total, 730 * 86400.0) << zone.name << ": the hour lost in spring comes back in autumn";
        // The source describes a single summer, so two years hold one short and one long day, and
        // 23 + 25 hours make up two ordinary days.
        EXPECT_EQ(shorter, zone.dst ? 1 : 0) << zone.name;
        EXPECT_EQ(longer, zone.dst ? 1 : 0) << zone.name;
    }
}
