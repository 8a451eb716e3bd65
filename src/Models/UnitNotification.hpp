#pragma once

#include "Models/Features.hpp"
#include "Models/Item.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class Localization;

// A notification rule that the server keeps in a resource: when its trigger fires for one
// of its units, the server raises an event and carries out the rule's actions.
struct UnitNotification {
    // The kind of trigger, by the server's trigger names.
    enum class ControlType {
        unknown,
        speed,
        geozone,
        alarm,
        digital_input,
        msg_param,
        sensor_value,
        outage,
        idle,
        sms,
        interposition,
        address,
        msgs_counter,
        fuel_filling,
        fuel_theft,
        route_control,
        driver,
        trailer,
        tag,
        tag_alarm,
        service_intervals,
        speeding_gis,
        downtime,
        idling,
    };

    enum class Action {
        email,
        sms,
        message,
        mobile_apps,
        push_messages,
        event,
        exec_cmd,
        user_access,
        counter,
        store_counter,
        status,
        group_manipulation,
        email_report,
        route_control,
        drivers_reset,
        trailers_reset,
    };

    // A new rule of the resource and kind, with the push action only.
    UnitNotification(std::int64_t resourceId, ControlType controlType);

    std::int64_t id = 0;
    std::string name;
    std::string text;
    std::int64_t resourceId = 0;
    std::string sequenceNumber;
    double activatedTime = 0;
    double deactivatedTime = 0;
    std::int64_t maxActivatedCount = 0;
    std::int64_t flags = 0;
    std::int64_t triggerCount = 0;
    std::vector<std::int64_t> unitIdentifiers;
    std::vector<Action> actionList;
    ControlType controlType = ControlType::unknown;
    std::int64_t controlSum = 0;
    Json controlTypeParams = Json::object();

    // One entry of the resource's "unf" object; its key is the sequence number. Nothing
    // when a required key is missing or does not read.
    static std::optional<UnitNotification> fromEntry(const std::string& key, const Json& object,
                                                     std::int64_t resourceId);

    // "resource/update_notification" with the rule's thirteen fields.
    PropItem propItem() const;

    // Whether the app lets the user edit this rule: a kind the app's editor supports, and
    // the account's "notifications" service enabled.
    bool isEditableInApp(const std::optional<Features>& features) const;

    // The one-line summary of the trigger's parameters; none for kinds without one.
    // Speeds are in the measurement system of the account's resource (km/h without one).
    std::optional<std::string> parameterDescription(std::optional<MeasureUnitsType> accountMeasure,
                                                    const Localization& texts) const;

    friend bool operator==(const UnitNotification&, const UnitNotification&) = default;
};

template <>
struct RawValues<UnitNotification::ControlType> {
    static constexpr std::array<std::string_view, 24> names{
        "unknown",           "speed",        "geozone",      "alarm",        "digital_input",
        "msg_param",         "sensor_value", "outage",       "idle",         "sms",
        "interposition",     "address",      "msgs_counter", "fuel_filling", "fuel_theft",
        "route_control",     "driver",       "trailer",      "tag",          "tag_alarm",
        "service_intervals", "speeding_gis", "downtime",     "idling",
    };
};

template <>
struct RawValues<UnitNotification::Action> {
    static constexpr std::array<std::string_view, 16> names{
        "email",        "sms",           "message",       "mobile_apps",    "push_messages", "event",
        "exec_cmd",     "user_access",   "counter",       "store_counter",  "status",        "group_manipulation",
        "email_report", "route_control", "drivers_reset", "trailers_reset",
    };
};

// The localisation key of a kind's title, and the title itself.
std::string_view controlTypeTitleKey(UnitNotification::ControlType type);
std::string localizedTitle(UnitNotification::ControlType type, const Localization& texts);
// The kind whose title the rule wizard's type list showed: speed, parameter in a message,
// alarm or geofences; none for any other text.
std::optional<UnitNotification::ControlType> controlTypeFromLocalizedTitle(std::string_view title,
                                                                           const Localization& texts);

} // namespace fleet
