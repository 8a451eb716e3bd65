/*
 * Turns prompt requests into alert screens and presents them on whichever screen is frontmost at
 * that moment. Both entry points look up the presenter first and drop the request if there is
 * none, so the caller's callbacks then do not run.
 */
#include "HelpPromptDialogs.hpp"

#include "Commons/Views/AlertFactory.hpp"
#include "Commons/Views/TextViewAlertController.hpp"

namespace fleet {

std::shared_ptr<ViewController> HelpPromptDialogs::presenter() const
{
    auto screen = topScreen_ ? topScreen_() : nullptr;
    // Follows the chain of presented screens to its end, so that a prompt opens over a dialog
    // already showing and not beneath it. An unset topScreen_ gives null.
    while (screen && screen->presentedViewController())
        screen = screen->presentedViewController();
    return screen;
}

void HelpPromptDialogs::showAlert(const std::string& title, const std::optional<std::string>& message,
                                  std::vector<HelpPromptChoice> choices)
{
    auto screen = presenter();
    if (!screen)
        return;
    auto alert = AlertFactory::makeAlert(QString::fromStdString(title),
                                         message ? std::optional(QString::fromStdString(*message)) : std::nullopt);
    // Actions are added in the order of the choices, and each handler takes over its choice's
    // callback.
    for (auto& choice : choices)
        alert->addAction(std::make_shared<AlertAction>(QString::fromStdString(choice.title),
                                                       choice.isCancel ? AlertAction::Style::cancel
                                                                       : AlertAction::Style::defaultStyle,
                                                       [action = std::move(choice.action)](AlertAction&) {
                                                           // A choice without a callback still gets its button.
                                                           if (action)
                                                               action();
                                                       }));
    screen->present(alert);
}

void HelpPromptDialogs::showTextInput(const std::string& title, const std::string& submitTitle,
                                      const std::string& cancelTitle, std::function<void(const std::string&)> submit)
{
    auto screen = presenter();
    if (!screen)
        return;
    auto input = std::make_shared<TextViewAlertController>(
        QString::fromStdString(title), QString::fromStdString(submitTitle), QString::fromStdString(cancelTitle),
        [submit = std::move(submit)](const std::optional<QString>& text) {
            // Missing text means no submission, whereas an empty string is still passed on.
            if (text && submit)
                submit(text->toStdString());
        });
    screen->present(input);
}

} // namespace fleet
