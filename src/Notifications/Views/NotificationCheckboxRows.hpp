#pragma once

#include "Commons/Views/CheckboxTableViewCell.hpp"
#include "Notifications/EditNotificationViewModel.hpp"

namespace fleet {

class Localization;

// Sets the kit's checkbox cell up as a row of the notification editor: the row's localised
// title over its values.
void configure(CheckboxTableViewCell& cell, const EditNotificationViewModel& notificationModel,
               const Localization& texts);

} // namespace fleet
