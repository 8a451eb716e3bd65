/*
 * Checks the ICU calendar's zone, GMT offset and first weekday against known moments. Both tests
 * set the process-wide TZ variable before building a calendar that follows it, then put the old
 * value back, or unset it when there was none.
 */
#include "Platform/DeviceCalendar.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace fleet;

TEST(DeviceCalendar, FollowsTheZoneOfTheEnvironment)
{
    const char* saved = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string before = saved ? saved : "";
    setenv("TZ", "America/New_York", 1);
    const IcuDeviceCalendar device;
    EXPECT_EQ(device.zoneId(), "America/New_York");
    // Noon UTC on 15 January 2025, in winter time; the next line is noon on 1 July, in summer
    // time.
    EXPECT_EQ(device.gmtOffset(1736942400), -5 * 3600);
    EXPECT_EQ(device.gmtOffset(1751371200), -4 * 3600);
    // 2025-03-09 07:00 UTC, when the clocks go forward.
    EXPECT_EQ(device.gmtOffset(1741503600 - 1), -5 * 3600);
    EXPECT_EQ(device.gmtOffset(1741503600), -4 * 3600);
    if (saved)
        setenv("TZ", before.c_str(), 1);
    else
        unsetenv("TZ");

    // 1 stands for Sunday and 2 for Monday.
    EXPECT_EQ(IcuDeviceCalendar("UTC", "en_US").firstWeekday(), 1);
    EXPECT_EQ(IcuDeviceCalendar("UTC", "de_DE").firstWeekday(), 2);
    EXPECT_EQ(IcuDeviceCalendar("No/Such_Zone").gmtOffset(1751371200), 0);
}

TEST(DeviceCalendar, TheUtcCalendarKeepsTheWeekAndCountsDaysAtGmt)
{
    const char* saved = std::getenv("TZ");
    const std::string before = saved ? saved : "";
    setenv("TZ", "America/New_York", 1);
    for (const std::string locale : {"en_US", "de_DE"}) {
        const auto utc = IcuDeviceCalendar::utcCalendar(locale);
        EXPECT_EQ(utc->firstWeekday(), IcuDeviceCalendar({}, locale).firstWeekday()) << locale;
        // Across the zone's own clock change the offset stays 0.
        EXPECT_EQ(utc->gmtOffset(1741503600 - 1), 0) << locale;
        EXPECT_EQ(utc->gmtOffset(1741503600), 0) << locale;
    }
    if (saved)
        setenv("TZ", before.c_str(), 1);
    else
        unsetenv("TZ");
}
