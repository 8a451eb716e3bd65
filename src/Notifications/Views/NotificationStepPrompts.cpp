/*
 * Builds two modal dialogs, one that asks for a text and one that asks a yes or no question, and
 * presents them over the screen passed in. The answer comes through the completion, which is moved
 * into the dialog's callbacks. Strings turn from std::string into QString on the way in, and a
 * confirmed text goes back the other way.
 */
#include "NotificationStepPrompts.hpp"

#include "Commons/Views/AlertController.hpp"
#include "Commons/Views/AlertFactory.hpp"
#include "Commons/Views/TextInputAlertController.hpp"
#include "Commons/Views/ViewController.hpp"

#include <memory>

namespace fleet {

namespace {

// Decides whether the typed text can be confirmed: an empty text or " \t" gives false, " a" gives
// true at its second character. Other white space, such as a line break, counts as content.
bool hasName(const QString& text)
{
    for (QChar c : text)
        if (c != u' ' && c != u'\t')
            return true;
    return false;
}

} // namespace

void presentNotificationNamePrompt(ViewController& owner, const std::string& title, const std::string& text,
                                   const std::string& confirmTitle, const std::string& cancelTitle,
                                   std::function<void(std::optional<std::string>)> completion)
{
    auto prompt = std::make_shared<TextInputAlertController>(
        QString::fromStdString(title), QString::fromStdString(text), QString::fromStdString(confirmTitle),
        QString::fromStdString(cancelTitle), hasName,
        [completion = std::move(completion)](const std::optional<QString>& typed) {
            // An empty completion is allowed. The text is handed on untrimmed, so " a " keeps its
            // spaces.
            if (completion)
                completion(typed ? std::optional(typed->toStdString()) : std::nullopt);
        });
    owner.present(prompt, true);
}

void presentNotificationQuestion(ViewController& owner, const std::string& title, const std::string& message,
                                 const std::string& noTitle, const std::string& yesTitle,
                                 std::function<void(bool)> completion)
{
    auto alert = AlertFactory::makeAlert(QString::fromStdString(title), QString::fromStdString(message));
    // Two buttons need the one completion, so both callbacks share it instead of holding a copy
    // each.
    auto answer = std::make_shared<std::function<void(bool)>>(std::move(completion));
    alert->addAction(std::make_shared<AlertAction>(QString::fromStdString(noTitle), AlertAction::Style::defaultStyle,
                                                   [answer](AlertAction&) {
                                                       if (*answer)
                                                           (*answer)(false);
                                                   }));
    auto yes = std::make_shared<AlertAction>(QString::fromStdString(yesTitle), AlertAction::Style::defaultStyle,
                                             [answer](AlertAction&) {
                                                 if (*answer)
                                                     (*answer)(true);
                                             });
    alert->addAction(yes);
    alert->setPreferredAction(yes);
    alert->modalTransitionStyle = ViewController::ModalTransitionStyle::crossDissolve;
    owner.present(alert, true);
}

} // namespace fleet
