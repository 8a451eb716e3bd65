/*
 * Turns a notification rule into the JSON object kept for it and back again. Both directions spell
 * the same member keys by hand, so a key renamed on one side alone would make that value read back
 * as its default. Reading replaces a missing simple value with empty text or zero instead of
 * failing.
 */
#include "Storage/RlmUnitNotification.hpp"

#include "Storage/RlmChildren.hpp"

namespace fleet {

Json RlmUnitNotification::init(const UnitNotification& notification)
{
    // Starting from an explicit array keeps a rule without actions stored as an empty list, not as
    // null.
    Json actions = Json::array();
    for (auto action : notification.actionList)
        actions.push_back(rawValue(action));
    return {{"id", notification.id},
            {"name", notification.name},
            {"text", notification.text},
            {"resourceId", notification.resourceId},
            {"sequenceNumber", notification.sequenceNumber},
            {"activatedTime", notification.activatedTime},
            {"deactivatedTime", notification.deactivatedTime},
            {"maxActivatedCount", notification.maxActivatedCount},
            {"flags", notification.flags},
            {"triggerCount", notification.triggerCount},
            {"unitIdentifiers", notification.unitIdentifiers},
            {"actionList", std::move(actions)},
            {"controlType", rawValue(notification.controlType)},
            {"controlSum", notification.controlSum},
            {"controlTypeParams", RlmKeyValue::list(notification.controlTypeParams)}};
}

UnitNotification RlmUnitNotification::toNotification(const Json& stored)
{
    auto text = [&](const char* key) { return json::read(stored, key, json::text).value_or(""); };
    auto integer = [&](const char* key) { return json::read(stored, key, json::int64).value_or(0); };
    auto number = [&](const char* key) { return json::read(stored, key, json::number).value_or(0); };
    // Resolved before the rule is built, because the constructor takes the control type together
    // with the resource id.
    auto controlType = fromRawValue<UnitNotification::ControlType>(text("controlType"));
    UnitNotification notification(integer("resourceId"), controlType.value_or(UnitNotification::ControlType::unknown));
    notification.id = integer("id");
    notification.name = text("name");
    notification.text = text("text");
    notification.sequenceNumber = text("sequenceNumber");
    notification.activatedTime = number("activatedTime");
    notification.deactivatedTime = number("deactivatedTime");
    notification.maxActivatedCount = integer("maxActivatedCount");
    notification.flags = integer("flags");
    notification.triggerCount = integer("triggerCount");
    notification.controlSum = integer("controlSum");
    // Without this member the list stays as the constructor left it; a member that does not read
    // as a list of integers gives an empty one.
    if (const Json* units = json::member(stored, "unitIdentifiers"))
        notification.unitIdentifiers = json::list(*units, json::int64).value_or(std::vector<std::int64_t>{});
    // Cleared first, so that the result holds the stored actions alone, in stored order, and a
    // missing or non-array member gives no actions.
    notification.actionList.clear();
    if (const Json* actions = json::member(stored, "actionList"); actions && actions->is_array())
        for (const Json& name : *actions)
            if (auto action = fromRawValue<UnitNotification::Action>(json::text(name).value_or("")))
                notification.actionList.push_back(*action);
    if (const Json* params = json::member(stored, "controlTypeParams"))
        notification.controlTypeParams = RlmKeyValue::object(*params);
    return notification;
}

} // namespace fleet
