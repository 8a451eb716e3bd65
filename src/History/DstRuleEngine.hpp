#pragma once

#include <cstdint>
#include <optional>

namespace fleet {

class DeviceCalendar;

// The daylight-saving shift that the user's time-zone value implies when the server gives no
// daylight-saving intervals: from a numbered table of rules, or from the device's own zone.
// A pure function of its arguments.
//
// The low 32 bits of the value: bits 0-15 the standard offset in seconds (minus 65536 when
// the 32 bits read as a negative number), bits 16-23 the rule number, bits 24-25 the rule
// mode (0 none, 1 device zone, 2 rule times in local standard time, 3 rule times in UTC),
// bits 26-27 the rule flag (2 makes the mode apply).
class DstRuleEngine {
public:
    // 3600 or 0 seconds at the Unix time.
    static int dstOffset(std::int64_t timeZone, double time, const DeviceCalendar& device);

    // One date of a rule. Weekdays count 0 Monday … 6 Sunday, as the server numbers them.
    struct RuleDate {
        enum class Kind {
            nthWeekday,
            lastWeekday,
            fixedDay
        };
        Kind kind = Kind::fixedDay;
        int month = 1;
        int week = 1;    // nthWeekday: 1 to 5
        int weekday = 0; // nthWeekday and lastWeekday
        int day = 1;     // fixedDay
        int hour = 0;
        int minute = 0;
        int second = 0;
    };
    // The Unix time of the rule's wall-clock date in the year, read as UTC.
    static std::int64_t ruleDate(int year, const RuleDate& date);

    struct Rule {
        RuleDate start;
        RuleDate end;
    };
    // The rule of the number, in the year (rule 12 moves by a day in leap years); none for
    // numbers without one (rule 5 has no dates either).
    static std::optional<Rule> rule(int number, int year);

    // The standard offset in seconds that the value carries.
    static int standardOffset(std::int64_t timeZone);
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t daysFromCivil(std::int64_t year, int month, int day);
struct CivilDate {
    std::int64_t year;
    int month;
    int day;
};
CivilDate civilFromDays(std::int64_t days);

} // namespace fleet
