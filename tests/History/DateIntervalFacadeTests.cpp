#include "History/DateIntervalFacade.hpp"
#include "HistoryFixtures.hpp"

#include <gtest/gtest.h>

using namespace fleet;
using namespace fleet::test;
using Preset = DateIntervalFacade::Preset;

TEST(DateIntervalFacade, TodayAndYesterdayInServerLocalTime)
{
    const FixedCalendar device;
    struct Case {
        const char* name;
        double serverTime;
        double gmtOffset;
        bool dst;
        std::pair<double, double> today;
        std::pair<double, double> yesterday;
    };
    const Case cases[] = {
        {"offset 0", 1e9, 0, false, {999993600, 1000079999}, {999907200, 999993599}},
        {"offset -3 h", 1e9, -10800, false, {999907200, 999993599}, {999820800, 999907199}},
        {"daylight saving moves 23:30 into the next day",
         999993600 - 1800,
         0,
         true,
         {999993600, 1000079999},
         {999907200, 999993599}},
        {"a fraction of a second stays",
         1e9 + 0.25,
         0,
         false,
         {999993600.25, 1000079999.25},
         {999907200.25, 999993599.25}},
    };
    for (const auto& c : cases) {
        auto ctx = context(c.serverTime, c.gmtOffset);
        if (c.dst)
            ctx.dst = std::make_shared<FixedDst>(0, 2e9);
        EXPECT_EQ(DateIntervalFacade::dateInterval(Preset::today, ctx, device), c.today) << c.name;
        EXPECT_EQ(DateIntervalFacade::dateInterval(Preset::yesterday, ctx, device), c.yesterday) << c.name;
    }
}

TEST(DateIntervalFacade, PreviousWeekAndMonthFollowTheDeviceCalendar)
{
    struct Case {
        const char* name;
        Preset preset;
        double serverTime;
        int firstWeekday;
        std::pair<double, double> interval;
        double gmtOffset = 0;
    };
    const Case cases[] = {
        {"a Wednesday, weeks from Monday", Preset::previousWeek, 1762344000, 2, {1761523200, 1762127999}},
        {"the first day of the week ends it yesterday", Preset::previousWeek, 1762171200, 2, {1761523200, 1762127999}},
        {"the last day of the week ends it a week ago",
         Preset::previousWeek,
         1762084800,
         2,
         {1761523200 - 7 * 86400, 1762127999 - 7 * 86400}},
        {"a Sunday, weeks from Sunday", Preset::previousWeek, 1762084800, 1, {1761523200 - 86400, 1762127999 - 86400}},
        {"March gives February's 28 days", Preset::previousMonth, 1742472000, 2, {1738368000, 1740787199}},
        {"on the first of the month it ends yesterday", Preset::previousMonth, 1740830400, 2, {1738368000, 1740787199}},
        {"-3 h: 1 March 02:00 UTC is still 28 February",
         Preset::previousMonth,
         1740830400 - 36000,
         2,
         {1738368000 - 31 * 86400, 1738367999},
         -10800},
        {"-3 h: Monday 02:00 UTC is still Sunday",
         Preset::previousWeek,
         1762128000 + 7200,
         2,
         {1761523200 - 7 * 86400, 1762127999 - 7 * 86400},
         -10800},
    };
    for (const auto& c : cases) {
        const FixedCalendar device(0, c.firstWeekday);
        EXPECT_EQ(DateIntervalFacade::dateInterval(c.preset, context(c.serverTime, c.gmtOffset), device), c.interval)
            << c.name;
    }
    EXPECT_EQ(DateIntervalFacade::preset(3), Preset::previousMonth);
    EXPECT_FALSE(DateIntervalFacade::preset(4));
}
