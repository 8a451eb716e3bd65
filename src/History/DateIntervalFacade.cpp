#include "DateIntervalFacade.hpp"

#include "DstRuleEngine.hpp"
#include "Platform/DeviceCalendar.hpp"

#include <cmath>

namespace fleet {

namespace {

constexpr double day = 86400;

// The day number of a server-local time (a local time written as a GMT time).
std::int64_t localDay(double local)
{
    const double days = std::floor(local / day);
    return std::fabs(days) < 1e12 ? static_cast<std::int64_t>(days) : 0;
}

bool sameWeek(double a, double b, int firstWeekday)
{
    const auto weekStart = [&](std::int64_t d) {
        // 1970-01-01 was a Thursday: weekday 5 when Sunday is 1.
        const int weekday = static_cast<int>(((d + 4) % 7 + 7) % 7) + 1;
        return d - (weekday - firstWeekday + 7) % 7;
    };
    return weekStart(localDay(a)) == weekStart(localDay(b));
}

bool sameMonth(double a, double b)
{
    const auto x = civilFromDays(localDay(a));
    const auto y = civilFromDays(localDay(b));
    return x.year == y.year && x.month == y.month;
}

// The local time's day start: its whole seconds' remainder by a day taken off, with the
// remainder's sign, so a fraction of a second stays.
double dayStartOf(double local)
{
    if (!std::isfinite(local) || std::fabs(local) >= 9.2e18)
        return local;
    const auto whole = static_cast<std::int64_t>(local);
    return local - static_cast<double>(whole % 86400);
}

// The first of the `steps` days before `dayStart` that lies outside the current period;
// `dayStart` itself when all of them lie inside.
template <class Inside>
double lastDayBefore(double dayStart, int steps, Inside inside)
{
    for (int n = 1; n <= steps; ++n) {
        const double candidate = dayStart - n * day;
        if (!inside(candidate))
            return candidate;
    }
    return dayStart;
}

} // namespace

std::optional<DateIntervalFacade::Preset> DateIntervalFacade::preset(int rawValue)
{
    if (rawValue < 0 || rawValue > 3)
        return std::nullopt;
    return static_cast<Preset>(rawValue);
}

std::pair<double, double> DateIntervalFacade::dateInterval(Preset preset, const HistoryContext& context,
                                                           const DeviceCalendar& device)
{
    // Candidates are server-local days, so they are compared with the server-local day of
    // now on one calendar; only the first weekday is the device's.
    const double dayStart = dayStartOf(context.localTime(context.serverTime));
    const int firstWeekday = device.firstWeekday();
    switch (preset) {
    case Preset::today:
        return {dayStart, dayStart + day - 1};
    case Preset::yesterday:
        return {dayStart - day, dayStart - 1};
    case Preset::previousWeek: {
        const double lastDay =
            lastDayBefore(dayStart, 7, [&](double d) { return sameWeek(d, dayStart, firstWeekday); });
        return {lastDay - 6 * day, lastDay + day - 1};
    }
    case Preset::previousMonth: {
        const double lastDay = lastDayBefore(dayStart, 31, [&](double d) { return sameMonth(d, dayStart); });
        double firstDay = dayStart - 30 * day;
        for (int n = 1; n <= 31; ++n) {
            const double candidate = lastDay - n * day;
            if (!sameMonth(candidate, lastDay))
                break;
            firstDay = candidate;
        }
        return {firstDay, lastDay + day - 1};
    }
    }
    return {dayStart, dayStart + day - 1};
}

} // namespace fleet
