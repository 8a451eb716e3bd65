#include "EditNotificationViewModel.hpp"

#include "Models/UnitNotification.hpp"
#include "Units/EditList/ItemsManager.hpp"

#include <charconv>
#include <cstdint>

namespace fleet {

const char* titleKey(EditNotificationListType type)
{
    switch (type) {
    case EditNotificationListType::name:
        return "NOTIFICATION_NAME";
    case EditNotificationListType::units:
        return "UNITS_SIDE_MENU";
    case EditNotificationListType::controlType:
        return "NOTIFICATION_TRIGGER_TYPE";
    case EditNotificationListType::settings:
        return "NOTIFICATION_SETTINGS_TRIGGER_TYPE";
    case EditNotificationListType::remove:
        return "NOTIFICATION_DELETE";
    case EditNotificationListType::geofenceControlType:
        return "NOTIFICATION_PARAMETER_MESSAGE_TRIGGER";
    case EditNotificationListType::registerEvent:
        return "REGISTER_EVENT_FOR_UNIT";
    }
    return "NOTIFICATION_NAME";
}

std::optional<Json> requestParams(const EditNotificationViewModel& row)
{
    const std::any& value = row.selectedValue;
    switch (row.type) {
    case EditNotificationListType::name:
        if (const auto* name = std::any_cast<std::string>(&value))
            return Json{{"n", *name}};
        break;
    case EditNotificationListType::units:
        if (const auto* items = std::any_cast<std::vector<EditInfo>>(&value)) {
            Json ids = Json::array();
            for (const auto& item : *items)
                ids.push_back(item.id);
            return Json{{"un", std::move(ids)}};
        }
        break;
    case EditNotificationListType::controlType:
        if (const auto* type = std::any_cast<UnitNotification::ControlType>(&value))
            return Json{{"t", std::string(rawValue(*type))}};
        break;
    case EditNotificationListType::settings:
        if (const auto* params = std::any_cast<Json>(&value); params && params->is_object())
            return Json{{"p", *params}};
        break;
    case EditNotificationListType::remove:
    case EditNotificationListType::geofenceControlType:
    case EditNotificationListType::registerEvent:
        break;
    }
    return std::nullopt;
}

bool isSwitchValueOn(std::string_view value)
{
    std::int64_t number = 0;
    const auto* end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(value.data(), end, number);
    return error == std::errc() && stop == end && !value.empty() && number != 0;
}

} // namespace fleet
