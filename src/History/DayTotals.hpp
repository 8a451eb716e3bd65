#pragma once

#include "HistoryContext.hpp"
#include "HistoryModel.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fleet {

// The totals of one history day, whose record's `id` is the day's start in Unix seconds; the
// day runs to the next local midnight (`HistoryContext::dayOf`). Read-only computations on the
// record.
namespace DayTotals {

// Distance of the moving trips of `tripsInDay` and the trip in progress, in km, or in miles
// for `us` and `ip`.
double totalTripDistance(const HistoryModel& history, const HistoryContext& context);
// Seconds of the moving trips of `trips` and the trip in progress inside the day, each second
// counted once however many trips cover it; parkings and stops are left to the parking time.
double totalTripDuration(const HistoryModel& history, const HistoryContext& context);
// The rest of the day (up to now on the current day), rounded up to a whole minute.
double totalParkingDuration(const HistoryModel& history, const HistoryContext& context);
// The ignition intervals that meet the server-local day, in the record's order.
std::vector<HistoryModel::Ignition> ignitionsInDay(const HistoryModel& history, const HistoryContext& context);
// The sensor's name and its ignition-on seconds inside [dayStart, dayEnd].
std::pair<std::string, double> ignitionSummary(const HistoryModel& history, std::int64_t sensorId, double dayEnd,
                                               double dayStart, const HistoryContext& context);
// Ignition-on seconds and name of the first three sensors of the day.
std::vector<std::pair<double, std::string>> totalIgnitionsDurations(const HistoryModel& history,
                                                                    const HistoryContext& context);

// Whether a listed trip is the trip in progress: the server may list the live trip among the
// day's trips too, ending at its last message rather than now. It starts in the same second,
// or at `dayStart` in a list cut there. The trip in progress stands for it, once: it ends now
// and carries its track.
bool isTripInProgress(const HistoryModel::Trip& listed, const std::optional<HistoryModel::Trip>& lastTrip,
                      double dayStart);

} // namespace DayTotals

} // namespace fleet
