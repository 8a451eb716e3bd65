#include "History/DstRuleEngine.hpp"
#include "HistoryFixtures.hpp"

#include <gtest/gtest.h>

using namespace fleet;
using namespace fleet::test;

namespace {

// The time-zone value with the rule flag 2, a mode, a rule and a standard offset.
std::int64_t ruled(int mode, int rule, int offset = 0)
{
    return (std::int64_t{2} << 26) | (std::int64_t{mode} << 24) | (std::int64_t{rule} << 16) | (offset & 0xFFFF);
}

} // namespace

TEST(DstRuleEngine, RuleDatesOfTheTimesOwnYear)
{
    const FixedCalendar device;
    struct Case {
        const char* name;
        std::int64_t value;
        double time;
        int shift;
    };
    const Case cases[] = {
        {"rule 4, a second before the start", ruled(3, 4), 1743386400 - 1, 0},
        {"rule 4, the start (the last Monday of March)", ruled(3, 4), 1743386400, 3600},
        {"rule 4, the end itself", ruled(3, 4), 1761530399, 3600},
        {"rule 4, a second after the end", ruled(3, 4), 1761530400, 0},
        {"rule 4 in local standard time moves an hour earlier", ruled(2, 4, 3600), 1743386400 - 3600, 3600},
        {"rule 4 in local standard time, before its start", ruled(2, 4, 3600), 1743386400 - 3601, 0},
        {"rule 4 in local standard time, its end", ruled(2, 4, 3600), 1761530399 - 3600, 3600},
        {"rule 4 in local standard time, after its end", ruled(2, 4, 3600), 1761530399 - 3599, 0},
        {"rule 1 starts on the second Monday of March", ruled(3, 1), 1741572000, 3600},
        {"rule 1, a second before", ruled(3, 1), 1741572000 - 1, 0},
        {"rule 1 ends on the first Monday of November", ruled(3, 1), 1762131599, 3600},
        {"rule 1, after its end", ruled(3, 1), 1762131600, 0},
        {"rule 12 in the leap year 2024 starts on 21 March", ruled(3, 12), 1710979200, 3600},
        {"rule 12 in 2024, a second before", ruled(3, 12), 1710979200 - 1, 0},
        {"rule 12 in 2024 ends on 20 September", ruled(3, 12), 1726873199, 3600},
        {"rule 12 in 2024, after its end", ruled(3, 12), 1726873200, 0},
        {"rule 12 in 2025 starts on 22 March", ruled(3, 12), 1742601600, 3600},
        {"rule 12 in 2025 ends on 21 September", ruled(3, 12), 1758495599, 3600},
        {"rule 12 in 2025, 21 March", ruled(3, 12), 1742601600 - 1, 0},
        {"rule 34, southern, in January", ruled(3, 34), 1736942400, 3600},
        {"rule 34 in June", ruled(3, 34), 1749988800, 0},
        {"rule 33 ends at 00:00:59", ruled(3, 33), 1743984059, 0},
        {"rule 33 a second before its end", ruled(3, 33), 1743984058, 3600},
        {"rule 4 in a March of 2024, with 2024's dates", ruled(3, 4), 1711454400, 3600},
        {"rule 5 at its last second", ruled(3, 5), 1414281600, 3600},
        {"rule 5 a second later", ruled(2, 5), 1414281601, 0},
        {"rule 9 has no entry", ruled(3, 9), 1751371200, 0},
        {"rule 38 has no entry", ruled(3, 38), 1751371200, 0},
        {"rule 0 with mode 2", ruled(2, 0), 1751371200, 0},
        {"time 0", ruled(3, 34), 0, 0},
        {"flag 2 and mode 0", ruled(0, 4), 1751371200, 0},
        {"no flag and the lowest bit set", 3601, 1751371200, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DstRuleEngine::dstOffset(c.value, c.time, device), c.shift) << c.name;
}

TEST(DstRuleEngine, RuleDateWeekdaysCountFromMonday)
{
    using Date = DstRuleEngine::RuleDate;
    EXPECT_EQ(DstRuleEngine::ruleDate(2025, {Date::Kind::lastWeekday, 3, 1, 0, 1, 0, 0, 0}), 1743379200)
        << "the last Monday of March 2025 is the 31st, not the 24th";
    EXPECT_EQ(DstRuleEngine::ruleDate(2025, {Date::Kind::nthWeekday, 3, 1, 0, 1, 0, 0, 0}), 1743379200 - 28 * 86400)
        << "the first Monday is the 3rd";
    EXPECT_EQ(DstRuleEngine::ruleDate(2025, {Date::Kind::fixedDay, 3, 1, 0, 22, 0, 0, 0}), 1742601600);
    EXPECT_EQ(DstRuleEngine::ruleDate(2025, {Date::Kind::fixedDay, 13, 1, 0, 1, 0, 0, 0}), 0);
    EXPECT_EQ(DstRuleEngine::standardOffset(-10800), -10800);
    EXPECT_EQ(DstRuleEngine::standardOffset(ruled(3, 4, 7200)), 7200);
}

TEST(DstRuleEngine, TheDeviceZoneMethodComparesWithNinetyAndHundredFiftyDays)
{
    const IcuDeviceCalendar berlin("Europe/Berlin");
    const IcuDeviceCalendar sydney("Australia/Sydney");
    const std::int64_t device = std::int64_t{2} << 26 | std::int64_t{1} << 24;
    EXPECT_EQ(DstRuleEngine::dstOffset(device, 1751371200, berlin), 3600) << "July";
    EXPECT_EQ(DstRuleEngine::dstOffset(device, 1736942400, berlin), 0) << "January";
    EXPECT_EQ(DstRuleEngine::dstOffset(0, 1751371200, berlin), 3600) << "no flag, lowest bit clear";
    EXPECT_EQ(DstRuleEngine::dstOffset(device, 1736942400, sydney), 3600) << "January in the south";
    EXPECT_EQ(DstRuleEngine::dstOffset(device, 1751371200, sydney), 0);
    // The spring change in Berlin: 2025-03-30 01:00 UTC.
    EXPECT_EQ(DstRuleEngine::dstOffset(device, 1743296400 - 1, berlin), 0);
    EXPECT_EQ(DstRuleEngine::dstOffset(device, 1743296400, berlin), 3600);
}
