#pragma once

#include "DateWheelPicker.hpp"
#include "TextButton.hpp"
#include "View.hpp"

#include <QLabel>

#include <functional>

namespace fleet {

class Localization;

// A bordered card that picks a time of day: a title, a time wheel that writes times the
// "en_GB" way whatever the languages, and close and done side by side, which report through
// the closures. Neither hides the card; its owner does.
class CustomDatePicker final : public View {
    Q_OBJECT
public:
    explicit CustomDatePicker(const Localization& texts, QWidget* parent = nullptr);

    std::function<void()> onCancel;
    std::function<void(const QDateTime&)> onDone;

    QLabel* titleLabel();
    DateWheelPicker* datePicker();
    TextButton* closeButton();
    TextButton* doneButton();

    void cancelButtonPressed();
    void doneButtonPressed();

private:
    QLabel* titleLabel_ = nullptr;
    DateWheelPicker* datePicker_ = nullptr;
    TextButton* closeButton_ = nullptr;
    TextButton* doneButton_ = nullptr;
    const Localization& texts_;
};

} // namespace fleet
