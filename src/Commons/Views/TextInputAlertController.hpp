#pragma once

#include "AlertController.hpp"
#include "View.hpp"

#include <QLineEdit>
#include <QPointer>

#include <functional>
#include <optional>

namespace fleet {

// Asks for a one-line text: a system alert (title, cancel, confirm) with a text field holding the
// current text, selected. Confirm is enabled only while `acceptable` takes the text, checked when
// the alert shows and on every edit; Return confirms while it is enabled. Confirm hands the text
// to the completion, cancel (or Escape) hands none. In a window of a desktop's width it is a
// dialog of its own, modal to the window.
class TextInputAlertController final : public ViewController {
public:
    static constexpr int fieldHeight = 32;

    TextInputAlertController(const QString& title, const QString& text, const QString& confirmTitle,
                             const QString& cancelTitle, std::function<bool(const QString&)> acceptable,
                             std::function<void(const std::optional<QString>&)> completion);

    const std::shared_ptr<AlertController> alertController;
    QLineEdit* textField();
    const std::shared_ptr<AlertAction>& confirmAction() const { return confirm_; }

    void cancelFromKeyboard() override;
    std::optional<QSize> dialogSize() override;
    void viewWillAppear() override;
    // The field takes the focus itself, not the first button.
    void viewDidAppear() override;
    bool takesFocusWhenPresented() const override { return false; }

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void check();
    void layoutCard();

    QString text_;
    std::function<bool(const QString&)> acceptable_;
    std::function<void(const std::optional<QString>&)> completion_;
    std::shared_ptr<AlertAction> confirm_;
    std::shared_ptr<std::weak_ptr<ViewController>> self_ = std::make_shared<std::weak_ptr<ViewController>>();
    QPointer<QLineEdit> textField_;
    QPointer<View> backgroundView_;
    int cardHeight_ = 0;
    bool answered_ = false;
};

} // namespace fleet
