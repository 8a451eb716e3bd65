#pragma once

#include "HistoryContext.hpp"
#include "HistoryModel.hpp"
#include "Network/NetworkServiceError.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace fleet {

// The merges of the follow-up replies of a day's load into the day's record. Each changes
// only the members it names; a reply with an error changes nothing. The caller applies them
// one at a time, in the order of the batch (trip details before speedings). The replies
// are taken whole, so that their trips move into the record.
namespace FollowUpHandlers {

// Trip details: `trips` := the trips of every record of the reply, in order (empty too).
void applyTripDetails(std::vector<HistoryModel> reply, const std::optional<NetworkServiceError>& error,
                      HistoryModel& model);

// The next day: its ignition intervals appended, its first trip as `firstTripOfNextDay`.
void applyNextDayDetails(const std::optional<HistoryModel>& reply, const std::optional<NetworkServiceError>& error,
                         HistoryModel& model);

// Over-limit segments as speedings: those lasting at least `speedingMinDuration` whole
// seconds and not starting before the first trip go to every trip they overlap in server
// local time; the ones no trip took become the record's own `speedings` (absent when none).
void applySpeedings(std::vector<HistoryModel> reply, const std::optional<NetworkServiceError>& error,
                    std::int64_t speedLimit, HistoryModel& model, std::int64_t speedingMinDuration,
                    const HistoryContext& context);

// The day's trips: `tripsInDay` := the trips of every record of the reply (empty too).
void applyDayTrips(std::vector<HistoryModel> reply, const std::optional<NetworkServiceError>& error,
                   HistoryModel& model);

// The speeding a segment stands for, with the unconverted limit.
HistoryModel::Speeding speeding(const HistoryModel::Trip& segment, std::int64_t speedLimit);

} // namespace FollowUpHandlers

} // namespace fleet
