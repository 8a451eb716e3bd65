#include "HistoryRequests.hpp"

#include "Models/Unit.hpp"
#include "Network/ActionFactory.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace fleet::HistoryRequests {

namespace {

using Kind = NetworkServiceError::Kind;

Json detectorList(const std::vector<std::string>& detectors)
{
    Json list = Json::array();
    for (const auto& name : detectors)
        list.push_back({{"type", name}, {"filter1", 0}});
    return list;
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const auto& name : names)
        text += (text.empty() ? "" : ",") + name;
    return text;
}

// A whole decimal number read in the C locale, the whole text and nothing around it.
std::optional<double> versionNumber(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// The params of every "events/load" of a history load; the selector says what is selected.
Json eventsLoadParams(std::int64_t itemId, std::uint64_t timeFrom, std::uint64_t timeTo, int ivalType,
                      const std::vector<std::string>& detectors, int measure, Json selector)
{
    selector["timeFrom"] = timeFrom;
    selector["timeTo"] = timeTo;
    return {{"itemId", itemId},
            {"ivalType", ivalType},
            {"timeFrom", timeFrom},
            {"timeTo", timeTo},
            {"measure", measure},
            {"detectors", detectorList(detectors)},
            {"selector", std::move(selector)}};
}

} // namespace

std::uint64_t wholeSeconds(double time)
{
    if (!(time > 0))
        return 0;
    if (time >= 18446744073709551616.0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(time);
}

std::shared_ptr<NetworkRequestAction> makeReportSettingsAction(const ActionFactory& factory, std::int64_t itemId,
                                                               ReportSettingsCompletion completion)
{
    return factory.makeAction("unit/get_report_settings", Json{{"itemId", itemId}},
                              [completion = std::move(completion)](const NetworkResult& result) {
                                  auto decoded = decodeReportSettingsReply(result);
                                  if (completion)
                                      completion(decoded.errorIf() ? std::nullopt
                                                                   : std::optional<ReportSettings>(decoded.value()));
                              });
}

std::shared_ptr<NetworkRequestAction> makeEventsLoadAction(const ActionFactory& factory, std::int64_t itemId,
                                                           std::uint64_t timeFrom, std::uint64_t timeTo, int ivalType,
                                                           const std::vector<std::string>& detectors,
                                                           std::uint64_t detalization, int measure,
                                                           RecordCompletion completion)
{
    Json params = eventsLoadParams(itemId, timeFrom, timeTo, ivalType, detectors, measure,
                                   {{"type", joined(detectors)}, {"detalization", detalization}});
    return factory.makeAction("events/load", std::move(params),
                              [detectors, timeFrom, completion = std::move(completion)](const NetworkResult& result) {
                                  if (completion)
                                      completion(HistoryReplies::parseDayHistory(result, detectors, timeFrom));
                              });
}

std::shared_ptr<NetworkRequestAction> makeLoadIntervalAction(const ActionFactory& factory, std::int64_t itemId,
                                                             std::uint64_t flags, std::uint64_t flagsMask,
                                                             std::uint64_t loadCount, double timeFrom, double timeTo,
                                                             NotificationsCompletion completion)
{
    Json params = {{"itemId", itemId}, {"timeFrom", timeFrom},   {"timeTo", timeTo},
                   {"flags", flags},   {"flagsMask", flagsMask}, {"loadCount", loadCount}};
    return factory.makeAction("messages/load_interval", std::move(params),
                              [completion = std::move(completion)](const NetworkResult& result) {
                                  if (completion)
                                      completion(parseNotificationMessages(result));
                              });
}

Result<std::vector<HistoryModel::NotificationEvent>, NetworkServiceError>
parseNotificationMessages(const NetworkResult& result)
{
    using Outcome = Result<std::vector<HistoryModel::NotificationEvent>, NetworkServiceError>;
    if (result.errorIf())
        return Outcome::failure(NetworkServiceError::transportFailure(*result.errorIf()));
    const Json* messages = result.value().is_object() ? json::member(result.value(), "messages") : nullptr;
    if (!messages || !messages->is_array())
        return Outcome::failure(NetworkServiceError::of(Kind::unexpectedNetworkResponse));
    std::vector<HistoryModel::NotificationEvent> events;
    events.reserve(messages->size());
    for (const auto& message : *messages) {
        if (!message.is_object())
            return Outcome::failure(NetworkServiceError::of(Kind::unexpectedNetworkResponse));
        if (auto event = HistoryModel::NotificationEvent::fromMessage(message))
            events.push_back(std::move(*event));
    }
    return Outcome::success(std::move(events));
}

std::string selectorExpression(const std::vector<Interval>& intervals, std::int64_t speedLimit, bool speedFilter)
{
    std::string expression;
    for (const auto& [start, end] : intervals) {
        if (!expression.empty())
            expression += '|';
        expression += std::to_string(wholeSeconds(start)) + "-" + std::to_string(wholeSeconds(end));
    }
    if (speedFilter)
        expression += (expression.empty() ? "" : "&") + std::string("trips{s>") + std::to_string(speedLimit) + "}";
    return expression;
}

std::int64_t speedFilterLimit(std::int64_t speedLimit, std::string_view wsdkVersion, int measure)
{
    const auto version = versionNumber(wsdkVersion);
    if (!version || *version > 1.285 || (measure != 1 && measure != 2))
        return speedLimit;
    const double converted = std::trunc(static_cast<double>(speedLimit) * 1.609344);
    if (!std::isfinite(converted) || std::fabs(converted) >= 9.2e18)
        return speedLimit;
    return static_cast<std::int64_t>(converted);
}

std::shared_ptr<NetworkRequestAction>
makeSelectorEventsAction(const ActionFactory& factory, const Unit& unit, std::uint64_t timeFrom, std::uint64_t timeTo,
                         int ivalType, const std::vector<std::string>& detectors,
                         const std::vector<Interval>& intervals, std::int64_t speedLimit, bool speedFilter,
                         std::uint64_t detalization, int measure, IntervalsCompletion completion)
{
    Json params = eventsLoadParams(
        unit.id, timeFrom, timeTo, ivalType, detectors, measure,
        {{"expr", selectorExpression(intervals, speedLimit, speedFilter)}, {"detalization", detalization}});
    return factory.makeAction(
        "events/load", std::move(params),
        [unit, detectors, timeFrom, completion = std::move(completion)](const NetworkResult& result) {
            if (completion)
                completion(HistoryReplies::parseIntervalHistory(result, detectors, timeFrom, unit));
        });
}

} // namespace fleet::HistoryRequests
