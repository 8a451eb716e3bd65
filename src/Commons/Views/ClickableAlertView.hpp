#pragma once

#include "View.hpp"

#include <QLabel>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QScrollArea;

namespace fleet {

// The owner of a card; a tapped link opens only while the card has one.
class ClickableAlertViewDelegate {
public:
    virtual ~ClickableAlertViewDelegate() = default;
};

// The card of the app's own alert: a white card with 14-point corners holding a title, a
// message whose web links open when clicked, and a row of equally wide buttons in the theme
// colour with 0.5-point "light_gray_3" lines between them, each running its action.
class ClickableAlertView final : public View {
    Q_OBJECT
public:
    static constexpr int buttonHeight = 44;

    explicit ClickableAlertView(QWidget* parent = nullptr);

    QPointer<View> contentView;
    QPointer<QLabel> titleLabel;
    QPointer<QLabel> messageLabel;
    // The row of buttons and separators, in order.
    QPointer<QWidget> buttonsStackView;
    std::weak_ptr<ClickableAlertViewDelegate> delegate;

    // `messageName` names the message's scrolling area, which the keyboard reaches, for screen
    // readers.
    void configure(const std::optional<QString>& title, const std::optional<QString>& message,
                   const QString& messageName);
    void addButton(const QString& title, std::function<void()> action);
    void buttonPressed(QAbstractButton* sender);

    // The buttons and separators of the row, in order.
    std::vector<QWidget*> arrangedSubviews() const;
    // The height the card wants at a width.
    int naturalHeight(int width) const;

    // Opens a link of the message; only web links are opened. Replaceable for tests.
    std::function<void(const QUrl&)> openURL;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutContent();
    void linkActivated(const QString& link);

    QHBoxLayout* stack_;
    QScrollArea* messageArea_;
    std::map<QAbstractButton*, std::function<void()>> dict_;
};

// The message's text as rich text in which every web address is a link.
QString linkifiedText(const QString& text);

} // namespace fleet
