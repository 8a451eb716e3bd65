/*
 * Builds an AlertController and replaces its default fonts and colours before handing it out,
 * since the alert reads them when its view loads and later changes would come too late.
 */
#include "AlertFactory.hpp"

#include "Platform/Qt/QtColors.hpp"
#include "ViewHelpers.hpp"

namespace fleet {

std::shared_ptr<AlertController> AlertFactory::makeAlert(const std::optional<QString>& title,
                                                         const std::optional<QString>& message)
{
    auto alert = std::make_shared<AlertController>(title.value_or(QString()), message.value_or(QString()));
    alert->titleFont = systemFont(17);
    alert->titleColor = namedQColor("dark_gray_5");
    alert->messageFont = systemFont(13);
    alert->messageColor = namedQColor("dark_gray_5");
    return alert;
}

} // namespace fleet
