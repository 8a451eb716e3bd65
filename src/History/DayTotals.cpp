#include "DayTotals.hpp"

#include "EventProtocol.hpp"
#include "Platform/DateFormatting.hpp"

#include <algorithm>
#include <cmath>

namespace fleet {

bool HistoryContext::isSameLocalDay(double first, double second) const
{
    return isSameDay(localTime(first), localTime(second));
}

namespace DayTotals {

namespace {

// Rounded up to a whole minute, keeping the fraction: 82799.5 gives 82800.5.
double roundedUpToMinute(double seconds)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) >= 9.2e18)
        return seconds;
    const auto whole = static_cast<std::int64_t>(seconds);
    const std::int64_t rest = whole % 60;
    return rest > 0 ? seconds + static_cast<double>(60 - rest) : seconds;
}

// The record's day: from its start (the requested day's local midnight) to the next local
// midnight, an hour more or less on the days the clocks change.
LocalDay recordDay(const HistoryModel& history, const HistoryContext& context)
{
    const double start = static_cast<double>(history.id);
    return {start, context.dayOf(start).end};
}

// The day's moving trips, the trip in progress among them: the parkings and stops a list may
// carry show as parkings, and are the rest of the day.
template <class Visit>
void forTripsWithLast(const std::optional<std::vector<HistoryModel::Trip>>& trips,
                      const std::optional<HistoryModel::Trip>& lastTrip, double dayStart, Visit visit)
{
    if (trips)
        for (const auto& trip : *trips)
            if (trip.state == TripState::trip && !isTripInProgress(trip, lastTrip, dayStart))
                visit(trip);
    if (lastTrip && lastTrip->state == TripState::trip)
        visit(*lastTrip);
}

} // namespace

bool isTripInProgress(const HistoryModel::Trip& listed, const std::optional<HistoryModel::Trip>& lastTrip,
                      double dayStart)
{
    if (!lastTrip)
        return false;
    const auto start = eventIdOfTime(listed.from.t);
    return start == eventIdOfTime(lastTrip->from.t) ||
           (lastTrip->from.t < dayStart && start == eventIdOfTime(dayStart));
}

double totalTripDistance(const HistoryModel& history, const HistoryContext& context)
{
    const bool imperial = context.measureUnits == MeasureUnitsType::us || context.measureUnits == MeasureUnitsType::ip;
    const double divisor = imperial ? 5280 : 1000;
    double total = 0;
    forTripsWithLast(history.tripsInDay, history.lastTrip, static_cast<double>(history.id),
                     [&](const HistoryModel::Trip& trip) { total += static_cast<double>(trip.distance) / divisor; });
    return total;
}

double totalTripDuration(const HistoryModel& history, const HistoryContext& context)
{
    // The day is half open, so a trip over the whole day counts all of its seconds.
    const auto span = recordDay(history, context);
    const double dayStart = span.start;
    const double dayEnd = span.end;
    std::vector<std::pair<double, double>> driven;
    forTripsWithLast(history.trips, history.lastTrip, dayStart, [&](const HistoryModel::Trip& trip) {
        const double start = std::max(trip.from.t, dayStart);
        const double end = std::min(trip.to.t, dayEnd);
        if (end > start)
            driven.emplace_back(start, end);
    });
    // Each second driven counts once: the trip in progress may also be listed with the end
    // of its last message, and the rest of the day is parking time.
    std::sort(driven.begin(), driven.end());
    double total = 0;
    double reached = dayStart;
    for (const auto& [start, end] : driven) {
        if (end > std::max(start, reached))
            total += end - std::max(start, reached);
        reached = std::max(reached, end);
    }
    return total;
}

double totalParkingDuration(const HistoryModel& history, const HistoryContext& context)
{
    const double tripTime = totalTripDuration(history, context);
    const auto span = recordDay(history, context);
    // Seconds gone by, not the clock's reading: on the day the clocks change they differ.
    double parking = span.length() - tripTime;
    if (context.isSameLocalDay(span.start, context.serverTime))
        parking = (context.serverTime - span.start) - tripTime;
    return roundedUpToMinute(parking);
}

std::vector<HistoryModel::Ignition> ignitionsInDay(const HistoryModel& history, const HistoryContext& context)
{
    std::vector<HistoryModel::Ignition> result;
    if (!history.ignition)
        return result;
    const auto span = recordDay(history, context);
    const double dayStart = context.localTime(span.start);
    const double dayEnd = context.localTime(span.last());
    for (const auto& interval : *history.ignition) {
        const double start = context.localTime(interval.from.t);
        const double end = start + (interval.to.t - interval.from.t);
        if (start <= dayEnd && end >= dayStart)
            result.push_back(interval);
    }
    return result;
}

std::pair<std::string, double> ignitionSummary(const HistoryModel& history, std::int64_t sensorId, double dayEnd,
                                               double dayStart, const HistoryContext& context)
{
    double duration = 0;
    std::optional<std::string> name;
    for (const auto& interval : ignitionsInDay(history, context)) {
        if (interval.sensorId != sensorId)
            continue;
        const double start = std::max(interval.from.t, dayStart);
        const double end = std::min(interval.to.t, dayEnd);
        // An interval of the local day may lie just outside the Unix day across a change
        // of daylight saving; it adds nothing rather than a negative time.
        if (end > start)
            duration += end - start;
        if (!name && interval.name)
            name = interval.name;
    }
    return {name.value_or(context.unknownName), duration};
}

std::vector<std::pair<double, std::string>> totalIgnitionsDurations(const HistoryModel& history,
                                                                    const HistoryContext& context)
{
    std::vector<std::int64_t> sensors;
    for (const auto& interval : ignitionsInDay(history, context))
        if (std::find(sensors.begin(), sensors.end(), interval.sensorId) == sensors.end())
            sensors.push_back(interval.sensorId);
    if (sensors.size() > 3)
        sensors.resize(3);
    std::vector<std::pair<double, std::string>> result;
    const auto span = recordDay(history, context);
    for (const auto sensor : sensors) {
        auto [name, duration] = ignitionSummary(history, sensor, span.end, span.start, context);
        result.emplace_back(duration, std::move(name));
    }
    return result;
}

} // namespace DayTotals

} // namespace fleet
