#pragma once

#include "TextButton.hpp"
#include "View.hpp"

#include <QLabel>
#include <QPointer>

#include <functional>

namespace fleet {

// A dark banner: a message of as many lines as it needs and one bordered button at its
// bottom right that runs an action. The owner sets the message and the button's title and
// places the banner; the banner never removes itself.
class PopUpWithButton final : public View {
    Q_OBJECT
public:
    struct Appearance {
        QColor backgroundColor;
        QColor messageColor;
        qreal buttonCornerRadius = 4;
        qreal buttonCornerWidth = 2;
        QColor buttonBorderColor;
        QColor buttonTitleColor;
        QColor buttonBackgroundColor;

        static Appearance defaultAppearance();
    };

    explicit PopUpWithButton(Appearance appearance = Appearance::defaultAppearance(),
                             std::function<void()> onAction = {}, QWidget* parent = nullptr);

    QPointer<QLabel> messageLabel;
    QPointer<TextButton> actionButton;
    const Appearance appearance;
    std::function<void()> onAction;

    // The message's distance from the banner's top (16 by default).
    qreal topInset() const { return topInset_; }
    void setTopInset(qreal inset);

    void actionButtonPressed();

    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutContent();
    qreal topInset_ = 16;
};

} // namespace fleet
