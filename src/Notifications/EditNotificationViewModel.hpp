#pragma once

#include "Base/Json.hpp"

#include <any>
#include <optional>
#include <string>
#include <string_view>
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

// One row of the notification editor; `selectedValue` holds whatever the row's kind selects:
// the name (std::string), the units and groups (std::vector<EditInfo>), the trigger kind
// (UnitNotification::ControlType), the trigger's parameters (Json), the chosen inside/outside
// entry (std::string), the event registration ("1" or "0").
struct EditNotificationViewModel {
    EditNotificationListType type = EditNotificationListType::name;
    std::optional<std::string> detail;
    std::any selectedValue;
    double sectionHeight = 0;
    std::optional<std::vector<std::string>> values;
};

// The localisation key of the title of a notification editor's row.
const char* titleKey(EditNotificationListType type);

// The row's part of a rule's update: "n", "un" (the items' ids in order), "t" (the kind's raw
// value) or "p"; none for the other kinds or a selected value of another type.
std::optional<Json> requestParams(const EditNotificationViewModel& row);

// Whether a switch row's value is on: a whole number other than zero, the whole text.
bool isSwitchValueOn(std::string_view value);

} // namespace fleet
