#pragma once

#include "HistoryModel.hpp"
#include "Network/NetworkRequest.hpp"
#include "Network/NetworkServiceError.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class ActionFactory;
class NetworkRequestAction;
class Unit;

// One track to load: the unit, and the start and end in Unix seconds.
struct HistoryTrackRequest {
    std::int64_t id = 0;
    double fromTime = 0;
    double toTime = 0;
};

// "messages/get_packed_messages" with {"itemId", "timeFrom", "timeTo"}, time-out 60 s.
std::shared_ptr<NetworkRequestAction> makePackedMessagesAction(const ActionFactory& factory,
                                                               const HistoryTrackRequest& track,
                                                               NetworkCompletionHandler completion);

// The readers of the history replies. The server answers "events/load" per detector type
// with records grouped under numbered members; the readers re-pack that into the history
// record's JSON shape and decode it strictly. They hold no state, run on the reply's thread
// and never throw: a failed call gives `networkError`, any other shape
// `responseConvertingFailed` (a server "error" reply lacks the members and ends there too).
namespace HistoryReplies {

struct IntervalModels {
    std::vector<HistoryModel> models;
    std::optional<NetworkServiceError> error;
};

// The packed track: the reply's "messages" text.
Result<std::string, NetworkServiceError> parsePackedTrack(const NetworkResult& result);

// A day (or any period) under one "selector" object: every requested detector must be
// there as a type table. The record's "id" is the request's "timeFrom".
Result<HistoryModel, NetworkServiceError>
parseDayHistory(const NetworkResult& result, const std::vector<std::string>& detectors, std::uint64_t timeFrom);

// One record per interval of a "selector" list; an interval that gives none is left out.
IntervalModels parseIntervalHistory(const NetworkResult& result, const std::vector<std::string>& detectors,
                                    std::uint64_t timeFrom, const Unit& unit);

// One interval: its first trip alone under "trips", with the fuel the unit's fuel-level
// sensors used in it as "consumption" and the interval's speedings.
std::optional<HistoryModel> repackInterval(const Json& interval, const std::vector<std::string>& detectors,
                                           std::uint64_t timeFrom, const Unit& unit);

// A type table's records in one list, each object given "id" from its member's name (or
// losing "id" when the name is no decimal integer).
Json flatten(const Json& typeTable);

} // namespace HistoryReplies

} // namespace fleet
