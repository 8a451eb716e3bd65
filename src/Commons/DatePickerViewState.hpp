#pragma once

#include <optional>
#include <string_view>

namespace fleet {

// What the date panel edits: the day or the time of day of a period's start or end.
enum class DatePickerViewState : int {
    startDate = 0,
    startTime = 1,
    endDate = 2,
    endTime = 3,
    notChoosen = 4
};

// The two faces of the panel's wheel.
enum class DatePickerMode {
    date,
    time
};

namespace datePicker {

// The case name, as debug lines print it.
std::string_view name(DatePickerViewState state);

// The wheel's face in the state; none in notChoosen, which leaves it as it is.
std::optional<DatePickerMode> mode(DatePickerViewState state);

// The state the toggle button switches to: the other half of the same end; notChoosen stays.
DatePickerViewState toggled(DatePickerViewState state);

bool editsStart(DatePickerViewState state);
bool editsEnd(DatePickerViewState state);

// The moment with the day of `pickedDay` and the time of day of `remembered`, both read at
// GMT+0 (Unix seconds, shifted into the user's zone by the caller); whole seconds, as the
// calendar's components carry them. None when either lies outside the years 1 to 9999.
std::optional<double> dayWithTimeOfDay(double pickedDay, double remembered);

} // namespace datePicker
} // namespace fleet
