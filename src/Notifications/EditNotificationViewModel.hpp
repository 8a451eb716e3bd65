#pragma once

#include <any>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

// The sections of the notification editor, in their order.
enum class EditNotificationListType {
    name,
    units,
    controlType,
    settings,
    remove,
    geofenceControlType,
    registerEvent
};

// One row of the notification editor; `selectedValue` holds whatever the row's kind selects.
struct EditNotificationViewModel {
    EditNotificationListType type = EditNotificationListType::name;
    std::optional<std::string> detail;
    std::any selectedValue;
    double sectionHeight = 0;
    std::optional<std::vector<std::string>> values;
};

// The localisation key of the title of a notification editor's row.
const char* titleKey(EditNotificationListType type);

} // namespace fleet
