/*
 * Fills a checkbox cell from a row's model, with the title looked up by type and missing values
 * taken as none.
 */
#include "NotificationCheckboxRows.hpp"

#include "Platform/Localization.hpp"

namespace fleet {

void configure(CheckboxTableViewCell& cell, const EditNotificationViewModel& notificationModel,
               const Localization& texts)
{
    cell.setup(QString::fromStdString(texts.text(titleKey(notificationModel.type))),
               notificationModel.values.value_or(std::vector<std::string>{}));
}

} // namespace fleet
