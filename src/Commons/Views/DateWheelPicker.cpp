/*
 * Holds one moment, date_, and shows it through two child widgets: a calendar for the day and a
 * time field for the time of day. The setters change the moment, the limits or the zone and then
 * call showDate(), which writes everything into both widgets. While it does so showing_ is set, so
 * that the widgets' change signals aren't taken for edits. A real edit joins the half that was
 * changed with the other half of date_ and goes through userPicked(), which limits it, shows it
 * and emits valueChanged().
 */
#include "DateWheelPicker.hpp"

#include "Platform/DateFormatting.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Theme.hpp"
#include "ViewHelpers.hpp"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QToolButton>

namespace fleet {

DateWheelPicker::DateWheelPicker(const Localization& texts, QWidget* parent)
    : QWidget(parent), date_(QDateTime::currentDateTimeUtc()), timeZone_(QTimeZone::systemTimeZone()),
      calendar_(new QCalendarWidget(this)), timeEdit_(new QTimeEdit(this))
{
    calendar_->setGridVisible(false);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar_->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    // The plain look of a wheel: the month's name in the text colour between arrows in the
    // theme colour, weekends like other days, the chosen day in the theme colour.
    followTheme(*this, [this] {
        const Theme theme{baseColor(*this), activeColor(*this)};
        // The month's name is a plain title: no drop-down mark beside it.
        calendar_->setStyleSheet(
            QStringLiteral("#qt_calendar_navigationbar { background: white; }"
                           "#qt_calendar_navigationbar QToolButton { color: %1; font-weight: 600; }"
                           "#qt_calendar_monthbutton { padding-right: 4px; }"
                           "#qt_calendar_monthbutton::menu-indicator { image: none; width: 0px; }"
                           "QCalendarWidget QAbstractItemView { selection-background-color: %2;"
                           " selection-color: white; background: white; }")
                .arg(namedQColor("dark_gray_5").name(), theme.base.name()));
        // A widget with a style sheet takes no palette from its parent: the kit's goes on
        // directly, with the theme of the picker's own palette.
        applyKitPalette(*calendar_, theme);
        // The palette is also set on each inner widget of the calendar, such as its navigation
        // buttons and day grid, and not on the calendar alone.
        for (QWidget* part : calendar_->findChildren<QWidget*>())
            applyKitPalette(*part, theme);
        // Captures the theme by reference, so it may be used only inside this callback.
        const auto arrow = [&theme](IconFontCode code) {
            return QIcon(QPixmap::fromImage(IconFontLoader().image(code, theme.base, std::nullopt, std::nullopt, 16)));
        };
        // The buttons are found by the object names Qt gives the inner parts of its calendar. If a
        // name isn't found, the pointer is null and that step is skipped.
        if (auto* previous = calendar_->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth")))
            previous->setIcon(arrow(IconFontCode::arrowLeft));
        if (auto* next = calendar_->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth")))
            next->setIcon(arrow(IconFontCode::arrowRight));
    });
    applyKitPalette(*timeEdit_);
    if (auto* previous = calendar_->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth")))
        previous->setAccessibleName(QString::fromStdString(texts.text("A11Y_PREVIOUS_MONTH")));
    if (auto* next = calendar_->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth")))
        next->setAccessibleName(QString::fromStdString(texts.text("A11Y_NEXT_MONTH")));
    // The grid of days is what the keyboard moves in: it carries the calendar's name.
    if (auto* days = calendar_->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview")))
        days->setAccessibleName(QString::fromStdString(texts.text("DATE")));
    // QCalendarWidget draws weekends in red by default; an explicit format for both days overrides
    // that.
    QTextCharFormat weekend;
    weekend.setForeground(namedQColor("dark_gray_5"));
    calendar_->setWeekdayTextFormat(Qt::Saturday, weekend);
    calendar_->setWeekdayTextFormat(Qt::Sunday, weekend);
    // A field that looks like one: framed, with its step buttons, as wide as its text needs.
    timeEdit_->setAlignment(Qt::AlignCenter);
    timeEdit_->setFont(systemFont(23));
    timeEdit_->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    timeEdit_->setFrame(true);
    timeEdit_->setAccessibleName(QString::fromStdString(texts.text("A11Y_TIME")));
    calendar_->setAccessibleName(QString::fromStdString(texts.text("DATE")));
    connect(calendar_, &QCalendarWidget::selectionChanged, this, [this] {
        if (showing_)
            return;
        // The calendar knows only days, so the time of day comes from date_ as seen in the
        // picker's zone. With 22:30 UTC on 10 March and a zone of UTC+2, the local time is 00:30
        // on the 11th; picking the 12th gives 00:30 on the 12th, which is 22:30 UTC on the 11th.
        const QDateTime local = date_.toTimeZone(timeZone_);
        userPicked(QDateTime(calendar_->selectedDate(), local.time(), timeZone_));
    });
    connect(timeEdit_, &QTimeEdit::timeChanged, this, [this](QTime time) {
        if (showing_)
            return;
        // The mirror case: the field gives the time and the day comes from date_ in the same zone.
        const QDateTime local = date_.toTimeZone(timeZone_);
        userPicked(QDateTime(local.date(), time, timeZone_));
    });
    setPickerLocale(QLocale::system());
    // Qualified because the member of the same name hides the free function.
    setUses12HourClock(fleet::uses12HourClock());
    setMode(DatePickerMode::date);
    showDate();
}

// Both widgets share the same space, so one is hidden whenever the other is shown. The moment is
// untouched, and a switch loses neither half.
void DateWheelPicker::setMode(DatePickerMode mode)
{
    mode_ = mode;
    calendar_->setVisible(mode == DatePickerMode::date);
    timeEdit_->setVisible(mode == DatePickerMode::time);
}

void DateWheelPicker::setDate(const QDateTime& date)
{
    // An invalid date is ignored and the former moment stays.
    if (!date.isValid())
        return;
    date_ = clamped(date);
    showDate();
}

void DateWheelPicker::setMinimumDate(const std::optional<QDateTime>& date)
{
    // An empty or invalid date removes the limit.
    minimum_ = date && date->isValid() ? date : std::nullopt;
    // A new limit applies at once to the current moment, without valueChanged(): with 10:00 set, a
    // minimum of 12:00 the same day moves it to 12:00. Removing the limit later doesn't bring
    // 10:00 back.
    date_ = clamped(date_);
    showDate();
}

void DateWheelPicker::setMaximumDate(const std::optional<QDateTime>& date)
{
    maximum_ = date && date->isValid() ? date : std::nullopt;
    date_ = clamped(date_);
    showDate();
}

void DateWheelPicker::setTimeZone(const QTimeZone& zone)
{
    if (!zone.isValid())
        return;
    // date_ stays the same moment; only the day and time read from it change.
    timeZone_ = zone;
    showDate();
}

void DateWheelPicker::setPickerLocale(const QLocale& locale)
{
    setLocale(locale);
    calendar_->setLocale(locale);
    timeEdit_->setLocale(locale);
}

void DateWheelPicker::setUses12HourClock(bool twelveHour)
{
    twelveHour_ = twelveHour;
    // A change signal caused by the new format is not the user's edit. The flag is a plain bool
    // and not a counter, and showDate() clears it at its end, so this guarded part is closed
    // before that call.
    showing_ = true;
    timeEdit_->setDisplayFormat(twelveHour ? QStringLiteral("hh:mm AP") : QStringLiteral("HH:mm"));
    showing_ = false;
    showDate();
    // The width the field asks for depends on the format, so it is placed again.
    resizeEvent(nullptr);
}

void DateWheelPicker::setTextColor(const QColor& color)
{
    // The qualified name reaches the free function; unqualified, the one-argument member would be
    // found instead.
    fleet::setTextColor(*calendar_, color);
    fleet::setTextColor(*timeEdit_, color);
}

// Compares moments, so the limits may be given in another zone than the date. The maximum is
// checked last and wins if the minimum lies after it.
QDateTime DateWheelPicker::clamped(QDateTime date) const
{
    if (minimum_ && date < *minimum_)
        date = *minimum_;
    if (maximum_ && date > *maximum_)
        date = *maximum_;
    return date;
}

void DateWheelPicker::userPicked(const QDateTime& date)
{
    if (!date.isValid())
        return;
    date_ = clamped(date);
    showDate();
    // Emitted last, so a listener reads the limited moment and may call setDate() from its
    // handler. It is emitted even when the limits bring the moment back to what it was.
    emit valueChanged();
}

void DateWheelPicker::showDate()
{
    showing_ = true;
    const QDateTime local = date_.toTimeZone(timeZone_);
    // The range goes in before the selected day, because the calendar holds its selection within
    // the range and one left from earlier limits could refuse the new day. A missing limit is
    // replaced by a very wide bound.
    calendar_->setDateRange(minimum_ ? minimum_->toTimeZone(timeZone_).date() : QDate(100, 1, 1),
                            maximum_ ? maximum_->toTimeZone(timeZone_).date() : QDate(9999, 12, 31));
    calendar_->setSelectedDate(local.date());
    // The time of day is bounded on the first and the last day the limits allow.
    const bool firstDay = minimum_ && minimum_->toTimeZone(timeZone_).date() == local.date();
    const bool lastDay = maximum_ && maximum_->toTimeZone(timeZone_).date() == local.date();
    // With a minimum of 08:00 on 10 March, the field starts at 08:00 on the 10th and at 00:00 on
    // the 11th. Both bounds are set every time, so a bound from a limit day doesn't linger on the
    // next one. As with the day, the range comes before the value.
    timeEdit_->setTimeRange(firstDay ? minimum_->toTimeZone(timeZone_).time() : QTime(0, 0),
                            lastDay ? maximum_->toTimeZone(timeZone_).time() : QTime(23, 59, 59, 999));
    timeEdit_->setTime(local.time());
    showing_ = false;
}

void DateWheelPicker::resizeEvent(QResizeEvent* event)
{
    if (event)
        QWidget::resizeEvent(event);
    calendar_->setGeometry(rect().adjusted(8, 4, -8, -4));
    // The field gets 24 more than its text needs, but keeps 8 free on each side. In a picker 320
    // wide, a hint of 130 gives 154, placed at 83.
    const QSize field(std::min(width() - 16, timeEdit_->sizeHint().width() + 24),
                      std::min(height(), timeEdit_->sizeHint().height() + 8));
    timeEdit_->setGeometry((width() - field.width()) / 2, (height() - field.height()) / 2, field.width(),
                           field.height());
}

} // namespace fleet
