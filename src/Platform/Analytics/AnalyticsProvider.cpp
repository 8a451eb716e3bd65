/*
 * Turns the app's events into names and parameters and reports them to two clients. Screens are
 * timed for the second client: AnalyticsProviderImpl remembers the screen being timed and ends it
 * when another one is logged, so at most one is open at a time. The other events pass through
 * without touching that state. LogAnalyticsClient is a client that writes each call to the log,
 * and the functions at the top supply the names, the texts of values and the user property groups.
 */
#include "AnalyticsProvider.hpp"

#include <array>
#include <iomanip>
#include <iostream>
#include <mutex>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

namespace fleet {

namespace {

// Indexed by the enum's value, so the order has to match AnalyticsPathEvent exactly: path_video is
// the last in both, at 23. A new event needs its name at the same position and a larger array
// size.
constexpr std::array<const char*, 24> pathEventNames = {
    "path_unit_list",          "path_map",
    "path_unit_details",       "path_reports",
    "path_notifications",      "path_geofences",
    "path_statuses",           "path_unitlist_changed",
    "path_unit_check_info",    "path_unit_select_date",
    "path_unit_select_event",  "path_report_execute",
    "path_report_share",       "path_notifications_filter",
    "path_notifications_view", "path_notifications_settings",
    "path_notifications_new",  "path_notifications_switch",
    "path_notifications_edit", "path_geofences_new",
    "path_geofences_edit",     "path_geofences_visibility",
    "path_map_route",          "path_video",
};

// The parameters come from a map and so appear in key order, for example {count: 3, shared: true}.
// No parameters give {}.
std::string describe(const AnalyticsParameters& parameters)
{
    std::string text = "{";
    for (const auto& [key, value] : parameters) {
        // More than the opening brace means that a pair is already there and needs a comma after
        // it.
        if (text.size() > 1)
            text += ", ";
        text += fmt::format("{}: {}", key, toString(value));
    }
    return text + "}";
}

} // namespace

std::string toString(const AnalyticsValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value))
        return *text;
    if (const auto* number = std::get_if<std::int64_t>(&value))
        return std::to_string(*number);
    // Only the Boolean is left here. A further type in the variant would need its own test above,
    // or std::get would throw.
    return std::get<bool>(value) ? "true" : "false";
}

const char* rawValue(AnalyticsPathEvent event)
{
    // at() throws for a value outside the enum's range instead of reading past the array.
    return pathEventNames.at(static_cast<std::size_t>(event));
}

bool isScreenEvent(AnalyticsPathEvent event)
{
    switch (event) {
    case AnalyticsPathEvent::path_unit_list:
    case AnalyticsPathEvent::path_map:
    case AnalyticsPathEvent::path_unit_details:
    case AnalyticsPathEvent::path_reports:
    case AnalyticsPathEvent::path_notifications:
    case AnalyticsPathEvent::path_geofences:
    case AnalyticsPathEvent::path_statuses:
    case AnalyticsPathEvent::path_video:
        return true;
    // An event not listed above counts as a plain one, so a new screen has to be added to the list
    // to be timed.
    default:
        return false;
    }
}

namespace analyticsUserProperty {

// The upper bounds belong to the lower group: 6 gives "small", 7 and 50 give "medium", 51 gives
// "big".
std::optional<std::string> unitListCountValue(std::size_t monitoredUnitCount)
{
    if (monitoredUnitCount == 0)
        return std::nullopt;
    if (monitoredUnitCount <= 6)
        return "small";
    if (monitoredUnitCount <= 50)
        return "medium";
    return "big";
}

// The limits are one day and three days in seconds, each still in the lower group: 86400 gives
// "everyday", 100000 gives "1_3_days" and 259201 gives "3_plus_days".
std::string visitsValue(double secondsSinceSessionCreation)
{
    if (secondsSinceSessionCreation <= 86'400)
        return "everyday";
    if (secondsSinceSessionCreation <= 259'200)
        return "1_3_days";
    return "3_plus_days";
}

} // namespace analyticsUserProperty

// Both clients have to be non-null, as the methods below call them directly.
AnalyticsProviderImpl::AnalyticsProviderImpl(std::shared_ptr<AnalyticsClient> first,
                                             std::shared_ptr<AnalyticsClient> second, std::string analyticsKey)
    : first_(std::move(first)), second_(std::move(second)), analyticsKey_(std::move(analyticsKey))
{
}

void AnalyticsProviderImpl::log(AnalyticsPathEvent event)
{
    const std::string name = rawValue(event);
    const bool screen = isScreenEvent(event);
    if (screen) {
        // The same screen logged again is dropped for both clients, so its running time is not
        // started anew.
        if (lastTimedEventName_ == name)
            return;
        // The old screen ends before the new one starts. After path_map, logging path_reports
        // makes the second client end path_map and then begin path_reports. A plain event in
        // between leaves path_map running.
        if (lastTimedEventName_)
            second_->endTimedEvent(*lastTimedEventName_, {});
        // The first client has no timed events, so it gets a screen as a "screen_view" with the
        // name as a parameter.
        first_->logEvent("screen_view", {{"screen_name", name}, {"screen_class", name}}, false);
        lastTimedEventName_ = name;
    } else {
        first_->logEvent(name, {}, false);
    }
    second_->logEvent(name, {}, screen);
}

// Never timed and never compared with the last screen, even if the name is that of a screen.
void AnalyticsProviderImpl::logEvent(const std::string& name, const AnalyticsParameters& parameters)
{
    first_->logEvent(name, parameters, false);
    second_->logEvent(name, parameters, false);
}

void AnalyticsProviderImpl::setUserProperty(const std::string& value, const std::string& name)
{
    first_->setUserProperty(value, name);
    second_->setUserProperty(value, name);
}

void AnalyticsProviderImpl::startSession(const std::string& userId)
{
    first_->setUserId(userId);
    second_->setUserId(userId);
    // Started after the user id is set, so the session begins with the user known. Only the second
    // client gets the key.
    second_->startSession(analyticsKey_);
}

void AnalyticsProviderImpl::logMessage(const std::string& message)
{
    // std::quoted puts the message in double quotes and escapes quotes and backslashes inside it,
    // while the log line below takes it as it is.
    std::cout << std::quoted(message) << '\n';
    spdlog::debug("{}", message);
}

// Empty until the first screen is logged; from then on it names the latest screen.
std::optional<std::string> AnalyticsProviderImpl::lastTimedEventName() const
{
    return lastTimedEventName_;
}

LogAnalyticsClient::LogAnalyticsClient(std::string name) : name_(std::move(name)) {}

void LogAnalyticsClient::logEvent(const std::string& name, const AnalyticsParameters& parameters, bool timed)
{
    // `timed` changes only the wording of the line; no time is measured here.
    spdlog::info("analytics {}: {}event {} {}", name_, timed ? "timed " : "", name, describe(parameters));
}

void LogAnalyticsClient::endTimedEvent(const std::string& name, const AnalyticsParameters& parameters)
{
    spdlog::info("analytics {}: end of timed event {} {}", name_, name, describe(parameters));
}

void LogAnalyticsClient::setUserId(const std::string& userId)
{
    spdlog::info("analytics {}: user id {}", name_, userId);
}

void LogAnalyticsClient::setUserProperty(const std::string& value, const std::string& name)
{
    spdlog::info("analytics {}: user property {} = {}", name_, name, value);
}

void LogAnalyticsClient::startSession(const std::string&)
{
    // The key is a setting of the build and stays out of the log.
    spdlog::info("analytics {}: session started", name_);
}

} // namespace fleet
