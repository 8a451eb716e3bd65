/*
 * Builds the parameters of a create request for a notification rule from the editor's choices and
 * the session's data. A fixed base object comes first, then the trigger kind's defaults are joined
 * with the collected settings, and the trigger and its message text go in last.
 */
#include "Notifications/AddNotificationTransferModel.hpp"

#include "Base/RawValue.hpp"
#include "Platform/Localization.hpp"

namespace fleet {

namespace {

using ControlType = UnitNotification::ControlType;

Json emptySchedule()
{
    return Json{{"f1", 0}, {"f2", 0}, {"t1", 0}, {"t2", 0}, {"m", 0}, {"y", 0}, {"w", 0}};
}

// `params` starts as an empty object and not as null, so a kind without defaults can still take
// settings and sends "p" as {} when there are none.
struct TriggerDefaults {
    Json params = Json::object();
    const char* textKey = nullptr;
};

TriggerDefaults triggerDefaults(ControlType type)
{
    switch (type) {
    case ControlType::speed:
    case ControlType::speeding_gis:
        return {
            Json{{"sensor_type", ""}, {"sensor_name_mask", ""}, {"lower_bound", 0}, {"upper_bound", 0}, {"merge", 0}},
            "NOTIFICATION_SPEED_TXT"};
    case ControlType::geozone:
        return {Json{{"sensor_type", ""}, {"sensor_name_mask", ""}, {"merge", 0}, {"min_speed", 0}, {"max_speed", 0}},
                "NOTIFICATION_GEOZONE_TXT"};
    case ControlType::alarm:
        return {Json::object(), "NOTIFICATION_ALARM_TXT"};
    case ControlType::msg_param:
        return {Json{{"kind", 0}, {"textMask", ""}}, "NOTIFICATION_MSG_PARAM_TXT"};
    default:
        return {};
    }
}

} // namespace

Json AddNotificationTransferModel::notificationParams(const NotificationRuleOwner& owner,
                                                      const Localization& texts) const
{
    // The one action: delivery to this app for the signed-in user, as the app's name and the
    // user's id inside a compact JSON text.
    const Json apps = {{owner.appName, Json::array({owner.userId})}};
    Json params = {
        {"n", name},
        {"ta", owner.serverTime},
        {"td", 0},
        {"tz", owner.timeZoneValue},
        {"la", owner.language.empty() ? std::string("en") : owner.language},
        {"ma", 0},
        {"sch", emptySchedule()},
        {"ctrl_sch", emptySchedule()},
        {"un", unitIds},
        {"act", Json::array({Json{{"t", "mobile_apps"}, {"p", {{"apps", apps.dump()}}}}})},
        {"fl", 0},
        {"mast", 0},
        {"mpst", 0},
        {"cdt", 0},
        {"mmtd", 3600},
        {"cp", 3600},
    };
    auto [trigger, textKey] = triggerDefaults(controlType);
    // Settings that are not an object are passed over, as an array would be walked with its
    // indexes as keys. For a geozone trigger, "geozone_ids" is added, while a "min_speed" of 30 is
    // ignored and the default 0 stays.
    if (controlTypeSettings.is_object())
        for (const auto& [key, value] : controlTypeSettings.items())
            if (!trigger.contains(key))
                trigger[key] = value;
    params["trg"] = {{"p", std::move(trigger)}, {"t", std::string(rawValue(controlType))}};
    params["txt"] = textKey ? texts.text(textKey) : std::string();
    return params;
}

} // namespace fleet
