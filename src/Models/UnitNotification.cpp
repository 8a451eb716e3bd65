#include "UnitNotification.hpp"

namespace fleet {

using ControlType = UnitNotification::ControlType;
using Action = UnitNotification::Action;

UnitNotification::UnitNotification(std::int64_t resourceId, ControlType controlType)
    : resourceId(resourceId), actionList{Action::mobile_apps}, controlType(controlType)
{
}

std::optional<UnitNotification> UnitNotification::fromEntry(const std::string& key, const Json& object,
                                                           std::int64_t resourceId)
{
    if (!object.is_object())
        return std::nullopt;
    auto id = json::read(object, "id", json::int64);
    auto name = json::read(object, "n", json::text);
    auto activated = json::read(object, "ta", json::number);
    auto deactivated = json::read(object, "td", json::number);
    auto maxActivated = json::read(object, "ma", json::int64);
    auto flags = json::read(object, "fl", json::int64);
    auto triggers = json::read(object, "ac", json::int64);
    const Json* un = json::member(object, "un");
    auto units = un ? json::list(*un, json::int64) : std::nullopt;
    const Json* act = json::member(object, "act");
    auto actions = act ? json::list(*act, json::text) : std::nullopt;
    auto trigger = json::read(object, "trg", json::text);
    auto crc = json::read(object, "crc", json::int64);
    if (!id || !name || !activated || !deactivated || !maxActivated || !flags || !triggers || !units || !actions ||
        !trigger || !crc)
        return std::nullopt;

    UnitNotification rule(resourceId, fromRawValue<ControlType>(*trigger).value_or(ControlType::unknown));
    rule.id = *id;
    rule.name = *name;
    rule.text = json::read(object, "txt", json::text).value_or("");
    rule.sequenceNumber = key;
    rule.activatedTime = *activated;
    rule.deactivatedTime = *deactivated;
    rule.maxActivatedCount = *maxActivated;
    rule.flags = *flags;
    rule.triggerCount = *triggers;
    rule.unitIdentifiers = std::move(*units);
    rule.actionList.clear();
    for (const std::string& action : *actions)
        if (auto known = fromRawValue<Action>(action))
            rule.actionList.push_back(*known);
    rule.controlSum = *crc;
    if (const Json* params = json::member(object, "trg_p"); params && params->is_object())
        rule.controlTypeParams = *params;
    return rule;
}

PropItem UnitNotification::propItem() const
{
    Json actions = Json::array();
    for (Action action : actionList)
        actions.push_back(rawValue(action));
    Json params = {
        {"id", id},
        {"n", name},
        {"txt", text},
        {"ta", activatedTime},
        {"td", deactivatedTime},
        {"ma", maxActivatedCount},
        {"fl", flags},
        {"ac", triggerCount},
        {"un", unitIdentifiers},
        {"act", actions},
        {"trg", rawValue(controlType)},
        {"crc", controlSum},
        {"trg_p", controlTypeParams},
    };
    return PropItem{resourceId, "resource/update_notification", std::move(params)};
}

bool UnitNotification::isEditableInApp(const std::optional<Features>& features) const
{
    bool editableKind = false;
    switch (controlType) {
    case ControlType::geozone:
    case ControlType::alarm:
    case ControlType::msg_param:
    case ControlType::speeding_gis:
        editableKind = true;
        break;
    case ControlType::speed:
        editableKind = !controlTypeParams.contains("min_idle_time");
        break;
    default:
        break;
    }
    return editableKind && features && features->isEnabled(FeatureServiceRepresentation::notifications);
}

std::string_view controlTypeTitleKey(ControlType type)
{
    static constexpr std::array<std::string_view, 24> keys{
        "None",
        "SPEED",
        "NOTIFICATION_GEOFENCES",
        "Alarm (SOS)",
        "Digital input",
        "NOTIFICATION_PARAMETER_MESSAGE",
        "Sensor value",
        "Connection loss",
        "Idling",
        "SMS",
        "Interposition of units",
        "Address",
        "Excess of messages",
        "Fuel filling",
        "Fuel theft",
        "Route progress",
        "Driver",
        "Trailer",
        "Passenger activity",
        "Passenger alarm",
        "Maintenance",
        "SPEED",
        "OFF_TIME",
        "OFF_TIME",
    };
    return keys[static_cast<std::size_t>(type)];
}

} // namespace fleet
