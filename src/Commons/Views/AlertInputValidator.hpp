#pragma once

#include "AlertController.hpp"

#include <QObject>

#include <functional>
#include <memory>

class QLineEdit;

namespace fleet {

// Keeps one alert action enabled only while the text of one text field passes a check. A text
// field does not keep its listeners, so whoever installs a validator keeps it as long as the
// alert lives, connects the field's textEdited to textChanged and runs the check once on the
// field's first text.
class AlertInputValidator final : public QObject {
    Q_OBJECT
public:
    AlertInputValidator(std::weak_ptr<AlertAction> action, std::function<bool(const QString&)> check);

    std::weak_ptr<AlertAction> action;
    const std::function<bool(const QString&)> check;

public slots:
    void textChanged(QLineEdit* textField);
};

} // namespace fleet
