/*
 * Clicks and types its way through the date pickers, the preset list and the range cells, and
 * checks what they show and what they report to their owners. The date panel is a small state
 * machine: a date and a state are set, updatePickerMode brings the wheel and the button in line,
 * the toggle swaps the day and time halves, and Done reports to the delegate by state. Time zones
 * are named and the device's locale is set where the outcome depends on them. Recording delegates
 * are held by the tests in shared pointers, so dropping one also tests a widget left without an
 * owner.
 */
#include "ViewsTestSupport.hpp"

#include "Commons/Views/CustomDatePicker.hpp"
#include "Commons/Views/DatePeriodSelectionView.hpp"
#include "Commons/Views/DatePickerView.hpp"
#include "Commons/Views/DateTableViewCell.hpp"
#include "Commons/Views/DateWheelPicker.hpp"
#include "Commons/Views/FromToTableViewCell.hpp"
#include "Commons/Views/StartEndDatePicker.hpp"
#include "Commons/Views/Theme.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Platform/Qt/QtText.hpp"
#include "Platform/Qt/Screenshot.hpp"
#include "WindowInput.hpp"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QPushButton>
#include <QStyleOptionSpinBox>
#include <QTimeEdit>
#include <QToolButton>
#include <QtMath>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <unicode/locid.h>

namespace fleet {
namespace {

using State = DatePickerViewState;

// Seconds are zero, so values built here can be compared with the minutes a picker gives back.
QDateTime utc(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc());
}

// Starts and ends go to separate lists, so a report to the wrong end shows up.
class PeriodOwner final : public DatePickerViewDelegate {
public:
    std::vector<QDateTime> starts;
    std::vector<QDateTime> ends;
    void datePickerViewDidSelectStartDate(DatePickerView&, const QDateTime& date) override { starts.push_back(date); }
    void datePickerViewDidSelectEndDate(DatePickerView&, const QDateTime& date) override { ends.push_back(date); }
};

// The device's locale for ICU, restored afterwards.
class DeviceLocale {
public:
    // ICU's default locale belongs to the whole process, so the old one is saved before the change
    // and put back at the end of the scope. Create this before the panel whose texts depend on it.
    explicit DeviceLocale(const char* name) : saved_(icu::Locale::getDefault())
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }
    ~DeviceLocale()
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved_, status);
    }

private:
    icu::Locale saved_;
};

TEST(DatePickerView, ANewPanelWaitsForItsOwner)
{
    const Localization texts = test::appTexts();
    test::setUpViews();
    DatePickerView panel(texts);
    EXPECT_EQ(panel.state, State::notChoosen);
    EXPECT_EQ(panel.datePicker->mode(), DatePickerMode::date);
    EXPECT_EQ(panel.timeButton->text(), QString());
    EXPECT_EQ(panel.doneButton->text(), QString::fromStdString(texts.text("done")));
    // Called directly: without a state there is no other half to go to, so neither the state nor
    // the mode may change.
    panel.timeButtonPressed();
    EXPECT_EQ(panel.state, State::notChoosen);
    EXPECT_EQ(panel.datePicker->mode(), DatePickerMode::date);
}

TEST(DatePickerView, ANewDayKeepsTheTimeOfDayAndTheToggleShowsTheOtherHalf)
{
    const Localization texts = test::appTexts();
    test::setUpViews();
    DeviceLocale device("en_GB");
    DatePickerView panel(texts);
    panel.resize(390, 260);
    panel.setDate(utc(2024, 1, 5, 10, 0));
    panel.state = State::startDate;
    // Setting the state is not enough by itself; this call brings the picker's mode and the
    // button's text in line with it.
    panel.updatePickerMode();
    EXPECT_EQ(panel.timeButton->text(), QStringLiteral("10:00"));

    // The calendar knows days only, so the panel has to join the new day with the 10:00 it had
    // before.
    panel.datePicker->calendar()->setSelectedDate(QDate(2024, 1, 7)); // the user picks 7 January
    EXPECT_EQ(panel.datePicker->date(), utc(2024, 1, 7, 10, 0));
    EXPECT_EQ(panel.lastSelectedDate, utc(2024, 1, 7, 10, 0));
    // QDateTime's comparison looks at the moment and not at the zone, so the equality above would
    // also pass for a local time. The offset is therefore checked separately.
    EXPECT_EQ(panel.datePicker->date().offsetFromUtc(), 0);

    QTest::mouseClick(panel.timeButton, Qt::LeftButton);
    EXPECT_EQ(panel.state, State::startTime);
    EXPECT_EQ(panel.datePicker->mode(), DatePickerMode::time);
    // In the time half the button shows the day, as it is the half not on view.
    EXPECT_EQ(panel.timeButton->text(), QStringLiteral("Jan 7, 2024"));
    panel.datePicker->timeEdit()->setTime(QTime(15, 30)); // the user turns the time
    EXPECT_EQ(panel.datePicker->date(), utc(2024, 1, 7, 15, 30));
    // lastSelectedDate changes when a day is picked, not when the time is turned, and so still
    // holds 10:00.
    EXPECT_EQ(panel.lastSelectedDate, utc(2024, 1, 7, 10, 0)) << "a new time of day is not remembered";

    {
        // A panel made with Russian texts writes the same day in Russian.
        const Localization russian = test::appTexts("ru");
        DatePickerView other(russian);
        other.setDate(panel.datePicker->date());
        other.state = State::startTime;
        other.updatePickerMode();
        EXPECT_EQ(other.timeButton->text(), QString::fromUtf8("\xD1\x8F\xD0\xBD\xD0\xB2. 7, 2024")) << "янв.";
    }

    QTest::mouseClick(panel.timeButton, Qt::LeftButton);
    EXPECT_EQ(panel.state, State::startDate);
    EXPECT_EQ(panel.timeButton->text(), QStringLiteral("15:30"));
    // The day is joined with the time in lastSelectedDate, 10:00, and not with the 15:30 turned
    // just before.
    panel.datePicker->calendar()->setSelectedDate(QDate(2024, 1, 9));
    EXPECT_EQ(panel.datePicker->date(), utc(2024, 1, 9, 10, 0)) << "the remembered time comes back";
}

TEST(DatePickerView, TheTimeOfDayFollowsTheDevicesClock)
{
    const Localization texts = test::appTexts();
    test::setUpViews();
    for (auto [locale, expected] : {std::pair{"en_US", "03:05 PM"}, std::pair{"en_GB", "15:05"}}) {
        DeviceLocale device(locale);
        DatePickerView panel(texts);
        // Setting the date alone already writes the button's text, before any state is given.
        panel.setDate(utc(2024, 1, 7, 15, 5));
        EXPECT_EQ(panel.timeButton->text(), QString::fromLatin1(expected)) << locale;
    }
}

// The toggle shows the time by the kit's clock rule; the field of the time half shows it the
// same way whatever the language of the panel's wheel, the C locale's "HH:mm:ss" included.
TEST(DatePickerView, TheToggleAndTheTimeFieldShowTheTimeAlike)
{
    const Localization texts = test::appTexts();
    test::setUpViews();
    for (auto [device, expected] : {std::pair{"en_US", "03:05 PM"}, std::pair{"en_GB", "15:05"}}) {
        DeviceLocale clock(device);
        // Three wheel locales for each device locale: the device decides between 12 and 24 hours,
        // and the wheel's language must not change that.
        for (const QLocale& wheelLocale :
             {QLocale::c(), QLocale(QStringLiteral("en_US")), QLocale(QStringLiteral("ru_RU"))}) {
            SCOPED_TRACE(std::string(device) + " " + wheelLocale.name().toStdString());
            DatePickerView panel(texts);
            // Set before the date and the mode, so the field is filled under this locale.
            panel.datePicker->setPickerLocale(wheelLocale);
            panel.setDate(utc(2024, 1, 7, 15, 5));
            panel.state = State::startDate;
            panel.updatePickerMode();
            EXPECT_EQ(panel.timeButton->text(), QString::fromLatin1(expected));
            QTest::mouseClick(panel.timeButton, Qt::LeftButton);
            ASSERT_EQ(panel.datePicker->mode(), DatePickerMode::time);
            const QString field = panel.datePicker->timeEdit()->text();
            // The mark after the digits may be written in the wheel's own language, so only the
            // digits and the space after them are compared in the 12-hour case.
            if (QString::fromLatin1(expected).endsWith(QLatin1String("PM")))
                EXPECT_TRUE(field.startsWith(QLatin1String("03:05 "))) << field.toStdString();
            else
                EXPECT_EQ(field, QString::fromLatin1(expected));
        }
    }
}

// The time half is a field that shows it can be used: framed, with step buttons that move the
// time, no wider than its text needs, centred.
TEST(DateWheelPicker, TheTimeFieldHasStepButtonsThatMoveTheTime)
{
    const Localization texts = test::appTexts();
    test::setUpViews();
    DateWheelPicker wheel(texts);
    // Clock and zone are fixed here, so the result does not depend on the machine's settings.
    wheel.setUses12HourClock(false);
    wheel.setTimeZone(QTimeZone::utc());
    wheel.setDate(utc(2024, 1, 7, 15, 5));
    wheel.setMode(DatePickerMode::time);
    wheel.resize(390, 200);
    wheel.show();
    // The field's width and place are read below, and these are settled once the wheel has been
    // laid out and shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wheel));
    QTimeEdit* field = wheel.timeEdit();
    EXPECT_LT(field->width(), 390 / 2);
    EXPECT_EQ(field->geometry().center().x(), wheel.rect().center().x());
    int changes = 0;
    QObject::connect(&wheel, &DateWheelPicker::valueChanged, &wheel, [&changes] { ++changes; });
    // The spin box's own way to fill this option is protected, so the parts that bear on the
    // layout are copied by hand: the sub-controls, the button symbols and the frame. With them the
    // style can tell where it puts the up button.
    QStyleOptionSpinBox option;
    option.initFrom(field);
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame;
    option.buttonSymbols = field->buttonSymbols();
    option.frame = field->hasFrame();
    const QRect up = field->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, field);
    // An empty rectangle would mean there is no button to click, and the click below would then
    // prove nothing.
    ASSERT_FALSE(up.isEmpty()) << "a visible step button";
    QTest::mouseClick(field, Qt::LeftButton, {}, up.center());
    // One step gives one signal, not one for the field and another for the wheel.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(wheel.date(), utc(2024, 1, 7, 16, 5)) << "the hour, the section in front, steps up";
}

// The month's name is a title: no drop-down mark is drawn at its right.
TEST(DateWheelPicker, TheMonthButtonHasNoDropDownMark)
{
    const Localization texts = test::appTexts();
    test::setUpViews();
    DateWheelPicker wheel(texts);
    wheel.resize(390, 260);
    wheel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wheel));
    // Found by the object name Qt gives this button inside QCalendarWidget; should the name not be
    // there, the test stops before using the pointer.
    auto* month = wheel.calendar()->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_NE(month, nullptr);
    const QImage drawn = month->grab().toImage();
    const qreal ratio = drawn.devicePixelRatio();
    // The text is centred, so it ends at half the sum of the button's and the text's widths. A
    // button 80 wide with a text of 40 ends it at 60, which is pixel 120 at a ratio of 2, since
    // the image is in device pixels.
    const int textEnd = qCeil((month->width() + month->fontMetrics().horizontalAdvance(month->text())) / 2.0 * ratio);
    int marks = 0;
    // Starts 2 points after the text, so that the soft edge of the last letter is not counted as a
    // mark.
    for (int x = textEnd + qRound(2 * ratio); x < drawn.width(); ++x)
        for (int y = 0; y < drawn.height(); ++y)
            if (drawn.pixelColor(x, y).lightness() < 160)
                ++marks;
    EXPECT_EQ(marks, 0) << "dark pixels right of the month's name";
}

TEST(DatePickerView, DoneReportsTheEndBeingEditedAndNothingBeforeAStateIsSet)
{
    const Localization texts = test::appTexts();
    test::setUpViews();
    // Keeps the last 8 log lines in memory, where the test can read them.
    auto lines = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
    const auto previous = spdlog::default_logger();
    auto logger = std::make_shared<spdlog::logger>("test", lines);
    // A new logger lets through info and above; at debug the line is caught at a lower level too.
    logger->set_level(spdlog::level::debug);
    spdlog::set_default_logger(logger);

    DatePickerView panel(texts);
    auto owner = std::make_shared<PeriodOwner>();
    panel.delegate = owner;
    panel.setDate(utc(2024, 3, 1, 8, 15));
    QTest::mouseClick(panel.doneButton, Qt::LeftButton);
    EXPECT_TRUE(owner->starts.empty() && owner->ends.empty());
    // One line and no report: Done without a state is logged, not passed on. The line is searched
    // rather than compared, because the formatter puts its own prefix before the message.
    ASSERT_EQ(lines->last_formatted().size(), 1u);
    EXPECT_NE(lines->last_formatted()[0].find("Action for state = notChoosen not specified!"), std::string::npos);
    spdlog::set_default_logger(previous);

    // Done in the time half still reports the whole date, and endTime sends it to the end and not
    // to the start.
    panel.state = State::endTime;
    panel.updatePickerMode();
    QTest::mouseClick(panel.doneButton, Qt::LeftButton);
    EXPECT_TRUE(owner->starts.empty());
    EXPECT_EQ(owner->ends, (std::vector<QDateTime>{utc(2024, 3, 1, 8, 15)}));
    EXPECT_EQ(panel.state, State::endTime) << "the owner moves the panel on, not done";
    // The panel does not keep its delegate alive, so a click after this finds none.
    owner.reset();
    QTest::mouseClick(panel.doneButton, Qt::LeftButton); // no delegate: nothing

    panel.setAppearance({namedQColor("red_1"), namedQColor("green_1")});
    EXPECT_EQ(panel.timeButton->titleColor(), namedQColor("red_1"));
    EXPECT_EQ(panel.doneButton->titleColor(), namedQColor("green_1"));
}

TEST(StartEndDatePicker, ShowsTheMomentOfItsMakingAndSlidesAwayOnAClickOutside)
{
    const Localization texts = test::appTexts();
    test::setUpViews();
    QWidget screen;
    screen.resize(390, 844);
    // Lies under the overlay and counts the clicks that get through to it.
    auto* under = new TextButton(&screen);
    under->setGeometry(0, 100, 390, 40);
    int underTaps = 0;
    QObject::connect(under, &QAbstractButton::clicked, [&underTaps] { ++underTaps; });
    // A second of slack, so that a maximum date cut to whole seconds is not taken for an earlier
    // one.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    // Made after the button, which puts it above the button in the stacking order.
    auto* overlay = new StartEndDatePicker(texts, &screen);
    overlay->setGeometry(screen.rect());
    screen.show();
    (void)QTest::qWaitForWindowExposed(&screen);

    DatePickerView& panel = *overlay->datePicker();
    EXPECT_EQ(panel.titleLabel->text(), firstUppercased(QString::fromStdString(texts.text("DATE"))));
    // The first letter stays large and the rest become small, also in later words.
    EXPECT_EQ(firstUppercased(QStringLiteral("DATE OF START")), QStringLiteral("Date of start"));
    EXPECT_EQ(panel.state, State::startDate);
    ASSERT_TRUE(panel.datePicker->maximumDate());
    EXPECT_GE(*panel.datePicker->maximumDate(), before);
    // The picker opens on its own maximum, the moment it was made; it has no minimum.
    EXPECT_EQ(panel.datePicker->date(), *panel.datePicker->maximumDate()) << "no day after its making";
    EXPECT_FALSE(panel.datePicker->minimumDate());
    EXPECT_FALSE(panel.timeButton->text().isEmpty());

    // Clicks on the window, which finds the widget under the point.
    const auto click = [&screen](QPoint point) { QTest::mouseClick(screen.windowHandle(), Qt::LeftButton, {}, point); };
    // At overlay alpha 0 the overlay lets the mouse through, so the button below gets the click.
    click(QPoint(100, 120)); // hidden: the click goes through
    EXPECT_EQ(underTaps, 1);
    EXPECT_EQ(overlay->overlayAlpha(), 0);

    overlay->showPicker();
    ASSERT_TRUE(test::waitFor([&] { return overlay->overlayAlpha() == 1; }));
    EXPECT_EQ(panel.geometry(), QRect(0, 844 - 260, 390, 260));
    // The panel begins at 844 - 260 = 584, so y = 600 lies 16 points inside it.
    click(QPoint(195, 600)); // inside the panel's bar
    // Time for a wrong closing to begin, as its absence cannot be waited for.
    test::spin(100);
    EXPECT_EQ(overlay->overlayAlpha(), 1);
    const QString file = test::screenshotPath(QStringLiteral("date-picker-overlay"));
    EXPECT_TRUE(saveScreenshot(screen, file));

    QElapsedTimer clock;
    clock.start();
    // The same point as the first click, right over the button. Now the overlay takes it and
    // closes, and the button's count stays at 1.
    click(QPoint(100, 120)); // above the panel
    EXPECT_EQ(underTaps, 1) << "a shown overlay takes the click";
    ASSERT_TRUE(test::waitFor([&] { return overlay->overlayAlpha() == 0; }));
    // Bounds the whole closing, from the click to alpha 0, at 600 ms.
    EXPECT_LE(clock.elapsed(), 600);
    EXPECT_EQ(overlay->panelOffset(), 0);
}

// The closed panel is off the screen: Tab and Shift+Tab never reach its calendar or its Done
// button, and Space there changes no date. Open, it has the keyboard; closed by Escape (even
// while it still rises), the keyboard is back on the control that opened it.
TEST(StartEndDatePicker, AClosedPanelTakesNoFocusAndClosingGivesTheFocusBackToItsOpener)
{
    const Localization texts = test::appTexts();
    test::setUpViews();
    QWidget screen;
    screen.resize(390, 844);
    auto* opener = new QPushButton(QStringLiteral("End of period"), &screen);
    opener->setGeometry(0, 100, 390, 40);
    // A second control outside the panel, so that Tab has somewhere else to go.
    auto* after = new QPushButton(QStringLiteral("Run report"), &screen);
    after->setGeometry(0, 160, 390, 40);
    auto* overlay = new StartEndDatePicker(texts, &screen);
    overlay->setGeometry(screen.rect());
    QObject::connect(opener, &QPushButton::clicked, overlay, [overlay] { overlay->showPicker(); });
    screen.show();
    screen.activateWindow();
    // Keyboard focus needs an active window; without it the key presses below would reach nobody.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    const QDateTime shown = overlay->datePicker()->datePicker->date();

    // Presses Tab six times forward and six times back, and collects the class names of the
    // widgets inside the overlay that got the focus. Names instead of a count let a failure tell
    // which widget was reached.
    const auto reachedByTab = [&] {
        std::vector<std::string> reached;
        for (const Qt::KeyboardModifiers way : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)})
            for (int step = 0; step < 6; ++step) {
                test::press(Qt::Key_Tab, way);
                if (QWidget* focused = test::focused(); focused && overlay->isAncestorOf(focused))
                    reached.emplace_back(focused->metaObject()->className());
            }
        return reached;
    };
    ASSERT_TRUE(test::tabTo(opener));
    EXPECT_EQ(reachedByTab(), std::vector<std::string>{}) << "the closed panel";
    test::press(Qt::Key_Space);
    // Whatever has the focus after the tabbing, Space must not have reached the hidden calendar.
    EXPECT_EQ(overlay->datePicker()->datePicker->date(), shown);

    ASSERT_TRUE(test::tabTo(opener));
    test::press(Qt::Key_Space);
    // The focus moves as the panel opens, not when it has arrived, so there is no wait here.
    ASSERT_TRUE(test::focused() && overlay->isAncestorOf(test::focused()))
        << "opened by its control, with the keyboard";
    test::press(Qt::Key_Escape); // at once, while it still rises
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->overlayAlpha() == 0; }));
    EXPECT_EQ(test::focused(), opener) << "the keyboard is back on what opened it";
    // Checked a second time, since opening has made the panel's controls focusable and closing has
    // to undo that.
    EXPECT_EQ(reachedByTab(), std::vector<std::string>{}) << "the panel closed again";
}

TEST(CustomDatePicker, ReportsThroughItsClosuresAndWritesTimesTheBritishWay)
{
    const Localization texts = test::appTexts();
    test::setUpViews();
    CustomDatePicker card(texts);
    card.resize(300, 260);
    // Neither closure is set yet, and both buttons must cope with that.
    QTest::mouseClick(card.closeButton(), Qt::LeftButton); // nothing set: nothing happens
    QTest::mouseClick(card.doneButton(), Qt::LeftButton);

    int cancels = 0;
    std::vector<QDateTime> picked;
    card.onCancel = [&cancels] { ++cancels; };
    card.onDone = [&picked](const QDateTime& date) { picked.push_back(date); };
    // Built in the picker's own zone, so that it reads 06:00 there wherever the test runs.
    const QDateTime six(QDate(2024, 5, 1), QTime(6, 0), card.datePicker()->timeZone());
    card.datePicker()->setDate(six);
    QTest::mouseClick(card.closeButton(), Qt::LeftButton);
    QTest::mouseClick(card.doneButton(), Qt::LeftButton);
    EXPECT_EQ(cancels, 1);
    // One entry after both clicks: Done hands over the date and closing does not.
    EXPECT_EQ(picked, (std::vector<QDateTime>{six}));
    EXPECT_EQ(card.datePicker()->mode(), DatePickerMode::time);
    EXPECT_EQ(card.datePicker()->timeEdit()->displayFormat(), QStringLiteral("HH:mm"));
    // Two digits for the hour and no AM or PM.
    EXPECT_EQ(card.datePicker()->timeEdit()->text(), QStringLiteral("06:00"));
    EXPECT_EQ(card.titleLabel()->text(), QString::fromStdString(texts.text("LOCATOR_ALERT_TITLE")));
    EXPECT_EQ(card.closeButton()->titleColor(), namedQColor("blue_1"));
}

// Presets and cancels are kept apart, so a cancel row reported as preset 4 would be noticed.
class PresetOwner final : public DatePeriodSelectionViewDelegate {
public:
    std::vector<int> presets;
    int cancels = 0;
    void didSelectPeriod(int index) override { presets.push_back(index); }
    void didCancelPeriodSelection() override { ++cancels; }
};

TEST(DatePeriodSelectionView, ReportsThePresetOrTheCancelOfATappedRow)
{
    const Localization texts = test::appTexts();
    test::setUpViews();
    DatePeriodSelectionView list(texts);
    // Five rows of 64 points, so all of them are on view and can be clicked without scrolling.
    list.resize(390, 5 * 64);
    list.show();
    (void)QTest::qWaitForWindowExposed(&list);
    TableView& table = *list.tableView;
    const auto tap = [&table](int row) {
        // Row 4, for example, is hit at 4 * 64 + 30 = 286, near the middle of its 256 to 320.
        EXPECT_TRUE(test::click(table.viewport(), Qt::LeftButton, {}, QPoint(100, row * 64 + 30)));
    };
    // The row is deselected even when nobody is there to hear of the tap.
    tap(1); // no delegate: only deselected
    EXPECT_FALSE(table.indexPathForSelectedRow());

    auto owner = std::make_shared<PresetOwner>();
    list.delegate = owner;
    for (int row : {0, 1, 2, 3})
        tap(row);
    // The last row is the cancel, which calls the other delegate method and adds no index.
    tap(4);
    EXPECT_EQ(owner->presets, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(owner->cancels, 1);
    EXPECT_FALSE(table.indexPathForSelectedRow()) << "no row stays highlighted";

    const std::vector<const char*> keys{"TODAY", "YESTERDAY", "LOCATOR_1WEEK", "MONTH", "CANCEL"};
    for (int row = 0; row < 5; ++row) {
        // The cast is unchecked and relies on this table making its rows as BasicTableViewCell;
        // the ASSERT catches only a row without a cell.
        auto* cell = static_cast<BasicTableViewCell*>(table.cellForRow({0, row}));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->textLabel->text(), QString::fromStdString(texts.text(keys[row])));
        const bool cancel = row == 4;
        EXPECT_EQ(cell->textLabel->font().weight(), cancel ? QFont::DemiBold : QFont::Normal);
        // Cancel stands out by its weight and by the base colour, while the presets are plain and
        // grey.
        EXPECT_EQ(cell->textLabel->palette().color(QPalette::WindowText),
                  cancel ? baseColor(*cell) : namedQColor("dark_gray_5"));
    }
}

// One list for all three areas, so that order, doubles and a tap reported by the wrong area can be
// seen.
class RangeOwner final : public DateTableViewCellDelegate {
public:
    std::vector<std::string> taps;
    void didPressStartDate() override { taps.push_back("start"); }
    void didPressEndDate() override { taps.push_back("end"); }
    void didPressMore() override { taps.push_back("more"); }
};

TEST(DateTableViewCell, EachAreaReportsOnlyItself)
{
    test::setUpViews();
    DateTableViewCell cell;
    cell.resize(390, DateTableViewCell::preferredHeight);
    cell.configure(QStringLiteral("Period"), QStringLiteral("Jan 5, 2024"), QStringLiteral("10:00"),
                   QStringLiteral("Jan 7, 2024"), QStringLiteral("18:00"), QImage(), QImage());
    cell.show();
    // A click without a delegate is dropped and not kept: the list below starts with the click
    // made after the owner was set.
    QTest::mouseClick(cell.startDateContentView, Qt::LeftButton); // no delegate: nothing
    auto owner = std::make_shared<RangeOwner>();
    cell.delegate = owner;
    QTest::mouseClick(cell.startDateContentView, Qt::LeftButton);
    QTest::mouseClick(cell.endDateContentView, Qt::LeftButton);
    QTest::mouseClick(cell.moreImageContentView, Qt::LeftButton);
    EXPECT_EQ(owner->taps, (std::vector<std::string>{"start", "end", "more"}));
    EXPECT_EQ(cell.startTimeLabel->palette().color(QPalette::WindowText), namedQColor("dark_gray_2"));
    EXPECT_EQ(cell.startToEndLineView->layer().backgroundColor, namedQColor("light_gray_4"));
}

class EditsOwner final : public FromToCellDelegate {
public:
    const Localization texts = test::appTexts();
    std::vector<std::vector<std::string>> reports;
    // The parameter hides the member of the same name, so it is the reported pair that is stored.
    // Every report is kept, which lets a test count the edits.
    void fromToCell(FromToTableViewCell&, const std::vector<std::string>& texts) override { reports.push_back(texts); }
};

struct FromToFixture {
    // Declared before the cell, whose initializer reads it; members are initialized in the order
    // of their declaration.
    const Localization texts = test::appTexts();
    QWidget window;
    FromToTableViewCell* cell = new FromToTableViewCell(texts);
    // Held here for as long as the cell reports to it.
    std::shared_ptr<EditsOwner> owner = std::make_shared<EditsOwner>();

    FromToFixture()
    {
        test::setUpViews();
        cell->setParent(&window);
        cell->delegate = owner;
        window.resize(390, 160);
        cell->setGeometry(window.rect());
        window.show();
        // Editing needs keyboard focus, and Qt gives that only in an active window.
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window);
    }
};

TEST(FromToTableViewCell, ValuesShowWithTheSuffixAndTheAreasFollowTheSetUp)
{
    const Localization texts = test::appTexts();
    FromToFixture f;
    FromToTableViewCell& cell = *f.cell;
    const QString none = firstUppercased(QString::fromStdString(texts.text("NOTIFICATIONS_NONE")));
    EXPECT_EQ(cell.defaultPlaceholderText, none);
    EXPECT_EQ(cell.fromPlaceholderLabel->text(), none);

    // Without a second title the cell has one value: the To area and its separator go, and the
    // From separator stays.
    cell.setup(QStringLiteral("From"), std::nullopt, QStringLiteral("km/h"), QStringLiteral("SPEED"), std::nullopt);
    EXPECT_TRUE(cell.toContentView->isHidden());
    EXPECT_TRUE(cell.toSeparatorView->isHidden());
    EXPECT_FALSE(cell.fromSeparatorView->isHidden());
    EXPECT_TRUE(cell.descriptionContentView->isHidden());

    // Called between set-ups, as a table does before it uses a cell again, so nothing of the last
    // row remains.
    cell.prepareForReuse();
    cell.setup(QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("km/h"), std::nullopt,
               QStringLiteral("Speed limits of the trigger"));
    EXPECT_FALSE(cell.toContentView->isHidden());
    EXPECT_FALSE(cell.descriptionContentView->isHidden());
    cell.setPlaceholders(QStringLiteral("10"), QStringLiteral("20"));
    // The suffix is added for display and set off by a space; the value passed in was the bare 10.
    EXPECT_EQ(cell.fromPlaceholderLabel->text(), QStringLiteral("10 km/h"));
    EXPECT_EQ(cell.toPlaceholderLabel->text(), QStringLiteral("20 km/h"));
    // The edit field comes up when its area is clicked; until then the label shows the value.
    EXPECT_TRUE(cell.fromTextField->isHidden());
    const QString file = test::screenshotPath(QStringLiteral("from-to-cell"));
    EXPECT_TRUE(saveScreenshot(f.window, file));

    cell.prepareForReuse();
    EXPECT_EQ(cell.fromPlaceholderLabel->text(), none);
    EXPECT_EQ(cell.descriptionLabel->text(), QString());
    EXPECT_TRUE(cell.descriptionContentView->isHidden());
    // With no suffix the value stands alone, without a trailing space.
    cell.setup(QStringLiteral("Zoom from"), QStringLiteral("to"), std::nullopt, std::nullopt, std::nullopt);
    cell.setPlaceholders(QStringLiteral("10"), QStringLiteral("20"));
    EXPECT_EQ(cell.fromPlaceholderLabel->text(), QStringLiteral("10"));
    EXPECT_EQ(cell.toPlaceholderLabel->text(), QStringLiteral("20"));
}

TEST(FromToTableViewCell, EditingReportsBothTextsAndFallsBackToTheRememberedValue)
{
    FromToFixture f;
    FromToTableViewCell& cell = *f.cell;
    cell.setup(QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("km/h"), std::nullopt, std::nullopt);
    cell.setPlaceholders(QStringLiteral("10"), QStringLiteral("20"));

    // A click anywhere in the area starts editing. The field opens with the remembered 10, as the
    // first Backspace below leaves a 1.
    QTest::mouseClick(cell.fromContentView, Qt::LeftButton, {}, QPoint(50, 20));
    ASSERT_TRUE(cell.fromTextField->hasFocus());
    EXPECT_FALSE(cell.fromTextField->isHidden());
    EXPECT_EQ(cell.fromPlaceholderLabel->text(), QString()) << "the field takes the label's place";
    QTest::keyClick(cell.fromTextField, Qt::Key_Backspace);
    QTest::keyClick(cell.fromTextField, Qt::Key_Backspace);
    QTest::keyClicks(cell.fromTextField, QStringLiteral("5"));
    // Three keys, three reports: "1", an empty text and "5". Each carries both sides, so the
    // untouched To value, 20, comes along.
    ASSERT_EQ(f.owner->reports.size(), 3u);
    EXPECT_EQ(f.owner->reports[0], (std::vector<std::string>{"1", "20"}));
    EXPECT_EQ(f.owner->reports[2], (std::vector<std::string>{"5", "20"}));
    // Return ends the editing: the field hides and the label takes over the typed text with the
    // suffix.
    QTest::keyClick(cell.fromTextField, Qt::Key_Return);
    EXPECT_FALSE(cell.fromTextField->hasFocus());
    EXPECT_TRUE(cell.fromTextField->isHidden());
    EXPECT_EQ(cell.fromPlaceholderLabel->text(), QStringLiteral("5 km/h"));
    EXPECT_EQ(cell.fromValue, QStringLiteral("10")) << "editing does not change the remembered value";

    QTest::mouseClick(cell.toContentView, Qt::LeftButton, {}, QPoint(50, 20));
    cell.toTextField->selectAll();
    QTest::keyClick(cell.toTextField, Qt::Key_Delete);
    // The From side reports the typed 5 although its remembered value is still 10, and an emptied
    // field is reported as an empty text, not as the remembered 20.
    EXPECT_EQ(f.owner->reports.back(), (std::vector<std::string>{"5", ""}));
    QTest::keyClick(cell.toTextField, Qt::Key_Return);
    // An empty field falls back for display only; the report before it stays empty.
    EXPECT_EQ(cell.toPlaceholderLabel->text(), QStringLiteral("20 km/h")) << "the remembered value again";

    cell.prepareForReuse();
    // Cleared by hand, so that the empty field below has no remembered value to fall back to.
    cell.fromValue.reset();
    cell.setup(QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("km/h"), std::nullopt, std::nullopt);
    QTest::mouseClick(cell.fromContentView, Qt::LeftButton, {}, QPoint(50, 20));
    // Return with nothing typed: the default placeholder is words and not a value, so it gets no
    // km/h.
    QTest::keyClick(cell.fromTextField, Qt::Key_Return);
    EXPECT_EQ(cell.fromPlaceholderLabel->text(), cell.defaultPlaceholderText) << "no suffix after the placeholder";
}

} // namespace
} // namespace fleet
