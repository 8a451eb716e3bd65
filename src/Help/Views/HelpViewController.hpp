#pragma once

#include "Commons/Views/ViewController.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <memory>
#include <string>

namespace fleet {

class Localization;

// What the help screen needs of the app.
struct HelpScreenDependencies {
    std::string supportEmail;
    // Whether the desktop has a mail program ("mailto" handler).
    std::function<bool()> canSendMail;
    std::function<void(const std::string&)> openUrl;
};

// The contact page of the sign-in: a card with the logo, "help_tolvar_title", its description
// and "help_request_manager", which starts a mail to support in the desktop's mail program
// (nothing happens on a desktop without one). The cross in the top corner, or Escape, closes
// it: pushed, it goes back; presented, it is dismissed. The page scrolls when the card is
// taller than the window.
class HelpViewController final : public ViewController {
public:
    HelpViewController(const Localization& texts, HelpScreenDependencies dependencies)
        : texts_(texts), dependencies_(std::move(dependencies))
    {
    }

    QPointer<QAbstractButton> closeButton;
    QPointer<QScrollArea> scrollView;
    QPointer<QWidget> cardView;
    QPointer<QLabel> logoImageView;
    QPointer<QLabel> titleLabel;
    QPointer<QLabel> descriptionLabel;
    QPointer<QAbstractButton> requestManagerButton;

    // True when the mail was handed to the desktop.
    bool requestManager();
    void closeModule();
    void cancelFromKeyboard() override { closeModule(); }

protected:
    void viewDidLoad() override;

private:
    void layout();
    const Localization& texts_;
    HelpScreenDependencies dependencies_;
    QPointer<QWidget> container_;
};

} // namespace fleet
