#pragma once

#include "EventProtocol.hpp"
#include "HistoryContext.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace fleet {

// Turns one decoded day of history into the events the history list shows: the trips (the
// trip in progress too), the parkings derived around and between them with the ignition
// time inside each, fuel events, speedings, notifications and, on a day without trips, the
// ignition intervals. Events whose end lies before their start are stretched between their
// neighbours or dropped. Stateless; runs on its caller's thread.
class EventFormatter {
public:
    // The day's events ordered by start, or nothing when the record holds no event at all.
    // `from` and `to` are the requested day's bounds, used only where a neighbouring day's
    // trip is missing: `from` − 1 starts a leading parking, `to` + 1 ends a trailing one.
    static std::optional<std::vector<EventProtocol>> formatEvents(const HistoryModel& history, double from, double to,
                                                                  const HistoryContext& context);

    // The ignition of the lowest sensor id of the list with `hours` replaced by the seconds
    // its intervals cover inside the server-local window [from, to]; nothing when none.
    static std::optional<HistoryModel::Ignition> ignitionTotal(const std::vector<HistoryModel::Ignition>& ignitions,
                                                               double from, double to, const HistoryContext& context);

    // The first index whose event starts after the trip's start, so a parking goes after
    // every event with the same start.
    static std::optional<std::size_t> insertionIndex(const std::vector<EventProtocol>& events,
                                                     const HistoryModel::Trip& trip);

    // A parking made between two points, every figure 0 and both texts empty.
    static HistoryModel::Trip parking(const HistoryModel::TimeAndCoordinate& from,
                                      const HistoryModel::TimeAndCoordinate& to,
                                      std::optional<HistoryModel::Ignition> ignition, bool isShowDuration);
};

} // namespace fleet
