#include "Commands/Views/CommandAlerts.hpp"

#include "Commons/Views/AlertFactory.hpp"
#include "Commons/Views/KitText.hpp"

namespace fleet {

std::shared_ptr<AlertController> makeSendConfirmation(const commandSending::Confirmation& confirmation,
                                                      std::function<void()> send)
{
    auto alert = AlertFactory::makeAlert(text(confirmation.title), text(confirmation.message));
    alert->addAction(std::make_shared<AlertAction>(text(confirmation.cancelTitle), AlertAction::Style::cancel));
    auto sendAction = std::make_shared<AlertAction>(text(confirmation.sendTitle), AlertAction::Style::defaultStyle,
                                                    [send = std::move(send)](AlertAction&) {
                                                        if (send)
                                                            send();
                                                    });
    alert->addAction(sendAction);
    alert->setPreferredAction(sendAction);
    return alert;
}

} // namespace fleet
