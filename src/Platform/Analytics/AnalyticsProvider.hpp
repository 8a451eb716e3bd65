#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace fleet {

// A parameter value: a text, a whole number (reported as decimal text) or a Boolean.
using AnalyticsValue = std::variant<std::string, std::int64_t, bool>;
using AnalyticsParameters = std::map<std::string, AnalyticsValue>;

std::string toString(const AnalyticsValue& value);

// The app's path events; the raw value is the reported name.
enum class AnalyticsPathEvent {
    path_unit_list,
    path_map,
    path_unit_details,
    path_reports,
    path_notifications,
    path_geofences,
    path_statuses,
    path_unitlist_changed,
    path_unit_check_info,
    path_unit_select_date,
    path_unit_select_event,
    path_report_execute,
    path_report_share,
    path_notifications_filter,
    path_notifications_view,
    path_notifications_settings,
    path_notifications_new,
    path_notifications_switch,
    path_notifications_edit,
    path_geofences_new,
    path_geofences_edit,
    path_geofences_visibility,
    path_map_route,
    path_video,
};

const char* rawValue(AnalyticsPathEvent event);
// The eight screens, reported as timed events.
bool isScreenEvent(AnalyticsPathEvent event);

// One analytics client. The first client of the app takes plain events; the second also
// timed events and a session start with the build's key.
class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;

    virtual void logEvent(const std::string& name, const AnalyticsParameters& parameters, bool timed) = 0;
    virtual void endTimedEvent(const std::string& name, const AnalyticsParameters& parameters) = 0;
    virtual void setUserId(const std::string& userId) = 0;
    virtual void setUserProperty(const std::string& value, const std::string& name) = 0;
    virtual void startSession(const std::string& analyticsKey) = 0;
};

// What the app reports about its use.
class AnalyticsProvider {
public:
    virtual ~AnalyticsProvider() = default;

    virtual void log(AnalyticsPathEvent event) = 0;
    virtual void logEvent(const std::string& name, const AnalyticsParameters& parameters) = 0;
    virtual void setUserProperty(const std::string& value, const std::string& name) = 0;
    virtual void startSession(const std::string& userId) = 0;
    // A diagnostic line: printed to the standard output and written to the log at debug level.
    virtual void logMessage(const std::string& message) = 0;
};

// The user properties set after each sign-in.
namespace analyticsUserProperty {
constexpr const char* unitListCount = "user_unit_list_count";
constexpr const char* visits = "user_visits";
// "small" for 1 to 6 monitored units, "medium" up to 50, "big" above; none for no units.
std::optional<std::string> unitListCountValue(std::size_t monitoredUnitCount);
// From the seconds since the first sign-in on this installation.
std::string visitsValue(double secondsSinceSessionCreation);
} // namespace analyticsUserProperty

// The app's analytics: every event goes to both clients. No third-party service is
// reachable, so the clients of the app write what they receive to the app's log.
class AnalyticsProviderImpl final : public AnalyticsProvider {
public:
    AnalyticsProviderImpl(std::shared_ptr<AnalyticsClient> first, std::shared_ptr<AnalyticsClient> second,
                          std::string analyticsKey);

    void log(AnalyticsPathEvent event) override;
    void logEvent(const std::string& name, const AnalyticsParameters& parameters) override;
    void setUserProperty(const std::string& value, const std::string& name) override;
    void startSession(const std::string& userId) override;
    void logMessage(const std::string& message) override;

    std::optional<std::string> lastTimedEventName() const;

private:
    std::shared_ptr<AnalyticsClient> first_;
    std::shared_ptr<AnalyticsClient> second_;
    std::string analyticsKey_;
    std::optional<std::string> lastTimedEventName_;
};

// An analytics client that writes each call as an info line to the app's log.
class LogAnalyticsClient final : public AnalyticsClient {
public:
    explicit LogAnalyticsClient(std::string name);

    void logEvent(const std::string& name, const AnalyticsParameters& parameters, bool timed) override;
    void endTimedEvent(const std::string& name, const AnalyticsParameters& parameters) override;
    void setUserId(const std::string& userId) override;
    void setUserProperty(const std::string& value, const std::string& name) override;
    void startSession(const std::string& analyticsKey) override;

private:
    std::string name_;
};

} // namespace fleet
