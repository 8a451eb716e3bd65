#pragma once

#include "AlertController.hpp"
#include "View.hpp"

#include <QPlainTextEdit>
#include <QPointer>

#include <functional>
#include <optional>

namespace fleet {

// Asks for a longer free text: a system alert (title, cancel, confirm) with a 240 × 80
// multi-line text view inside it, over the screen dimmed with "dark_gray_5" at 0.3. Confirm
// stays disabled while the text is empty (blanks count as text) and hands the text to the
// completion; cancel reports nothing; either closes the alert. Return leaves a line break and
// ends the editing. It fades in and out, and keeps its alert 10 points above an on-screen
// keyboard while one shows (a desktop without one keeps the alert centred). In a window of a
// desktop's width the alert is a dialog of its own, modal to the window, without the dimmed
// screen.
class TextViewAlertController final : public ViewController {
public:
    static constexpr int keyboardAnimationMs = 330;

    TextViewAlertController(const QString& title, const QString& confirmTitle,
                            const std::optional<QString>& cancelTitle,
                            std::function<void(const std::optional<QString>&)> completion);
    ~TextViewAlertController() override;

    const std::shared_ptr<AlertController> alertController;
    View* backgroundView();
    QPlainTextEdit* textView();

    // The bottom of the alert against the bottom of the view (negative: above it) and the
    // alert's height, as last placed.
    std::optional<qreal> alertBottomConstant() const { return alertBottom_; }
    std::optional<qreal> alertHeightConstant() const { return alertHeight_; }
    std::optional<qreal> textViewTopConstant() const { return textViewTop_; }

    // An on-screen keyboard coming up, with its frame; none leaves the layout as it is.
    void keyboardWillShow(const std::optional<QRectF>& keyboardEndFrame);
    void keyboardWillHide();
    void updateHeightForTitle();
    void updateBottomConstraint();

    // The text view's questions: whether a change may happen (always; a line break also ends
    // the editing) and the selection change that follows every edit.
    bool textViewShouldChangeText(const QString& replacementText);
    void textViewDidChangeSelection();

    // Escape is the alert's cancel: nothing is reported.
    void cancelFromKeyboard() override;
    std::optional<QSize> dialogSize() override;
    void viewWillAppear() override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void placeAlert(bool animated);

    std::shared_ptr<std::weak_ptr<ViewController>> self_ = std::make_shared<std::weak_ptr<ViewController>>();
    std::function<void(const std::optional<QString>&)> completion_;
    QPointer<View> backgroundView_;
    QPointer<QPlainTextEdit> textView_;
    std::optional<qreal> alertBottom_;
    std::optional<qreal> alertHeight_;
    std::optional<qreal> textViewTop_;
    bool keyboardShown_ = false;
    QMetaObject::Connection keyboardConnection_;
};

} // namespace fleet
