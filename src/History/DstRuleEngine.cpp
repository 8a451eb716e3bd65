/*
 * Works out the daylight-saving shift, 0 or 3600 seconds, that applies at a moment for a time zone
 * packed into an integer. dstOffset unpacks the number and picks a source: no shift, the device's
 * own calendar, or a numbered rule. For a rule, ruleShift finds the local year, takes the start
 * and end from the rule table, turns them into seconds with ruleDate and tests the moment against
 * them. The two civil-date functions convert between day numbers, counted from 1970-01-01, and
 * calendar dates. No state is kept between calls.
 */
#include "DstRuleEngine.hpp"

#include "Platform/DeviceCalendar.hpp"

#include <cmath>

namespace fleet {

namespace {

constexpr double ninetyDays = 7776000;
constexpr double hundredFiftyDays = 12960000;
constexpr double rule5End = 1414281600;

using Date = DstRuleEngine::RuleDate;
using DateKind = DstRuleEngine::RuleDate::Kind;

// These three helpers fill the fields that their kind of date does not use with placeholders;
// ruleDate does not read those.
constexpr Date nth(int month, int week, int weekday, int hour = 0, int minute = 0)
{
    return {DateKind::nthWeekday, month, week, weekday, 1, hour, minute, 0};
}
constexpr Date last(int month, int weekday, int hour = 0)
{
    return {DateKind::lastWeekday, month, 1, weekday, 1, hour, 0, 0};
}
constexpr Date fixed(int month, int day, int hour = 0)
{
    return {DateKind::fixedDay, month, 1, 0, day, hour, 0, 0};
}

bool isLeap(std::int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Division rounding down, where C++ rounds toward zero: -1 / 86400 gives day -1, not 0, so times
// before 1970 fall on the right day.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

int minutes(double seconds)
{
    return static_cast<int>(std::trunc(seconds / 60));
}

// Infers daylight saving by comparing the offset at x with those 90 days earlier and 150 days
// later; a larger offset than either means summer time. With 120 minutes in summer and 60 in
// winter, mid-July exceeds mid-December and gives 3600, while mid-January exceeds neither and
// gives 0. A zone with a constant offset gives 0.
int deviceZoneShift(double x, const DeviceCalendar& device)
{
    const int now = minutes(device.gmtOffset(x));
    const int before = minutes(device.gmtOffset(x - ninetyDays));
    const int after = minutes(device.gmtOffset(x + hundredFiftyDays));
    return now > before || now > after ? 3600 : 0;
}

// Whole seconds toward zero; times outside the range of the rule dates are clamped.
std::int64_t clampedSeconds(double x)
{
    // Just below the largest 64-bit integer, since converting a double outside the integer's range
    // is undefined. NaN passes both tests, so callers must exclude it, as dstOffset does.
    constexpr double limit = 9.2e18;
    if (x >= limit)
        return static_cast<std::int64_t>(limit);
    if (x <= -limit)
        return -static_cast<std::int64_t>(limit);
    return static_cast<std::int64_t>(x);
}

int ruleShift(std::int64_t value, int number, int mode, double x)
{
    // Rule 5 has no yearly dates and is missing from the table: it shifts up to and including one
    // fixed moment, and not after it.
    if (number == 5)
        return x <= rule5End ? 3600 : 0;
    const int offset = DstRuleEngine::standardOffset(value);
    // The rule dates of the year that x falls in, in local standard time: a history of last
    // December read in January keeps last year's dates.
    const std::int64_t t = clampedSeconds(x);
    const std::int64_t year = civilFromDays(floorDiv(t + offset, 86400)).year;
    const auto rule = DstRuleEngine::rule(number, static_cast<int>(year));
    if (!rule)
        return 0;
    std::int64_t start = DstRuleEngine::ruleDate(static_cast<int>(year), rule->start);
    std::int64_t end = DstRuleEngine::ruleDate(static_cast<int>(year), rule->end);
    // Makes the end inclusive by moving it to the second before. The table's dates fall on whole
    // minutes and so are even: an end at 02:00:00 becomes 01:59:59. This has to precede the offset
    // subtraction, so that the test sees the rule's own date.
    if (end % 2 == 0)
        end -= 1;
    // In mode 2 the dates are local standard time and become Unix times by taking the offset off:
    // 02:00 at offset 3600 is 01:00 GMT. Otherwise they are compared as GMT times.
    if (mode == 2) {
        start -= offset;
        end -= offset;
    }
    // Below 32 a rule starts and ends within one calendar year. The higher ones run over New Year,
    // so their end comes before their start in the year, and the stretch between the two is the
    // time without a shift. Under rule 40, July lies between April and October and gives 0, while
    // January gives 3600.
    if (number < 32)
        return start <= t && t <= end ? 3600 : 0;
    return end <= t && t <= start ? 0 : 3600;
}

} // namespace

std::int64_t daysFromCivil(std::int64_t year, int month, int day)
{
    // Counts years from March, so that a leap day is the last day of its year and month lengths
    // follow one formula. 1970-01-01 becomes day 306 of 1969, and the final subtraction brings it
    // to 0.
    year -= month <= 2;
    const std::int64_t era = floorDiv(year, 400);
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

CivilDate civilFromDays(std::int64_t days)
{
    days += 719468;
    const std::int64_t era = floorDiv(days, 146097);
    const std::int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing by 365. The last term matters on the final day of a
    // 400-year era: 146096 gives 145999 / 365 = 399, where 146000 would give a year 400.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the previous March-based year, so they get one year added
    // back.
    return {yearOfEra + era * 400 + (month <= 2), month, day};
}

int DstRuleEngine::standardOffset(std::int64_t timeZone)
{
    const auto low32 = static_cast<std::uint32_t>(timeZone);
    const int bits = static_cast<int>(low32 & 0xFFFF);
    // The sign comes from bit 31, not from the top of the 16 bits, so offsets above 32767 stay
    // positive: 50400 is read as 50400, and 47536 with bit 31 set as -18000.
    return static_cast<std::int32_t>(low32) >= 0 ? bits : bits - 65536;
}

std::optional<DstRuleEngine::Rule> DstRuleEngine::rule(int number, int year)
{
    const bool leap = isLeap(year);
    switch (number) {
    case 1:
        return Rule{nth(3, 2, 0, 2), nth(11, 1, 0, 1)};
    case 2:
        return Rule{last(3, 0), last(10, 0)};
    case 3:
        return Rule{last(3, 0, 1), last(10, 0)};
    case 4:
        return Rule{last(3, 0, 2), last(10, 0, 2)};
    case 6:
        return Rule{last(3, 5), last(10, 5)};
    case 7:
        return Rule{nth(4, 1, 0, 2), last(10, 0, 2)};
    case 8:
        return Rule{nth(3, 2, 0), nth(11, 1, 0)};
    case 12:
        // The leap-year dates are a day earlier, which keeps both on the same day of the year, the
        // 81st and the 264th.
        return Rule{fixed(3, leap ? 21 : 22), fixed(9, leap ? 20 : 21, 23)};
    case 33:
        return Rule{nth(9, 1, 0, 2), nth(4, 1, 0, 0, 1)};
    case 34:
        return Rule{last(9, 0, 2), nth(4, 1, 0, 2)};
    case 35:
        return Rule{nth(8, 2, 0), nth(5, 2, 0)};
    case 36:
        return Rule{nth(10, 3, 0), nth(2, 3, 0)};
    case 37:
        return Rule{nth(10, 1, 0), last(3, 0)};
    case 39:
    case 40:
        return Rule{nth(10, 1, 0, 2), nth(4, 1, 0, 2)};
    case 41:
        return Rule{nth(11, 1, 0, 2), nth(1, 3, 0, 2)};
    default:
        return std::nullopt;
    }
}

std::int64_t DstRuleEngine::ruleDate(int year, const RuleDate& date)
{
    // February counts 28 days here whatever the year, as the server's rules count it; no rule
    // of the table ends on February's last weekday.
    static constexpr int monthLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Also keeps the index into monthLengths in range.
    if (date.month < 1 || date.month > 12)
        return 0;
    int dayOfMonth = date.day;
    if (date.kind != RuleDate::Kind::fixedDay) {
        const std::int64_t firstOfMonth = daysFromCivil(year, date.month, 1);
        // 1970-01-01 was a Thursday, weekday 3 when Monday is 0.
        const int w = static_cast<int>((firstOfMonth % 7 + 7 + 3) % 7);
        const int c = date.weekday;
        const int first = c < w ? c - w + 8 : c - w + 1;
        // The fifth occurrence counts when the month is long enough, otherwise the fourth: a first
        // occurrence on the 3rd gives the 31st in a 31-day month and the 24th in a 30-day one.
        if (date.kind == RuleDate::Kind::lastWeekday)
            dayOfMonth = first + 28 <= monthLengths[date.month - 1] ? first + 28 : first + 21;
        else
            dayOfMonth = first + 7 * (date.week - 1);
    }
    return daysFromCivil(year, date.month, dayOfMonth) * 86400 + date.hour * 3600 + date.minute * 60 + date.second;
}

// The low 32 bits hold the standard offset in bits 0 to 15, the rule number in 16 to 23, the mode
// in 24 and 25 and the flag in 26 and 27. Only flag 2 makes the mode and rule count. A time of 0
// or NaN gets no shift.
int DstRuleEngine::dstOffset(std::int64_t timeZone, double time, const DeviceCalendar& device)
{
    if (time == 0 || std::isnan(time))
        return 0;
    const auto low32 = static_cast<std::uint32_t>(timeZone);
    const int number = static_cast<int>((low32 >> 16) & 0xFF);
    const int mode = static_cast<int>((low32 >> 24) & 0x3);
    const int flag = static_cast<int>((low32 >> 26) & 0x3);
    if (flag == 2) {
        switch (mode) {
        case 0:
            return 0;
        case 1:
            return deviceZoneShift(time, device);
        default:
            return ruleShift(timeZone, number, mode, time);
        }
    }
    // Without flag 2 the lowest bit alone decides: set means no shift, clear means the device's
    // calendar.
    if (low32 & 1)
        return 0;
    return deviceZoneShift(time, device);
}

} // namespace fleet
