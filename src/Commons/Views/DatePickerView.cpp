/*
 * Keeps the wheel, the toggle and the done button in step with `state`, which says which end of
 * the period is edited and whether its day or its time is on the wheel. The owner sets the state,
 * gives the moment to setDate() and calls updatePickerMode(). From then on the toggle flips the
 * state, a pick on the wheel comes back through datePickerValueDidChange(), and done passes the
 * wheel's moment to the delegate. While the state is notChoosen, neither button changes anything.
 */
#include "DatePickerView.hpp"

#include "Platform/DateFormatting.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Theme.hpp"
#include "ViewHelpers.hpp"

#include <spdlog/spdlog.h>

namespace fleet {

namespace {

constexpr int sideMargin = 12;

// Seconds since the epoch with the milliseconds kept as a fraction: 1500 ms gives 1.5.
double unixTime(const QDateTime& date)
{
    return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0;
}

// The wheel's language: the first of the device's preferred languages.
QLocale preferredLocale()
{
    const QStringList languages = QLocale::system().uiLanguages();
    // With no preferred language reported, the application's default locale is used.
    return languages.isEmpty() ? QLocale() : QLocale(languages.first());
}

} // namespace

DatePickerView::DatePickerView(const Localization& texts, QWidget* parent) : View(parent), texts_(texts)
{
    setBackgroundColor(Qt::white);
    auto* wheel = new DateWheelPicker(texts, this);
    wheel->setTextColor(namedQColor("dark_gray_5"));
    wheel->setPickerLocale(preferredLocale());
    wheel->setMode(DatePickerMode::date);
    auto* header = new View(this);
    header->setBackgroundColor(namedQColor("light_gray_1"));
    auto* title = makeLabel(systemFont(17, QFont::DemiBold), namedQColor("dark_gray_5"), header);
    title->setAlignment(Qt::AlignCenter);
    auto* time = new TextButton(header);
    time->setElideMode(Qt::ElideRight);
    time->setFont(systemFont(17));
    auto* done = new TextButton(header);
    done->setText(QString::fromStdString(texts_.text("done")));
    done->setFont(systemFont(17, QFont::DemiBold));
    datePicker = wheel;
    headerContentView = header;
    titleLabel = title;
    timeButton = time;
    doneButton = done;
    // Runs only after timeButton and doneButton are assigned, since setAppearance() goes through
    // both pointers.
    setAppearance(appearance_);

    connect(time, &QAbstractButton::clicked, this, [this] { timeButtonPressed(); });
    connect(done, &QAbstractButton::clicked, this, [this] { doneButtonPressed(); });
    // The wheel emits valueChanged() for the user's edits only, so the setDate() calls in this
    // class don't lead back into the handler.
    connect(wheel, &DateWheelPicker::valueChanged, this, [this] { datePickerValueDidChange(); });
}

void DatePickerView::setAppearance(const Appearance& appearance)
{
    appearance_ = appearance;
    timeButton->setTitleColor(appearance.timeButtonTitleColor);
    doneButton->setTitleColor(appearance.doneButtonTitleColor);
}

void DatePickerView::setDate(const QDateTime& date)
{
    // The date is remembered as given, before the wheel limits it; the toggle's text below is read
    // back from the wheel and so shows the limited moment.
    lastSelectedDate = date;
    datePicker->setDate(date);
    // The zone changes only how the wheel shows the moment, not the moment itself. The wheel
    // starts in the device's zone, so without this the day and time would be shifted by the
    // device's offset.
    datePicker->setTimeZone(QTimeZone::utc());
    // This is the time of day whatever the mode; updatePickerMode() replaces it with the day when
    // the wheel shows the time.
    setTimeButtonTitle(QString::fromStdString(
        dateString(unixTime(datePicker->date()), uses12HourClock() ? "hh:mm a" : "HH:mm", texts_.languageCode())));
}

void DatePickerView::updatePickerMode()
{
    // Before `::` the name datePicker means the namespace, not the member of the same name. A
    // state without a mode leaves the wheel and the toggle as they are.
    const auto mode = datePicker::mode(state);
    if (!mode)
        return;
    datePicker->setMode(*mode);
    const double moment = unixTime(datePicker->date());
    if (*mode == DatePickerMode::time)
        setTimeButtonTitle(QString::fromStdString(dateString(moment, "MMM d, yyyy", texts_.languageCode())));
    else
        setTimeButtonTitle(
            QString::fromStdString(dateString(moment, uses12HourClock() ? "hh:mm a" : "HH:mm", texts_.languageCode())));
}

void DatePickerView::setTimeButtonTitle(const QString& title)
{
    timeButton->setText(title);
    // The toggle's width depends on its text, so the bar is laid out again. The null event marks a
    // call that isn't a real resize.
    resizeEvent(nullptr);
}

void DatePickerView::timeButtonPressed()
{
    if (state == DatePickerViewState::notChoosen)
        return;
    state = datePicker::toggled(state);
    updatePickerMode();
}

void DatePickerView::doneButtonPressed()
{
    if (state == DatePickerViewState::notChoosen) {
        spdlog::debug("Action for state = {} not specified!", datePicker::name(state));
        return;
    }
    // The lock keeps the owner alive during the call; if it is already gone, the press has no
    // effect.
    auto owner = delegate.lock();
    if (!owner)
        return;
    // Either half of the moment may be on the wheel: the delegate gets the full date and time in
    // both cases.
    if (datePicker::editsStart(state))
        owner->datePickerViewDidSelectStartDate(*this, datePicker->date());
    else
        owner->datePickerViewDidSelectEndDate(*this, datePicker->date());
}

void DatePickerView::datePickerValueDidChange()
{
    if (state != DatePickerViewState::startDate && state != DatePickerViewState::endDate)
        return;
    if (!lastSelectedDate)
        return;
    const auto moment = datePicker::dayWithTimeOfDay(unixTime(datePicker->date()), unixTime(*lastSelectedDate));
    if (!moment)
        return;
    // The cast drops any fraction of a second, so 1.5 becomes 1.
    const QDateTime date = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(*moment), QTimeZone::utc());
    lastSelectedDate = date;
    datePicker->setDate(date);
}

void DatePickerView::resizeEvent(QResizeEvent* event)
{
    if (event)
        View::resizeEvent(event);
    headerContentView->setGeometry(0, 0, width(), headerHeight);
    datePicker->setGeometry(0, headerHeight, width(), std::max(0, height() - headerHeight));
    // The title is centred across the bar, so it stays centred whenever its owner sets it.
    titleLabel->setGeometry(0, 0, width(), headerHeight);
    // The left edge of the title's text, not of its label, which spans the bar. In a bar 320 wide,
    // a title 100 wide starts at 110.
    const int titleLeft = (width() - titleLabel->sizeHint().width()) / 2;
    const QSize done = doneButton->sizeHint();
    doneButton->setGeometry(width() - sideMargin - done.width(), (headerHeight - done.height()) / 2, done.width(),
                            done.height());
    // The toggle stops 4 points short of the title and shortens its text to fit.
    const QSize time = timeButton->sizeHint();
    // With that title at 110 the toggle gets at most 110 - 4 - 12 = 94, so a text needing 120 is
    // elided. A title too wide to leave room gives 0 rather than a negative width.
    const int timeWidth = std::max(0, std::min(time.width(), titleLeft - 4 - sideMargin));
    timeButton->setGeometry(sideMargin, (headerHeight - time.height()) / 2, timeWidth, time.height());
}

} // namespace fleet
