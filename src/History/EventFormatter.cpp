#include "EventFormatter.hpp"

#include "DayTotals.hpp"

#include "Base/MoveIntoOrder.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace fleet {

namespace {

using Model = HistoryModel;

// The sort key of every ordering here: by start time, stable. A start that is no number
// goes last rather than breaking the order the sort relies on.
bool startsEarlier(const EventProtocol& a, const EventProtocol& b)
{
    const double x = a.fromTime();
    const double y = b.fromTime();
    if (std::isnan(x))
        return false;
    return std::isnan(y) || x < y;
}

// Sorts the positions, then puts each event in its place by following the cycles of that
// order: every event moves about once, in the list's own memory.
void sortByStart(std::vector<EventProtocol>& events)
{
    std::vector<std::size_t> order(events.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&events](std::size_t a, std::size_t b) { return startsEarlier(events[a], events[b]); });
    moveIntoOrder(events, order);
}

bool isTrip(const EventProtocol& event)
{
    return event.as<Model::Trip>() != nullptr;
}

bool isParking(const EventProtocol& event)
{
    const auto* trip = event.as<Model::Trip>();
    return trip && trip->state == TripState::parking;
}

template <class T>
const std::vector<T>& orEmpty(const std::optional<std::vector<T>>& list)
{
    static const std::vector<T> empty;
    return list ? *list : empty;
}

Model::TimeAndCoordinate point(double t, double x, double y)
{
    return {t, x, y, std::nullopt};
}

template <class T>
const T* crossingDayEnd(const std::vector<T>& list, const Model& history, const HistoryContext& context)
{
    const double day = static_cast<double>(history.id);
    for (const auto& element : list)
        if (context.isSameLocalDay(element.from.t, day) && !context.isSameLocalDay(element.to.t, day))
            return &element;
    return nullptr;
}

bool isPointEvent(const EventProtocol& event)
{
    return event.as<Model::Lls>() || event.as<Model::Speeding>() || event.as<Model::NotificationEvent>();
}

// The parkings between the day's events, put into the events' own list: the events are large,
// and a second list of them would be as large again.
struct Parkings {
    const Model& history;
    std::vector<EventProtocol>& events;
    const HistoryContext& context;

    std::optional<Model::Ignition> ignitionTotal(double from, double to) const
    {
        return EventFormatter::ignitionTotal(orEmpty(history.ignition), from, to, context);
    }

    // The parking that follows each event which ends at least 60 seconds before the next trip
    // starts (a gap of exactly 60 seconds makes one here, unlike at the day's edges), by the
    // event's position. Read from the events as they were collected.
    std::vector<std::pair<std::size_t, Model::Trip>> gaps() const
    {
        std::vector<std::pair<std::size_t, Model::Trip>> found;
        for (std::size_t index = 0; index + 1 < events.size(); ++index) {
            const EventProtocol& event = events[index];
            if (isPointEvent(event))
                continue;
            const auto next =
                std::find_if(events.begin() + static_cast<std::ptrdiff_t>(index) + 1, events.end(), isTrip);
            if (next == events.end())
                continue;
            const auto end = event.to();
            const double nextStart = next->fromTime();
            if (nextStart - end.t >= 60) {
                auto to = next->from();
                to.t = nextStart;
                found.emplace_back(index, EventFormatter::parking(end, to, ignitionTotal(end.t, nextStart), true));
            }
        }
        return found;
    }

    // The leading parking first, then every event followed by its gap parking; each event
    // moves once, from the back, into its final place.
    void insert(std::optional<Model::Trip> leading, std::vector<std::pair<std::size_t, Model::Trip>> gaps)
    {
        const std::size_t count = events.size();
        const std::size_t total = count + gaps.size() + (leading ? 1 : 0);
        while (events.size() < total)
            events.emplace_back(Model::Trip{});
        std::size_t place = total;
        std::size_t gap = gaps.size();
        for (std::size_t index = count; index-- > 0;) {
            if (gap > 0 && gaps[gap - 1].first == index)
                events[--place] = std::move(gaps[--gap].second);
            if (--place != index)
                events[place] = std::move(events[index]);
        }
        if (leading)
            events[--place] = std::move(*leading);
        closeGaps(leading.has_value(), gaps);
    }

    // A gap parking ends where the next event that is no fuel event, speeding or notification
    // starts: that event closes the last parking before it (itself, when it is one), never
    // the first element of the list.
    void closeGaps(bool hasLeading, const std::vector<std::pair<std::size_t, Model::Trip>>& gaps)
    {
        bool parkingClosed = true;
        std::size_t gap = 0;
        std::size_t place = hasLeading ? 1 : 0;
        for (std::size_t index = 0; place < events.size(); ++index, ++place) {
            const bool opensGap = gap < gaps.size() && gaps[gap].first == index;
            if (!isPointEvent(events[place]) && !parkingClosed) {
                const auto start = events[place].from();
                for (std::size_t i = place; i >= 1; --i) {
                    if (isParking(events[i])) {
                        events[i].setTo(start);
                        parkingClosed = true;
                        break;
                    }
                }
            }
            if (opensGap) {
                ++gap;
                ++place;
                parkingClosed = false;
            }
        }
    }
};

} // namespace

Model::Trip EventFormatter::parking(const Model::TimeAndCoordinate& from, const Model::TimeAndCoordinate& to,
                                    std::optional<Model::Ignition> ignition, bool isShowDuration)
{
    Model::Trip trip;
    trip.state = TripState::parking;
    trip.from = from;
    trip.to = to;
    trip.ignition = std::move(ignition);
    trip.isShowDuration = isShowDuration;
    return trip;
}

std::optional<Model::Ignition> EventFormatter::ignitionTotal(const std::vector<Model::Ignition>& ignitions, double from,
                                                             double to, const HistoryContext& context)
{
    if (ignitions.empty())
        return std::nullopt;
    // The first interval of the lowest sensor id: what the head of a stable sort by id would
    // be, found without copying and sorting the list for every parking.
    const auto lowest =
        std::min_element(ignitions.begin(), ignitions.end(),
                         [](const Model::Ignition& a, const Model::Ignition& b) { return a.sensorId < b.sensorId; });
    const std::int64_t chosen = lowest->sensorId;
    const double windowStart = context.localTime(from);
    const double windowEnd = context.localTime(to);
    double total = 0;
    for (const auto& interval : ignitions) {
        if (interval.sensorId != chosen || !(interval.to.t > interval.from.t))
            continue;
        const double start = context.localTime(interval.from.t);
        const double end = start + (interval.to.t - interval.from.t);
        // A window turned round by the change back from daylight saving counts nothing.
        const double common = std::min(end, windowEnd) - std::max(start, windowStart);
        if (common > 0)
            total += common;
    }
    if (!(total > 0))
        return std::nullopt;
    Model::Ignition result = *lowest;
    result.hours = total;
    return result;
}

std::optional<std::size_t> EventFormatter::insertionIndex(const std::vector<EventProtocol>& events,
                                                          const Model::Trip& trip)
{
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].fromTime() > trip.from.t)
            return i;
    return std::nullopt;
}

std::optional<std::vector<EventProtocol>> EventFormatter::formatEvents(const Model& history, double from, double to,
                                                                       const HistoryContext& context)
{
    // 1. Collect. The trip in progress stands for its copy among the day's trips: one row.
    // Events are large: the list is made once at its final size, not grown.
    // Room for the parkings too: one before each trip, and at most three at the day's edges.
    const std::size_t trips = orEmpty(history.trips).size() + 1;
    std::vector<EventProtocol> events;
    events.reserve(2 * trips + orEmpty(history.lls).size() + orEmpty(history.speedings).size() +
                   orEmpty(history.notificationEvents).size() + 3);
    const auto append = [&events](const auto& list) {
        for (const auto& element : orEmpty(list))
            events.emplace_back(element);
    };
    for (const auto& trip : orEmpty(history.trips))
        if (!DayTotals::isTripInProgress(trip, history.lastTrip, from))
            events.emplace_back(trip);
    append(history.lls);
    append(history.speedings);
    append(history.notificationEvents);
    if (history.lastTrip)
        events.emplace_back(*history.lastTrip);
    if (std::none_of(events.begin(), events.end(), isTrip))
        for (auto& interval : DayTotals::ignitionsInDay(history, context))
            events.emplace_back(std::move(interval));

    // 2, 3.
    if (events.empty())
        return std::nullopt;
    sortByStart(events);

    // 4. Day facts.
    const double day = static_cast<double>(history.id);
    const bool isToday = context.isSameLocalDay(context.serverTime, day);
    const bool firstStartsOnDay = context.isSameLocalDay(events.front().fromTime(), day);
    const bool lastEndsOnDay = context.isSameLocalDay(events.back().toTime(), day);
    const auto& previous = history.lastTripOfPreviousDay;

    Parkings parkings{history, events, context};

    // 6. Leading parking.
    std::optional<Model::Trip> leading;
    const auto firstTrip = std::find_if(events.begin(), events.end(), isTrip);
    if (firstStartsOnDay && firstTrip != events.end()) {
        const auto tripStart = firstTrip->from();
        const double start = previous ? previous->to.t : from - 1;
        const double x = previous ? previous->to.x : tripStart.x;
        const double y = previous ? previous->to.y : tripStart.y;
        const double firstStart = firstTrip->fromTime();
        if (firstStart - start > 60)
            leading = parking(point(start, x, y), point(firstStart, tripStart.x, tripStart.y),
                              parkings.ignitionTotal(start, firstStart), previous.has_value());
    }

    // 7, 8. Per event, then in order.
    parkings.insert(std::move(leading), parkings.gaps());
    auto& result = events;
    sortByStart(result);

    // 9. Reversed events inside the list are stretched between their neighbours.
    for (std::size_t i = 1; i + 1 < result.size(); ++i) {
        if (result[i].toTime() < result[i].fromTime()) {
            result[i].setFrom(result[i - 1].to());
            result[i].setTo(result[i + 1].from());
        }
    }

    // 10. End of the day.
    const auto* finalTrip = result.empty() ? nullptr : result.back().as<Model::Trip>();
    if (!history.lastTrip && finalTrip && finalTrip->state != TripState::parking) {
        const auto& nextDay = history.firstTripOfNextDay;
        const double end = isToday && !lastEndsOnDay ? context.serverTime : nextDay ? nextDay->from.t : to + 1;
        const auto finalEnd = finalTrip->to;
        if (end - finalEnd.t > 60 && context.isSameLocalDay(finalEnd.t, day)) {
            auto trailing =
                parking(finalEnd, point(end, 0, 0), parkings.ignitionTotal(finalEnd.t, end), nextDay.has_value());
            if (const auto index = insertionIndex(result, trailing))
                result.emplace(result.begin() + static_cast<std::ptrdiff_t>(*index), std::move(trailing));
            else
                result.emplace_back(std::move(trailing));
        }
        if (!nextDay && !crossingDayEnd(orEmpty(history.trips), history, context))
            if (const auto* crossing = crossingDayEnd(orEmpty(history.ignition), history, context))
                result.emplace_back(*crossing);
    }

    // 11. Events still reversed (first or last) are dropped.
    result.erase(
        std::remove_if(result.begin(), result.end(), [](const EventProtocol& e) { return e.toTime() < e.fromTime(); }),
        result.end());

    // 12. A first point without a position takes the previous day's last stop.
    if (!result.empty() && previous) {
        auto first = result.front().from();
        if (first.x == 0 && first.y == 0) {
            first.x = previous->to.x;
            first.y = previous->to.y;
            result.front().setFrom(first);
        }
    }
    return std::move(result);
}

} // namespace fleet
