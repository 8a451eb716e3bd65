#pragma once

#include "Monitoring/GeocodeRequest.hpp"

#include "HistoryModel.hpp"
#include "HistoryReplies.hpp"
#include "Reports/ReportSettings.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fleet {

class ActionFactory;
class NetworkRequestAction;
class NetworkRequestProtocol;
class Unit;

// The Remote API calls of a history load and the readers of their replies. Builders send
// nothing; every call has the 60-second time-out of the factory.
namespace HistoryRequests {

// A time sent as unsigned whole seconds: the fraction dropped; negative or not finite
// times become 0 and times beyond the range its largest value, since the cast would be
// undefined.
std::uint64_t wholeSeconds(double time);

using ReportSettingsCompletion = std::function<void(const std::optional<ReportSettings>&)>;
// "unit/get_report_settings" {"itemId"}; the settings, or none on any failure.
std::shared_ptr<NetworkRequestAction> makeReportSettingsAction(const ActionFactory& factory, std::int64_t itemId,
                                                               ReportSettingsCompletion completion);

using RecordCompletion = std::function<void(Result<HistoryModel, NetworkServiceError>)>;
// "events/load" over one period: "detectors" one {"type", "filter1": 0} per name, and a
// "selector" with the names joined by ",", the same times and the detalization. The record's
// "id" is `timeFrom`.
std::shared_ptr<NetworkRequestAction> makeEventsLoadAction(const ActionFactory& factory, std::int64_t itemId,
                                                           std::uint64_t timeFrom, std::uint64_t timeTo, int ivalType,
                                                           const std::vector<std::string>& detectors,
                                                           std::uint64_t detalization, int measure,
                                                           RecordCompletion completion);

using NotificationsCompletion =
    std::function<void(Result<std::vector<HistoryModel::NotificationEvent>, NetworkServiceError>)>;
// "messages/load_interval" {"itemId", "timeFrom", "timeTo", "flags", "flagsMask", "loadCount"}.
std::shared_ptr<NetworkRequestAction> makeLoadIntervalAction(const ActionFactory& factory, std::int64_t itemId,
                                                             std::uint64_t flags, std::uint64_t flagsMask,
                                                             std::uint64_t loadCount, double timeFrom, double timeTo,
                                                             NotificationsCompletion completion);
// The notifications of a "messages/load_interval" reply, in reply order; messages that make
// no event are skipped. A failed call is `networkError`; any reply that is not an object
// with a list of objects under "messages" (a server "error" too) `unexpectedNetworkResponse`.
Result<std::vector<HistoryModel::NotificationEvent>, NetworkServiceError>
parseNotificationMessages(const NetworkResult& result);

using Interval = std::pair<double, double>;
// "s-e|s-e" of the intervals in whole seconds, then "trips{s>N}" with the speed filter,
// after a "&" when there are intervals.
std::string selectorExpression(const std::vector<Interval>& intervals, std::int64_t speedLimit, bool speedFilter);
// The speed the server is asked to filter trips above: the limit itself, or in km/h when a
// server of version 1.285 or older keeps the limit of a `us` or `ip` user in miles.
std::int64_t speedFilterLimit(std::int64_t speedLimit, std::string_view wsdkVersion, int measure);

using IntervalsCompletion = std::function<void(HistoryReplies::IntervalModels)>;
// "events/load" with a selector expression; one record per interval of the reply.
std::shared_ptr<NetworkRequestAction>
makeSelectorEventsAction(const ActionFactory& factory, const Unit& unit, std::uint64_t timeFrom, std::uint64_t timeTo,
                         int ivalType, const std::vector<std::string>& detectors,
                         const std::vector<Interval>& intervals, std::int64_t speedLimit, bool speedFilter,
                         std::uint64_t detalization, int measure, IntervalsCompletion completion);

// The place look-up calls, shared with live monitoring.
using fleet::makeZoneDataAction;
using fleet::makeZonesByPointAction;
using fleet::zoneData;
using fleet::zonesOfPoint;

} // namespace HistoryRequests
} // namespace fleet
