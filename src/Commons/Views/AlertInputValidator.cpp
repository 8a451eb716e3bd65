/*
 * Ties an action's enabled state to a text check, run on the field's whole current text at each
 * call.
 */
#include "AlertInputValidator.hpp"

#include <QLineEdit>

namespace fleet {

AlertInputValidator::AlertInputValidator(std::weak_ptr<AlertAction> action, std::function<bool(const QString&)> check)
    : action(std::move(action)), check(std::move(check))
{
}

void AlertInputValidator::textChanged(QLineEdit* textField)
{
    // A null field is checked as empty text.
    const QString text = textField ? textField->text() : QString();
    if (auto target = action.lock())
        target->setEnabled(check && check(text));
}

} // namespace fleet
