/*
 * Checks the functions behind a picker for a start and an end moment: what each state edits, which
 * state the toggle leads to, and how a new day is joined with a remembered time of day. Moments
 * are seconds since 1970 in GMT+0.
 */
#include "Commons/DatePickerViewState.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace fleet {
namespace {

using State = DatePickerViewState;

TEST(DatePickerViewState, TheToggleSwitchesBetweenTheHalvesOfOneEnd)
{
    struct Case {
        State state;
        State toggled;
        std::optional<DatePickerMode> mode;
        bool start;
        bool end;
    };
    // The four chosen states form two pairs, and toggling twice leads back. notChoosen toggles to
    // itself, has no mode and edits neither end.
    for (const Case& c : {Case{State::startDate, State::startTime, DatePickerMode::date, true, false},
                          Case{State::startTime, State::startDate, DatePickerMode::time, true, false},
                          Case{State::endDate, State::endTime, DatePickerMode::date, false, true},
                          Case{State::endTime, State::endDate, DatePickerMode::time, false, true},
                          Case{State::notChoosen, State::notChoosen, std::nullopt, false, false}}) {
        EXPECT_EQ(datePicker::toggled(c.state), c.toggled) << datePicker::name(c.state);
        EXPECT_EQ(datePicker::mode(c.state), c.mode) << datePicker::name(c.state);
        EXPECT_EQ(datePicker::editsStart(c.state), c.start) << datePicker::name(c.state);
        EXPECT_EQ(datePicker::editsEnd(c.state), c.end) << datePicker::name(c.state);
    }
    EXPECT_EQ(datePicker::name(State::notChoosen), "notChoosen");
}

// The day has to be rounded down, not towards zero: -86,395 / 86,400 cut to 0 would land on the
// first day of 1970 instead of the day before.
TEST(DatePickerViewState, ANewDayKeepsTheRememberedTimeOfDay)
{
    const double january5At10 = 1'704'448'800;     // 2024-01-05 10:00:00 GMT+0
    const double january7Midnight = 1'704'585'600; // 2024-01-07 00:00:00
    const double january7At1830 = 1'704'652'200;   // 2024-01-07 18:30:00
    const double january7At10 = 1'704'621'600;     // 2024-01-07 10:00:00
    // The first argument gives the day, the second the time of day: midnight + 36,000 seconds is
    // 10:00. The 18:30 in the next call is dropped.
    EXPECT_EQ(datePicker::dayWithTimeOfDay(january7Midnight, january5At10), january7At10);
    EXPECT_EQ(datePicker::dayWithTimeOfDay(january7At1830, january5At10), january7At10);
    // Seconds of the remembered time survive, fractions do not.
    EXPECT_EQ(datePicker::dayWithTimeOfDay(january7At1830, january5At10 + 59.75), january7At10 + 59);
    // Before 1970 the day still starts at midnight GMT+0.
    EXPECT_EQ(datePicker::dayWithTimeOfDay(-86'400 + 5, january5At10), -86'400 + 36'000);
}

TEST(DatePickerViewState, MomentsACalendarCannotHoldGiveNone)
{
    const double day = 1'704'585'600;
    // Either argument can be out of range. NaN compares false with both limits, so a test for too
    // small or too large would let it through.
    EXPECT_EQ(datePicker::dayWithTimeOfDay(1e300, day), std::nullopt);
    EXPECT_EQ(datePicker::dayWithTimeOfDay(day, -1e300), std::nullopt);
    EXPECT_EQ(datePicker::dayWithTimeOfDay(std::nan(""), day), std::nullopt);
}

} // namespace
} // namespace fleet
