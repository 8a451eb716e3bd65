/*
 * Turns one entry of a resource's rules into a UnitNotification, turns a rule back into the
 * parameters of an update call, and makes the texts shown for it. fromEntry checks the required
 * keys before it builds anything, and propItem writes the same short keys, so the two have to
 * change together. The kind in controlType steers the rest: whether the rule can be edited, its
 * title key, and which members of controlTypeParams its summary reads. Those parameters stay raw
 * JSON, looked up by name when needed.
 */
#include "UnitNotification.hpp"

#include "Base/RawValue.hpp"
#include "Platform/Localization.hpp"

namespace fleet {

using ControlType = UnitNotification::ControlType;
using Action = UnitNotification::Action;

// Fields not set here keep the header's defaults, such as id 0 and an empty parameter object.
// fromEntry starts from this constructor too, so it has to clear the action put in here.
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
    // The keys read so far are all required: one that is absent or does not read rejects the whole
    // entry. The text and the trigger's parameters may be missing, so they are read after this
    // check. Past it the optionals can be dereferenced.
    if (!id || !name || !activated || !deactivated || !maxActivated || !flags || !triggers || !units || !actions ||
        !trigger || !crc)
        return std::nullopt;

    // A trigger name the enum lacks gives the kind unknown instead of rejecting the rule, which
    // then has a title but no summary and cannot be edited.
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
    // Without this, each rule read would also carry the constructor's mobile_apps action.
    rule.actionList.clear();
    // Names outside the enum are skipped and the others keep their order: email, an unlisted name,
    // event becomes email, event.
    for (const std::string& action : *actions)
        if (auto known = fromRawValue<Action>(action))
            rule.actionList.push_back(*known);
    rule.controlSum = *crc;
    // Anything but an object leaves the default empty object in place, so lookups by name still
    // have an object to search.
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
    // The resource id travels beside the parameters, and the sequence number is not sent.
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
        // The key's presence alone decides, whatever its value.
        editableKind = !controlTypeParams.contains("min_idle_time");
        break;
    default:
        break;
    }
    // Absent features count as the service being off.
    return editableKind && features && features->isEnabled(FeatureServiceRepresentation::notifications);
}

std::string_view controlTypeTitleKey(ControlType type)
{
    // Indexed by the enum's number, so the order must follow ControlType: alarm is 3 and gives
    // "Alarm (SOS)". The assertion below checks the count, not the order. Kinds may share a key,
    // as speed and speeding_gis do.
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
    static_assert(keys.size() == caseCount<ControlType>(), "one title key per kind");
    return keys[static_cast<std::size_t>(type)];
}

std::string localizedTitle(ControlType type, const Localization& texts)
{
    return texts.text(controlTypeTitleKey(type));
}

// Compares translated texts, so the title must come from the same language as `texts`. The title
// of speeding_gis gives speed, as both have one key.
std::optional<ControlType> controlTypeFromLocalizedTitle(std::string_view title, const Localization& texts)
{
    for (ControlType type : {ControlType::speed, ControlType::msg_param, ControlType::alarm, ControlType::geozone})
        if (localizedTitle(type, texts) == title)
            return type;
    return std::nullopt;
}

namespace {

// A parameter as the summary writes it; the empty text when absent.
std::string parameterText(const Json& params, std::string_view key)
{
    const Json* value = json::member(params, key);
    return value ? json::textForm(*value) : std::string();
}

// A bullet the bundled fonts draw (the spot of U+2981 they lack).
constexpr std::string_view bullet = " \u2022 ";

} // namespace

std::optional<std::string> UnitNotification::parameterDescription(std::optional<MeasureUnitsType> accountMeasure,
                                                                  const Localization& texts) const
{
    // An absent measure equals neither value and so gives km/h.
    bool imperial = accountMeasure == MeasureUnitsType::us || accountMeasure == MeasureUnitsType::ip;
    std::string speedUnit = texts.text(imperial ? "MPH" : "KMH");
    auto type = json::read(controlTypeParams, "type", json::text);
    switch (controlType) {
    case ControlType::speed:
        return parameterText(controlTypeParams, "min_speed") + " " + speedUnit + " - " +
               parameterText(controlTypeParams, "max_speed") + " " + speedUnit;
    case ControlType::geozone: {
        if (!type)
            return std::nullopt;
        // "0" means inside, and any other text means outside.
        std::string range =
            texts.text(*type == "0" ? "NOTIFICATION_PARAMETER_IN_GEOFENCE" : "NOTIFICATION_PARAMETER_OUT_GEOFENCE");
        auto names = json::read(controlTypeParams, "geofence_names", json::text);
        // With names "Depot" the summary is "Depot", the bullet and the range text; without names
        // it is the range text alone.
        if (names && !names->empty())
            return *names + std::string(bullet) + range;
        return range;
    }
    case ControlType::alarm:
        return texts.text("WARNING");
    case ControlType::msg_param: {
        if (!type)
            return std::nullopt;
        std::string range = texts.text(*type == "0" ? "NOTIFICATION_PARAMETER_MESSAGE_INSIDE_RANGE"
                                                    : "NOTIFICATION_PARAMETER_MESSAGE_OUTSIDE_RANGE");
        // For param "temp", bounds 0 and 10 and type "0" this gives "temp • 0 - 10 • " and the
        // inside-range text.
        return parameterText(controlTypeParams, "param") + std::string(bullet) +
               parameterText(controlTypeParams, "lower_bound") + " - " +
               parameterText(controlTypeParams, "upper_bound") + std::string(bullet) + range;
    }
    case ControlType::speeding_gis: {
        auto tolerance = json::read(controlTypeParams, "speeding_tolerance", json::text);
        if (tolerance && !tolerance->empty())
            return *tolerance + " " + speedUnit;
        return texts.text("NOTIFICATION_PARAM_DEFAULT");
    }
    default:
        return std::nullopt;
    }
}

} // namespace fleet
