#pragma once

#include "View.hpp"

#include <QPushButton>

#include <optional>

namespace fleet {

// The main action button: white title on the theme colour, "pressed_primary" while held,
// "light_gray_2" with a "light_gray_4" title when disabled. It has no background until its
// enabled state is first assigned or it is first pressed. A dotted ring inside its edge shows
// the keyboard focus.
class CustomButton : public QPushButton {
    Q_OBJECT
public:
    explicit CustomButton(QWidget* parent = nullptr);

    // Assigning the state repaints the background even when the state does not change.
    void setEnabled(bool enabled);
    void setHighlighted(bool highlighted);
    std::optional<QColor> backgroundColor() const;
    QColor titleColor() const;
    void setCornerRadius(qreal radius);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The background as a state, so the theme's colour is the one of the window it is in.
    enum class Fill {
        none,
        theme,
        pressed,
        disabled
    };
    Fill fill_ = Fill::none;
    qreal cornerRadius_ = 0;
};

// Where a form's main button stands in `across`, the band at the form's end it spans in a
// phone's width: from a desktop's width up (isDesktopWidth), of its natural size at the band's
// trailing edge.
QRect formEndButtonGeometry(const QPushButton& button, const QRect& across);

} // namespace fleet
