#pragma once

#include "ClickableAlertView.hpp"
#include "ViewController.hpp"

#include <functional>
#include <map>
#include <optional>

namespace fleet {

// The app's own alert: a ClickableAlertView card 54 points in from each side of the screen,
// centred, at most half the screen high, over the screen dimmed with
// "dark_gray_5_with_alpha_50". Both fade in over 0.3 s when it appears. Each button runs its
// action; a button set without one fades the alert out over 0.3 s and then dismisses it,
// while a given action runs alone and is expected to dismiss the alert itself.
//
// In a window of a desktop's width it is a dialog of its own, modal to the window, dialogWidth
// wide: the card without the fade or the dimmed screen.
//
// Calling order: create, setButton() once per button, then present.
class AlertViewController final : public ViewController, public ClickableAlertViewDelegate {
public:
    static constexpr int fadeDurationMs = 300;
    static constexpr int sideInset = 54;
    static constexpr int dialogWidth = 400;

    // `messageName` is what a screen reader calls the message's scrolling area.
    AlertViewController(std::optional<QString> title, std::optional<QString> message, QString messageName);

    QPointer<ClickableAlertView> alertView;
    const std::optional<QString> titleText;
    const std::optional<QString> messageText;
    const QString messageName;
    // The buttons: under each order number one entry, button title to action.
    std::map<int, std::map<QString, std::function<void()>>> actions;
    int index = 0;

    void setButton(const QString& title, std::function<void()> action = {});
    void hideAlert();

    void viewDidAppear() override;
    std::optional<QSize> dialogSize() override;
    // Escape fades the alert out as a button without an action does.
    void cancelFromKeyboard() override { hideAlert(); }

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void layoutCard();
};

} // namespace fleet
