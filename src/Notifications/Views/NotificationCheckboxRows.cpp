#include "NotificationCheckboxRows.hpp"

#include "Platform/Localization.hpp"

namespace fleet {

void configure(CheckboxTableViewCell& cell, const EditNotificationViewModel& notificationModel)
{
    cell.setup(QString::fromStdString(localized(titleKey(notificationModel.type))),
               notificationModel.values.value_or(std::vector<std::string>{}));
}

} // namespace fleet
