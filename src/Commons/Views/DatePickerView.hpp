#pragma once

#include "DateWheelPicker.hpp"
#include "TextButton.hpp"
#include "View.hpp"

#include "Commons/DatePickerViewState.hpp"

#include <QLabel>
#include <QPointer>

#include <memory>
#include <optional>

namespace fleet {

class Localization;

class DatePickerView;

class DatePickerViewDelegate {
public:
    virtual ~DatePickerViewDelegate() = default;
    virtual void datePickerViewDidSelectStartDate(DatePickerView& view, const QDateTime& date) = 0;
    virtual void datePickerViewDidSelectEndDate(DatePickerView& view, const QDateTime& date) = 0;
};

// The panel that picks one end of a period as a day and a time of day: a 44-point
// "light_gray_1" bar with a title, a toggle on the left that shows the other half of the
// moment (the time of day while the day is on the wheel, the day while the time is) and
// switches the wheel to it, and done on the right, which hands the wheel's moment to the
// delegate as the start or the end. The wheel fills the rest. Dates are shifted into the
// user's zone by the owner and shown at GMT+0; a new day keeps the remembered time of day.
// The owner bounds the wheel, sets the date, the state and the mode, shows and hides it.
class DatePickerView final : public View {
    Q_OBJECT
public:
    static constexpr int headerHeight = 44;

    struct Appearance {
        // The theme's base colour when unset.
        std::optional<QColor> timeButtonTitleColor;
        std::optional<QColor> doneButtonTitleColor;
    };

    explicit DatePickerView(const Localization& texts, QWidget* parent = nullptr);

    const Appearance& appearance() const { return appearance_; }
    void setAppearance(const Appearance& appearance);

    QPointer<DateWheelPicker> datePicker;
    QPointer<QLabel> titleLabel;
    QPointer<TextButton> timeButton;
    QPointer<TextButton> doneButton;
    QPointer<View> headerContentView;
    std::weak_ptr<DatePickerViewDelegate> delegate;
    DatePickerViewState state = DatePickerViewState::notChoosen;
    std::optional<QDateTime> lastSelectedDate;

    void setDate(const QDateTime& date);
    void updatePickerMode();

    void timeButtonPressed();
    void doneButtonPressed();
    void datePickerValueDidChange();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setTimeButtonTitle(const QString& title);

    Appearance appearance_;
    const Localization& texts_;
};

} // namespace fleet
