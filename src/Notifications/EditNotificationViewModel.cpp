#include "EditNotificationViewModel.hpp"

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

} // namespace fleet
