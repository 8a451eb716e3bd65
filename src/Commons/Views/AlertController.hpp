#pragma once

#include "View.hpp"
#include "ViewController.hpp"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace fleet {

// One button of an AlertController.
class AlertAction {
public:
    enum class Style {
        defaultStyle,
        cancel,
        destructive
    };

    AlertAction(QString title, Style style, std::function<void(AlertAction&)> handler = {});

    const QString& title() const { return title_; }
    Style style() const { return style_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

private:
    friend class AlertController;
    QString title_;
    Style style_;
    std::function<void(AlertAction&)> handler_;
    bool enabled_ = true;
    QPointer<QAbstractButton> button_;
};

// The system alert: a white card 270 points wide, centred over a dimmed screen, with a title,
// a message and a row of buttons (two side by side, more one under the other, the cancel
// button at the leading edge or at the bottom). A tap on an enabled button closes the alert
// and then runs the button's handler, the alert (and the screen embedding it) still alive
// whoever holds them; Escape taps the cancel button. It fades in and out.
//
// An alert can also be embedded in another screen's view; a tap then closes that screen.
//
// In a window of a desktop's width it is a dialog of its own instead, modal to the window:
// the card, dialogWidth wide and as high as its content, with no dimmed screen behind it.
class AlertController : public ViewController {
public:
    static constexpr int alertWidth = 270;
    static constexpr int dialogWidth = 360;
    static constexpr int buttonHeight = 44;
    // The title and the message are drawn this far in from the card's sides.
    static constexpr int textSideMargin = 16;
    // The width the title and the message wrap at in a card of the given width.
    static constexpr int textWidth(int cardWidth) { return cardWidth - 2 * textSideMargin; }

    AlertController(QString title, QString message);

    const QString& title() const { return title_; }
    const QString& message() const { return message_; }
    // The look of the title and the message (the platform's by default: 17 pt semibold and
    // 13 pt in black); set before the view loads.
    QFont titleFont;
    QColor titleColor;
    QFont messageFont;
    QColor messageColor;
    // Whether the alert dims the screen behind it; off when another screen embeds it and
    // dims itself.
    bool dimsBackground = true;

    // Actions are added before the view loads.
    void addAction(std::shared_ptr<AlertAction> action);
    const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
    // The action whose title is bold.
    void setPreferredAction(const std::shared_ptr<AlertAction>& action) { preferred_ = action; }
    std::shared_ptr<AlertAction> preferredAction() const { return preferred_.lock(); }

    // The card, made when the view loads; its height follows its content unless its owner
    // fixes it.
    View* alertView() const { return card_; }
    QLabel* titleLabel() const { return titleLabel_; }
    QAbstractButton* button(const AlertAction& action) const { return action.button_; }

    // Runs what a tap on the action's button does.
    void tap(const std::shared_ptr<AlertAction>& action);

    // Escape taps the cancel button; an alert without one stays.
    void cancelFromKeyboard() override;
    std::optional<QSize> dialogSize() override;
    void viewWillAppear() override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    int naturalHeight(int cardWidth) const;
    void layoutCard();
    void layoutCardContent();
    // The screen whose view holds the card when another screen embeds it; none otherwise.
    std::shared_ptr<ViewController> embeddingHost() const;
    void close();

    QString title_;
    QString message_;
    std::vector<std::shared_ptr<AlertAction>> actions_;
    std::weak_ptr<AlertAction> preferred_;
    QPointer<View> card_;
    QPointer<QLabel> titleLabel_;
    QPointer<QLabel> messageLabel_;
    QPointer<QWidget> buttons_;
};

} // namespace fleet
