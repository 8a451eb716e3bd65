#pragma once

#include "EventProtocol.hpp"

#include <optional>
#include <vector>

namespace fleet {

// One day of history as it leaves the history data: the day's summary and its events in the
// formatter's order. Identified and ordered by the day's start alone.
struct HistoryTransferModel {
    double fromTime = 0;
    TotalEvent totalEvent;
    // Absent when the formatter found no event for the day.
    std::optional<std::vector<EventProtocol>> events;

    // The summary first, then the events in their order; never sorted.
    std::vector<EventProtocol> allEvents() const
    {
        std::vector<EventProtocol> result;
        result.reserve(1 + (events ? events->size() : 0));
        result.emplace_back(totalEvent);
        if (events)
            result.insert(result.end(), events->begin(), events->end());
        return result;
    }

    friend bool operator==(const HistoryTransferModel& a, const HistoryTransferModel& b)
    {
        return a.fromTime == b.fromTime;
    }
    friend bool operator<(const HistoryTransferModel& a, const HistoryTransferModel& b)
    {
        return a.fromTime < b.fromTime;
    }
    friend bool operator<=(const HistoryTransferModel& a, const HistoryTransferModel& b) { return !(b < a); }
    friend bool operator>(const HistoryTransferModel& a, const HistoryTransferModel& b) { return b < a; }
    friend bool operator>=(const HistoryTransferModel& a, const HistoryTransferModel& b) { return !(a < b); }
};

} // namespace fleet
