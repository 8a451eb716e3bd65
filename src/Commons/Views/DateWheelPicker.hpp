#pragma once

#include "Commons/DatePickerViewState.hpp"

#include <QDateTime>
#include <QPointer>
#include <QTimeZone>
#include <QWidget>

#include <optional>

class QCalendarWidget;
class QTimeEdit;

namespace fleet {

class Localization;

// The phone's wheel date picker in its desktop form: in date mode a month calendar, where a
// click picks the day, and in time mode a time field with its step buttons, where typing,
// the arrow keys, the buttons or the mouse wheel set the time of day. Its value is a moment shown in its time zone (the
// device's unless set) and kept between the minimum and the maximum. A change by the user
// emits valueChanged(); setting the date from code does not.
class DateWheelPicker final : public QWidget {
    Q_OBJECT
public:
    explicit DateWheelPicker(const Localization& texts, QWidget* parent = nullptr);

    DatePickerMode mode() const { return mode_; }
    void setMode(DatePickerMode mode);
    const QDateTime& date() const { return date_; }
    void setDate(const QDateTime& date);
    const std::optional<QDateTime>& minimumDate() const { return minimum_; }
    const std::optional<QDateTime>& maximumDate() const { return maximum_; }
    void setMinimumDate(const std::optional<QDateTime>& date);
    void setMaximumDate(const std::optional<QDateTime>& date);
    const QTimeZone& timeZone() const { return timeZone_; }
    void setTimeZone(const QTimeZone& zone);
    // The language of the month and day names and of the day-half marks.
    void setPickerLocale(const QLocale& locale);
    // The time of day in 12 hours with a day-half mark ("hh:mm AP") or in 24 ("HH:mm"); the
    // kit's clock rule (uses12HourClock()) unless set, so the field shows the time as the kit's
    // time texts beside it do, whatever the locale's own time form is.
    bool uses12HourClock() const { return twelveHour_; }
    void setUses12HourClock(bool twelveHour);
    void setTextColor(const QColor& color);

    QCalendarWidget* calendar() const { return calendar_; }
    QTimeEdit* timeEdit() const { return timeEdit_; }

signals:
    void valueChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QDateTime clamped(QDateTime date) const;
    void userPicked(const QDateTime& date);
    void showDate();

    DatePickerMode mode_ = DatePickerMode::date;
    QDateTime date_;
    std::optional<QDateTime> minimum_;
    std::optional<QDateTime> maximum_;
    QTimeZone timeZone_;
    QCalendarWidget* calendar_;
    QTimeEdit* timeEdit_;
    bool showing_ = false;
    bool twelveHour_ = false;
};

} // namespace fleet
