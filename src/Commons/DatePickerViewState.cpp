#include "DatePickerViewState.hpp"

#include <chrono>
#include <cmath>

namespace fleet::datePicker {

namespace {

using namespace std::chrono;

struct CivilTime {
    year_month_day day;
    seconds timeOfDay;
};

std::optional<CivilTime> civil(double unixTime)
{
    // The years 1 to 9999 at GMT+0, as a calendar's components can carry them.
    constexpr double earliest = -62'135'596'800.0;
    constexpr double latest = 253'402'300'799.0;
    if (!std::isfinite(unixTime) || unixTime < earliest || unixTime > latest)
        return std::nullopt;
    const seconds total{static_cast<long long>(std::floor(unixTime))};
    const sys_days day = floor<days>(sys_seconds{total});
    return CivilTime{year_month_day{day}, total - duration_cast<seconds>(day.time_since_epoch())};
}

} // namespace

std::string_view name(DatePickerViewState state)
{
    switch (state) {
    case DatePickerViewState::startDate:
        return "startDate";
    case DatePickerViewState::startTime:
        return "startTime";
    case DatePickerViewState::endDate:
        return "endDate";
    case DatePickerViewState::endTime:
        return "endTime";
    case DatePickerViewState::notChoosen:
        return "notChoosen";
    }
    return "notChoosen";
}

std::optional<DatePickerMode> mode(DatePickerViewState state)
{
    switch (state) {
    case DatePickerViewState::startDate:
    case DatePickerViewState::endDate:
        return DatePickerMode::date;
    case DatePickerViewState::startTime:
    case DatePickerViewState::endTime:
        return DatePickerMode::time;
    case DatePickerViewState::notChoosen:
        break;
    }
    return std::nullopt;
}

DatePickerViewState toggled(DatePickerViewState state)
{
    switch (state) {
    case DatePickerViewState::startDate:
        return DatePickerViewState::startTime;
    case DatePickerViewState::startTime:
        return DatePickerViewState::startDate;
    case DatePickerViewState::endDate:
        return DatePickerViewState::endTime;
    case DatePickerViewState::endTime:
        return DatePickerViewState::endDate;
    case DatePickerViewState::notChoosen:
        break;
    }
    return state;
}

bool editsStart(DatePickerViewState state)
{
    return state == DatePickerViewState::startDate || state == DatePickerViewState::startTime;
}

bool editsEnd(DatePickerViewState state)
{
    return state == DatePickerViewState::endDate || state == DatePickerViewState::endTime;
}

std::optional<double> dayWithTimeOfDay(double pickedDay, double remembered)
{
    const auto day = civil(pickedDay);
    const auto time = civil(remembered);
    if (!day || !time)
        return std::nullopt;
    const sys_seconds moment = sys_days{day->day} + time->timeOfDay;
    return static_cast<double>(moment.time_since_epoch().count());
}

} // namespace fleet::datePicker
