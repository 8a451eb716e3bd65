#pragma once

#include <QAbstractButton>

#include <optional>

namespace fleet {

class Localization;

// An on/off switch (51 × 31). A click flips it and emits toggled(); assigning the state from
// code with setOn() also sets its on-tint: the theme colour when on, "light_gray_3" when off.
// Until the first setOn() it keeps the default on-tint, the theme colour.
class CustomSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit CustomSwitch(const Localization& texts, QWidget* parent = nullptr);

    bool isOn() const { return isChecked(); }
    void setOn(bool on);
    QColor onTintColor() const;
    // No colour goes back to the theme's.
    void setOnTintColor(std::optional<QColor> color);
    QSize sizeHint() const override { return {51, 31}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateOnTintColor();
    std::optional<QColor> onTint_; // the theme's base colour when unset
};

} // namespace fleet
